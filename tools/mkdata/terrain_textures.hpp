// "STexture.LBM": the map renderer's terrain textures, shade tables and
// edge masks, cut from one 640 x 480 picture:
//   texture n (0 .. 15, 64 x 64, repeating seamlessly): rows 64 (n / 8) ..
//       + 63, columns 64 (n % 8) .. + 63;
//   shade table i (0 .. 31): row 256 + i, columns 0 .. 255 (pixel c is the
//       table's entry for colour c);
//   edge mask variant j (0 .. 2), pattern l (0 .. 5), row r (0 .. 31):
//       row 336 + 40 j + r, columns 8 + 40 l .. + 31; a pixel other than 0
//       is part of the pattern.
// Everything else is 0.
//
// Textures by terrain: 0 unset ground, also the floor the map shows under a
// forest's raised edge (dark undergrowth), 1 sea, 2 lake, 3 still
// water, 4 grassland, 5 bare earth, 6 mountain rock, 7 snow and ice, 8 .. 11
// rivers flowing north, east, south, west, 12 broadleaf forest, 13 pine
// forest, 14 prairie, 15 the window background (and unknown land). The
// water textures use the cycled entries 240 .. 245 for a glint that moves
// (downstream, in the rivers) as the map screen cycles them.
//
// Edge pattern l for an edge toward the neighbour drawn over the tile (the
// edge at row 0): bit 0 of l set when the neighbour's counter-clockwise
// corner neighbour has the same terrain, so the band runs full depth into
// that corner; bit 1 the same for the clockwise corner; bit 2 when the
// next edge's neighbour has it too, so the band also wraps down that side.
// The renderer takes patterns 6 and 7 as copies of 4 and 5.
#pragma once

#include <array>
#include <cstdint>

#include "mkdata/image.hpp"
#include "mkdata/palette.hpp"

namespace vantor::mkdata {

constexpr int kTextureSize = 64;
constexpr int kTextureCount = 16;
constexpr int kShadeTableRow = 256;
constexpr int kEdgeMaskRow = 336;
constexpr int kEdgeMaskVariants = 3;
constexpr int kEdgePatterns = 6;
constexpr int kEdgeMaskSize = 32;

// Texture n, 64 x 64.
IndexedImage MakeTerrainTexture(int n);

// Edge pattern l (0 .. 5) of variant j (0 .. 2), 32 x 32, 1 where set.
IndexedImage MakeEdgePattern(int variant, int pattern);

// The whole picture.
IndexedImage MakeTexturePicture(const Palette& palette);

}  // namespace vantor::mkdata
