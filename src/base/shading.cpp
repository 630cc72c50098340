/*
 * Holds the shade tables, terrain textures and edge masks in static arrays and hands out pointers
 * into them. Installing overwrites the same arrays in place, so a pointer obtained earlier stays
 * valid and shows the new data. The getters fold or clamp their argument, so any number yields a
 * valid entry. DrawTextureSquare fetches its texels through the same getter and plots them with
 * PutPixel.
 */
#include "base/shading.hpp"

#include <algorithm>
#include <array>
#include <cstring>

#include "base/guard.hpp"

namespace vantor {

namespace {

constexpr int kTextureBytes = kTerrainTextureSize * kTerrainTextureSize;
// A grey of the interface's middle range.
constexpr uint8_t kPlaceholderTextureColour = 128;

using ShadeTables = std::array<std::array<uint8_t, 256>, kShadeTables>;
using Textures = std::array<std::array<uint8_t, kTextureBytes>, kTerrainTextures>;
using EdgeMasks = std::array<std::array<uint8_t, kEdgeMaskBytes>, kEdgeMaskVariants>;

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

// constinit has the defaults built at compile time, so they are in place before any code runs.
constinit ShadeTables shade_tables = IdentityTables();
constinit Textures terrain_textures = FlatTextures();
constinit EdgeMasks edge_masks{};

// Rect holds 16-bit coordinates. A plain cast would turn 40000 into -25536; here it becomes 32767.
int16_t Clamp16(int v) {
    return static_cast<int16_t>(std::clamp(v, int{INT16_MIN}, int{INT16_MAX}));
}

}  // namespace

const uint8_t* GetShadeTable(int level) {
    // Four neighbouring levels share a table: 64..67 give table 16, and 127 gives 31.
    int table = std::clamp(level, 0, 127) * kShadeTables / 128;
    return shade_tables[std::min(table, kShadeTables - 1)].data();
}

const uint8_t* GetTerrainTexture(int n) {
    // % keeps the sign of n, hence the second step: -1 gives -1, then 15, and 15 stays.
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

const uint8_t* GetEdgeMask(int variant) {
    return edge_masks[static_cast<size_t>(std::clamp(variant, 0, kEdgeMaskVariants - 1))].data();
}

void InstallEdgeMasks(const uint8_t* masks) {
    if (masks == nullptr) {
        edge_masks = EdgeMasks{};
        return;
    }
    for (int v = 0; v < kEdgeMaskVariants; ++v) {
        std::memcpy(edge_masks[static_cast<size_t>(v)].data(), masks + v * kEdgeMaskBytes,
                    kEdgeMaskBytes);
    }
}

int DrawTextureSquare(int buffer, int texture, int x, int y, const Rect* clip) {
    // Emptied first, so a refused call does not leave the previous drawing's Rect behind.
    LastDrawRect = EmptyRect();
    if (clip != nullptr) {
        CountAnomaly();
        return 0;
    }
    const uint8_t* texels = GetTerrainTexture(texture);
    for (int row = 0; row < kTerrainTextureSize; ++row) {
        for (int column = 0; column < kTerrainTextureSize; ++column) {
            PutPixel(buffer, x + column, y + row, texels[row * kTerrainTextureSize + column]);
        }
    }
    // Records the full square, whatever part of it lies on the surface.
    LastDrawRect = Rect{Clamp16(x), Clamp16(y), Clamp16(x + kTerrainTextureSize),
                        Clamp16(y + kTerrainTextureSize)};
    return 0;
}

}  // namespace vantor
