// Placeholder until the map screen's selection panel is built: the panel is
// never open, so there is nothing to keep in step.
#include "screens/selection_panel.hpp"

namespace vantor {

void UpdateSelectionPanel(Thing*, int) {}

}  // namespace vantor
