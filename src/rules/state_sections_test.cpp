/*
 * Round-trips each saved-state section through the GameData writers and readers and pins the bytes
 * to fixed positions. The fixture empties the global tables before and after each test; its Write
 * helper counts a section first and then writes it, and Read hands bytes back to a reader. Tests
 * fill live objects, write them, check offsets by hand, then read the bytes back and compare
 * fields or write again and compare bytes. Other tests feed damaged bytes and expect -1 plus a
 * counted anomaly, and the last one repairs broken links between loaded things.
 */
#include "rules/state_sections.hpp"

#include <gtest/gtest.h>

#include <cstring>
#include <initializer_list>
#include <iterator>
#include <string>
#include <tuple>
#include <vector>

#include "base/bytes.hpp"
#include "base/guard.hpp"
#include "battle/battle_list.hpp"
#include "objects/game_data.hpp"
#include "objects/landmarks.hpp"
#include "objects/path_search.hpp"
#include "objects/thing.hpp"
#include "objects/thing_pool.hpp"
#include "objects/thing_test_support.hpp"
#include "rules/game_header.hpp"
#include "rules/players.hpp"
#include "rules/trade_orders.hpp"
#include "rules/tutorial.hpp"

namespace vantor {
namespace {

using Writer = int (GameData::*)(ByteWriter&);
using Reader = int (GameData::*)(ByteReader&);

// Brings the battle, trade, player, turn time, tutorial, route and landmark tables to their empty
// state through the same global accessors the tests use. The thing list is not touched here. The
// landmark step is skipped when there is no table to assign to.
void ResetSections() {
    ClearBattleList();
    ResetTradeTables();
    ClearPlayerStates();
    ResetTurnTimes();
    GetTutorialState() = TutorialState{};
    ClearRouteTable();
    if (LandmarkTable* table = GetLandmarkTable()) *table = LandmarkTable{};
}

// Ties the clearing of the tables to the life of the game data that the base fixture manages.
// SetUp runs the base first and clears second, and TearDown goes in the reverse order, so the
// tables are cleared while the base fixture's game data is still set up.
class StateSectionsTest : public GameDataThingTest {
  protected:
    void SetUp() override {
        GameDataThingTest::SetUp();
        ResetSections();
    }
    void TearDown() override {
        ResetSections();
        GameDataThingTest::TearDown();
    }

    GameData& game() { return *GetGameData(); }

    // The section's bytes; a count-only run must give the same count.
    std::vector<uint8_t> Write(Writer writer) {
        // A writer without a block measures the section, and that count then sizes the real
        // buffer. Both runs go through the same member pointer, so a writer whose count depends on
        // having a block fails the comparison below.
        ByteWriter counter;
        const int counted = (game().*writer)(counter);
        // The 16 spare bytes let a second run that writes slightly more than it counted show up as
        // a size mismatch instead of running into the end of the block. The surplus is trimmed
        // before returning, so callers can compare whole vectors.
        std::vector<uint8_t> bytes(static_cast<size_t>(counted) + 16);
        ByteWriter out(bytes.data(), bytes.size());
        // EXPECT is used because the ASSERT macros return without a value and cannot stand in a
        // function that returns a vector.
        EXPECT_EQ((game().*writer)(out), counted);
        EXPECT_TRUE(out.ok());
        EXPECT_EQ(out.size(), static_cast<size_t>(counted));
        bytes.resize(out.size());
        return bytes;
    }

