// The map screen's one thing-dialog slot (the open unit, building or colony
// dialog).
#pragma once

namespace vantor {

// 1 while a thing dialog is open in the slot.
int IsThingDialogOpen();
// Asks the open thing dialog, if any, to close.
void RequestThingDialogClose();

}  // namespace vantor
