/*
 * Exercises the ids, the registered list with its cache, the pool slots, the game-data queries and
 * the selection marks through their public functions. The list tests register heap things that
 * never occupy a slot, so list behaviour is checked apart from the pool; the later tests build
 * real things in slots. A refused call shows up as a rise in AnomalyCount, which is not reset
 * here, so tests read it beforehand and compare the difference. Exact ids and positions are
 * expected throughout, which works because the list fixture begins with counters at 1 and an empty
 * list.
 */
#include "objects/thing_pool.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <random>
#include <vector>

#include "base/guard.hpp"
#include "objects/current_player.hpp"
#include "objects/game_data.hpp"
#include "objects/thing.hpp"
#include "objects/thing_test_support.hpp"

namespace vantor {
namespace {

// Mirrors the id layout of NewThingId: Id(2, 17) is 2 * 16777216 + 17 = 33554449. A serial of 2^24
// or more would run into the next creator's range.
constexpr int32_t Id(int creator, int32_t serial) {
    return creator * (1 << 24) + serial;
}

// Things on the heap for the list tests: the list only keeps pointers.
struct LooseThings {
    explicit LooseThings(size_t n) : things(new Thing[n]) {}
    Thing* operator[](size_t i) { return &things[i]; }
    std::unique_ptr<Thing[]> things;
};

class ThingListTest : public ::testing::Test {
  protected:
    // Allocation comes first because the reset works on the tables. The reset makes the expected
    // ids and positions independent of the tests run before.
    void SetUp() override {
        AllocateThingTables();
        ResetThingTables();
    }
    // The loose things are not in the pool: the list is emptied before
    // they go.
    void TearDown() override { ResetThingTables(); }
};

using ThingPoolSlotsTest = ThingPoolTest;

TEST_F(ThingListTest, NewThingIdJoinsCreatorAndSerial) {
    // The counter starts at 1, so these sixteen calls hand out serials 1 to 16 and the next one is
    // 17.
    for (int i = 1; i < 17; ++i)
        NewThingId(2);
    EXPECT_EQ(NewThingId(2), Id(2, 17));
    EXPECT_EQ(NewThingId(2), Id(2, 18));
    // Creator 0 still gets serial 1: the calls for creator 2 advanced only that creator's counter.
    EXPECT_EQ(NewThingId(0), Id(0, 1));
    const uint32_t before = AnomalyCount;
    EXPECT_EQ(NewThingId(9), Id(6, 1));  // served as creator 6, counted
    // Serial 2 shows that the call for creator 9 really advanced the counter of creator 6.
    EXPECT_EQ(NewThingId(6), Id(6, 2));
    EXPECT_EQ(AnomalyCount - before, 1u);
}

TEST_F(ThingListTest, ResetSetsEveryCounterToOne) {
    NewThingId(4);
    NewThingId(4);
    // Without the reset the next serial would be 3.
    ResetThingTables();
    EXPECT_EQ(NewThingId(4), Id(4, 1));
}

TEST_F(ThingListTest, RegisterWritesKindAndCaches) {
    LooseThings t(1);
    EXPECT_EQ(RegisterThing(t[0], Id(1, 7), kKindBuilding), Id(1, 7));
    EXPECT_EQ(t[0]->kind, kKindBuilding);
    EXPECT_EQ(GetThingCount(), 1);
    // The cache is asked before LookupThing, because a lookup that misses fills the cache itself
    // and would hide a registration that did not.
    EXPECT_EQ(GetCachedThing(Id(1, 7)), t[0]);
    EXPECT_EQ(LookupThing(Id(1, 7)), t[0]);
    EXPECT_EQ(FindThingById(Id(1, 7)), t[0]);
    EXPECT_EQ(LookupThing(Id(1, 8)), nullptr);
}

TEST_F(ThingListTest, CollidingIdsAreRaised) {
    LooseThings t(6);
    RegisterThing(t[0], 0, kKindUnit);
    RegisterThing(t[1], 1, kKindUnit);
    uint32_t before = AnomalyCount;
    // Ids 0 and 1 are both taken, so the id rises twice and ends at 2.
    EXPECT_EQ(RegisterThing(t[2], 0, kKindUnit), 2);
    EXPECT_EQ(AnomalyCount, before);  // id 0 is raised quietly

    RegisterThing(t[3], Id(1, 5), kKindUnit);
    before = AnomalyCount;
    EXPECT_EQ(RegisterThing(t[4], Id(1, 5), kKindUnit), Id(1, 6));
    EXPECT_EQ(AnomalyCount - before, 1u);
    EXPECT_EQ(LookupThing(Id(1, 6)), t[4]);
    EXPECT_EQ(LookupThing(Id(1, 5)), t[3]);
}

TEST_F(ThingListTest, RaisingRepeatsUntilAWholePassIsClear) {
    LooseThings t(4);
    // Listed in descending order, so one pass alone would stop at 11.
    RegisterThing(t[0], 12, kKindUnit);
    RegisterThing(t[1], 11, kKindUnit);
    RegisterThing(t[2], 10, kKindUnit);
    // Walking the list, 10 meets the last entry and becomes 11, the next walk raises it to 12 and
    // the one after to 13, which is free.
    EXPECT_EQ(RegisterThing(t[3], 10, kKindUnit), 13);
}

TEST_F(ThingListTest, BadRegistrationsAreRefused) {
    LooseThings t(1);
    const uint32_t before = AnomalyCount;
    EXPECT_EQ(RegisterThing(nullptr, 5, kKindUnit), -1);
    EXPECT_EQ(RegisterThing(t[0], -1, kKindUnit), -1);
    // The hole marker must be refused like other negative ids: a thing listed under -2 would look
    // like a freed entry and be skipped by walks or overwritten.
    EXPECT_EQ(RegisterThing(t[0], kThingHole, kKindUnit), -1);
    EXPECT_EQ(AnomalyCount - before, 3u);
    EXPECT_EQ(GetThingCount(), 0);
}

TEST_F(ThingListTest, AFullListRefusesAndAHoleIsReused) {
    LooseThings t(kThingSlots + 1);
    for (int i = 0; i < kThingSlots; ++i)
        ASSERT_EQ(RegisterThing(t[i], i + 1, kKindUnit), i + 1);
    const uint32_t before = AnomalyCount;
    EXPECT_EQ(RegisterThing(t[kThingSlots], 9000, kKindUnit), -1);
    EXPECT_EQ(AnomalyCount - before, 1u);
    EXPECT_EQ(GetThingCount(), kThingSlots);
    EXPECT_EQ(LookupThing(9000), nullptr);

    // Ids here are position + 1, so the entry at position 10 is the one with id 11.
    MakeThingListHole(10);
    EXPECT_EQ(GetThingList()[10].id, kThingHole);
    EXPECT_EQ(LookupThing(11), nullptr);
    // The same registration that was refused above now succeeds by taking over position 10. The
    // count stays at kThingSlots because a hole still counts as an entry.
    EXPECT_EQ(RegisterThing(t[kThingSlots], 9000, kKindUnit), 9000);
    EXPECT_EQ(GetThingList()[10].thing, t[kThingSlots]);
    EXPECT_EQ(GetThingCount(), kThingSlots);
}

TEST_F(ThingListTest, IdsSharingACacheSlotStillFindTheirThings) {
    // The index is creator * 1024 plus the low ten bits of the serial. 1029 is 1024 + 5, so both
    // ids give 1024 + 5 = 0x405, while creator 6 with serial 0x3FF gives 6144 + 1023 = 0x1BFF.
    ASSERT_EQ(ThingCacheIndex(Id(1, 5)), ThingCacheIndex(Id(1, 1029)));
    EXPECT_EQ(ThingCacheIndex(Id(1, 5)), 0x405);
    EXPECT_EQ(ThingCacheIndex(Id(6, 0x3FF)), 0x1BFF);
    LooseThings t(2);
    RegisterThing(t[0], Id(1, 5), kKindUnit);
    RegisterThing(t[1], Id(1, 1029), kKindUnit);
    // Clearing also zeroes the use counters, so the figures below cover just the lookups made from
    // here on.
    ClearThingCache();
    for (int round = 0; round < 3; ++round) {
        EXPECT_EQ(LookupThing(Id(1, 5)), t[0]);
        EXPECT_EQ(LookupThing(Id(1, 1029)), t[1]);
    }
    uint32_t lookups = 0;
    uint32_t hits = 0;
    GetThingCacheStats(&lookups, &hits);
    EXPECT_EQ(lookups, 6u);
    EXPECT_EQ(hits, 0u);  // each lookup evicts the other
    // The last lookup of the loop left this id in the shared slot, so this one hits.
    EXPECT_EQ(LookupThing(Id(1, 1029)), t[1]);
    GetThingCacheStats(&lookups, &hits);
    EXPECT_EQ(hits, 1u);
}

TEST_F(ThingListTest, LookupOfMinusOneCountsNoLookup) {
    LooseThings t(1);
    RegisterThing(t[0], 3, kKindUnit);
    ClearThingCache();
    // An empty cache entry carries id -1, so asking for -1 must not be taken for a hit on an empty
    // entry.
    EXPECT_EQ(LookupThing(-1), nullptr);
    EXPECT_EQ(GetCachedThing(-1), nullptr);
    // Starting from 99 proves that the zero was written by the call. The hits pointer may be null
    // when the caller does not want that figure.
    uint32_t lookups = 99;
    GetThingCacheStats(&lookups, nullptr);
    EXPECT_EQ(lookups, 0u);
}

TEST_F(ThingListTest, UncacheLeavesAnotherIdsEntry) {
    LooseThings t(1);
    CacheThing(Id(1, 5), t[0]);
    UncacheThing(Id(1, 1029));  // same slot, other id
    EXPECT_EQ(GetCachedThing(Id(1, 5)), t[0]);
    UncacheThing(Id(1, 5));
    EXPECT_EQ(GetCachedThing(Id(1, 5)), nullptr);
}

// Thousands of registrations, removals and holes in random order, with ids
// crowded into few serials so that raising and index collisions are
// frequent: every lookup agrees with a walk of the list, and registration
// raises exactly as the walk says.
TEST_F(ThingListTest, LookupsAgreeWithTheListUnderChurn) {
    LooseThings t(kThingSlots);
    std::vector<Thing*> spare;
    for (int i = 0; i < kThingSlots; ++i)
        spare.push_back(t[static_cast<size_t>(i)]);
    std::mt19937 random(42);
    // The reference answer: a plain walk that uses neither cache nor index. It gives the list
    // position, or -1 when the id is not listed.
    const auto listed = [](int32_t id) -> int {
        for (int i = 0; i < GetThingCount(); ++i) {
            if (GetThingList()[i].id == id) return i;
        }
        return -1;
    };
    for (int round = 0; round < 6000; ++round) {
        const int32_t id =
            Id(static_cast<int>(random() % 7), static_cast<int32_t>(random() % 1500));
        const unsigned action = random() % 10;
        // Draws 0 to 5 register, 6 to 8 remove and 9 makes a hole; with no spare thing left, a
        // draw below 6 falls through to a removal. A spare thing in hand means fewer than
        // kThingSlots things are listed, and holes are reused, so registration is not refused for
        // a full list.
        if (action < 6 && !spare.empty()) {
            // The expected id is worked out before registering, by stepping up from the wanted id
            // to the first one the walk does not find.
            int64_t expected = id;
            while (listed(static_cast<int32_t>(expected)) >= 0)
                ++expected;
            Thing* thing = spare.back();
            const int32_t got = RegisterThing(thing, id, kKindUnit);
            ASSERT_EQ(got, expected);
            spare.pop_back();
        } else if (action < 9) {
            const int position = listed(id);
            const uint32_t before = AnomalyCount;
            Thing* removed = UnregisterThing(id);
            if (position < 0) {
                ASSERT_EQ(removed, nullptr);
                ASSERT_EQ(AnomalyCount - before, 1u);
            } else {
                ASSERT_NE(removed, nullptr);
                spare.push_back(removed);
            }
        } else if (GetThingCount() > 0) {
            const int position =
                static_cast<int>(random() % static_cast<unsigned>(GetThingCount()));
            // An entry that is already a hole has no thing, and pushing its null pointer would
            // spoil the spare stock. The pointer is saved before MakeThingListHole clears it.
            if (GetThingList()[position].id != kThingHole) {
                spare.push_back(GetThingList()[position].thing);
                MakeThingListHole(position);
            }
        }
        // Emptying the cache now and then forces lookups through the index behind it, which cached
        // answers would otherwise mask.
        if (round % 97 == 0) ClearThingCache();
        for (int probe = 0; probe < 2; ++probe) {
            // Serials run to 1599 here but only to 1499 above, so ids that exist only through
            // raising, or not at all, are asked for as well.
            const int32_t asked =
                Id(static_cast<int>(random() % 7), static_cast<int32_t>(random() % 1600));
            const int position = listed(asked);
            ASSERT_EQ(LookupThing(asked), position < 0 ? nullptr : GetThingList()[position].thing)
                << round;
        }
    }
}

TEST_F(ThingListTest, UnregisterKeepsTheOrderAndShiftsCursors) {
    LooseThings t(3);
    for (int i = 0; i < 3; ++i)
        RegisterThing(t[i], 100 + i, kKindUnit);
    EXPECT_EQ(UnregisterThing(100), t[0]);
    EXPECT_EQ(GetThingCount(), 2);
    EXPECT_EQ(GetCachedThing(100), nullptr);
    EXPECT_EQ(LookupThing(100), nullptr);
    // Removing id 100 moved 101 and 102 down to positions 0 and 1. The cursor is the position
    // where the next search starts, so finding 101 at 0 leaves it at 1.
    int cursor = 0;
    int32_t id = 0;
    NextThingOfKind(0, &cursor, &id);
    EXPECT_EQ(id, 101);
    EXPECT_EQ(cursor, 1);
    NextThingOfKind(0, &cursor, &id);
    EXPECT_EQ(id, 102);
    EXPECT_EQ(cursor, 2);
    NextThingOfKind(0, &cursor, &id);
    EXPECT_EQ(id, -1);
    // The list has two entries, yet the cursor reads 3: the call that finds nothing also steps
    // past the end.
    EXPECT_EQ(cursor, 3);

    const uint32_t before = AnomalyCount;
    EXPECT_EQ(UnregisterThing(100), nullptr);
    EXPECT_EQ(UnregisterThing(-1), nullptr);
    EXPECT_EQ(AnomalyCount - before, 2u);
}

TEST_F(ThingListTest, FiltersSelectByKindAndSkipHoles) {
    LooseThings t(6);
    RegisterThing(t[0], 1, kKindColony);
    RegisterThing(t[1], 2, kKindUnit);
    // A unit inside a container still passes filter 1 but not filter 4, which is why id 2 is
    // missing from the last unit list below.
    t[1]->containerId = 5;  // aboard the ship
    RegisterThing(t[2], 3, kKindBuilding);
    RegisterThing(t[3], 4, kKindStore);
    RegisterThing(t[4], 5, kKindUnit);
    RegisterThing(t[5], 6, kKindUnit);
    // Position 5 holds id 6, so that unit must vanish from each filter's result, including filter
    // 0.
    MakeThingListHole(5);
    const auto visit = [](int filter) {
        std::vector<int32_t> ids;
        int cursor = 0;
        int32_t id = 0;
        // The bound turns a cursor that never reaches the end into a failed comparison instead of
        // an endless loop.
        for (int guard = 0; guard < 10; ++guard) {
            NextThingOfKind(filter, &cursor, &id);
            if (id == -1) break;
            ids.push_back(id);
        }
        return ids;
    };
    EXPECT_EQ(visit(1), (std::vector<int32_t>{2, 5}));
    EXPECT_EQ(visit(2), (std::vector<int32_t>{1}));
    EXPECT_EQ(visit(3), (std::vector<int32_t>{3}));
    EXPECT_EQ(visit(4), (std::vector<int32_t>{5}));
    EXPECT_EQ(visit(0), (std::vector<int32_t>{1, 2, 3, 4, 5}));
}

TEST_F(ThingPoolSlotsTest, AllocationRefusesATooLargeClass) {
    const uint32_t before = AnomalyCount;
    EXPECT_EQ(AllocThingMemory(kThingSlotSize + 1), nullptr);
    EXPECT_EQ(AnomalyCount - before, 1u);
    // A class of exactly kThingSlotSize bytes still fits, so the limit is inclusive.
    void* slot = AllocThingMemory(kThingSlotSize);
    ASSERT_NE(slot, nullptr);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(slot) % 16, 0u);
    FreeThingMemory(slot);
}

TEST_F(ThingPoolSlotsTest, SlotsAreTakenInOrderAndComeBackZeroed) {
    auto* first = static_cast<uint8_t*>(AllocThingMemory(8));
    auto* second = static_cast<uint8_t*>(AllocThingMemory(8));
    ASSERT_NE(first, nullptr);
    // A request for 8 bytes takes a whole slot, so neighbours lie kThingSlotSize apart.
    EXPECT_EQ(second, first + kThingSlotSize);
    // The byte is dirtied so that a slot reused without being zeroed would show.
    first[5] = 0xAB;
    FreeThingMemory(first);
    auto* again = static_cast<uint8_t*>(AllocThingMemory(8));
    EXPECT_EQ(again, first);
    // The whole slot is checked, not just the 8 bytes asked for.
    for (size_t i = 0; i < kThingSlotSize; ++i)
        ASSERT_EQ(again[i], 0) << i;
    FreeThingMemory(again);
    FreeThingMemory(second);
}

TEST_F(ThingPoolSlotsTest, AFullPoolGivesNull) {
    std::vector<void*> slots;
    for (int i = 0; i < kThingSlots; ++i) {
        slots.push_back(AllocThingMemory(16));
        ASSERT_NE(slots.back(), nullptr);
    }
    const uint32_t before = AnomalyCount;
    EXPECT_EQ(AllocThingMemory(16), nullptr);
    // NewThing passes the pool's null on to its caller, and each of the two refusals is counted
    // once.
    EXPECT_EQ(NewThing<Unit>(), nullptr);
    EXPECT_EQ(AnomalyCount - before, 2u);
    for (void* slot : slots)
        FreeThingMemory(slot);
    EXPECT_EQ(CountUsedThingSlots(), 0);
}

TEST_F(ThingPoolSlotsTest, FreeingChecksBothBoundsAndTheSlotStart) {
    auto* start = static_cast<uint8_t*>(AllocThingMemory(8));
    ASSERT_NE(start, nullptr);  // the first slot: the pool's start
    const auto base = reinterpret_cast<uintptr_t>(start);
    // The addresses are computed as integers because pointer arithmetic outside an array is
    // undefined in C++.
    const uintptr_t bad[] = {
        base - kThingSlotSize,                                        // below the start
        base + static_cast<uintptr_t>(kThingSlots) * kThingSlotSize,  // past the end
        base + 8,                                                     // inside a slot
    };
    for (uintptr_t address : bad) {
        const uint32_t before = AnomalyCount;
        FreeThingMemory(reinterpret_cast<void*>(address));
        EXPECT_EQ(AnomalyCount - before, 1u);
        // The one used slot must survive each bad call; base + 8 lies inside it, so rounding down
        // to the slot start would wrongly free it.
        EXPECT_EQ(CountUsedThingSlots(), 1);
    }
    FreeThingMemory(start);
    const uint32_t before = AnomalyCount;
    FreeThingMemory(start);  // already free
    EXPECT_EQ(AnomalyCount - before, 1u);
    EXPECT_EQ(CountUsedThingSlots(), 0);
}

TEST_F(ThingPoolSlotsTest, SweepFreesSlotsWithoutARegisteredThing) {
    Make<Unit>(kKindUnit);
    Make<Unit>(kKindUnit, 0, 0, 0, kNoThing, false);
    void* raw = AllocThingMemory(16);  // never constructed
    ASSERT_NE(raw, nullptr);
    EXPECT_EQ(CountUsedThingSlots(), 3);
    SweepLeakedThings();
    // Of the three used slots only the registered unit's remains; the constructed but unlisted
    // unit and the raw memory are both swept.
    EXPECT_EQ(CountUsedThingSlots(), 1);
    unregistered_.clear();  // their slots are gone already
}

TEST_F(GameDataThingTest, GameDataFindsNamesAndPositions) {
    auto* store = Make<CommodityStore>(kKindStore, 0, 300, 400);
    store->x += 0x8000;  // a fraction is dropped
    const int32_t id = store->GetId();
    GameData* game = GetGameData();
    EXPECT_EQ(game->FindThingById(id), store);
    EXPECT_STREQ(game->GetThingName(id), store->GetName());
    int32_t x = 0;
    int32_t y = 0;
    EXPECT_EQ(game->GetThingPosition(id, &x, &y), 0);
    EXPECT_EQ(x, 300);
    EXPECT_EQ(y, 400);
    const uint32_t before = AnomalyCount;
    // The id after the store's is not registered: the name query gives null and is counted, and
    // the position query reports -1.
    EXPECT_EQ(game->GetThingName(id + 1), nullptr);
    EXPECT_EQ(AnomalyCount - before, 1u);
    EXPECT_EQ(game->GetThingPosition(id + 1, &x, &y), -1);
    size_t size = 0;
    int32_t* counters = game->GetThingIdCounters(&size);
    // Seven creators with a 4-byte counter each make 28 bytes.
    EXPECT_EQ(size, 28u);
    // The pointer leads to the live counters, so a value written here is the next serial handed
    // out.
    counters[3] = 41;
    EXPECT_EQ(NewThingId(3), Id(3, 41));
}

TEST_F(GameDataThingTest, OnlyThingsOnTheMapStandOnExploredTiles) {
    GameData* game = GetGameData();
    // A tile is 128 units wide: 10 * 128 + 5 falls in column 10, and 20 * 128 + 127 is the last
    // position of row 20.
    auto* walker = Make<Unit>(kKindUnit, 2, 10 * 128 + 5, 20 * 128 + 127);
    auto* inside = Make<Unit>(kKindUnit, 2, 10 * 128, 20 * 128, walker->GetId());
    EXPECT_EQ(IsThingOnExploredTile(walker, 2), 0);
    game->SetTileExplored(2, 10, 20);
    EXPECT_EQ(IsThingOnExploredTile(walker, 2), 1);
    EXPECT_EQ(IsThingOnExploredTile(walker, 3), 0);
    // The contained unit has coordinates on the explored tile, but being inside another thing it
    // does not count as standing there.
    EXPECT_EQ(IsThingOnExploredTile(inside, 2), 0);
}

TEST_F(ThingPoolSlotsTest, LocalUnitsJoinALocalSelection) {
    SetCurrentPlayer(0);
    auto* first = Make<Unit>(kKindUnit, 0);
    auto* second = Make<Unit>(kKindUnit, 0);
    auto* foreign = Make<Unit>(kKindUnit, 1);
    EXPECT_EQ(first->Select(), 0);
    // Select returns 1 when the unit joins the existing selection and 0 when it starts a new one.
    EXPECT_EQ(second->Select(), 1);
    EXPECT_TRUE(IsThingSelected(first));
    EXPECT_TRUE(IsThingSelected(second));
    EXPECT_EQ(GetFirstSelectedThing(), first);

    EXPECT_EQ(foreign->Select(), 0);  // another player's unit: everything else goes
    EXPECT_FALSE(IsThingSelected(first));
    EXPECT_FALSE(IsThingSelected(second));
    EXPECT_TRUE(IsThingSelected(foreign));
    EXPECT_NE(first->turnFlags & kTurnSelectedThisTurn, 0);  // bit 2 stays

    EXPECT_EQ(first->Select(), 0);  // the first selected is not local
    EXPECT_FALSE(IsThingSelected(foreign));
}

TEST_F(ThingPoolSlotsTest, DeselectingByKind) {
    auto* colony = Make<Colony>(kKindColony);
    auto* building = Make<Building>(kKindBuilding);
    auto* unit = Make<Unit>(kKindUnit);
    // The casts give the braced list a single element type, without which the loop's range would
    // not compile.
    for (Thing* thing :
         {static_cast<Thing*>(colony), static_cast<Thing*>(building), static_cast<Thing*>(unit)}) {
        SetThingSelected(thing, 1);
    }
    EXPECT_EQ(GetSelectedUnit(), unit);
    DeselectUnits();
    EXPECT_EQ(GetSelectedUnit(), nullptr);
    EXPECT_TRUE(IsThingSelected(building));
    DeselectBuildings();
    EXPECT_FALSE(IsThingSelected(building));
    EXPECT_EQ(GetFirstSelectedThing(), colony);
    DeselectThings(0);
    EXPECT_EQ(GetFirstSelectedThing(), nullptr);
    // Deselecting clears bit 0 only, so the mark of having been selected this turn is all that
    // remains.
    EXPECT_EQ(colony->turnFlags, kTurnSelectedThisTurn);
}

}  // namespace
}  // namespace vantor
