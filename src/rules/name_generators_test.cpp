/*
 * Checks how names are chosen, drawn and found to be in use, against a small string table written
 * for the tests and a game generator with a fixed seed. Expected names are worked out by running a
 * copy of the generator ahead of the pick, so NextIndices and After must be called before the pick
 * they foretell. Things and landmarks made by a test serve as the names in use, and SetUp and
 * TearDown both reset the shared players, generator and landmark count.
 */
#include "rules/name_generators.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <fstream>
#include <set>
#include <string>

#include "base/guard.hpp"
#include "base/random.hpp"
#include "base/string_table.hpp"
#include "objects/landmarks.hpp"
#include "objects/thing.hpp"
#include "objects/thing_test_support.hpp"
#include "rules/players.hpp"

namespace vantor {
namespace {

// Colony names of nation type 0 (group 3, "ECNA".."ECNZ") and leader names
// of nation type 3 (group 37, "PLNA".."PLNE") in the string table; nothing
// else.
std::string TestStrings() {
    // Each line is a four-character key directly followed by its text. Groups 3 and 37 get all
    // their names, group 43 only its first, so its other eleven are built from syllables.
    std::string text;
    for (int i = 0; i < 26; ++i)
        text +=
            std::string("ECN") + static_cast<char>('A' + i) + "Colony" + std::to_string(i) + "\r\n";
    for (int i = 0; i < 5; ++i)
        text +=
            std::string("PLN") + static_cast<char>('A' + i) + "Leader" + std::to_string(i) + "\r\n";
    text += "PSNA" + std::string(40, 'x') + "\r\n";  // a ship name too long for the field
    return text;
}

class NameGeneratorsTest : public GameDataThingTest {
  protected:
    void SetUp() override {
        GameDataThingTest::SetUp();
        // Both streams are temporaries closed at the end of their statement, so the files are
        // complete before StringsInit runs.
        std::ofstream("ENGLISH.STR", std::ios::binary) << TestStrings();
        std::ofstream("FACTENG.STR", std::ios::binary).flush();
        StringsInit();
        ResetPlayers();
        ResetRandom();
        SeedRandom(GetGameRandom(), 12345);
        ASSERT_NE(GetLandmarkTable(), nullptr);
        GetLandmarkTable()->count = 0;
    }
    void TearDown() override {
        GetLandmarkTable()->count = 0;
        ResetRandom();
        ResetPlayers();
        StringsShutdown();
        GameDataThingTest::TearDown();
    }

    // The name indices the next n draws of a group of the given size pick,
    // without moving the game's generator.
    static std::vector<int> NextIndices(int n, int size) {
        // Takes the remainder by the group size just as PickListNameWith does, so the indices
        // match its draws one for one.
        RandomState copy = *GetGameRandom();
        std::vector<int> indices;
        for (int i = 0; i < n; ++i)
            indices.push_back(static_cast<int>(NextRandom(&copy) % static_cast<uint32_t>(size)));
        return indices;
    }
    // The game generator's state after n more raw values.
    static RandomState After(int n) {
        RandomState copy = *GetGameRandom();
        for (int i = 0; i < n; ++i)
            NextRandom(&copy);
        return copy;
    }
    static void ExpectGeneratorAt(const RandomState& want) {
        EXPECT_EQ(GetGameRandom()->w0, want.w0);
        EXPECT_EQ(GetGameRandom()->w1, want.w1);
    }

