// The attack request's stand-in until the attack rules are built: tests and
// tools install their own answer.
#pragma once

#include <cstdint>
#include <string>

namespace vantor {

using AttackRequestHook = int (*)(int mode, std::string* reason, int player, int plan,
                                  int32_t attacker, int32_t target);
using RevealHook = int (*)(int player, int32_t thing_id);

// Null restores the default (check mode refuses with a text, issue mode does
// nothing; a reveal does nothing).
void SetAttackRequestHook(AttackRequestHook hook);
void SetRevealHook(RevealHook hook);

}  // namespace vantor
