// Sprite records come from the bank file: any record must be refused or,
// once accepted, draw into every kind of surface at any position without
// writing outside the surface.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "base/bytes.hpp"
#include "base/drawing.hpp"
#include "base/sprite_bank.hpp"
#include "base/sprite_groups.hpp"
#include "platform/video.hpp"

namespace {

using namespace vantor;

// Loads one sprite record from raw bytes and, when it is accepted, draws it twice into each
// surface under test. The first four bytes give position, shade and flags, and the rest is the
// record. SetUpOnce has to run first, because it installs the surfaces, the sprite heap and the
// one-sprite group that later runs reuse. The run traps when a refused sprite stays loaded, an
// accepted record fails its check, a drawn rectangle leaves its surface or a guard byte changes.
constexpr Rect kSmallExtent{100, 50, 124, 66};
// Guard bytes around the small surface show writes outside it.
constexpr size_t kGuard = 64;
constexpr uint8_t kGuardByte = 0xA5;

std::vector<uint8_t> compose(kScreenWidth* kScreenHeight);
// The pixels take 24 * 16 = 384 bytes, so the block is 512 bytes with both guards and the surface
// starts at offset 64.
std::vector<uint8_t> small(kGuard + 24 * 16 + kGuard, kGuardByte);

void SetUpOnce() {
    static bool done = false;
    if (done) return;
    done = true;
    *GetDrawBuffer(kScreenSurface) = DrawBuffer{platform::FrameBuffer(),
                                                {0, 0, kScreenWidth, kScreenHeight},
                                                kScreenHeight,
                                                kScreenWidth,
                                                platform::kFramePitch};
    *GetDrawBuffer(kComposeSurface) = DrawBuffer{compose.data(),
                                                 {0, 0, kScreenWidth, kScreenHeight},
                                                 kScreenHeight,
                                                 kScreenWidth,
                                                 kScreenWidth};
    *GetDrawBuffer(kCursorSaveSurface) =
        DrawBuffer{small.data() + kGuard, kSmallExtent, 16, 24, 24};
    SetSpriteHeapSize(1 << 20);
    SpriteHeapInit();
    // One group of one sprite, with slots.
    std::vector<uint8_t> index(4 * (kSpriteGroups + 2) + 4, 0);
    // Group 1's table is the single word after the offsets. The later offsets all point to the end
    // of the index, which ends group 1 after one sprite and leaves the other groups empty.
    StoreU32(index.data() + 4, 4 * (kSpriteGroups + 2));
    for (int g = 2; g <= kSpriteGroups + 1; ++g)
        StoreU32(index.data() + 4 * g, 4 * (kSpriteGroups + 2) + 4);
    LoadGroupIndexFromBytes(index.data(), index.size());
    LoadGr(1, 1);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    SetUpOnce();
    if (size < 4) return 0;
    // x runs from -768 to 762 and y from -512 to 508, so sprites fall inside, across and beyond
    // the surfaces.
    const int x = static_cast<int8_t>(data[0]) * 6;
    const int y = static_cast<int8_t>(data[1]) * 4;
    const uint8_t shade = data[2];
    const uint8_t flags = data[3];
    data += 4;
    size -= 4;
    SpriteHeapOp(nullptr, -1);
    const SpriteId sprite = MakeSpriteId(1, 1);
    if (AddSpriteFromBytes(data, size, sprite) != 0) {
        if (IsSpriteLoaded(sprite)) __builtin_trap();
        return 0;
    }
    const SpriteRecord* record = FindSprite(sprite);
    if (record == nullptr || !CheckSpriteData(record->format, record->width, record->height,
                                              record->Data(), record->data_size))
        __builtin_trap();
    // The clip starts at half the position and is 40 by 30: x = 120, y = 60 gives {60, 30, 100,
    // 60}.
    const Rect clip{static_cast<int16_t>(x / 2), static_cast<int16_t>(y / 2),
                    static_cast<int16_t>(x / 2 + 40), static_cast<int16_t>(y / 2 + 30)};
    const Rect* clip_arg = (flags & 1) != 0 ? &clip : nullptr;
    const int level = (flags & 2) != 0 ? shade : kNoShade;
    for (int buffer : {kComposeSurface, kCursorSaveSurface, kScreenSurface}) {
        if (buffer == kScreenSurface && (flags & 4) == 0) continue;
        DrawSprite(buffer, sprite, x, y, clip_arg, level);
        // This second position stays near the small surface, which the first often misses: x from
        // 96 to 126 and y from 48 to 60, so its left, top and right edges get crossed.
        DrawSprite(buffer, sprite, kSmallExtent.x0 + (x & 31) - 4, kSmallExtent.y0 + (y & 15) - 2,
                   clip_arg, level);
        const DrawBuffer* surface = GetDrawBuffer(buffer);
        const Rect& drawn = LastDrawRect;
        if (drawn.x0 < drawn.x1 &&
            (drawn.x0 < surface->extent.x0 || drawn.x1 > surface->extent.x1 ||
             drawn.y0 < surface->extent.y0 || drawn.y1 > surface->extent.y1))
            __builtin_trap();
    }
    for (size_t i = 0; i < kGuard; ++i) {
        if (small[i] != kGuardByte || small[small.size() - 1 - i] != kGuardByte) __builtin_trap();
    }
    return 0;
}
