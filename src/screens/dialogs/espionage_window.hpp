// The espionage windows: the missions the local player runs against a
// target and those it ordered this turn, and the mission editor (kind,
// target, colony, cost). Orders are queued commands 22, found again by their
// ordinal among the queued ones at each use.
#pragma once

#include <cstdint>

namespace vantor {

class Button;
class ChoiceButton;
class Window;

constexpr int32_t kEspionageWindowId = 10597168;
constexpr int32_t kEspionageHelpId = 356;
constexpr int32_t kMissionEditorId = 11811744;
constexpr int32_t kMissionEditorHelpId = 364;
constexpr int32_t kQueuedMissionButtonBase = 10000;  // + the ordinal (1 for the first)
constexpr int32_t kNewMissionButtonId = 10597169;
constexpr int32_t kSpyKindChoiceId = 11811745;
constexpr int32_t kSpyTargetChoiceId = 11811746;
constexpr int32_t kSpyColonyChoiceId = 11811747;
constexpr int32_t kSpySendButtonId = 11811748;
constexpr int32_t kSpyWithdrawButtonId = 11811749;
constexpr int32_t kSpyCostLabelId = 11811750;

// The window of a target (the open one is replaced).
Window* OpenEspionageWindow(int target);
void CloseEspionageWindow();
Window* GetEspionageWindow();
// The editor on a new mission (ordinal 0) or on the queued one of the
// ordinal; a target without colonies gets a notice instead.
Window* OpenMissionEditor(int target, int ordinal);
Window* GetMissionEditor();
int NewMissionPressed(Button* button, int32_t value);
// value: the queued mission's ordinal.
int EditMissionPressed(Button* button, int32_t ordinal);
// Value 1 sends (or rewrites) the mission, 0 withdraws the queued one.
int SaveMissionPressed(Button* button, int32_t value);
// The cost of the mission being edited, and whether it can be paid.
int64_t EditedSpyCost();

}  // namespace vantor
