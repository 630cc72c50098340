// Placeholder until the tile renderer is built: unless tables or textures
// were installed, every shade level is the identity remap and every terrain
// texture is one flat grey.
#include "screens/tile_renderer.hpp"

#include <algorithm>
#include <array>
#include <cstring>

namespace vantor {

namespace {

constexpr int kTextureBytes = kTerrainTextureSize * kTerrainTextureSize;
// A grey of the interface's middle range.
constexpr uint8_t kPlaceholderTextureColour = 128;

using ShadeTables = std::array<std::array<uint8_t, 256>, kShadeTables>;
using Textures = std::array<std::array<uint8_t, kTextureBytes>, kTerrainTextures>;

constexpr ShadeTables IdentityTables() {
    ShadeTables tables{};
    for (auto& table : tables) {
        for (int i = 0; i < 256; ++i) {
            table[i] = static_cast<uint8_t>(i);
        }
    }
    return tables;
}

constexpr Textures FlatTextures() {
    Textures textures{};
    for (auto& texture : textures) {
        texture.fill(kPlaceholderTextureColour);
    }
    return textures;
}

constinit ShadeTables shade_tables = IdentityTables();
constinit Textures terrain_textures = FlatTextures();

}  // namespace

const uint8_t* GetShadeTable(int level) {
    int table = std::clamp(level, 0, 127) * kShadeTables / 128;
    return shade_tables[std::min(table, kShadeTables - 1)].data();
}

const uint8_t* GetTerrainTexture(int n) {
    int index = ((n % kTerrainTextures) + kTerrainTextures) % kTerrainTextures;
    return terrain_textures[index].data();
}

void InstallShadeTables(const uint8_t* tables) {
    if (tables == nullptr) {
        shade_tables = IdentityTables();
        return;
    }
    for (int t = 0; t < kShadeTables; ++t) {
        std::memcpy(shade_tables[t].data(), tables + t * 256, 256);
    }
}

void InstallTerrainTextures(const uint8_t* textures) {
    if (textures == nullptr) {
        terrain_textures = FlatTextures();
        return;
    }
    for (int t = 0; t < kTerrainTextures; ++t) {
        std::memcpy(terrain_textures[t].data(), textures + t * kTextureBytes, kTextureBytes);
    }
}

}  // namespace vantor
