/*
 * Turns the tile shape file and the texture picture into the tables that map drawing reads.
 * MapTilesInit drives it: the picture is loaded onto a surface, copied out and cut into textures,
 * shade tables and edge masks, then the shape file is read, decoded and moved into one static
 * state. Decoding appends the rows and texels of the shapes to two shared vectors, and shapes and
 * rows refer to them by index. The getters read that state and give zeroed shapes until a set is
 * installed.
 */
#include "screens/map_tiles.hpp"

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "base/bytes.hpp"
#include "base/data_stream.hpp"
#include "base/drawing.hpp"
#include "base/picture.hpp"
#include "base/shading.hpp"
#include "base/startup.hpp"

namespace vantor {

namespace {

constexpr size_t kLengthBytes = 4;
constexpr int kPictureTextureRows = 2;
// Picture rows where the shade tables and the edge masks begin; the mask step of 40 applies both
// across patterns and down variants.
constexpr int kShadeTableRow = 256;
constexpr int kEdgeMaskRow = 336;
constexpr int kEdgeMaskColumn = 8;
constexpr int kEdgeMaskStep = 40;
constexpr int kPicturePatterns = 6;

struct MapTilesState {
    TileShapes shapes;
    // Set by InstallTileShapes alone; it makes a later MapTilesInit keep the shapes and skip the
    // file.
    bool loaded = false;
};

MapTilesState& State() {
    static MapTilesState state;
    return state;
}

// Index 57 reads as zoom 57 / 20 + 1 = 3, slope 57 % 20 = 17.
std::string ShapeFault(int index, const std::string& what) {
    return "shape " + std::to_string(index) + " (zoom " +
           std::to_string(index / kShapesPerZoom + 1) + ", slope " +
           std::to_string(index % kShapesPerZoom) + "): " + what;
}

// Decodes shape index at offset of the buffer into out; "" or the fault.
std::string ParseShape(const uint8_t* buffer, size_t length, int index, TileShapes* out) {
    // Offsets count from the table, after the length word. The caller has checked that the buffer
    // holds the whole table, so this read stays inside it.
    const size_t offset = LoadU32(buffer + 4 * static_cast<size_t>(index));
    // The offset is compared first because the unsigned subtraction would wrap for an offset past
    // the end.
    if (offset > length || length - offset < kShapeHeaderBytes)
        return ShapeFault(index, "its header lies outside the file");
    const uint8_t* header = buffer + offset;
    TileShape shape;
    shape.width = LoadS16(header);
    shape.rows = LoadS16(header + 2);
    shape.origin_x = LoadS16(header + 4);
    shape.origin_y = LoadS16(header + 6);
    // The facet word is little-endian, so its high byte is header[9]: 0x0102 gives first 1 and
    // second 2.
    shape.facet_first = header[9];
    shape.facet_second = header[8];
    if (shape.width < 0 || shape.rows < 0) return ShapeFault(index, "a negative size");
    if (shape.facet_first >= kFacetCount || shape.facet_second >= kFacetCount)
        return ShapeFault(index, "a facet index above 9");
    // An index stays good while the vector grows, where a pointer would not. With zero rows it
    // names the place where the next shape's rows start.
    shape.first_row = static_cast<uint32_t>(out->rows.size());
    size_t at = offset + kShapeHeaderBytes;
    for (int r = 0; r < shape.rows; ++r) {
        // The header check and the checks before each advance keep at no greater than length, so
        // this difference cannot wrap.
        if (length - at < 2) return ShapeFault(index, "row " + std::to_string(r) + " is cut off");
        const int16_t word = LoadS16(buffer + at);
        at += 2;
        TileShapeRow row;
        row.count = static_cast<int16_t>(word & 255);
        // The shift keeps the sign, so a high byte of 0x80 or more gives a negative start, refused
        // below. The word 0x0102 gives start 1 and count 2.
        row.start = static_cast<int16_t>(word >> 8);
        if (row.start < 0 || row.start + row.count > shape.width)
            return ShapeFault(index, "row " + std::to_string(r) + " leaves the shape's box");
        if ((length - at) / 2 < static_cast<size_t>(row.count))
            return ShapeFault(index, "row " + std::to_string(r) + " is cut off");
        row.first = static_cast<uint32_t>(out->texels.size());
        for (int t = 0; t < row.count; ++t)
            out->texels.push_back(LoadU16(buffer + at + 2 * static_cast<size_t>(t)));
        at += 2 * static_cast<size_t>(row.count);
        out->rows.push_back(row);
    }
    // Stored once every row has passed. Entries that share an offset are decoded separately, each
    // with its own copy of the rows and texels.
    out->shapes[static_cast<size_t>(index)] = shape;
    return "";
}

}  // namespace

std::string ParseMapTiles(const uint8_t* bytes, size_t size, TileShapes* out) {
    *out = TileShapes{};
    if (bytes == nullptr || size < kLengthBytes) return "the file is shorter than its length word";
    const uint32_t length = LoadU32(bytes);
    // The lower bound guarantees that all 160 offsets can be read before any shape is looked at.
    if (length < kShapeTableBytes || length > kShapeBufferSize)
        return "its length " + std::to_string(length) + " lies outside 640 .. 886,300";
    if (size - kLengthBytes < length) return "the file ends before its length";
    const uint8_t* buffer = bytes + kLengthBytes;
    for (int index = 0; index < kTileShapeCount; ++index) {
        std::string fault = ParseShape(buffer, length, index, out);
        if (!fault.empty()) return fault;
    }
    return "";
}

const TileShapes& GetTileShapes() {
    return State().shapes;
}

// Zoom 3 with shape 25 falls back to index 2 * 20 + 0 = 40, while shape 19 gives index 59.
const TileShape& GetTileShape(int zoom, int shape) {
    const int z = std::clamp(zoom, 1, 8);
    const int s = (shape >= 0 && shape < kShapesPerZoom) ? shape : 0;
    return State().shapes.shapes[static_cast<size_t>((z - 1) * kShapesPerZoom + s)];
}

// Replaces the whole set, so pointers into the earlier rows or texels must not be kept. An empty
// set also counts as loaded.
void InstallTileShapes(TileShapes shapes) {
    State().shapes = std::move(shapes);
    State().loaded = true;
}

// The pixels must reach down to the last mask row, since at() does no bounds check.
void InstallTexturePicture(const uint8_t* pixels) {
    auto at = [pixels](int x, int y) { return pixels[y * kPictureWidth + x]; };
    std::vector<uint8_t> textures(static_cast<size_t>(kTerrainTextures) * kTerrainTextureSize *
                                  kTerrainTextureSize);
    for (int n = 0; n < kTerrainTextures; ++n) {
        // Eight textures lie side by side in each of two rows: texture 9 starts at column 64, row
        // 64.
        const int x0 = kTerrainTextureSize * (n % (kTerrainTextures / kPictureTextureRows));
        const int y0 = kTerrainTextureSize * (n / (kTerrainTextures / kPictureTextureRows));
        for (int y = 0; y < kTerrainTextureSize; ++y)
            for (int x = 0; x < kTerrainTextureSize; ++x)
                textures[static_cast<size_t>((n * kTerrainTextureSize + y) * kTerrainTextureSize +
                                             x)] = at(x0 + x, y0 + y);
    }
    std::vector<uint8_t> tables(static_cast<size_t>(kShadeTables) * 256);
    for (int i = 0; i < kShadeTables; ++i)
        for (int c = 0; c < 256; ++c)
            tables[static_cast<size_t>(i * 256 + c)] = at(c, kShadeTableRow + i);
    std::vector<uint8_t> masks(static_cast<size_t>(kEdgeMaskVariants) * kEdgeMaskBytes);
    for (int j = 0; j < kEdgeMaskVariants; ++j) {
        for (int r = 0; r < kEdgeMaskSize; ++r) {
            for (int c = 0; c < kEdgeMaskSize; ++c) {
                int bits = 0;
                // One mask byte gathers the same pixel of six patterns, pattern l in bit l.
                for (int l = 0; l < kPicturePatterns; ++l) {
                    if (at(kEdgeMaskColumn + kEdgeMaskStep * l + c,
                           kEdgeMaskRow + kEdgeMaskStep * j + r) != 0)
                        bits |= 1 << l;
                }
                // Bits 4 and 5 are repeated in bits 6 and 7: 0x11 becomes 0x51.
                bits |= (bits & 0x30) << 2;
                masks[static_cast<size_t>(j * kEdgeMaskBytes + r * kEdgeMaskSize + c)] =
                    static_cast<uint8_t>(bits);
            }
        }
    }
    InstallTerrainTextures(textures.data());
    InstallShadeTables(tables.data());
    InstallEdgeMasks(masks.data());
}

void MapTilesInit() {
    // This part runs on every call, before the loaded test; if the picture does not load, the
    // shapes are still read.
    if (LoadImage(kComposeSurface, kTexturePictureName, 0) == kImageLoaded) {
        std::vector<uint8_t> pixels(static_cast<size_t>(kPictureWidth) * kPictureRows);
        for (int y = 0; y < kPictureRows; ++y)
            GetRow(kComposeSurface, pixels.data() + static_cast<size_t>(y) * kPictureWidth, y, 0,
                   kPictureWidth);
        InstallTexturePicture(pixels.data());
    }
    if (State().loaded) return;
    // A missing file is fatal in the file layer (quiet 0).
    DataStream* stream = OpenStream(kMapTilesName, "rb", kDefaultStreamBuffer, 0);
    if (stream == nullptr) return;
    const int32_t size = stream->length;
    // A negative length gives an empty buffer, which the parser reports as too short. The cap is
    // the largest accepted shape buffer plus its length word.
    std::vector<uint8_t> bytes(static_cast<size_t>(
        std::clamp<int32_t>(size, 0, static_cast<int32_t>(kShapeBufferSize + kLengthBytes))));
    if (!bytes.empty())
        ReadStream(stream, bytes.data(), static_cast<int32_t>(bytes.size()), nullptr);
    CloseStream(stream);
    // Decoding into a local keeps a half-decoded set out of the state; the install below relies on
    // FatalError not returning.
    TileShapes shapes;
    const std::string fault = ParseMapTiles(bytes.data(), bytes.size(), &shapes);
    if (!fault.empty()) {
        const std::string text = std::string(kMapTilesName) + ": " + fault + "\n";
        FatalError(kBadDataFileCode, text.c_str());
    }
    InstallTileShapes(std::move(shapes));
}

// Clearing the state also clears loaded, so the next MapTilesInit reads the shape file again.
void MapTilesShutdown() {
    State() = MapTilesState{};
    InstallTerrainTextures(nullptr);
    InstallShadeTables(nullptr);
    InstallEdgeMasks(nullptr);
}

bool MapTilesLoaded() {
    return State().loaded;
}

}  // namespace vantor
