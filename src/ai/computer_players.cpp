// Placeholder until the computer players are built: a landmark handed to the
// computer stays unnamed.
#include "ai/computer_players.hpp"

namespace vantor {

void AINameLandmark(int) {}

}  // namespace vantor