    // Returns what the section reader reports: the bytes it consumed, or -1 when it refused the
    // section. The result can be smaller than the vector when bytes follow the section.
    int Read(Reader reader, const std::vector<uint8_t>& bytes) {
        ByteReader in(bytes.data(), bytes.size());
        return (game().*reader)(in);
    }
};

// Does no bounds check, so the caller must make sure that four bytes follow the offset. The result
// is unsigned: a saved -1 compares as 0xFFFFFFFF unless the caller casts it.
uint32_t BE32(const std::vector<uint8_t>& bytes, size_t offset) {
    return LoadU32BE(bytes.data() + offset);
}

TEST_F(StateSectionsTest, EmptyThingListIsTwoZeroBytes) {
    // The thing count takes two bytes, and no record follows a count of zero. The 2 returned by
    // the read is a byte count, not a number of things.
    EXPECT_EQ(Write(&GameData::WriteThings), (std::vector<uint8_t>{0x00, 0x00}));
    EXPECT_EQ(Read(&GameData::ReadThings, {0x00, 0x00}), 2);
    EXPECT_EQ(GetThingCount(), 0);
}

// Makes one thing of each of the seven classes plus two odd ones, so nine records in creation
// order. Several fields get negative values or values above 127, to show that signs and high bits
// survive the trip.
TEST_F(StateSectionsTest, EveryClassComesBackWithItsTagKindIdAndFields) {
    auto* colony = Make<Colony>(kKindColony, 2, 300, 400);
    std::strcpy(colony->name, "Alba");
    colony->labor = 70;
    colony->laborExtra = -3;
    colony->laborCapacityTotal = 120;
    colony->laborDemandTotal = 90;
    colony->militia[0] = 1;
    colony->militia[3] = 4;
    colony->colonyFlags = 0x0A;
    auto* store = Make<CommodityStore>(kKindStore, 2, 300, 400, colony->GetId());
    store->amounts[kGold] = 1000;
    store->amounts[kCrops] = -5;
    // The store needs the colony's id to be made and the colony needs the store's id, so this half
    // of the link can only be set once both exist.
    colony->storeId = store->GetId();
    auto* building = Make<Building>(kKindBuilding, 2, 302, 401, colony->GetId());
    building->buildingType = 2;
    building->level = 3;
    building->orderLevel = 1;
    building->buildingFlags = 0x82;
    // Shares kKindBuilding with the plain building above, so the kind byte cannot tell the two
    // classes apart on reading; the class tag has to.
    auto* academy = Make<TrainingBuilding>(kKindBuilding, 2, 304, 401, colony->GetId());
    academy->buildingType = 11;
    academy->investState[4] = kTrainingPayEveryTurn;
    auto* unit = Make<Unit>(kKindUnit, 2, 310, 420);
    std::strcpy(unit->name, "Scout");
    unit->unitClass = 3;
    unit->level = 2;
    unit->destX = -40;
    unit->destY = 5000;
    unit->movesLeft = 123456;
    unit->routeStep = 7;
    unit->experience = 9;
    unit->damage = 1;
    unit->unitFlags = kUnitMoving;
    unit->activity = 0x46;
    auto* leader = Make<Leader>(kKindUnit, 2, 311, 421);
    leader->unitClass = kUnitClassLeader;
    for (int i = 0; i < kLeaderSkills; ++i)
        leader->skills[i] = static_cast<uint8_t>(20 + i);
    // Skills are held as unsigned bytes, so -4 is stored as 252. The check after loading casts
    // back to a signed byte to see -4 again.
    leader->skills[5] = static_cast<uint8_t>(-4);
    // The unit is the fifth record and its container the sixth, so on reading the id refers to a
    // thing that has not been read yet. The reader has to keep such an id as it stands.
    unit->containerId = leader->GetId();
    auto* village = Make<NativeVillage>(kKindColony, kOwnerNatives, 100, 120);
    std::strcpy(village->name, "Ost");
    village->population = 12;
    village->warriors[0] = 3;
    village->warriors[1] = 5;
    village->attitude[6] = 200;
    village->playerMarks[1] = 1;
    village->villageFlags = kVillageFederated;
    // The tag follows the real class: a plain unit of class 6 and a plain
    // colony of the natives keep their own tags.
    auto* odd_unit = Make<Unit>(kKindUnit, 1);
    odd_unit->unitClass = kUnitClassLeader;
    auto* odd_colony = Make<Colony>(kKindColony, kOwnerNatives);

    // The expected table below follows creation order, which is also the order of the records.
    // Each record is a one-byte tag, a four-byte id and then the class record, hence the step of 5
    // plus the class size.
    const std::vector<uint8_t> bytes = Write(&GameData::WriteThings);
    struct Expected {
        Thing* thing;
        uint8_t tag;
        size_t size;
    };
    const Expected expected[] = {
        {colony, kTagColony, kColonyRecordSize},
        {store, kTagStore, kStoreRecordSize},
        {building, kTagBuilding, kBuildingRecordSize},
        {academy, kTagTrainingBuilding, kTrainingBuildingRecordSize},
        {unit, kTagUnit, kUnitRecordSize},
        {leader, kTagLeader, kLeaderRecordSize},
        {village, kTagNativeVillage, kNativeVillageRecordSize},
        {odd_unit, kTagUnit, kUnitRecordSize},
        {odd_colony, kTagColony, kColonyRecordSize},
    };
    ASSERT_EQ(LoadU16BE(bytes.data()), std::size(expected));
    std::vector<int32_t> ids;
    size_t offset = 2;
    for (const Expected& e : expected) {
        // Stops before the tag and id are read if the section ended early, since neither the
        // indexing nor BE32 checks the range.
        ASSERT_LT(offset + 5, bytes.size());
        EXPECT_EQ(bytes[offset], e.tag);
        EXPECT_EQ(static_cast<int32_t>(BE32(bytes, offset + 1)), e.thing->GetId());
        ids.push_back(e.thing->GetId());
        offset += 5 + e.size;
    }
    // Landing exactly on the end shows that no record is longer than its class size and that
    // nothing trails the last one.
    EXPECT_EQ(offset, bytes.size());
    // The base part of the first record: owner, container, x, y, kind.
    EXPECT_EQ(bytes[7], 2);
    EXPECT_EQ(BE32(bytes, 8), 0xFFFFFFFFu);
    // Coordinates are held with 16 fraction bits, so the 300 given to Make is saved as 300 *
    // 65536. The offsets run on from the count, tag and id: owner at 7, container at 8, x at 12, y
    // at 16, kind at 20.
    EXPECT_EQ(BE32(bytes, 12), 300u * 65536u);
    EXPECT_EQ(bytes[20], kKindColony);

    size_t counters_size = 0;
    // Loaded things take their saved ids, so reading must not draw new ones. The counter is noted
    // before the read and compared after it.
    const int32_t counter0 = game().GetThingIdCounters(&counters_size)[0];
    // The loaded list replaces the one in place: the count afterwards is nine, not eighteen. From
    // here on things are looked up by id, and the pointers returned by Make are not used again.
    ASSERT_EQ(Read(&GameData::ReadThings, bytes), static_cast<int>(bytes.size()));
    EXPECT_EQ(game().GetThingIdCounters(&counters_size)[0], counter0);
    ASSERT_EQ(GetThingCount(), static_cast<int>(std::size(expected)));
    for (size_t i = 0; i < ids.size(); ++i)
        EXPECT_EQ(GetThingList()[i].id, ids[i]);
    // Every saved field is back; the re-written section is identical.
    EXPECT_EQ(Write(&GameData::WriteThings), bytes);

    auto* c = dynamic_cast<Colony*>(FindThingById(ids[0]));
    ASSERT_NE(c, nullptr);
    // A cast to the base class also succeeds for a derived object, so a second cast to the derived
    // class must fail to prove the exact class. The plain building, the plain unit and the two odd
    // things are checked the same way.
    EXPECT_EQ(dynamic_cast<NativeVillage*>(c), nullptr);
    EXPECT_STREQ(c->name, "Alba");
    EXPECT_EQ(c->kind, kKindColony);
    EXPECT_EQ(c->owner, 2);
    EXPECT_EQ(c->x, 300 * 65536);
    EXPECT_EQ(c->y, 400 * 65536);
    EXPECT_EQ(c->containerId, kNoThing);
    EXPECT_EQ(c->storeId, ids[1]);
    EXPECT_EQ(c->labor, 70);
    EXPECT_EQ(c->laborExtra, -3);
    EXPECT_EQ(c->laborCapacityTotal, 120);
    EXPECT_EQ(c->laborDemandTotal, 90);
    EXPECT_EQ(c->militia[0], 1);
    EXPECT_EQ(c->militia[3], 4);
    EXPECT_EQ(c->colonyFlags, 0x0A);
    EXPECT_EQ(c->levelSums[0], -1);  // not saved: as the constructor left it
    auto* s = dynamic_cast<CommodityStore*>(FindThingById(ids[1]));
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->kind, kKindStore);
    EXPECT_EQ(s->containerId, ids[0]);
    EXPECT_EQ(s->amounts[kGold], 1000);
    EXPECT_EQ(s->amounts[kCrops], -5);
    auto* b = dynamic_cast<Building*>(FindThingById(ids[2]));
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(dynamic_cast<TrainingBuilding*>(b), nullptr);
    EXPECT_EQ(b->buildingType, 2);
    EXPECT_EQ(b->level, 3);
    EXPECT_EQ(b->orderLevel, 1);
    EXPECT_EQ(b->buildingFlags, 0x82);
    auto* t = dynamic_cast<TrainingBuilding*>(FindThingById(ids[3]));
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->kind, kKindBuilding);
    EXPECT_EQ(t->buildingType, 11);
    EXPECT_EQ(t->investState[4], kTrainingPayEveryTurn);
    EXPECT_EQ(t->investState[0], kTrainingIdle);
    auto* u = dynamic_cast<Unit*>(FindThingById(ids[4]));
    ASSERT_NE(u, nullptr);
    EXPECT_EQ(dynamic_cast<Leader*>(u), nullptr);
    EXPECT_STREQ(u->name, "Scout");
    EXPECT_EQ(u->containerId, ids[5]);
    EXPECT_EQ(u->unitClass, 3);
    EXPECT_EQ(u->level, 2);
    EXPECT_EQ(u->destX, -40);
    EXPECT_EQ(u->destY, 5000);
    EXPECT_EQ(u->movesLeft, 123456);
    EXPECT_EQ(u->routeStep, 7);
    EXPECT_EQ(u->experience, 9);
    EXPECT_EQ(u->damage, 1);
    EXPECT_EQ(u->unitFlags, kUnitMoving);
    EXPECT_EQ(u->activity, 0x46);
    EXPECT_EQ(u->heading, kNewUnitHeading);  // not saved
    auto* l = dynamic_cast<Leader*>(FindThingById(ids[5]));
    ASSERT_NE(l, nullptr);
    EXPECT_EQ(l->kind, kKindUnit);
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(l->skills[i], 20 + i);
    EXPECT_EQ(static_cast<int8_t>(l->skills[5]), -4);
    auto* v = dynamic_cast<NativeVillage*>(FindThingById(ids[6]));
    ASSERT_NE(v, nullptr);
    EXPECT_EQ(v->kind, kKindColony);
    EXPECT_STREQ(v->name, "Ost");
    EXPECT_EQ(v->population, 12);
    EXPECT_EQ(v->warriors[0], 3);
    EXPECT_EQ(v->warriors[1], 5);
    EXPECT_EQ(v->attitude[6], 200);
    EXPECT_EQ(v->playerMarks[1], 1);
    EXPECT_EQ(v->villageFlags, kVillageFederated);
    auto* ou = FindThingById(ids[7]);
    EXPECT_TRUE(dynamic_cast<Unit*>(ou) != nullptr && dynamic_cast<Leader*>(ou) == nullptr);
    auto* oc = FindThingById(ids[8]);
    EXPECT_TRUE(dynamic_cast<Colony*>(oc) != nullptr &&
                dynamic_cast<NativeVillage*>(oc) == nullptr);
}

