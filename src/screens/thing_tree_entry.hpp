// The thing tree window's entry for the dialogs that open it.
#pragma once

#include <cstdint>

namespace vantor {

// Opens the thing tree window on the thing (a ship's cargo, a leader's army,
// a colony's contents). Placeholder until the tree window is built: nothing
// opens.
void OpenThingTree(int32_t thing_id);

}  // namespace vantor
