// The leader dialog: skill points spread over four of a leader's skills,
// for a leader recruited at a colony's centre (with its name) or for an
// existing leader's unspent points.
#pragma once

#include <cstdint>

namespace vantor {

class Button;
class SpinBox;
class Window;

constexpr int32_t kLeaderDialogId = 14976;
constexpr int32_t kLeaderRemainingId = 14977;
constexpr int32_t kLeaderNameId = 14978;
constexpr int32_t kLeaderSkillFirstId = 14979;  // four rows: 14979..14982

// -1: recruiting at the colony panel's centre building; else the leader.
void OpenLeaderDialog(int32_t leader_id);
Window* ShowLeaderDialog(int32_t leader_id, int points, int army, int command, int fourth,
                         int steadiness);
int LeaderPointsChanged(SpinBox* box, int32_t value);
int RecruitLeaderPressed(Button* button, int32_t value);
int SetLeaderSkillsPressed(Button* button, int32_t leader_id);
// The points the open dialog has left to spend.
int LeaderPointsRemaining();

}  // namespace vantor