// Expected record bytes, field by field.
struct Bytes {
    // Builds the expected bytes without using the code under test. Each call appends and returns
    // the object, so a chain of calls reads in file order.
    std::vector<uint8_t> v;
    Bytes& u8(uint8_t b) {
        v.push_back(b);
        return *this;
    }
    // The high byte goes first: -4 becomes FF FC. The casts keep just the low eight bits, so
    // negative values need no special case.
    Bytes& s16(int16_t x) { return u8(static_cast<uint8_t>(x >> 8)).u8(static_cast<uint8_t>(x)); }
    Bytes& s32(int32_t x) {
        // Splits the value into two big-endian halves, high half first, so 65536 becomes 00 01 00
        // 00.
        return s16(static_cast<int16_t>(x >> 16)).s16(static_cast<int16_t>(x & 0xFFFF));
    }
    Bytes& text(const char* t, size_t width) {
        // The text must not be longer than the width: the difference is unsigned and would wrap to
        // a huge count of zeros.
        const size_t n = std::strlen(t);
        v.insert(v.end(), t, t + n);
        v.insert(v.end(), width - n, 0);
        return *this;
    }
    Bytes& base(uint8_t owner, int32_t container, int32_t x, int32_t y, uint8_t kind) {
        // The part shared by all classes: 1 + 4 + 4 + 4 + 1 = 14 bytes, which is kThingRecordSize.
        return u8(owner).s32(container).s32(x).s32(y).u8(kind);
    }
};

