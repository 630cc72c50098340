// The diplomacy screen: how the local player stands toward every player it
// has met and toward its mother country, and what it may do about it:
// propose a level or answer a proposal, make one of the mother country's
// three proposals, pay the demands, spy. Every change is a game command of
// the current turn (rules/diplomacy_screen.hpp).
#pragma once

#include <cstdint>

namespace vantor {

class Button;
class Window;

constexpr int32_t kDiplomacyScreenId = 67100;
constexpr int32_t kDiplomacyScreenHelpId = 347;
constexpr int kDiplomacyScreenWidth = 520;
// The mother country's proposal buttons (levels 1, 4 and 6).
constexpr int32_t kMotherProposalButton = 1000;
// The buttons of a partner's row: id + partner.
constexpr int32_t kProposeButtonBase = 2000;
constexpr int32_t kAnswerButtonBase = 3000;
constexpr int32_t kSpyButtonBase = 4000;
constexpr int32_t kDemandsButtonId = 1010;
constexpr int32_t kDiplomacyCloseButtonId = 1011;

// Opens the diplomacy screen of the local player (nothing, counted, when it
// is already open).
void OpenDiplomacyScreen();
// The open screen, or null.
Window* GetDiplomacyScreen();
// The fixed texts of the colonial status line.
const char* ColonialStatusText(int status);
// Press routines of the screen's buttons (value: the partner, or the
// mother country's level).
int ProposeToPlayerPressed(Button* button, int32_t partner);
int AnswerProposalFromPressed(Button* button, int32_t partner);
int ProposeToMotherPressed(Button* button, int32_t level);
int DiplomacySpyPressed(Button* button, int32_t partner);
int DemandsPressed(Button* button, int32_t value);

}  // namespace vantor
