// Font files come from the data set: any bytes must be refused or, once
// accepted, lay out and draw any text at any position without writing outside
// the surface, and never ink outside what LastDrawRect reports.
//
// The first byte chooses how the rest is used: as font data as it stands, or
// (to reach the drawing code often) with its column table made consistent
// and its bitmap padded, so the advances, offsets and heights are the
// fuzzer's while the font is valid.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "base/drawing.hpp"
#include "base/font.hpp"

namespace {

using namespace vantor;

constexpr int kWidth = 64;
constexpr int kHeight = 48;
constexpr size_t kGuard = 64;
constexpr uint8_t kGuardByte = 0xA5;
constexpr uint8_t kBackground = 0;
constexpr uint8_t kInk = 7;

std::vector<uint8_t> memory(kGuard + kWidth * kHeight + kGuard);

// Column widths from the data, the stride to hold them, and a bitmap of the
// data's own bytes padded to height x stride.
std::vector<uint8_t> Repair(const uint8_t* data, size_t size) {
    std::vector<uint8_t> font(data, data + size);
    if (font.size() < kFontHeaderSize) font.resize(kFontHeaderSize, 0);
    unsigned column = 0;
    for (int c = 0; c <= 256; ++c) {
        font[kFontStartOffset + 2 * c] = static_cast<uint8_t>(column);
        font[kFontStartOffset + 2 * c + 1] = static_cast<uint8_t>(column >> 8);
        if (c < 256) column += font[kFontAdvanceOffset + c] % 13;
    }
    const unsigned stride = (column + 7) / 8;
    font[kFontStrideOffset] = static_cast<uint8_t>(stride);
    font[kFontStrideOffset + 1] = static_cast<uint8_t>(stride >> 8);
    font[kFontHeightOffset] %= 40;
    if (font[kFontLineHeightOffset] == 0) font[kFontLineHeightOffset] = 1;
    font.resize(std::max(font.size(), kFontBitmapOffset + stride * font[kFontHeightOffset]), 0x5A);
    return font;
}

void Check(bool ok) {
    if (!ok) __builtin_trap();
}

void DrawAndCheck(const TextItem& item) {
    std::fill(memory.begin() + kGuard, memory.end() - kGuard, kBackground);
    DrawTextItem(kComposeSurface, &item, nullptr);
    const Rect covered = LastDrawRect;
    for (int y = 0; y < kHeight; ++y) {
        for (int x = 0; x < kWidth; ++x) {
            if (memory[kGuard + static_cast<size_t>(y * kWidth + x)] == kBackground) continue;
            Check(x >= covered.x0 && x < covered.x1 && y >= covered.y0 && y < covered.y1);
        }
    }
    // Straight layout without a clip must stay inside the surface too.
    LayoutText(kComposeSurface, &item, 1, nullptr);
    for (size_t i = 0; i < kGuard; ++i)
        Check(memory[i] == kGuardByte && memory[memory.size() - 1 - i] == kGuardByte);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    std::fill(memory.begin(), memory.end(), kGuardByte);
    const DrawBuffer saved = *GetDrawBuffer(kComposeSurface);
    *GetDrawBuffer(kComposeSurface) =
        DrawBuffer{memory.data() + kGuard, {0, 0, kWidth, kHeight}, kHeight, kWidth, kWidth};

    const bool repair = (data[0] & 1) != 0;
    const std::vector<uint8_t> font =
        repair ? Repair(data + 1, size - 1) : std::vector<uint8_t>(data + 1, data + size);
    Font parsed;
    const bool valid = ParseFont(font.data(), font.size(), &parsed, nullptr);
    Check(InstallFont(0, font.data(), font.size()) == valid);
    if (repair) Check(valid);
    if (valid) {
        // The input's tail is also the text: any bytes, accented codes too.
        const size_t tail = std::min<size_t>(size - 1, 48);
        std::string text(reinterpret_cast<const char*>(data + size - tail), tail);
        text = std::string(text.c_str());
        const char* texts[] = {"ab cd\nef", "\x8E\x90 j f W", text.c_str()};
        const int16_t positions[][2] = {{0, 0}, {-5, -3}, {40, 30}, {2, 44}};
        for (const char* t : texts) {
            for (const auto& at : positions) {
                for (const uint8_t style :
                     {uint8_t{3}, uint8_t{0x0B}, uint8_t{0x13}, uint8_t{0x1B}}) {
                    const TextItem item{at[0], at[1], 30, kInk, style, t};
                    DrawAndCheck(item);
                }
            }
        }
    }
    FontShutdown();
    *GetDrawBuffer(kComposeSurface) = saved;
    return 0;
}