// Gives neighbouring fields different values, so that two swapped fields change the bytes. A round
// trip alone would miss this, because a writer and a reader that swap the same two fields still
// agree with each other.
TEST_F(StateSectionsTest, RecordsHaveTheirFieldOrder) {
    auto* colony = Make<Colony>(kKindColony, 3, 1, 2);
    std::strcpy(colony->name, "Lia");
    colony->storeId = 0x0300000A;
    colony->labor = 1;
    colony->laborExtra = 2;
    colony->laborCapacityTotal = 3;
    colony->laborDemandTotal = 4;
    for (int i = 0; i < 4; ++i)
        colony->militia[i] = static_cast<uint8_t>(5 + i);
    colony->colonyFlags = 9;
    auto* village = Make<NativeVillage>(kKindColony, kOwnerNatives);
    village->population = 1;
    village->warriors[0] = 2;
    village->warriors[1] = 3;
    for (int i = 0; i < kVillagePlayers; ++i) {
        village->attitude[i] = static_cast<uint8_t>(10 + i);
        village->playerMarks[i] = static_cast<uint8_t>(20 + i);
    }
    village->villageFlags = 4;
    auto* store = Make<CommodityStore>(kKindStore, 3);
    for (int i = 0; i < kStoreCommodities; ++i)
        store->amounts[i] = -1 - i;
    auto* unit = Make<Unit>(kKindUnit, 4, 0, 0, colony->GetId());
    std::strcpy(unit->name, "Ro");
    unit->unitClass = 1;
    unit->level = 2;
    unit->destX = 3;
    unit->destY = -4;
    unit->movesLeft = 5;
    unit->routeStep = 6;
    unit->experience = 7;
    unit->damage = 8;
    unit->unitFlags = 9;
    unit->activity = 10;
    auto* building = Make<Building>(kKindBuilding, 3);
    building->buildingType = 1;
    building->level = 2;
    building->orderLevel = 3;
    building->buildingFlags = 4;

    Bytes expected;
    expected.s16(5);
    // Positions 1 and 2 appear as 65536 and 131072 because of the 16 fraction bits, and a thing
    // without a container writes -1.
    expected.u8(kTagColony).s32(colony->GetId()).base(3, -1, 65536, 131072, kKindColony);
    expected.text("Lia", 30).s32(0x0300000A).s32(1).s32(2).s32(3).s32(4);
    expected.u8(5).u8(6).u8(7).u8(8).u8(9);
    expected.u8(kTagNativeVillage).s32(village->GetId()).base(kOwnerNatives, -1, 0, 0, kKindColony);
    // A village record starts with the whole colony record, here with the values of a colony
    // nobody filled in: an empty name, a store id of -1 and zeros. Its own fields follow: the
    // population, two warrior bytes, all the attitudes, then all the marks, and the flags.
    expected.text("", 30).s32(-1).s32(0).s32(0).s32(0).s32(0).u8(0).u8(0).u8(0).u8(0).u8(0);
    expected.u8(1).u8(2).u8(3);
    for (int i = 0; i < kVillagePlayers; ++i)
        expected.u8(static_cast<uint8_t>(10 + i));
    for (int i = 0; i < kVillagePlayers; ++i)
        expected.u8(static_cast<uint8_t>(20 + i));
    expected.u8(4);
    // A store has one more byte between the base part and its amounts; here it equals the owner,
    // 3. With it the record is 14 + 1 + 5 * 4 = 35 bytes.
    expected.u8(kTagStore).s32(store->GetId()).base(3, -1, 0, 0, kKindStore).u8(3);
    for (int i = 0; i < kStoreCommodities; ++i)
        expected.s32(-1 - i);
    expected.u8(kTagUnit).s32(unit->GetId()).base(4, colony->GetId(), 0, 0, kKindUnit);
    // The two destinations take two bytes each while movesLeft takes four, so the unit record is
    // 14 + 30 + 2 + 4 + 4 + 5 = 59 bytes.
    expected.text("Ro", 30).u8(1).u8(2).s16(3).s16(-4).s32(5).u8(6).u8(7).u8(8).u8(9).u8(10);
    expected.u8(kTagBuilding).s32(building->GetId()).base(3, -1, 0, 0, kKindBuilding);
    expected.u8(1).u8(2).u8(3).u8(4);
    EXPECT_EQ(Write(&GameData::WriteThings), expected.v);
}

// Covers the two arrays whose order in the file differs from their order in memory. Each element
// gets a value that tells its index, so the expected lists show the permutation directly.
TEST_F(StateSectionsTest, LeaderSkillsAndTrainingAmountsKeepTheirFileOrder) {
    auto* academy = Make<TrainingBuilding>(kKindBuilding);
    academy->buildingType = 11;
    for (int i = 0; i < kTrainingSlots; ++i)
        academy->investAmount[i] = 10 + i;
    auto* leader = Make<Leader>(kKindUnit);
    for (int i = 0; i < kLeaderSkills; ++i)
        leader->skills[i] = static_cast<uint8_t>(i + 1);
    const std::vector<uint8_t> bytes = Write(&GameData::WriteThings);
    // Skips the count, the tag and id, the building part and the one-byte invest states: 2 + 5 +
    // 18 + 7 = 32.
    const size_t amounts = 2 + 5 + kBuildingRecordSize + kTrainingSlots;
    // Memory slots in file order are 0, 3, 1, 4, 2, 5, 6. Changing this order in one direction
    // only would silently move amounts between slots.
    const int32_t order[] = {10, 13, 11, 14, 12, 15, 16};
    for (size_t i = 0; i < 7; ++i)
        EXPECT_EQ(static_cast<int32_t>(BE32(bytes, amounts + 4 * i)), order[i]) << i;
    // The leader is the second record, so a full training record and a second tag and id come
    // first: 2 + 5 + 53 + 5 + 59 = 124. The first two skills are swapped in the file and the rest
    // keep their order.
    const size_t skills = 2 + 5 + kTrainingBuildingRecordSize + 5 + kUnitRecordSize;
    EXPECT_EQ(std::vector<uint8_t>(bytes.begin() + skills, bytes.begin() + skills + 6),
              (std::vector<uint8_t>{2, 1, 3, 4, 5, 6}));

    // Reading has to undo both permutations, so every element must be back at its own index.
    ASSERT_EQ(Read(&GameData::ReadThings, bytes), static_cast<int>(bytes.size()));
    auto* t = dynamic_cast<TrainingBuilding*>(GetThingList()[0].thing);
    ASSERT_NE(t, nullptr);
    for (int i = 0; i < kTrainingSlots; ++i)
        EXPECT_EQ(t->investAmount[i], 10 + i);
    auto* l = dynamic_cast<Leader*>(GetThingList()[1].thing);
    ASSERT_NE(l, nullptr);
    for (int i = 0; i < kLeaderSkills; ++i)
        EXPECT_EQ(l->skills[i], i + 1);
}

