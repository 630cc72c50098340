// Images the art generators draw into: palette-indexed pictures, colour
// pictures that are dithered onto the master palette at the end, and the
// shape, noise and dithering helpers they share. Everything is computed
// from integers and plain arithmetic (no time, no randomness), so the art
// comes out the same on every build.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <span>
#include <vector>

#include "mkdata/palette.hpp"

namespace vantor::mkdata {

// One byte per pixel, rows from the top.
class IndexedImage {
  public:
    IndexedImage() = default;
    IndexedImage(int width, int height, uint8_t fill = 0)
        : width_(width), height_(height), pixels_(static_cast<size_t>(width) * height, fill) {}

    int Width() const { return width_; }
    int Height() const { return height_; }
    bool Contains(int x, int y) const { return x >= 0 && y >= 0 && x < width_ && y < height_; }
    uint8_t At(int x, int y) const { return pixels_[static_cast<size_t>(y) * width_ + x]; }
    void Set(int x, int y, uint8_t c) {
        if (Contains(x, y)) pixels_[static_cast<size_t>(y) * width_ + x] = c;
    }
    void FillRect(int x0, int y0, int x1, int y1, uint8_t c);
    // Copies src with its top-left at (x, y); source pixels 0 are skipped.
    void Blit(const IndexedImage& src, int x, int y);
    std::span<const uint8_t> Row(int y) const {
        return {pixels_.data() + static_cast<size_t>(y) * width_, static_cast<size_t>(width_)};
    }
    const std::vector<uint8_t>& Pixels() const { return pixels_; }

  private:
    int width_ = 0;
    int height_ = 0;
    std::vector<uint8_t> pixels_;
};

struct Colour {
    float r = 0;
    float g = 0;
    float b = 0;
};

Colour ToColour(Rgb c);
Colour Mix(Colour a, Colour b, float t);  // a at t = 0, b at t = 1

// Floating-point colour, dithered onto the palette when done.
class ColourImage {
  public:
    ColourImage(int width, int height, Colour fill = {});
    int Width() const { return width_; }
    int Height() const { return height_; }
    Colour At(int x, int y) const { return pixels_[static_cast<size_t>(y) * width_ + x]; }
    void Set(int x, int y, Colour c) {
        if (x >= 0 && y >= 0 && x < width_ && y < height_)
            pixels_[static_cast<size_t>(y) * width_ + x] = c;
    }
    // Blends c over the pixel with coverage alpha (0 .. 1).
    void Blend(int x, int y, Colour c, float alpha);

