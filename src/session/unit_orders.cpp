/*
 * Runs one pass over the current player's units and then steps the AI for that player, asking a
 * replaceable screen object about waiting, keys and windows. A pass steps the path search first,
 * then walks the listed things, and returns the largest value any unit reported. It stops early
 * with 0 when the game is over, and with 1 while a computer player's path search is busy.
 */
#include "session/unit_orders.hpp"

#include <algorithm>
#include <cstring>

#include "ai/ai_turn.hpp"
#include "objects/current_player.hpp"
#include "objects/game_data.hpp"
#include "objects/path_search.hpp"
#include "objects/thing.hpp"
#include "objects/thing_pool.hpp"
#include "rules/players.hpp"
#include "session/setup_record.hpp"

namespace vantor {
namespace {

UnitOrderScreen g_default_screen;
UnitOrderScreen* g_screen = &g_default_screen;

bool IsSysPlayer(int player) {
    const char* name = GetPlayerName(player);
    // Compares four characters only, so "Sys.A" matches and "sys.A" does not.
    return name != nullptr && std::strncmp(name, "Sys.", 4) == 0;
}

}  // namespace

UnitOrderScreen& GetUnitOrderScreen() {
    return *g_screen;
}

void SetUnitOrderScreen(UnitOrderScreen* screen) {
    g_screen = screen != nullptr ? screen : &g_default_screen;
}

bool IsGameOver() {
    const GameSetupRecord* record = GetCurrentGame();
    return record != nullptr && record->gameOver == 1;
}

int StepUnitOrders(int from_map_screen) {
    if (IsGameOver()) return 0;
    UnitOrderScreen& screen = *g_screen;
    const int local = GetCurrentPlayer();
    const bool sys = IsSysPlayer(local);
    const bool waiting = screen.WaitingForTurnClock() && !sys;
    const bool computer = GetPlayerController(local) == kControllerComputer;

    const int searching = PathFinder::Step();
    if (computer || sys) screen.SkipNextFrameWait();
    if (searching != 0 && computer) return 1;

    const bool fast = from_map_screen == 0 || sys || screen.ShiftHeld();
    const int budget = fast ? kUnitPassFastBudget : kUnitPassBudget;
    int result = 0;
    ForEachListedThing([&](Thing* thing) {
        if (thing->kind != kKindUnit || thing->owner != local) return;
        auto* unit = dynamic_cast<Unit*>(thing);
        if (unit == nullptr) return;
        if (waiting) {
            // Units held by the turn clock execute nothing but report 1, so the pass still counts
            // as unfinished.
            result = std::max(result, 1);
            return;
        }
        // Asked per unit, so a window opened by one unit's orders holds back the units after it.
        if (screen.ModalWindowOpen()) return;
        result = std::max(result, unit->ExecuteOrders(budget));
    });
    if (from_map_screen != 0) screen.ShowNewUnits();
    if (!screen.ModalWindowOpen()) StepAI(local);
    return result;
}

}  // namespace vantor
