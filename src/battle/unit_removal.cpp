#include "battle/unit_removal.hpp"

#include <vector>

#include "base/guard.hpp"
#include "objects/thing.hpp"
#include "objects/thing_pool.hpp"
#include "objects/unit.hpp"

namespace vantor {

int ReleaseCarriedThings(int32_t thing_id) {
    Thing* holder = LookupThing(thing_id);
    if (holder == nullptr) {
        CountAnomaly();
        return -1;
    }
    if (holder->kind == kKindUnit && holder->GetType() == kUnitClassShip) return 0;
    // Collect first: moving a thing changes nothing in the list, but the
    // ids are taken before any holder changes so the walk sees one state.
    std::vector<int32_t> carried;
    const ThingListEntry* list = GetThingList();
    for (int i = 0; i < GetThingCount(); ++i) {
        if (list[i].id == kThingHole || list[i].thing == nullptr) continue;
        if (list[i].thing->containerId == thing_id) carried.push_back(list[i].id);
    }
    for (int32_t id : carried) {
        Thing* thing = LookupThing(id);
        if (thing == nullptr) continue;
        SyncWithCarrierPosition(id);
        thing->containerId = holder->containerId;
    }
    return 0;
}

}  // namespace vantor
