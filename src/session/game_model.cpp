/*
 * Brings the game model up and takes it down in two fixed sequences, with shutdown writing the
 * tutorial state before the game data is destroyed.
 */
#include "session/game_model.hpp"

#include "base/guard.hpp"
#include "base/random.hpp"
#include "battle/battle_lookahead.hpp"
#include "objects/game_data.hpp"
#include "rules/advisor_flags.hpp"
#include "rules/tutorial.hpp"
#include "session/presets.hpp"
#include "session/turn_machine.hpp"

namespace vantor {

int GameModelInit() {
    ResetRandom();
    ClearAdvisorFlags();
    LoadTutorialFile();
    ResetTurnMachine();
    // A null result skips only the reset; start-up goes on and still returns 0.
    if (GameData* game = CreateGameData()) game->ResetGame();
    ClearBattleLobby();
    PrepareBattleLookAhead();
    SetUpGamePresets();
    return 0;
}

int GameModelShutdown() {
    if (IsProcessingTurn()) CountAnomaly();
    SaveTutorialFile();
    DestroyGameData();
    ShutdownBattleLookAhead();
    return 0;
}

}  // namespace vantor
