// The map's sprite groups and animations: the unit sprite block of the zoom
// (the building, ship, unit, flag and animation groups at their size
// levels), whether the animated sprites are loaded, the rule the options
// follow about them, and the short building animations of the map.
#pragma once

#include <cstdint>

namespace vantor {

// The sprite groups of the map, at size level 0; level L lies 43 L further.
constexpr int kBuildingGroup = 38;
constexpr int kAnimationGroup = 39;
constexpr int kShipGroup = 40;
constexpr int kUnitGroup = 41;
constexpr int kNativeUnitGroup = 42;
constexpr int kFlagGroup = 43;
constexpr int kGroupsPerLevel = 43;

// Loads (load 1) or releases (0) sprite block 0..3 (another block is fatal,
// "Bad Block value"): the groups of its levels; the animation groups too
// when the Animations option is on or they are loaded already.
void LoadZoomBlock(int block, int load);
// The block of a zoom (1 for every zoom 1..8, else 0), loaded in place of
// the block loaded before when it differs.
void LoadZoomBlockForZoom(int zoom);
// Releases the loaded block (leaving the map screen).
void ReleaseZoomBlock();
// The block loaded now (0 none).
int LoadedZoomBlock();

// 1 when the animated sprites were loaded with the zoom block, else 0.
int AreAnimationsLoaded();
// The option filter of the map screen: on the map, animations cannot be
// switched on before their sprites are loaded (the value becomes 0).
int FilterMapOption(int index, int value);

// Building animations: short sequences played once over a building now and
// then, drawn from the side generator so the game's own stays untouched.
constexpr int kMostAnimatingBuildings = 10;
// The sequence (first, count) of a building display type 0..12 at a level
// for a nation type; count 0 when there is none.
struct AnimationChoice {
    int first = 0;
    int count = 0;
};
AnimationChoice BuildingAnimations(int type, int level, int nation_type);
// The sequence to play for a building, or 0: nothing unless the animated
// sprites are loaded and the Animations option is on; a native nation's
// second church level plays only with the Blood option.
int PickBuildingAnimation(int type, int level, int nation_type);
// Plays an animation over the building: a type-5 object at its tile corner,
// the building registered as animating; false when none could start.
bool StartBuildingAnimation(int32_t building_id);
// Ends the building's animation (when it has one).
void StopBuildingAnimation(int32_t building_id);
// Whether the building could be animated now.
bool CanAnimateBuilding(int32_t building_id);
// Once a frame: the countdown to the next pick, and the pick.
void StepBuildingAnimations();
// Empties the list of animating buildings and restarts the countdown.
void ClearBuildingAnimations();
// The ids of the buildings animating now (-1 free slots).
const int32_t* AnimatingBuildings();

}  // namespace vantor