TEST_F(StateSectionsTest, NameFieldsArePaddedWithZeros) {
    auto* colony = Make<Colony>(kKindColony);
    // Fills the whole field with letters, then copies a short name with its terminator. The
    // letters left behind the terminator must not reach the file, so the writer has to clear them
    // and not just copy the array.
    std::memset(colony->name, 'x', sizeof(colony->name));
    std::memcpy(colony->name, "Brava", 6);
    auto* unit = Make<Unit>(kKindUnit);
    std::memset(unit->name, 'y', sizeof(unit->name));
    std::memcpy(unit->name, "Ka", 3);
    const std::vector<uint8_t> bytes = Write(&GameData::WriteThings);
    std::vector<uint8_t> field(30, 0);
    std::memcpy(field.data(), "Brava", 5);
    const size_t colony_name = 2 + 5 + kThingRecordSize;
    EXPECT_EQ(std::vector<uint8_t>(bytes.begin() + colony_name, bytes.begin() + colony_name + 30),
              field);
    field.assign(30, 0);
    std::memcpy(field.data(), "Ka", 2);
    // The unit follows a whole colony record: 2 + 5 + 69 + 5 + 14 = 95.
    const size_t unit_name = 2 + 5 + kColonyRecordSize + 5 + kThingRecordSize;
    EXPECT_EQ(std::vector<uint8_t>(bytes.begin() + unit_name, bytes.begin() + unit_name + 30),
              field);
}

TEST_F(StateSectionsTest, PendingBattlesAreSavedAndComeBackFree) {
    BattleList& battles = GetBattleList();
    // Slots with gaps between them, so that saving has to pick out the pending records and loading
    // has to pack them together.
    for (const int slot : {0, 5, 19}) {
        BattleRecord& record = battles.records[slot];
        record.state = kBattlePending;
        record.battlefield = 2;
        record.rounds = static_cast<int16_t>(-slot);
        record.battlefieldKind = 1;
        std::strcpy(record.sides[0].description, "Raiders");
        std::strcpy(record.sides[1].name, "Alba");
        record.sides[0].owner = static_cast<uint8_t>(slot);
        record.sides[0].troopCount = 2;
        record.sides[0].strength = 7;
        record.sides[0].thingId = 0x01000005;
        record.sides[1].thingId = -1;
        record.sides[1].control = 2;
        record.sides[1].peerNode = 0xDEADBEEF;
        record.sides[1].leaderModifiers[9] = -2;
        record.sides[0].troops[0] = {0x01000009, 3, 3, 1};
        record.sides[1].troops[0] = {-1, 0x84, 2, 0};
        record.sides[1].troops[39] = {77, 5, 4, 4};
    }
    const std::vector<uint8_t> bytes = Write(&GameData::WriteBattles);
    // A four-byte count and the pending records only; free slots take no space, so the size of
    // this section varies with the number of battles.
    ASSERT_EQ(bytes.size(), 4 + 3 * kBattleRecordSize);
    EXPECT_EQ(BE32(bytes, 0), 3u);
    const size_t second = 4 + kBattleRecordSize;  // the record of slot 5
    EXPECT_EQ(BE32(bytes, second), kBattlePending);
    // Rounds is signed: slot 5 stored -5, which is 0xFFFB in two bytes.
    EXPECT_EQ(LoadU16BE(bytes.data() + second + 8), 0xFFFBu);
    EXPECT_EQ(bytes[second + 11 + 93], 5);                   // first side's owner
    EXPECT_EQ(BE32(bytes, second + 11 + 101), 0x01000005u);  // first side's thing
    // The first side starts 11 bytes into the record and each side's fixed part is 121 bytes, so
    // the second side starts at 132. The offsets within a side are the same for both: owner at 93,
    // thing at 101, control at 106, peer node at 107.
    EXPECT_EQ(BE32(bytes, second + 132 + 101), 0xFFFFFFFFu);
    EXPECT_EQ(bytes[second + 132 + 106], 2);  // second side's control
    EXPECT_EQ(BE32(bytes, second + 132 + 107), 0xDEADBEEFu);
    // Troops interleaved after both sides' fixed fields.
    const size_t troops = second + 11 + 2 * 121;
    EXPECT_EQ(BE32(bytes, troops), 0x01000009u);
    EXPECT_EQ(BE32(bytes, troops + 7), 0xFFFFFFFFu);
    EXPECT_EQ(bytes[troops + 7 + 4], 0x84);
    // The sides take turns, seven bytes per troop, so troop n of side s is entry 2 * n + s. Troop
    // 39 of the second side is entry 79, the last one.
    EXPECT_EQ(BE32(bytes, troops + 79 * 7), 77u);

    // A copy, not a reference: the list is cleared on the next line and the values are still
    // needed for comparison.
    const BattleRecord saved = battles.records[5];
    ClearBattleList();
    battles.records[12].state = kBattlePending;  // a stale pending battle
    // The bytes hold kBattlePending as the state, yet after loading every record is free, both the
    // three loaded ones and slot 12, which was pending before the read.
    ASSERT_EQ(Read(&GameData::ReadBattles, bytes), static_cast<int>(bytes.size()));
    for (const BattleRecord& record : battles.records)
        EXPECT_EQ(record.state, kBattleFree);
    // The records land in the first slots.
    const BattleRecord& back = battles.records[1];
    EXPECT_EQ(back.rounds, saved.rounds);
    EXPECT_STREQ(back.sides[0].description, "Raiders");
    EXPECT_STREQ(back.sides[1].name, "Alba");
    EXPECT_EQ(back.sides[1].peerNode, saved.sides[1].peerNode);
    EXPECT_EQ(back.sides[1].leaderModifiers[9], -2);
    EXPECT_EQ(back.sides[1].troops[39].unitId, 77);
    EXPECT_EQ(back.sides[1].troops[39].damage, 4);
}

// With empty tables the fixed sections still have their full size, since unused slots are written
// too. Landmarks take 4 + 100 * 140 = 14004 bytes, routes 100 * 212 = 21200, turn times 4 + 7 * 4
// = 32. Battles alone vary and shrink to their count.
TEST_F(StateSectionsTest, FixedSectionsHaveTheirSizes) {
    const struct {
        Writer writer;
        size_t size;
    } cases[] = {
        {&GameData::WritePlayerStates, 813}, {&GameData::WriteTradeTables, 42300},
        {&GameData::WriteLandmarks, 14004},  {&GameData::WriteRoutes, 21200},
        {&GameData::WriteTurnTimes, 32},     {&GameData::WriteTutorialState, 700},
        {&GameData::WriteBattles, 4},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Write(c.writer).size(), c.size);
}

