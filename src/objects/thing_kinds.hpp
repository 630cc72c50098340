// A thing as one of its classes, checked by its kind byte first: null for a
// null thing or one of another kind.
#pragma once

#include "objects/building.hpp"
#include "objects/colony.hpp"
#include "objects/commodity_store.hpp"
#include "objects/thing.hpp"
#include "objects/unit.hpp"

namespace vantor {

inline Colony* AsColony(Thing* thing) {
    if (thing == nullptr || thing->kind != kKindColony) return nullptr;
    return dynamic_cast<Colony*>(thing);
}

inline Building* AsBuilding(Thing* thing) {
    if (thing == nullptr || thing->kind != kKindBuilding) return nullptr;
    return dynamic_cast<Building*>(thing);
}

inline Unit* AsUnit(Thing* thing) {
    if (thing == nullptr || thing->kind != kKindUnit) return nullptr;
    return dynamic_cast<Unit*>(thing);
}

inline CommodityStore* AsStore(Thing* thing) {
    if (thing == nullptr || thing->kind != kKindStore) return nullptr;
    return dynamic_cast<CommodityStore*>(thing);
}

// A unit of the leader class.
inline Leader* AsLeader(Thing* thing) {
    Unit* unit = AsUnit(thing);
    if (unit == nullptr || unit->unitClass != kUnitClassLeader) return nullptr;
    return dynamic_cast<Leader*>(unit);
}

}  // namespace vantor
