// A small renderer of solid models in the map's projection, for the map's
// sprites: buildings, ships, units and flags are built from boxes, prisms,
// roofs, cylinders and cones in map units (x east, y south, z up; 128 to a
// tile), lit from the north like the terrain's facets, and drawn onto the
// master palette's ramps with an ordered dither and a dark outline.
//
// A point (x, y, z) lands at ((x + y) s, (-x + y - z) s / 2) pixels, s =
// 2^-level: at level 0 the sprites fit tiles at zoom 8, at level 1 zoom 7,
// at level 2 zoom 6. The sprite's hot spot is the model's origin.
//
// Only additions, products, divisions and square roots are used (no
// trigonometric function), so the art is the same on every machine.
#pragma once

#include <cstdint>
#include <vector>

#include "mkdata/palette.hpp"
#include "mkdata/sprite_writer.hpp"

namespace vantor::mkdata {

struct Vec3 {
    float x = 0;
    float y = 0;
    float z = 0;
};
inline Vec3 operator+(Vec3 a, Vec3 b) {
    return {a.x + b.x, a.y + b.y, a.z + b.z};
}
inline Vec3 operator-(Vec3 a, Vec3 b) {
    return {a.x - b.x, a.y - b.y, a.z - b.z};
}
inline Vec3 operator*(Vec3 a, float s) {
    return {a.x * s, a.y * s, a.z * s};
}

// How a surface is patterned.
enum class Pattern : uint8_t {
    kPlain,
    kPlanks,    // horizontal boards
    kLogs,      // thick horizontal logs
    kBricks,    // courses of bricks
    kStone,     // large rough blocks
    kTiles,     // roof tiles in rows
    kThatch,    // straw streaks
    kShingles,  // small wooden shingles
    kLeaves,    // foliage
    kCloth,     // woven cloth, sails
    kCrops,     // rows of a field
    kGrain,     // wood grain along the length
};

struct Material {
    Ramp ramp;
    float dark = 0.2f;   // the level of a face turned from the light
    float light = 0.8f;  // the level of a face turned to it
    Pattern pattern = Pattern::kPlain;
};

struct Triangle {
    Vec3 a, b, c;
    int material = 0;
};

// A model: triangles over a table of materials.
class Model {
  public:
    int AddMaterial(const Material& m);
    const std::vector<Material>& Materials() const { return materials_; }
    const std::vector<Triangle>& Triangles() const { return triangles_; }

    void Tri(Vec3 a, Vec3 b, Vec3 c, int material);
    void Quad(Vec3 a, Vec3 b, Vec3 c, Vec3 d, int material);
    // An upright box from corner lo to corner hi; its top in top_material.
    void Box(Vec3 lo, Vec3 hi, int side_material, int top_material);
    // A gabled roof over the rectangle lo..hi (x, y) from eave height to ridge
    // height, the ridge along x (or y); the two gable ends in gable_material.
    void Gable(Vec3 lo, Vec3 hi, float eave, float ridge, bool along_x, int roof_material,
               int gable_material, float overhang = 0);
    // A four-sided pyramid roof over lo..hi from eave to apex.
    void Pyramid(Vec3 lo, Vec3 hi, float eave, float apex, int material);
    // An upright prism of n sides (n 4, 6, 8, 12 or 16) around centre of
    // radius r from z0 to z1, its top closed in top_material (-1 open).
    void Prism(Vec3 centre, float r, float z0, float z1, int sides, int side_material,
               int top_material);
    // A cone of n sides on a circle at z0 to an apex at z1.
    void Cone(Vec3 centre, float r, float z0, float z1, int sides, int material);
    // A dome of n sides (8, 12 or 16) over a circle at z0, rising by height.
    void Dome(Vec3 centre, float r, float z0, float height, int sides, int material);
    // A stick from a to b of square section w.
    void Stick(Vec3 a, Vec3 b, float w, int material);

    // Appends another model's triangles, turned about the z axis by the
    // turn (cos, sin) and moved by offset; its materials are added too.
    void Add(const Model& other, float cos_turn, float sin_turn, Vec3 offset);

  private:
    std::vector<Material> materials_;
    std::vector<Triangle> triangles_;
};

// The unit circle's point k of n (n a multiple of 4 up to 16), exactly
// rounded the same everywhere: (cos, sin) of k / n of a turn.
void CirclePoint(int k, int n, float* c, float* s);

struct RenderedSprite {
    Sprite sprite;
    int opaque = 0;  // pixels drawn
};

// Renders the model at a size level (0, 1, 2, 3) with an outline; heights
// are stretched by height_scale (buildings stand taller than the ground's
// own scale, so they read from above).
RenderedSprite RenderModel(const Model& model, int level, float height_scale = 1,
                           bool outline = true);

}  // namespace vantor::mkdata
