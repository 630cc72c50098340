// Building placement: the footprint lookup. The founding and placement
// requests join this file with the colony-founding rules.
#include "objects/building_placement.hpp"

#include "objects/thing.hpp"
#include "objects/thing_pool.hpp"
#include "objects/tile_map.hpp"
#include "objects/type_tables.hpp"

namespace vantor {
namespace {
// A footprint is looked for only this many tiles from its corner.
constexpr int kFootprintReach = 4;
}  // namespace

Building* FindBuildingAt(int x, int y) {
    const ThingListEntry* list = GetThingList();
    if (list == nullptr) return nullptr;
    const int count = GetThingCount();
    for (int i = 0; i < count; ++i) {
        if (list[i].id == kThingHole || list[i].thing == nullptr) continue;
        if (list[i].thing->kind != kKindBuilding) continue;
        Building* building = dynamic_cast<Building*>(list[i].thing);
        if (building == nullptr) continue;
        const int dx = x - building->MapX() / kTileUnits;
        const int dy = y - building->MapY() / kTileUnits;
        if (dx < 0 || dx >= kFootprintReach || dy < 0 || dy >= kFootprintReach) continue;
        const BuildingType* row = GetBuildingTypeRow(building->buildingType, building->level);
        if (row == nullptr) continue;
        if (dx < row->width && dy < row->height) return building;
    }
    return nullptr;
}

}  // namespace vantor
