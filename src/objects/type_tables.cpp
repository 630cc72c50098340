// The type tables: their storage, the loaders of the six data files and the
// lookups every rule uses to learn what a unit type or a building type costs,
// produces and can do.
//
// File rows are positional: row n of a table is line n + 1 of its file. A
// line is read whole (carriage returns dropped, any length): its name is
// what precedes the first full stop, cut to 29 characters, and the numbers
// follow the full stop, separated by blanks or tabs. A line without a full
// stop, with fewer numbers than a row needs, with a word that is not a
// decimal number, or with a value outside the ranges below is counted; a row
// whose values are out of range is kept zeroed. Rows after the end of the
// file stay zero and the shortfall is counted; lines after the last row are
// ignored.
//
// Ranges a unit row must keep (constants in type_tables.hpp):
//   unitClass 0..6 and level 0..5 (ships 1..5: a damaged ship's refill
//   divides by its level); requiredBuilding 0..11 (a building type);
//   movementClass 0..3 (a row of the movement-cost table); costs, labor,
//   moves, capacity and load size 0..1,000,000; maxCarried 0..1,000.
// Ranges a building row must keep:
//   buildingType 0..11 and level 0..5 (indexes of per-type tables and
//   level tables); width and height 1..4 (footprint loops and the building
//   finder, which looks at most 4 tiles back); costs, production, upkeep,
//   labor capacity and labor demand 0..1,000,000. The four further values
//   are read by no rule and take any 32-bit value.
// Byte tables: movement costs 1..255 (a missing or refused row is
// impassable: 255 everywhere); production-modifier weights -128..127 (a
// missing or refused row weighs nothing).
#include "objects/type_tables.hpp"

#include <algorithm>
#include <array>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "base/data_stream.hpp"
#include "base/debug.hpp"
#include "base/guard.hpp"
#include "rules/players.hpp"
#include "session/setup_record.hpp"

namespace vantor {
namespace {

std::array<UnitType, kUnitTypeRows> g_unit_types[2];
std::array<BuildingType, kBuildingTypeRows> g_building_types[2];
uint8_t g_movement_costs[kMovementClasses * kMovementCodes] = {};
uint8_t g_production_modifiers[kModifierRows * kModifierStride] = {};

// A type file larger than this is read only this far (counted): the real
// files are a few kilobytes.
constexpr int32_t kMaxTypeFileSize = 1 << 20;

constexpr int kUnitRowValues = 14;
constexpr int kBuildingRowValues = 25;

// What the parsing of the file being loaded found wrong: the first problem
// and its line, and how many lines had one; one line of the debug log.
struct TypeFileProblems {
    int count = 0;
    int line = 0;
    const char* first = nullptr;

    void Note(int at_line, const char* what) {
        if (count++ == 0) {
            line = at_line;
            first = what;
        }
    }
    void Report(const char* file) {
        if (count > 0) {
            std::string text = first;
            if (line > 0) text += " (line " + std::to_string(line) + ")";
            if (count > 1) text += ", and " + std::to_string(count - 1) + " more";
            DebugLogFile(file, text.c_str());
        }
        *this = TypeFileProblems{};
    }
};
TypeFileProblems g_problems;

size_t TableIndex(TypeTable table) {
    return table == TypeTable::Natives ? 1 : 0;
}

// Hands out the lines of a block one by one, carriage returns dropped.
class LineReader {
  public:
    explicit LineReader(std::span<const uint8_t> bytes) : bytes_(bytes) {}

    // False at the end of the block. A final line without a line feed
    // counts; an empty block, or a line feed at its very end, does not start
    // another line.
    bool Next(std::string* line) {
        if (at_ >= bytes_.size()) return false;
        line->clear();
        while (at_ < bytes_.size()) {
            const char c = static_cast<char>(bytes_[at_++]);
            if (c == '\n') break;
            if (c != '\r') line->push_back(c);
        }
        return true;
    }

