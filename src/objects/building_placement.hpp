// Building placement: which building stands on a tile. The founding and
// placement requests (site checks, costs, abandonment) join this module with
// the colony-founding rules.
#pragma once

namespace vantor {

class Building;

// The first building in thing-list order whose footprint (the width and
// height of the nations' row of its type and current level, at most 4 x 4
// from its corner tile) covers tile (x, y); null when none. A building
// whose row is missing covers nothing.
Building* FindBuildingAt(int x, int y);

}  // namespace vantor
