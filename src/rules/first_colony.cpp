/*
 * Scans the thing list from the front and stops at the first match, so list order alone decides.
 */
#include "rules/first_colony.hpp"

#include "objects/thing.hpp"
#include "objects/thing_pool.hpp"

namespace vantor {

int32_t FindFirstColony(int player) {
    const ThingListEntry* list = GetThingList();
    if (list == nullptr) return kNoThing;
    for (int i = 0; i < GetThingCount(); ++i) {
        const Thing* thing = list[i].thing;
        // Test for holes and nulls before reading through the pointer.
        if (list[i].id == kThingHole || thing == nullptr) continue;
        if (thing->kind == kKindColony && thing->owner == player) return list[i].id;
    }
    return kNoThing;
}

}  // namespace vantor
