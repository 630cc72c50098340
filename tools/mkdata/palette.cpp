/*
 * Builds the 256-colour master palette from a few key colours per ramp and derives lookup tables
 * from it. MasterPalette makes the palette once and shares it; the table builders take a palette
 * as an argument, so they work on others too. Both tables get their entries from NearestArtColour,
 * so a change to one key colour can alter many table entries far from its ramp.
 */
#include "mkdata/palette.hpp"

#include <initializer_list>

namespace vantor::mkdata {

namespace {

struct Key {
    int at;  // offset within the ramp
    Rgb colour;
};

// Fills the ramp by straight interpolation between its keys (the first key
// at 0, the last at count - 1), rounded to the nearest value.
void FillRamp(Palette& palette, Ramp ramp, std::initializer_list<Key> keys) {
    // Keys must come in rising order of offset. The ramp's count is not read here, so a last key
    // short of count - 1 would leave the remaining entries as they were.
    const Key* previous = nullptr;
    for (const Key& key : keys) {
        if (previous == nullptr) {
            palette[ramp.first] = key.colour;
        } else {
            const int span = key.at - previous->at;
            for (int i = 1; i <= span; ++i) {
                auto mix = [&](uint8_t a, uint8_t b) {
                    // The weights add up to span, and span / 2 turns the cut of the division into
                    // rounding. Sea's red goes from 4 to 12 over 5 steps, so i = 1 gives (16 + 12
                    // + 2) / 5 = 6. At i = span the key's own value comes out exactly.
                    return static_cast<uint8_t>((a * (span - i) + b * i + span / 2) / span);
                };
                palette[ramp.first + previous->at + i] = Rgb{mix(previous->colour.r, key.colour.r),
                                                             mix(previous->colour.g, key.colour.g),
                                                             mix(previous->colour.b, key.colour.b)};
            }
        }
        previous = &key;
    }
}

Palette MakeMasterPalette() {
    Palette p{};
    for (int i = 1; i <= 15; ++i) {
        const auto v = static_cast<uint8_t>(i * 17);
        p[i] = Rgb{v, v, v};
    }
    for (int i = 246; i <= 254; ++i) {
        const auto v = static_cast<uint8_t>((i - 245) * 25);
        p[i] = Rgb{v, v, v};
    }
    p[0] = Rgb{0, 0, 0};
    p[255] = Rgb{255, 255, 255};

    using namespace ramp;
    FillRamp(p, kSea,
             {{0, {4, 12, 36}}, {5, {12, 40, 92}}, {10, {30, 84, 146}}, {15, {96, 170, 206}}});
    FillRamp(
        p, kSky,
        {{0, {28, 46, 108}}, {7, {96, 138, 204}}, {12, {176, 192, 210}}, {15, {234, 228, 214}}});
    FillRamp(p, kRed,
             {{0, {34, 6, 4}}, {4, {150, 24, 16}}, {10, {226, 72, 48}}, {15, {252, 196, 176}}});
    FillRamp(p, kGrass,
             {{0, {18, 36, 10}}, {5, {56, 96, 28}}, {11, {112, 160, 52}}, {15, {196, 222, 116}}});
    FillRamp(p, kForest,
             {{0, {4, 18, 8}}, {6, {20, 62, 26}}, {11, {48, 104, 42}}, {15, {112, 152, 82}}});
    FillRamp(p, kSnow, {{0, {188, 204, 226}}, {7, {252, 253, 255}}});
    FillRamp(p, kRock, {{0, {22, 20, 20}}, {7, {112, 106, 100}}, {15, {210, 206, 198}}});
    FillRamp(p, kEarth,
             {{0, {30, 18, 8}}, {6, {108, 70, 36}}, {11, {174, 128, 78}}, {15, {222, 192, 142}}});
    FillRamp(p, kSand, {{0, {118, 98, 58}}, {6, {198, 176, 118}}, {11, {242, 228, 184}}});
    FillRamp(p, kSkin, {{0, {72, 40, 24}}, {4, {156, 98, 62}}, {7, {238, 194, 154}}});
    FillRamp(p, kWood,
             {{0, {26, 14, 6}}, {6, {92, 56, 26}}, {11, {150, 100, 52}}, {15, {206, 160, 104}}});
    FillRamp(p, kGold,
             {{0, {66, 42, 8}}, {4, {214, 164, 50}}, {9, {248, 214, 108}}, {15, {255, 246, 204}}});
    FillRamp(p, kMetal, {{0, {38, 44, 54}}, {7, {204, 212, 226}}});
    FillRamp(p, kBlue,
             {{0, {10, 18, 64}}, {1, {24, 40, 122}}, {4, {64, 104, 206}}, {7, {176, 202, 250}}});
    FillRamp(p, kPurple, {{0, {36, 12, 48}}, {3, {118, 50, 148}}, {5, {200, 150, 220}}});
    // Light to dark: 211 faces, 215 windows, 218 dimmed text, then shadows.
    FillRamp(p, kPanel,
             {{0, {220, 198, 154}},
              {1, {190, 162, 116}},
              {5, {146, 124, 94}},
              {8, {86, 76, 64}},
              {13, {36, 30, 24}}});
    // Entry 224 lies between the panel ramp, which ends at 223, and the orange one, which starts
    // at 225, so no ramp fills it.
    p[colour::kHighlight] = Rgb{255, 236, 150};
    FillRamp(p, kOrange, {{0, {72, 30, 6}}, {4, {228, 120, 30}}, {7, {254, 200, 140}}});
    FillRamp(p, kTeal, {{0, {8, 50, 54}}, {3, {34, 140, 140}}, {5, {150, 220, 210}}});
    // Its squared distance to black is 308, against 404 for the first forest entry, so searches
    // for black end here. A darker art entry would take over that role.
    p[colour::kDark] = Rgb{12, 10, 8};
    // The cycled water: a glint that travels through six entries.
    FillRamp(p, kWater,
             {{0, {26, 74, 134}},
              {1, {36, 90, 152}},
              {2, {70, 130, 186}},
              {3, {140, 194, 230}},
              {4, {70, 130, 186}},
              {5, {36, 90, 152}}});
    return p;
}

// Components widen to int before the subtraction, so differences may be negative. The largest sum,
// 3 x 255 x 255 = 195075, fits easily.
uint32_t Distance(Rgb a, Rgb b) {
    const int dr = a.r - b.r;
    const int dg = a.g - b.g;
    const int db = a.b - b.b;
    return static_cast<uint32_t>(dr * dr + dg * dg + db * db);
}

}  // namespace

const Palette& MasterPalette() {
    // Built on the first call and kept until the program ends, so the returned reference stays
    // valid.
    static const Palette palette = MakeMasterPalette();
    return palette;
}

std::vector<uint8_t> PaletteBytes(const Palette& palette) {
    std::vector<uint8_t> bytes;
    bytes.reserve(768);
    for (const Rgb& c : palette) {
        bytes.push_back(c.r);
        bytes.push_back(c.g);
        bytes.push_back(c.b);
    }
    return bytes;
}

uint8_t NearestArtColour(const Palette& palette, Rgb c) {
    int best = kArtFirst;
    uint32_t best_distance = Distance(palette[kArtFirst], c);
    for (int i = kArtFirst + 1; i <= kArtLast; ++i) {
        // The strict comparison keeps the lowest index when distances are equal.
        const uint32_t d = Distance(palette[i], c);
        if (d < best_distance) {
            best = i;
            best_distance = d;
        }
    }
    return static_cast<uint8_t>(best);
}

std::vector<uint8_t> MakeNearestTable(const Palette& palette) {
    std::vector<uint8_t> table(kNearestTableSize);
    // The result stays within a byte: 16 becomes 132 and 31 becomes 255.
    auto widen = [](int v) { return static_cast<uint8_t>(v * 8 + v / 4); };
    for (int r = 0; r < 32; ++r) {
        for (int g = 0; g < 32; ++g) {
            for (int b = 0; b < 32; ++b)
                table[r * 1024 + g * 32 + b] =
                    NearestArtColour(palette, Rgb{widen(r), widen(g), widen(b)});
        }
    }
    return table;
}

std::vector<std::array<uint8_t, 256>> MakeShadeTables(const Palette& palette) {
    std::vector<std::array<uint8_t, 256>> tables(kShadeTables);
    for (int level = 0; level < kShadeTables; ++level) {
        for (int c = 0; c < 256; ++c) {
            // Searching at this level would not give the identity: the greys, the water and white
            // would move into 16 .. 239, and equal colours would fall together on the lowest
            // index.
            if (level == kNormalShade) {
                tables[level][c] = static_cast<uint8_t>(c);
                continue;
            }
            // Without this case entry 0 would become an art colour, since the search cannot return
            // 0.
            if (c == 0) {
                tables[level][c] = 0;
                continue;
            }
            auto scale = [&](uint8_t v) {
                // Adding half of 16 rounds to nearest: 128 at level 24 gives (3072 + 8) / 16 =
                // 192. Levels above 16 can pass 255, as 255 at level 31 gives 494, hence the clamp
                // before the cast.
                const int scaled = (v * level + kNormalShade / 2) / kNormalShade;
                return static_cast<uint8_t>(scaled > 255 ? 255 : scaled);
            };
            const Rgb in = palette[c];
            tables[level][c] =
                NearestArtColour(palette, Rgb{scale(in.r), scale(in.g), scale(in.b)});
        }
    }
    return tables;
}

}  // namespace vantor::mkdata
