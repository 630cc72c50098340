/*
 * Paints 640 by 480 pictures in full colour and turns each into palette indices as its last step,
 * since the blending needs colours that no palette holds. Each Make function paints back to front,
 * and a later layer simply covers an earlier one, so the order of the calls is part of the
 * picture. The coast and the night scene share the sky, sea and ship painters, steered by a Mood
 * that also fixes where the sun or moon stands. Irregular detail comes from noise and hashes with
 * fixed seeds.
 */
#include "mkdata/title_pictures.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

namespace vantor::mkdata {

namespace {

constexpr int kWidth = 640;
constexpr int kHeight = 480;
// The first row of sea: the sky fills rows 0 to 299 and the sea rows 300 to 479.
constexpr int kHorizon = 300;

// Components run from 0 to 255 and stay floats, so repeated mixing does not round.
Colour C(float r, float g, float b) {
    return Colour{r, g, b};
}

// Nothing is clamped here, and factors above 1 are in use: the dawn sails' 1.1 takes their red
// from about 246 to 271.
Colour Scale(Colour c, float f) {
    return Colour{c.r * f, c.g * f, c.b * f};
}

float Clamp01(float v) {
    return v < 0 ? 0 : v > 1 ? 1 : v;
}

// Three-stop gradient: a at 0, b at mid, c at 1.
Colour Gradient(Colour a, Colour b, Colour c, float mid, float t) {
    // With mid 0.62, t = 0.81 lies halfway from b to c, as 0.19 / 0.38 = 0.5. At t = mid the
    // second branch gives b exactly. mid has to stay below 1, or that branch divides by zero.
    t = Clamp01(t);
    return t < mid ? Mix(a, b, t / mid) : Mix(b, c, (t - mid) / (1 - mid));
}

// Noise over the picture (period 1024, wider than the picture, so it never
// visibly repeats).
float PictureNoise(int x, int y, int cell, int min_cell, uint32_t seed) {
    return FractalNoise(x, y, cell, min_cell, 1024, seed);
}

// The moods are filled by position, so a field added or moved here has to be added or moved in
// each of the three initialisers as well.
struct Mood {
    Colour sky_top, sky_mid, sky_low;
    // The share of the sky's height at which sky_mid is reached: 0.62 puts it at row 186.
    float sky_mid_at;
    Colour sun, glow;
    // Position and radii are in pixels. The glow and the glitter on the sea take their place from
    // the same sun_x, so moving the sun moves both. glow_strength is the share of the glow colour
    // at the sun's very centre.
    float sun_x, sun_y, sun_radius, glow_radius, glow_strength;
    Colour cloud_lit, cloud_shade;
    Colour sea_far, sea_near;
    Colour glitter;
    float land_light;  // 1 in daylight, lower toward night
    bool stars;
};

// The sun's centre is 8 rows above the horizon and its radius is 17, so the disc reaches row 309
// until PaintSea covers what lies below row 299.
Mood DawnMood() {
    return Mood{C(28, 46, 108),
                C(96, 138, 204),
                C(236, 214, 176),
                0.62f,
                C(255, 246, 214),
                C(255, 214, 150),
                500,
                292,
                17,
                190,
                0.55f,
                C(252, 238, 222),
                C(176, 160, 178),
                C(150, 178, 200),
                C(10, 34, 78),
                C(255, 240, 196),
                1.0f,
                true};
}

// The sun's centre is on the horizon itself, so the upper half of the disc is left once the sea is
// painted.
Mood DuskMood() {
    return Mood{C(36, 26, 74),
                C(168, 70, 66),
                C(252, 176, 82),
                0.55f,
                C(255, 224, 150),
                C(255, 140, 60),
                470,
                300,
                24,
                230,
                0.7f,
                C(255, 178, 120),
                C(110, 60, 88),
                C(176, 110, 90),
                C(18, 16, 52),
                C(255, 196, 110),
                0.7f,
                true};
}

// Has to run before PaintSea, because the sun's disc may reach below the horizon and the sea is
// what cuts it off.
void PaintSky(ColourImage& image, const Mood& mood, int horizon) {
    for (int y = 0; y < horizon; ++y) {
        const float t = static_cast<float>(y) / static_cast<float>(horizon);
        const Colour base = Gradient(mood.sky_top, mood.sky_mid, mood.sky_low, mood.sky_mid_at, t);
        for (int x = 0; x < kWidth; ++x) {
            Colour c = base;
            const float dx = static_cast<float>(x) - mood.sun_x;
            // Stretching the vertical distance makes the glow wider than it is high: a radius of
            // 190 reaches 190 pixels sideways but only about 119 upward.
            const float dy = (static_cast<float>(y) - mood.sun_y) * 1.6f;
            const float d = std::sqrt(dx * dx + dy * dy);
            const float glow = Clamp01(1 - d / mood.glow_radius);
            // Squaring gathers the glow near the sun: halfway out, the dawn share is 0.25 * 0.55,
            // about 0.14, not 0.28.
            c = Mix(c, mood.glow, glow * glow * mood.glow_strength);
            // Clouds: soft bands, denser toward the middle of the sky.
            const float band = Clamp01(1 - std::fabs(t - 0.55f) * 2.6f);
            // Noise is sampled at half speed across and triple speed down, which draws the clouds
            // out to about six times as wide as they are high.
            const float n = PictureNoise(x / 2, y * 3, 64, 4, 71);
            // Noise up to 0.56 is clear sky and from 0.81 on full cloud. The band fades this to
            // nothing near rows 50 and 280, so neither the top of the sky nor the horizon is
            // clouded.
            const float cloud = Clamp01((n - 0.56f) * 4) * band;
            if (cloud > 0) {
                // A separate seed gives the light its own pattern, so bright and shaded parts do
                // not just follow the cloud's density.
                const float lit = Clamp01(1 - PictureNoise(x / 2, y * 3 + 6, 32, 8, 72) * 1.2f);
                // Even the thickest cloud covers only 85 percent, so the sky's gradient and the
                // glow still show through.
                c = Mix(c, Mix(mood.cloud_shade, mood.cloud_lit, lit), cloud * 0.85f);
            }
            image.Set(x, y, c);
        }
    }
    // The sun's disc, sitting on the horizon.
    FillEllipse(image, mood.sun_x, mood.sun_y, mood.sun_radius, mood.sun_radius, mood.sun);
}

// Sets each pixel from the horizon down outright, so whatever is meant to stand in the water has
// to be painted afterwards.
void PaintSea(ColourImage& image, const Mood& mood, int horizon) {
    for (int y = horizon; y < kHeight; ++y) {
        const float t = static_cast<float>(y - horizon) / static_cast<float>(kHeight - horizon);
        // The root brings the near colour in quickly below the horizon: a quarter of the way down
        // the mix is already half.
        const Colour base = Mix(mood.sea_far, mood.sea_near, std::sqrt(t));
        // Waves get longer toward the viewer.
        const int stretch = 2 + static_cast<int>(t * 10);
        for (int x = 0; x < kWidth; ++x) {
            // stretch runs from 2 at the horizon to 11 at the bottom. Dividing x by it repeats
            // each noise column that many times, which lengthens the waves.
            const float wave = PictureNoise(x / stretch, y * 2, 32, 2, 90);
            // Noise of 0.5 gives a factor of 1.01, so the waves brighten and darken about the base
            // colour without shifting it much.
            Colour c = Scale(base, 0.86f + wave * 0.3f);
            // The sun's path: glints under the sun, widening toward us.
            const float width = 14 + t * 120;
            // off is 0 right under the sun and 1 at the path's edge, which lies 14 pixels out at
            // the horizon and nearly 134 at the bottom.
            const float off = std::fabs(static_cast<float>(x) - mood.sun_x) / width;
            if (off < 1) {
                // The offset and the other seed keep the glints from following the wave pattern.
                const float g = PictureNoise(x / stretch + 500, y * 3, 16, 2, 91);
                // The noise a glint needs rises from 0.5 in the middle of the path to 0.85 at its
                // edge, so the glints thin out sideways instead of ending in a line.
                const float glint = Clamp01((g - 0.5f - off * 0.35f) * 4);
                c = Mix(c, mood.glitter, glint * (1 - off));
            }
            image.Set(x, y, c);
        }
    }
}

// The headland on the left: a grassy top, cliffs and a beach curving
// toward the viewer.
float LandTop(float x) {
    // The points must stay in order of rising x, because the search below takes the first one that
    // is not left of x. Rows count downward, so a smaller y is higher ground.
    static const std::array<PointF, 10> contour = {{{0, 208},
                                                    {36, 200},
                                                    {80, 206},
                                                    {122, 222},
                                                    {160, 244},
                                                    {196, 266},
                                                    {224, 286},
                                                    {244, 298},
                                                    {256, 306},
                                                    {262, 330}}};
    if (x <= contour[0].x) return contour[0].y;
    for (size_t i = 1; i < contour.size(); ++i) {
        if (x <= contour[i].x) {
            // For x = 100 the segment runs from (80, 206) to (122, 222): f is 20 / 42, about 0.48,
            // and the top is near row 213.6.
            const float f = (x - contour[i - 1].x) / (contour[i].x - contour[i - 1].x);
            return contour[i - 1].y + (contour[i].y - contour[i - 1].y) * f;
        }
    }
    // Right of the last point there is no land: a top this far down fails each caller's test
    // against a row of the picture.
    return 1e9f;
}

// The shoreline: the last land column of row y below the horizon.
float Shore(float y) {
    // The shore starts at column 258 in row 306, passes 168 in row 393 and would reach 48 at row
    // 480. The clamp holds it at 258 for the rows between the horizon and 306.
    const float t = Clamp01((y - 306) / (kHeight - 306));
    return 258 - 150 * t - 60 * t * t;
}

// Works pixel by pixel: first whether there is land at all, then grass, then beach, rock or bush
// over it, and the mood's light last, so that all the ground darkens alike.
void PaintLand(ColourImage& image, const Mood& mood) {
    const float light = mood.land_light;
    // The hill's right edge on each row above the water.
    std::array<float, kHeight> right_edge{};
    // The scan keeps the last column whose top is at or above the row, so dips further left do not
    // matter: row 266 gives 196. Rows above the whole hill keep -1.
    for (int y = 0; y < kHeight; ++y) {
        float edge = -1;
        for (int x = 0; x < 270; ++x) {
            if (LandTop(static_cast<float>(x)) <= static_cast<float>(y))
                edge = static_cast<float>(x);
        }
        right_edge[y] = edge;
    }
    // The contour's highest point is row 200, so starting at 190 misses nothing. The 270 columns
    // likewise reach past its last point at 262; a contour that grows beyond either needs these
    // bounds moved.
    for (int y = 190; y < kHeight; ++y) {
        for (int x = 0; x < 270; ++x) {
            const float fx = static_cast<float>(x);
            const float fy = static_cast<float>(y);
            const float top = LandTop(fx);
            if (fy < top) continue;
            const float shore = Shore(fy);
            // Above the horizon the contour alone bounds the land; from row 300 down the shoreline
            // cuts it off as well.
            if (fy >= kHorizon && fx > shore) continue;
            const float depth = fy - top;
            const float n = PictureNoise(x, y, 8, 1, 120);
            const float patches = PictureNoise(x, y, 32, 8, 124);
            // Sampling four times as fast across and half as fast down gives narrow upright
            // streaks that read as blades.
            const float blades = PictureNoise(x * 4, y / 2, 8, 1, 129);
            // Grass lit from the sun's side and from above, in tufts.
            const float lit = Clamp01(0.66f - (fy - 200) / 520 + (fx - 130) / 360);
            Colour c = Mix(C(30, 60, 22), C(150, 184, 70),
                           Clamp01(lit * 0.62f + n * 0.18f + blades * 0.25f));
            // Patches above 0.6 are darkened by at most half, so the tufts stay visible in them.
            c = Mix(c, C(24, 58, 26), Clamp01((patches - 0.6f) * 3) * 0.5f);
            // The beach: at the hill's foot and along the shore below.
            const float beach_width = fy < kHorizon ? (fy - (kHorizon - 26)) * 1.2f + 4 * n
                                                    : 22 + 14 * PictureNoise(0, y * 2, 16, 2, 127);
            // The distance to the land's right border, taken from the hill's edge above the
            // horizon and from the shore below it.
            const float from_water = fy < kHorizon ? right_edge[y] - fx : shore - fx;
            // On the hill the width is negative above about row 274, so no sand appears there, and
            // it grows to some 30 pixels at row 299. The depth test keeps a thin line of grass
            // along the top.
            if (from_water < beach_width && depth > 2) {
                // Sand darkens over the last 8 pixels before the water: 0 at 8 pixels away, 1 at
                // the waterline.
                const float wet = fy < kHorizon ? 0 : Clamp01((8 - from_water) / 8);
                c = Mix(Mix(C(206, 184, 128), C(244, 228, 186), n), C(170, 150, 110), wet);
            } else if (fy < kHorizon) {
                const float rock = PictureNoise(x, y * 2, 16, 4, 128);
                // The depth test leaves a cap of turf, so rock does not break through the skyline.
                if (rock > 0.8f && depth > 8) {
                    // The same noise read three noise rows higher, so face minus rock is the slope
                    // of the rock pattern. No slope gives 0.5, a middle grey, and slopes either
                    // way turn lighter or darker.
                    const float face = PictureNoise(x, y * 2 - 3, 16, 4, 128);
                    c = Mix(C(96, 90, 84), C(200, 190, 172), Clamp01((face - rock) * 12 + 0.5f));
                }
            } else {
                const float bush = PictureNoise(x, y * 2, 16, 2, 130);
                // The rim of a bush at 0.7 gets 0.8 of the light colour and its heart from 0.8 on
                // none, which makes it look rounded.
                if (bush > 0.7f) c = Mix(C(16, 44, 18), C(52, 92, 36), Clamp01((0.8f - bush) * 8));
            }
            image.Set(x, y, Scale(c, light));
        }
    }
    // Foam where the beach meets the water.
    for (int y = kHorizon + 2; y < kHeight; ++y) {
        // Foam begins one column right of the shore, so it lies on the sea and leaves the wet sand
        // as painted.
        const float shore = Shore(static_cast<float>(y));
        const float n = PictureNoise(0, y * 4, 8, 2, 123);
        // One width for the whole row, from 2 up to 7 pixels when the noise reaches 1. The opacity
        // falls by 0.15 a pixel, so the seventh is down to 0; a wider band would make it negative.
        const int foam = 2 + static_cast<int>(n * 5);
        for (int i = 0; i < foam; ++i)
            image.Blend(static_cast<int>(shore) + 1 + i, y, Scale(C(250, 250, 244), light),
                        0.9f - 0.15f * static_cast<float>(i));
    }
}

// A pine: two stacked triangles and a trunk, lit on the sun's side.
void Pine(ColourImage& image, float x, float base, float height, float light) {
    DrawLine(image, {x, base}, {x, base - height * 0.3f}, 2, Scale(C(60, 38, 20), light));
    for (int tier = 0; tier < 3; ++tier) {
        // The tiers' lower edges lie 0.18, 0.44 and 0.7 heights above the base and each tier is
        // 0.45 heights tall, so they overlap and the tip ends 1.15 heights up. Going upward, each
        // tier is painted over the one below.
        const float bottom = base - height * (0.18f + 0.26f * static_cast<float>(tier));
        const float top = bottom - height * 0.45f;
        const float half = height * (0.3f - 0.07f * static_cast<float>(tier));
        const std::array<PointF, 3> dark = {{{x, top}, {x - half, bottom}, {x, bottom}}};
        // The right half is the lit one because the sun stands to the right of the trees in both
        // moods that have them.
        const std::array<PointF, 3> lit = {{{x, top}, {x, bottom}, {x + half, bottom}}};
        FillPolygon(image, dark, Scale(C(18, 56, 26), light));
        FillPolygon(image, lit, Scale(C(44, 98, 42), light));
    }
}

// Needs the land painted first, as the trees stand on it and rise above its edge.
void PaintTrees(ColourImage& image, const Mood& mood) {
    for (int i = 0; i < 14; ++i) {
        const uint32_t h = HashPoint(i, 0, 130);
        // The hash shifts a tree by 0 to 6 pixels, less than the spacing of 13, so trees keep
        // their order and stay at least 7 pixels apart.
        const float x = 6 + static_cast<float>(i) * 13 + static_cast<float>(h % 7);
        if (x > 190) break;
        // Between 24 and 43 pixels, less one for each tree further right, so the row gets lower
        // toward the sea.
        const float height = 24 + static_cast<float>((h >> 8) % 20) - static_cast<float>(i);
        // The foot goes 4 pixels below the land's edge, so that no trunk hangs in the air on the
        // slope.
        Pine(image, x, LandTop(x) + 4, height, mood.land_light);
    }
}

// A three-masted ship seen from the side, bow to the right, at (x, y) (the
// waterline's middle), scale 1 about 130 pixels long.
void PaintShip(ColourImage& image, float x, float y, float s, Colour hull, Colour sail,
               Colour sail_shade, Colour flag, bool reflection) {
    // Turns ship units into pixels. Rows count downward, so negative dy is above the waterline.
    auto p = [&](float dx, float dy) { return PointF{x + dx * s, y + dy * s}; };
    if (reflection) {
        // Drawn before the hull, which then covers the streaks nearest to it. The streaks reach
        // 22.8 units below the waterline, and the changing ends make the reflection look broken by
        // waves.
        for (int i = 0; i < 10; ++i) {
            const float ry = 3 + static_cast<float>(i) * 2.2f;
            DrawLine(image, p(-58 + static_cast<float>(i % 3) * 6, ry),
                     p(54 - static_cast<float>(i % 2) * 8, ry), 1.2f * s, hull, 0.35f);
        }
    }
    const std::array<PointF, 8> hull_shape = {{p(-64, -14), p(-48, -14), p(-44, -6), p(58, -6),
                                               p(70, -12), p(60, 2), p(48, 8), p(-54, 8)}};
    FillPolygon(image, hull_shape, hull);
    DrawLine(image, p(-50, -1), p(56, -1), 1.6f * s, Scale(hull, 2.2f));  // a painted strake
    const std::array<float, 3> masts = {-30, 6, 38};
    const std::array<float, 3> heights = {86, 108, 80};
    for (int m = 0; m < 3; ++m) {
        const float mx = masts[m];
        const float mh = heights[m];
        DrawLine(image, p(mx, -6), p(mx, -mh), 2.2f * s, Scale(hull, 0.8f));
        for (int k = 0; k < 2; ++k) {
            // The two sails share the mast with a gap of 3 units between them: on the 108-unit
            // mast they span -100 to -59 and -56 to -15.
            const float top = -mh + 8 + static_cast<float>(k) * (mh - 20) / 2;
            const float bottom = top + (mh - 26) / 2;
            // The lower sail is one unit narrower on each side, and the middle mast's sails are
            // three units wider.
            const float half = 15 - static_cast<float>(k) * 1 + static_cast<float>(m == 1) * 3;
            // The foot of both halves is shifted 2 units toward the bow, as if the wind came from
            // behind.
            const std::array<PointF, 4> left_half = {
                {p(mx - half, top), p(mx, top - 1), p(mx, bottom + 2), p(mx - half + 2, bottom)}};
            const std::array<PointF, 4> right_half = {
                {p(mx, top - 1), p(mx + half, top), p(mx + half + 2, bottom), p(mx, bottom + 2)}};
            FillPolygon(image, left_half, sail_shade);
            FillPolygon(image, right_half, sail);
        }
        const std::array<PointF, 3> pennant = {
            {p(mx, -mh), p(mx + 12, -mh + 2.5f), p(mx, -mh + 5)}};
        FillPolygon(image, pennant, flag);
    }
    // The bowsprit and its jib.
    DrawLine(image, p(58, -8), p(88, -22), 1.8f * s, Scale(hull, 0.8f));
    const std::array<PointF, 3> jib = {{p(40, -70), p(86, -22), p(44, -14)}};
    FillPolygon(image, jib, sail);
}

// The title: drop shadow, dark rim, then the letters in a gold gradient
// with a bright upper edge.
void PaintTitle(ColourImage& image, const TextCoverage& title, int centre_x, int top) {
    const int x0 = centre_x - title.width / 2;
    constexpr int kRim = 3;
    // Shadow and rim are finished for the whole title before any letter is filled. In a single
    // pass the rim of a later pixel would be laid over letters already drawn.
    for (int y = 0; y < title.height; ++y) {
        for (int x = 0; x < title.width; ++x) {
            int rim = 0;
            for (int dy = -kRim; dy <= kRim; ++dy) {
                for (int dx = -kRim; dx <= kRim; ++dx) {
                    // The limit of 10 rather than 9 lets in offsets such as (3, 1) but not (3, 2),
                    // which rounds the disc. The rim takes the strongest coverage within it.
                    if (dx * dx + dy * dy <= kRim * kRim + 1)
                        rim = std::max<int>(rim, title.At(x + dx, y + dy));
                }
            }
            // Looking up and left throws the shadow 6 pixels right and 7 down. Both passes ask At
            // for positions outside the title's grid, yet paint only inside it, so rim and shadow
            // need empty margin within the coverage.
            const float shadow = static_cast<float>(title.At(x - 6, y - 7)) / 255;
            image.Blend(x0 + x, top + y, C(8, 8, 20), shadow * 0.55f);
            image.Blend(x0 + x, top + y, C(44, 22, 6), static_cast<float>(rim) / 255);
        }
    }
    // The gradient spans the letters, not the whole box: with a baseline of 100 it runs from row
    // 22 to row 100. A baseline of 0 would divide by zero below.
    const float glyph_top = static_cast<float>(title.baseline) * 0.22f;
    const float glyph_bottom = static_cast<float>(title.baseline);
    for (int y = 0; y < title.height; ++y) {
        const float t = Clamp01((static_cast<float>(y) - glyph_top) / (glyph_bottom - glyph_top));
        const Colour fill = Gradient(C(255, 246, 196), C(240, 190, 70), C(160, 92, 18), 0.45f, t);
        for (int x = 0; x < title.width; ++x) {
            const float a = static_cast<float>(title.At(x, y)) / 255;
            if (a <= 0) continue;
            // A bright edge where the letter's top begins.
            const float above = static_cast<float>(title.At(x, y - 2)) / 255;
            Colour c = fill;
            // Less than half coverage two rows up means the pixel lies near an upper edge, also
            // inside a letter, such as below a hole.
            if (above < 0.5f) c = Mix(c, C(255, 252, 232), 0.7f);
            image.Blend(x0 + x, top + y, c, a);
        }
    }
}

// The start screen's hot spots sit on details of the picture.
void PaintDetails(ColourImage& image, const Mood& mood) {
    // Stars at (262, 16), (386, 16) and (324, 7), and a few more.
    auto star = [&](float x, float y, float bright) {
        // A full centre and four arms at 0.4 make a small cross, so the star reads as a glint and
        // not as a stray pixel.
        image.Blend(static_cast<int>(x), static_cast<int>(y), C(255, 255, 236), bright);
        image.Blend(static_cast<int>(x) - 1, static_cast<int>(y), C(255, 255, 236), bright * 0.4f);
        image.Blend(static_cast<int>(x) + 1, static_cast<int>(y), C(255, 255, 236), bright * 0.4f);
        image.Blend(static_cast<int>(x), static_cast<int>(y) - 1, C(255, 255, 236), bright * 0.4f);
        image.Blend(static_cast<int>(x), static_cast<int>(y) + 1, C(255, 255, 236), bright * 0.4f);
    };
    if (mood.stars) {
        star(262, 16, 1);
        star(386, 16, 1);
        star(324, 7, 1);
        for (int i = 0; i < 40; ++i) {
            const uint32_t h = HashPoint(i, 1, 140);
            const float y = static_cast<float>((h >> 12) % 70);
            // Rows run from 0 to 69 and the stars fade on the way down, from 0.5 to about 0.07, as
            // the sky gets brighter toward the horizon.
            star(static_cast<float>(h % kWidth), y, 0.5f - y / 160);
        }
    }
    // A distant sail on the horizon at (322, 297).
    const std::array<PointF, 3> sail = {{{322.5f, 291}, {325.5f, 298}, {320, 298}}};
    FillPolygon(image, sail, Mix(mood.cloud_lit, C(255, 255, 255), 0.5f));
    // Flotsam near the bottom at (430, 475): a floating cask.
    FillEllipse(image, 430.5f, 475.5f, 4, 2.4f, C(176, 120, 60));
    DrawLine(image, {430.5f, 473}, {430.5f, 478}, 1.2f, C(236, 200, 130));
    DrawLine(image, {427.5f, 474}, {427.5f, 477}, 1, C(60, 36, 14));
    DrawLine(image, {433.5f, 474}, {433.5f, 477}, 1, C(60, 36, 14));
}

}  // namespace

// The coast's painter for both times of day; whatever is not dawn is painted as dusk.
IndexedImage MakeStartPicture(const Palette& palette, const TextCoverage& title, TimeOfDay time) {
    const Mood mood = time == TimeOfDay::kDawn ? DawnMood() : DuskMood();
    ColourImage image(kWidth, kHeight);
    PaintSky(image, mood, kHorizon);
    PaintSea(image, mood, kHorizon);
    // A far island on the right, pale with distance.
    for (int x = 540; x < kWidth; ++x) {
        const float t = static_cast<float>(x - 540) / 100;
        // The root makes the island rise steeply at its left end and then level off, from about 6
        // to 16 rows high plus up to 3 of noise.
        const float h = 6 + 10 * std::sqrt(t) + 3 * PictureNoise(x, 0, 16, 2, 150);
        for (int y = kHorizon - static_cast<int>(h); y < kHorizon; ++y)
            image.Set(x, y, Mix(mood.sky_low, mood.sea_near, 0.35f));
    }
    PaintLand(image, mood);
    PaintTrees(image, mood);
    const Colour hull = Scale(C(70, 40, 20), mood.land_light);
    // The sails catch the light of the low sun.
    const Colour sail = Scale(Mix(C(244, 234, 210), mood.glow, 0.2f), mood.land_light * 1.1f);
    // Painted after the sea, whose waves and glitter it has to cover.
    PaintShip(image, 430, 372, 1.0f, hull, sail, Scale(sail, 0.8f), C(196, 30, 24), true);
    PaintDetails(image, mood);
    // Last of the layers, so that nothing is painted over the letters.
    PaintTitle(image, title, kWidth / 2, 28);
    return DitherToPalette(image, palette);
}

IndexedImage MakeCompassPicture(const Palette& palette, const TextCoverage& title) {
    const Colour ground = ToColour(palette[colour::kDark]);
    ColourImage image(kWidth, kHeight, ground);
    constexpr float kCx = 320;
    constexpr float kCy = 200;
    // Chart lines: rhumb lines from the centre and two rings.
    const float half_root2 = std::sqrt(2.0f) / 2;
    // Unit vectors clockwise from north, with y pointing down. The rose relies on this order: even
    // indices are the cardinal points.
    const std::array<PointF, 8> directions = {{{0, -1},
                                               {half_root2, -half_root2},
                                               {1, 0},
                                               {half_root2, half_root2},
                                               {0, 1},
                                               {-half_root2, half_root2},
                                               {-1, 0},
                                               {-half_root2, -half_root2}}};
    const Colour line = C(70, 60, 44);
    for (const PointF& d : directions)
        DrawLine(image, {kCx, kCy}, {kCx + d.x * 600, kCy + d.y * 600}, 1, line);
    for (const float r : {150.0f, 156.0f}) {
        // Each ring is 64 short chords. The last one ends at a = 1, which gives quadrant 4 and t =
        // 0: four quarter turns lead back to the starting point and close the ring.
        for (int i = 0; i < 64; ++i) {
            const float a0 = static_cast<float>(i) / 64;
            const float a1 = static_cast<float>(i + 1) / 64;
            // Points on the circle from the rational parametrisation.
            auto on = [&](float a) {
                const int quadrant = static_cast<int>(a * 4);
                const float t = a * 4 - static_cast<float>(quadrant);
                // u and v lie on the unit circle for every t: t = 0.5 gives 0.6 and 0.8. One
                // formula covers a quarter circle, and the loop turns the result on by quarter
                // turns.
                float u = (1 - t * t) / (1 + t * t);
                float v = 2 * t / (1 + t * t);
                for (int q = 0; q < quadrant; ++q) {
                    const float w = u;
                    u = -v;
                    v = w;
                }
                return PointF{kCx + u * r, kCy + v * r};
            };
            DrawLine(image, on(a0), on(a1), 1.4f, C(150, 120, 60));
        }
    }
    // The rose: eight points, the cardinal ones long, each split into a
    // lit and a shaded half.
    for (int i = 0; i < 8; ++i) {
        const PointF d = directions[i];
        // At right angles to d, clockwise on the screen: for north it points east.
        const PointF side = {-d.y, d.x};
        const bool cardinal = i % 2 == 0;
        const float length = cardinal ? 140 : 84;
        const float width = cardinal ? 22 : 16;
        const PointF tip = {kCx + d.x * length, kCy + d.y * length};
        // d plus side has length root 2, so half_root2 puts the corner exactly width pixels from
        // the centre, 45 degrees off the point's axis.
        const PointF a = {kCx + (d.x + side.x) * width * half_root2,
                          kCy + (d.y + side.y) * width * half_root2};
        const PointF b = {kCx + (d.x - side.x) * width * half_root2,
                          kCy + (d.y - side.y) * width * half_root2};
        const std::array<PointF, 3> lit = {{{kCx, kCy}, tip, a}};
        const std::array<PointF, 3> shaded = {{{kCx, kCy}, b, tip}};
        const Colour light = cardinal ? C(246, 222, 150) : C(200, 206, 220);
        const Colour dark = cardinal ? C(168, 112, 32) : C(96, 104, 124);
        FillPolygon(image, lit, light);
        FillPolygon(image, shaded, dark);
    }
    // The hub hides the place where all the triangles meet.
    FillEllipse(image, kCx, kCy, 9, 9, C(150, 24, 16));
    FillEllipse(image, kCx - 2, kCy - 2, 3, 3, C(240, 120, 90));
    // Row 356 is also the lowest row of the outer ring, so the title's box starts where the rings
    // end.
    PaintTitle(image, title, kWidth / 2, 356);
    return DitherToPalette(image, palette);
}

IndexedImage MakeNightPicture(const Palette& palette, const TextCoverage& title) {
    // The sun's fields describe the moon here. It stands well above the horizon, so the sea cuts
    // nothing off, and its glitter still falls in column 470.
    Mood mood{C(6, 10, 30),
              C(18, 32, 74),
              C(52, 74, 120),
              0.6f,
              C(250, 248, 230),
              C(150, 170, 210),
              470,
              120,
              30,
              150,
              0.35f,
              C(120, 130, 160),
              C(40, 48, 80),
              C(40, 56, 96),
              C(4, 10, 30),
              C(230, 236, 255),
              0.35f,
              true};
    ColourImage image(kWidth, kHeight);
    PaintSky(image, mood, kHorizon);
    PaintSea(image, mood, kHorizon);
    // The moon's shaded side.
    FillEllipse(image, mood.sun_x + 9, mood.sun_y - 4, mood.sun_radius * 0.9f,
                mood.sun_radius * 0.95f, C(200, 204, 196), 0.35f);
    // These stars go down to row 219, much further than those of the coast, with opacities from
    // 0.4 to 0.99.
    for (int i = 0; i < 120; ++i) {
        const uint32_t h = HashPoint(i, 2, 160);
        const int x = static_cast<int>(h % kWidth);
        const int y = static_cast<int>((h >> 12) % 220);
        image.Blend(x, y, C(255, 255, 240), 0.4f + static_cast<float>((h >> 24) % 60) / 100);
    }
    // At scale 1.25 the tallest mast reaches 135 pixels above the waterline, to row 215.
    PaintShip(image, 250, 350, 1.25f, C(12, 12, 22), C(70, 78, 104), C(44, 50, 74), C(90, 20, 20),
              true);
    PaintTitle(image, title, kWidth / 2, 380);
    return DitherToPalette(image, palette);
}

}  // namespace vantor::mkdata
