// The attack dialog and the remembered attack that its choices, and the
// village encounter's, issue.
#pragma once

#include <cstdint>

namespace vantor {

class Button;
class Window;

constexpr int32_t kAttackDialogId = 23050;
constexpr int32_t kRaidChoiceId = 23051;
constexpr int32_t kCaptureChoiceId = 23052;
constexpr int kPlanCapture = 1;
constexpr int kPlanRaid = 2;

// Opens the attack dialog for a unit and its target (a thing of another
// owner); nothing (counted) when either is gone.
void ShowAttackDialog(int32_t unit_id, int32_t target_id);
// Press routine of every attack choice: issues the remembered attack.
int AttackChoicePressed(Button* button, int32_t plan);

// The remembered attack: the attacking thing's id, the target's id, and
// the unit whose activity becomes the plan (-1: none).
struct RememberedAttack {
    int32_t attacker = -1;
    int32_t target = -1;
    int32_t attacker_unit = -1;
};
void RememberAttack(const RememberedAttack& attack);
RememberedAttack GetRememberedAttack();

}  // namespace vantor
