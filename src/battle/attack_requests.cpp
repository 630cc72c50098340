// Placeholder until the attack requests are built: every attack is refused,
// so an attacker's order becomes a plain move toward its target.
#include <string>

#include "objects/game_data.hpp"

namespace vantor {

int GameData::RequestAttack(int, std::string* reason, int, int, int32_t, int32_t) {
    if (reason != nullptr) reason->clear();
    return 1;
}

}  // namespace vantor
