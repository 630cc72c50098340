// Full-screen pictures ("LBM" files) as the game's picture loader reads
// them: an IFF FORM of type "PBM " (one byte per pixel), all lengths and
// header fields big-endian:
//   "FORM", u32 length of what follows, "PBM ",
//   "BMHD", u32 20: u16 width 640, u16 height 480, s16 x 0, s16 y 0,
//           u8 planes 8, u8 masking 0, u8 compression 1 (ByteRun1), u8 pad 0,
//           u16 transparent colour 0, u8 x aspect 5, u8 y aspect 6,
//           u16 page width 640, u16 page height 480,
//   "CMAP", u32 768: 256 x {red, green, blue}, 8-bit components,
//   "BODY", u32 n: the 480 rows from the top, each ByteRun1-packed on its
//           own (runs never cross a row); a pad byte follows when n is odd.
// The loader refuses a body over 307,200 bytes, so the writer does too.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "mkdata/diagnostics.hpp"
#include "mkdata/image.hpp"
#include "mkdata/palette.hpp"

namespace vantor::mkdata {

constexpr int kPictureWidth = 640;
constexpr int kPictureHeight = 480;
constexpr size_t kMaxPictureBody = 307200;

// ByteRun1 of one row, appended to out: a control byte n of 0 .. 127 is
// followed by n + 1 literal bytes; n of -1 .. -127 (as a byte 255 .. 129)
// by one byte repeated 1 - n times. Runs of three or more equal bytes are
// repeated, a run of two only when no literal is open.
void PackByteRun1Row(std::span<const uint8_t> row, std::vector<uint8_t>& out);

// The whole picture file of a 640 x 480 image, or a diagnostic naming name
// and nothing when the image has another size or its body would be too
// large for the loader.
std::optional<std::vector<uint8_t>> EncodePicture(const IndexedImage& image, const Palette& palette,
                                                  const std::string& name,
                                                  Diagnostics& diagnostics);

}  // namespace vantor::mkdata
