// Placeholder until the map screen's thing dialogs are built: the slot is
// always empty, so there is never a dialog to close.
#include "screens/thing_dialog.hpp"

namespace vantor {

int IsThingDialogOpen() {
    return 0;
}

void RequestThingDialogClose() {}

}  // namespace vantor
