// The tile renderer's data: the tile shapes of "MAPTILES.DAT" and the
// textures, shade tables and edge masks cut from "STexture.LBM".
//
// "MAPTILES.DAT" (little-endian): u32 L, then the shape buffer of L bytes
// (640 .. 886,300). The buffer begins with 160 u32 offsets from its start;
// entry (zoom - 1) x 20 + s is the shape of slope shape s (0..19) at that
// zoom. A shape: s16 width, s16 rows, s16 origin x, s16 origin y (the tile's
// reference point in its box), s16 facets (high byte: facet index 0..9 of
// texels without bit 15, low byte: of texels with it), then per pixel row,
// top to bottom, s16 R and R & 255 texel words; R >> 8 (signed) is the
// column of the first texel in the box. A texel word is (dv << 8) + du, the
// texel of the tile under the pixel, bit 15 set on the second facet.
//
// "STexture.LBM" (640 x 480): texture n (0..15) at rows 64 (n / 8) ..,
// columns 64 (n % 8) ..; shade table i (0..31) at row 256 + i, columns
// 0..255; edge mask variant j (0..2), pattern l (0..5), row r at row
// 336 + 40 j + r, columns 8 + 40 l .. + 31 (set where not 0; patterns 6 and
// 7 repeat 4 and 5).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace vantor {

constexpr int kTileShapeCount = 160;
constexpr int kShapesPerZoom = 20;
constexpr size_t kShapeTableBytes = 4 * kTileShapeCount;
constexpr size_t kShapeBufferSize = 886300;
constexpr size_t kShapeHeaderBytes = 10;
constexpr int kFacetCount = 10;
constexpr uint16_t kSecondFacetBit = 0x8000;
constexpr const char* kMapTilesName = "MAPTILES.DAT";
constexpr const char* kTexturePictureName = "STexture.LBM";
// The exit code of a data file that fails its checks.
constexpr int kBadDataFileCode = 303;

// One pixel row of a shape: count texels from column start of the box.
struct TileShapeRow {
    int16_t start = 0;
    int16_t count = 0;
    uint32_t first = 0;  // index of its first texel in TileShapes::texels
};

struct TileShape {
    int16_t width = 0;
    int16_t rows = 0;
    int16_t origin_x = 0;
    int16_t origin_y = 0;
    uint8_t facet_first = 0;   // texels without bit 15
    uint8_t facet_second = 0;  // texels with bit 15
    uint32_t first_row = 0;    // index of its first row in TileShapes::rows
};

// The decoded shapes: every offset, header and row checked.
struct TileShapes {
    std::array<TileShape, kTileShapeCount> shapes{};
    std::vector<TileShapeRow> rows;
    std::vector<uint16_t> texels;
};

// Checks and decodes the bytes of "MAPTILES.DAT" into out. "" when they are
// sound, else what is wrong (out is then left unspecified).
std::string ParseMapTiles(const uint8_t* bytes, size_t size, TileShapes* out);

// The installed shapes (all empty before MapTilesInit), and shape s (0..31,
// a byte above 19 giving shape 0) at a zoom (1..8, clamped).
const TileShapes& GetTileShapes();
const TileShape& GetTileShape(int zoom, int shape);
// Installs decoded shapes (MapTilesInit, tests); the texels of a row are
// GetTileShapes().texels[row.first ..].
void InstallTileShapes(TileShapes shapes);

// Cuts the textures, shade tables and edge masks from the 640 x 480 pixels
// of the texture picture (rows of 640) and installs them in the engine's
// shading tables.
void InstallTexturePicture(const uint8_t* pixels);

// Game start: the texture picture, then "MAPTILES.DAT" (once per run). A
// missing file is fatal in the file layer, a bad one stops the program with
// its name and the fault. MapTilesShutdown forgets both.
void MapTilesInit();
void MapTilesShutdown();
// Whether MapTilesInit has installed the shapes.
bool MapTilesLoaded();

}  // namespace vantor
