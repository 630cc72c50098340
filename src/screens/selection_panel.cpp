// The selection panel is the thing tree window: a change of contents
// rebuilds it, a selection change marks the thing's row. A change of
// contents also asks the map's next-unit check to look again.
#include "screens/selection_panel.hpp"

#include "screens/map_screen.hpp"
#include "screens/thing_dialog.hpp"

namespace vantor {

void UpdateSelectionPanel(Thing* thing, int flag) {
    if (flag != 0) {
        SetNextUnitCheck(true);
        ThingTreeChanged();
        return;
    }
    ThingTreeSelectionChanged(thing);
}

}  // namespace vantor