    Colony* MakeNamedColony(const std::string& name) {
        auto* colony = Make<Colony>(kKindColony, 0);
        std::strncpy(colony->name, name.c_str(), kThingNameLength - 1);
        return colony;
    }
    Unit* MakeNamedUnit(int unit_class, const std::string& name) {
        Unit* unit =
            unit_class == kUnitClassLeader ? Make<Leader>(kKindUnit, 0) : Make<Unit>(kKindUnit, 0);
        // IsNameTaken goes by unitClass to decide whether a unit's name counts, so the class must
        // be set here for ships and leaders alike.
        unit->unitClass = static_cast<uint8_t>(unit_class);
        std::strncpy(unit->name, name.c_str(), kThingNameLength - 1);
        return unit;
    }
};

TEST_F(NameGeneratorsTest, ListsFollowTheNationType) {
    struct Row {
        NameList list;
        int groups[7];  // types 0..5, then 7
    };
    const Row rows[] = {
        {NameList::kColony, {3, 1, 2, 5, 4, 6, 7}},
        {NameList::kPeak, {10, 12, 11, 13, 9, 8, 7}},
        {NameList::kRiver, {16, 18, 17, 19, 15, 14, 0}},
        {NameList::kMountainRange, {22, 24, 23, 25, 21, 20, 0}},
        {NameList::kRegion, {28, 30, 29, 31, 27, 26, 0}},
        {NameList::kLeader, {34, 36, 35, 37, 33, 32, 0}},
        {NameList::kShip, {40, 42, 41, 43, 39, 38, 0}},
    };
    for (const Row& row : rows) {
        for (int column = 0; column < 7; ++column) {
            const int type = column < 6 ? column : kNativeTribesNationType;
            EXPECT_EQ(GetNameGroup(row.list, type), row.groups[column]) << type;
        }
        // Types 6 and -1 have no column in the table and so give group 0 for every list.
        EXPECT_EQ(GetNameGroup(row.list, 6), 0);
        EXPECT_EQ(GetNameGroup(row.list, -1), 0);
    }
    EXPECT_EQ(GetNameGroupSize(1), 26);
    EXPECT_EQ(GetNameGroupSize(24), 4);
    EXPECT_EQ(GetNameGroupSize(43), 12);
    EXPECT_EQ(GetNameGroupSize(0), 0);
    EXPECT_EQ(GetNameGroupSize(44), 0);
}

TEST_F(NameGeneratorsTest, TextsComeFromKeysOrDistinctSyllableNames) {
    EXPECT_EQ(GetNameText(3, 0), "Colony0");
    EXPECT_EQ(GetNameText(3, 25), "Colony25");
    EXPECT_EQ(GetNameText(37, 4), "Leader4");
    EXPECT_EQ(GetNameText(43, 0), std::string(kMaxGeneratedNameLength, 'x'));
    EXPECT_EQ(GetNameText(3, 26), "");
    EXPECT_EQ(GetNameText(0, 0), "");
    EXPECT_EQ(GetNameText(44, 0), "");
    // Groups without texts get syllable names, all different within a group.
    for (int group : {1, 14, 38}) {
        std::set<std::string> names;
        for (int i = 0; i < GetNameGroupSize(group); ++i) {
            const std::string name = GetNameText(group, i);
            EXPECT_FALSE(name.empty());
            EXPECT_LE(name.size(), kMaxGeneratedNameLength);
            names.insert(name);
        }
        // The set drops duplicates, so equal sizes mean distinct names. The index picks the start
        // by its remainder by 8 and the middle by its quotient: in group 1, index 0 gives
        // "Morenmont" and index 8 "Morimont".
        EXPECT_EQ(names.size(), static_cast<size_t>(GetNameGroupSize(group))) << group;
    }
}

TEST_F(NameGeneratorsTest, DrawsWithTheGameGeneratorAndSkipsTakenNames) {
    SetPlayerNationType(2, 0);
    const std::vector<int> indices = NextIndices(3, 26);
    std::string name;
    EXPECT_EQ(PickColonyName(&name, 2), 0);
    EXPECT_EQ(name, "Colony" + std::to_string(indices[0]));

    // The next draw is taken: the first later draw of another name is
    // given, and the generator has moved once per draw.
    const std::vector<int> next = NextIndices(kMaxNameDraws, 26);
    MakeNamedColony("Colony" + std::to_string(next[0]));
    // Only the name of next[0] is in use, so the first different index wins. With draws 4, 4, 9
    // free_draw ends at 2 and three values are used up, which is free_draw + 1.
    int free_draw = 1;
    while (next[free_draw] == next[0])
        ++free_draw;
    const RandomState want = After(free_draw + 1);
    EXPECT_EQ(PickColonyName(&name, 2), 0);
    EXPECT_EQ(name, "Colony" + std::to_string(next[free_draw]));
    ExpectGeneratorAt(want);
}

TEST_F(NameGeneratorsTest, WhenEveryDrawIsTakenASuffixFreesTheLastOne) {
    SetPlayerNationType(1, 3);
    // Group 37 has just these five names, so all 20 draws hit a taken one.
    for (int i = 0; i < 5; ++i)
        MakeNamedUnit(kUnitClassLeader, "Leader" + std::to_string(i));
    const std::vector<int> indices = NextIndices(kMaxNameDraws, 5);
    // Trying suffixes draws nothing, so exactly 20 values are used.
    const RandomState want = After(kMaxNameDraws);
    const std::string last = "Leader" + std::to_string(indices.back());
    // A colony holding the " 2" form pushes the leader to " 3", because names are compared across
    // kinds of things.
    MakeNamedColony(last + " 2");
    std::string name;
    EXPECT_EQ(PickLeaderName(&name, 1), 0);
    EXPECT_EQ(name, last + " 3");
    EXPECT_FALSE(IsNameTaken(name.c_str()));
    ExpectGeneratorAt(want);

    // A long name is cut so that the suffix still fits the field.
    for (int i = 0; i < 12; ++i)
        MakeNamedUnit(kUnitClassShip, GetNameText(43, i));
    SetPlayerNationType(1, 3);
    std::vector<int> ships = NextIndices(kMaxNameDraws, 12);
    while (ships.back() != 0) {  // move on until the last draw is the long name
        // Dropping one value slides the window of 20 draws by one, until its last index is 0, the
        // name made of x's.
        NextRandom(GetGameRandom());
        ships = NextIndices(kMaxNameDraws, 12);
    }
    EXPECT_EQ(PickShipName(&name, 1), 0);
    // The suffix takes two characters, so 27 of the 29 are left for the name.
    EXPECT_EQ(name, std::string(kMaxGeneratedNameLength - 2, 'x') + " 2");
    EXPECT_FALSE(IsNameTaken(name.c_str()));
}

TEST_F(NameGeneratorsTest, ListsTheTribesLackGiveEmptyNamesWithoutDrawing) {
    const RandomState want = *GetGameRandom();
    for (auto pick :
         {PickRiverName, PickMountainRangeName, PickRegionName, PickLeaderName, PickShipName}) {
        // The old text shows that a failed pick empties the buffer.
        std::string name = "old";
        const uint32_t anomalies = AnomalyCount;
        EXPECT_EQ(pick(&name, kOwnerNatives), -1);
        EXPECT_EQ(name, "");
        // One call counts 20 anomalies although nothing is drawn, as the missing group is refused
        // before the draw loop.
        EXPECT_EQ(AnomalyCount, anomalies + kMaxNameDraws);
    }
    ExpectGeneratorAt(want);
    std::string name;
    EXPECT_EQ(PickPeakName(&name, kOwnerNatives), 0);  // the tribes do name peaks
    EXPECT_FALSE(name.empty());
    const uint32_t anomalies = AnomalyCount;
    // Player 8 is neither a player slot nor the tribes, so the pick stops before any list is
    // looked up and counts one anomaly, not 20.
    EXPECT_EQ(PickColonyName(&name, 8), -1);
    EXPECT_EQ(AnomalyCount, anomalies + 1);
    EXPECT_EQ(PickColonyName(nullptr, 0), -1);
}

TEST_F(NameGeneratorsTest, TakenNamesAreMatchedExactly) {
    MakeNamedColony("Porto");
    // A village has the kind of a colony, so the colony branch of the search finds it.
    auto* village = Make<NativeVillage>(kKindColony, kOwnerNatives);
    std::strcpy(village->name, "Tiwa");
    MakeNamedUnit(kUnitClassShip, "Swift");
    MakeNamedUnit(kUnitClassLeader, "Marcus");
    MakeNamedUnit(3, "Soldier");
    LandmarkTable* table = GetLandmarkTable();
    std::strcpy(table->records[0].name, "Great Peak");
    // A count of 1 keeps records[1] out of the search, although it holds a name.
    table->count = 1;
    std::strcpy(table->records[1].name, "Unrecorded");
    for (const char* taken : {"Porto", "Tiwa", "Swift", "Marcus", "Great Peak", ""}) {
        EXPECT_TRUE(IsNameTaken(taken)) << taken;
    }
    // The first three differ from "Porto" by case, a missing last letter and a trailing space.
    // "Soldier" belongs to a unit that is neither ship nor leader.
    for (const char* free_name : {"porto", "Port", "Porto ", "Soldier", "Unrecorded"}) {
        EXPECT_FALSE(IsNameTaken(free_name)) << free_name;
    }
    EXPECT_TRUE(IsNameTaken(nullptr));
}

}  // namespace
}  // namespace vantor