  private:
    int width_;
    int height_;
    std::vector<Colour> pixels_;
};

struct PointF {
    float x;
    float y;
};

// Coverage of a polygon (non-zero winding), 4 x 4 samples per pixel: calls
// paint(x, y, coverage 1 .. 16) for every touched pixel of a width x height
// area.
template <typename Paint>
void ScanPolygon(std::span<const PointF> points, int width, int height, Paint paint);

// Fills a polygon with a solid colour index (pixels at least half covered).
void FillPolygon(IndexedImage& image, std::span<const PointF> points, uint8_t c);
// Blends a polygon over a colour image, edges smoothed.
void FillPolygon(ColourImage& image, std::span<const PointF> points, Colour c, float alpha = 1);
void FillEllipse(ColourImage& image, float cx, float cy, float rx, float ry, Colour c,
                 float alpha = 1);
void FillEllipse(IndexedImage& image, float cx, float cy, float rx, float ry, uint8_t c);
// A line of the given width (a thin rectangle polygon).
void DrawLine(ColourImage& image, PointF a, PointF b, float width, Colour c, float alpha = 1);

// The 8 x 8 ordered-dither threshold at (x, y): 0 .. 63.
int Bayer8(int x, int y);

// A ramp entry for brightness level 0 .. 1 (0 the ramp's first entry, 1 its
// last), ordered-dithered between neighbouring entries.
uint8_t DitherRamp(Ramp ramp, float level, int x, int y);

// Smooth value noise 0 .. 1 that repeats every period pixels in both axes
// (period a multiple of cell), from a lattice of cell x cell pixels.
float TileNoise(int x, int y, int cell, int period, uint32_t seed);
// Octaves of TileNoise, halving the cell each time down to min_cell.
float FractalNoise(int x, int y, int cell, int min_cell, int period, uint32_t seed);
// A hash of (x, y, seed): 0 .. 2^32 - 1.
uint32_t HashPoint(int x, int y, uint32_t seed);

// Each pixel's colour as an ordered dither (8 x 8) between the two entries
// of 16 .. 239 that bracket it best: the nearest entry and the one whose
// segment from it passes closest to the colour. A colour equal to an entry
// gives that entry alone, so flat areas stay flat.
IndexedImage DitherToPalette(const ColourImage& image, const Palette& palette);

// ---- implementation of the template ----

template <typename Paint>
void ScanPolygon(std::span<const PointF> points, int width, int height, Paint paint) {
    if (points.size() < 3) return;
    float min_y = points[0].y;
    float max_y = points[0].y;
    for (const PointF& p : points) {
        min_y = p.y < min_y ? p.y : min_y;
        max_y = p.y > max_y ? p.y : max_y;
    }
    int y0 = static_cast<int>(min_y) - 1;
    int y1 = static_cast<int>(max_y) + 1;
    y0 = y0 < 0 ? 0 : y0;
    y1 = y1 > height - 1 ? height - 1 : y1;
    std::vector<uint8_t> coverage(static_cast<size_t>(width));
    std::vector<float> crossings;
    std::vector<int> winding;
    for (int y = y0; y <= y1; ++y) {
        std::fill(coverage.begin(), coverage.end(), 0);
        bool any = false;
        for (int sub_y = 0; sub_y < 4; ++sub_y) {
            const float sy = static_cast<float>(y) + (static_cast<float>(sub_y) + 0.5f) / 4;
            crossings.clear();
            winding.clear();
            for (size_t i = 0; i < points.size(); ++i) {
                const PointF& a = points[i];
                const PointF& b = points[(i + 1) % points.size()];
                if ((a.y <= sy && b.y > sy) || (b.y <= sy && a.y > sy)) {
                    crossings.push_back(a.x + (sy - a.y) * (b.x - a.x) / (b.y - a.y));
                    winding.push_back(b.y > a.y ? 1 : -1);
                }
            }
            // Sort crossings (few of them) with their directions.
            for (size_t i = 1; i < crossings.size(); ++i) {
                for (size_t j = i; j > 0 && crossings[j - 1] > crossings[j]; --j) {
                    std::swap(crossings[j - 1], crossings[j]);
                    std::swap(winding[j - 1], winding[j]);
                }
            }
            int wind = 0;
            for (size_t i = 0; i + 1 < crossings.size(); ++i) {
                wind += winding[i];
                if (wind == 0) continue;
                // Samples at x + (k + 0.5) / 4 inside [crossings[i], crossings[i + 1]).
                int s0 = static_cast<int>(std::ceil(crossings[i] * 4 - 0.5f));
                int s1 = static_cast<int>(std::ceil(crossings[i + 1] * 4 - 0.5f)) - 1;
                s0 = s0 < 0 ? 0 : s0;
                s1 = s1 > 4 * width - 1 ? 4 * width - 1 : s1;
                for (int s = s0; s <= s1; ++s) {
                    ++coverage[static_cast<size_t>(s / 4)];
                    any = true;
                }
            }
        }
        if (!any) continue;
        for (int x = 0; x < width; ++x) {
            if (coverage[static_cast<size_t>(x)] != 0)
                paint(x, y, coverage[static_cast<size_t>(x)]);
        }
    }
}

}  // namespace vantor::mkdata
