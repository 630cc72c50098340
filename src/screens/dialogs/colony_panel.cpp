// Placeholder until the in-game dialogs are built: there is no open colony.
#include "screens/dialogs/colony_panel.hpp"

namespace vantor {

void OpenBuildChoice() {}

void RefreshColonyPanel() {}

int32_t OpenColonyId() {
    return -1;
}

}  // namespace vantor
