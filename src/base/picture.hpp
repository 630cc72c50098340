// The picture loader: full-screen IFF pictures ("LBM" files, FORM of type
// PBM or ILBM with a ByteRun1 body) read into one of the two off-screen
// surfaces, their colours installed as the shadow palette.
#pragma once

#include <cstdint>

#include "base/data_stream.hpp"

namespace vantor {

// LoadImage results.
constexpr int kImageLoaded = 0;
constexpr int kImageNotOpened = 1;
constexpr int kImageNoHeader = 2;
constexpr int kImageNotForm = 3;
constexpr int kImageBadType = 5;
constexpr int kImageNoBody = 6;
// The target is not surface 1 or 2 (nothing read).
constexpr int kImageBadTarget = 7;
// The body holds no whole row; the target keeps its contents.
constexpr int kImageBadBody = 8;

constexpr int kPictureWidth = 640;
constexpr int kPictureRows = 480;

// Reads the picture file name into surface target (1 or 2); unless
// keep_palette is non-zero its colours become the shadow palette (shown by a
// later fade). Rows are always 640 pixels; at most 480 are decoded. A body
// that fits the other off-screen surface is read into it first (its contents
// are lost); a longer one is decoded straight from the file. Every non-zero
// result counts an anomaly.
int LoadImage(int target, const char* name, int keep_palette);

// Reads a chunk tag (4 bytes) and its big-endian length; non-zero when the
// stream does not hold the 8 bytes.
int ReadChunkHeader(DataStream* stream, char tag[4], uint32_t* length);

}  // namespace vantor
