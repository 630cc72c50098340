// Placeholder until the diplomacy windows are built: no window opens.
#include "screens/diplomacy_window.hpp"

namespace vantor {

void OpenDiplomacyScreen() {}

}  // namespace vantor
