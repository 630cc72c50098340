/*
 * Tests the unit-type, building-type, movement-cost and production-modifier tables at three
 * levels. Parser tests feed short texts through memory and look at the rows, the return value and
 * the change in AnomalyCount. Lookup tests fill the shared tables by hand and query them through
 * the getters, while loader tests go through files on disk. The last group parses the game's own
 * data files into the shared tables and checks the relations the rules depend on. The tables, the
 * players and the game settings are global, so the base fixture resets them around each test and
 * the derived fixtures build on it.
 */
#include "objects/type_tables.hpp"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "base/guard.hpp"
#include "objects/type_table_test_support.hpp"
#include "rules/players.hpp"
#include "session/setup_record.hpp"

namespace vantor {
namespace {

// The parsers take a span over bytes and do not own them. Callers either keep the returned vector
// in a local or pass it directly, where the temporary lives until the end of the full expression.
std::vector<uint8_t> Bytes(const std::string& text) {
    return std::vector<uint8_t>(text.begin(), text.end());
}

// A unit-type file of 35 rows: the given lines first, then rows of class 6
// (leaders) at levels 1 and up that no test looks for.
std::string UnitFile(const std::vector<std::string>& lines) {
    // Padding to 35 rows matters because a file with fewer rows makes the parser return 1. With
    // it, a return of 0 means the given lines were accepted, and a return of 1 can be put down to
    // them.
    std::string text;
    for (const std::string& line : lines)
        text += line + "\n";
    for (size_t i = lines.size(); i < kUnitTypeRows; ++i) {
        // Numbers follow the file order: class, level, five costs, labor, required building,
        // moves, movement class, capacity, load size, most carried. Row 1 becomes class 6 level 2,
        // and i % 5 + 1 keeps the level within 1..5, so a filler is not refused.
        text += "Filler.6 " + std::to_string(i % 5 + 1) + " 0 0 0 0 0 0 0 100 0 0 1 0\n";
    }
    return text;
}

// GoogleTest builds a new fixture object for each test, so units_ and buildings_ start zeroed. The
// global tables, players and settings outlive it and are therefore reset both before and after.
class TypeTablesTest : public testing::Test {
  protected:
    void SetUp() override {
        ClearTypeTables();
        ResetPlayers();
        GetGameSettings() = GameSettings{};
    }
    void TearDown() override {
        ClearTypeTables();
        ResetPlayers();
        GetGameSettings() = GameSettings{};
    }

