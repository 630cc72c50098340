// Type-table files come from the data set, which a user may replace: any
// bytes must parse into rows whose fields stay inside the ranges the rules
// index by, with terminated names, and byte tables must stay inside their
// blocks.
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>

#include "objects/type_tables.hpp"

namespace {

void Check(bool ok) {
    if (!ok) __builtin_trap();
}

bool Terminated(const char (&name)[vantor::kTypeNameLength + 1]) {
    return std::memchr(name, '\0', sizeof name) != nullptr;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace vantor;
    const std::span<const uint8_t> bytes(data, size);

    static std::array<UnitType, kUnitTypeRows> units;
    const int unit_result = ParseUnitTypes(bytes, units);
    Check(unit_result == 0 || unit_result == 1);
    for (const UnitType& row : units) {
        Check(Terminated(row.name));
        Check(row.unitClass >= 0 && row.unitClass <= kMaxUnitClass);
        Check(row.level >= 0 && row.level <= kMaxTypeLevel);
        Check(row.movementClass >= 0 && row.movementClass < kMovementClasses);
        Check(row.requiredBuilding >= 0 && row.requiredBuilding <= kMaxBuildingType);
        Check(row.capacity >= 0 && row.loadSize >= 0 && row.maxCarried >= 0);
        // A ship row is either zero (refused or not read) or of level 1 up.
        Check(row.unitClass != 0 || row.level == 0 || row.level >= kMinShipLevel);
    }

    static std::array<BuildingType, kBuildingTypeRows> buildings;
    const int building_result = ParseBuildingTypes(bytes, buildings);
    Check(building_result == 0 || building_result == 1);
    for (const BuildingType& row : buildings) {
        Check(Terminated(row.name));
        Check(row.buildingType >= 0 && row.buildingType <= kMaxBuildingType);
        Check(row.level >= 0 && row.level <= kMaxTypeLevel);
        // Zero only for a row that was refused or not read.
        Check(row.width == 0 || (row.width >= kMinFootprint && row.width <= kMaxFootprint));
        Check(row.height == 0 || (row.height >= kMinFootprint && row.height <= kMaxFootprint));
        for (int c = 0; c < kCommodities; ++c) {
            Check(row.cost[c] >= 0 && row.production[c] >= 0 && row.upkeep[c] >= 0);
        }
    }

    // Guard bytes around each block catch a write past its end.
    uint8_t moves[kMovementClasses * kMovementCodes + 8];
    std::memset(moves, 0x5A, sizeof moves);
    ParseByteTable(bytes, kMovementClasses, kMovementCodes, kMovementCodes, kMinMovementCost, 255,
                   kImpassableRow, moves);
    for (int i = 0; i < kMovementClasses * kMovementCodes; ++i)
        Check(moves[i] != 0);
    for (size_t i = kMovementClasses * kMovementCodes; i < sizeof moves; ++i)
        Check(moves[i] == 0x5A);

    uint8_t modifiers[kModifierRows * kModifierStride + 8];
    std::memset(modifiers, 0x5A, sizeof modifiers);
    ParseByteTable(bytes, kModifierRows, kModifierColumns, kModifierStride, kMinModifierWeight,
                   kMaxModifierWeight, 0, modifiers);
    for (size_t i = kModifierRows * kModifierStride; i < sizeof modifiers; ++i) {
        Check(modifiers[i] == 0x5A);
    }
    return 0;
}
