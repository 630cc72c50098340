/*
 * Checks how Thing and the classes built on it behave: construction, ids, containers, distances,
 * ratings, deletion, flags, selection and the serialized base record. Things come from the
 * fixture's Make, which puts them in a pool slot and normally registers them; TearDown then
 * deletes whatever is listed or kept in unregistered_. A test that registers or deletes a thing by
 * hand must therefore take it out of unregistered_ first, or it would be deleted twice. Bad input
 * is expected to give a neutral value and raise the global AnomalyCount, so tests save the counter
 * and compare the difference instead of an absolute value.
 */
#include "objects/thing.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <functional>
#include <string>

#include "base/bytes.hpp"
#include "base/guard.hpp"
#include "base/memory.hpp"
#include "base/string_table.hpp"
#include "objects/thing_pool.hpp"
#include "objects/thing_test_support.hpp"
#include "objects/type_tables.hpp"

namespace vantor {
namespace {

using ThingTest = ThingPoolTest;

// Things of different classes share one slot size, so a class that gains fields has to stay within
// it. Slots of a multiple of 16 bytes laid end to end all keep the alignment of the first.
TEST_F(ThingTest, ClassesFitOneSlot) {
    EXPECT_EQ(kThingSlotSize % 16, 0u);
    for (size_t size :
         {sizeof(Thing), sizeof(Building), sizeof(TrainingBuilding), sizeof(Colony),
          sizeof(NativeVillage), sizeof(CommodityStore), sizeof(Unit), sizeof(Leader)}) {
        EXPECT_LE(size, kThingSlotSize);
    }
}

TEST_F(ThingTest, ConstructorsSetTheirFields) {
    auto* building = Make<Building>(kKindBuilding);
    // The building is already registered here, yet the field is still -1: RegisterThing does not
    // write it, and GetId fills it in later.
    EXPECT_EQ(building->id, -1);
    EXPECT_EQ(building->containerId, -1);
    EXPECT_EQ(building->buildingType, 0);
    EXPECT_EQ(building->buildingFlags, 0);

    auto* academy = Make<TrainingBuilding>(kKindBuilding);
    for (int i = 0; i < kTrainingSlots; ++i) {
        EXPECT_EQ(academy->investState[i], kTrainingIdle);
        EXPECT_EQ(academy->investAmount[i], 0);
    }

    auto* colony = Make<Colony>(kKindColony);
    EXPECT_EQ(colony->name[0], '\0');
    EXPECT_EQ(colony->storeId, -1);
    EXPECT_EQ(colony->centerId, -1);
    // The assertion ends the test on a null table, before the loop would read through it.
    ASSERT_NE(colony->levelSums, nullptr);
    for (int i = 0; i < kBuildingTypes; ++i)
        EXPECT_EQ(colony->levelSums[i], -1);

    auto* unit = Make<Unit>(kKindUnit);
    EXPECT_EQ(unit->heading, 205);
    EXPECT_EQ(unit->movesLeft, 0);
    EXPECT_EQ(unit->unitFlags, 0);
    // The expected text is cut to 29 characters because the name field may hold less than the
    // string table's entry; a shorter entry is compared whole.
    EXPECT_EQ(std::string(unit->name), std::string(GetString(StringKey("CM01"))).substr(0, 29));

    auto* leader = Make<Leader>(kKindUnit);
    EXPECT_EQ(std::string(leader->name), std::string(GetString(StringKey("CM02"))).substr(0, 29));
    for (int i = 0; i < kLeaderSkills; ++i)
        EXPECT_EQ(leader->skills[i], 0);

    CommodityStore scratch;  // a local value, without a slot
    EXPECT_EQ(scratch.id, -1);
    for (int32_t amount : scratch.amounts)
        EXPECT_EQ(amount, 0);
}

TEST_F(ThingTest, GetIdFindsTheIdOnFirstUseAfterRegistration) {
    auto* unit = Make<Unit>(kKindUnit, 0, 0, 0, kNoThing, false);
    // Left in unregistered_, the unit would be deleted twice in TearDown, once through the list
    // and once through the vector.
    unregistered_.clear();  // registered below: the list owns it
    // A failed lookup must not stick: the same call has to find the id once the unit is listed.
    EXPECT_EQ(unit->GetId(), -1);
    const int32_t id = RegisterThing(unit, NewThingId(3), kKindUnit);
    EXPECT_EQ(unit->id, -1);  // registration leaves the field alone
    EXPECT_EQ(unit->kind, kKindUnit);
    EXPECT_EQ(unit->GetId(), id);
    EXPECT_EQ(unit->id, id);
}

// The passenger is in the ship and the ship in the colony, so both lead to the colony's id. The
// walker has no container and is its own outermost thing. None of these chains is an anomaly.
TEST_F(ThingTest, OutermostIdFollowsTheContainerChain) {
    auto* colony = Make<Colony>(kKindColony);
    auto* ship = Make<Unit>(kKindUnit, 0, 0, 0, colony->GetId());
    auto* passenger = Make<Unit>(kKindUnit, 0, 0, 0, ship->GetId());
    auto* walker = Make<Unit>(kKindUnit);
    const uint32_t before = AnomalyCount;
    EXPECT_EQ(passenger->GetOutermostId(), colony->GetId());
    EXPECT_EQ(ship->GetOutermostId(), colony->GetId());
    EXPECT_EQ(walker->GetOutermostId(), walker->GetId());
    EXPECT_EQ(AnomalyCount, before);
}

// Three ways a chain can fail, each giving -1 and exactly one anomaly: a container id that is not
// in the list, a loop, and a starting thing that has no id of its own.
TEST_F(ThingTest, OutermostIdOfABrokenOrCircularChainIsMinusOne) {
    auto* lost = Make<Unit>(kKindUnit, 0, 0, 0, 0x01000999);  // no such holder
    uint32_t before = AnomalyCount;
    EXPECT_EQ(lost->GetOutermostId(), -1);
    EXPECT_EQ(AnomalyCount - before, 1u);

    auto* a = Make<Unit>(kKindUnit);
    auto* b = Make<Unit>(kKindUnit, 0, 0, 0, a->GetId());
    // Closes the loop: b was made inside a, and now a is inside b. The walk has to notice this by
    // itself, as no container on the way is missing.
    a->containerId = b->GetId();
    before = AnomalyCount;
    EXPECT_EQ(a->GetOutermostId(), -1);
    EXPECT_EQ(AnomalyCount - before, 1u);

    auto* stray = Make<Unit>(kKindUnit, 0, 0, 0, kNoThing, false);
    before = AnomalyCount;
    EXPECT_EQ(stray->GetOutermostId(), -1);
    EXPECT_EQ(AnomalyCount - before, 1u);
}

// The colony holds two buildings directly and three units through the barracks, 2 + 3 = 5. Its
// store and the unit on the map are left out.
TEST_F(ThingTest, CountContentsCountsNestedThingsButNoStore) {
    auto* colony = Make<Colony>(kKindColony);
    const int32_t colony_id = colony->GetId();
    auto* store = Make<CommodityStore>(kKindStore, 0, 0, 0, colony_id);
    colony->storeId = store->GetId();
    Make<Building>(kKindBuilding, 0, 0, 0, colony_id);
    auto* barracks = Make<Building>(kKindBuilding, 0, 0, 0, colony_id);
    for (int i = 0; i < 3; ++i)
        Make<Unit>(kKindUnit, 0, 0, 0, barracks->GetId());
    Make<Unit>(kKindUnit);  // on the map, not inside
    EXPECT_EQ(colony->CountContents(), 5);
    EXPECT_EQ(barracks->CountContents(), 3);
    EXPECT_EQ(store->CountContents(), 0);
}

// The stray has no id, so its GetId gives -1, the same value that a thing on the map has as its
// container. Matching on it without a check would count the unit on the map as contents.
TEST_F(ThingTest, CountContentsOfAnUnregisteredThingIsZero) {
    Make<Unit>(kKindUnit);  // on the map: container -1
    auto* stray = Make<Colony>(kKindColony, 0, 0, 0, kNoThing, false);
    EXPECT_EQ(stray->CountContents(), 0);
}

TEST_F(ThingTest, CountContentsEndsOnACycle) {
    auto* a = Make<Unit>(kKindUnit);
    auto* b = Make<Unit>(kKindUnit, 0, 0, 0, a->GetId());
    a->containerId = b->GetId();
    const uint32_t before = AnomalyCount;
    // Only a positive result is required, since the number reached depends on where the count
    // gives up; what matters is that it ends and reports the loop once.
    EXPECT_GT(a->CountContents(), 0);
    EXPECT_EQ(AnomalyCount - before, 1u);
}

// The colony's footprint reaches 256 map units, two tiles of 128, from its position. With dx = dy
// = -1 the root of 2 rounds down to 1; with dx = -45 and dy = -1 the root of 2026 rounds down to
// 45.
TEST_F(ThingTest, DistanceToAColonyMeasuresToTheNearestCorner) {
    auto* colony = Make<Colony>(kKindColony, 0, 1000, 2000);
    auto* on_it = Make<Unit>(kKindUnit, 0, 1000, 2000);
    auto* east = Make<Unit>(kKindUnit, 0, 1300, 2000);
    EXPECT_EQ(on_it->DistanceTo(colony), 1);  // dx = dy = -1
    EXPECT_EQ(east->DistanceTo(colony), 45);  // 256 - 300 - 1 = -45, dy = -1
    // A thing that is not a unit measures path cost and length as distance.
    EXPECT_EQ(colony->GetPathCostTo(east), 300);
    EXPECT_EQ(colony->GetPathLengthTo(east), 300);
    // Things without a footprint: the plain distance.
    EXPECT_EQ(colony->DistanceTo(east), 300);
    // The footprint belongs to the target, so distance is not symmetric: from east to the colony
    // it is 45, from the colony to east 300.
    EXPECT_EQ(on_it->DistanceTo(east), 300);
}

// Make stores positions times 65536, and 32767 is the largest whole position that still fits:
// 32767 * 65536 = 2147418112. The squares add up to 2147352578, just under the 32-bit signed limit
// of 2147483647.
TEST_F(ThingTest, DistanceAcrossTheWholeMapDoesNotOverflow) {
    auto* a = Make<Unit>(kKindUnit, 0, 0, 0);
    auto* b = Make<Unit>(kKindUnit, 0, 32767, 32767);
    EXPECT_EQ(a->DistanceTo(b), 46339);  // floor(32767 * sqrt 2)
}

// Empties the shared Nations building table for the length of a test, so that a footprint lookup
// finds only the rows the test adds with SetRow. The original rows are kept in saved_ and put back
// afterwards, because the table outlives the fixture.
class BuildingRowTest : public ThingPoolTest {
  protected:
    void SetUp() override {
        ThingPoolTest::SetUp();
        auto rows = GetBuildingTypes(TypeTable::Nations);
        // Copies sizeof(saved_) bytes, so the table must have at least kBuildingTypeRows rows;
        // TearDown relies on the same size.
        std::memcpy(saved_, rows.data(), sizeof(saved_));
        for (BuildingType& row : rows)
            row = BuildingType{};
        for (BuildingType& row : rows)
            row.buildingType = 99;  // match nothing
    }
    void TearDown() override {
        // The rows are restored before the base fixture deletes the things, so the deletions run
        // against the real table.
        std::memcpy(GetBuildingTypes(TypeTable::Nations).data(), saved_, sizeof(saved_));
        ThingPoolTest::TearDown();
    }
    // The row index is free to choose, as buildings find their row by type and level; it must stay
    // below kBuildingTypeRows.
    void SetRow(int row, int type, int level, int width, int height) {
        BuildingType& r = GetBuildingTypes(TypeTable::Nations)[row];
        r.buildingType = type;
        r.level = level;
        r.width = static_cast<int16_t>(width);
        r.height = static_cast<int16_t>(height);
    }
    BuildingType saved_[kBuildingTypeRows];
};

// The type and level given to the farm must equal those in SetRow, or the lookup would miss the
// row. The three tiles reach 3 * 128 = 384 units east, and the root of 17 * 17 + 1 rounds down to
// 17.
TEST_F(BuildingRowTest, DistanceToABuildingUsesItsFootprint) {
    SetRow(3, 2, 1, 3, 1);  // a farm of level 1: 3 x 1 tiles
    auto* farm = Make<Building>(kKindBuilding, 0, 1000, 1000);
    farm->buildingType = 2;
    farm->level = 1;
    auto* unit = Make<Unit>(kKindUnit, 0, 1400, 1000);
    const uint32_t before = AnomalyCount;
    // Nearest corner 384 east: dx = 384 - 400 - 1 = -17, dy = -1.
    EXPECT_EQ(unit->DistanceTo(farm), 17);
    EXPECT_EQ(AnomalyCount, before);
}

// Both buildings fall back to a footprint of 128 units, one for a width out of range and one for a
// missing row. dx is -173 and dy is -1, which rounds down to 173, and each call counts one
// anomaly.
TEST_F(BuildingRowTest, ABadOrMissingFootprintCountsAndActsAsOneTile) {
    SetRow(0, 5, 1, 4, 1);  // width outside 0..3
    auto* mill = Make<Building>(kKindBuilding, 0, 1000, 1000);
    mill->buildingType = 5;
    mill->level = 1;
    auto* lost = Make<Building>(kKindBuilding, 0, 1000, 1000);
    lost->buildingType = 7;  // no row
    auto* unit = Make<Unit>(kKindUnit, 0, 1300, 1000);
    const uint32_t before = AnomalyCount;
    EXPECT_EQ(unit->DistanceTo(mill), 173);  // 128 - 300 - 1
    EXPECT_EQ(unit->DistanceTo(lost), 173);
    EXPECT_EQ(AnomalyCount - before, 2u);
}

// A thing whose rating slots answer their own slot number.
class RatedThing : public Thing {
  public:
    int GetGoldSiteRating() override { return 121; }
    int GetMetalSiteRating() override { return 122; }
    int GetCropsSiteRating() override { return 123; }
    int GetWoodsSiteRating() override { return 124; }
    int GetGoodsSiteRating() override { return 125; }
};

TEST_F(ThingTest, SiteRatingMapsStoreOrderToTheRatingSlots) {
    RatedThing thing;
    // Store order is gold, metal, goods, woods, crops, which differs from the order of the rating
    // methods: index 2 gives 125 and index 4 gives 123.
    const int expected[] = {121, 122, 125, 124, 123};
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(thing.GetSiteRating(i), expected[i]) << i;
    EXPECT_EQ(thing.GetSiteRating(256 + 2), 125);  // the index is taken as a byte
    const uint32_t before = AnomalyCount;
    EXPECT_EQ(thing.GetSiteRating(5), 0);
    // Taken as a byte, -1 becomes 255, which is past the last index 4 and is refused like 5.
    EXPECT_EQ(thing.GetSiteRating(-1), 0);
    EXPECT_EQ(AnomalyCount - before, 2u);
}

TEST_F(ThingTest, DeletingANativeVillageFreesItsTableAndSlotOnce) {
    auto* village = Make<NativeVillage>(kKindColony, kOwnerNatives, 0, 0, kNoThing, false);
    unregistered_.clear();
    // The pointer is saved now because the village, and with it the field, is gone after Delete.
    int32_t* table = village->levelSums;
    ASSERT_NE(table, nullptr);
    EXPECT_NE(LiveBlockKind(table), BlockKind::Freed);
    const int used = CountUsedThingSlots();
    const uint32_t before = AnomalyCount;
    // With this bit Delete also gives the slot back, so the caller must not free it again.
    village->Delete(kDeleteFreesSlot);
    EXPECT_EQ(LiveBlockKind(table), BlockKind::Freed);
    EXPECT_EQ(CountUsedThingSlots(), used - 1);
    EXPECT_EQ(AnomalyCount, before);  // no second free of the slot
}

// Without the bit the thing is torn down but its slot stays in use until FreeThingMemory is
// called, which the caller then has to do.
TEST_F(ThingTest, DeleteWithoutTheFreeBitKeepsTheSlot) {
    auto* colony = Make<Colony>(kKindColony, 0, 0, 0, kNoThing, false);
    unregistered_.clear();
    const int used = CountUsedThingSlots();
    colony->Delete(0);
    EXPECT_EQ(CountUsedThingSlots(), used);
    FreeThingMemory(colony);
    EXPECT_EQ(CountUsedThingSlots(), used - 1);
}

TEST_F(ThingTest, SetFlagSlotsSetAndClearTheirBit) {
    auto* thing = Make<Thing>(kKindUnit);
    thing->turnFlags = kTurnSelected;
    EXPECT_EQ(thing->SetFlag40(1), 0);
    // Any nonzero argument means set: 7 turns on only 0x10, and its own bits do not reach
    // turnFlags.
    EXPECT_EQ(thing->SetFlag10(7), 0);
    EXPECT_EQ(thing->turnFlags, kTurnSelected | 0x40 | 0x10);
    thing->SetFlag40(0);
    thing->SetFlag80(1);
    thing->SetFlag20(1);
    // Clearing 0x40 leaves the 0x10 set earlier and the selection bit in place.
    EXPECT_EQ(thing->turnFlags, kTurnSelected | 0x80 | 0x20 | 0x10);
}

TEST_F(ThingTest, GetTypeAnswersByKindAndClass) {
    auto* building = Make<Building>(kKindBuilding);
    building->buildingType = 7;
    auto* unit = Make<Unit>(kKindUnit);
    unit->unitClass = 4;
    // The qualified call skips any override and runs the base method, which has to pick
    // buildingType or unitClass by itself.
    EXPECT_EQ(building->Thing::GetType(), 7);
    EXPECT_EQ(unit->Thing::GetType(), 4);
    // The kind byte alone is not enough: a plain Thing has no buildingType to read, so the answer
    // is -1 with an anomaly.
    auto* impostor = Make<Thing>(kKindBuilding);  // kind 2 but no building
    auto* store = Make<CommodityStore>(kKindStore);
    const uint32_t before = AnomalyCount;
    EXPECT_EQ(impostor->GetType(), -1);
    EXPECT_EQ(store->GetType(), -1);
    EXPECT_EQ(AnomalyCount - before, 2u);
    EXPECT_EQ(store->GetKind(), kKindStore);
}

TEST_F(ThingTest, FindNearestOfOwnerTakesTheFirstNearest) {
    // Not registered, so the search through the list cannot return the searcher itself; near1 is
    // listed and finds itself at distance 0.
    auto* me = Make<Thing>(kKindUnit, 2, 100, 100, kNoThing, false);
    // At distance 1 this would win if the owner were not compared.
    Make<Thing>(kKindUnit, 3, 101, 100);                // other owner
    auto* near1 = Make<Thing>(kKindUnit, 2, 110, 100);  // 10
    // A tie keeps the thing found earlier, so near1 stays the answer.
    Make<Thing>(kKindUnit, 2, 100, 90);                 // 10 too, later
    Make<Thing>(kKindUnit, 2, 200, 100);                // 100
    EXPECT_EQ(me->FindNearestOfOwner(), near1);
    EXPECT_EQ(near1->FindNearestOfOwner(), near1);  // itself included
    auto* lonely = Make<Thing>(kKindUnit, 5, 0, 0, kNoThing, false);
    EXPECT_EQ(lonely->FindNearestOfOwner(), nullptr);
}

TEST_F(ThingTest, SelectReplacesTheSelection) {
    auto* a = Make<Thing>(kKindColony);
    auto* b = Make<Thing>(kKindBuilding);
    a->Select();
    EXPECT_EQ(b->Select(), 0);
    EXPECT_FALSE(IsThingSelected(a));
    EXPECT_TRUE(IsThingSelected(b));
}

// Each default slot of Thing: its neutral value, with or without an anomaly.
TEST_F(ThingTest, DefaultSlotsAnswerNeutralValues) {
    auto* thing = Make<Thing>(kKindColony);
    auto* other = Make<Thing>(kKindUnit);
    CommodityStore a;
    int32_t crops = 5;
    char text[8] = {};
    // Each row holds a call, its expected result and the number of anomalies it must add. Pointer
    // results are turned into a comparison with null and void methods return a fixed 0, so that
    // all fit one int64_t signature.
    const struct {
        const char* name;
        std::function<int64_t()> call;
        int64_t value;
        uint32_t anomalies;
    } cases[] = {
        {"GetCapacity", [&] { return thing->GetCapacity(); }, 0, 1},
        {"GetOwnLabor", [&] { return thing->GetOwnLabor(); }, 0, 0},
        {"GetLevel", [&] { return thing->GetLevel(); }, 0, 1},
        {"ConfrontsIntruder", [&] { return thing->ConfrontsIntruder(other, 0, 0); }, 0, 0},
        {"Destroy", [&] { return thing->Destroy(); }, -1, 1},
        {"IsLocallyOwned", [&] { return thing->IsLocallyOwned(); }, 0, 0},
        {"GetOrder", [&] { return thing->GetOrder(); }, -1, 1},
        {"CountCarriedUnits", [&] { return thing->CountCarriedUnits(); }, 0, 0},
        {"IsMilitary", [&] { return thing->IsMilitary(); }, 0, 0},
        {"FindNearestColony", [&] { return thing->FindNearestColony() != nullptr; }, 0, 1},
        {"GetGoldStock", [&] { return thing->GetGoldStock(); }, 0, 1},
        {"GetCropsProduction", [&] { return thing->GetCropsProduction(); }, 0, 0},
        {"GetStock", [&] { return thing->GetStock(0); }, 0, 1},
        {"GetProductionHundredths", [&] { return thing->GetProductionHundredths(0); }, 0, 0},
        {"CountUnits", [&] { return thing->CountUnits(); }, 0, 0},
        {"GetTotalLabor", [&] { return thing->GetTotalLabor(); }, 0, 1},
        {"GetCapacityIncrease", [&] { return thing->GetCapacityIncrease(); }, 0, 0},
        {"ComputeLaborGrowth",
         [&] { return thing->ComputeLaborGrowth(&crops, text, sizeof(text)); }, 0, 1},
        {"ComputeProduction",
         [&] {
             thing->ComputeProduction(&a, &a, &a);
             return 0;
         },
         0, 1},
        {"GetLandRouteTo", [&] { return thing->GetLandRouteTo(other); }, -1, 1},
        {"GetSeaRouteToStart", [&] { return thing->GetSeaRouteToStart(); }, -1, 1},
        {"GetCenterBuilding", [&] { return thing->GetCenterBuilding() != nullptr; }, 0, 1},
        {"GetLaborCapacity", [&] { return thing->GetLaborCapacity(); }, 0, 0},
        {"ClearFlagsButUpgrade", [&] { return thing->ClearFlagsButUpgrade(); }, 0, 1},
        {"GetSiteModifier", [&] { return thing->GetSiteModifier(0); }, 0, 0},
        {"RefillMoves",
         [&] {
             thing->RefillMoves();
             return 0;
         },
         0, 0},
    };
    for (const auto& c : cases) {
        // Saved anew for each row, so one wrong count does not spoil the rows after it.
        const uint32_t before = AnomalyCount;
        EXPECT_EQ(c.call(), c.value) << c.name;
        EXPECT_EQ(AnomalyCount - before, c.anomalies) << c.name;
    }
    // ComputeLaborGrowth received this variable's address, and the default must leave it as it
    // was.
    EXPECT_EQ(crops, 5);
    const uint32_t before = AnomalyCount;
    EXPECT_STREQ(thing->GetName(), "???");
    EXPECT_STREQ(thing->GetTypeName(), "");
    EXPECT_EQ(AnomalyCount - before, 2u);
}

// The record is owner (1 byte), container (4), x (4), y (4) and kind (1), 14 bytes in all. The
// container -2 shows the sign and byte order as FF FF FF FE, and the differing bytes of x and y
// would expose a swapped order.
TEST_F(ThingTest, TheBaseRecordIsFourteenBigEndianBytes) {
    auto* thing = Make<Thing>(kKindUnit);
    thing->owner = 3;
    thing->containerId = -2;
    thing->x = 0x01020304;
    thing->y = 0x0A0B0C0D;
    uint8_t bytes[14] = {};
    ByteWriter out(bytes, sizeof(bytes));
    EXPECT_EQ(thing->Write(out), 14);
    const uint8_t expected[14] = {3, 0xFF, 0xFF, 0xFF, 0xFE, 1,    2,
                                  3, 4,    0x0A, 0x0B, 0x0C, 0x0D, kKindUnit};
    EXPECT_EQ(std::memcmp(bytes, expected, sizeof(bytes)), 0);

    // Made with another kind and owner than the record, so the checks below pass only if Read
    // really replaces them.
    auto* copy = Make<Thing>(kKindBuilding);
    ByteReader in(bytes, sizeof(bytes));
    EXPECT_EQ(copy->Read(in), 14);
    EXPECT_EQ(copy->owner, 3);
    EXPECT_EQ(copy->containerId, -2);
    EXPECT_EQ(copy->x, 0x01020304);
    EXPECT_EQ(copy->y, 0x0A0B0C0D);
    EXPECT_EQ(copy->kind, kKindUnit);
}

}  // namespace
}  // namespace vantor
