// The seven built-in new-game presets (0 the custom game, 1..5 the
// scenarios, 6 none chosen) and the filling of a game with computer
// players. The set-up screens edit copies of them.
#pragma once

#include "session/setup_record.hpp"

namespace vantor {

constexpr int kGamePresets = 7;
constexpr int kPresetNone = 6;

void SetUpGamePresets();
// Preset 0..6, or null.
GameSetupRecord* GetGamePreset(int preset);
// Adds the computer players of the record's setting (at most 6 slots).
void AddComputerPlayers(GameSetupRecord* record);
// The default leader of a nationality into the slot's attributes and
// traits.
void MakeDefaultLeader(PlayerSlot* slot, int nationality);

}  // namespace vantor