// Fills every table with values that differ field by field.
void FillSections() {
    // Starting at 1 in steps of 7 leaves most orders empty and fills slot 8, whose fields are
    // checked in the file. Shipments go in steps of 13 for the same reason, with slot 13 checked.
    for (int slot = 1; slot < kTradeOrderSlots; slot += 7) {
        uint8_t* order = GetTradeOrder(slot);
        for (size_t i = 0; i < kTradeOrderSize; ++i)
            order[i] = static_cast<uint8_t>(slot * 31 + i * 7);
    }
    for (int slot = 0; slot < kShipmentSlots; slot += 13) {
        Shipment* s = GetShipment(slot);
        *s = Shipment{static_cast<uint8_t>(slot), 1, 2, slot, -slot, 3, 4, slot * 1000, -7};
    }
    for (int p = 0; p < kPlayerSlots; ++p) {
        PlayerState* state = GetPlayerState(p);
        // A failed ASSERT leaves this function only; the calling test goes on with partly filled
        // tables.
        ASSERT_NE(state, nullptr);
        state->colonyPoints = 100 + p;
        state->explorationPoints = -p;
        state->battlePoints = 1 << p;
        state->diplomacyPoints = 5;
        state->timeBonusPoints = 6;
        for (int i = 0; i < 4; ++i)
            state->bonusPercents[i] = static_cast<int8_t>(-10 * i);
        for (int j = 0; j < kAbilitySlots; ++j) {
            state->abilityKeys[j] = static_cast<uint8_t>(j + p);
            state->abilityGranted[j] = static_cast<uint8_t>(j & 1);
            state->abilityValues[j] = 1000 * j - p;
        }
        for (int k = 0; k < kClassLevelEntries; ++k) {
            state->classLevels[k] = static_cast<uint8_t>(k);
            state->classPoints[k] = 77 * k + p;
        }
        state->federation = p % 2;
        state->reserved = 9;
    }
    LandmarkTable* table = GetLandmarkTable();
    ASSERT_NE(table, nullptr);
    // The first three landmarks are filled, with 50, 49 and 48 tiles. The first has the full 50,
    // the highest tile count the reader accepts.
    table->count = 3;
    for (int i = 0; i < 3; ++i) {
        Landmark& landmark = table->records[i];
        landmark.type = static_cast<uint8_t>(i + 1);
        landmark.discoverer = i == 0 ? kLandmarkUnclaimed : static_cast<uint8_t>(i);
        landmark.value = 250 * i;
        std::strcpy(landmark.name, i == 2 ? "Grey Peak" : "");
        landmark.tileCount = 50 - i;
        for (int t = 0; t < landmark.tileCount; ++t) {
            landmark.tileX[t] = static_cast<uint8_t>(t + i);
            landmark.tileY[t] = static_cast<uint8_t>(200 - t);
        }
    }
    UnitRoute* routes = GetRouteTable();
    ASSERT_NE(routes, nullptr);
    for (int i = 0; i < kRouteTableSize; i += 9) {
        UnitRoute& route = routes[i];
        // The route index doubles as its waypoint count, so lengths run from 0 to 99 and stay
        // within the 100 waypoints a route can hold.
        route.count = static_cast<uint8_t>(i);
        route.state = 1;
        route.unit = 0x02000000 + i;
        route.target = -1;
        route.goalX = static_cast<uint8_t>(i + 1);
        route.goalY = static_cast<uint8_t>(i + 2);
        for (int w = 0; w < route.count; ++w)
            route.waypoints[w] = {static_cast<uint8_t>(w), static_cast<uint8_t>(w * 2)};
    }
    TurnTimes& times = GetTurnTimes();
    times.budget = 450;
    for (int p = 0; p < kPlayerSlots; ++p)
        times.used[p] = 10 * p + 1;
    for (size_t i = 0; i < kTutorialStateSize; ++i)
        GetTutorialState().bytes[i] = static_cast<uint8_t>(i * 5 + 1);
}

