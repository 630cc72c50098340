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

}  // namespace vantor
