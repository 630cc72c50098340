// Placeholder until the in-game dialogs are built: nothing is founded or highlighted.
#include "screens/dialogs/founding_dialog.hpp"

namespace vantor {

void SetFoundingTile(uint32_t) {}

void CycleBuildRangeHighlight() {}

void SetBuildRangeHighlight(int) {}

}  // namespace vantor