TEST_F(StateSectionsTest, EverySectionReadsBackIntoAResetGame) {
    FillSections();
    const struct {
        Writer writer;
        Reader reader;
    } sections[] = {
        {&GameData::WriteTradeTables, &GameData::ReadTradeTables},
        {&GameData::WritePlayerStates, &GameData::ReadPlayerStates},
        {&GameData::WriteLandmarks, &GameData::ReadLandmarks},
        {&GameData::WriteRoutes, &GameData::ReadRoutes},
        {&GameData::WriteTurnTimes, &GameData::ReadTurnTimes},
        {&GameData::WriteTutorialState, &GameData::ReadTutorialState},
    };
    // All sections are written before any is read, in the order of the table above. The saved[n]
    // indexes below depend on that order, so a new section belongs at the end.
    std::vector<std::vector<uint8_t>> saved;
    for (const auto& s : sections)
        saved.push_back(Write(s.writer));

    // A few fields at their places in the file.
    const std::vector<uint8_t>& trade = saved[0];
    const uint8_t* order = GetTradeOrder(8);
    const size_t at = 8 * kTradeOrderSize;
    EXPECT_EQ(LoadU16BE(trade.data() + at + 2), LoadU16(order + 2));
    EXPECT_EQ(BE32(trade, at + 4), LoadU32(order + kOrderPartnerRefOffset));
    // Shares and colonies are separate arrays in memory but alternate in the file as share,
    // colony. Pair 0 has its colony at 28, and the share of pair 1 follows at 32.
    EXPECT_EQ(BE32(trade, at + 28), LoadU32(order + kOrderShareColoniesOffset));  // pair 0
    EXPECT_EQ(BE32(trade, at + 32), LoadU32(order + kOrderSharesOffset + 4));     // pair 1
    EXPECT_EQ(trade[at + 92], order[kOrderFlagsOffset]);
    // The shipments follow the 100 orders. The last field of a shipment lies 29 bytes in, after
    // one byte and seven four-byte values, and holds -7.
    EXPECT_EQ(BE32(trade, 100 * kTradeOrderSize + 13 * kShipmentSize + 1 + 28), 0xFFFFFFF9u);
    const std::vector<uint8_t>& scores = saved[1];
    // Two reserved four-byte values come first, so player 1 starts at 8 plus one record; its
    // colony points are 100 + 1.
    EXPECT_EQ(BE32(scores, 8 + kPlayerStateSize), 101u);
    EXPECT_EQ(scores[8 + 24 + 6], 1);  // ability 1: key, granted, value
    // Within a player record five totals and four percent bytes take 24 bytes, then each ability
    // takes 6: key, granted, four-byte value. Ability 1 therefore starts at 30 and its value at
    // 32, where player 0 has 1000.
    EXPECT_EQ(BE32(scores, 8 + 24 + 8), 1000u);
    const std::vector<uint8_t>& landmarks = saved[2];
    EXPECT_EQ(BE32(landmarks, 0), 3u);
    EXPECT_EQ(landmarks[4 + 1], kLandmarkUnclaimed);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(landmarks.data()) + 4 + 280 + 6),
              "Grey Peak");
    // The third landmark starts at 4 + 2 * 140. Its name lies at 6, its tile count at 36 and its
    // tiles at 40 as x, y pairs; the count is 50 - 2 = 48.
    EXPECT_EQ(BE32(landmarks, 4 + 280 + 36), 48u);
    EXPECT_EQ(landmarks[4 + 280 + 40 + 1], 200);  // tile 0: x, then y
    const std::vector<uint8_t>& routes = saved[3];
    EXPECT_EQ(routes[9 * 212], 9);  // count first
    EXPECT_EQ(BE32(routes, 9 * 212 + 2), 0x02000009u);
    // Waypoints start 12 bytes into a route, two bytes each, so the y of waypoint 3 is at 12 + 6 +
    // 1 and holds 3 * 2 = 6.
    EXPECT_EQ(routes[9 * 212 + 12 + 2 * 3 + 1], 6);
    EXPECT_EQ(BE32(saved[4], 0), 450u);
    EXPECT_EQ(BE32(saved[4], 4 + 4 * 6), 61u);

    // Without this the tables would still hold the filled values, and a reader that stored nothing
    // would pass the comparison.
    ResetSections();
    for (size_t i = 0; i < std::size(sections); ++i) {
        EXPECT_EQ(Read(sections[i].reader, saved[i]), static_cast<int>(saved[i].size())) << i;
        EXPECT_EQ(Write(sections[i].writer), saved[i]) << i;
    }
    EXPECT_EQ(GetPlayerState(3)->classPoints[6], 77 * 6 + 3);
    EXPECT_STREQ(GetLandmarkTable()->records[2].name, "Grey Peak");
    // Route 18 has 18 waypoints, so 17 is its last one, with y = 17 * 2 = 34.
    EXPECT_EQ(GetRouteTable()[18].waypoints[17].y, 34);
}

// A list of records with a chosen tag, id and kind byte.
std::vector<uint8_t> ThingSection(
    std::initializer_list<std::tuple<uint8_t, int32_t, uint8_t>> things, int16_t count) {
    std::vector<uint8_t> bytes(2);
    // The count is passed in apart from the records, so a test can claim more things than are
    // present, or a negative number.
    StoreU16BE(bytes.data(), static_cast<uint16_t>(count));
    for (const auto& [tag, id, kind] : things) {
        bytes.push_back(tag);
        uint8_t id_bytes[4];
        StoreU32BE(id_bytes, static_cast<uint32_t>(id));
        bytes.insert(bytes.end(), id_bytes, id_bytes + 4);
        // Any tag other than a store's or a leader's gets a unit-sized record, including 0 and 8,
        // which name no class. The record is therefore there in full, and the tag is what the
        // reader has to refuse.
        const size_t size = tag == kTagStore    ? kStoreRecordSize
                            : tag == kTagLeader ? kLeaderRecordSize
                                                : kUnitRecordSize;
        std::vector<uint8_t> record(size, 0);
        // The kind is the last byte of the 14-byte base part. Everything else in the record stays
        // zero.
        record[13] = kind;
        bytes.insert(bytes.end(), record.begin(), record.end());
    }
    return bytes;
}

TEST_F(StateSectionsTest, DamagedThingListsAreRefused) {
    // A good list is loaded first, so the first damaged case also shows that a refused read leaves
    // nothing of the earlier list.
    const auto good = ThingSection({{kTagUnit, 5, kKindUnit}, {kTagStore, 6, kKindStore}}, 2);
    ASSERT_EQ(Read(&GameData::ReadThings, good), static_cast<int>(good.size()));
    ASSERT_EQ(GetThingCount(), 2);

    std::vector<uint8_t> truncated = good;
    truncated.pop_back();
    const struct {
        const char* name;
        std::vector<uint8_t> bytes;
    } cases[] = {
        {"tag 0", ThingSection({{0, 5, kKindUnit}}, 1)},
        {"tag 8", ThingSection({{kTagUnit, 5, kKindUnit}, {8, 6, kKindUnit}}, 2)},
        {"count above 5000", ThingSection({}, 5001)},
        {"negative count", ThingSection({}, -1)},
        {"more counted than present", ThingSection({{kTagUnit, 5, kKindUnit}}, 2)},
        {"truncated record", truncated},
        {"no count", {0x00}},
        {"kind disagrees", ThingSection({{kTagLeader, 5, kKindBuilding}}, 1)},
        {"negative id", ThingSection({{kTagUnit, -1, kKindUnit}}, 1)},
        {"id twice", ThingSection({{kTagUnit, 5, kKindUnit}, {kTagUnit, 5, kKindUnit}}, 2)},
    };
    for (const auto& c : cases) {
        const uint32_t before = AnomalyCount;
        EXPECT_EQ(Read(&GameData::ReadThings, c.bytes), -1) << c.name;
        // Greater-than is used because one damaged list may be counted more than once on the way
        // to being refused.
        EXPECT_GT(AnomalyCount, before) << c.name;
        EXPECT_EQ(GetThingCount(), 0) << c.name;
        // Several cases start with a valid record before the damage. That thing may already have
        // been made when the reader gives up, so both the list and the pool slots must be empty
        // afterwards.
        EXPECT_EQ(CountUsedThingSlots(), 0) << c.name;
    }
}