    // Private row arrays for the parser tests, which leave the global tables alone; the lookup
    // tests write to the global ones instead.
    std::array<UnitType, kUnitTypeRows> units_{};
    std::array<BuildingType, kBuildingTypeRows> buildings_{};
};

TEST_F(TypeTablesTest, UnitRowOfTheExampleLine) {
    // In the file the labor (10) comes before the required building (2), while the struct declares
    // them the other way round. The two values differ here so that a swap would show.
    const auto bytes = Bytes(UnitFile({"Colonist.2 1 100 0 0 0 0 10 2 300 0 0 1 0"}));
    // AnomalyCount is a running total that the fixture does not reset, so tests compare it with a
    // value taken just before the call.
    const uint32_t before = AnomalyCount;
    EXPECT_EQ(ParseUnitTypes(bytes, units_), 0);
    EXPECT_EQ(AnomalyCount, before);
    const UnitType& row = units_[0];
    EXPECT_STREQ(row.name, "Colonist");
    EXPECT_EQ(row.unitClass, 2);
    EXPECT_EQ(row.level, 1);
    EXPECT_EQ(row.cost[0], 100);
    for (int c = 1; c < kCommodities; ++c)
        EXPECT_EQ(row.cost[c], 0);
    EXPECT_EQ(row.labor, 10);
    EXPECT_EQ(row.requiredBuilding, 2);
    EXPECT_EQ(row.moves, 300);
    EXPECT_EQ(row.movementClass, 0);
    EXPECT_EQ(row.capacity, 0);
    EXPECT_EQ(row.loadSize, 1);
    EXPECT_EQ(row.maxCarried, 0);
}

TEST_F(TypeTablesTest, LongNameKeepsItsFirst29Characters) {
    const std::string name35 = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghi";
    ASSERT_EQ(name35.size(), 35u);
    // The name is 35 characters long, so six are dropped. The numbers must still be read from
    // after the full stop and not from after character 29, which the class and the capacity of 10
    // confirm. Shortening a name is no error: the result stays 0.
    const auto bytes = Bytes(UnitFile({name35 + ".0 1 0 0 0 0 0 0 1 100 2 10 0 1"}));
    EXPECT_EQ(ParseUnitTypes(bytes, units_), 0);
    EXPECT_EQ(std::string(units_[0].name), name35.substr(0, 29));
    EXPECT_EQ(units_[0].unitClass, 0);
    EXPECT_EQ(units_[0].capacity, 10);
}

TEST_F(TypeTablesTest, RowsAreWholeLinesAndTheFileMayEndEarly) {
    // A line without a full stop is refused by itself: it does not swallow
    // the next line's name. Rows past the end of the file stay zero.
    const auto bytes = Bytes(
        "no full stop 1 2 3\r\n"
        "Sloop.0 1 1 2 3 4 5 6 1 700 2 9 0 3\r\n"
        "Short.5 2 10\n");
    const uint32_t before = AnomalyCount;
    // The result is 1 both for the refused line and for the 32 rows that never come.
    EXPECT_EQ(ParseUnitTypes(bytes, units_), 1);
    EXPECT_GT(AnomalyCount, before);
    // A refused line still uses up its row: Sloop, on the second line, lands in row 1 and not in
    // row 0.
    EXPECT_STREQ(units_[0].name, "");
    EXPECT_EQ(units_[0].moves, 0);
    EXPECT_STREQ(units_[1].name, "Sloop");
    EXPECT_EQ(units_[1].cost[4], 5);
    EXPECT_EQ(units_[1].labor, 6);
    EXPECT_EQ(units_[1].moves, 700);
    // This is the last number of a line ending in \r\n, so the carriage return must not spoil it.
    EXPECT_EQ(units_[1].maxCarried, 3);
    // Missing numbers keep 0.
    EXPECT_STREQ(units_[2].name, "Short");
    EXPECT_EQ(units_[2].unitClass, 5);
    EXPECT_EQ(units_[2].level, 2);
    EXPECT_EQ(units_[2].cost[0], 10);
    EXPECT_EQ(units_[2].moves, 0);
    for (int r = 3; r < kUnitTypeRows; ++r)
        EXPECT_STREQ(units_[r].name, "");
    // An empty file: every row zero.
    EXPECT_EQ(ParseUnitTypes({}, units_), 1);
    // Row 1 held Sloop after the first parse. Finding it empty shows that the parser clears the
    // rows it is given before reading.
    EXPECT_STREQ(units_[1].name, "");
}

// Two outcomes are kept apart here. A number outside its range refuses the whole row, while a word
// that cannot be read only ends the row, and the numbers before it stay.
TEST_F(TypeTablesTest, UnitRowsOutOfRangeStayZero) {
    struct Case {
        const char* numbers;
        const char* why;
    };
    // Apart from the value under test, the numbers are acceptable, so one range check decides each
    // case. The limits are probed one step outside: class 7, level 6, building 12, movement class
    // 4, cost 1000001, 1001 carried.
    const Case refused[] = {
        {"7 1 0 0 0 0 0 0 0 100 0 0 1 0", "class above 6"},
        {"-1 1 0 0 0 0 0 0 0 100 0 0 1 0", "negative class"},
        {"2 6 0 0 0 0 0 0 0 100 0 0 1 0", "level above 5"},
        {"2 -1 0 0 0 0 0 0 0 100 0 0 1 0", "negative level"},
        {"0 0 0 0 0 0 0 0 1 100 2 10 0 1", "ship of level 0"},
        {"2 1 0 0 0 0 0 0 12 100 0 0 1 0", "building type above 11"},
        {"2 1 0 0 0 0 0 0 0 100 4 0 1 0", "movement class above 3"},
        {"2 1 0 0 0 0 0 0 0 100 -1 0 1 0", "negative movement class"},
        {"2 1 0 0 0 0 0 0 0 100 0 -5 1 0", "negative capacity"},
        {"2 1 -1 0 0 0 0 0 0 100 0 0 1 0", "negative cost"},
        {"2 1 0 0 0 0 1000001 0 0 100 0 0 1 0", "cost too large"},
        {"2 1 0 0 0 0 0 0 0 100 0 0 1 1001", "too many carried"},
    };
    for (const Case& c : refused) {
        SCOPED_TRACE(c.why);
        // The same array is parsed into on each pass, which works because the parser starts by
        // clearing it.
        const auto bytes = Bytes(UnitFile({std::string("Bad.") + c.numbers}));
        const uint32_t before = AnomalyCount;
        // The 34 filler rows are valid, so the 1 comes from the bad row alone.
        EXPECT_EQ(ParseUnitTypes(bytes, units_), 1);
        EXPECT_GT(AnomalyCount, before);
        EXPECT_STREQ(units_[0].name, "");
        EXPECT_EQ(units_[0].unitClass, 0);
        EXPECT_EQ(units_[0].moves, 0);
        // The refusal must not spread: the row after the bad one is still read in full.
        EXPECT_STREQ(units_[1].name, "Filler");
    }
    // A word that is no 32-bit number ends the row's numbers: what came
    // before it is kept, the rest stays 0.
    const Case stopped[] = {
        {"2 1 0 0 zero 0 0 0 0 100 0 0 1 0", "a word that is no number"},
        {"2 1 0 0 99999999999 0 0 0 0 100 0 0 1 0", "a number beyond 32 bits"},
        {"2 1 0 0 7x 0 0 0 0 100 0 0 1 0", "digits followed by letters"},
    };
    for (const Case& c : stopped) {
        SCOPED_TRACE(c.why);
        const auto bytes = Bytes(UnitFile({std::string("Cut.") + c.numbers}));
        const uint32_t before = AnomalyCount;
        EXPECT_EQ(ParseUnitTypes(bytes, units_), 1);
        EXPECT_GT(AnomalyCount, before);
        // The cut row keeps its name and is accepted, because the zeros left in the unread fields
        // lie within the ranges for a class 2 unit.
        EXPECT_STREQ(units_[0].name, "Cut");
        EXPECT_EQ(units_[0].unitClass, 2);
        EXPECT_EQ(units_[0].level, 1);
        // The third cost is where each of these lines stops. For "7x" it must be 0 and not 7, so
        // digits followed by letters do not count as a partial number.
        EXPECT_EQ(units_[0].cost[2], 0);
        // The line does give 100 moves, but after the stopping word, so reading must not resume
        // there.
        EXPECT_EQ(units_[0].moves, 0);
    }
}

// Expects 25 numbers for a full row: type, level, five costs, five production values, five upkeep
// values, labor capacity, labor demand, four further values, width, height.
std::string BuildingLine(const std::string& name, const std::string& numbers) {
    return name + "." + numbers + "\n";
}

// The values rise in steps within each block (10..14, 20..24, 30..34), so a field read from the
// wrong place shows up as a wrong number.
TEST_F(TypeTablesTest, BuildingRowFieldsInFileOrder) {
    std::string text = BuildingLine(
        "Farm", "2 1 10 11 12 13 14 20 21 22 23 24 30 31 32 33 34 40 41 -7 8 9 10 2 3");
    const auto bytes = Bytes(text);
    EXPECT_EQ(ParseBuildingTypes(bytes, buildings_), 1);  // 59 rows missing
    const BuildingType& row = buildings_[0];
    EXPECT_STREQ(row.name, "Farm");
    EXPECT_EQ(row.buildingType, 2);
    EXPECT_EQ(row.level, 1);
    for (int c = 0; c < kCommodities; ++c) {
        EXPECT_EQ(row.cost[c], 10 + c);
        EXPECT_EQ(row.production[c], 20 + c);
        EXPECT_EQ(row.upkeep[c], 30 + c);
    }
    EXPECT_EQ(row.laborCapacity, 40);
    EXPECT_EQ(row.laborDemand, 41);
    // The further values are read by no rule and take any value.
    EXPECT_EQ(row.further[0], -7);
    EXPECT_EQ(row.further[3], 10);
    // The footprint stands last in the file although the struct declares it before the costs.
    EXPECT_EQ(row.width, 2);
    EXPECT_EQ(row.height, 3);
}

// A row that ends before its footprint is refused, unlike a short unit row: the width and height
// left at 0 are below the smallest footprint of 1. The width 65538 would become 2 if cut to 16
// bits, so the range has to be checked before the value is stored in the int16_t field.
TEST_F(TypeTablesTest, BuildingRowsOutOfRangeStayZero) {
    const char* const cases[] = {
        "12 1 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 2 2",     // type above 11
        "-1 1 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 2 2",     // negative type
        "3 6 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 2 2",      // level above 5
        "3 1 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 2",      // width 0
        "3 1 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 2 5",      // height 5
        "3 1 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 65538 2",  // width wrapping 16 bits
        "3 1 0 0 0 0 0 -4 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 2 2",     // negative production
        "3 1 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 -1 0 0 0 0 2 2",     // negative labor demand
        "3 1 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0",          // no footprint
    };
    for (const char* numbers : cases) {
        SCOPED_TRACE(numbers);
        std::string text =
            BuildingLine("Bad", numbers) +
            BuildingLine("Good", "5 2 1 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 1 1");
        const uint32_t before = AnomalyCount;
        // With two lines in the text, 58 rows are missing and the result is 1 in any case. What
        // proves the refusal is that row 0 stays zeroed while row 1 is filled.
        EXPECT_EQ(ParseBuildingTypes(Bytes(text), buildings_), 1);
        EXPECT_GT(AnomalyCount, before);
        EXPECT_STREQ(buildings_[0].name, "");
        EXPECT_EQ(buildings_[0].buildingType, 0);
        EXPECT_EQ(buildings_[0].width, 0);
        EXPECT_STREQ(buildings_[1].name, "Good");
        EXPECT_EQ(buildings_[1].level, 2);
    }
}

TEST_F(TypeTablesTest, ByteTablesKeepTheirFillForBadLines) {
    // Three lines of four values, stride 6: the second line is short, the
    // third out of range, the fourth never comes.
    uint8_t out[4 * 6];
    // Filling the buffer with a nonzero pattern shows that the parser clears the whole of it: the
    // two bytes past the four values of each line must come out as 0.
    std::memset(out, 0xAA, sizeof out);
    // The tab in the first line checks that numbers may be parted by tabs as well as spaces.
    const auto bytes = Bytes("1 2\t3 255\n5 6 7\n9 0 1 2\n");
    const uint32_t before = AnomalyCount;
    EXPECT_EQ(ParseByteTable(bytes, 4, 4, 6, 1, 255, 255, out), 1);
    // One count for each bad line: the short one, the one out of range and the missing one. Unlike
    // in the type tables, a short line loses its good values too, so 5 6 7 becomes four times the
    // fill.
    EXPECT_EQ(AnomalyCount, before + 3);
    const uint8_t expected[4 * 6] = {1,   2,   3,   255, 0, 0,   // read
                                     255, 255, 255, 255, 0, 0,   // short
                                     255, 255, 255, 255, 0, 0,   // 0 is below 1
                                     255, 255, 255, 255, 0, 0};  // missing
    EXPECT_EQ(std::memcmp(out, expected, sizeof out), 0);

    // Signed weights are stored as bytes; extra values are ignored.
    uint8_t weights[2 * 12];
    // The second line has no line break at the end and must still be read. The 9 is a ninth value
    // where eight are wanted; it is dropped without making the result 1.
    EXPECT_EQ(ParseByteTable(Bytes("-1 2 -128 127 0 0 0 0 9\n0 0 0 0 0 0 0 -3"), 2, 8, 12, -128,
                             127, 0, weights),
              0);
    EXPECT_EQ(static_cast<int8_t>(weights[0]), -1);
    EXPECT_EQ(static_cast<int8_t>(weights[2]), -128);
    EXPECT_EQ(weights[3], 127);
    EXPECT_EQ(weights[8], 0);  // beyond the used columns
    EXPECT_EQ(static_cast<int8_t>(weights[12 + 7]), -3);
}

TEST_F(TypeTablesTest, MovesFollowTheSpeedSetting) {
    // Row 4 is an arbitrary place. The lookup goes by the class and level stored in the row, so
    // the position does not matter.
    UnitType& row = GetUnitTypes(TypeTable::Nations)[4];
    row.unitClass = 3;
    row.level = 2;
    row.moves = 1000;
    // Setting 0 gives 70 percent of the moves and setting 2 gives 150 percent. Setting 1 and the
    // values outside 0..2 leave them as they are.
    const struct {
        int16_t speed;
        int32_t moves;
    } cases[] = {{0, 700}, {1, 1000}, {2, 1500}, {3, 1000}, {-1, 1000}};
    for (const auto& c : cases) {
        GetGameSettings().speed_setting = c.speed;
        EXPECT_EQ(GetUnitTypeMoves(0, 3, 2), c.moves) << "speed " << c.speed;
    }
    GetGameSettings().speed_setting = 0;
    row.moves = 15;  // truncating: 10.5
    EXPECT_EQ(GetUnitTypeMoves(0, 3, 2), 10);
    EXPECT_EQ(GetUnitTypeMoves(0, 3, 4), 0);  // absent
}

TEST_F(TypeTablesTest, NativeNationUsesTheNativeTables) {
    UnitType& nation = GetUnitTypes(TypeTable::Nations)[0];
    UnitType& native = GetUnitTypes(TypeTable::Natives)[0];
    // Both tables hold the same class and level in the same row, so the cost alone tells which
    // table answered.
    nation.unitClass = native.unitClass = 2;
    nation.level = native.level = 1;
    nation.cost[0] = 100;
    native.cost[0] = 60;
    SetPlayerNationType(3, kNativeNationType);
    SetPlayerNationType(4, 2);
    EXPECT_EQ(TableForPlayer(3), TypeTable::Natives);
    EXPECT_EQ(GetUnitTypeCost(3, 2, 1, 0), 60);
    EXPECT_EQ(GetUnitTypeCost(4, 2, 1, 0), 100);
    // Owners outside 0..6 use the nations' table.
    for (const int owner : {10, 11, -1, 7}) {
        EXPECT_EQ(TableForPlayer(owner), TypeTable::Nations);
        EXPECT_EQ(GetUnitTypeCost(owner, 2, 1, 0), 100);
    }
}

TEST_F(TypeTablesTest, AbsentUnitTypesAreCountedAbsentBuildingTypesNot) {
    auto units = GetUnitTypes(TypeTable::Nations);
    // Fills the rows with classes 0..6 at levels 1..5, five rows to a class, so class 6 level 5 is
    // row 6 * 5 + 4 = 34.
    for (int r = 0; r < kUnitTypeRows; ++r) {
        units[r].unitClass = r / 5;
        units[r].level = r % 5 + 1;
    }
    EXPECT_EQ(FindUnitType(6, 5), 34);
    uint32_t before = AnomalyCount;
    EXPECT_EQ(FindUnitType(6, 6), -1);
    EXPECT_EQ(FindPlayerUnitType(2, 7, 1), -1);
    // One count for each failed search. The two getters below are called after this check, so
    // their effect on the counter is not part of it.
    EXPECT_EQ(AnomalyCount, before + 2);
    EXPECT_EQ(GetUnitTypeRow(6, 6), nullptr);
    EXPECT_EQ(GetUnitTypeLabor(0, 6, 6), 0);

    auto buildings = GetBuildingTypes(TypeTable::Nations);
    // Building levels start at 0, not 1: type 11 level 4 is row 11 * 5 + 4 = 59.
    for (int r = 0; r < kBuildingTypeRows; ++r) {
        buildings[r].buildingType = r / 5;
        buildings[r].level = r % 5;
    }
    EXPECT_EQ(FindBuildingType(11, 4), 59);
    before = AnomalyCount;
    EXPECT_EQ(FindBuildingType(12, 0), -1);
    EXPECT_EQ(FindPlayerBuildingType(0, 3, 5), -1);
    EXPECT_EQ(GetBuildingTypeRow(3, 5), nullptr);
    // Three failed searches, one of them through the row getter, must leave the counter where it
    // was.
    EXPECT_EQ(AnomalyCount, before);
}

TEST_F(TypeTablesTest, UnitCostIndexFiveIsTheLabor) {
    UnitType& row = GetUnitTypes(TypeTable::Nations)[7];
    row.unitClass = 5;
    row.level = 1;
    row.cost[4] = 9;
    row.labor = 12;
    // Index 4 is the last commodity and index 5 moves on to the labor, so the two values are set
    // apart to catch an index that is off by one.
    EXPECT_EQ(GetUnitTypeCost(0, 5, 1, 4), 9);
    EXPECT_EQ(GetUnitTypeCost(0, 5, 1, 5), 12);
    EXPECT_EQ(GetUnitTypeLabor(0, 5, 1), 12);
    for (const int c : {6, -1}) {
        const uint32_t before = AnomalyCount;
        EXPECT_EQ(GetUnitTypeCost(0, 5, 1, c), 0);
        EXPECT_EQ(AnomalyCount, before + 1);
    }
}

TEST_F(TypeTablesTest, BuildingValueLookups) {
    BuildingType& nation = GetBuildingTypes(TypeTable::Nations)[1];
    nation.buildingType = 2;
    nation.level = 1;
    for (int c = 0; c < kCommodities; ++c) {
        nation.cost[c] = 10 + c;
        nation.production[c] = 20 + c;
        nation.upkeep[c] = 30 + c;
    }
    nation.laborCapacity = 40;
    nation.laborDemand = 41;
    EXPECT_EQ(GetBuildingTypeCost(0, 2, 1, 3), 13);
    EXPECT_EQ(GetBuildingTypeProduction(0, 2, 1, 4), 24);
    EXPECT_EQ(GetBuildingTypeUpkeep(0, 2, 1, 0), 30);
    EXPECT_EQ(GetBuildingTypeLaborCapacity(0, 2, 1), 40);
    EXPECT_EQ(GetBuildingTypeLaborDemand(0, 2, 1), 41);
    // Index 5 reads the field that follows the array.
    EXPECT_EQ(GetBuildingTypeCost(0, 2, 1, 5), 20);
    EXPECT_EQ(GetBuildingTypeProduction(0, 2, 1, 5), 30);
    EXPECT_EQ(GetBuildingTypeUpkeep(0, 2, 1, 5), 40);
    const uint32_t before = AnomalyCount;
    EXPECT_EQ(GetBuildingTypeCost(0, 2, 1, 6), 0);
    EXPECT_EQ(GetBuildingTypeUpkeep(0, 2, 1, -1), 0);
    EXPECT_EQ(GetBuildingTypeProduction(0, 2, 1, 7), 0);
    EXPECT_EQ(AnomalyCount, before + 3);
    // A building that is absent gives 0 from a valid index, so callers cannot tell it from a cost
    // of 0 by the value alone.
    EXPECT_EQ(GetBuildingTypeCost(0, 2, 2, 0), 0);  // absent

    // Production takes the row index from the nations' table and reads the
    // player's table at that index; the other values search the player's.
    BuildingType& native_at_index = GetBuildingTypes(TypeTable::Natives)[1];
    // This row keeps type 0 and level 0. It can be reached for type 2 level 1 only through the row
    // index 1 that the nations' table yields.
    native_at_index.production[4] = 7;
    BuildingType& native_row = GetBuildingTypes(TypeTable::Natives)[5];
    native_row.buildingType = 2;
    native_row.level = 1;
    native_row.cost[0] = 3;
    native_row.production[4] = 99;
    SetPlayerNationType(1, kNativeNationType);
    // Type 2 level 1 is row 1 for the nations and row 5 for the natives. Production reads native
    // row 1 and gives 7, not the 99 of row 5, while the cost searches the native table, finds row
    // 5 and gives 3. The two agree only when both tables keep the same row order.
    EXPECT_EQ(GetBuildingTypeProduction(1, 2, 1, 4), 7);
    EXPECT_EQ(GetBuildingTypeCost(1, 2, 1, 0), 3);
}

// Loading through the data library, from a file in the current directory.
class TypeTableFilesTest : public TypeTablesTest {
  protected:
    // The base setup is called explicitly, since this override replaces it and the global tables
    // would otherwise not be cleared.
    void SetUp() override {
        TypeTablesTest::SetUp();
        dir_.emplace("vantor_type_table_files_");
    }
    void TearDown() override {
        dir_.reset();
        TypeTablesTest::TearDown();
    }
    static void Write(const char* name, const std::string& text) {
        std::ofstream(name, std::ios::binary) << text;
    }

