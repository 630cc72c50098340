// Terrain textures, the shade tables that darken and brighten palette
// colours, and the edge masks the map blends neighbouring terrain through.
// The drawing code, the sprites and the display objects use them; the map's
// tile renderer installs the real ones from its texture picture at game
// start. Until then every shade level is the identity remap, every texture
// one flat grey and every edge mask empty.
#pragma once

#include <cstdint>

#include "base/drawing.hpp"

namespace vantor {

constexpr int kTerrainTextureSize = 64;
constexpr int kTerrainTextures = 16;
constexpr int kShadeTables = 32;
// The shade level of normal brightness.
constexpr int kNormalShade = 64;
// Edge masks: 3 variants of 32 x 32 bytes; bit k of a byte is set where the
// pixel belongs to overlay pattern k (0..7).
constexpr int kEdgeMaskVariants = 3;
constexpr int kEdgeMaskSize = 32;
constexpr int kEdgeMaskBytes = kEdgeMaskSize * kEdgeMaskSize;

// A 256-byte colour remap for a shade level 0..127 (64 normal, lower darker,
// higher brighter): table level * 32 / 128, at most 31.
const uint8_t* GetShadeTable(int level);
// Terrain texture n modulo 16: 64 rows of 64 palette indexes.
const uint8_t* GetTerrainTexture(int n);

// Installs the 32 shade tables (32 x 256 bytes, copied); null restores the
// identity remap for every level.
void InstallShadeTables(const uint8_t* tables);
// Installs the 16 terrain textures (16 x 64 x 64 bytes, copied); null
// restores the flat grey.
void InstallTerrainTextures(const uint8_t* textures);
// Edge mask variant 0..2 (clamped): 32 rows of 32 bytes.
const uint8_t* GetEdgeMask(int variant);
// Installs the 3 edge masks (3 x 32 x 32 bytes, copied); null empties them.
void InstallEdgeMasks(const uint8_t* masks);

// Draws 64 x 64 terrain texture number texture pixel by pixel at (x, y);
// LastDrawRect becomes {x, y, x + 64, y + 64}. With a clip Rect it draws
// nothing and counts an anomaly. 0.
int DrawTextureSquare(int buffer, int texture, int x, int y, const Rect* clip);

}  // namespace vantor
