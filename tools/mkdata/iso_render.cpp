/*
 * Builds shapes out of triangles and draws them as palette sprites seen from one fixed slanted
 * direction. Shapes append to a single triangle list that refers to materials by index, so those
 * indices must be valid by the time of rendering. Rendering projects the triangles twice, first to
 * size the canvas and then to fill it through a depth buffer, where each sample gets light, a
 * surface pattern and a dithered ramp colour. The optional outline and the final crop follow, and
 * both treat index 0 as empty.
 */
#include "mkdata/iso_render.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

#include "mkdata/image.hpp"

namespace vantor::mkdata {

namespace {

constexpr float kAmbient = 0.0f;

Vec3 Cross(Vec3 a, Vec3 b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
float Dot(Vec3 a, Vec3 b) {
    return a.x * b.x + a.y * b.y + a.z * b.z;
}
Vec3 Normalised(Vec3 v) {
    const float length = std::sqrt(Dot(v, v));
    // A zero vector has no direction; returning straight up avoids a division by zero.
    return length > 0 ? v * (1 / length) : Vec3{0, 0, 1};
}

// Toward the viewer, and toward the light: from the north-west, high up, so
// the walls turned west catch some of it and the roofs read.
const Vec3 kViewer{-1, 1, 2};

Vec3 LightDirection() {
    return Normalised(Vec3{-0.45f, -0.55f, 0.75f});
}

// floor keeps the result in step across 0: -0.25 gives 0.75, so patterns continue over negative
// coordinates without a mirrored seam.
float Fraction(float v) {
    return v - std::floor(v);
}

int Cell(float v) {
    // A plain cast would put -0.25 and 0.25 into the same cell 0; floor gives -1 and 0.
    return static_cast<int>(std::floor(v));
}

// Brightness added by the surface's pattern at world point p of a face with
// normal n.
float PatternOffset(Pattern pattern, Vec3 p, Vec3 n) {
    // n must have unit length, as the limits compare its z directly. Level faces are mapped by x
    // and y; other faces by height and by the horizontal axis they mostly run along, so a wall
    // whose normal points along x uses y.
    const bool flat = std::fabs(n.z) > 0.9f;
    const bool slope = !flat && std::fabs(n.z) > 0.25f;
    const float u = flat ? p.x : (std::fabs(n.x) > std::fabs(n.y) ? p.y : p.x);
    const float v = flat ? p.y : p.z;
    auto jitter = [](int a, int b, uint32_t seed, float amount) {
        // The low 8 bits of the hash become -0.5 .. 0.5 times amount, so 0.08 shifts brightness by
        // at most 0.04 either way. The seed differs per pattern, which keeps their variations
        // unrelated.
        return (static_cast<float>(HashPoint(a, b, seed) & 255) / 255.0f - 0.5f) * amount;
    };
    switch (pattern) {
        case Pattern::kPlanks: {
            // Boards are 9 units high with a dark seam in the lowest 14 percent; the shade changes
            // per board and every 40 units along it.
            const float f = Fraction(v / 9);
            return (f < 0.14f ? -0.2f : 0.0f) + jitter(Cell(v / 9), Cell(u / 40), 3, 0.08f);
        }
        case Pattern::kLogs: {
            const float f = Fraction(v / 12);
            // round runs from -1 to 1 across a log, so the middle gets +0.08 and the edges -0.2,
            // which shades the log as a curve.
            const float round = 2 * f - 1;
            return 0.08f - 0.28f * round * round + jitter(Cell(v / 12), 0, 5, 0.06f);
        }
        case Pattern::kBricks: {
            const int row = Cell(v / 5);
            // Even rows shift by half a brick so the upright joints do not line up. A negative odd
            // row has remainder -1, which still counts as odd here.
            const float along = u / 11 + (row % 2 == 0 ? 0.5f : 0.0f);
            const bool mortar = Fraction(v / 5) < 0.2f || Fraction(along) < 0.12f;
            return mortar ? -0.22f : jitter(Cell(along), row, 7, 0.1f);
        }
        case Pattern::kStone: {
            const int row = Cell(v / 13);
            // Each row slides by a hashed number of sevenths of a stone, so the joints fall
            // irregularly yet stay the same for each render.
            const float along = u / 21 + static_cast<float>(HashPoint(row, 0, 11) % 7) / 7.0f;
            const bool mortar = Fraction(v / 13) < 0.1f || Fraction(along) < 0.07f;
            return mortar ? -0.25f : jitter(Cell(along), row, 13, 0.16f);
        }
        case Pattern::kTiles: {
            // On a slope the rows follow height, so they run level along the roof.
            const float rows = slope ? v / 6 : u / 6;
            const float f = Fraction(rows);
            return (f < 0.25f ? -0.2f : 0.04f) + jitter(Cell(rows), Cell(u / 7), 17, 0.1f);
        }
        case Pattern::kThatch: {
            const float rows = v / 9;
            return (Fraction(rows) < 0.2f ? -0.15f : 0.0f) +
                   jitter(Cell(u / 2), Cell(rows), 19, 0.22f);
        }
        case Pattern::kShingles: {
            const int row = Cell(v / 5);
            const float along = u / 7 + (row % 2 == 0 ? 0.5f : 0.0f);
            return (Fraction(v / 5) < 0.22f ? -0.18f : 0.0f) + jitter(Cell(along), row, 23, 0.14f);
        }
        case Pattern::kLeaves: {
            // The cells depend on the point and not on the normal, so foliage runs on across faces
            // that meet. Values below -0.15 drop by another 0.1, for instance -0.18 to -0.28, to
            // read as gaps.
            const float offset = jitter(Cell(p.x / 4 + p.z / 6), Cell(p.y / 4 - p.z / 5), 29, 0.4f);
            return offset < -0.15f ? offset - 0.1f : offset;
        }
        case Pattern::kCloth:
            return jitter(Cell(u / 3), Cell(v / 3), 31, 0.05f);
        case Pattern::kCrops: {
            // The rows follow x + y, which is also the screen's horizontal direction, so they
            // appear as upright stripes.
            const float f = Fraction((p.x + p.y) / 12);
            return (f < 0.45f ? 0.12f : -0.12f) + jitter(Cell(p.x / 3), Cell(p.y / 3), 37, 0.12f);
        }
        case Pattern::kGrain:
            return jitter(Cell(v / 2), Cell(u / 18), 41, 0.12f);
        default:
            return 0;
    }
}

}  // namespace

int Model::AddMaterial(const Material& m) {
    materials_.push_back(m);
    return static_cast<int>(materials_.size()) - 1;
}

// Corner order is free: RenderModel turns normals toward the viewer and accepts either winding.
// The material index is stored unchecked and must come from AddMaterial on this model.
void Model::Tri(Vec3 a, Vec3 b, Vec3 c, int material) {
    triangles_.push_back({a, b, c, material});
}

// The corners must go round the outline, since the split runs along the diagonal a to c; a crossed
// order would give overlapping triangles.
void Model::Quad(Vec3 a, Vec3 b, Vec3 c, Vec3 d, int material) {
    Tri(a, b, c, material);
    Tri(a, c, d, material);
}

// No bottom face is made, because the view comes from above and the other faces hide it.
void Model::Box(Vec3 lo, Vec3 hi, int side_material, int top_material) {
    const Vec3 p000{lo.x, lo.y, lo.z}, p100{hi.x, lo.y, lo.z}, p010{lo.x, hi.y, lo.z},
        p110{hi.x, hi.y, lo.z};
    const Vec3 p001{lo.x, lo.y, hi.z}, p101{hi.x, lo.y, hi.z}, p011{lo.x, hi.y, hi.z},
        p111{hi.x, hi.y, hi.z};
    Quad(p000, p100, p101, p001, side_material);
    Quad(p010, p110, p111, p011, side_material);
    Quad(p000, p010, p011, p001, side_material);
    Quad(p100, p110, p111, p101, side_material);
    Quad(p001, p101, p111, p011, top_material);
}

// The overhang widens the roof slopes on all four sides, while the gable triangles stay on the
// wall lines. The ridge runs midway between the walls, and the z values of lo and hi are not read.
void Model::Gable(Vec3 lo, Vec3 hi, float eave, float ridge, bool along_x, int roof_material,
                  int gable_material, float overhang) {
    const float x0 = lo.x - overhang, x1 = hi.x + overhang;
    const float y0 = lo.y - overhang, y1 = hi.y + overhang;
    if (along_x) {
        const float ym = (lo.y + hi.y) / 2;
        Quad({x0, y0, eave}, {x1, y0, eave}, {x1, ym, ridge}, {x0, ym, ridge}, roof_material);
        Quad({x0, y1, eave}, {x1, y1, eave}, {x1, ym, ridge}, {x0, ym, ridge}, roof_material);
        Tri({lo.x, lo.y, eave}, {lo.x, hi.y, eave}, {lo.x, ym, ridge}, gable_material);
        Tri({hi.x, lo.y, eave}, {hi.x, hi.y, eave}, {hi.x, ym, ridge}, gable_material);
    } else {
        const float xm = (lo.x + hi.x) / 2;
        Quad({x0, y0, eave}, {x0, y1, eave}, {xm, y1, ridge}, {xm, y0, ridge}, roof_material);
        Quad({x1, y0, eave}, {x1, y1, eave}, {xm, y1, ridge}, {xm, y0, ridge}, roof_material);
        Tri({lo.x, lo.y, eave}, {hi.x, lo.y, eave}, {xm, lo.y, ridge}, gable_material);
        Tri({lo.x, hi.y, eave}, {hi.x, hi.y, eave}, {xm, hi.y, ridge}, gable_material);
    }
}

void Model::Pyramid(Vec3 lo, Vec3 hi, float eave, float apex, int material) {
    const Vec3 top{(lo.x + hi.x) / 2, (lo.y + hi.y) / 2, apex};
    const Vec3 a{lo.x, lo.y, eave}, b{hi.x, lo.y, eave}, c{hi.x, hi.y, eave}, d{lo.x, hi.y, eave};
    Tri(a, b, top, material);
    Tri(b, c, top, material);
    Tri(c, d, top, material);
    Tri(d, a, top, material);
}

void CirclePoint(int k, int n, float* c, float* s) {
    // Angles in sixteenths or twelfths of a turn, from the first quadrant.
    const float h = std::sqrt(0.5f);
    // The cosines of a quarter turn come from square roots alone; the half-angle formula gives the
    // 22.5 and 67.5 degree entries.
    const float c16[5] = {1, std::sqrt((1 + h) / 2), h, std::sqrt((1 - h) / 2), 0};
    const float c12[4] = {1, std::sqrt(0.75f), 0.5f, 0};
    // Even spacing needs n to divide 16 or 12; for another n the division below rounds to uneven
    // angles.
    const bool twelfths = 16 % n != 0;
    const int steps = twelfths ? 12 : 16;
    const int quarter = steps / 4;
    // The outer remainder maps k = n back to 0, so the last side of a ring ends exactly where the
    // first began. For k = 5 and n = 8, m is 10: quadrant 2 and entry 2, which two quarter turns
    // carry to 225 degrees.
    int m = ((k * steps / n) % steps + steps) % steps;
    const int quadrant = m / quarter;
    m %= quarter;
    const float* table = twelfths ? c12 : c16;
    float x = table[m];
    // Sine is cosine read backwards within the quarter, so one table serves both.
    float y = table[quarter - m];
    for (int q = 0; q < quadrant; ++q) {
        const float w = x;
        x = -y;
        y = w;
    }
    *c = x;
    *s = y;
}

void Model::Prism(Vec3 centre, float r, float z0, float z1, int sides, int side_material,
                  int top_material) {
    for (int k = 0; k < sides; ++k) {
        float c0, s0, c1, s1;
        CirclePoint(k, sides, &c0, &s0);
        CirclePoint(k + 1, sides, &c1, &s1);
        const Vec3 a{centre.x + r * c0, centre.y + r * s0, z0};
        const Vec3 b{centre.x + r * c1, centre.y + r * s1, z0};
        Quad(a, b, {b.x, b.y, z1}, {a.x, a.y, z1}, side_material);
        // A negative top_material leaves the prism open at the top.
        if (top_material >= 0)
            Tri({centre.x, centre.y, z1}, {a.x, a.y, z1}, {b.x, b.y, z1}, top_material);
    }
}

void Model::Cone(Vec3 centre, float r, float z0, float z1, int sides, int material) {
    for (int k = 0; k < sides; ++k) {
        float c0, s0, c1, s1;
        CirclePoint(k, sides, &c0, &s0);
        CirclePoint(k + 1, sides, &c1, &s1);
        Tri({centre.x + r * c0, centre.y + r * s0, z0}, {centre.x + r * c1, centre.y + r * s1, z0},
            {centre.x, centre.y, z1}, material);
    }
}

void Model::Dome(Vec3 centre, float r, float z0, float height, int sides, int material) {
    // Four rings of latitude, a sixteenth of a turn apart.
    for (int ring = 0; ring < 4; ++ring) {
        // c is the ring's share of the radius and s its share of the height, from (1, 0) at the
        // base to (0, 1) at the apex. In the last ring the upper corners coincide, so half of each
        // quad has no area and RenderModel skips it.
        float c0, s0, c1, s1;
        CirclePoint(ring, 16, &c0, &s0);
        CirclePoint(ring + 1, 16, &c1, &s1);
        for (int k = 0; k < sides; ++k) {
            float a0, b0, a1, b1;
            CirclePoint(k, sides, &a0, &b0);
            CirclePoint(k + 1, sides, &a1, &b1);
            const Vec3 p00{centre.x + r * c0 * a0, centre.y + r * c0 * b0, z0 + height * s0};
            const Vec3 p01{centre.x + r * c0 * a1, centre.y + r * c0 * b1, z0 + height * s0};
            const Vec3 p10{centre.x + r * c1 * a0, centre.y + r * c1 * b0, z0 + height * s1};
            const Vec3 p11{centre.x + r * c1 * a1, centre.y + r * c1 * b1, z0 + height * s1};
            Quad(p00, p01, p11, p10, material);
        }
    }
}

void Model::Stick(Vec3 a, Vec3 b, float w, int material) {
    // Two crossed strips along the stick read as a square section from any
    // side.
    const Vec3 d = b - a;
    Vec3 side = Cross(d, Vec3{0, 0, 1});
    // An upright stick is parallel to the z axis, so the cross product vanishes and any horizontal
    // direction will do.
    if (Dot(side, side) < 1e-6f) side = Vec3{1, 0, 0};
    side = Normalised(side) * (w / 2);
    Vec3 up = Normalised(Cross(side, d)) * (w / 2);
    Quad(a - side, a + side, b + side, b - side, material);
    Quad(a - up, a + up, b + up, b - up, material);
}

// Turns other about the z axis, then moves it. cos_turn and sin_turn must belong to one angle, or
// the copy is also scaled in x and y. other must be a different model, because the loops read its
// lists while appending to this one's.
void Model::Add(const Model& other, float cos_turn, float sin_turn, Vec3 offset) {
    // Copied triangles need their indices shifted past the materials already here: with 3 present,
    // material 1 of other becomes 4.
    const int first = static_cast<int>(materials_.size());
    for (const Material& m : other.materials_)
        materials_.push_back(m);
    auto turn = [&](Vec3 p) {
        return Vec3{p.x * cos_turn - p.y * sin_turn + offset.x,
                    p.x * sin_turn + p.y * cos_turn + offset.y, p.z + offset.z};
    };
    for (const Triangle& t : other.triangles_)
        triangles_.push_back({turn(t.a), turn(t.b), turn(t.c), t.material + first});
}

RenderedSprite RenderModel(const Model& model, int level, float height_scale, bool outline) {
    const float scale = 1.0f / static_cast<float>(1 << level);
    // A step along kViewer, (-1, 1, 2), changes neither x nor y. This projection, kViewer and the
    // depth formula below describe the same view and must change together.
    auto project = [scale](Vec3 p, float* x, float* y) {
        *x = (p.x + p.y) * scale;
        *y = (-p.x + p.y - p.z) * scale / 2;
    };
    // Starting from 0 keeps the model's origin inside the canvas even when no triangle is near it.
    float min_x = 0, min_y = 0, max_x = 0, max_y = 0;
    for (const Triangle& t : model.Triangles()) {
        for (Vec3 p : {t.a, t.b, t.c}) {
            float x, y;
            p.z *= height_scale;
            project(p, &x, &y);
            min_x = std::min(min_x, x);
            min_y = std::min(min_y, y);
            max_x = std::max(max_x, x);
            max_y = std::max(max_y, y);
        }
    }
    // The margin leaves empty pixels around the shape: a min_x of -10.4 gives origin 13, so the
    // leftmost point lands at 2.6.
    const int origin_x = -static_cast<int>(std::floor(min_x)) + 2;
    const int origin_y = -static_cast<int>(std::floor(min_y)) + 2;
    const int width = origin_x + static_cast<int>(std::ceil(max_x)) + 3;
    const int height = origin_y + static_cast<int>(std::ceil(max_y)) + 3;
    IndexedImage image(width, height);
    std::vector<float> depth(static_cast<size_t>(width) * height,
                             -std::numeric_limits<float>::infinity());
    std::vector<int> material_of(static_cast<size_t>(width) * height, -1);
    const Vec3 light = LightDirection();
    for (const Triangle& original : model.Triangles()) {
        Triangle t = original;
        // Heights are scaled before the normal and the pattern are worked out, so pattern rows
        // keep their size: at 0.5 a wall 90 high shows 5 planks, not 10.
        t.a.z *= height_scale;
        t.b.z *= height_scale;
        t.c.z *= height_scale;
        Vec3 n = Cross(t.b - t.a, t.c - t.a);
        if (Dot(n, n) < 1e-9f) continue;
        n = Normalised(n);
        // Faces count as two-sided; flipping the normal lights the side that is seen, whatever the
        // corner order.
        if (Dot(n, kViewer) < 0) n = n * -1.0f;
        const Material& m = model.Materials()[static_cast<size_t>(t.material)];
        const float lit = kAmbient + std::max(0.0f, Dot(n, light));
        float ax, ay, bx, by, cx, cy;
        project(t.a, &ax, &ay);
        project(t.b, &bx, &by);
        project(t.c, &cx, &cy);
        ax += origin_x, bx += origin_x, cx += origin_x;
        ay += origin_y, by += origin_y, cy += origin_y;
        const float area = (bx - ax) * (cy - ay) - (by - ay) * (cx - ax);
        // A face seen edge-on covers no pixels and would divide by zero in the weights.
        if (std::fabs(area) < 1e-6f) continue;
        const int x0 = std::max(0, static_cast<int>(std::floor(std::min({ax, bx, cx}))));
        const int x1 = std::min(width - 1, static_cast<int>(std::ceil(std::max({ax, bx, cx}))));
        const int y0 = std::max(0, static_cast<int>(std::floor(std::min({ay, by, cy}))));
        const int y1 = std::min(height - 1, static_cast<int>(std::ceil(std::max({ay, by, cy}))));
        for (int py = y0; py <= y1; ++py) {
            for (int px = x0; px <= x1; ++px) {
                const float sx = static_cast<float>(px) + 0.5f;
                const float sy = static_cast<float>(py) + 0.5f;
                // Weights of the pixel centre within the triangle. Dividing by the signed area
                // makes them positive inside for both windings. As the projection is parallel, the
                // same weights give the exact world point.
                const float w0 = ((bx - sx) * (cy - sy) - (by - sy) * (cx - sx)) / area;
                const float w1 = ((cx - sx) * (ay - sy) - (cy - sy) * (ax - sx)) / area;
                const float w2 = 1 - w0 - w1;
                if (w0 < 0 || w1 < 0 || w2 < 0) continue;
                const Vec3 p = t.a * w0 + t.b * w1 + t.c * w2;
                // This is the dot product of p with kViewer, so a larger value is nearer the
                // viewer.
                const float d = -p.x + p.y + 2 * p.z;
                const size_t at = static_cast<size_t>(py) * width + px;
                // At equal depth the triangle added first stays, so the order of the model's
                // triangles decides between coplanar faces.
                if (d <= depth[at]) continue;
                depth[at] = d;
                material_of[at] = t.material;
                // With dark 0.2, light 0.8 and lit 0.5 the base is 0.5, and brick mortar lowers it
                // to 0.28. The sum may leave 0 .. 1; DitherRamp clamps it.
                const float level_of_light =
                    m.dark + (m.light - m.dark) * lit + PatternOffset(m.pattern, p, n);
                image.Set(px, py, DitherRamp(m.ramp, level_of_light, px, py));
            }
        }
    }
    RenderedSprite out;
    if (outline) {
        // The edge test reads an unchanged copy, so recoloured pixels cannot influence their
        // neighbours.
        const IndexedImage shape = image;
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x) {
                if (shape.At(x, y) == 0) continue;
                // Each border check comes before its At call, which does no bounds check of its
                // own.
                const bool edge = (x == 0 || shape.At(x - 1, y) == 0) ||
                                  (x + 1 == width || shape.At(x + 1, y) == 0) ||
                                  (y == 0 || shape.At(x, y - 1) == 0) ||
                                  (y + 1 == height || shape.At(x, y + 1) == 0);
                if (edge) {
                    // Colour and material are written together, so a non-empty pixel has a valid
                    // index here. The outline recolours pixels of the shape itself and does not
                    // enlarge it.
                    const int mat = material_of[static_cast<size_t>(y) * width + x];
                    image.Set(x, y,
                              static_cast<uint8_t>(
                                  model.Materials()[static_cast<size_t>(mat)].ramp.first));
                }
            }
        }
    }
    // Cropped to the drawn pixels, the origin as the hot spot.
    int cx0 = width, cy0 = height, cx1 = -1, cy1 = -1;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            if (image.At(x, y) == 0) continue;
            ++out.opaque;
            cx0 = std::min(cx0, x);
            cy0 = std::min(cy0, y);
            cx1 = std::max(cx1, x);
            cy1 = std::max(cy1, y);
        }
    }
    // Nothing was drawn, so the crop bounds are unusable; a single empty pixel stands in and the
    // hot spot is left untouched.
    if (cx1 < 0) {
        out.sprite.image = IndexedImage(1, 1);
        return out;
    }
    IndexedImage cropped(cx1 - cx0 + 1, cy1 - cy0 + 1);
    for (int y = cy0; y <= cy1; ++y)
        for (int x = cx0; x <= cx1; ++x)
            cropped.Set(x - cx0, y - cy0, image.At(x, y));
    out.sprite.image = std::move(cropped);
    // The hot spot moves with the crop and may lie outside the image: origin 13 with the first
    // drawn column at 15 gives -2.
    out.sprite.hot_x = origin_x - cx0;
    out.sprite.hot_y = origin_y - cy0;
    return out;
}

}  // namespace vantor::mkdata
