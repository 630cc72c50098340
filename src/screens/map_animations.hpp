// The map's animated sprites: whether they are loaded, and the rule the
// options follow about them.
#pragma once

namespace vantor {

int AreAnimationsLoaded();
// The option filter of the map screen: on the map, animations cannot be
// switched on before their sprites are loaded (the value becomes 0).
int FilterMapOption(int index, int value);

}  // namespace vantor
