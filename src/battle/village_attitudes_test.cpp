/*
 * Checks how attitude changes spread and which village confronts a unit, using villages placed on
 * chosen tiles of a thing pool. The tests call the two functions and read back attitudes, village
 * strength, posted messages or the id found. Villages made earlier in a test stay in the pool, so
 * a fresh case in the same test works on a distant tile or moves the old village away.
 */
#include "battle/village_attitudes.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>

#include "objects/thing.hpp"
#include "objects/thing_test_support.hpp"
#include "objects/tile_map.hpp"
#include "rules/messages.hpp"
#include "rules/players.hpp"

namespace vantor {
namespace {

class VillageAttitudesTest : public ThingPoolTest {
  protected:
    // Player state and posted messages live outside the fixture, so they are reset for each test
    // after the pool's own setup.
    void SetUp() override {
        ThingPoolTest::SetUp();
        ResetPlayers();
        ClearPostedMessages();
    }

    NativeVillage* MakeVillage(int tile_x, int tile_y, int attitude, const char* name = "Tribe") {
        // The 64 units put the village inside its tile, off the corner; the division back to tiles
        // drops them.
        auto* village = Make<NativeVillage>(kKindColony, kOwnerNatives, tile_x * kTileUnits + 64,
                                            tile_y * kTileUnits + 64);
        village->attitude[0] = static_cast<uint8_t>(attitude);
        std::strncpy(village->name, name, kThingNameLength - 1);
        return village;
    }
};

// With -30 over 40 tiles, distance 0 takes 30, distance 20 takes 15 and distance 40 takes 0; 41 is
// out of reach.
TEST_F(VillageAttitudesTest, TheChangeFallsOffWithDistance) {
    NativeVillage* centre = MakeVillage(100, 100, 150);
    NativeVillage* half = MakeVillage(120, 100, 150);
    NativeVillage* edge = MakeVillage(100, 140, 150);
    NativeVillage* beyond = MakeVillage(141, 100, 150);
    SpreadVillageInfluence(100, 100, 0, -30, 40, nullptr);
    EXPECT_EQ(centre->attitude[0], 120);
    EXPECT_EQ(half->attitude[0], 135);
    EXPECT_EQ(edge->attitude[0], 150);
    EXPECT_EQ(beyond->attitude[0], 150);
    EXPECT_TRUE(GetPostedMessages().empty());  // 120 is still close friendship
}

// Unclamped, the results would be 10 - 50 = -40 and 190 + 50 = 240. The second spread is too far
// away to touch the first village.
TEST_F(VillageAttitudesTest, AttitudesStayInsideTheirRange) {
    NativeVillage* low = MakeVillage(100, 100, 10);
    SpreadVillageInfluence(100, 100, 0, -50, 5, nullptr);
    EXPECT_EQ(low->attitude[0], 0);
    NativeVillage* high = MakeVillage(10, 10, 190);
    SpreadVillageInfluence(10, 10, 0, 50, 5, nullptr);
    EXPECT_EQ(high->attitude[0], 200);
}

TEST_F(VillageAttitudesTest, CrossingALineTellsThePlayer) {
    struct Case {
        int from, amount, kind, old_band, new_band;
    };
    // The six cases cover each ordered pair of different bands; the two that jump over the middle
    // band show that a double crossing posts a single message.
    const Case cases[] = {
        {110, -15, kMessageFriendlyToHostile, 1, 0}, {130, -35, kMessageCloseToHostile, 2, 0},
        {90, 35, kMessageHostileToClose, 0, 2},      {110, 15, kMessageFriendlyToClose, 1, 2},
        {90, 15, kMessageHostileToFriendly, 0, 1},   {125, -10, kMessageCloseToFriendly, 2, 1},
    };
    for (const Case& c : cases) {
        ClearPostedMessages();
        NativeVillage* village = MakeVillage(50, 50, c.from);
        SpreadVillageInfluence(50, 50, 0, c.amount, 1, nullptr);
        ASSERT_EQ(GetPostedMessages().size(), 1u) << c.from << " " << c.amount;
        const PostedMessage& message = GetPostedMessages()[0];
        EXPECT_EQ(message.player, 0);
        EXPECT_EQ(message.kind, c.kind);
        EXPECT_EQ(message.ints, (std::vector<int32_t>{c.old_band, c.new_band, village->GetId()}));
        village->attitude[0] = 0;
        village->x = 0;  // out of the way of the next case
        village->y = 0;
    }
}

// The second village is one tile away and would drop by 18 to 132 without the filter, so only its
// name keeps it at 150.
TEST_F(VillageAttitudesTest, ANameLimitsTheChangeToOneTribe) {
    NativeVillage* ours = MakeVillage(100, 100, 150, "Ours");
    NativeVillage* theirs = MakeVillage(100, 101, 150, "Theirs");
    SpreadVillageInfluence(100, 100, 0, -20, 10, "Ours");
    EXPECT_LT(ours->attitude[0], 150);
    EXPECT_EQ(theirs->attitude[0], 150);
}

TEST_F(VillageAttitudesTest, AFederatingPlayerDoublesAHatingVillageOnce) {
    SetPlayerAbility(0, 0, kAbilityFederation, 0);
    NativeVillage* village = MakeVillage(100, 100, 55);
    village->population = 5;
    village->warriors[0] = 2;
    village->warriors[1] = 3;
    // 55 falls to 45, below the doubling line of 60.
    SpreadVillageInfluence(100, 100, 0, -10, 10, nullptr);
    EXPECT_EQ(village->population, 10);
    EXPECT_EQ(village->warriors[0], 4);
    EXPECT_EQ(village->warriors[1], 6);
    // 45 falls to 35, still below 60, but the flag set by the first call keeps the population at
    // 10.
    SpreadVillageInfluence(100, 100, 0, -10, 10, nullptr);
    EXPECT_EQ(village->population, 10);

    // Federated villages are left alone toward the federating player.
    NativeVillage* member = MakeVillage(10, 10, 150);
    member->villageFlags |= kVillageFederated;
    SpreadVillageInfluence(10, 10, 0, -100, 10, nullptr);
    EXPECT_EQ(member->attitude[0], 150);
}

TEST_F(VillageAttitudesTest, OtherPlayersAndRadiusZero) {
    NativeVillage* village = MakeVillage(100, 100, 150);
    village->villageFlags |= kVillageFederated;  // exempt only toward federating players
    // Player 0 has no federation ability here, so the village's flag exempts nothing and radius 0
    // applies the full -10.
    SpreadVillageInfluence(100, 100, 0, -10, 0, nullptr);
    EXPECT_EQ(village->attitude[0], 140);
    SpreadVillageInfluence(100, 100, 9, -10, 10, nullptr);  // not a player slot
    EXPECT_EQ(village->attitude[0], 140);
}

TEST_F(VillageAttitudesTest, OnlyAHostileVillageAtFullStrengthConfronts) {
    NativeVillage* village = MakeVillage(100, 100, 50);
    village->population = 6;
    village->warriors[0] = 3;
    village->warriors[1] = 3;
    // This colony of another owner stands next to the unit, so the searches below that expect
    // nothing also show that it does not confront.
    Colony* colony = Make<Colony>(kKindColony, 1, 100 * kTileUnits, 100 * kTileUnits);
    (void)colony;
    Unit* unit = Make<Unit>(kKindUnit, 0, 101 * kTileUnits, 100 * kTileUnits);
    unit->unitClass = 3;
    EXPECT_EQ(FindConfrontingVillage(unit, 0, 0), village->GetId());
    EXPECT_EQ(FindConfrontingVillage(unit, 200, 200), kNoThing);
    // 3 + 2 warriors fall short of the population of 6, where 3 + 3 matched it.
    village->warriors[1] = 2;
    EXPECT_EQ(FindConfrontingVillage(unit, 0, 0), kNoThing);
    village->warriors[1] = 3;
    village->attitude[0] = 100;
    EXPECT_EQ(FindConfrontingVillage(unit, 0, 0), kNoThing);
    village->attitude[0] = 50;
    unit->unitClass = kUnitClassShip;
    EXPECT_EQ(FindConfrontingVillage(unit, 0, 0), kNoThing);
}

}  // namespace
}  // namespace vantor
