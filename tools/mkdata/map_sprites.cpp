/*
 * Builds the map's pictures from code alone: each building, ship, unit and flag is assembled as a
 * Model of simple solids, rendered at two or three size levels and appended to its group in a
 * SpriteSet. A sprite's number is its place in the group, so the order of appending must agree
 * with the index tables and with the sequences that name sprites by number. Builders also record
 * emitters, the points where effects start; AddAnimations runs the builders again and turns the
 * emitters into frames of small particles. AddMapSprites runs it all, then checks the encoded size
 * against a budget.
 */
#include "mkdata/map_sprites.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <string>

#include "mkdata/image.hpp"
#include "mkdata/iso_render.hpp"
#include "mkdata/palette.hpp"

namespace vantor::mkdata {

namespace {

// Size levels drawn for buildings, ships and flags. Units and particles get only levels 0 and 1,
// so their code does not use this constant.
constexpr int kLevels = 3;
// Buildings stand taller than the ground's scale, so their walls read.
constexpr float kBuildingHeightScale = 1.7f;

// ---- materials ----

Material Mat(Ramp ramp, float dark, float light, Pattern pattern = Pattern::kPlain) {
    return Material{ramp, dark, light, pattern};
}

// Indices into the material table of one Model, the one passed to AddMaterials. They belong to
// that model alone, so a part built in a Model of its own needs its own Materials, as in AddCanoe.
struct Materials {
    int plaster, planks, logs, bark, stone, brick, tiles, thatch, shingles, slate, wood_dark, dark,
        glass, door, ground, crops, corn, hide, hide_dark, cloth, cloth_red, cloth_blue, leaves,
        metal, gold, water, snow, rock, earth, straw, copper;
};

Materials AddMaterials(Model& m) {
    Materials k{};
    k.plaster = m.AddMaterial(Mat(ramp::kSand, 0.45f, 0.95f, Pattern::kPlain));
    k.planks = m.AddMaterial(Mat(ramp::kWood, 0.25f, 0.7f, Pattern::kPlanks));
    k.logs = m.AddMaterial(Mat(ramp::kWood, 0.2f, 0.62f, Pattern::kLogs));
    k.bark = m.AddMaterial(Mat(ramp::kEarth, 0.25f, 0.62f, Pattern::kGrain));
    k.stone = m.AddMaterial(Mat(ramp::kRock, 0.3f, 0.85f, Pattern::kStone));
    k.brick = m.AddMaterial(Mat(ramp::kRed, 0.25f, 0.62f, Pattern::kBricks));
    k.tiles = m.AddMaterial(Mat(ramp::kRed, 0.2f, 0.55f, Pattern::kTiles));
    k.thatch = m.AddMaterial(Mat(ramp::kGold, 0.25f, 0.7f, Pattern::kThatch));
    k.shingles = m.AddMaterial(Mat(ramp::kWood, 0.15f, 0.5f, Pattern::kShingles));
    k.slate = m.AddMaterial(Mat(ramp::kRock, 0.12f, 0.5f, Pattern::kTiles));
    k.wood_dark = m.AddMaterial(Mat(ramp::kWood, 0.08f, 0.35f, Pattern::kGrain));
    // Takes only the lowest levels of its ramp, so doorways, shaft mouths and chimney tops look
    // like holes whichever way they face.
    k.dark = m.AddMaterial(Mat(ramp::kRock, 0.0f, 0.08f));
    k.glass = m.AddMaterial(Mat(ramp::kSky, 0.2f, 0.6f));
    k.door = m.AddMaterial(Mat(ramp::kWood, 0.05f, 0.25f, Pattern::kPlanks));
    k.ground = m.AddMaterial(Mat(ramp::kEarth, 0.35f, 0.6f, Pattern::kCloth));
    k.crops = m.AddMaterial(Mat(ramp::kGrass, 0.45f, 0.85f, Pattern::kCrops));
    k.corn = m.AddMaterial(Mat(ramp::kGold, 0.45f, 0.9f, Pattern::kCrops));
    k.hide = m.AddMaterial(Mat(ramp::kSand, 0.4f, 0.92f, Pattern::kCloth));
    k.hide_dark = m.AddMaterial(Mat(ramp::kEarth, 0.35f, 0.75f, Pattern::kCloth));
    k.cloth = m.AddMaterial(Mat(ramp::kSnow, 0.25f, 0.95f, Pattern::kCloth));
    k.cloth_red = m.AddMaterial(Mat(ramp::kRed, 0.35f, 0.8f, Pattern::kCloth));
    k.cloth_blue = m.AddMaterial(Mat(ramp::kBlue, 0.3f, 0.8f, Pattern::kCloth));
    k.leaves = m.AddMaterial(Mat(ramp::kForest, 0.2f, 0.75f, Pattern::kLeaves));
    k.metal = m.AddMaterial(Mat(ramp::kMetal, 0.15f, 0.8f));
    k.gold = m.AddMaterial(Mat(ramp::kGold, 0.45f, 1.0f));
    k.water = m.AddMaterial(Mat(ramp::kSea, 0.35f, 0.6f, Pattern::kCloth));
    k.snow = m.AddMaterial(Mat(ramp::kSnow, 0.5f, 1.0f));
    k.rock = m.AddMaterial(Mat(ramp::kRock, 0.2f, 0.7f, Pattern::kLeaves));
    k.earth = m.AddMaterial(Mat(ramp::kEarth, 0.2f, 0.55f, Pattern::kLeaves));
    k.straw = m.AddMaterial(Mat(ramp::kSand, 0.5f, 0.95f, Pattern::kThatch));
    k.copper = m.AddMaterial(Mat(ramp::kTeal, 0.2f, 0.8f));
    return k;
}

// Where an animation starts over a building: smoke from a chimney, birds
// from a roof, sparks, splashes, a fire.
enum class Effect { kSmoke, kSparks, kBirds, kSplash, kFire, kDust, kGlint, kDoves, kBlood };
// A point on a building, in the model's own units, from which an animation throws particles.
// ElementAt projects it with the building height scale, so it stays on the spot where the sprite
// shows it.
struct Emitter {
    Effect effect;
    Vec3 at;
};

// What a builder fills in: the solid and its emitters. The order of the emitters matters: when
// there are two or more, AnimationSequence gives the even ones to variant 0 and the odd ones to
// variant 1, so inserting one moves those after it to the other variant.
struct BuildingArt {
    Model model;
    std::vector<Emitter> emitters;
};

// ---- parts of buildings ----

// A house: walls lo..hi (z up to the eaves), a gabled roof, windows and a
// door on the two walls turned to the viewer (west and south).
struct House {
    // hi.z is the height of the eaves, from which roof is measured. Callers fill a House by
    // position, so reordering the fields would silently swap their arguments.
    Vec3 lo, hi;
    float roof = 30;  // the ridge above the eaves
    bool along_x = true;
    // No material by default: each caller here names all three, and AddHouse passes them on
    // unchecked.
    int wall = -1, roof_material = -1, gable = -1;
    int windows = 2;
    bool door = true;
};

void AddWindows(Model& m, const Materials& k, Vec3 lo, Vec3 hi, int per_wall, bool door) {
    const float height = hi.z - lo.z;
    // One row of windows for each full 26 units of wall, and at least one: a wall of 34 gives 1
    // row, a wall of 62 gives 2.
    const int floors = std::max(1, static_cast<int>(height / 26));
    for (int f = 0; f < floors; ++f) {
        // Each row starts 35% up its own storey. In a wall of 62 with two floors the sills are at
        // 10.85 and 41.85, and the panes are 9 high, since 31 * 0.4 = 12.4 is cut to 9.
        const float z0 = lo.z + height * (static_cast<float>(f) + 0.35f) / floors;
        const float z1 = z0 + std::min(9.0f, height / floors * 0.4f);
        for (int i = 0; i < per_wall; ++i) {
            const float t = (static_cast<float>(i) + 0.5f) / static_cast<float>(per_wall);
            // South wall (y = hi.y).
            const float x = lo.x + (hi.x - lo.x) * t;
            // The 0.6 puts the pane in front of the wall instead of in its plane, where neither
            // would be nearer to the viewer.
            m.Quad({x - 3, hi.y + 0.6f, z0}, {x + 3, hi.y + 0.6f, z0}, {x + 3, hi.y + 0.6f, z1},
                   {x - 3, hi.y + 0.6f, z1}, k.glass);
            // West wall (x = lo.x).
            const float y = lo.y + (hi.y - lo.y) * t;
            m.Quad({lo.x - 0.6f, y - 3, z0}, {lo.x - 0.6f, y + 3, z0}, {lo.x - 0.6f, y + 3, z1},
                   {lo.x - 0.6f, y - 3, z1}, k.glass);
        }
    }
    if (door) {
        // Right of the middle by 18% of the width, and 0.8 out instead of 0.6, so the door lies in
        // front of a window it overlaps. With walls from x 70 to 180 the door spans 139.8 to
        // 149.8, while the second of two windows starts at 149.5.
        const float x = (lo.x + hi.x) / 2 + (hi.x - lo.x) * 0.18f;
        m.Quad({x - 5, hi.y + 0.8f, lo.z}, {x + 5, hi.y + 0.8f, lo.z},
               {x + 5, hi.y + 0.8f, lo.z + 16}, {x - 5, hi.y + 0.8f, lo.z + 16}, k.door);
    }
}

void AddHouse(Model& m, const Materials& k, const House& h) {
    m.Box(h.lo, h.hi, h.wall, h.wall);
    // The roof starts at the eaves and reaches 3 units beyond the walls. It covers the top of the
    // box, so the box needs no roof material there.
    m.Gable(h.lo, h.hi, h.hi.z, h.hi.z + h.roof, h.along_x, h.roof_material, h.gable, 3);
    if (h.windows > 0 || h.door) AddWindows(m, k, h.lo, h.hi, h.windows, h.door);
}

// Stands a chimney 8 units square on at and returns the point where its smoke starts, 2 above the
// rim, for the caller to use as an emitter. top is an absolute height, not a length: from z 34 to
// top 70 the smoke starts at 72.
Vec3 AddChimney(Model& m, const Materials& k, Vec3 at, float top, int material) {
    m.Box({at.x - 4, at.y - 4, at.z}, {at.x + 4, at.y + 4, top}, material, k.dark);
    return {at.x, at.y, top + 2};
}

// A house with a chimney that smokes.
void AddSmokingHouse(BuildingArt& art, const Materials& k, const House& house, Vec3 chimney,
                     float top, int chimney_material) {
    AddHouse(art.model, k, house);
    art.emitters.push_back(
        {Effect::kSmoke, AddChimney(art.model, k, chimney, top, chimney_material)});
}

// A brick works block with its tall chimney.
void AddBrickWorks(BuildingArt& art, const Materials& k, Vec3 lo, Vec3 hi, float top) {
    art.model.Box(lo, hi, k.brick, k.brick);
    // The chimney rises from the flat top of the block, halfway along x and 40% along y. On a
    // block from (20, 120) to (70, 170) that is (45, 140).
    const Vec3 chimney{(lo.x + hi.x) / 2, lo.y + (hi.y - lo.y) * 0.4f, hi.z};
    art.emitters.push_back({Effect::kSmoke, AddChimney(art.model, k, chimney, top, k.brick)});
}

// A round tower with a pointed roof.
void AddTower(Model& m, Vec3 centre, float r, float height, float spire, int wall, int roof) {
    // The wall's top is left open because the cone covers it; the cone is 3 units wider, which
    // forms the eaves.
    m.Prism(centre, r, centre.z, centre.z + height, 8, wall, -1);
    m.Cone({centre.x, centre.y, 0}, r + 3, centre.z + height, centre.z + height + spire, 8, roof);
}

// A square tower with a pyramid roof.
void AddSquareTower(Model& m, Vec3 lo, Vec3 hi, float spire, int wall, int roof) {
    m.Box(lo, hi, wall, wall);
    // The tip is at hi.z + spire. Callers that put a flag or an emitter on the tip repeat that sum
    // as a number, such as 98 + 28 = 126 in CityCenter, and must be changed along with it.
    m.Pyramid({lo.x - 2, lo.y - 2, 0}, {hi.x + 2, hi.y + 2, 0}, hi.z, hi.z + spire, roof);
}

void AddFlagpole(Model& m, const Materials& k, Vec3 foot, float height, int banner) {
    m.Stick(foot, {foot.x, foot.y, foot.z + height}, 2, k.wood_dark);
    const float top = foot.z + height;
    // At the pole the banner hangs from 2 to 12 below the top. Its free edge is one unit lower, so
    // the cloth seems to sag.
    m.Quad({foot.x, foot.y, top - 2}, {foot.x + 18, foot.y + 2, top - 3},
           {foot.x + 18, foot.y + 2, top - 13}, {foot.x, foot.y, top - 12}, banner);
}

// A palisade of pointed logs round the rectangle lo..hi, with a gap for a
// gate in the south side.
void AddPalisade(Model& m, const Materials& k, Vec3 lo, Vec3 hi, float height, float step) {
    // Posts stand on the ground at z 0, whatever z the rectangle has, and each point adds one step
    // to height.
    auto post = [&](float x, float y) {
        m.Prism({x, y, 0}, step / 2, 0, height, 4, k.logs, -1);
        m.Cone({x, y, 0}, step / 2, height, height + step, 4, k.bark);
    };
    // The 0.1 absorbs rounding in the repeated additions, so the post at hi.x is not lost when the
    // width is a multiple of step.
    for (float x = lo.x; x <= hi.x + 0.1f; x += step) {
        post(x, lo.y);
        const float mid = (lo.x + hi.x) / 2;
        // Leaves the gate open by skipping posts within 1.2 steps of the middle. From 40 to 210
        // with step 10 the middle is 125, so the posts at 120 and 130 are missing and those at 110
        // and 140 stand.
        if (std::fabs(x - mid) > step * 1.2f) post(x, hi.y);
    }
    // Begins one step in and stops before hi.y, since the two rows above already set the corner
    // posts when the width is a multiple of step.
    for (float y = lo.y + step; y < hi.y - 0.1f; y += step) {
        post(lo.x, y);
        post(hi.x, y);
    }
}

// A stone wall along x or y with crenels on top.
void AddWall(Model& m, const Materials& k, Vec3 a, Vec3 b, float thick, float height) {
    // Both ends are pushed out by half the thickness, so two walls that share a corner point
    // overlap there and leave no notch. From (40, 40) to (216, 40) with thickness 10 the box runs
    // from (35, 35) to (221, 45).
    const Vec3 lo{std::min(a.x, b.x) - thick / 2, std::min(a.y, b.y) - thick / 2, 0};
    const Vec3 hi{std::max(a.x, b.x) + thick / 2, std::max(a.y, b.y) + thick / 2, height};
    m.Box(lo, hi, k.stone, k.stone);
    const bool along_x = hi.x - lo.x > hi.y - lo.y;
    const float length = along_x ? hi.x - lo.x : hi.y - lo.y;
    // Crenels are 7 wide with gaps of 7 and start 4 from the end: a wall 186 long gets 13, the
    // last from 172 to 179.
    for (float t = 4; t < length - 4; t += 14) {
        if (along_x) {
            m.Box({lo.x + t, lo.y, height}, {lo.x + t + 7, hi.y, height + 6}, k.stone, k.stone);
        } else {
            m.Box({lo.x, lo.y + t, height}, {hi.x, lo.y + t + 7, height + 6}, k.stone, k.stone);
        }
    }
}

// A field of crop rows.
void AddField(Model& m, int material, Vec3 lo, Vec3 hi) {
    // Lies one unit above the ground so that the ground plane does not share its height; only x
    // and y of lo and hi are read.
    m.Quad({lo.x, lo.y, 1}, {hi.x, lo.y, 1}, {hi.x, hi.y, 1}, {lo.x, hi.y, 1}, material);
}

void AddTree(Model& m, const Materials& k, Vec3 at, float size) {
    // Everything scales with size: at 50 the trunk is 25 high and the crown runs from 17.5 to 60.
    // The crown starts below the trunk's open top and hides it.
    m.Prism(at, size * 0.12f, 0, size * 0.5f, 4, k.bark, -1);
    m.Cone({at.x, at.y, 0}, size * 0.45f, size * 0.35f, size * 1.2f, 8, k.leaves);
}

void AddBarrel(Model& m, const Materials& k, Vec3 at) {
    m.Prism(at, 5, at.z, at.z + 11, 8, k.planks, k.wood_dark);
}

void AddCrate(Model& m, const Materials& k, Vec3 at, float size) {
    m.Box({at.x - size / 2, at.y - size / 2, at.z}, {at.x + size / 2, at.y + size / 2, at.z + size},
          k.planks, k.planks);
}

// Stacks logs along x from at.x, the lowest row with rows logs and each higher row with one fewer,
// so rows 3 makes 3 + 2 + 1 logs.
void AddLogPile(Model& m, const Materials& k, Vec3 at, float length, int rows) {
    for (int r = 0; r < rows; ++r) {
        for (int i = 0; i < rows - r; ++i) {
            // Centres each row on at.y with 8 between logs, so the logs lie over the hollows of
            // the row below. For rows 3 the offsets are -8, 0, 8, then -4, 4, then 0.
            const float y =
                at.y + (static_cast<float>(i) - static_cast<float>(rows - r - 1) / 2) * 8;
            const float z = at.z + 4 + 7 * static_cast<float>(r);
            m.Stick({at.x, y, z}, {at.x + length, y, z}, 7, k.logs);
        }
    }
}

// A cone of hides on poles.
void AddTipi(Model& m, const Materials& k, Vec3 at, float r, float height, int cover) {
    m.Cone(at, r, at.z, at.z + height, 12, cover);
    for (int i = 0; i < 3; ++i) {
        float c, s;
        // Points 1, 5 and 9 of 12 spread the poles a third of a turn apart. Each starts on one
        // side of the axis below the tip and ends on the opposite side above it, so they cross
        // close to the tip.
        CirclePoint(i * 4 + 1, 12, &c, &s);
        m.Stick({at.x + c * 3, at.y + s * 3, at.z + height - 6},
                {at.x - c * 5, at.y - s * 5, at.z + height + 12}, 1.6f, k.wood_dark);
    }
    m.Quad({at.x - 4, at.y + r * 0.55f, at.z}, {at.x + 4, at.y + r * 0.55f, at.z},
           {at.x + 2, at.y + r * 0.35f, at.z + 14}, {at.x - 2, at.y + r * 0.35f, at.z + 14},
           k.dark);
}

// A dome-roofed round lodge of bark.
void AddWigwam(Model& m, const Materials& k, Vec3 at, float r, float height) {
    // A wall, a narrower wall and a low cone together read as a dome. For height 50 they meet at
    // 22.5 and 37.5. The peak is at at.z + height, where several callers put their smoke.
    m.Prism(at, r, at.z, at.z + height * 0.45f, 12, k.bark, -1);
    m.Prism(at, r * 0.86f, at.z + height * 0.45f, at.z + height * 0.75f, 12, k.bark, -1);
    m.Cone(at, r * 0.86f, at.z + height * 0.75f, at.z + height, 12, k.bark);
}

// A long house: a barrel roof of bark over a long box.
void AddLonghouse(Model& m, const Materials& k, Vec3 lo, Vec3 hi) {
    // hi.z only scales the box, which is 45% of it. The vault above is a half circle across the
    // width, so its crest is at 0.45 * hi.z plus half the width: for hi.z 52 and width 70, 23.4 +
    // 35 = 58.4.
    const float h = hi.z;
    m.Box({lo.x, lo.y, 0}, {hi.x, hi.y, h * 0.45f}, k.bark, k.bark);
    const float ym = (lo.y + hi.y) / 2;
    const float half = (hi.y - lo.y) / 2;
    float prev_c = 1, prev_s = 0;
    for (int i = 1; i <= 4; ++i) {
        float c, s;
        // A quarter turn in four steps: c falls to 0 while s rises to 1, so the a points climb the
        // north side and the b points the south side until they meet at the crest.
        CirclePoint(i, 16, &c, &s);
        const Vec3 a0{lo.x, ym - half * prev_c, h * 0.45f + half * prev_s};
        const Vec3 a1{lo.x, ym - half * c, h * 0.45f + half * s};
        const Vec3 b0{lo.x, ym + half * prev_c, h * 0.45f + half * prev_s};
        const Vec3 b1{lo.x, ym + half * c, h * 0.45f + half * s};
        m.Quad(a0, {hi.x, a0.y, a0.z}, {hi.x, a1.y, a1.z}, a1, k.bark);
        m.Quad(b0, {hi.x, b0.y, b0.z}, {hi.x, b1.y, b1.z}, b1, k.bark);
        // Closes the west end with the slice between this step and the one before. In the last
        // step a1 and b1 coincide, and the slice is a triangle.
        m.Quad(a0, a1, b1, b0, k.bark);
        m.Quad({hi.x, a0.y, a0.z}, {hi.x, a1.y, a1.z}, {hi.x, b1.y, b1.z}, {hi.x, b0.y, b0.z},
               k.bark);
        prev_c = c;
        prev_s = s;
    }
    m.Box({lo.x - 1, ym - 5, 0}, {lo.x, ym + 5, 16}, k.dark, k.dark);
}

void AddFirePit(Model& m, const Materials& k, Vec3 at) {
    for (int i = 0; i < 8; ++i) {
        float c, s;
        CirclePoint(i, 8, &c, &s);
        m.Box({at.x + 11 * c - 2.5f, at.y + 11 * s - 2.5f, 0},
              {at.x + 11 * c + 2.5f, at.y + 11 * s + 2.5f, 4}, k.stone, k.stone);
    }
    m.Stick({at.x - 6, at.y - 3, 1}, {at.x + 6, at.y + 3, 6}, 2.5f, k.wood_dark);
    m.Stick({at.x - 6, at.y + 4, 1}, {at.x + 6, at.y - 4, 6}, 2.5f, k.wood_dark);
}

void AddTotem(Model& m, const Materials& k, Vec3 at, float height) {
    const int layers[] = {k.cloth_red, k.hide, k.cloth_blue, k.gold, k.hide_dark};
    // Only whole blocks of 14 are stacked: height 46 gives 3 blocks and ends at 42. The crosspiece
    // is placed from height itself, here from 34 to 40.
    const int count = static_cast<int>(height / 14);
    for (int i = 0; i < count; ++i) {
        const float z0 = static_cast<float>(i) * 14;
        m.Prism(at, 6, z0, z0 + 14, 8, layers[i % 5], layers[(i + 2) % 5]);
    }
    m.Box({at.x - 16, at.y - 2, height - 12}, {at.x + 16, at.y + 2, height - 6}, k.cloth_red,
          k.cloth_red);
}

void AddCanoe(Model& m, const Materials& k, Vec3 at, float length, bool along_x) {
    // Built lengthwise around the origin in a model of its own, so that Model::Add can turn and
    // move it as a whole. Its faces use c, whose indices belong to canoe, and not k, which belongs
    // to m.
    Model canoe;
    const Materials c = AddMaterials(canoe);
    const float half = length / 2;
    const float w = length * 0.09f;
    const Vec3 bow{half, 0, 6}, stern{-half, 0, 6};
    canoe.Quad({-half * 0.7f, -w, 7}, {half * 0.7f, -w, 7}, {half * 0.6f, 0, 0},
               {-half * 0.6f, 0, 0}, c.bark);
    canoe.Quad({-half * 0.7f, w, 7}, {half * 0.7f, w, 7}, {half * 0.6f, 0, 0}, {-half * 0.6f, 0, 0},
               c.bark);
    canoe.Tri({half * 0.7f, -w, 7}, bow, {half * 0.6f, 0, 0}, c.bark);
    canoe.Tri({half * 0.7f, w, 7}, bow, {half * 0.6f, 0, 0}, c.bark);
    canoe.Tri({-half * 0.7f, -w, 7}, stern, {-half * 0.6f, 0, 0}, c.bark);
    canoe.Tri({-half * 0.7f, w, 7}, stern, {-half * 0.6f, 0, 0}, c.bark);
    (void)k;
    // (1, 0) leaves the canoe along x and (0, 1) turns it a quarter, onto y.
    m.Add(canoe, along_x ? 1.0f : 0.0f, along_x ? 0.0f : 1.0f, at);
}

// ---- the nations' buildings ----

using Builder = std::function<void(BuildingArt&, const Materials&, int level)>;

// Each level is a design of its own, not an addition to the one below. The default case is level
// 4, the highest that BuildingSlots passes.
void CityCenter(BuildingArt& art, const Materials& k, int level) {
    Model& m = art.model;
    switch (level) {
        case 1: {
            AddHouse(m, k, {{70, 80, 0}, {180, 160, 34}, 34, true, k.logs, k.thatch, k.logs, 2});
            art.emitters.push_back({Effect::kSmoke, AddChimney(m, k, {160, 100, 34}, 70, k.stone)});
            AddPalisade(m, k, {40, 50, 0}, {210, 200, 0}, 26, 10);
            AddFlagpole(m, k, {200, 190, 0}, 80, k.cloth_blue);
            break;
        }
        case 2: {
            AddHouse(m, k,
                     {{60, 70, 0}, {196, 170, 48}, 36, true, k.plaster, k.tiles, k.plaster, 3});
            AddSquareTower(m, {108, 105, 0}, {148, 135, 98}, 28, k.plaster, k.tiles);
            art.emitters.push_back({Effect::kSmoke, AddChimney(m, k, {180, 90, 48}, 92, k.brick)});
            art.emitters.push_back({Effect::kBirds, {128, 120, 126}});
            AddFlagpole(m, k, {128, 120, 126}, 30, k.cloth_blue);
            break;
        }
        case 3: {
            AddHouse(m, k, {{48, 60, 0}, {208, 180, 62}, 34, true, k.stone, k.slate, k.stone, 4});
            AddSquareTower(m, {104, 98, 0}, {152, 142, 122}, 40, k.stone, k.slate);
            AddTower(m, {52, 186, 0}, 14, 74, 30, k.stone, k.slate);
            AddTower(m, {204, 186, 0}, 14, 74, 30, k.stone, k.slate);
            art.emitters.push_back({Effect::kSmoke, AddChimney(m, k, {190, 80, 62}, 108, k.stone)});
            art.emitters.push_back({Effect::kBirds, {128, 120, 162}});
            AddFlagpole(m, k, {128, 120, 162}, 34, k.cloth_blue);
            break;
        }
        default: {
            AddHouse(m, k,
                     {{38, 56, 0}, {218, 190, 70}, 30, true, k.plaster, k.slate, k.plaster, 5});
            // The parts meet by height: the drum runs from 70 to 112, the dome rises 40 more to
            // 152, and the gold top starts at 150, sunk 2 into the dome, and ends at 164, where
            // the glint sits. Changing one height means changing those above it.
            m.Prism({128, 123, 70}, 40, 70, 112, 16, k.stone, -1);
            m.Dome({128, 123, 0}, 40, 112, 40, 16, k.copper);
            m.Prism({128, 123, 150}, 5, 150, 164, 8, k.gold, k.gold);
            // Six columns 30 apart, from x 52 to 202; their tops at 64 meet the underside of the
            // long box that follows.
            for (int i = 0; i < 6; ++i)
                m.Prism({52.0f + 30 * static_cast<float>(i), 200, 0}, 5, 0, 64, 8, k.plaster,
                        k.plaster);
            m.Box({38, 194, 64}, {218, 206, 72}, k.plaster, k.plaster);
            art.emitters.push_back({Effect::kGlint, {128, 123, 164}});
            art.emitters.push_back({Effect::kBirds, {128, 123, 152}});
            AddFlagpole(m, k, {48, 66, 100}, 40, k.cloth_blue);
            break;
        }
    }
}

// The levels build up: each test on level adds parts to what the lower levels already have, while
// the pier and the house grow. Several builders below work the same way.
void Dock(BuildingArt& art, const Materials& k, int level) {
    Model& m = art.model;
    // The pier is 0.8 of this long: 120 units at level 1 and 192 at level 4, so it ends at y 250
    // and y 322. The posts and the splash are placed from the same sum and follow it.
    const float pier = 120.0f + 30 * static_cast<float>(level);
    // A pier of planks on posts out over the water to the south-west.
    m.Box({90, 130, 8}, {120, 130 + pier * 0.8f, 12}, k.planks, k.planks);
    for (float y = 140; y < 130 + pier * 0.8f; y += 26) {
        m.Prism({92, y, 0}, 3, -10, 12, 4, k.wood_dark, -1);
        m.Prism({118, y, 0}, 3, -10, 12, 4, k.wood_dark, -1);
    }
    AddHouse(m, k,
             {{130, 60, 0},
              {200, 120, 30.0f + 8 * static_cast<float>(level)},
              26,
              false,
              level >= 3 ? k.brick : k.planks,
              level >= 2 ? k.tiles : k.shingles,
              level >= 3 ? k.brick : k.planks,
              1});
    AddCrate(m, k, {150, 140, 0}, 14);
    AddCrate(m, k, {166, 146, 0}, 12);
    AddBarrel(m, k, {140, 156, 0});
    if (level >= 2) {
        // A crane over the pier.
        m.Stick({80, 180, 12}, {80, 180, 90}, 5, k.wood_dark);
        m.Stick({80, 180, 88}, {110, 200, 82}, 4, k.wood_dark);
        m.Stick({110, 200, 82}, {110, 200, 40}, 1, k.dark);
        // Hangs on the crane's rope: the rope ends at 40 and the crate's top is at 42, both at
        // (110, 200).
        AddCrate(m, k, {110, 200, 32}, 10);
    }
    if (level >= 3) {
        AddHouse(m, k, {{40, 50, 0}, {110, 110, 40}, 26, true, k.brick, k.slate, k.brick, 2});
        AddCrate(m, k, {60, 130, 0}, 14);
    }
    if (level >= 4) {
        AddTower(m, {200, 200, 0}, 14, 96, 12, k.plaster, k.cloth_red);
        m.Prism({200, 200, 96}, 9, 96, 108, 8, k.glass, k.cloth_red);
        art.emitters.push_back({Effect::kGlint, {200, 200, 104}});
    }
    art.emitters.push_back({Effect::kSplash, {105, 130 + pier * 0.8f, 0}});
    art.emitters.push_back({Effect::kBirds, {165, 90, 60}});
}

void Farm(BuildingArt& art, const Materials& k, int level) {
    Model& m = art.model;
    // Sizes both fields. The crops measure 92.8 by 34.8 at level 1 and 179.2 by 67.2 at level 4;
    // the corn grows only along y. The birds' emitter shifts with it too.
    const float field = 40.0f + 18 * static_cast<float>(level);
    AddField(m, k.crops, {30, 150, 0}, {30 + field * 1.6f, 150 + field * 0.6f, 0});
    if (level >= 2) AddField(m, k.corn, {150, 40, 0}, {226, 40 + field * 0.9f, 0});
    AddHouse(m, k,
             {{50, 60, 0},
              {120, 120, 30},
              26,
              true,
              level >= 3 ? k.plaster : k.planks,
              level >= 2 ? k.tiles : k.thatch,
              k.planks,
              1});
    art.emitters.push_back({Effect::kSmoke, AddChimney(m, k, {108, 72, 30}, 66, k.stone)});
    if (level >= 2) {
        AddHouse(m, k,
                 {{140, 130, 0},
                  {210, 190, 34},
                  30,
                  false,
                  k.cloth_red,
                  k.shingles,
                  k.cloth_red,
                  0,
                  true});
    }
    if (level >= 3) AddTower(m, {220, 110, 0}, 12, 66, 16, k.stone, k.slate);
    if (level >= 4) {
        AddHouse(m, k, {{20, 20, 0}, {60, 52, 26}, 16, true, k.plaster, k.tiles, k.plaster, 1});
        for (int i = 0; i < 3; ++i)
            AddTree(m, k, {40.0f + 18 * static_cast<float>(i), 118, 0}, 30);
    }
    art.emitters.push_back({Effect::kBirds, {70 + field * 0.6f, 170, 10}});
}

void Mine(BuildingArt& art, const Materials& k, int level) {
    Model& m = art.model;
    // A mound of rock with the shaft's mouth turned to the viewer.
    m.Pyramid({40, 40, 0}, {200, 170, 0}, 0, 50.0f + 10 * static_cast<float>(level), k.rock);
    // The dark box reaches 6 units beyond the foot of the mound at y 170, so its south face is not
    // buried in the rock and reads as an opening.
    m.Box({100, 160, 0}, {130, 176, 22}, k.dark, k.dark);
    m.Stick({98, 176, 0}, {98, 176, 24}, 4, k.wood_dark);
    m.Stick({132, 176, 0}, {132, 176, 24}, 4, k.wood_dark);
    m.Stick({96, 176, 24}, {134, 176, 24}, 4, k.wood_dark);
    // Rails and a cart.
    m.Stick({112, 178, 1}, {112, 230, 1}, 1.5f, k.metal);
    m.Stick({120, 178, 1}, {120, 230, 1}, 1.5f, k.metal);
    m.Box({108, 204, 2}, {124, 222, 12}, k.wood_dark, k.rock);
    if (level >= 2) {
        // A headframe with its wheel.
        m.Stick({160, 150, 0}, {172, 160, 78}, 4, k.wood_dark);
        m.Stick({184, 150, 0}, {172, 160, 78}, 4, k.wood_dark);
        m.Stick({172, 170, 0}, {172, 160, 78}, 4, k.wood_dark);
        m.Prism({172, 160, 76}, 8, 76, 80, 8, k.metal, k.metal);
    }
    if (level >= 3) {
        AddSmokingHouse(
            art, k, {{180, 60, 0}, {230, 110, 30}, 20, false, k.planks, k.shingles, k.planks, 1},
            {220, 70, 30}, 70, k.brick);
    }
    if (level >= 4) AddBrickWorks(art, k, {20, 120, 0}, {70, 170, 40}, 104);
    // Added last, so its variant depends on the level: at levels 1 and 2 it is the only emitter
    // and plays in both variants, at level 3 it follows one smoke and goes to variant 1, and at
    // level 4 it follows two and goes to variant 0.
    art.emitters.push_back({Effect::kDust, {115, 200, 4}});
}

void Sawmill(BuildingArt& art, const Materials& k, int level) {
    Model& m = art.model;
    // An open shed on posts with the saw frame under it.
    const Vec3 lo{70, 70, 0}, hi{170.0f + 10 * static_cast<float>(level), 140, 34};
    for (float x : {lo.x, hi.x})
        for (float y : {lo.y, hi.y})
            m.Prism({x, y, 0}, 3, 0, hi.z, 4, k.wood_dark, -1);
    m.Gable(lo, hi, hi.z, hi.z + 24, true, level >= 3 ? k.tiles : k.shingles, k.planks, 4);
    m.Box({100, 95, 0}, {140, 115, 14}, k.planks, k.planks);
    m.Stick({120, 105, 14}, {120, 105, 30}, 2, k.metal);
    AddLogPile(m, k, {60, 170, 0}, 70, 3);
    if (level >= 2) AddLogPile(m, k, {150, 170, 0}, 70, 2 + level / 2);
    if (level >= 3) {
        AddSmokingHouse(
            art, k, {{190, 40, 0}, {236, 100, 32}, 20, false, k.planks, k.shingles, k.planks, 1},
            {226, 50, 32}, 70, k.stone);
    }
    if (level >= 4) AddBrickWorks(art, k, {20, 40, 0}, {60, 90, 44}, 110);
    art.emitters.push_back({Effect::kDust, {120, 105, 20}});
}

void Workshop(BuildingArt& art, const Materials& k, int level) {
    Model& m = art.model;
    // The house grows from 112 long and 36 high at level 1 to 178 long and 60 high at level 4.
    const float length = 90.0f + 22 * static_cast<float>(level);
    const float height = 28.0f + 8 * static_cast<float>(level);
    AddHouse(m, k,
             {{40, 80, 0},
              {40 + length, 160, height},
              26,
              true,
              level >= 2 ? k.brick : k.planks,
              level >= 3 ? k.slate : k.shingles,
              level >= 2 ? k.brick : k.planks,
              2 + level / 2});
    const int chimneys = level >= 4 ? 3 : level >= 2 ? 2 : 1;
    for (int i = 0; i < chimneys; ++i) {
        // Chimneys start on the ground inside the house and come out through the roof. The lowest
        // ends at height + 50, above the ridge at height + 26, and each further one stands 36
        // along and 10 taller.
        const float x = 60 + static_cast<float>(i) * 36;
        art.emitters.push_back(
            {Effect::kSmoke,
             AddChimney(m, k, {x, 92, 0}, height + 50 + 10 * static_cast<float>(i), k.brick)});
    }
    AddBarrel(m, k, {60, 180, 0});
    AddCrate(m, k, {78, 182, 0}, 12);
    if (level >= 3)
        AddHouse(m, k, {{160, 170, 0}, {220, 220, 30}, 20, true, k.plaster, k.tiles, k.plaster, 1});
    // At level 4 this is the fourth emitter, so variant 0 plays the first and third chimneys, and
    // variant 1 the second chimney and the sparks.
    art.emitters.push_back({Effect::kSparks, {40, 140, 10}});
}

// Two designs: a log palisade up to level 2 and stone walls with round corner towers above that.
void Fort(BuildingArt& art, const Materials& k, int level) {
    Model& m = art.model;
    if (level <= 2) {
        // With step 11 each side of 176 is exactly 16 steps, so posts fall on the corners. The
        // gate drops the posts at x 117, 128 and 139.
        AddPalisade(m, k, {40, 40, 0}, {216, 216, 0}, 30.0f + 6 * static_cast<float>(level), 11);
        AddHouse(m, k, {{100, 90, 0}, {160, 140, 28}, 20, true, k.logs, k.shingles, k.logs, 1});
        if (level == 2) {
            for (Vec3 c :
                 {Vec3{40, 40, 0}, Vec3{216, 40, 0}, Vec3{40, 216, 0}, Vec3{216, 216, 0}}) {
                m.Box({c.x - 14, c.y - 14, 0}, {c.x + 14, c.y + 14, 54}, k.logs, k.planks);
                m.Pyramid({c.x - 17, c.y - 17, 0}, {c.x + 17, c.y + 17, 0}, 54, 70, k.shingles);
            }
        }
        AddFlagpole(m, k, {130, 180, 0}, 80, k.cloth_red);
    } else {
        // Wall height, 40 at level 3 and 50 at level 4. The towers, the keep and the flag are set
        // from it, so they rise together.
        const float h = 40.0f + 10 * static_cast<float>(level - 3);
        AddWall(m, k, {40, 40, 0}, {216, 40, 0}, 10, h);
        // The south side is two walls with a gate between them. AddWall lengthens each by half its
        // thickness, so the opening runs from x 105 to 151, not from 100 to 156.
        AddWall(m, k, {40, 216, 0}, {100, 216, 0}, 10, h);
        AddWall(m, k, {156, 216, 0}, {216, 216, 0}, 10, h);
        AddWall(m, k, {40, 40, 0}, {40, 216, 0}, 10, h);
        AddWall(m, k, {216, 40, 0}, {216, 216, 0}, 10, h);
        for (Vec3 c : {Vec3{40, 40, 0}, Vec3{216, 40, 0}, Vec3{40, 216, 0}, Vec3{216, 216, 0}})
            AddTower(m, c, level >= 4 ? 22.0f : 16.0f, h + 18, 20, k.stone, k.slate);
        AddSquareTower(m, {100, 90, 0}, {156, 146, 0}, 0, k.stone, k.slate);
        m.Box({100, 90, 0}, {156, 146, h + 40}, k.stone, k.stone);
        AddFlagpole(m, k, {128, 118, h + 40}, 36, k.cloth_red);
        // A gun at the gate.
        m.Stick({128, 225, 8}, {128, 250, 12}, 6, k.metal);
    }
    art.emitters.push_back({Effect::kSmoke, {128, 230, 30}});
}

void Market(BuildingArt& art, const Materials& k, int level) {
    Model& m = art.model;
    // From 3 stalls at level 1 to 6 at level 4, three to a row; the sixth stands at (160, 196).
    const int stalls = 2 + level;
    for (int i = 0; i < stalls; ++i) {
        const float x = 40 + static_cast<float>(i % 3) * 60;
        const float y = 150 + static_cast<float>(i / 3) * 46;
        m.Box({x, y, 0}, {x + 34, y + 22, 12}, k.planks, k.planks);
        for (float px : {x, x + 34})
            m.Prism({px, y, 0}, 1.5f, 0, 30, 4, k.wood_dark, -1);
        // The awning falls from 30 at the back, where the posts are, to 24 at the front, which
        // tilts its upper side toward the viewer.
        m.Quad({x - 2, y - 4, 30}, {x + 36, y - 4, 30}, {x + 36, y + 26, 24}, {x - 2, y + 26, 24},
               i % 2 == 0 ? k.cloth_red : k.cloth_blue);
        AddBarrel(m, k, {x + 10, y + 30, 0});
    }
    if (level >= 2) {
        AddHouse(m, k,
                 {{60, 40, 0},
                  {190, 110, 24.0f + 10 * static_cast<float>(level)},
                  28,
                  true,
                  level >= 3 ? k.stone : k.plaster,
                  k.tiles,
                  k.plaster,
                  3});
    }
    if (level >= 3) {
        for (int i = 0; i < 5; ++i)
            m.Prism({70.0f + 28 * static_cast<float>(i), 118, 0}, 4, 0, 54, 8, k.plaster,
                    k.plaster);
    }
    if (level >= 4) AddSquareTower(m, {110, 50, 0}, {140, 80, 110}, 24, k.stone, k.copper);
    art.emitters.push_back({Effect::kGlint, {100, 160, 20}});
}

void Tavern(BuildingArt& art, const Materials& k, int level) {
    Model& m = art.model;
    const float height = 30.0f + 10 * static_cast<float>(level);
    AddHouse(m, k,
             {{60, 70, 0},
              {170.0f + 10 * static_cast<float>(level), 150, height},
              30,
              true,
              level >= 3 ? k.plaster : k.planks,
              level >= 2 ? k.tiles : k.thatch,
              k.planks,
              2});
    // The chimney ends 40 above the eaves, 10 above the ridge.
    art.emitters.push_back(
        {Effect::kSmoke, AddChimney(m, k, {80, 82, height}, height + 40, k.stone)});
    // The sign.
    m.Stick({58, 160, 30}, {40, 160, 30}, 2, k.wood_dark);
    m.Box({38, 158, 18}, {46, 162, 28}, k.gold, k.gold);
    for (int i = 0; i < 3; ++i)
        AddBarrel(m, k, {90.0f + 14 * static_cast<float>(i), 166, 0});
    if (level >= 3)
        AddHouse(m, k,
                 {{180, 160, 0}, {230, 210, 26}, 18, false, k.planks, k.shingles, k.planks, 0});
    // A point on the ridge: the house spans y 70 to 150, so the ridge is at y 110, and it lies 30
    // above the eaves.
    art.emitters.push_back({Effect::kBirds, {110, 110, height + 30}});
}

void Church(BuildingArt& art, const Materials& k, int level) {
    Model& m = art.model;
    // One tile: a nave, and a steeple that rises with the level.
    const float height = 22.0f + 6 * static_cast<float>(level);
    AddHouse(m, k,
             {{22, 40, 0},
              {92, 84, height},
              20,
              true,
              level >= 3 ? k.stone : k.plaster,
              level >= 2 ? k.slate : k.shingles,
              level >= 3 ? k.stone : k.plaster,
              2});
    // Wall height of the steeple, 52 at level 1 and 106 at level 4.
    const float tower = 34.0f + 18 * static_cast<float>(level);
    AddSquareTower(m, {90, 46, 0}, {112, 78, tower}, 20.0f + 10 * static_cast<float>(level),
                   level >= 3 ? k.stone : k.plaster, level >= 2 ? k.slate : k.shingles);
    // Repeats the spire height given to AddSquareTower, 20 + 10 * level, because the cross stands
    // on the tip: 52 + 30 = 82 at level 1. The two sums must change together. (101, 62) is the
    // middle of the steeple.
    const float top = tower + 20 + 10 * static_cast<float>(level);
    m.Stick({101, 62, top}, {101, 62, top + 12}, 2, k.gold);
    m.Stick({101, 57, top + 8}, {101, 67, top + 8}, 2, k.gold);
    if (level >= 4) {
        AddTower(m, {24, 92, 0}, 9, 40, 20, k.stone, k.slate);
        AddTower(m, {24, 30, 0}, 9, 40, 20, k.stone, k.slate);
    }
    art.emitters.push_back({Effect::kDoves, {101, 62, tower}});
}

// There is a single design, so the level is ignored.
void Academy(BuildingArt& art, const Materials& k, int) {
    Model& m = art.model;
    m.Box({24, 30, 0}, {104, 96, 6}, k.stone, k.stone);
    AddHouse(m, k, {{30, 36, 6}, {98, 82, 40}, 14, true, k.plaster, k.slate, k.plaster, 2, false});
    // The column tops at 40 meet the beam from 40 to 44, which in turn carries the gable from 44
    // to 56.
    for (int i = 0; i < 4; ++i)
        m.Prism({36.0f + 20 * static_cast<float>(i), 90, 6}, 3, 6, 40, 8, k.plaster, k.plaster);
    m.Box({30, 84, 40}, {98, 96, 44}, k.plaster, k.plaster);
    m.Gable({30, 84, 0}, {98, 96, 0}, 44, 56, false, k.slate, k.plaster);
    // Starts at 54, the ridge of the main roof at 40 + 14, and above the middle of the house, so
    // the turret stands on the ridge.
    m.Prism({64, 59, 54}, 8, 54, 66, 8, k.plaster, -1);
    m.Cone({64, 59, 0}, 10, 66, 80, 8, k.copper);
    art.emitters.push_back({Effect::kGlint, {64, 59, 80}});
}

// ---- the native nation's buildings ----

void Lodge(BuildingArt& art, const Materials& k, int level) {
    Model& m = art.model;
    AddLonghouse(m, k, {50, 80, 0}, {200.0f, 150.0f, 44.0f + 8 * static_cast<float>(level)});
    if (level >= 2) {
        AddTotem(m, k, {60, 190, 0}, 70);
        AddTipi(m, k, {190, 190, 0}, 22, 56, k.hide);
    }
    AddFirePit(m, k, {120, 190, 0});
    // Close to the crest of the long house's vault: 58 against 58.4 at level 1.
    art.emitters.push_back({Effect::kSmoke, {125, 115, 50.0f + 8 * static_cast<float>(level)}});
    art.emitters.push_back({Effect::kFire, {120, 190, 4}});
}

void SacredGround(BuildingArt& art, const Materials& k, int level) {
    Model& m = art.model;
    AddTotem(m, k, {64, 60, 0}, 56.0f + 14 * static_cast<float>(level));
    for (int i = 0; i < 6; ++i) {
        float c, s;
        // Six even steps are taken as the even points of 12, because CirclePoint wants a multiple
        // of 4 and 6 is not one.
        CirclePoint(2 * i, 12, &c, &s);
        m.Box({64 + 38 * c - 4, 60 + 38 * s - 4, 0}, {64 + 38 * c + 4, 60 + 38 * s + 4, 14},
              k.stone, k.stone);
    }
    AddFirePit(m, k, {64, 96, 0});
    art.emitters.push_back({Effect::kFire, {64, 96, 4}});
    art.emitters.push_back({level >= 2 ? Effect::kBlood : Effect::kSmoke, {64, 96, 8}});
}

void CraftTent(BuildingArt& art, const Materials& k, int level) {
    Model& m = art.model;
    AddTipi(m, k, {110, 110, 0}, 30, 70, k.hide);
    if (level >= 2) AddTipi(m, k, {170, 80, 0}, 24, 58, k.hide_dark);
    // A drying frame with a hide.
    m.Stick({60, 170, 0}, {60, 170, 40}, 3, k.wood_dark);
    m.Stick({110, 170, 0}, {110, 170, 40}, 3, k.wood_dark);
    m.Stick({58, 170, 40}, {112, 170, 40}, 3, k.wood_dark);
    m.Quad({64, 171, 38}, {106, 171, 38}, {104, 171, 8}, {66, 171, 8}, k.hide_dark);
    AddFirePit(m, k, {160, 170, 0});
    art.emitters.push_back({Effect::kSmoke, {160, 170, 8}});
}

void Landing(BuildingArt& art, const Materials& k, int level) {
    Model& m = art.model;
    AddCanoe(m, k, {110, 190, 0}, 90, true);
    if (level >= 2) AddCanoe(m, k, {120, 220, 0}, 100, true);
    for (int i = 0; i < 3; ++i)
        m.Stick({60.0f + 30 * static_cast<float>(i), 110, 0},
                {60.0f + 30 * static_cast<float>(i), 110, 44}, 3, k.wood_dark);
    m.Stick({58, 110, 42}, {122, 110, 42}, 3, k.wood_dark);
    m.Quad({64, 111, 40}, {116, 111, 40}, {116, 111, 18}, {64, 111, 18}, k.hide);
    AddWigwam(m, k, {170, 100, 0}, 26, 46);
    art.emitters.push_back({Effect::kSplash, {110, 200, 0}});
}

void CornField(BuildingArt& art, const Materials& k, int level) {
    Model& m = art.model;
    const float size = 120.0f + 40 * static_cast<float>(level);
    AddField(m, k.corn, {30, 60, 0}, {30 + size * 0.8f, 60 + size * 0.7f, 0});
    // Stalks stand on a grid that starts 10 inside the west and north edges. The loop ends repeat
    // the field's own corner, so they must follow its size: 128 by 112 units at level 1.
    for (float x = 40; x < 30 + size * 0.8f; x += 16)
        for (float y = 70; y < 60 + size * 0.7f; y += 20)
            m.Stick({x, y, 0}, {x, y, 18}, 3, k.crops);
    AddWigwam(m, k, {200, 200, 0}, 20, 36);
    art.emitters.push_back({Effect::kBirds, {100, 120, 20}});
}

void DiggingSite(BuildingArt& art, const Materials& k, int level) {
    Model& m = art.model;
    m.Pyramid({60, 60, 0}, {190, 160, 0}, 0, 34.0f + 6 * static_cast<float>(level), k.earth);
    // As in Mine, the opening reaches beyond the foot of the mound, here 10 units past y 160.
    m.Box({110, 150, 0}, {140, 170, 14}, k.dark, k.dark);
    for (int i = 0; i < 3; ++i)
        m.Prism({80.0f + 20 * static_cast<float>(i), 190, 0}, 6, 0, 10, 8, k.straw, k.rock);
    AddTipi(m, k, {200, 110, 0}, 20, 48, k.hide);
    art.emitters.push_back({Effect::kDust, {125, 170, 4}});
}

void WoodCamp(BuildingArt& art, const Materials& k, int level) {
    Model& m = art.model;
    // Three rows, 6 logs, at level 1; four rows, 10 logs, at level 2.
    AddLogPile(m, k, {60, 150, 0}, 60, 2 + level);
    AddTipi(m, k, {150, 90, 0}, 26, 60, k.hide);
    AddTree(m, k, {60, 70, 0}, 50);
    AddTree(m, k, {90, 50, 0}, 44);
    art.emitters.push_back({Effect::kDust, {90, 150, 10}});
}

void Stockade(BuildingArt& art, const Materials& k, int level) {
    Model& m = art.model;
    AddPalisade(m, k, {40, 40, 0}, {216, 216, 0}, 34.0f + 8 * static_cast<float>(level), 10);
    AddWigwam(m, k, {128, 120, 0}, 30, 50);
    AddTotem(m, k, {80, 170, 0}, 56);
    // The peak of the wigwam: 50 is the height given to AddWigwam above.
    art.emitters.push_back({Effect::kSmoke, {128, 120, 50}});
}

void FireCircle(BuildingArt& art, const Materials& k, int level) {
    Model& m = art.model;
    AddFirePit(m, k, {128, 150, 0});
    for (int i = 0; i < 4; ++i) {
        float c, s;
        CirclePoint(i * 2 + 1, 8, &c, &s);
        // Each log lies along the tangent, since (-s, c) is (c, s) turned by a quarter, so its
        // side is to the fire. The odd points of 8 put the logs on the diagonals.
        m.Stick({128 + 34 * c, 150 + 34 * s, 4}, {128 + 34 * c - 12 * s, 150 + 34 * s + 12 * c, 4},
                6, k.logs);
    }
    AddWigwam(m, k, {110, 70, 0}, 30, 50);
    if (level >= 2) AddTipi(m, k, {190, 90, 0}, 24, 56, k.hide);
    art.emitters.push_back({Effect::kFire, {128, 150, 4}});
}

void TradingGround(BuildingArt& art, const Materials& k, int level) {
    Model& m = art.model;
    const int blankets[] = {k.cloth_red, k.cloth_blue, k.hide, k.gold};
    // Three blankets at level 1 and four at level 2, two to a row; the fourth lies at (120, 180).
    for (int i = 0; i < 2 + level; ++i) {
        const float x = 50 + static_cast<float>(i % 2) * 70;
        const float y = 130 + static_cast<float>(i / 2) * 50;
        m.Box({x, y, 0}, {x + 44, y + 30, 2}, blankets[i % 4], blankets[i % 4]);
        m.Prism({x + 12, y + 14, 2}, 5, 2, 12, 8, k.straw, k.corn);
    }
    AddTipi(m, k, {170, 80, 0}, 28, 66, k.hide);
    art.emitters.push_back({Effect::kGlint, {90, 150, 8}});
}

void MedicineLodge(BuildingArt& art, const Materials& k, int) {
    Model& m = art.model;
    AddWigwam(m, k, {64, 60, 0}, 30, 56);
    AddTotem(m, k, {100, 100, 0}, 46);
    art.emitters.push_back({Effect::kSmoke, {64, 60, 56}});
}

void Village(BuildingArt& art, const Materials& k, int) {
    Model& m = art.model;
    const Vec3 tipis[] = {{70, 70, 0}, {150, 60, 0}, {200, 120, 0}, {60, 150, 0}, {150, 190, 0}};
    for (size_t i = 0; i < std::size(tipis); ++i)
        AddTipi(m, k, tipis[i], 24, 62, i % 2 == 0 ? k.hide : k.hide_dark);
    AddWigwam(m, k, {110, 130, 0}, 30, 48);
    AddFirePit(m, k, {160, 140, 0});
    AddTotem(m, k, {90, 200, 0}, 50);
    art.emitters.push_back({Effect::kFire, {160, 140, 4}});
    art.emitters.push_back({Effect::kSmoke, {110, 130, 48}});
}

// A builder with the level to call it with. Its place in the table plus one is the building's
// sprite number.
struct BuildingSlot {
    Builder build;
    int level;
};

// The 63 building sprites in index order.
std::vector<BuildingSlot> BuildingSlots() {
    std::vector<BuildingSlot> slots(kBuildingSprites);
    // first is a sprite number counted from 1, and so is l, hence the - 2: four(5, Church) fills
    // slots 4 to 7 with levels 1 to 4.
    auto four = [&](int first, Builder b) {
        for (int l = 1; l <= 4; ++l)
            slots[static_cast<size_t>(first + l - 2)] = {b, l};
    };
    auto two = [&](int first, Builder b) {
        for (int l = 1; l <= 2; ++l)
            slots[static_cast<size_t>(first + l - 2)] = {b, l};
    };
    // The first numbers must agree with the tables in BuildingIndex, by which the animations find
    // their building again.
    four(1, CityCenter);
    four(5, Church);
    four(9, Workshop);
    four(13, Dock);
    four(17, Farm);
    four(21, Sawmill);
    four(25, Fort);
    four(29, Tavern);
    four(33, Mine);
    four(37, Market);
    // A building with one level is set directly, so slot 40 is sprite 41. Each slot must be
    // filled, because calling an empty std::function throws.
    slots[40] = {Academy, 1};
    two(42, Lodge);
    two(44, SacredGround);
    two(46, CraftTent);
    two(48, Landing);
    two(50, CornField);
    two(52, WoodCamp);
    two(54, Stockade);
    two(56, FireCircle);
    two(58, DiggingSite);
    two(60, TradingGround);
    slots[61] = {MedicineLodge, 1};
    slots[62] = {Village, 1};
    return slots;
}

// Builds the model and emitters of one slot from scratch. It runs for each size level and again
// for each animation; the builders depend on nothing but the level, so the emitters fit the sprite
// drawn earlier.
BuildingArt MakeBuilding(const BuildingSlot& slot) {
    BuildingArt art;
    // Must come before the builder, whose triangles refer to these materials by index.
    const Materials k = AddMaterials(art.model);
    slot.build(art, k, slot.level);
    return art;
}

// ---- ships ----

// The direction facing f points along, as a turn of the model's +x axis:
// facing f is the map heading 32 + 32 f, an eighth of a turn from +x times
// (f - 1).
void FacingTurn(int facing, float* c, float* s) {
    // Facing 4 is point 3 of 8, along -x and +y, which projects straight down the screen, toward
    // the viewer. Facing 0 asks for point -1, so CirclePoint has to accept a negative k.
    CirclePoint(facing - 1, 8, c, s);
}

// MakeShip derives the other measures from length. canoe chooses bark, a narrow beam and low
// sides, and leaves out the bowsprit. With masts 0, square_sails has no effect.
struct ShipSpec {
    float length;
    int masts;
    bool square_sails;
    bool castle;
    bool canoe;
    int paddlers;
};

void AddHull(Model& m, const Materials& k, float length, float beam, float freeboard, bool canoe) {
    const int hull = canoe ? k.bark : k.planks;
    const float half = length / 2;
    const float b = beam / 2;
    // The deck's outline: a pointed bow (+x), a square stern.
    const Vec3 deck[] = {{half, 0, freeboard},
                         {half * 0.55f, b, freeboard},
                         {-half * 0.8f, b * 0.9f, freeboard},
                         {-half, b * 0.6f, freeboard},
                         {-half, -b * 0.6f, freeboard},
                         {-half * 0.8f, -b * 0.9f, freeboard},
                         {half * 0.55f, -b, freeboard}};
    const int n = static_cast<int>(std::size(deck));
    for (int i = 0; i < n; ++i) {
        const Vec3 a = deck[i];
        // The remainder joins the last point to the first, which closes the hull all round.
        const Vec3 c = deck[(i + 1) % n];
        // Down to the keel line at the waterline.
        const Vec3 ka{a.x * 0.85f, a.y * 0.3f, 0};
        const Vec3 kc{c.x * 0.85f, c.y * 0.3f, 0};
        m.Quad(a, c, kc, ka, hull);
    }
    // A fan from the bow fills the deck with 5 triangles. It relies on the outline being convex; a
    // hollow in it would be covered over.
    for (int i = 1; i + 1 < n; ++i)
        m.Tri(deck[0], deck[i], deck[i + 1], canoe ? k.hide_dark : k.planks);
    if (!canoe) {
        // A dark stripe of gun ports along each side.
        for (const float side : {1.0f, -1.0f}) {
            // The added 0.5 moves the stripe outward. The hull draws in toward the keel, so below
            // the deck the stripe stays clear of the planks.
            const float y0 = side * (b * 0.98f + 0.5f);
            const float y1 = side * (b * 0.9f + 0.5f);
            m.Quad({half * 0.45f, y0, freeboard * 0.75f}, {-half * 0.75f, y1, freeboard * 0.75f},
                   {-half * 0.75f, y1, freeboard * 0.6f}, {half * 0.45f, y0, freeboard * 0.6f},
                   k.wood_dark);
        }
    }
}

// A square sail across the ship at x, from z0 to z1, bellied forward.
void AddSquareSail(Model& m, int material, float x, float width, float z0, float z1) {
    const float w = width / 2;
    // The two quads share a middle edge pushed toward the bow by 15% of the sail's height, which
    // makes the bulge: 7.5 for a sail 50 high.
    const float belly = (z1 - z0) * 0.15f;
    const float zm = (z0 + z1) / 2;
    m.Quad({x, -w, z1}, {x, w, z1}, {x + belly, w * 0.95f, zm}, {x + belly, -w * 0.95f, zm},
           material);
    m.Quad({x + belly, -w * 0.95f, zm}, {x + belly, w * 0.95f, zm}, {x, w * 0.9f, z0},
           {x, -w * 0.9f, z0}, material);
}

// A fore-and-aft sail along the ship, behind the mast at x.
void AddLateenSail(Model& m, int material, float x, float length, float z0, float z1) {
    // The lower aft corner is 3 units to the side, so the sail keeps some width on screen when the
    // ship points straight toward the viewer or away.
    m.Tri({x, 0, z1}, {x, 0, z0}, {x - length, 3, z0}, material);
}

// Builds a ship with its bow to +x and its waterline at z 0, the pose from which FacingTurn's
// turns are counted. A hull of length 110 gets a beam of 33 and a freeboard of 13.2.
Model MakeShip(const ShipSpec& spec) {
    Model m;
    const Materials k = AddMaterials(m);
    const float beam = spec.length * (spec.canoe ? 0.16f : 0.3f);
    const float freeboard = spec.canoe ? 8 : spec.length * 0.12f;
    AddHull(m, k, spec.length, beam, freeboard, spec.canoe);
    const float half = spec.length / 2;
    if (spec.castle) {
        m.Box({-half, -beam * 0.3f, freeboard}, {-half * 0.6f, beam * 0.3f, freeboard + 16},
              k.planks, k.planks);
        m.Box({half * 0.35f, -beam * 0.25f, freeboard}, {half * 0.6f, beam * 0.25f, freeboard + 9},
              k.planks, k.planks);
    }
    for (int i = 0; i < spec.paddlers; ++i) {
        // Spreads the paddlers evenly over 80% of the length: with length 120 and five of them, x
        // is 26.4, 7.2, -12, -31.2 and -50.4.
        const float x = half * 0.6f - spec.length * 0.8f * (static_cast<float>(i) + 0.5f) /
                                          static_cast<float>(spec.paddlers);
        m.Box({x - 3, -3, freeboard}, {x + 3, 3, freeboard + 12}, k.hide_dark, k.hide_dark);
        m.Prism({x, 0, 0}, 3, freeboard + 12, freeboard + 18, 4, k.hide, k.dark);
        m.Stick({x, -beam * 0.9f, 0}, {x + 2, beam * 0.6f, freeboard + 10}, 1.5f, k.wood_dark);
    }
    // Leaves before masts, sails and bowsprit; of the ships below only the small canoe has no
    // mast.
    if (spec.masts == 0) return m;
    const float mast_height = spec.length * (spec.canoe ? 0.45f : 0.85f);
    for (int i = 0; i < spec.masts; ++i) {
        // A single mast is a case of its own because the spacing divides by masts - 1. Several
        // masts run from 0.45 of the half length back over 70% of the length: for length 180 and
        // three masts, x is 40.5, -22.5 and -85.5.
        const float x = spec.masts == 1
                            ? half * 0.1f
                            : half * 0.45f - spec.length * 0.7f * static_cast<float>(i) /
                                                 static_cast<float>(spec.masts - 1);
        // Of three masts the foremost is a tenth shorter: 137.7 against 153 on a hull of 180.
        const float height = mast_height * (i == 0 && spec.masts == 3 ? 0.9f : 1.0f);
        m.Stick({x, 0, freeboard}, {x, 0, freeboard + height}, 3, k.wood_dark);
        if (spec.square_sails) {
            AddSquareSail(m, k.cloth, x, beam * 1.6f, freeboard + height * 0.35f,
                          freeboard + height * 0.68f);
            AddSquareSail(m, k.cloth, x, beam * 1.25f, freeboard + height * 0.72f,
                          freeboard + height * 0.95f);
        } else {
            AddLateenSail(m, k.cloth, x, spec.length * 0.4f, freeboard + 10,
                          freeboard + height * 0.95f);
        }
    }
    if (!spec.canoe) {
        // The bowsprit.
        m.Stick({half, 0, freeboard}, {half + spec.length * 0.18f, 0, freeboard + 14}, 2,
                k.wood_dark);
    }
    return m;
}

// Group 40: six ships in eight facings each.
std::vector<Model> ShipModels() {
    // The order sets the sprite numbers: ship i in facing f is sprite 8 * i + f + 1 at each level,
    // so a ship added anywhere but at the end renumbers those after it.
    const ShipSpec specs[] = {
        {110, 1, false, false, false, 0},  // sloop
        {130, 2, false, true, false, 0},   // caravel
        {150, 2, true, false, false, 0},   // brig
        {180, 3, true, true, false, 0},    // galleon
        {80, 0, false, false, true, 2},    // canoe
        {120, 1, false, false, true, 5},   // war canoe
    };
    std::vector<Model> models;
    for (const ShipSpec& spec : specs) {
        const Model ship = MakeShip(spec);
        for (int facing = 0; facing < 8; ++facing) {
            float c, s;
            FacingTurn(facing, &c, &s);
            Model turned;
            turned.Add(ship, c, s, {});
            models.push_back(std::move(turned));
        }
    }
    return models;
}

// ---- units ----

enum class Family { kScout, kColonist, kSoldier, kLeader };

// Material indices of a person's parts, in the model being built. native replaces the hat with a
// headband and a feather, and hat is then not read.
struct Figure {
    int coat, trousers, skin, hat;
    bool native;
};

// A walking figure facing +x at stride phase (-1..1; 0 standing).
void AddFigure(Model& m, const Materials& k, const Figure& f, float stride, Vec3 at, bool seated) {
    const float leg = 28;
    // at is the feet of a standing figure but the seat of a seated one. Standing at z 0 the hip is
    // at 28 and the coat ends at 52; seated at 48 they are at 48 and 72.
    const float hip = seated ? at.z : at.z + leg;
    if (!seated) {
        for (int side = -1; side <= 1; side += 2) {
            // The sides have opposite signs, so one leg goes forward as the other goes back, 7
            // units each at stride 1. The hip end moves by only 30% of that, and the forward foot
            // is lifted by 2.
            const float swing = stride * 7 * static_cast<float>(side);
            m.Stick({at.x + swing * 0.3f, at.y + 4.5f * side, hip},
                    {at.x + swing, at.y + 4.5f * side, at.z + (swing > 0 ? 2.0f : 0.0f)}, 6.5f,
                    f.trousers);
        }
    } else {
        for (int side = -1; side <= 1; side += 2)
            m.Stick({at.x + 3, at.y + 8.0f * side, hip}, {at.x + 6, at.y + 10.0f * side, hip - 20},
                    6, f.trousers);
    }
    const float chest = hip + 24;
    m.Box({at.x - 5, at.y - 8, hip}, {at.x + 5, at.y + 8, chest}, f.coat, f.coat);
    for (int side = -1; side <= 1; side += 2) {
        // Opposite in sign to the leg on the same side, as people walk. At stride 0 the arms do
        // not swing.
        const float swing = -stride * 6 * static_cast<float>(side);
        m.Stick({at.x, at.y + 10.0f * side, chest - 2},
                {at.x + swing, at.y + 11.0f * side, chest - 20}, 4.5f, f.coat);
    }
    m.Prism({at.x, at.y, 0}, 5.5f, chest, chest + 11, 8, f.skin, f.skin);
    if (f.native) {
        // A headband with a feather.
        m.Prism({at.x, at.y, 0}, 6, chest + 6, chest + 8, 8, k.cloth_red, -1);
        m.Stick({at.x - 4, at.y, chest + 8}, {at.x - 7, at.y, chest + 20}, 2.5f, k.cloth);
    } else {
        m.Prism({at.x, at.y, 0}, 9, chest + 10, chest + 11.5f, 8, f.hat, f.hat);
        m.Prism({at.x, at.y, 0}, 5.5f, chest + 11.5f, chest + 17, 8, f.hat, f.hat);
    }
}

// Builds a horse facing +x with its hooves at z 0 and its back at 48, the height at which MakeUnit
// seats the rider.
void AddHorse(Model& m, const Materials& k, float stride, int coat) {
    m.Box({-22, -7, 30}, {22, 7, 48}, coat, coat);
    for (int i = 0; i < 4; ++i) {
        const float x = i < 2 ? 16.0f : -16.0f;
        const float y = i % 2 == 0 ? -5.0f : 5.0f;
        // Legs 0 and 1 are in front and even legs on the -y side, so 0 and 3 are a diagonal pair
        // that swings against 1 and 2, as in a trot.
        const float swing = stride * 8 * ((i == 0 || i == 3) ? 1.0f : -1.0f);
        m.Stick({x, y, 32}, {x + swing, y, 0}, 5, coat);
    }
    m.Stick({20, 0, 44}, {32, 0, 62}, 9, coat);
    m.Box({30, -4, 58}, {44, 4, 66}, coat, coat);
    m.Stick({-22, 0, 44}, {-30, 0, 26}, 3, k.wood_dark);
}

// Builds one pose of a unit facing +x. The tools are placed by fixed coordinates that fit the
// figure's fixed size, so a change in AddFigure's proportions has to be carried over here.
Model MakeUnit(Family family, bool native, float stride) {
    Model m;
    const Materials k = AddMaterials(m);
    const int skin = m.AddMaterial(Mat(ramp::kSkin, native ? 0.3f : 0.45f, native ? 0.78f : 0.95f));
    const int green = m.AddMaterial(Mat(ramp::kForest, 0.25f, 0.7f, Pattern::kCloth));
    const int blue = m.AddMaterial(Mat(ramp::kBlue, 0.15f, 0.6f, Pattern::kCloth));
    const int brown = m.AddMaterial(Mat(ramp::kEarth, 0.25f, 0.65f, Pattern::kCloth));
    const int black = m.AddMaterial(Mat(ramp::kRock, 0.0f, 0.2f));
    const int white = m.AddMaterial(Mat(ramp::kSnow, 0.4f, 0.95f));
    const int horse = m.AddMaterial(Mat(ramp::kWood, 0.35f, 0.8f));
    switch (family) {
        case Family::kScout:
            if (native) {
                // The stride reaches 1.3 here, so this scout takes longer steps than the other
                // walkers.
                AddFigure(m, k, {skin, k.hide_dark, skin, black, true}, stride * 1.3f, {}, false);
                m.Stick({4, 11, 46}, {18, 11, 66}, 2, k.wood_dark);  // a bow
            } else {
                // The horse takes the stride; the rider below sits still, with a stride of 0.
                AddHorse(m, k, stride, horse);
                AddFigure(m, k, {green, brown, skin, brown, false}, 0, {-2, 0, 48}, true);
            }
            break;
        case Family::kColonist:
            if (native) {
                AddFigure(m, k, {k.hide, k.hide_dark, skin, black, true}, stride, {}, false);
                m.Box({-12, -6, 34}, {-5, 6, 52}, k.cloth_red, k.cloth_red);  // a bundle
            } else {
                AddFigure(m, k, {brown, k.hide_dark, skin, k.straw, false}, stride, {}, false);
                m.Box({-13, -6, 32}, {-5, 6, 52}, k.hide, k.hide);       // a pack
                m.Stick({2, 10, 50}, {-10, 12, 72}, 2.5f, k.wood_dark);  // a spade
            }
            break;
        case Family::kSoldier:
            if (native) {
                AddFigure(m, k, {skin, k.hide_dark, skin, black, true}, stride, {}, false);
                m.Stick({6, -11, 20}, {8, -11, 82}, 2.5f, k.wood_dark);  // a spear
                m.Cone({8, -11, 0}, 2.5f, 82, 90, 4, k.metal);
            } else {
                AddFigure(m, k, {blue, white, skin, black, false}, stride, {}, false);
                m.Stick({4, 11, 28}, {4, 11, 84}, 3, k.wood_dark);  // a musket
                m.Stick({4, 11, 84}, {4, 11, 94}, 1.2f, k.metal);
                m.Box({-5, -8, 44}, {5, 8, 46}, white, white);  // the belts
            }
            break;
        case Family::kLeader:
            if (native) {
                AddFigure(m, k, {k.cloth_red, k.hide_dark, skin, black, true}, stride, {}, false);
                // A headdress of feathers down the back.
                m.Stick({-3, 0, 66}, {-12, 0, 40}, 6, k.cloth);
                m.Cone({0, 0, 0}, 8, 62, 72, 8, k.cloth);
                m.Stick({6, 11, 20}, {8, 11, 80}, 2.5f, k.wood_dark);
            } else {
                AddHorse(m, k, stride, black);
                AddFigure(m, k, {blue, white, skin, black, false}, 0, {-2, 0, 48}, true);
                m.Stick({-2, 0, 100}, {-6, 0, 110}, 3, k.cloth_red);  // a plume
                m.Stick({4, 12, 70}, {20, 14, 86}, 1.5f, k.metal);    // a sword
            }
            break;
    }
    return m;
}

// The 33 frames of a family: standing toward the viewer, then the walk of
// each facing.
std::vector<Model> UnitModels(Family family, bool native) {
    std::vector<Model> models;
    const float strides[kWalkFrames] = {1, 0, -1, 0};
    auto turned = [](const Model& model, int facing) {
        float c, s;
        FacingTurn(facing, &c, &s);
        Model out;
        out.Add(model, c, s, {});
        return out;
    };
    // Riders stand turned a little aside, so the horse shows.
    const bool mounted = !native && (family == Family::kScout || family == Family::kLeader);
    // Facing 4 looks straight at the viewer and 5 an eighth of a turn past that, along -x. The
    // test for mounted must name the same cases in which MakeUnit adds a horse.
    models.push_back(turned(MakeUnit(family, native, 0), mounted ? 5 : 4));
    for (int facing = 0; facing < 8; ++facing) {
        for (int frame = 0; frame < kWalkFrames; ++frame) {
            // Odd frames are the passing steps. They use 0.3 and -0.3 in place of the table's 0,
            // so that the two are not the same picture: the cycle is 1, 0.3, -1, -0.3.
            const float stride =
                frame % 2 == 1 ? 0.3f * (frame == 1 ? 1.0f : -1.0f) : strides[frame];
            models.push_back(turned(MakeUnit(family, native, stride), facing));
        }
    }
    return models;
}

// ---- flags ----

struct FlagColours {
    Ramp field;
    Ramp band;
};

// A colour's row decides its sprite numbers and its sequence in AddFlags, so the rows must keep
// their order.
constexpr FlagColours kFlagColourTable[kFlagColours] = {
    {ramp::kRed, ramp::kSnow},   {ramp::kSky, ramp::kSnow},    {ramp::kBlue, ramp::kGold},
    {ramp::kSnow, ramp::kRed},   {ramp::kRock, ramp::kGold},   {ramp::kGold, ramp::kBlue},
    {ramp::kGrass, ramp::kSnow}, {ramp::kPurple, ramp::kGold}, {ramp::kOrange, ramp::kSnow},
    {ramp::kEarth, ramp::kRed},  {ramp::kTeal, ramp::kSnow},
};

// Builds one frame of a waving flag out of four upright strips of cloth, each cut into three
// stripes with band in the middle.
Model MakeFlag(int colour, int frame) {
    Model m;
    const Materials k = AddMaterials(m);
    const FlagColours& c = kFlagColourTable[colour];
    const int field = m.AddMaterial(Mat(c.field, 0.45f, 0.9f));
    const int band = m.AddMaterial(Mat(c.band, 0.45f, 0.95f));
    constexpr float kPole = 22;
    constexpr float kLength = 24;
    constexpr float kDrop = 14;
    m.Stick({0, 0, 0}, {0, 0, kPole + 2}, 2, k.wood_dark);
    // Along the screen's horizontal (+x + y), waving across it.
    const float h = std::sqrt(0.5f);
    constexpr int kStrips = 4;
    for (int i = 0; i < kStrips; ++i) {
        auto wave = [frame](int strip) {
            float cw, sw;
            // The phase moves an eighth of a turn for each strip and a quarter for each frame, so
            // after four frames the wave is back where it began.
            CirclePoint(strip * 2 + frame * 4, 16, &cw, &sw);
            // The factor strip / kStrips is 0 at the pole, where the cloth must stay fixed, and 1
            // at the free edge, which swings by up to 2.2.
            return sw * 2.2f * static_cast<float>(strip) / kStrips;
        };
        const float t0 = kLength * static_cast<float>(i) / kStrips;
        const float t1 = kLength * static_cast<float>(i + 1) / kStrips;
        const float w0 = wave(i), w1 = wave(i + 1);
        // t runs along (1, 1) and the wave across it along (-1, 1), which is vertical on screen,
        // so it shows as a ripple up and down. The w1 of one strip is the w0 of the next, so the
        // strips join without cracks.
        const Vec3 a0{t0 * h - w0 * h, t0 * h + w0 * h, kPole};
        const Vec3 a1{t1 * h - w1 * h, t1 * h + w1 * h, kPole};
        const Vec3 d{0, 0, -kDrop};
        const Vec3 third{0, 0, -kDrop / 3};
        m.Quad(a0, a1, a1 + third, a0 + third, field);
        m.Quad(a0 + third, a1 + third, a1 + third * 2, a0 + third * 2, band);
        m.Quad(a0 + third * 2, a1 + third * 2, a1 + d, a0 + d, field);
    }
    return m;
}

// ---- the animations' particles (group 39) ----

enum Particle {
    // Sprite numbers in the animation group, counted from 1. They must match the order in which
    // Particles pushes its sprites, because EmitFrame names particles by these values.
    kSmokeSmall = 1,  // 1..4 smoke of growing size
    kSpark = 5,       // 5, 6
    kBird = 7,        // 7 wings up, 8 down
    kSplashDrop = 9,  // 9, 10
    kFlame = 11,      // 11..13
    kDustPuff = 14,   // 14, 15
    kDove = 16,       // 16, 17
    kGlintStar = 18,
    kBloodSpark = 19,
    kParticleCount = 19,
};

// A round puff of radius r in the ramp, lit from the upper left.
Sprite Puff(int r, Ramp ramp, float dark, float light) {
    Sprite s;
    s.image = IndexedImage(2 * r + 1, 2 * r + 1);
    for (int y = -r; y <= r; ++y) {
        for (int x = -r; x <= r; ++x) {
            // The squared distance avoids a root. In the ring beyond radius r - 1 a pixel is
            // dropped when two bits of the hash are 0, about one in four; r is the seed, so each
            // size has its own fixed edge.
            const int d2 = x * x + y * y;
            if (d2 > r * r) continue;
            // Ragged rim.
            if (d2 > (r - 1) * (r - 1) && (HashPoint(x, y, static_cast<uint32_t>(r)) & 3) == 0)
                continue;
            // x + y is negative toward the upper left, so lit is above one half there: for r 3 it
            // is 0.81 at (-2, -2) and 0.19 at (2, 2).
            const float lit = 0.5f - (static_cast<float>(x + y) / static_cast<float>(4 * r + 1));
            s.image.Set(x + r, y + r, DitherRamp(ramp, dark + (light - dark) * lit, x + r, y + r));
        }
    }
    s.hot_x = r;
    s.hot_y = r;
    return s;
}

// A small shape drawn from rows of art: '#' dark, 'o' the colour, '+' light.
Sprite FromRows(std::initializer_list<const char*> rows, Ramp ramp) {
    Sprite s;
    const int h = static_cast<int>(rows.size());
    // The width comes from the first row alone, so there must be at least one row and the others
    // must be as long.
    const int w = static_cast<int>(std::string(*rows.begin()).size());
    s.image = IndexedImage(w, h);
    int y = 0;
    for (const char* row : rows) {
        for (int x = 0; row[x] != '\0'; ++x) {
            const char c = row[x];
            // A character other than these three, '.' in the shapes below, sets nothing.
            if (c == '#') s.image.Set(x, y, static_cast<uint8_t>(ramp.At(0)));
            if (c == 'o') s.image.Set(x, y, static_cast<uint8_t>(ramp.At(ramp.count / 2)));
            if (c == '+') s.image.Set(x, y, static_cast<uint8_t>(ramp.Last()));
        }
        ++y;
    }
    s.hot_x = w / 2;
    s.hot_y = h / 2;
    return s;
}

// Halves a sprite for the next level: a pixel of the four it covers that is
// drawn.
Sprite Halved(const Sprite& s) {
    Sprite out;
    const int w = std::max(1, (s.image.Width() + 1) / 2);
    const int h = std::max(1, (s.image.Height() + 1) / 2);
    out.image = IndexedImage(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            for (int d = 0; d < 4; ++d) {
                // d visits the upper two source pixels, then the lower two, and the first drawn
                // one wins. Lines one pixel wide survive this way, where taking a fixed corner
                // would lose parts of them.
                const int sx = 2 * x + (d & 1), sy = 2 * y + (d >> 1);
                // Colour 0 counts as not drawn; Contains guards the last column and row when the
                // size is odd, as 7 pixels become 4.
                if (!s.image.Contains(sx, sy) || s.image.At(sx, sy) == 0) continue;
                out.image.Set(x, y, s.image.At(sx, sy));
                break;
            }
    out.hot_x = s.hot_x / 2;
    out.hot_y = s.hot_y / 2;
    return out;
}

std::vector<Sprite> Particles() {
    std::vector<Sprite> p;
    for (int r : {3, 5, 7, 9})
        p.push_back(Puff(r, ramp::kRock, 0.55f, 0.98f));
    p.push_back(FromRows({".+.", "+o+", ".+."}, ramp::kGold));
    p.push_back(FromRows({"+.+", ".o.", "+.+"}, ramp::kOrange));
    p.push_back(FromRows({"#.....#", ".#...#.", "..#o#..", "...#..."}, ramp::kRock));
    p.push_back(FromRows({"...#...", "..#o#..", ".#...#.", "#.....#"}, ramp::kRock));
    p.push_back(FromRows({".+.", "+.+", "..."}, ramp::kSnow));
    p.push_back(FromRows({"+...+", ".+.+.", "..+.."}, ramp::kSnow));
    p.push_back(FromRows({"..+..", ".+o+.", ".ooo.", "#ooo#", ".#o#."}, ramp::kOrange));
    p.push_back(FromRows({".+...", "..+o.", ".oo+.", "#ooo#", ".#o#."}, ramp::kOrange));
    p.push_back(FromRows({"...+.", ".o+..", ".+oo.", "#ooo#", ".#o#."}, ramp::kOrange));
    p.push_back(Puff(4, ramp::kEarth, 0.35f, 0.8f));
    p.push_back(Puff(6, ramp::kEarth, 0.4f, 0.85f));
    p.push_back(FromRows({"+.....+", ".+...+.", "..+o+..", "...+..."}, ramp::kSnow));
    p.push_back(FromRows({"...+...", "..+o+..", ".+...+.", "+.....+"}, ramp::kSnow));
    p.push_back(
        FromRows({"...+...", "...+...", ".+.o.+.", "+++o+++", ".+.o.+.", "...+...", "...+..."},
                 ramp::kSnow));
    p.push_back(FromRows({"o.o", ".o.", "o.o"}, ramp::kRed));
    return p;
}

}  // namespace

namespace {

constexpr float kUnitHeightScale = 1.7f;
constexpr float kShipHeightScale = 1.2f;
// A multiple of the 2, 3 and 12 frames that wing beats, flames and the doves' circle take in
// EmitFrame, so those cycles close at the end of a sequence.
constexpr int kAnimationFrames = 12;

// The building sprite of a display type, level and nation, as the map shows
// it (the sprite table of the map objects): index 1..63.
int BuildingIndex(int type, int level, bool native) {
    // Indexed by type, 0 to 12; each entry is the sprite number of level 1. Types 3 and 4 share
    // one building.
    constexpr int kEuropean[13] = {1, 13, 17, 33, 33, 21, 9, 25, 37, 29, 5, 41, 63};
    constexpr int kNative[13] = {42, 48, 50, 58, 58, 52, 46, 54, 60, 56, 44, 62, 63};
    // Types 11 and 12 have one sprite each, so a higher level must not run on to the next number.
    if (type >= 11) level = 1;
    level = std::clamp(level, 1, 4);
    // Native buildings have two levels, and above that the European table is used. Type 1 at level
    // 2 is 48 + 1 = 49 for a native and 13 + 1 = 14 otherwise.
    return (native && level <= 2 ? kNative[type] : kEuropean[type]) + level - 1;
}

struct AnimationSlot {
    int type, level;
    bool native;
    int variant;
};

// Which building and variant each animation sequence 392..495 plays, by the
// animation tables of the map objects.
std::vector<std::pair<int, AnimationSlot>> AnimationSlots() {
    // The first sequence of each type and level; 0 means there is none.
    constexpr int kEuropean[13][4] = {
        {392, 394, 396, 398}, {416, 418, 420, 422}, {424, 426, 428, 430}, {456, 458, 460, 462},
        {456, 458, 460, 462}, {432, 434, 436, 438}, {408, 410, 412, 414}, {440, 442, 444, 446},
        {464, 466, 468, 470}, {448, 450, 452, 454}, {400, 402, 404, 406}, {472, 0, 0, 0},
        {494, 0, 0, 0}};
    constexpr int kNative[13][2] = {{473, 474}, {479, 480}, {481, 482}, {489, 490}, {489, 490},
                                    {483, 484}, {477, 478}, {485, 486}, {491, 492}, {487, 488},
                                    {475, 476}, {493, 0},   {494, 0}};
    std::vector<std::pair<int, AnimationSlot>> slots;
    for (int type = 0; type <= 12; ++type) {
        if (type == 4) continue;  // the mines share type 3's
        for (int level = 1; level <= 4; ++level) {
            const int first = kEuropean[type][level - 1];
            // Type 12 is left to the native table below, which lists the same sequence 494.
            if (first == 0 || type == 12) continue;
            // Variants take consecutive sequences: type 0 at level 1 gets 392 and 393.
            const int count = type == 11 ? 1 : 2;
            for (int v = 0; v < count; ++v)
                slots.push_back({first + v, {type, level, false, v}});
        }
        for (int level = 1; level <= 2; ++level) {
            const int first = kNative[type][level - 1];
            if (first == 0) continue;
            // The other way round from above: one variant each, but two for type 12, which fill
            // 494 and 495.
            const int count = type == 12 ? 2 : 1;
            for (int v = 0; v < count; ++v)
                slots.push_back({first + v, {type, level, true, v}});
        }
    }
    return slots;
}

uint32_t MakeParticleId(int index) {
    // The group goes in the upper 16 bits and the sprite's number within it in the lower 16.
    return (static_cast<uint32_t>(kAnimationGroup) << 16) | static_cast<uint32_t>(index);
}

// Projects a model point to the screen as RenderModel does at level 0, with (320, 240) as the
// place of the building's origin. The height scale must be the one AddBuildings uses, or smoke
// would start above or below its chimney. The point (120, 190, 4) lands at (630, 272).
SequenceElement ElementAt(int particle, Vec3 p) {
    const float sx = p.x + p.y;
    const float sy = (-p.x + p.y - p.z * kBuildingHeightScale) / 2;
    return SequenceElement{MakeParticleId(particle), static_cast<int16_t>(320 + std::lround(sx)),
                           static_cast<int16_t>(240 + std::lround(sy))};
}

// The particles of one emitter in frame t of an animation; path 0 or 1
// varies their way.
void EmitFrame(const Emitter& e, int t, int path, uint32_t seed, SequenceFrame& frame) {
    const float side = path == 0 ? 1.0f : -1.0f;
    switch (e.effect) {
        case Effect::kSmoke:
            for (int j = 0; j < 3; ++j) {
                // Three puffs start 4 frames apart and each lives for ages 0 to 8, growing every
                // second frame. In frame 9 the first is gone and the others have ages 5 and 1,
                // drawn as particles 3 and 1.
                const int age = t - 4 * j;
                if (age < 0 || age > 8) continue;
                const float a = static_cast<float>(age);
                frame.push_back(ElementAt(kSmokeSmall + std::min(3, age / 2),
                                          e.at + Vec3{a * 2 * side, -a, a * 5}));
            }
            break;
        case Effect::kSparks:
        case Effect::kBlood:
            for (int j = 0; j < 4; ++j) {
                // The offsets come from a hash of spark, frame and seed, so a rebuild gives the
                // same picture, while the sequence number as seed sets the animations apart. Even
                // hashes are dropped, about half of them.
                const uint32_t h = HashPoint(j, t, seed);
                if ((h & 1) == 0) continue;
                // x and y lie between -6 and 6 and z between t and t + 15, so the sparks climb as
                // the animation runs.
                const Vec3 off{static_cast<float>(h % 13) - 6,
                               static_cast<float>((h >> 4) % 13) - 6,
                               static_cast<float>((h >> 8) % 16) + static_cast<float>(t)};
                frame.push_back(ElementAt(
                    e.effect == Effect::kBlood ? kBloodSpark : kSpark + (t + j) % 2, e.at + off));
            }
            break;
        case Effect::kBirds:
        case Effect::kDoves:
            for (int j = 0; j < 2; ++j) {
                const float a = static_cast<float>(t);
                Vec3 at = e.at + Vec3{a * 6 * side + 8 * static_cast<float>(j), -a * 3,
                                      6 + a * 4 + 5 * static_cast<float>(j)};
                if (e.effect == Effect::kDoves) {
                    float c, s;
                    // Doves circle instead of taking the straight climb computed above. One point
                    // of 12 for each frame makes a full round in the 12 frames, with the second
                    // bird a quarter turn ahead.
                    CirclePoint(t + 3 * j, 12, &c, &s);
                    at = e.at + Vec3{22 * c * side, 22 * s, 10 + 2 * static_cast<float>(j)};
                }
                frame.push_back(
                    ElementAt((e.effect == Effect::kDoves ? kDove : kBird) + (t + j) % 2, at));
            }
            break;
        case Effect::kSplash:
            for (int j = 0; j < 3; ++j) {
                // Each drop repeats an arc of 8 frames, and the drops are 3 frames apart. 4u(1 -
                // u) is 0 at the start and 1 at u 0.5, so a drop peaks at 26.
                const float u = static_cast<float>((t + 3 * j) % 8) / 8;
                frame.push_back(ElementAt(
                    kSplashDrop + j % 2, e.at + Vec3{(static_cast<float>(j) - 1) * 8 * side, u * 10,
                                                     4 * u * (1 - u) * 26}));
            }
            break;
        case Effect::kFire:
            frame.push_back(ElementAt(kFlame + t % 3, e.at));
            // One frame in three throws a spark, on a beat chosen by path. It starts higher as t
            // grows: at 30 in frame 9.
            if (t % 3 == path) frame.push_back(ElementAt(kSpark, e.at + Vec3{0, 0, 12 + 2.0f * t}));
            break;
        case Effect::kDust:
            for (int j = 0; j < 2; ++j) {
                // The two puffs are half of the 10-frame cycle apart; each changes to the larger
                // sprite at age 5.
                const int age = (t + 5 * j) % 10;
                const float a = static_cast<float>(age);
                frame.push_back(
                    ElementAt(kDustPuff + (age > 4 ? 1 : 0),
                              e.at + Vec3{a * side * (j == 0 ? 1.5f : -1.0f), a, a * 2}));
            }
            break;
        case Effect::kGlint:
            // Path 0 flashes in frames 2, 4 and 6, path 1 in frames 6 and 8.
            if (t >= 2 + path * 3 && t <= 6 + path * 3 && t % 2 == 0)
                frame.push_back(ElementAt(kGlintStar, e.at));
            break;
    }
}

Sequence AnimationSequence(const BuildingArt& art, int variant, uint32_t seed) {
    Sequence sequence(kAnimationFrames);
    const size_t n = art.emitters.size();
    for (int t = 0; t < kAnimationFrames; ++t) {
        for (size_t i = 0; i < n; ++i) {
            // With two or more emitters each variant plays half of them; with
            // one, the variants take different ways.
            if (n >= 2 && static_cast<int>(i % 2) != variant) continue;
            // With two or more emitters path stays 0, since the variants already differ in which
            // emitters they play.
            EmitFrame(art.emitters[i], t, n >= 2 ? 0 : variant, seed,
                      sequence[static_cast<size_t>(t)]);
        }
    }
    return sequence;
}

// Groups are numbered from 1, and each size level lies kLevelStep further on. The result is a
// reference, so callers append to the set itself.
std::vector<Sprite>& Group(SpriteSet& set, int group, int level) {
    return set.groups[static_cast<size_t>(group + kLevelStep * level - 1)];
}

void AddBuildings(SpriteSet& set, const std::vector<BuildingSlot>& slots) {
    for (int level = 0; level < kLevels; ++level) {
        for (const BuildingSlot& slot : slots)
            Group(set, kBuildingGroup, level)
                .push_back(
                    RenderModel(MakeBuilding(slot).model, level, kBuildingHeightScale).sprite);
    }
}

void AddAnimations(SpriteSet& set, const std::vector<BuildingSlot>& slots) {
    const std::vector<Sprite> particles = Particles();
    for (const Sprite& p : particles) {
        Group(set, kAnimationGroup, 0).push_back(p);
        // Particles are pixel art, not models, so the smaller size is halved instead of rendered,
        // and only these two levels are made.
        Group(set, kAnimationGroup, 1).push_back(Halved(p));
    }
    for (const auto& [sequence, slot] : AnimationSlots()) {
        const int index = BuildingIndex(slot.type, slot.level, slot.native);
        const BuildingArt art = MakeBuilding(slots[static_cast<size_t>(index - 1)]);
        set.sequences[static_cast<size_t>(sequence - 1)] =
            AnimationSequence(art, slot.variant, static_cast<uint32_t>(sequence));
    }
}

void AddShips(SpriteSet& set) {
    const std::vector<Model> ships = ShipModels();
    for (int level = 0; level < kLevels; ++level)
        for (const Model& ship : ships)
            Group(set, kShipGroup, level)
                .push_back(RenderModel(ship, level, kShipHeightScale).sprite);
}

void AddUnits(SpriteSet& set) {
    constexpr Family kFamilies[kUnitFamilies] = {Family::kScout, Family::kColonist,
                                                 Family::kSoldier, Family::kLeader};
    // The sequence bases by family: scout 499, colonist 519, soldier 509,
    // leader 529.
    constexpr int kBase[kUnitFamilies] = {499, 519, 509, 529};
    for (int native = 0; native < 2; ++native) {
        const int group = native != 0 ? kNativeUnitGroup : kUnitGroup;
        for (int f = 0; f < kUnitFamilies; ++f) {
            const std::vector<Model> frames = UnitModels(kFamilies[f], native != 0);
            for (int level = 0; level < 2; ++level)
                for (const Model& frame : frames)
                    Group(set, group, level)
                        .push_back(RenderModel(frame, level, kUnitHeightScale).sprite);
            // Number of the family's standing sprite; its walk follows in the order UnitModels
            // appends it. For the first family, facing 2 and frame 1 give 1 + 1 + 2 * 4 + 1 = 11.
            const int first = f * kFramesPerFamily + 1;
            auto element = [group](int index) {
                return SequenceElement{
                    (static_cast<uint32_t>(group) << 16) | static_cast<uint32_t>(index), 320, 240};
            };
            // The native sequences lie 40 after the others, so the native scout stands in 539.
            const int base = kBase[f] + 40 * native;
            set.sequences[static_cast<size_t>(base - 1)] = {{element(first)}};
            for (int facing = 0; facing < 8; ++facing) {
                Sequence walk;
                for (int frame = 0; frame < kWalkFrames; ++frame)
                    walk.push_back({element(first + 1 + facing * kWalkFrames + frame)});
                // base + facing is a place counted from 0, so the walks are sequences base + 1 to
                // base + 8, right after the standing one: 500 to 507 for the scout.
                set.sequences[static_cast<size_t>(base + facing)] = walk;
            }
        }
    }
    // Any other class: a colonist standing.
    set.sequences[497] = set.sequences[518];
}

void AddFlags(SpriteSet& set) {
    // Sprites are appended by colour and then frame, the order by which the sequences below
    // compute their numbers.
    for (int level = 0; level < kLevels; ++level)
        for (int colour = 0; colour < kFlagColours; ++colour)
            for (int frame = 0; frame < kFlagFrames; ++frame)
                Group(set, kFlagGroup, level)
                    .push_back(
                        RenderModel(MakeFlag(colour, frame), level, kUnitHeightScale).sprite);
    for (int colour = 0; colour < kFlagColours; ++colour) {
        Sequence wave;
        for (int frame = 0; frame < kFlagFrames; ++frame)
            wave.push_back(
                {SequenceElement{(static_cast<uint32_t>(kFlagGroup) << 16) |
                                     static_cast<uint32_t>(colour * kFlagFrames + frame + 1),
                                 320, 240}});
        // Colours are 3 sequences apart from 579 on: colour 2 is sequence 585.
        set.sequences[static_cast<size_t>(579 + 3 * colour - 1)] = wave;
    }
}

}  // namespace

// The size check comes last because it has to see the sprites of all six groups.
void AddMapSprites(SpriteSet& set, Diagnostics& diagnostics) {
    const std::vector<BuildingSlot> slots = BuildingSlots();
    AddBuildings(set, slots);
    AddAnimations(set, slots);
    AddShips(set);
    AddUnits(set);
    AddFlags(set);
    // Adds up the encoded size of each sprite and a flat 32 more. Four levels are walked though at
    // most three are drawn here; an empty group adds nothing.
    size_t heap = 0;
    for (int group :
         {kBuildingGroup, kAnimationGroup, kShipGroup, kUnitGroup, kNativeUnitGroup, kFlagGroup})
        for (int level = 0; level < 4; ++level)
            for (const Sprite& sprite : Group(set, group, level))
                heap += EncodeSpriteRecord(sprite).size() + 32;
    // Going over the budget is only reported; the sprites stay in the set.
    if (heap > kMapSpriteBudget)
        diagnostics.Error("V6.DS", 0, "the map's sprites need more than their share of the heap");
}

}  // namespace vantor::mkdata
