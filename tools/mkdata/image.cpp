/*
 * Draws filled shapes into indexed and colour pictures, makes repeatable noise, and turns colour
 * pictures into palette indices. Ellipses and lines become corner points, and the polygon scanner
 * reports how much of each pixel they cover: the indexed fill thresholds that coverage, the colour
 * fill uses it as opacity. Noise starts from an integer hash, so equal arguments give equal
 * values. Both dithers compare a share in 64ths with the same 8 x 8 threshold table.
 */
#include "mkdata/image.hpp"

#include <unordered_map>

namespace vantor::mkdata {

namespace {

constexpr int kBayer8[8][8] = {
    {0, 32, 8, 40, 2, 34, 10, 42},  {48, 16, 56, 24, 50, 18, 58, 26},
    {12, 44, 4, 36, 14, 46, 6, 38}, {60, 28, 52, 20, 62, 30, 54, 22},
    {3, 35, 11, 43, 1, 33, 9, 41},  {51, 19, 59, 27, 49, 17, 57, 25},
    {15, 47, 7, 39, 13, 45, 5, 37}, {63, 31, 55, 23, 61, 29, 53, 21},
};

// The slope is 0 at t = 0 and t = 1, so neighbouring noise cells meet without a crease.
float Smooth(float t) {
    return t * t * (3 - 2 * t);
}

std::vector<PointF> EllipsePoints(float cx, float cy, float rx, float ry) {
    // A 64-gon from a rational parametrisation of the circle, so no
    // transcendental function is involved: (1 - t^2, 2t) / (1 + t^2).
    std::vector<PointF> points;
    constexpr int kQuarter = 16;
    for (int quadrant = 0; quadrant < 4; ++quadrant) {
        for (int i = 0; i < kQuarter; ++i) {
            // t stops short of 1, because that point is the first one of the next quadrant and
            // would appear twice.
            const float t = static_cast<float>(i) / kQuarter;
            float u = (1 - t * t) / (1 + t * t);
            float v = 2 * t / (1 + t * t);
            // Each pass is a quarter turn, (u, v) to (-v, u), so one formula serves all four
            // quadrants.
            for (int q = 0; q < quadrant; ++q) {
                const float w = u;
                u = -v;
                v = w;
            }
            points.push_back({cx + u * rx, cy + v * ry});
        }
    }
    return points;
}

std::vector<PointF> LinePoints(PointF a, PointF b, float width) {
    const float dx = b.x - a.x;
    const float dy = b.y - a.y;
    const float length = std::sqrt(dx * dx + dy * dy);
    // A point has no direction to widen; the empty list makes ScanPolygon return at once.
    if (length <= 0) return {};
    const float nx = -dy / length * width / 2;
    const float ny = dx / length * width / 2;
    return {{a.x + nx, a.y + ny}, {b.x + nx, b.y + ny}, {b.x - nx, b.y - ny}, {a.x - nx, a.y - ny}};
}

}  // namespace

void IndexedImage::FillRect(int x0, int y0, int x1, int y1, uint8_t c) {
    for (int y = std::max(0, y0); y < std::min(height_, y1); ++y) {
        for (int x = std::max(0, x0); x < std::min(width_, x1); ++x)
            pixels_[static_cast<size_t>(y) * width_ + x] = c;
    }
}

void IndexedImage::Blit(const IndexedImage& src, int x, int y) {
    for (int sy = 0; sy < src.Height(); ++sy) {
        for (int sx = 0; sx < src.Width(); ++sx) {
            const uint8_t c = src.At(sx, sy);
            if (c != 0) Set(x + sx, y + sy, c);
        }
    }
}

Colour ToColour(Rgb c) {
    return Colour{static_cast<float>(c.r), static_cast<float>(c.g), static_cast<float>(c.b)};
}

Colour Mix(Colour a, Colour b, float t) {
    return Colour{a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t};
}

ColourImage::ColourImage(int width, int height, Colour fill)
    : width_(width), height_(height), pixels_(static_cast<size_t>(width) * height, fill) {}

void ColourImage::Blend(int x, int y, Colour c, float alpha) {
    if (x < 0 || y < 0 || x >= width_ || y >= height_) return;
    Colour& p = pixels_[static_cast<size_t>(y) * width_ + x];
    p = Mix(p, c, alpha < 0 ? 0 : alpha > 1 ? 1 : alpha);
}

void FillPolygon(IndexedImage& image, std::span<const PointF> points, uint8_t c) {
    ScanPolygon(points, image.Width(), image.Height(), [&](int x, int y, int coverage) {
        if (coverage >= 8) image.Set(x, y, c);
    });
}

void FillPolygon(ColourImage& image, std::span<const PointF> points, Colour c, float alpha) {
    // The scanner reports a pixel once per polygon, so overlapping parts of one outline are not
    // blended twice. With alpha 1, 4 covered samples of 16 blend at 0.25.
    ScanPolygon(points, image.Width(), image.Height(), [&](int x, int y, int coverage) {
        image.Blend(x, y, c, alpha * static_cast<float>(coverage) / 16);
    });
}

void FillEllipse(ColourImage& image, float cx, float cy, float rx, float ry, Colour c,
                 float alpha) {
    const std::vector<PointF> points = EllipsePoints(cx, cy, rx, ry);
    FillPolygon(image, points, c, alpha);
}

void FillEllipse(IndexedImage& image, float cx, float cy, float rx, float ry, uint8_t c) {
    const std::vector<PointF> points = EllipsePoints(cx, cy, rx, ry);
    FillPolygon(image, points, c);
}

void DrawLine(ColourImage& image, PointF a, PointF b, float width, Colour c, float alpha) {
    const std::vector<PointF> points = LinePoints(a, b, width);
    FillPolygon(image, points, c, alpha);
}

int Bayer8(int x, int y) {
    // The mask also wraps negative coordinates: -1 reads row or column 7.
    return kBayer8[y & 7][x & 7];
}

uint8_t DitherRamp(Ramp ramp, float level, int x, int y) {
    level = level < 0 ? 0 : level > 1 ? 1 : level;
    // Position along the ramp in 64ths of a step. With 5 entries, level 0.3 gives 77: base 1,
    // fraction 13, so thresholds 0 .. 12 pick entry 2 and the rest entry 1. Level 1 leaves
    // fraction 0, so the index stays on the last entry.
    const int scaled = static_cast<int>(level * static_cast<float>(ramp.count - 1) * 64 + 0.5f);
    const int base = scaled / 64;
    const int fraction = scaled % 64;
    return static_cast<uint8_t>(ramp.At(base + (fraction > Bayer8(x, y) ? 1 : 0)));
}

uint32_t HashPoint(int x, int y, uint32_t seed) {
    uint32_t h = seed * 0x9E3779B9u;
    h ^= static_cast<uint32_t>(x) * 0x85EBCA6Bu;
    h = (h << 13) | (h >> 19);
    h ^= static_cast<uint32_t>(y) * 0xC2B2AE35u;
    h ^= h >> 16;
    h *= 0x7FEB352Du;
    h ^= h >> 15;
    h *= 0x846CA68Bu;
    h ^= h >> 16;
    return h;
}

float TileNoise(int x, int y, int cell, int period, uint32_t seed) {
    // cell must lie in 1 .. period: a larger one gives 0 cells and a division by zero in the
    // lattice.
    const int cells = period / cell;
    // % keeps the sign of its left side, hence the second step: with period 64, x = -3 becomes 61.
    const int x0 = ((x % period) + period) % period;
    const int y0 = ((y % period) + period) % period;
    const int cx = x0 / cell;
    const int cy = y0 / cell;
    const float fx = Smooth(static_cast<float>(x0 % cell) / static_cast<float>(cell));
    const float fy = Smooth(static_cast<float>(y0 % cell) / static_cast<float>(cell));
    auto lattice = [&](int i, int j) {
        // Wrapping the indices joins the last column and row to the first, which makes the noise
        // repeat. The shift leaves 24 bits, which a float holds exactly.
        return static_cast<float>(HashPoint(i % cells, j % cells, seed) >> 8) / 16777215.0f;
    };
    const float top = lattice(cx, cy) + (lattice(cx + 1, cy) - lattice(cx, cy)) * fx;
    const float bottom = lattice(cx, cy + 1) + (lattice(cx + 1, cy + 1) - lattice(cx, cy + 1)) * fx;
    return top + (bottom - top) * fy;
}

float FractalNoise(int x, int y, int cell, int min_cell, int period, uint32_t seed) {
    float sum = 0;
    float weight = 1;
    float total = 0;
    // The test c >= 1 stops before a cell of 0 even if min_cell is 0. Cells 16, 8 and 4 get
    // weights 1, 0.5 and 0.25; dividing by their sum, 1.75, keeps the result in 0 .. 1.
    for (int c = cell; c >= min_cell && c >= 1; c /= 2) {
        sum += TileNoise(x, y, c, period, seed + static_cast<uint32_t>(c)) * weight;
        total += weight;
        weight *= 0.5f;
    }
    return total > 0 ? sum / total : 0;
}

namespace {

// The two entries a colour is dithered between, with the share (0 .. 64)
// of the second. A pair is judged by how far its mixture lies from the
// colour plus a penalty for the contrast between the two, so a colour is
// dithered between near neighbours, never speckled with a far entry.
struct DitherPair {
    uint8_t first;
    uint8_t second;
    int share;
};

DitherPair FindDitherPair(const Palette& palette, Rgb c) {
    constexpr float kContrastPenalty = 0.2f;
    const uint8_t a = NearestArtColour(palette, c);
    const float ar = palette[a].r;
    const float ag = palette[a].g;
    const float ab = palette[a].b;
    const float cr = static_cast<float>(c.r) - ar;
    const float cg = static_cast<float>(c.g) - ag;
    const float cb = static_cast<float>(c.b) - ab;
    DitherPair best{a, a, 0};
    // The nearest entry alone is the cost to beat. A colour 25 away, straight toward an entry 100
    // away, costs 625 alone but 0.2 * 0.25 * 0.75 * 10000 = 375 mixed, so the pair wins with share
    // 16. At distance 10 it is 100 against 180, and the colour stays flat.
    float best_cost = cr * cr + cg * cg + cb * cb;
    for (int i = kArtFirst; i <= kArtLast; ++i) {
        if (i == a) continue;
        const float dr = static_cast<float>(palette[i].r) - ar;
        const float dg = static_cast<float>(palette[i].g) - ag;
        const float db = static_cast<float>(palette[i].b) - ab;
        const float length = dr * dr + dg * dg + db * db;
        if (length <= 0) continue;
        // Projecting the colour onto the line from a to entry i gives the second entry's share;
        // the length test above prevents a division by zero for equal colours.
        const float t = (cr * dr + cg * dg + cb * db) / length;
        if (t <= 0 || t >= 1) continue;
        const float er = cr - t * dr;
        const float eg = cg - t * dg;
        const float eb = cb - t * db;
        const float cost = er * er + eg * eg + eb * eb + kContrastPenalty * t * (1 - t) * length;
        if (cost < best_cost) {
            best_cost = cost;
            best = DitherPair{a, static_cast<uint8_t>(i), static_cast<int>(t * 64 + 0.5f)};
        }
    }
    return best;
}

}  // namespace

IndexedImage DitherToPalette(const ColourImage& image, const Palette& palette) {
    IndexedImage out(image.Width(), image.Height());
    std::unordered_map<uint32_t, DitherPair> cache;
    auto clamp = [](float v) {
        const int i = static_cast<int>(v + 0.5f);
        return static_cast<uint8_t>(i < 0 ? 0 : i > 255 ? 255 : i);
    };
    for (int y = 0; y < image.Height(); ++y) {
        for (int x = 0; x < image.Width(); ++x) {
            const Colour c = image.At(x, y);
            const Rgb rgb{clamp(c.r), clamp(c.g), clamp(c.b)};
            // The pair search walks the whole art range, so its result is kept per rounded 24-bit
            // colour.
            const uint32_t key = uint32_t{rgb.r} << 16 | uint32_t{rgb.g} << 8 | rgb.b;
            auto it = cache.find(key);
            if (it == cache.end()) it = cache.emplace(key, FindDitherPair(palette, rgb)).first;
            const DitherPair& pair = it->second;
            // Share 16 beats thresholds 0 .. 15, a quarter of each block; share 0 beats none.
            out.Set(x, y, pair.share > Bayer8(x, y) ? pair.second : pair.first);
        }
    }
    return out;
}

}  // namespace vantor::mkdata
