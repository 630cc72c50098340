// Small routines that answer a constant, passed as arguments where a caller
// must say "no label", "not quiet" and the like.
#pragma once

#include <cstdint>

namespace vantor {

// The label ReadStream takes: none, so a short read is not fatal.
const char* NoReadLabel();
// The quiet flag OpenStream takes, with its low byte cleared: a missing
// file is then fatal.
int OpenNotQuiet(int flag);
// The read-buffer size OpenStream takes: 4,096.
int32_t DefaultStreamBuffer();
// The keep-palette argument of LoadImage: 0.
int NoKeepPalette();
// A real-mode segment:offset (segment in the high 16 bits) as a linear
// address: segment x 16 + offset.
uint32_t RealModeToLinear(uint32_t segment_offset);

}  // namespace vantor
