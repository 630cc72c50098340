/*
 * Supplies fixed arguments for stream and image calls, and flattens segment addresses.
 */
#include "gameflow/constant_routines.hpp"

#include "base/data_stream.hpp"

namespace vantor {

const char* NoReadLabel() {
    return nullptr;
}

int OpenNotQuiet(int flag) {
    return flag & ~0xFF;
}

int32_t DefaultStreamBuffer() {
    return kDefaultStreamBuffer;
}

int NoKeepPalette() {
    return 0;
}

uint32_t RealModeToLinear(uint32_t segment_offset) {
    // 0x12340010 gives 0x12340 + 0x10 = 0x12350.
    return (segment_offset >> 16) * 16 + (segment_offset & 0xFFFFu);
}

}  // namespace vantor
