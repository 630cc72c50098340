// What the path search knows before it searches: the cost of leaving a tile
// in each direction for a movement class, and the regions of the map whose
// tiles a unit could join by moves in one direction or the other. A search
// between tiles of two different regions cannot succeed, so it can be
// answered at once.
//
// The regions are kept for each movement class, player and exploration rule
// that has asked, over a copy of the map and of the movement-cost table
// taken when they were last brought up to date. When the map differs from
// the copy, the changed tiles are looked at: a change that only opens moves
// joins regions; any other change has the regions of that kind rebuilt when
// they are next asked.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "objects/tile_map.hpp"
#include "objects/type_tables.hpp"

namespace vantor {

// The movement-cost table: kMovementClasses rows of kMovementCodes bytes.
constexpr int kMovementCostBytes = kMovementClasses * kMovementCodes;

// A step (dx, dy), each -1..1, as an index 0..8; 4 is no step at all.
constexpr int StepDirection(int dx, int dy) {
    return (dx + 1) * 3 + (dy + 1);
}
constexpr int kNoStep = StepDirection(0, 0);

// The cost of leaving a tile of each terrain byte by each step, for one
// movement class (kImpassableMoveCost and above: impassable; every step of
// a class outside the table is). Flowing terrains whose sub-type names no
// flow direction cross the flow in every direction and are marked unusual:
// the movement code of such a tile counts an anomaly.
struct StepCosts {
    uint8_t cost[9][256];
    bool unusual[256];
    uint16_t exits[256];  // bit k: the step of direction index k is passable
};
// From a movement-cost table (null: everything impassable).
void BuildStepCosts(const uint8_t* table, int movement_class, StepCosts* out);

// The moves a unit can make out of one tile for a player: bit k for the
// step of direction index k (never kNoStep). None from unfriendly native
// land; from a tile the player has not explored (players 0..7 only have
// explored bits) every step when unexplored tiles are allowed, else none;
// otherwise the steps the costs allow.
uint16_t TileExits(const MapTile& tile, int player, bool allow_unexplored, const StepCosts& costs);

class PathRegions {
  public:
    PathRegions();
    ~PathRegions();
    PathRegions(const PathRegions&) = delete;
    PathRegions& operator=(const PathRegions&) = delete;

    // Forgets the copy and every region.
    void Reset();

    // Whether a unit of the class could get from the start tile to the goal
    // tile (both on the map) for the player: false only when it certainly
    // cannot on the map and costs as they are now.
    bool MayReach(const MapTile* map, const uint8_t* costs, int movement_class, int player,
                  bool allow_unexplored, int start_x, int start_y, int goal_x, int goal_y);

    // Brings the copy and the regions up to the map and costs given; true
    // when anything differed.
    bool Sync(const MapTile* map, const uint8_t* costs);

    // The copy (null before the first Sync) and its costs.
    const MapTile* CopiedMap() const;
    const uint8_t* CopiedCosts() const;

    // The regions of one movement class, player and exploration rule.
    struct Kind;

  private:
    Kind& KindFor(int movement_class, int player, bool allow_unexplored);
    void Build(Kind& kind);
    const StepCosts& CopiedStepCosts(int class_index);

    std::vector<MapTile> map_;
    uint8_t costs_[kMovementCostBytes] = {};
    bool costs_present_ = false;
    bool copied_ = false;
    std::unique_ptr<StepCosts[]> step_costs_;
    std::vector<bool> step_costs_made_;
    std::vector<std::unique_ptr<Kind>> kinds_;
    std::vector<int> changed_;
    std::vector<uint16_t> exits_;
};

}  // namespace vantor
