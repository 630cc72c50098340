/*
 * Rules out hopeless path searches by asking whether two tiles lie in the same region of joined
 * tiles. MayReach picks the union-find forest for a movement class, player and unexplored setting,
 * builds it on first use, and compares the roots of start and goal. All forests describe one
 * private copy of the map and movement costs, which Sync brings up to date. Sync adds joins for
 * moves that opened and marks a forest for rebuilding when a move closed. A "yes" is only a maybe,
 * since tiles are joined even where a move leads one way.
 */
#include "objects/path_search_regions.hpp"

#include <cstring>

#include "objects/movement.hpp"

namespace vantor {
namespace {

// Movement classes outside the table share one kind of their own, and so do
// players without explored bits.
constexpr int kClassIndexes = kMovementClasses + 1;
constexpr int kPlayerIndexes = 9;
constexpr int kKinds = kClassIndexes * kPlayerIndexes * 2;

// The bits of every real step.
constexpr uint16_t kAllSteps = 0x1FF & ~(1u << kNoStep);

int ClassIndex(int movement_class) {
    return movement_class >= 0 && movement_class < kMovementClasses ? movement_class
                                                                    : kMovementClasses;
}

int PlayerIndex(int player) {
    return player >= 0 && player < 8 ? player : 8;
}

// The steps that stay on the map from tile (x, y).
uint16_t StepsOnMap(int x, int y) {
    uint16_t steps = kAllSteps;
    for (int dir = 0; dir < 9; ++dir) {
        const int dx = dir / 3 - 1;
        const int dy = dir % 3 - 1;
        if (!IsOnMap(x + dx, y + dy)) steps &= static_cast<uint16_t>(~(1u << dir));
    }
    return steps;
}

// The result is added to a tile index without a bounds check, so the step must stay on the map: at
// the east edge, dir 7 would give the first tile of the next row.
int StepOffset(int dir) {
    return (dir % 3 - 1) * kMapSide + (dir / 3 - 1);
}

uint16_t FindRoot(uint16_t* parent, uint16_t tile) {
    while (parent[tile] != tile) {
        // Pointing each visited tile at its grandparent shortens the path for later lookups, so
        // even a lookup writes to the forest.
        parent[tile] = parent[parent[tile]];
        tile = parent[tile];
    }
    return tile;
}

void Join(uint16_t* parent, uint16_t a, uint16_t b) {
    const uint16_t ra = FindRoot(parent, a);
    const uint16_t rb = FindRoot(parent, b);
    // The smaller root wins, which keeps every parent at or below its own tile index. Build relies
    // on this.
    if (ra < rb) {
        parent[rb] = ra;
    } else if (rb < ra) {
        parent[ra] = rb;
    }
}

// Compares just the fields that TileExits reads, plus height.
bool SameTile(const MapTile& a, const MapTile& b) {
    return a.terrain == b.terrain && a.slope == b.slope && a.height == b.height &&
           a.explored == b.explored;
}

}  // namespace

void BuildStepCosts(const uint8_t* table, int movement_class, StepCosts* out) {
    // Without a table, or for the shared class index kMovementClasses, each cost stays impassable
    // and no terrain gets exits. Such a kind can leave unexplored tiles only.
    const bool usable =
        table != nullptr && movement_class >= 0 && movement_class < kMovementClasses;
    for (int terrain = 0; terrain < 256; ++terrain) {
        const bool unusual =
            (terrain & 7) == kTerrainFlowing && (terrain & 248) != 48 && terrain >= 32;
        out->unusual[terrain] = unusual;
        for (int dir = 0; dir < 9; ++dir) {
            const int code =
                unusual ? kMoveCodeAcrossFlow : GetMovementCode(dir / 3 - 1, dir % 3 - 1, terrain);
            int cost = kImpassableMoveCost;
            // A code outside the table's row counts as impassable, which also keeps the index
            // below from reading another class's costs.
            if (usable && code >= 0 && code < kMovementCodes) {
                cost = table[movement_class * kMovementCodes + code];
            }
            out->cost[dir][terrain] = static_cast<uint8_t>(cost);
        }
        uint16_t exits = 0;
        for (int dir = 0; dir < 9; ++dir) {
            if (dir != kNoStep && out->cost[dir][terrain] < kImpassableMoveCost) {
                exits |= static_cast<uint16_t>(1u << dir);
            }
        }
        out->exits[terrain] = exits;
    }
}

uint16_t TileExits(const MapTile& tile, int player, bool allow_unexplored, const StepCosts& costs) {
    // Tested before the explored bit, so this tile has no exits even when unexplored tiles are
    // allowed. A neighbour may still step onto it, and Build then joins the two.
    if (tile.slope & kTileUnfriendlyNative) return 0;
    const bool explored = player >= 0 && player < 8 && ((tile.explored >> player) & 1) != 0;
    if (!explored) return allow_unexplored ? kAllSteps : 0;
    return costs.exits[tile.terrain];
}

// The regions of one kind: a union-find forest over the tiles, each region
// a tree whose root is its first tile in map order.
struct PathRegions::Kind {
    int classIndex = 0;
    int player = 0;
    bool allowUnexplored = false;
    // True while parent matches the copied map and costs. Sync clears it when joins alone cannot
    // bring the forest up to date.
    bool built = false;
    std::unique_ptr<uint16_t[]> parent;  // per tile
};

namespace {

uint16_t RegionOf(PathRegions::Kind& kind, int tile) {
    return FindRoot(kind.parent.get(), static_cast<uint16_t>(tile));
}

void JoinTiles(PathRegions::Kind& kind, int a, int b) {
    Join(kind.parent.get(), static_cast<uint16_t>(a), static_cast<uint16_t>(b));
}

// The direction index of the opposite step.
constexpr int Opposite(int dir) {
    return 8 - dir;
}

// The steps towards the tiles met before a tile in map order: west,
// north-west, north, north-east.
constexpr int kEarlierSteps[4] = {StepDirection(-1, 0), StepDirection(-1, -1), StepDirection(0, -1),
                                  StepDirection(1, -1)};

}  // namespace

PathRegions::PathRegions()
    : step_costs_(new StepCosts[kClassIndexes]),
      step_costs_made_(kClassIndexes, false),
      kinds_(kKinds) {}

// Defined here because destroying the owned kinds needs the complete Kind type.
PathRegions::~PathRegions() = default;

// Destroys the kinds, so no reference from KindFor may be held across this call. The next Sync
// takes a full copy because copied_ is false.
void PathRegions::Reset() {
    map_.clear();
    copied_ = false;
    costs_present_ = false;
    std::fill(step_costs_made_.begin(), step_costs_made_.end(), false);
    for (auto& kind : kinds_)
        kind.reset();
}

const MapTile* PathRegions::CopiedMap() const {
    return copied_ ? map_.data() : nullptr;
}

const uint8_t* PathRegions::CopiedCosts() const {
    return copied_ && costs_present_ ? costs_ : nullptr;
}

// Made on first use from the copied costs, so the copy must be taken first. class_index runs from
// 0 to kMovementClasses inclusive.
const StepCosts& PathRegions::CopiedStepCosts(int class_index) {
    if (!step_costs_made_[static_cast<size_t>(class_index)]) {
        BuildStepCosts(CopiedCosts(), class_index, &step_costs_[class_index]);
        step_costs_made_[static_cast<size_t>(class_index)] = true;
    }
    return step_costs_[class_index];
}

PathRegions::Kind& PathRegions::KindFor(int movement_class, int player, bool allow_unexplored) {
    const int class_index = ClassIndex(movement_class);
    const int player_index = PlayerIndex(player);
    const size_t slot =
        static_cast<size_t>((class_index * kPlayerIndexes + player_index) * 2 + allow_unexplored);
    if (kinds_[slot] == nullptr) {
        kinds_[slot] = std::make_unique<Kind>();
        kinds_[slot]->classIndex = class_index;
        kinds_[slot]->player = player_index;
        kinds_[slot]->allowUnexplored = allow_unexplored;
    }
    return *kinds_[slot];
}

// Needs a filled map_, so Sync must have run with a map before.
void PathRegions::Build(Kind& kind) {
    if (kind.parent == nullptr) kind.parent.reset(new uint16_t[kMapTiles]);
    const StepCosts& costs = CopiedStepCosts(kind.classIndex);
    exits_.resize(kMapTiles);
    for (int tile = 0; tile < kMapTiles; ++tile) {
        exits_[static_cast<size_t>(tile)] =
            TileExits(map_[static_cast<size_t>(tile)], kind.player, kind.allowUnexplored, costs);
    }
    // One pass in map order joins each tile with the four neighbours met
    // before it, wherever a move leads either way; roots stay the first
    // tiles of their regions.
    uint16_t* parent = kind.parent.get();
    const uint16_t* exits = exits_.data();
    for (int y = 0; y < kMapSide; ++y) {
        for (int x = 0; x < kMapSide; ++x) {
            const int tile = y * kMapSide + x;
            // Parents can be reset during the pass, even over an old forest: joins reach earlier
            // tiles only, and their parents point no further forward.
            parent[tile] = static_cast<uint16_t>(tile);
            for (const int dir : kEarlierSteps) {
                const int dx = dir / 3 - 1;
                const int dy = dir % 3 - 1;
                if (x + dx < 0 || x + dx >= kMapSide || y + dy < 0) continue;
                const int other = tile + dy * kMapSide + dx;
                // One direction is enough to join. Regions may thus be too large but never too
                // small, which is what makes a "no" reliable.
                if (((exits[tile] >> dir) & 1) == 0 && ((exits[other] >> Opposite(dir)) & 1) == 0) {
                    continue;
                }
                Join(parent, static_cast<uint16_t>(tile), static_cast<uint16_t>(other));
            }
        }
    }
    kind.built = true;
}

// Returns true when the copy changed. Kinds that stay built are correct for the new map on return.
bool PathRegions::Sync(const MapTile* map, const uint8_t* costs) {
    if (map == nullptr) return false;
    const bool costs_present = costs != nullptr;
    const bool costs_changed =
        costs_present != costs_present_ ||
        (costs_present && std::memcmp(costs, costs_, kMovementCostBytes) != 0);
    // New costs can alter the exits of any terrain, so every step cost and forest is dropped
    // rather than patched.
    if (!copied_ || costs_changed) {
        map_.assign(map, map + kMapTiles);
        if (costs_present) std::memcpy(costs_, costs, kMovementCostBytes);
        costs_present_ = costs_present;
        copied_ = true;
        std::fill(step_costs_made_.begin(), step_costs_made_.end(), false);
        for (auto& kind : kinds_) {
            if (kind != nullptr) kind->built = false;
        }
        return true;
    }
    // Blocks of tiles compared at once, tiles only where a block differs.
    constexpr int kBlockTiles = 64;
    changed_.clear();
    for (int block = 0; block < kMapTiles; block += kBlockTiles) {
        // The last block is compared in full, so kMapTiles must be a multiple of kBlockTiles.
        if (std::memcmp(map + block, &map_[static_cast<size_t>(block)],
                        kBlockTiles * sizeof(MapTile)) == 0) {
            continue;
        }
        for (int tile = block; tile < block + kBlockTiles; ++tile) {
            if (!SameTile(map[tile], map_[static_cast<size_t>(tile)])) changed_.push_back(tile);
        }
    }
    if (changed_.empty()) return false;
    for (auto& kind : kinds_) {
        if (kind == nullptr || !kind->built) continue;
        const StepCosts& step_costs = CopiedStepCosts(kind->classIndex);
        for (const int tile : changed_) {
            // TileExits ignores the map edge. Unmasked, an opened step off the map would make
            // JoinTiles index a wrong tile.
            const uint16_t on_map = StepsOnMap(tile % kMapSide, tile / kMapSide);
            const uint16_t before = TileExits(map_[static_cast<size_t>(tile)], kind->player,
                                              kind->allowUnexplored, step_costs) &
                                    on_map;
            const uint16_t after =
                TileExits(map[tile], kind->player, kind->allowUnexplored, step_costs) & on_map;
            // With before 0x0A0 and after 0x020, bit 7 has closed and the forest is rebuilt later.
            // The other way round, bit 7 has opened and the tile is joined with tile + 1.
            if (before & ~after) {
                // A move closed: regions may split, which joining cannot show.
                kind->built = false;
                break;
            }
            const uint16_t opened = after & ~before;
            for (int dir = 0; dir < 9; ++dir) {
                if (opened & (1u << dir)) JoinTiles(*kind, tile, tile + StepOffset(dir));
            }
        }
    }
    // Copied after the loop over the kinds, as each of them needs the old tiles to work out its
    // exits before the change.
    for (const int tile : changed_)
        map_[static_cast<size_t>(tile)] = map[tile];
    return true;
}

bool PathRegions::MayReach(const MapTile* map, const uint8_t* costs, int movement_class, int player,
                           bool allow_unexplored, int start_x, int start_y, int goal_x,
                           int goal_y) {
    // Nothing can be ruled out without a map or with an end off it, so the answer is "maybe".
    if (map == nullptr || !IsOnMap(start_x, start_y) || !IsOnMap(goal_x, goal_y)) return true;
    Kind& kind = KindFor(movement_class, player, allow_unexplored);
    const auto joined = [&]() {
        return RegionOf(kind, start_y * kMapSide + start_x) ==
               RegionOf(kind, goal_y * kMapSide + goal_x);
    };
    if (!kind.built) {
        Sync(map, costs);
        if (!kind.built) Build(kind);
    }
    // Regions made from an older map may join tiles that no longer join,
    // which only costs a search; a "no" is trusted only for the map as it
    // is now.
    if (joined()) return true;
    // No change means the forest already described this map, so the "no" stands. Otherwise the
    // roots are compared again, after a rebuild if a move had closed.
    if (!Sync(map, costs)) return false;
    if (!kind.built) Build(kind);
    return joined();
}

}  // namespace vantor
