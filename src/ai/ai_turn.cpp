// Placeholder until the computer-player turn driver is built: a computer
// turn plans nothing and is done after its first step, so its units carry
// out only the standing orders they already have.
#include "ai/ai_turn.hpp"

#include "base/guard.hpp"
#include "rules/players.hpp"

namespace vantor {
namespace {

int g_phase[kPlayerSlots] = {};

bool IsSlot(int player) {
    return player >= 0 && player < kPlayerSlots;
}

}  // namespace

void LoadAI(int player) {
    if (IsSlot(player)) g_phase[player] = 0;
}

void StartAITurn(int player) {
    if (!IsSlot(player)) {
        CountAnomaly();
        return;
    }
    g_phase[player] = 1;
}

int StepAI(int player) {
    if (IsSlot(player)) g_phase[player] = 0;
    return 0;
}

void EndAI(int player) {
    if (IsSlot(player)) g_phase[player] = 0;
}

int GetAIPhase(int player) {
    return IsSlot(player) ? g_phase[player] : 0;
}

}  // namespace vantor
