/*
 * Turns slope shapes into rows of texel references for the zoom levels and packs them into
 * MAPTILES.DAT. GeometryOfSlope describes a shape as one or two planes z = a fx + b fy + c, and
 * ShapePixel casts a pixel centre onto them to find the texel it shows. RasteriseShape gathers
 * those pixels into rows, except at zoom 1, where FarShape supplies a fixed shape. EncodeMapTiles
 * writes the results behind a table of offsets. The geometry stays in integers throughout, and
 * problems go to the Diagnostics while encoding carries on.
 */
#include "mkdata/map_tiles.hpp"

#include <algorithm>
#include <string>

#include "mkdata/byte_writer.hpp"

namespace vantor::mkdata {

namespace {

// Side of a tile in the units of fx and fy; four units make one texel, so a tile is 32 texels
// across.
constexpr int kTile = 128;
// Texel rows and columns stay within 0..31, which leaves the top bit of the word free for this
// flag.
constexpr uint16_t kSecondFacet = 0x8000;
// The texel a zoom-1 shape shows: the tile's centre / 4.
constexpr uint16_t kCentreTexel = (16 << 8) | 16;

// A pixel's hit on a plane, kept as a fraction so that no rounding happens before the texel is
// chosen: fx is n / (4 d). Use n and d only when valid is set, since d is 0 for a plane seen
// edge-on.
struct Hit {
    bool valid = false;
    int64_t n = 0;  // 4 D fx
    int64_t d = 0;  // D = 2 + a - b
};

// The point of plane f under the pixel whose centre is S4 = 4 (fx + fy),
// T4 = 4 (-fx + fy - z): 4 D fx = S4 (1 - b) - T4 - 4 c, 4 D fy = S4 D - 4 D fx.
Hit Intersect(const Facet& f, int64_t s4, int64_t t4) {
    Hit hit;
    hit.d = 2 + f.a - f.b;
    if (hit.d == 0) return hit;  // seen edge-on
    hit.n = s4 * (1 - f.b) - t4 - 4 * int64_t{f.c};
    const int64_t fy4d = s4 * hit.d - hit.n;
    // With a and b in -1..1, D is never negative, so multiplying the limits by it keeps the
    // comparisons the right way round. The lower edge counts as inside and the upper as outside,
    // so a point on the border between two tiles belongs to just one.
    const int64_t limit = 4 * kTile * hit.d;
    hit.valid = hit.n >= 0 && hit.n < limit && fy4d >= 0 && fy4d < limit;
    return hit;
}

// Tells which side of the fold a hit lies on. kAnti folds along fx + fy = 128, with the first
// facet below it; kMain folds along fx = fy, with the first facet where fx is larger. A hit
// exactly on the fold goes to the second facet.
bool OnFirstSide(Split split, const Hit& hit, int64_t s4) {
    switch (split) {
        case Split::kAnti:
            return s4 < 4 * kTile;
        case Split::kMain:
            return 2 * hit.n > s4 * hit.d;
        default:
            return true;
    }
}

// Column in the low byte, row in the high byte. Dividing by 16 D gives fx / 4 and fy / 4. The hit
// must be valid, which rules out D = 0 and keeps both below 32.
uint16_t TexelOf(const Hit& hit, int64_t s4, bool second) {
    const int64_t du = hit.n / (16 * hit.d);
    const int64_t dv = (s4 * hit.d - hit.n) / (16 * hit.d);
    return static_cast<uint16_t>((dv << 8) | du | (second ? kSecondFacet : 0));
}

bool EdgeOn(const Facet& f) {
    return 2 + f.a - f.b == 0;
}

// The zoom-1 shape: the reference pixel and the one below, or nothing.
RasterShape FarShape(const SlopeGeometry& g) {
    RasterShape shape;
    shape.facet_first = FacetIndex(g.first);
    shape.facet_second = FacetIndex(g.split == Split::kNone ? g.first : g.second);
    uint16_t word = kCentreTexel;
    // The first facet is shown unless it is edge-on. Shape 9 falls through to its second facet and
    // gets 0x9010, while shape 15 has only an edge-on facet and stays empty.
    if (EdgeOn(g.first)) {
        if (g.split == Split::kNone || EdgeOn(g.second)) return shape;
        word |= kSecondFacet;
    }
    shape.width = 1;
    shape.rows = 2;
    shape.row_list = {ShapeRow{0, {word}}, ShapeRow{0, {word}}};
    return shape;
}

}  // namespace

// Heights are relative to the corner fx = fy = 0, where z is 0 in every shape. Two facets must
// agree along their fold or the surface tears: in shape 6 the first climbs to 128 at fx + fy = 128
// and the second, 256 - fx - fy, starts there at 128. Numbers not listed, 0 among them, are flat.
SlopeGeometry GeometryOfSlope(int shape) {
    const Facet flat{0, 0, 0};
    switch (shape) {
        case 1:
            return {Split::kAnti, {-1, -1, 0}, {0, 0, -kTile}};
        case 2:
            return {Split::kMain, {1, -1, 0}, flat};
        case 3:
            return {Split::kNone, {0, -1, 0}, {}};
        case 4:
            return {Split::kMain, flat, {-1, 1, 0}};
        case 5:
            return {Split::kNone, {-1, 0, 0}, {}};
        case 6:
            return {Split::kAnti, {1, 1, 0}, {-1, -1, 2 * kTile}};
        case 7:
            return {Split::kAnti, flat, {-1, -1, kTile}};
        case 8:
            return {Split::kAnti, flat, {1, 1, -kTile}};
        case 9:
            return {Split::kMain, {-1, 1, 0}, {1, -1, 0}};
        case 10:
            return {Split::kNone, {1, 0, 0}, {}};
        case 11:
            return {Split::kMain, flat, {1, -1, 0}};
        case 12:
            return {Split::kNone, {0, 1, 0}, {}};
        case 13:
            return {Split::kMain, {-1, 1, 0}, flat};
        case 14:
            return {Split::kAnti, {1, 1, 0}, {0, 0, kTile}};
        case 15:
        case 19:
            return {Split::kNone, {-1, 1, 0}, {}};
        case 16:
            return {Split::kNone, {1, 1, 0}, {}};
        case 17:
            return {Split::kNone, {1, -1, 0}, {}};
        case 18:
            return {Split::kNone, {-1, -1, 0}, {}};
        default:
            return {Split::kNone, flat, {}};
    }
}

// Numbers the eight downhill directions 1 to 8, starting at (0, -1) and going round by way of (1,
// 0); a level facet gives 0. The offset c plays no part. Shape 3's facet {0, -1, 0} falls toward
// (0, 1) and gets 5.
int FacetIndex(const Facet& facet) {
    // Downhill is against the gradient (a, b).
    const int dx = -facet.a;
    const int dy = -facet.b;
    constexpr int kX[8] = {0, 1, 1, 1, 0, -1, -1, -1};
    constexpr int kY[8] = {-1, -1, 0, 1, 1, 1, 0, -1};
    for (int i = 0; i < 8; ++i) {
        if (kX[i] == dx && kY[i] == dy) return i + 1;
    }
    return 0;
}

// Finds the texel under the centre of pixel (px, py), or nothing if the shape does not cover it. A
// flat shape at zoom 2, pixel (1, 0): scale is 128, s4 = 384 and t4 = 256, so D = 2 and n = 128.
// That is fx = 16, fy = 80, hence column 4, row 20 and the word 0x1404.
std::optional<uint16_t> ShapePixel(int shape, int zoom, int px, int py) {
    const SlopeGeometry g = GeometryOfSlope(shape);
    const int64_t scale = int64_t{1} << (9 - zoom);
    const int64_t s4 = scale * (2 * int64_t{px} + 1);
    // The extra factor 2 makes a pixel cover twice as much of T as of S, which gives the tile its
    // 2:1 look.
    const int64_t t4 = 2 * scale * (2 * int64_t{py} + 1);
    Hit first = Intersect(g.first, s4, t4);
    // Validity is tested first because the side of the fold means nothing for a plane that was
    // missed.
    first.valid = first.valid && OnFirstSide(g.split, first, s4);
    Hit second;
    if (g.split != Split::kNone) {
        second = Intersect(g.second, s4, t4);
        second.valid = second.valid && !OnFirstSide(g.split, second, s4);
    }
    // Under a kAnti split the side depends on s4 alone, so the two facets cannot both be valid
    // there.
    if (first.valid && second.valid) {
        // The nearer of the two: the larger fy - fx = (S4 D - 2 N) / (4 D).
        const int64_t near_first = (s4 * first.d - 2 * first.n) * second.d;
        // Each side is multiplied by the other's D to compare without dividing; both are positive
        // for valid hits, so the order holds. A tie keeps the first facet.
        const int64_t near_second = (s4 * second.d - 2 * second.n) * first.d;
        if (near_second > near_first) first.valid = false;
    }
    if (first.valid) return TexelOf(first, s4, false);
    if (second.valid) return TexelOf(second, s4, true);
    return std::nullopt;
}

RasterShape RasteriseShape(int shape, int zoom, Diagnostics& diagnostics) {
    const SlopeGeometry g = GeometryOfSlope(shape);
    if (zoom == 1) return FarShape(g);
    RasterShape out;
    out.facet_first = FacetIndex(g.first);
    out.facet_second = FacetIndex(g.split == Split::kNone ? g.first : g.second);
    const int scale = 1 << (9 - zoom);
    // A tile is 512 / scale pixels wide, 4 at zoom 2. Vertically the slopes stay within 256 /
    // scale rows of the reference pixel, so the scan has room to spare and cuts nothing off.
    const int x_end = 512 / scale + 2;
    const int y_end = 768 / scale + 2;
    struct Run {
        int py, first, last;
        std::vector<uint16_t> texels;
    };
    std::vector<Run> runs;
    const std::string where =
        "MAPTILES.DAT shape " + std::to_string(shape) + " zoom " + std::to_string(zoom);
    for (int py = -y_end; py <= y_end; ++py) {
        // last below first marks a row in which no pixel has been found yet.
        Run run{py, 0, -1, {}};
        bool gap = false;
        for (int px = -2; px <= x_end; ++px) {
            const std::optional<uint16_t> texel = ShapePixel(shape, zoom, px, py);
            if (!texel) continue;
            if (run.last < run.first) {
                run.first = px;
            } else if (px != run.last + 1) {
                // A stored row is one start column and an unbroken list of texels, so a hole would
                // shift the texels after it to the left.
                gap = true;
            }
            run.last = px;
            run.texels.push_back(*texel);
        }
        if (gap) diagnostics.Error(where, 0, "a pixel row with a gap");
        if (run.last >= run.first) runs.push_back(std::move(run));
    }
    if (runs.empty()) return out;
    int min_x = runs[0].first;
    int max_x = runs[0].last;
    for (const Run& run : runs) {
        min_x = std::min(min_x, run.first);
        max_x = std::max(max_x, run.last);
    }
    // Rows were scanned from top to bottom, so the first and last runs carry the extremes.
    const int min_y = runs.front().py;
    const int max_y = runs.back().py;
    out.width = max_x - min_x + 1;
    out.rows = max_y - min_y + 1;
    // The origin is where pixel (0, 0) falls inside the cropped image. It is negative when the
    // shape begins to the right of or below that pixel.
    out.origin_x = -min_x;
    out.origin_y = -min_y;
    // Rows are addressed by py, so a row without pixels between two runs keeps its place, with no
    // texels.
    out.row_list.assign(static_cast<size_t>(out.rows), ShapeRow{});
    for (Run& run : runs) {
        ShapeRow& row = out.row_list[static_cast<size_t>(run.py - min_y)];
        row.start = run.first - min_x;
        // The texels are moved out of the run, so the length check below has to look at the row.
        row.texels = std::move(run.texels);
        if (row.texels.size() > kMaxRowTexels)
            diagnostics.Error(where, 0, "a row of more than 255 texels");
        if (row.start > kMaxRowStart) diagnostics.Error(where, 0, "a row starting past column 127");
    }
    return out;
}

std::vector<uint8_t> EncodeMapTiles(Diagnostics& diagnostics) {
    ByteWriter shapes;
    std::vector<uint32_t> offsets;
    // Offsets count from the byte after the length word, so the first shape lies right behind the
    // table, at the table's own size.
    const uint32_t table = 4 * kSlopeShapes * kZoomLevels;
    // The order fixes the table index: (zoom - 1) * kSlopeShapes + shape.
    for (int zoom = 1; zoom <= kZoomLevels; ++zoom) {
        for (int shape = 0; shape < kSlopeShapes; ++shape) {
            const RasterShape r = RasteriseShape(shape, zoom, diagnostics);
            offsets.push_back(table + static_cast<uint32_t>(shapes.Size()));
            shapes.U16(static_cast<uint16_t>(r.width));
            shapes.U16(static_cast<uint16_t>(r.rows));
            // A negative origin is stored in two's complement, -1 as 0xFFFF.
            shapes.U16(static_cast<uint16_t>(r.origin_x));
            shapes.U16(static_cast<uint16_t>(r.origin_y));
            shapes.U16(static_cast<uint16_t>((r.facet_first << 8) | r.facet_second));
            for (const ShapeRow& row : r.row_list) {
                // Start and count share one word, a byte each; a count above 255 would spill into
                // the start, which is why RasteriseShape reports it. An empty shape has no rows
                // and takes just the five header words.
                shapes.U16(static_cast<uint16_t>((row.start << 8) | row.texels.size()));
                for (const uint16_t texel : row.texels)
                    shapes.U16(texel);
            }
        }
    }
    // The length covers the table and the shapes but not its own four bytes.
    const uint32_t length = table + static_cast<uint32_t>(shapes.Size());
    if (length > kMapTilesBufferLimit)
        diagnostics.Error("MAPTILES.DAT", 0, "the shapes need more than 886,300 bytes");
    ByteWriter file;
    file.U32(length);
    for (const uint32_t offset : offsets)
        file.U32(offset);
    file.Bytes(shapes.Take());
    return file.Take();
}

Member MakeMapTilesMember(Diagnostics& diagnostics) {
    return Member{"MAPTILES.DAT", EncodeMapTiles(diagnostics)};
}

}  // namespace vantor::mkdata
