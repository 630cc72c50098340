// Colony operations seen from outside: the building radius of colonies and
// villages, the labor of the units inside a thing, the net yield of a turn
// and its score value, and changes to a colony's store.
//
// A colony's own state is small (name, labor, counters, flags); everything
// else is computed from the things inside it (every registered thing whose
// container is the colony, in thing-list order): its level is the level of
// its City Center, its production, labor demand and capacity are sums over
// its buildings.
#pragma once

#include <cstdint>

#include "objects/building_placement.hpp"

namespace vantor {

class Colony;
class CommodityStore;
class Thing;

// MaxBuildingDistForLevel and IsWithinDistance, the building radius and
// its distance test, are declared with the building placement.

// The labor the units directly inside the thing bring (their labor with
// cargo), a colonist that is founding a colony left out.
int32_t SumUnitsLabor(int32_t thing_id);

// The labor cut of a turn's production: when the colony works only labor of
// the demand, the output total T (Gold counting a tenth) loses
// T - T x labor / demand units, one at a time from the commodity with the
// largest weighted share (Gold x 10, Crops x 50, the others x 100, over T;
// the first on ties, Gold when no share is above 0); every unit of Goods cut
// also gives back one unit each of the Metal, Woods and Crops inputs that
// are above 0. Labor below 0 works nothing; a demand of 0 or less cuts
// nothing. A unit that would take a commodity below 0 counts an anomaly.
void ApplyLaborCut(int64_t (&output)[5], int64_t (&input)[5], int64_t labor, int64_t demand);

// What GameData::GetColonyInfo fills.
struct ColonyInfo {
    int32_t owner = 0;
    int16_t tileX = 0;
    int16_t tileY = 0;
    const char* name = nullptr;  // the colony's own name field
    int32_t storeId = -1;
    int32_t labor = 0;
    int32_t laborDemandTotal = 0;
    int32_t unitsLabor = 0;
    int32_t laborCapacityTotal = 0;
};

// The net change one turn would bring to each commodity of the colony
// (production less its inputs, the trade of the turn, the food its labor
// eats), into the five amounts of out. The colony and its store are
// unchanged afterwards. 0, or -1 (counted, out cleared) when the id is not
// a colony with a store.
int ComputeColonyNetYield(int32_t colony_id, CommodityStore* out);
// The score points of the colony's positive net yields: Gold / 500, Metal,
// Woods and Crops / 50, Goods / 33 (each x 100, then the sum / 100).
int32_t ComputeColonySurplusValue(int32_t colony_id);
// Adds amount (negative to take) to commodity i (0..4) of the colony's store
// and returns it; 0 (counted) when the commodity or the store is missing.
// The amount is held to the 32-bit range.
int32_t AddColonyStock(Thing* colony, int commodity, int32_t amount);

}  // namespace vantor
