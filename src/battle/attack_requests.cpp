// Placeholder until the attack rules are built: no attack can be ordered
// (check mode refuses with the text the player reads), and revealing shows
// nothing more than the map already does.
#include "battle/attack_requests.hpp"

#include "base/string_table.hpp"
#include "objects/game_data.hpp"

namespace vantor {
namespace {

AttackRequestHook g_attack_hook = nullptr;
RevealHook g_reveal_hook = nullptr;

}  // namespace

void SetAttackRequestHook(AttackRequestHook hook) {
    g_attack_hook = hook;
}

void SetRevealHook(RevealHook hook) {
    g_reveal_hook = hook;
}

int GameData::RequestAttack(int mode, std::string* reason, int player, int plan, int32_t attacker,
                            int32_t target) {
    if (g_attack_hook != nullptr)
        return g_attack_hook(mode, reason, player, plan, attacker, target);
    if (mode == 1 && reason != nullptr) *reason = GetString(StringKey("MCa0"));
    return 1;
}

int GameData::SendRevealCommand(int player, int32_t thing_id) {
    return g_reveal_hook != nullptr ? g_reveal_hook(player, thing_id) : 1;
}

}  // namespace vantor