  private:
    std::span<const uint8_t> bytes_;
    size_t at_ = 0;
};

bool IsBlank(char c) {
    return c == ' ' || c == '\t' || c == '\v' || c == '\f';
}

// One decimal integer with an optional sign, inside 32 bits.
bool ParseInteger(std::string_view word, int32_t* value) {
    size_t i = 0;
    bool negative = false;
    if (i < word.size() && (word[i] == '+' || word[i] == '-')) {
        negative = word[i] == '-';
        ++i;
    }
    if (i == word.size()) return false;
    int64_t magnitude = 0;
    for (; i < word.size(); ++i) {
        if (word[i] < '0' || word[i] > '9') return false;
        magnitude = magnitude * 10 + (word[i] - '0');
        if (magnitude > int64_t{INT32_MAX} + 1) return false;
    }
    const int64_t result = negative ? -magnitude : magnitude;
    if (result < INT32_MIN || result > INT32_MAX) return false;
    *value = static_cast<int32_t>(result);
    return true;
}

// Reads up to count integers from the text into values (the others keep
// theirs); stops at the first word that is not a number (counted). Returns
// how many were read.
int ParseIntegers(std::string_view text, int32_t* values, int count) {
    int read = 0;
    size_t at = 0;
    while (read < count) {
        while (at < text.size() && IsBlank(text[at]))
            ++at;
        if (at == text.size()) break;
        size_t end = at;
        while (end < text.size() && !IsBlank(text[end]))
            ++end;
        if (!ParseInteger(text.substr(at, end - at), &values[read])) {
            CountAnomaly();
            break;
        }
        ++read;
        at = end;
    }
    return read;
}

bool InRange(int64_t value, int64_t low, int64_t high) {
    return value >= low && value <= high;
}

bool AmountOk(int32_t value) {
    return InRange(value, 0, kMaxTypeAmount);
}

bool UnitRowOk(const UnitType& row) {
    if (!InRange(row.unitClass, 0, kMaxUnitClass)) return false;
    const int min_level = row.unitClass == 0 ? kMinShipLevel : 0;
    if (!InRange(row.level, min_level, kMaxTypeLevel)) return false;
    if (!InRange(row.requiredBuilding, 0, kMaxBuildingType)) return false;
    if (!InRange(row.movementClass, 0, kMovementClasses - 1)) return false;
    for (const int32_t cost : row.cost) {
        if (!AmountOk(cost)) return false;
    }
    return AmountOk(row.labor) && AmountOk(row.moves) && AmountOk(row.capacity) &&
           AmountOk(row.loadSize) && InRange(row.maxCarried, 0, kMaxCarriedLimit);
}

bool BuildingRowOk(const BuildingType& row) {
    if (!InRange(row.buildingType, 0, kMaxBuildingType)) return false;
    if (!InRange(row.level, 0, kMaxTypeLevel)) return false;
    if (!InRange(row.width, kMinFootprint, kMaxFootprint)) return false;
    if (!InRange(row.height, kMinFootprint, kMaxFootprint)) return false;
    for (int c = 0; c < kCommodities; ++c) {
        if (!AmountOk(row.cost[c]) || !AmountOk(row.production[c]) || !AmountOk(row.upkeep[c])) {
            return false;
        }
    }
    return AmountOk(row.laborCapacity) && AmountOk(row.laborDemand);
}

// Splits a row line at its first full stop: the name is cut to 29
// characters; the numbers follow. False (counted) without a full stop.
bool SplitRow(const std::string& line, char* name, std::string_view* numbers) {
    const size_t stop = line.find('.');
    if (stop == std::string::npos) {
        CountAnomaly();
        return false;
    }
    const size_t length = std::min<size_t>(stop, kTypeNameLength);
    std::memcpy(name, line.data(), length);
    name[length] = '\0';
    *numbers = std::string_view(line).substr(stop + 1);
    return true;
}

// Reads the file into memory through the data library (missing: fatal).
std::vector<uint8_t> ReadTypeFile(const char* name) {
    std::vector<uint8_t> bytes;
    DataStream* stream = OpenStream(name, "rb", kDefaultStreamBuffer, 0);
    if (stream == nullptr) {
        CountAnomaly();
        return bytes;
    }
    int32_t length = stream->length;
    if (length < 0) length = 0;
    if (length > kMaxTypeFileSize) {
        CountAnomaly();
        g_problems.Note(0, "longer than a type table can be; the rest is not read");
        length = kMaxTypeFileSize;
    }
    bytes.resize(static_cast<size_t>(length));
    if (length > 0) ReadStream(stream, bytes.data(), length, nullptr);
    CloseStream(stream);
    return bytes;
}

int FindUnitRow(const std::array<UnitType, kUnitTypeRows>& rows, int unit_class, int level) {
    for (int i = 0; i < kUnitTypeRows; ++i) {
        if (rows[i].unitClass == unit_class && rows[i].level == level) return i;
    }
    return -1;
}

int FindBuildingRow(const std::array<BuildingType, kBuildingTypeRows>& rows, int type, int level) {
    for (int i = 0; i < kBuildingTypeRows; ++i) {
        if (rows[i].buildingType == type && rows[i].level == level) return i;
    }
    return -1;
}

// The value of a five-entry array of a building row for c 0..4; c 5 is the
// field that follows the array in the row (callers pass 0..4); any other c
// gives 0 (counted).
int32_t ArrayOrNext(const int32_t (&values)[kCommodities], int32_t next, int c) {
    if (c >= 0 && c < kCommodities) return values[c];
    if (c == kCommodities) return next;
    CountAnomaly();
    return 0;
}

}  // namespace

std::span<UnitType, kUnitTypeRows> GetUnitTypes(TypeTable table) {
    return g_unit_types[TableIndex(table)];
}

std::span<BuildingType, kBuildingTypeRows> GetBuildingTypes(TypeTable table) {
    return g_building_types[TableIndex(table)];
}

uint8_t* GetMovementCosts() {
    return g_movement_costs;
}

uint8_t* GetProductionModifiers() {
    return g_production_modifiers;
}

void ClearTypeTables() {
    for (auto& table : g_unit_types)
        table.fill(UnitType{});
    for (auto& table : g_building_types)
        table.fill(BuildingType{});
    std::memset(g_movement_costs, 0, sizeof g_movement_costs);
    std::memset(g_production_modifiers, 0, sizeof g_production_modifiers);
}

int ParseUnitTypes(std::span<const uint8_t> bytes, std::span<UnitType, kUnitTypeRows> rows) {
    std::fill(rows.begin(), rows.end(), UnitType{});
    LineReader reader(bytes);
    std::string line;
    int result = 0;
    for (int r = 0; r < kUnitTypeRows; ++r) {
        if (!reader.Next(&line)) {
            CountAnomaly();
            g_problems.Note(r + 1, "the file ends before its last row");
            return 1;
        }
        UnitType row;
        std::string_view numbers;
        if (!SplitRow(line, row.name, &numbers)) {
            g_problems.Note(r + 1, "a row without a full stop");
            result = 1;
            continue;
        }
        int32_t v[kUnitRowValues] = {};
        if (ParseIntegers(numbers, v, kUnitRowValues) < kUnitRowValues) {
            CountAnomaly();
            g_problems.Note(r + 1, "a row with too few numbers");
            result = 1;
        }
        // The file's order: class, level, five costs, labor, building,
        // moves, movement class, capacity, load size, units carried.
        row.unitClass = v[0];
        row.level = v[1];
        for (int c = 0; c < kCommodities; ++c)
            row.cost[c] = v[2 + c];
        row.labor = v[7];
        row.requiredBuilding = v[8];
        row.moves = v[9];
        row.movementClass = v[10];
        row.capacity = v[11];
        row.loadSize = v[12];
        row.maxCarried = v[13];
        if (!UnitRowOk(row)) {
            CountAnomaly();
            g_problems.Note(r + 1, "a row with a value out of range, left empty");
            result = 1;
            continue;
        }
        rows[r] = row;
    }
    return result;
}

int ParseBuildingTypes(std::span<const uint8_t> bytes,
                       std::span<BuildingType, kBuildingTypeRows> rows) {
    std::fill(rows.begin(), rows.end(), BuildingType{});
    LineReader reader(bytes);
    std::string line;
    int result = 0;
    for (int r = 0; r < kBuildingTypeRows; ++r) {
        if (!reader.Next(&line)) {
            CountAnomaly();
            g_problems.Note(r + 1, "the file ends before its last row");
            return 1;
        }
        BuildingType row;
        std::string_view numbers;
        if (!SplitRow(line, row.name, &numbers)) {
            g_problems.Note(r + 1, "a row without a full stop");
            result = 1;
            continue;
        }
        int32_t v[kBuildingRowValues] = {};
        if (ParseIntegers(numbers, v, kBuildingRowValues) < kBuildingRowValues) {
            CountAnomaly();
            g_problems.Note(r + 1, "a row with too few numbers");
            result = 1;
        }
        // The file's order: type, level, five costs, five production, five
        // upkeep, labor capacity, labor demand, four further, width, height.
        row.buildingType = v[0];
        row.level = v[1];
        for (int c = 0; c < kCommodities; ++c) {
            row.cost[c] = v[2 + c];
            row.production[c] = v[7 + c];
            row.upkeep[c] = v[12 + c];
        }
        row.laborCapacity = v[17];
        row.laborDemand = v[18];
        for (int i = 0; i < 4; ++i)
            row.further[i] = v[19 + i];
        // The footprint is checked before it is narrowed to 16 bits.
        const bool footprint_ok = InRange(v[23], kMinFootprint, kMaxFootprint) &&
                                  InRange(v[24], kMinFootprint, kMaxFootprint);
        if (footprint_ok) {
            row.width = static_cast<int16_t>(v[23]);
            row.height = static_cast<int16_t>(v[24]);
        }
        if (!footprint_ok || !BuildingRowOk(row)) {
            CountAnomaly();
            g_problems.Note(r + 1, "a row with a value out of range, left empty");
            result = 1;
            continue;
        }
        rows[r] = row;
    }
    return result;
}

int ParseByteTable(std::span<const uint8_t> bytes, int lines, int values, int stride, int min_value,
                   int max_value, uint8_t fill, uint8_t* out) {
    if (out == nullptr || lines < 0 || values < 0 || stride < values) {
        CountAnomaly();
        return 1;
    }
    std::memset(out, 0, static_cast<size_t>(lines) * static_cast<size_t>(stride));
    for (int l = 0; l < lines; ++l) {
        std::memset(out + static_cast<size_t>(l) * stride, fill, static_cast<size_t>(values));
    }
    LineReader reader(bytes);
    std::string line;
    std::vector<int32_t> v(static_cast<size_t>(values));
    int result = 0;
    for (int l = 0; l < lines; ++l) {
        if (!reader.Next(&line)) {
            CountAnomaly();
            g_problems.Note(l + 1, "the file ends before its last row");
            return 1;
        }
        bool ok = ParseIntegers(line, v.data(), values) == values;
        for (int i = 0; ok && i < values; ++i)
            ok = InRange(v[i], min_value, max_value);
        if (!ok) {
            CountAnomaly();
            g_problems.Note(l + 1, "a row with too few numbers or one out of range");
            result = 1;
            continue;
        }
        for (int i = 0; i < values; ++i) {
            out[static_cast<size_t>(l) * stride + i] =
                static_cast<uint8_t>(static_cast<uint32_t>(v[i]) & 0xFF);
        }
    }
    return result;
}

int LoadUnitTypes(const char* name, TypeTable table) {
    g_problems = TypeFileProblems{};
    const std::vector<uint8_t> bytes = ReadTypeFile(name);
    const int result = ParseUnitTypes(bytes, GetUnitTypes(table));
    g_problems.Report(name);
    return result;
}

int LoadBuildingTypes(const char* name, TypeTable table) {
    g_problems = TypeFileProblems{};
    const std::vector<uint8_t> bytes = ReadTypeFile(name);
    const int result = ParseBuildingTypes(bytes, GetBuildingTypes(table));
    g_problems.Report(name);
    return result;
}

int LoadMovementCosts(const char* name) {
    g_problems = TypeFileProblems{};
    const std::vector<uint8_t> bytes = ReadTypeFile(name);
    const int result = ParseByteTable(bytes, kMovementClasses, kMovementCodes, kMovementCodes,
                                      kMinMovementCost, 255, kImpassableRow, g_movement_costs);
    g_problems.Report(name);
    return result;
}

int LoadProductionModifiers(const char* name) {
    g_problems = TypeFileProblems{};
    const std::vector<uint8_t> bytes = ReadTypeFile(name);
    const int result =
        ParseByteTable(bytes, kModifierRows, kModifierColumns, kModifierStride, kMinModifierWeight,
                       kMaxModifierWeight, 0, g_production_modifiers);
    g_problems.Report(name);
    return result;
}

void LoadTypeTables() {
    LoadUnitTypes("adt_su.dat", TypeTable::Nations);
    LoadUnitTypes("adt_nu.dat", TypeTable::Natives);
    LoadBuildingTypes("adt_sb.dat", TypeTable::Nations);
    LoadBuildingTypes("adt_nb.dat", TypeTable::Natives);
    LoadMovementCosts("adt_m.dat");
    LoadProductionModifiers("adt_mod.dat");
}

TypeTable TableForPlayer(int player) {
    if (player >= 0 && player <= 6 && GetPlayerNationType(player) == kNativeNationType) {
        return TypeTable::Natives;
    }
    return TypeTable::Nations;
}

// --- unit types ---

int FindUnitType(int unit_class, int level) {
    const int row = FindUnitRow(g_unit_types[0], unit_class, level);
    if (row < 0) CountAnomaly();
    return row;
}

int FindPlayerUnitType(int player, int unit_class, int level) {
    const int row =
        FindUnitRow(g_unit_types[TableIndex(TableForPlayer(player))], unit_class, level);
    if (row < 0) CountAnomaly();
    return row;
}

const UnitType* GetUnitTypeRow(int unit_class, int level) {
    const int row = FindUnitType(unit_class, level);
    return row < 0 ? nullptr : &g_unit_types[0][row];
}

const UnitType* GetPlayerUnitTypeRow(int player, int unit_class, int level) {
    const int row = FindPlayerUnitType(player, unit_class, level);
    return row < 0 ? nullptr : &g_unit_types[TableIndex(TableForPlayer(player))][row];
}

int32_t GetUnitTypeLabor(int player, int unit_class, int level) {
    const UnitType* row = GetPlayerUnitTypeRow(player, unit_class, level);
    return row == nullptr ? 0 : row->labor;
}

int32_t GetUnitTypeCost(int player, int unit_class, int level, int c) {
    if (c < 0 || c > kCommodities) {
        CountAnomaly();
        return 0;
    }
    const UnitType* row = GetPlayerUnitTypeRow(player, unit_class, level);
    if (row == nullptr) return 0;
    return c == kCommodities ? row->labor : row->cost[c];
}

int32_t GetUnitTypeMoves(int player, int unit_class, int level) {
    const UnitType* row = GetPlayerUnitTypeRow(player, unit_class, level);
    if (row == nullptr) return 0;
    int64_t moves = row->moves;
    switch (GetGameSettings().speed_setting) {
        case 0:
            moves = moves * 7 / 10;
            break;
        case 2:
            moves = moves * 15 / 10;
            break;
        default:
            break;
    }
    return static_cast<int32_t>(std::clamp<int64_t>(moves, INT32_MIN, INT32_MAX));
}

// --- building types ---

int FindBuildingType(int type, int level) {
    return FindBuildingRow(g_building_types[0], type, level);
}

int FindPlayerBuildingType(int player, int type, int level) {
    return FindBuildingRow(g_building_types[TableIndex(TableForPlayer(player))], type, level);
}

const BuildingType* GetBuildingTypeRow(int type, int level) {
    const int row = FindBuildingType(type, level);
    return row < 0 ? nullptr : &g_building_types[0][row];
}

const BuildingType* GetPlayerBuildingTypeRow(int player, int type, int level) {
    const int row = FindPlayerBuildingType(player, type, level);
    return row < 0 ? nullptr : &g_building_types[TableIndex(TableForPlayer(player))][row];
}

int32_t GetBuildingTypeCost(int player, int type, int level, int c) {
    if (c < 0 || c > kCommodities) {
        CountAnomaly();
        return 0;
    }
    const BuildingType* row = GetPlayerBuildingTypeRow(player, type, level);
    return row == nullptr ? 0 : ArrayOrNext(row->cost, row->production[0], c);
}

int32_t GetBuildingTypeUpkeep(int player, int type, int level, int c) {
    if (c < 0 || c > kCommodities) {
        CountAnomaly();
        return 0;
    }
    const BuildingType* row = GetPlayerBuildingTypeRow(player, type, level);
    return row == nullptr ? 0 : ArrayOrNext(row->upkeep, row->laborCapacity, c);
}

int32_t GetBuildingTypeProduction(int player, int type, int level, int c) {
    if (c < 0 || c > kCommodities) {
        CountAnomaly();
        return 0;
    }
    // The row index of the nations' table serves the natives' table too:
    // both tables keep the same row order.
    const int index = FindBuildingType(type, level);
    if (index < 0) return 0;
    const BuildingType& row = g_building_types[TableIndex(TableForPlayer(player))][index];
    return ArrayOrNext(row.production, row.upkeep[0], c);
}

int32_t GetBuildingTypeLaborCapacity(int player, int type, int level) {
    const BuildingType* row = GetPlayerBuildingTypeRow(player, type, level);
    return row == nullptr ? 0 : row->laborCapacity;
}

int32_t GetBuildingTypeLaborDemand(int player, int type, int level) {
    const BuildingType* row = GetPlayerBuildingTypeRow(player, type, level);
    return row == nullptr ? 0 : row->laborDemand;
}

}  // namespace vantor
