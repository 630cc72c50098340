// Placeholder until the thing tree window is built: nothing opens.
#include "screens/thing_tree_entry.hpp"

namespace vantor {

void OpenThingTree(int32_t) {}

}  // namespace vantor
