// The proposal editor of the diplomacy screen: one proposal to a player, or
// the answer to one received, edited as a copy; saving writes the queued
// command 19 again (found by the pair it concerns) or queues a new one.
#pragma once

#include <cstdint>

#include "rules/diplomacy_screen.hpp"

namespace vantor {

class Button;
class Window;

constexpr int32_t kProposalEditorId = 67110;
constexpr int32_t kProposalLevelChoiceId = 67111;
constexpr int32_t kProposalAnswerChoiceId = 67112;
constexpr int32_t kProposalOkButtonId = 67113;
constexpr int32_t kProposalWithdrawButtonId = 67114;
constexpr int kProposalEditorWidth = 300;
constexpr int kProposalEditorHeight = 150;

// Opens the editor on the edit (the open one is replaced), placed above or
// below the screen when one is given.
Window* OpenProposalEditor(const ProposalEdit& edit, Window* screen);
void CloseProposalEditor();
Window* GetProposalEditor();
// The answer texts (answer byte 0..4).
const char* ProposalAnswerText(int answer);
// Value 1 saves the edit, 0 withdraws its queued command; both close.
int SaveProposalPressed(Button* button, int32_t value);

}  // namespace vantor