TEST_F(StateSectionsTest, DamagedSectionsAreRefusedAndChangeNothing) {
    FillSections();
    // One pending battle puts a record behind the count, so cutting the last byte damages the
    // record and not the count.
    GetBattleList().records[0].state = kBattlePending;
    std::vector<uint8_t> battles = Write(&GameData::WriteBattles);
    std::vector<uint8_t> landmarks = Write(&GameData::WriteLandmarks);
    std::vector<uint8_t> routes = Write(&GameData::WriteRoutes);

    // Both helpers take the bytes by value and return a changed copy, so the originals stay intact
    // for the comparisons at the end.
    auto with_u32 = [](std::vector<uint8_t> bytes, size_t offset, uint32_t value) {
        StoreU32BE(bytes.data() + offset, value);
        return bytes;
    };
    auto cut = [](std::vector<uint8_t> bytes) {
        bytes.pop_back();
        return bytes;
    };
    std::vector<uint8_t> long_route = routes;
    // Byte 212 is the waypoint count of the second route, and 101 is one more than a route can
    // hold.
    long_route[212] = 101;
    const struct {
        const char* name;
        Reader reader;
        std::vector<uint8_t> bytes;
    } cases[] = {
        {"battle count 21", &GameData::ReadBattles, with_u32(battles, 0, 21)},
        {"battle count -1", &GameData::ReadBattles, with_u32(battles, 0, 0xFFFFFFFFu)},
        {"battle truncated", &GameData::ReadBattles, cut(battles)},
        {"landmark count 101", &GameData::ReadLandmarks, with_u32(landmarks, 0, 101)},
        {"landmark count -1", &GameData::ReadLandmarks, with_u32(landmarks, 0, 0xFFFFFFFFu)},
        {"tile count 51", &GameData::ReadLandmarks, with_u32(landmarks, 4 + 140 * 99 + 36, 51)},
        {"landmarks truncated", &GameData::ReadLandmarks, cut(landmarks)},
        {"waypoints 101", &GameData::ReadRoutes, long_route},
        {"routes truncated", &GameData::ReadRoutes, cut(routes)},
        {"trade truncated", &GameData::ReadTradeTables, std::vector<uint8_t>(42299)},
        {"scores truncated", &GameData::ReadPlayerStates, std::vector<uint8_t>(812)},
        {"turn times truncated", &GameData::ReadTurnTimes, std::vector<uint8_t>(31)},
        {"tutorial truncated", &GameData::ReadTutorialState, std::vector<uint8_t>(699)},
        {"empty battles", &GameData::ReadBattles, {}},
    };
    // Taken before the damaged reads, as the picture the tables must still match afterwards. The
    // bad tile count sits in landmark 99, behind 99 good records and far beyond the count of 3.
    // The reader must therefore check every slot and must not store records as it goes.
    const std::vector<uint8_t> trade = Write(&GameData::WriteTradeTables);
    const std::vector<uint8_t> scores = Write(&GameData::WritePlayerStates);
    const std::vector<uint8_t> times = Write(&GameData::WriteTurnTimes);
    const std::vector<uint8_t> tutorial = Write(&GameData::WriteTutorialState);
    for (const auto& c : cases) {
        const uint32_t before = AnomalyCount;
        EXPECT_EQ(Read(c.reader, c.bytes), -1) << c.name;
        EXPECT_GT(AnomalyCount, before) << c.name;
    }
    EXPECT_EQ(Write(&GameData::WriteLandmarks), landmarks);
    EXPECT_EQ(Write(&GameData::WriteRoutes), routes);
    EXPECT_EQ(Write(&GameData::WriteTradeTables), trade);
    EXPECT_EQ(Write(&GameData::WritePlayerStates), scores);
    EXPECT_EQ(Write(&GameData::WriteTurnTimes), times);
    EXPECT_EQ(Write(&GameData::WriteTutorialState), tutorial);

    // A longer chunk: the reader takes its block and leaves the rest.
    landmarks.push_back(0xAB);
    // The vector is 14005 bytes long here, and the return value tells how much of it belonged to
    // the section.
    EXPECT_EQ(Read(&GameData::ReadLandmarks, landmarks), 14004);
}

// Builds four faults among valid links: a cycle of two, a thing that contains itself, a store id
// that names a building, and a container id that names nothing. Each must cost exactly one repair
// and one anomaly, and the valid links must survive.
TEST_F(StateSectionsTest, CheckLoadedThingsBreaksCyclesAndClearsDanglingIds) {
    auto* ship = Make<Unit>(kKindUnit);
    auto* army = Make<Leader>(kKindUnit);
    auto* loner = Make<Unit>(kKindUnit);
    auto* colony = Make<Colony>(kKindColony);
    auto* store = Make<CommodityStore>(kKindStore, 0, 0, 0, colony->GetId());
    auto* building = Make<Building>(kKindBuilding, 0, 0, 0, colony->GetId());
    auto* other = Make<Colony>(kKindColony);
    auto* garrison = Make<Unit>(kKindUnit, 0, 0, 0, colony->GetId());
    // Ids are set directly so that ship and army contain each other. Cutting one of the two links
    // is enough to end the cycle, so the pair adds one to the total, not two.
    ship->containerId = army->GetId();
    army->containerId = ship->GetId();
    loner->containerId = loner->GetId();
    colony->storeId = store->GetId();
    other->storeId = building->GetId();  // not a store
    building->containerId = 0x7FFF0000;  // no such thing
    const uint32_t before = AnomalyCount;
    EXPECT_EQ(game().CheckLoadedThings(), 4);
    EXPECT_EQ(AnomalyCount - before, 4u);
    // Exactly one link of the two-thing cycle is cut.
    EXPECT_TRUE((ship->containerId == kNoThing) != (army->containerId == kNoThing));
    EXPECT_EQ(loner->containerId, kNoThing);
    EXPECT_EQ(building->containerId, kNoThing);
    EXPECT_EQ(other->storeId, kNoThing);
    EXPECT_EQ(colony->storeId, store->GetId());
    EXPECT_EQ(store->containerId, colony->GetId());
    EXPECT_EQ(garrison->containerId, colony->GetId());
    EXPECT_EQ(ship->GetOutermostId() != kNoThing, true);
    // A second run finds nothing left to mend, so one pass is enough and its repairs do not create
    // new faults.
    EXPECT_EQ(game().CheckLoadedThings(), 0);
}

}  // namespace
}  // namespace vantor
