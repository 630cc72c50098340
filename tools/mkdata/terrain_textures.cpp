/*
 * Computes pixels from their position alone: noise and point hashes with fixed seeds give a level,
 * which DitherRamp turns into a colour index, while water glints take cycled entries instead.
 * MakeTerrainTexture picks the painter for a texture number, MakeEdgePattern builds masks from the
 * curve in BandDepth, and MakeTexturePicture calls both and adds the shade tables, the one part
 * that depends on the palette. No state is kept between calls, so a texture or mask can be made
 * alone and in any order. Noise and crown cells have to divide 64, or seams would show where a
 * texture repeats.
 */
#include "mkdata/terrain_textures.hpp"

#include <algorithm>
#include <cmath>
#include <vector>

namespace vantor::mkdata {

namespace {

constexpr int kSize = kTextureSize;

// Value noise stretched along one axis: cells of cell_x x cell_y pixels,
// repeating every 64 pixels both ways (both cells divide 64).
float StretchedNoise(int x, int y, int cell_x, int cell_y, uint32_t seed) {
    // C++'s % keeps the sign of its left side, so 64 is added before the second one: -1 becomes
    // 63, and 64 becomes 0.
    auto wrap = [](int v) { return ((v % kSize) + kSize) % kSize; };
    x = wrap(x);
    y = wrap(y);
    const int cells_x = kSize / cell_x;
    const int cells_y = kSize / cell_y;
    const int cx = x / cell_x;
    const int cy = y / cell_y;
    // The smoothstep curve is flat at both ends of a cell, which hides the lattice lines that
    // plain linear blending would leave visible.
    auto smooth = [](float t) { return t * t * (3 - 2 * t); };
    const float fx = smooth(static_cast<float>(x % cell_x) / static_cast<float>(cell_x));
    const float fy = smooth(static_cast<float>(y % cell_y) / static_cast<float>(cell_y));
    // The modulo makes the last cell blend back into the first. With cell_x 16 there are 4 cells,
    // so x = 60 lies in cell 3 and its right neighbour 4 becomes 0. The upper 24 bits of the hash
    // divided by 2^24 - 1 give a value from 0 to 1, both included.
    auto lattice = [&](int i, int j) {
        return static_cast<float>(HashPoint(i % cells_x, j % cells_y, seed) >> 8) / 16777215.0f;
    };
    const float top = lattice(cx, cy) + (lattice(cx + 1, cy) - lattice(cx, cy)) * fx;
    const float bottom = lattice(cx, cy + 1) + (lattice(cx + 1, cy + 1) - lattice(cx, cy + 1)) * fx;
    return top + (bottom - top) * fy;
}

float Noise(int x, int y, uint32_t seed, int cell = 16, int min_cell = 2) {
    return FractalNoise(x, y, cell, min_cell, kSize, seed);
}

float Clamp01(float v) {
    return v < 0 ? 0 : v > 1 ? 1 : v;
}

// The cycled entry k (0 .. 5) for a band coordinate that runs 0 .. 63
// along the direction the glint should move.
uint8_t CycleEntry(int along) {
    // Callers pass values beyond 63: AlongDiagonal gives 80 at (40, 40), which wraps to 16. A step
    // of one whole tile changes nothing, so the bands join across tile borders.
    const int wrapped = ((along % kSize) + kSize) % kSize;
    // Multiplying before dividing spreads the entries over the tile in bands of 10 or 11 pixels:
    // 16 * 6 / 64 is entry 1, and 63 * 6 / 64 is entry 5.
    return static_cast<uint8_t>(kCycleFirst + wrapped * kCycleCount / kSize);
}

// Open water: a ramp band with soft swell, and glints on the highest
// glint_percent of the crests that travel along `along`.
IndexedImage Water(Ramp ramp, float low, float high, uint32_t seed, int glint_percent,
                   int (*along)(int, int), int cell_x, int cell_y) {
    // The crests are computed for the whole tile first, because the glint threshold is a rank
    // among all its pixels.
    std::vector<float> crest(static_cast<size_t>(kSize) * kSize);
    for (int y = 0; y < kSize; ++y) {
        for (int x = 0; x < kSize; ++x) {
            crest[static_cast<size_t>(y) * kSize + x] =
                StretchedNoise(x, y, cell_x, cell_y, seed + 7) * 0.7f +
                StretchedNoise(x, y, std::max(1, cell_x / 2), std::max(1, cell_y / 2), seed + 9) *
                    0.3f;
        }
    }
    // Sorting a copy leaves crest in pixel order for the second pass.
    std::vector<float> sorted = crest;
    std::sort(sorted.begin(), sorted.end());
    // For 18 percent this is 4096 * 18 / 100 = 737 pixels, so the threshold is sorted[3359].
    // Pixels equal to the threshold glint too, so ties can add a few.
    const size_t glints = sorted.size() * static_cast<size_t>(glint_percent) / 100;
    // Crests do not exceed 1, so 2 switches glints off; without this case a count of 0 would index
    // one past the end.
    const float threshold = glints == 0 ? 2.0f : sorted[sorted.size() - glints];
    IndexedImage t(kSize, kSize);
    for (int y = 0; y < kSize; ++y) {
        for (int x = 0; x < kSize; ++x) {
            const float c = crest[static_cast<size_t>(y) * kSize + x];
            if (c >= threshold) {
                t.Set(x, y, CycleEntry(along(x, y)));
            } else {
                // The weights add up to 1, so with noise from 0 to 1 the level stays between low
                // and high and needs no clamp.
                const float swell = Noise(x, y, seed, 16, 4);
                t.Set(x, y, DitherRamp(ramp, low + (high - low) * (swell * 0.6f + c * 0.4f), x, y));
            }
        }
    }
    return t;
}

// Pixels with equal x + y share an entry, so the glint bands lie across the diagonal and travel
// toward the lower right.
int AlongDiagonal(int x, int y) {
    return x + y;
}
int AlongX(int x, int) {
    return x;
}
// The value rises as y falls, so the entries grow toward the north. Row 0 gives 64, which
// CycleEntry wraps to 0.
int AlongNorth(int, int y) {
    return kSize - y;
}
int AlongEast(int x, int) {
    return x;
}
int AlongSouth(int, int y) {
    return y;
}
int AlongWest(int x, int) {
    return kSize - x;
}

IndexedImage River(int direction) {
    // Streaks lie along the flow: long cells in the flow's axis.
    const bool vertical = direction == 0 || direction == 2;
    // The order matches textures 8 to 11, which MakeTerrainTexture passes as 0 to 3. Each function
    // grows downstream, which is what makes the cycled glint run with the current.
    int (*along)(int, int) = direction == 0   ? AlongNorth
                             : direction == 1 ? AlongEast
                             : direction == 2 ? AlongSouth
                                              : AlongWest;
    return Water(ramp::kSea, 0.45f, 0.8f, 40u + static_cast<uint32_t>(direction), 30, along,
                 vertical ? 4 : 32, vertical ? 32 : 4);
}

IndexedImage Grass() {
    IndexedImage t(kSize, kSize);
    for (int y = 0; y < kSize; ++y) {
        for (int x = 0; x < kSize; ++x) {
            const float n = Noise(x, y, 4, 32, 2);
            float level = 0.38f + 0.36f * n;
            // The low six bits take 64 values, so an evenly spread hash picks about 64 of the 4096
            // pixels for each of the two cases below.
            const uint32_t h = HashPoint(x, y, 5);
            if ((h & 63) == 0) level += 0.18f;  // flowers of light grass
            if ((h & 63) == 1) level -= 0.2f;   // dark tufts
            t.Set(x, y, DitherRamp(ramp::kGrass, Clamp01(level), x, y));
        }
    }
    return t;
}

IndexedImage Earth() {
    IndexedImage t(kSize, kSize);
    for (int y = 0; y < kSize; ++y) {
        for (int x = 0; x < kSize; ++x) {
            const float n = Noise(x, y, 6, 16, 1);
            t.Set(x, y, DitherRamp(ramp::kEarth, 0.3f + 0.35f * n, x, y));
        }
    }
    return t;
}

IndexedImage Rock() {
    IndexedImage t(kSize, kSize);
    for (int y = 0; y < kSize; ++y) {
        for (int x = 0; x < kSize; ++x) {
            const float n = Noise(x, y, 7, 32, 2);
            // Folds the noise so that its middle value becomes a crest: 0.5 gives 1, while 0 and 1
            // both give 0. Squaring it below narrows the crest, as 0.8 drops to 0.64.
            const float ridge = 1 - std::fabs(2 * Noise(x, y, 8, 16, 4) - 1);
            const float level = 0.22f + 0.4f * n + 0.3f * ridge * ridge;
            t.Set(x, y, DitherRamp(ramp::kRock, Clamp01(level), x, y));
        }
    }
    return t;
}

IndexedImage Snow() {
    IndexedImage t(kSize, kSize);
    for (int y = 0; y < kSize; ++y) {
        for (int x = 0; x < kSize; ++x) {
            const float n = Noise(x, y, 9, 32, 2);
            // The lowest noise shows bare rock. Snow starts from level 0 at that limit and reaches
            // full level at n = 0.925, since 0.625 * 1.6 = 1; the clamp holds it there.
            if (n < 0.3f) {
                t.Set(x, y, DitherRamp(ramp::kRock, 0.72f + n * 0.5f, x, y));
            } else {
                t.Set(x, y, DitherRamp(ramp::kSnow, Clamp01((n - 0.3f) * 1.6f), x, y));
            }
        }
    }
    return t;
}

// Tree crowns on a jittered 8 x 8 grid, lit from the upper left; round
// (broadleaf) or diamond-shaped (pine).
IndexedImage Forest(bool pine) {
    IndexedImage t(kSize, kSize);
    constexpr int kCell = 8;
    constexpr int kCells = kSize / kCell;
    const uint32_t seed = pine ? 13 : 12;
    const float radius = pine ? 3.6f : 4.8f;
    for (int y = 0; y < kSize; ++y) {
        for (int x = 0; x < kSize; ++x) {
            float best = 1e9f;
            float best_dx = 0;
            float best_dy = 0;
            float best_size = 1;
            const int cx = x / kCell;
            const int cy = y / kCell;
            // One ring of cells is enough: a crown centre two cells away is at least 10.5 pixels
            // off, while the largest broadleaf crown reaches 4.8 * 1.2 = 5.76 pixels. More jitter
            // or a larger radius has to keep that margin.
            for (int j = -1; j <= 1; ++j) {
                for (int i = -1; i <= 1; ++i) {
                    const int gx = cx + i;
                    const int gy = cy + j;
                    // Only the hash uses the wrapped cell; the centre below keeps the unwrapped gx
                    // and gy. Cell -1 thus has the shape of cell 7 but lies left of the tile, so
                    // crowns cut by a border continue on the opposite side.
                    const uint32_t h =
                        HashPoint((gx + kCells) % kCells, (gy + kCells) % kCells, seed);
                    // The jitter keeps centres 2 to 6 pixels into their cell.
                    const float tx = static_cast<float>(gx * kCell) + 2 + static_cast<float>(h % 5);
                    const float ty =
                        static_cast<float>(gy * kCell) + 2 + static_cast<float>((h >> 8) % 5);
                    const float size = 0.8f + static_cast<float>((h >> 16) % 5) * 0.1f;
                    // Offsets are measured in units of the crown's size, so one radius serves
                    // small and large crowns, and the nearest crown wins where two overlap.
                    const float dx = (static_cast<float>(x) + 0.5f - tx) / size;
                    const float dy = (static_cast<float>(y) + 0.5f - ty) / size;
                    // The 0.8 makes pines taller than wide: at size 1 they reach 3.6 pixels
                    // sideways and 3.6 / 0.8 = 4.5 up and down.
                    const float d =
                        pine ? std::fabs(dx) + std::fabs(dy) * 0.8f : std::sqrt(dx * dx + dy * dy);
                    if (d < best) {
                        best = d;
                        best_dx = dx;
                        best_dy = dy;
                        best_size = size;
                    }
                }
            }
            float level;
            if (best < radius) {
                // Negative offsets point to the upper left and brighten. For a broadleaf crown the
                // divisor is 12, so offsets of -3 and -3 give light 1, the centre 0.5, and 3 and 3
                // give 0.
                const float light = Clamp01(0.5f - (best_dx + best_dy) / (2.5f * radius));
                level =
                    (pine ? 0.22f : 0.32f) + light * (pine ? 0.4f : 0.5f) + (best_size - 1) * 0.2f;
            } else {
                // Gaps between crowns stay darker than the crowns themselves, which sets the trees
                // apart.
                level = 0.06f + 0.08f * Noise(x, y, seed + 100, 8, 2);
            }
            t.Set(x, y, DitherRamp(ramp::kForest, Clamp01(level), x, y));
        }
    }
    return t;
}

// The floor under the forests' raised canopy, where the map shows it along
// a forest's edge: dark undergrowth and the feet of trunks.
IndexedImage ForestFloor() {
    IndexedImage t(kSize, kSize);
    for (int y = 0; y < kSize; ++y) {
        for (int x = 0; x < kSize; ++x) {
            const float n = Noise(x, y, 50, 16, 2);
            const uint32_t h = HashPoint(x, y, 51);
            // Two of sixteen hash values, about one pixel in eight, become wood.
            if ((h & 15) < 2) {
                t.Set(x, y, DitherRamp(ramp::kWood, 0.1f + 0.2f * n, x, y));
            } else {
                t.Set(x, y, DitherRamp(ramp::kForest, 0.02f + 0.16f * n, x, y));
            }
        }
    }
    return t;
}

IndexedImage Prairie() {
    IndexedImage t(kSize, kSize);
    for (int y = 0; y < kSize; ++y) {
        for (int x = 0; x < kSize; ++x) {
            const float n = Noise(x, y, 14, 32, 2);
            // Cells 2 wide and 8 tall draw the noise out into upright streaks.
            const float blades = StretchedNoise(x, y, 2, 8, 15);
            if (n > 0.66f) {
                // Patches of dry, golden grass.
                t.Set(x, y, DitherRamp(ramp::kSand, 0.35f + 0.4f * blades, x, y));
            } else {
                t.Set(x, y, DitherRamp(ramp::kGrass, 0.6f + 0.22f * n + 0.2f * blades, x, y));
            }
        }
    }
    return t;
}

// The window background: a quiet grain around colour 215, so text in 239,
// 224 and 52 reads on it.
IndexedImage WindowBackground() {
    IndexedImage t(kSize, kSize);
    const Ramp grain{colour::kWindow - 1, 3};  // 214 lighter .. 216 darker
    for (int y = 0; y < kSize; ++y) {
        for (int x = 0; x < kSize; ++x) {
            // Both noises have weights that add up to 1, so the mix centres on 0.5; the factor 1.2
            // below widens its contrast around that middle.
            const float n = StretchedNoise(x, y, 32, 4, 21) * 0.6f + Noise(x, y, 22, 8, 2) * 0.4f;
            t.Set(x, y, DitherRamp(grain, Clamp01(0.5f + (n - 0.5f) * 1.2f), x, y));
        }
    }
    return t;
}

// The depth of the band along the edge at column c, before the corners.
float BandDepth(int variant, int c) {
    // The result runs from 6 to 11 pixels. Doubling c spreads the 32 columns over the 64-pixel
    // noise, with a new lattice point every 4 columns. A cell height of 64 leaves one lattice row,
    // so variants differ through their seed.
    const float wave =
        StretchedNoise(c * 2, variant * 16, 8, 64, 300u + static_cast<uint32_t>(variant));
    return 6.0f + 5.0f * wave;
}

}  // namespace

IndexedImage MakeTerrainTexture(int n) {
    switch (n) {
        case 0:
            return ForestFloor();
        case 1:
            return Water(ramp::kSea, 0.3f, 0.62f, 2, 18, AlongDiagonal, 16, 4);
        case 2:
            return Water(ramp::kSea, 0.42f, 0.7f, 3, 10, AlongX, 16, 8);
        case 3:
            return Water(ramp::kSea, 0.4f, 0.68f, 4, 10, AlongX, 16, 8);
        case 4:
            return Grass();
        case 5:
            return Earth();
        case 6:
            return Rock();
        case 7:
            return Snow();
        case 8:
        case 9:
        case 10:
        case 11:
            // Turns textures 8 to 11 into River's directions 0 to 3.
            return River(n - 8);
        case 12:
            return Forest(false);
        case 13:
            return Forest(true);
        case 14:
            return Prairie();
        // Texture 15 and numbers outside the range both end here.
        default:
            return WindowBackground();
    }
}

IndexedImage MakeEdgePattern(int variant, int pattern) {
    IndexedImage mask(kEdgeMaskSize, kEdgeMaskSize);
    const bool left_corner = (pattern & 1) != 0;   // the counter-clockwise corner neighbour
    const bool right_corner = (pattern & 2) != 0;  // the clockwise corner neighbour
    const bool next_side = (pattern & 4) != 0;     // the next edge's neighbour
    constexpr int kTaper = 10;
    for (int r = 0; r < kEdgeMaskSize; ++r) {
        for (int c = 0; c < kEdgeMaskSize; ++c) {
            float depth = BandDepth(variant, c);
            // Toward a corner whose neighbour differs the band narrows to
            // nothing; where it matches the band keeps its depth.
            if (!left_corner && c < kTaper) depth *= static_cast<float>(c) / kTaper;
            // A matching next side also keeps the depth here, because the band has to meet the one
            // that wraps around this corner. Otherwise the taper runs from column 22, at nine
            // tenths, to 0 at column 31.
            if (!(right_corner || next_side) && c > kEdgeMaskSize - 1 - kTaper) {
                depth *= static_cast<float>(kEdgeMaskSize - 1 - c) / kTaper;
            }
            // Pixel centres are compared, so a depth of 6 sets rows 0 to 5.
            bool set = static_cast<float>(r) + 0.5f < depth;
            // The next side's neighbour matches too: the band wraps down
            // that side (the columns at the clockwise end).
            if (next_side) {
                // The same curve turned on its side, measured inward from column 31. Row 0 uses
                // column 31's depth, so both bands are equally deep at the shared corner. No taper
                // applies here, so this band reaches row 31.
                const float side = BandDepth(variant, kEdgeMaskSize - 1 - r);
                if (static_cast<float>(kEdgeMaskSize - 1 - c) + 0.5f < side) set = true;
            }
            // A ragged rim: a few pixels just past the line join in.
            if (!set) {
                const float past = static_cast<float>(r) + 0.5f - depth;
                // At depth 10.2 this can add pixels in rows 10 and 11, about a quarter of them.
                // The depth test keeps the rim away where the taper has removed the band; without
                // it, corner pixel (0, 0) could be set in pattern 0.
                if (past < 1.5f &&
                    (HashPoint(c, r, 400u + static_cast<uint32_t>(variant)) & 3) == 0)
                    set = depth > 0.5f;
            }
            if (set) mask.Set(c, r, 1);
        }
    }
    return mask;
}

IndexedImage MakeTexturePicture(const Palette& palette) {
    IndexedImage picture(640, 480);
    for (int n = 0; n < kTextureCount; ++n) {
        // Texture 10, for example, lands at column 128, row 64.
        picture.Blit(MakeTerrainTexture(n), kTextureSize * (n % 8), kTextureSize * (n / 8));
    }
    const std::vector<std::array<uint8_t, 256>> tables = MakeShadeTables(palette);
    for (int i = 0; i < kShadeTables; ++i) {
        for (int c = 0; c < 256; ++c)
            picture.Set(c, kShadeTableRow + i, tables[i][c]);
    }
    for (int j = 0; j < kEdgeMaskVariants; ++j) {
        for (int l = 0; l < kEdgePatterns; ++l) {
            const IndexedImage mask = MakeEdgePattern(j, l);
            for (int r = 0; r < kEdgeMaskSize; ++r) {
                for (int c = 0; c < kEdgeMaskSize; ++c) {
                    // Pixels outside the mask are left untouched. The last mask, variant 2 and
                    // pattern 5, covers columns 208 to 239 and rows 416 to 447, inside the
                    // picture.
                    if (mask.At(c, r) != 0)
                        picture.Set(8 + 40 * l + c, kEdgeMaskRow + 40 * j + r, colour::kWhite);
                }
            }
        }
    }
    return picture;
}

}  // namespace vantor::mkdata
