// The advisor's flags: one bit set of 422 flags per player in the tutorial
// state, and the request to show a message. The rules of when a message is
// shown, and its mark as shown, are the game state's; the window is the
// screens' (told through the player notices). Every message asked for is
// recorded, for the tests.
#include "rules/advisor_flags.hpp"

#include <vector>

#include "base/guard.hpp"
#include "objects/current_player.hpp"
#include "objects/player_notices.hpp"
#include "rules/game_header.hpp"
#include "rules/players.hpp"
#include "rules/tutorial.hpp"

namespace vantor {
namespace {

std::vector<int> g_asked;

bool IsFlag(int flag) {
    return flag >= 0 && flag < kAdvisorFlagCount;
}

// The player whose flags SetAdvisorFlag and TestAdvisorFlag use: the local
// player, or player 0 while a turn is processed.
int FlagsPlayer() {
    return CurrentPlayerIndex >= 0 && CurrentPlayerIndex < kPlayerSlots ? CurrentPlayerIndex : 0;
}

uint8_t* FlagByte(int player, int flag) {
    return &GetTutorialState().bytes[static_cast<size_t>(player) * kTutorialBlockSize +
                                     static_cast<size_t>(flag / 8)];
}

// Messages whose windows leave the force flag set: the final victory and
// the closing windows, and the close-button help.
bool KeepsForceFlag(int message) {
    switch (message) {
        case 64:
        case 156:
        case 164:
        case 411:
        case 412:
        case 413:
        case 414:
        case 415:
        case 416:
        case 417:
        case 418:
        case 421:
            return true;
        default:
            return false;
    }
}

}  // namespace

void SetPlayerAdvisorFlag(int player, int flag, bool on) {
    if (player < 0 || player >= kPlayerSlots || !IsFlag(flag)) {
        CountAnomaly();
        return;
    }
    const auto bit = static_cast<uint8_t>(1u << (flag % 8));
    uint8_t* byte = FlagByte(player, flag);
    *byte = on ? static_cast<uint8_t>(*byte | bit) : static_cast<uint8_t>(*byte & ~bit);
}

bool TestPlayerAdvisorFlag(int player, int flag) {
    if (player < 0 || player >= kPlayerSlots || !IsFlag(flag)) {
        CountAnomaly();
        return false;
    }
    return (*FlagByte(player, flag) >> (flag % 8) & 1) != 0;
}

void SetAdvisorFlag(int flag, bool on) {
    SetPlayerAdvisorFlag(FlagsPlayer(), flag, on);
}

bool TestAdvisorFlag(int flag) {
    return TestPlayerAdvisorFlag(FlagsPlayer(), flag);
}

void ClearAdvisorFlags() {
    GetTutorialState() = TutorialState{};
}

// Ctrl, Alt and a Shift key held together switch the advisor off until the
// next turn.
bool AdvisorOffKeysHeld() {
    const uint8_t keys = Notices().HeldShiftKeys();
    return (keys & 0x08) != 0 && (keys & 0x04) != 0 && (keys & 0x03) != 0;
}

void ShowAdvisorMessage(int message) {
    g_asked.push_back(message);
    // Outside the tutorial the advisor is off; only forced requests show.
    if (GetGameSettings().game_type != kGameTypeTutorial || AdvisorOffKeysHeld())
        SetAdvisorFlag(0, false);
    int32_t& force = AdvisorOverride();
    // The force flag serves one request: a request that shows nothing
    // clears it too, so it cannot force the next unrelated message.
    if (message == 1) {
        CountAnomaly();
        force = 0;
        return;
    }
    if (!IsFlag(message)) {
        // A number without a message: the missing-message window says so;
        // nothing is marked.
        CountAnomaly();
        Notices().AdvisorMessage(message);
        force = 0;
        return;
    }
    if (IsComputerPlayer(FlagsPlayer()) && Notices().ShowsComputerTurn()) {
        force = 0;
        return;
    }
    if (force == 0 && (TestAdvisorFlag(message) || !TestAdvisorFlag(0))) return;
    // The victory windows are not shown on a forced request.
    if (message >= 153 && message <= 155 && force != 0) {
        force = 0;
        return;
    }
    if (!Notices().AdvisorMessage(message)) {
        force = 0;
        return;
    }
    if (message != 64) SetAdvisorFlag(message, true);
    if (!KeepsForceFlag(message)) force = 0;
}

const int* GetShownAdvisorMessages(int* count) {
    if (count != nullptr) *count = static_cast<int>(g_asked.size());
    return g_asked.data();
}

void ClearShownAdvisorMessages() {
    g_asked.clear();
}

}  // namespace vantor
