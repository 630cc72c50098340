// "GROUP.IFO" and "SEQ.IFO" come from the data set: any bytes must give
// groups whose sprite tables lie inside the index and fit the slot table,
// and sequences that fit their table, without reading outside the bytes.
#include <cstddef>
#include <cstdint>

#include "base/sprite_groups.hpp"

using namespace vantor;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    LoadGroupIndexFromBytes(data, size);
    for (int g = 1; g <= kSpriteGroups; ++g) {
        const SpriteGroup* group = GetSpriteGroup(g);
        if (group->count < 0 || group->count >= kSpriteSlots) __builtin_trap();
        if (group->count > 0 && size_t{group->offset} + 4 * size_t(group->count) > size)
            __builtin_trap();
        for (int i = 1; i <= group->count; ++i)
            SpriteBankOffset(MakeSpriteId(g, i));
        if (NextFreeSlot() + group->count < kSpriteSlots) LoadGr(g, 1);
    }
    for (int g = 1; g <= kSpriteGroups; ++g) {
        const SpriteGroup* group = GetSpriteGroup(g);
        if (group->count > 0 && group->first_slot >= 0 &&
            GetSpriteSlot(MakeSpriteId(g, group->count)) != nullptr)
            __builtin_trap();
    }
    CloseSpriteIndexes();

    AllocSequenceTable();
    LoadSequenceIndexFromBytes(data, size);
    if (SequenceTableUsed() > kSequenceTableSize) __builtin_trap();
    for (int s = 1; s <= kSequences; ++s) {
        const int frames = SequenceFrameCount(s);
        for (int f = 0; f < frames; ++f) {
            int count = 0;
            const SequenceElement* elements = nullptr;
            if (SequenceFrame(s, f, &count, &elements, nullptr, nullptr) != 0) __builtin_trap();
            if (count < 0 || count > 255) __builtin_trap();
            // Every element handed out must be readable.
            volatile uint32_t sum = 0;
            for (int e = 0; e < count; ++e)
                sum = sum + elements[e].sprite + static_cast<uint16_t>(elements[e].x);
        }
    }
    return 0;
}