    // Optional so that the directory is created in SetUp and destroyed in TearDown, before the
    // base teardown runs, instead of living as long as the fixture object.
    std::optional<TestDirectory> dir_;
};

TEST_F(TypeTableFilesTest, LoadersReadIntoTheTables) {
    Write("units.dat", UnitFile({"Sloop.0 1 150 0 0 60 0 10 1 3000 2 150 0 6"}));
    EXPECT_EQ(LoadUnitTypes("units.dat", TypeTable::Natives), 0);
    EXPECT_STREQ(GetUnitTypes(TypeTable::Natives)[0].name, "Sloop");
    // Loading the natives' table must leave the nations' table untouched.
    EXPECT_STREQ(GetUnitTypes(TypeTable::Nations)[0].name, "");

    Write("moves.dat", "1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16 17 18\n");
    EXPECT_EQ(LoadMovementCosts("moves.dat"), 1);  // three rows missing
    EXPECT_EQ(GetMovementCosts()[17], 18);
    // Index 18 is the first code of movement class 1, a row the file does not hold, so it carries
    // the impassable fill. The next check reads index 71, the last byte of the table.
    EXPECT_EQ(GetMovementCosts()[kMovementCodes], kImpassableRow);
    EXPECT_EQ(GetMovementCosts()[kMovementClasses * kMovementCodes - 1], kImpassableRow);

    std::string modifiers;
    // Column 7 holds the row number, so a wrong stride would bring up another row's value.
    for (int r = 0; r < kModifierRows; ++r)
        modifiers += "0 0 0 0 0 -4 0 " + std::to_string(r) + "\n";
    Write("mods.dat", modifiers);
    EXPECT_EQ(LoadProductionModifiers("mods.dat"), 0);
    EXPECT_EQ(static_cast<int8_t>(GetProductionModifiers()[2 * kModifierStride + 5]), -4);
    EXPECT_EQ(GetProductionModifiers()[11 * kModifierStride + 7], 11);
}

// --- the data set's own tables (data/tables) ---

std::vector<uint8_t> ReadDataTable(const char* name) {
    // A file that cannot be opened gives an empty vector and no error here. The setup below
    // catches that, either directly or because parsing no bytes returns 1.
    std::ifstream in(DataTablesDirectory() / name, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

// The names exactly as written: the text before each line's first full stop.
std::vector<std::string> RowNames(const std::vector<uint8_t>& bytes) {
    std::vector<std::string> names;
    std::string line;
    for (const uint8_t b : bytes) {
        if (b == '\n') {
            names.push_back(line.substr(0, line.find('.')));
            line.clear();
        } else {
            line.push_back(static_cast<char>(b));
        }
    }
    return names;
}

class DataTablesTest : public TypeTablesTest {
  protected:
    // Parses straight into the global tables, so the getters used by the tests below see the real
    // data. A failed ASSERT here makes GoogleTest skip the test body, which keeps the tests from
    // running on half-filled tables.
    void SetUp() override {
        TypeTablesTest::SetUp();
        const uint32_t before = AnomalyCount;
        for (const TypeTable t : {TypeTable::Nations, TypeTable::Natives}) {
            const bool native = t == TypeTable::Natives;
            const auto unit_bytes = ReadDataTable(native ? "adt_nu.dat" : "adt_su.dat");
            const auto building_bytes = ReadDataTable(native ? "adt_nb.dat" : "adt_sb.dat");
            ASSERT_FALSE(unit_bytes.empty());
            ASSERT_FALSE(building_bytes.empty());
            ASSERT_EQ(ParseUnitTypes(unit_bytes, GetUnitTypes(t)), 0);
            ASSERT_EQ(ParseBuildingTypes(building_bytes, GetBuildingTypes(t)), 0);
            for (const auto& bytes : {unit_bytes, building_bytes}) {
                for (const std::string& name : RowNames(bytes)) {
                    EXPECT_FALSE(name.empty());
                    EXPECT_LE(name.size(), size_t{kTypeNameLength}) << name;
                    EXPECT_EQ(name.find('\r'), std::string::npos) << name;
                }
            }
            EXPECT_EQ(RowNames(unit_bytes).size(), size_t{kUnitTypeRows});
            EXPECT_EQ(RowNames(building_bytes).size(), size_t{kBuildingTypeRows});
        }
        ASSERT_EQ(ParseByteTable(ReadDataTable("adt_m.dat"), kMovementClasses, kMovementCodes,
                                 kMovementCodes, kMinMovementCost, 255, kImpassableRow,
                                 GetMovementCosts()),
                  0);
        ASSERT_EQ(ParseByteTable(ReadDataTable("adt_mod.dat"), kModifierRows, kModifierColumns,
                                 kModifierStride, kMinModifierWeight, kMaxModifierWeight, 0,
                                 GetProductionModifiers()),
                  0);
        // Covers the whole load: not one row of the six files may be refused, missing or cut
        // short.
        EXPECT_EQ(AnomalyCount, before);
    }

    static int Cost(int movement_class, int code) {
        // Movement rows lie back to back, 18 bytes each, without the spare bytes that the modifier
        // rows have.
        return GetMovementCosts()[movement_class * kMovementCodes + code];
    }
    static const UnitType& Unit(int unit_class, int level) {
        // ASSERT cannot be used in a function that returns a value. A missing row is recorded as a
        // failure and replaced by a zeroed one, so the calling test can go on without reading
        // through null.
        const UnitType* row = GetUnitTypeRow(unit_class, level);
        EXPECT_NE(row, nullptr) << unit_class << "/" << level;
        static const UnitType none;
        return row == nullptr ? none : *row;
    }
};

// Movement codes: 0 sea, 1 lake, 2..4 flowing water, 5..7 frozen water, 8..12
// land, 13..17 mountains.
constexpr int kCodeSea = 0;
constexpr int kCodeLake = 1;
constexpr int kFirstRiverCode = 2;
constexpr int kLastRiverCode = 4;
constexpr int kFirstLandCode = 8;
constexpr int kLastLandCode = 12;
constexpr int kLastCode = 17;
// The limit is a threshold, not a single value: 200 and the fill of 255 both block movement.
constexpr int kImpassable = 200;

TEST_F(DataTablesTest, UnitTablesHoldEveryClassAndLevelInTheSameOrder) {
    const auto nations = GetUnitTypes(TypeTable::Nations);
    const auto natives = GetUnitTypes(TypeTable::Natives);
    for (int unit_class = 0; unit_class <= kMaxUnitClass; ++unit_class) {
        for (int level = 1; level <= 5; ++level) {
            // Seven classes at five levels make 35 combinations, exactly the number of rows. One
            // match for each therefore leaves no room for duplicates or for a row of level 0.
            int found = 0;
            for (const UnitType& row : nations)
                found += row.unitClass == unit_class && row.level == level;
            EXPECT_EQ(found, 1) << unit_class << "/" << level;
        }
    }
    for (int r = 0; r < kUnitTypeRows; ++r) {
        // With the same order in both tables, a row index means the same unit type whichever table
        // it is used on.
        EXPECT_EQ(natives[r].unitClass, nations[r].unitClass) << r;
        EXPECT_EQ(natives[r].level, nations[r].level) << r;
        for (const UnitType* row : {&nations[r], &natives[r]}) {
            EXPECT_GT(row->moves, 0) << row->name;
            if (row->unitClass == 0) {
                EXPECT_GE(row->level, 1) << row->name;
            }
        }
    }
}

TEST_F(DataTablesTest, UnitsComeFromTheBuildingsTheRulesName) {
    // Ships beside the dock, class 1 at the tavern, colonists at the market,
    // soldiers at the fort, leaders at the City Center.
    const int building_of_class[kMaxUnitClass + 1] = {1, 9, 8, 7, 7, 7, 0};
    for (const TypeTable t : {TypeTable::Nations, TypeTable::Natives}) {
        for (const UnitType& row : GetUnitTypes(t)) {
            EXPECT_EQ(row.requiredBuilding, building_of_class[row.unitClass]) << row.name;
        }
    }
}

TEST_F(DataTablesTest, BuildingTablesHoldEveryTypeAndLevelInTheSameOrder) {
    const auto nations = GetBuildingTypes(TypeTable::Nations);
    const auto natives = GetBuildingTypes(TypeTable::Natives);
    // Twelve types at levels 0..4 fill the 60 rows exactly. Level 5 would pass the parser but has
    // no room in a complete table.
    for (int type = 0; type <= kMaxBuildingType; ++type) {
        for (int level = 0; level <= 4; ++level) {
            int found = 0;
            for (const BuildingType& row : nations)
                found += row.buildingType == type && row.level == level;
            EXPECT_EQ(found, 1) << type << "/" << level;
        }
    }
    for (int r = 0; r < kBuildingTypeRows; ++r) {
        // The production getter depends on this: it finds the row in the nations' table and reads
        // the native table at the same index.
        EXPECT_EQ(natives[r].buildingType, nations[r].buildingType) << r;
        EXPECT_EQ(natives[r].level, nations[r].level) << r;
    }
}

TEST_F(DataTablesTest, FootprintsAndLevelZeroCosts) {
    for (const TypeTable t : {TypeTable::Nations, TypeTable::Natives}) {
        const auto rows = GetBuildingTypes(t);
        // Searches the table under test, not the nations' one, since level-0 costs are compared
        // within a table. The lambda must return a reference, so after reporting a failure it
        // falls back to row 0.
        auto level1 = [&](int type) -> const BuildingType& {
            for (const BuildingType& row : rows) {
                if (row.buildingType == type && row.level == 1) return row;
            }
            ADD_FAILURE() << "no level 1 of type " << type;
            return rows[0];
        };
        for (const BuildingType& row : rows) {
            const BuildingType& first = level1(row.buildingType);
            const BuildingType* nation_first = GetBuildingTypeRow(row.buildingType, 1);
            ASSERT_NE(nation_first, nullptr);
            // The same footprint at every level, in both tables.
            EXPECT_EQ(row.width, nation_first->width) << row.name;
            EXPECT_EQ(row.height, nation_first->height) << row.name;
            // Only the upper limit needs a check here; a width or height of 0 would have been
            // refused during the setup.
            EXPECT_LE(row.width, kMaxFootprint);
            EXPECT_LE(row.height, kMaxFootprint);
            // Abandoning refunds the level-0 cost: it is what level 1 costs.
            if (row.level == 0) {
                for (int c = 0; c < kCommodities; ++c)
                    EXPECT_EQ(row.cost[c], first.cost[c]) << row.name;
            }
        }
    }
    // The City Center's level 1 must be free. Together with the rule above, its level 0 costs
    // nothing either, so abandoning one refunds nothing.
    const BuildingType* center = GetBuildingTypeRow(0, 1);
    ASSERT_NE(center, nullptr);
    EXPECT_EQ(center->width, 2);
    EXPECT_EQ(center->height, 2);
    for (int c = 0; c < kCommodities; ++c)
        EXPECT_EQ(center->cost[c], 0);
    // Production and labor: a City Center alone works and produces.
    EXPECT_GT(center->laborCapacity, 0);
    EXPECT_GT(center->laborDemand, 0);
}

TEST_F(DataTablesTest, MovementCostsSuitEachMovementClass) {
    // A cost of 0 would let a unit move for nothing, so this goes over the full 4 x 18 table,
    // including classes that no unit row may use.
    for (int mc = 0; mc < kMovementClasses; ++mc) {
        for (int code = 0; code <= kLastCode; ++code)
            EXPECT_GT(Cost(mc, code), 0) << mc << "/" << code;
    }
    for (const TypeTable t : {TypeTable::Nations, TypeTable::Natives}) {
        for (const UnitType& row : GetUnitTypes(t)) {
            const int mc = row.movementClass;
            if (row.unitClass == 0) {
                // Ships pass water and never land.
                EXPECT_LT(Cost(mc, kCodeSea), kImpassable) << row.name;
                EXPECT_LT(Cost(mc, kCodeLake), kImpassable) << row.name;
                for (int code = kFirstRiverCode; code <= kLastRiverCode; ++code) {
                    EXPECT_LT(Cost(mc, code), kImpassable) << row.name;
                }
                // Runs to code 17, so mountains are closed to ships as well. For land units the
                // loop further down stops at 12 and leaves the mountain costs open; the frozen
                // codes 5..7 are bound by neither branch.
                for (int code = kFirstLandCode; code <= kLastCode; ++code) {
                    EXPECT_GE(Cost(mc, code), kImpassable) << row.name;
                }
            } else {
                // Land units pass land and rivers, never sea or lakes.
                EXPECT_GE(Cost(mc, kCodeSea), kImpassable) << row.name;
                EXPECT_GE(Cost(mc, kCodeLake), kImpassable) << row.name;
                for (int code = kFirstRiverCode; code <= kLastRiverCode; ++code) {
                    EXPECT_LT(Cost(mc, code), kImpassable) << row.name;
                }
                for (int code = kFirstLandCode; code <= kLastLandCode; ++code) {
                    EXPECT_LT(Cost(mc, code), kImpassable) << row.name;
                }
            }
        }
    }
    // Things that are no unit look for free spots with movement class 1: it
    // must pass land.
    EXPECT_LT(Cost(1, kFirstLandCode), kImpassable);
}

TEST_F(DataTablesTest, ClassThreeWalksAndClassFiveRides) {
    // The battles fight class 3 as foot and class 5 as cavalry: every
    // class-3 row moves on foot, every class-5 row is mounted and outpaces
    // the foot soldier of its level, in both tables.
    constexpr int kFoot = 0;
    constexpr int kMounted = 1;
    for (const TypeTable t : {TypeTable::Nations, TypeTable::Natives}) {
        const auto rows = GetUnitTypes(t);
        // Indexed by level: the parser allows levels up to 5, so six slots are enough and slot 0
        // stays unused. A null slot means that no row of that level was found.
        const UnitType* foot[6] = {};
        const UnitType* horse[6] = {};
        for (const UnitType& row : rows) {
            if (row.unitClass == 3) {
                EXPECT_EQ(row.movementClass, kFoot) << row.name;
                foot[row.level] = &row;
            } else if (row.unitClass == 5) {
                EXPECT_EQ(row.movementClass, kMounted) << row.name;
                horse[row.level] = &row;
            }
        }
        for (int level = 1; level <= 5; ++level) {
            ASSERT_NE(foot[level], nullptr) << level;
            ASSERT_NE(horse[level], nullptr) << level;
            // Compares the moves as stored, before any speed setting is applied, and only between
            // rows of the same level and table.
            EXPECT_GT(horse[level]->moves, foot[level]->moves) << horse[level]->name;
        }
    }
}

TEST_F(DataTablesTest, ShipsCarryTheStartingForces) {
    // Most new games put three class-1 units and a leader (level 1) with
    // soldiers of class 3 (levels 2, 1, 1) aboard a ship of level 1.
    const int32_t squad = Unit(3, 2).loadSize + 2 * Unit(3, 1).loadSize;
    EXPECT_GE(Unit(0, 1).capacity, 3 * Unit(1, 1).loadSize + Unit(6, 1).loadSize + squad);
    // Game types 1 and 2 use a ship of level 3 with three class-1 units, two
    // leaders (level 2), the first with those soldiers and two of class 5
    // (level 1), the second with the same class-3 soldiers, and a colonist
    // with a store of Gold 100, Woods 40, Crops 10 (Gold weighs a tenth).
    const int32_t store_load = (100 + 9) / 10 + 40 + 10;
    const int32_t cargo = 3 * Unit(1, 1).loadSize + 2 * Unit(6, 2).loadSize + 2 * squad +
                          2 * Unit(5, 1).loadSize + Unit(2, 1).loadSize + store_load;
    EXPECT_GE(Unit(0, 3).capacity, cargo);
    // The colonist carries the store itself, so its own capacity must hold the 60 as well as the
    // ship's.
    EXPECT_GE(Unit(2, 1).capacity, store_load);
    // The tutorial's second ship holds a colonist and the same store.
    EXPECT_GE(Unit(0, 2).capacity, Unit(2, 1).loadSize + store_load);
    // A founding colonist's labor keeps the new colony abandonable (40).
    EXPECT_LE(Unit(2, 1).labor, 40);
    EXPECT_GT(Unit(2, 1).labor, 0);
}

// The data is held to -10..10, much tighter than the -128..127 the parser accepts.
TEST_F(DataTablesTest, ModifierWeightsAreSmallSignedValues) {
    int used = 0;
    for (int r = 0; r < kModifierRows; ++r) {
        for (int c = 0; c < kModifierColumns; ++c) {
            // The cast has to come before the comparison: the table stores unsigned bytes, and a
            // weight of -4 would otherwise read as 252. The loop stops at column 8, so the four
            // spare bytes of each row are not looked at.
            const int weight =
                static_cast<int8_t>(GetProductionModifiers()[r * kModifierStride + c]);
            EXPECT_GE(weight, -10);
            EXPECT_LE(weight, 10);
            used += weight != 0;
        }
    }
    // The farm (row 2), the mines (row 4) and the sawmill (row 5) weigh
    // their sites.
    for (const int r : {2, 4, 5}) {
        // No cast is needed for this count, since a byte is zero or not whichever way its sign is
        // read.
        int nonzero = 0;
        for (int c = 0; c < kModifierColumns; ++c)
            nonzero += GetProductionModifiers()[r * kModifierStride + c] != 0;
        EXPECT_GT(nonzero, 0) << r;
    }
    EXPECT_GT(used, 0);
}

}  // namespace
}  // namespace vantor
