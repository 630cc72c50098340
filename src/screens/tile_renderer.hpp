// The map's tile renderer: terrain textures and the shade tables that darken
// and brighten palette colours.
#pragma once

#include <cstdint>

namespace vantor {

constexpr int kTerrainTextureSize = 64;
constexpr int kTerrainTextures = 16;
constexpr int kShadeTables = 32;
// The shade level of normal brightness.
constexpr int kNormalShade = 64;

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

}  // namespace vantor
