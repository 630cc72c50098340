// The colony manager run for one colony outside the computer players' turn.
#include "ai/computer_players.hpp"

namespace vantor {

void RunAutocolony(int32_t) {}

}  // namespace vantor
