// The strategic map's sprites and sequences, drawn as models (iso_render.hpp)
// at the size levels the map screen draws them: a level's sprites lie in the
// group 43 higher than the level before.
//
//   group 38 (levels 0..2)  buildings, index by display type and level:
//       nations  0 City Center 1..4, 5 church 5..8, 9 workshop 9..12,
//       13 dock 13..16, 17 farm 17..20, 21 sawmill 21..24, 25 fort 25..28,
//       29 tavern 29..32, 33 mine 33..36, 37 market 37..40, 41 academy;
//       the native nation's two levels 42..61 (lodge, church, workshop,
//       landing, fields, sawmill, fort, tavern, market, mine in that
//       order... as the sprite table of the map objects has them), 62 its
//       academy, 63 the village. The hot spot is the footprint's corner.
//   group 39 (levels 0, 1)  the building animations' particles.
//   group 40 (levels 0..2)  ships: 1, 9, 17, 25 the nations' four ships,
//       33 and 41 the native canoes, each in eight facings.
//   group 41 (levels 0, 1)  the nations' units, group 42 the natives':
//       four families (scout, colonist, soldier, leader) of 33 frames: one
//       standing, then four walking frames in each of eight facings.
//   group 43 (levels 0..2)  flags: four waving frames in each of 11 colours.
//
//   sequences 498..577  the units: 499 scout, 509 soldier, 519 colonist,
//       529 leader (+ 40 for the natives): + 0 standing, + 1 + facing
//       walking; 498 a colonist standing.
//   sequences 579 + 3 k  the flag of colour k (0..10), waving.
//   sequences 392..495  the building animations, by the tables of the map
//       objects.
//
// Facing f points up the screen turned f eighths clockwise (0 up, 2 right,
// 4 toward the viewer, 6 left): the map heading 32 + 32 f.
#pragma once

#include <vector>

#include "mkdata/diagnostics.hpp"
#include "mkdata/sprite_writer.hpp"

namespace vantor::mkdata {

constexpr int kBuildingGroup = 38;
constexpr int kAnimationGroup = 39;
constexpr int kShipGroup = 40;
constexpr int kUnitGroup = 41;
constexpr int kNativeUnitGroup = 42;
constexpr int kFlagGroup = 43;
constexpr int kLevelStep = 43;

constexpr int kBuildingSprites = 63;
constexpr int kShipSprites = 48;
constexpr int kUnitFamilies = 4;
constexpr int kFramesPerFamily = 33;
constexpr int kWalkFrames = 4;
constexpr int kFlagColours = 11;
constexpr int kFlagFrames = 4;

// The heap the map's groups may fill when the zoom block is loaded.
constexpr size_t kMapSpriteBudget = 3600000;

// Fills the map's groups and sequences of the set.
void AddMapSprites(SpriteSet& set, Diagnostics& diagnostics);

}  // namespace vantor::mkdata
