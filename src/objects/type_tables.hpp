// The unit-type and building-type tables of the nations and of the native
// nations, the movement-cost table and the production modifiers, loaded
// from the data files by the game-data object. A player whose nation type is
// 5 (a native nation) is served by the native tables; every other player and
// every owner outside 0..6 by the nations' tables.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace vantor {

constexpr int kCommodities = 5;  // Gold, Metal, Goods, Woods, Crops
constexpr int kUnitTypeRows = 35;
constexpr int kBuildingTypeRows = 60;
constexpr int kMovementClasses = 4;
constexpr int kMovementCodes = 18;
constexpr int kModifierRows = 12;
constexpr int kModifierColumns = 8;
constexpr int kModifierStride = 12;
constexpr int kTypeNameLength = 29;
constexpr int kNativeNationType = 5;

struct UnitType {
    char name[kTypeNameLength + 1] = {};
    int32_t unitClass = 0;  // 0 ship, 1..5 land classes, 6 leader
    int32_t level = 0;
    int32_t requiredBuilding = 0;
    int32_t cost[kCommodities] = {};
    int32_t labor = 0;
    int32_t moves = 0;
    int32_t movementClass = 0;
    int32_t capacity = 0;
    int32_t loadSize = 0;
    int32_t maxCarried = 0;
};

struct BuildingType {
    char name[kTypeNameLength + 1] = {};
    int32_t buildingType = 0;  // 0..11
    int32_t level = 0;
    int16_t width = 0;
    int16_t height = 0;
    int32_t cost[kCommodities] = {};
    int32_t production[kCommodities] = {};
    int32_t upkeep[kCommodities] = {};
    int32_t laborCapacity = 0;
    int32_t laborDemand = 0;
    int32_t further[4] = {};
};

enum class TypeTable : uint8_t { Nations, Natives };

// What the loaders accept in a row; a row with any field outside its range
// is kept zeroed and counted. Classes, types, levels, movement classes and
// footprints are used as indexes or loop bounds by the rules; the amounts
// are capped so that every sum and scaling the rules make stays far inside
// 32 bits.
constexpr int kMaxUnitClass = 6;      // 0 ship .. 6 leader
constexpr int kMaxBuildingType = 11;  // 0 City Center .. 11 academy
constexpr int kMaxTypeLevel = 5;      // unit and building levels 0..5
constexpr int kMinShipLevel = 1;      // a damaged ship's refill divides by its level
constexpr int kMinFootprint = 1;      // footprints 1..4 tiles on each axis
constexpr int kMaxFootprint = 4;
constexpr int32_t kMaxTypeAmount = 1000000;  // costs, production, upkeep, labor,
                                             // moves, capacity, load
constexpr int32_t kMaxCarriedLimit = 1000;
// Movement costs are 1..255 (0 would let a unit move for nothing); a row
// that is missing or refused is impassable everywhere.
constexpr int kMinMovementCost = 1;
constexpr uint8_t kImpassableRow = 255;
// Production-modifier weights are signed bytes.
constexpr int kMinModifierWeight = -128;
constexpr int kMaxModifierWeight = 127;

// The tables (the game-data object loads them; tests may fill them).
std::span<UnitType, kUnitTypeRows> GetUnitTypes(TypeTable table);
std::span<BuildingType, kBuildingTypeRows> GetBuildingTypes(TypeTable table);
// Movement-cost entry (class, code); 200 or more is impassable.
uint8_t* GetMovementCosts();        // kMovementClasses x kMovementCodes
uint8_t* GetProductionModifiers();  // kModifierRows x kModifierStride
void ClearTypeTables();

// Loaders (through the data library; a missing file is fatal). A row is one
// line: the name (its first 29 characters), a full stop, then the numbers.
// Each returns 0, or 1 when the file held fewer rows or values than it must,
// or a row was refused (the rows not read stay zero, counted).
int LoadUnitTypes(const char* name, TypeTable table);
int LoadBuildingTypes(const char* name, TypeTable table);
int LoadMovementCosts(const char* name);
int LoadProductionModifiers(const char* name);
// The same rules over bytes in memory (tests, fuzzing).
int ParseUnitTypes(std::span<const uint8_t> bytes, std::span<UnitType, kUnitTypeRows> rows);
int ParseBuildingTypes(std::span<const uint8_t> bytes,
                       std::span<BuildingType, kBuildingTypeRows> rows);
// lines x values integers in min_value..max_value, value (l, v) stored as a
// byte at l x stride + v of out (lines x stride bytes, cleared first); a
// missing or refused line keeps fill in its values.
int ParseByteTable(std::span<const uint8_t> bytes, int lines, int values, int stride, int min_value,
                   int max_value, uint8_t fill, uint8_t* out);
// The six type-table files of the data set: the nations' and the natives'
// unit types, the nations' and the natives' building types, the movement
// costs and the production modifiers.
inline constexpr const char* kTypeTableFiles[6] = {"adt_su.dat", "adt_nu.dat", "adt_sb.dat",
                                                   "adt_nb.dat", "adt_m.dat",  "adt_mod.dat"};
// Loads all six files of kTypeTableFiles, each into its table.
void LoadTypeTables();

// Which table serves a player (slot 0..6, or any owner).
TypeTable TableForPlayer(int player);

// Unit types: row 0..34, or -1 (counted).
int FindUnitType(int unit_class, int level);
int FindPlayerUnitType(int player, int unit_class, int level);
int32_t GetUnitTypeLabor(int player, int unit_class, int level);
// c 0..4 the commodity cost, 5 the labor; other c: 0 (counted).
int32_t GetUnitTypeCost(int player, int unit_class, int level, int c);
// Scaled by the game's speed setting.
int32_t GetUnitTypeMoves(int player, int unit_class, int level);
const UnitType* GetUnitTypeRow(int unit_class, int level);
const UnitType* GetPlayerUnitTypeRow(int player, int unit_class, int level);

// Building types: row 0..59, or -1 (not counted).
int FindBuildingType(int type, int level);
int FindPlayerBuildingType(int player, int type, int level);
const BuildingType* GetBuildingTypeRow(int type, int level);
const BuildingType* GetPlayerBuildingTypeRow(int player, int type, int level);
// c 0..4 the commodities, 5 the field after the array; other c: 0 (counted).
int32_t GetBuildingTypeCost(int player, int type, int level, int c);
int32_t GetBuildingTypeUpkeep(int player, int type, int level, int c);
// Row found in the nations' table, value read at that row of the player's.
int32_t GetBuildingTypeProduction(int player, int type, int level, int c);
int32_t GetBuildingTypeLaborCapacity(int player, int type, int level);
int32_t GetBuildingTypeLaborDemand(int player, int type, int level);

}  // namespace vantor
