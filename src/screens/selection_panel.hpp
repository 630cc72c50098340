// The map screen's selection panel: a tree window listing things.
#pragma once

namespace vantor {

class Thing;

// Keeps the panel in step: flag 1 (a thing freed, a transfer made) marks the
// thing dialogs and the next-unit check for refresh and rebuilds the panel;
// flag 0 (a selection changed) updates the thing's row. Nothing when the
// panel is not open. thing may be null or already destroyed with flag 1:
// the panel only compares the pointer.
void UpdateSelectionPanel(Thing* thing, int flag);

}  // namespace vantor
