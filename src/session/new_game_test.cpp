/*
 * Tests the staged build by running whole presets through it and reading the resulting game data.
 * The fixture's Build prepares the record and calls gameInit until it returns 0; the tests then
 * check flags, explored tiles, player states and starting forces. One test builds the same record
 * twice and compares the results, and another expects the process to exit when no current game is
 * set.
 */
#include "session/new_game.hpp"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "base/guard.hpp"
#include "base/random.hpp"
#include "objects/thing_test_support.hpp"
#include "rules/game_header.hpp"
#include "rules/players.hpp"
#include "session/presets.hpp"
#include "session/setup_record.hpp"

namespace vantor {
namespace {

TEST(NewGameTest, FlagIndexesByNationality) {
    const int expected[9] = {3, 2, 9, 5, 0, 6, 7, 10, 6};
    for (int n = 0; n < 9; ++n)
        EXPECT_EQ(NationFlagIndex(n), expected[n]) << n;
    // The counter is shared by the whole program, so only the difference is tested.
    const uint32_t before = AnomalyCount;
    EXPECT_EQ(NationFlagIndex(9), 0);
    EXPECT_EQ(NationFlagIndex(-1), 0);
    EXPECT_EQ(AnomalyCount - before, 2u);
}

// What a built game holds, for comparing two builds.
struct ThingSummary {
    // Plain values are copied out of the things, because the next build destroys the things
    // themselves.
    int32_t id;
    uint8_t kind;
    uint8_t owner;
    int32_t x, y, container;
    bool operator==(const ThingSummary&) const = default;
};

class NewGameBuildTest : public GameDataThingTest {
  protected:
    void TearDown() override {
        SetCurrentGame(nullptr);
        GameDataThingTest::TearDown();
    }

    // Builds the game of preset p with the id; the number of steps.
    int Build(int preset, int32_t id) {
        SetUpGamePresets();
        GameSetupRecord record = *GetGamePreset(preset);
        record.gameId = id;
        // Clashes are settled before the record becomes current and is applied, so both calls
        // below get the same nations.
        ResolveNationClashes(&record);
        SetCurrentGame(&record);
        ApplySetupRecord(record);
        ResetGameInit();
        // Starts at 1 to include the final call, the one that returns 0. The upper limit ends the
        // loop if map generation never finishes.
        int steps = 1;
        while (gameInit() != 0 && steps < 10000000)
            ++steps;
        return steps;
    }

    std::vector<ThingSummary> Things() {
        std::vector<ThingSummary> out;
        const ThingListEntry* list = GetThingList();
        for (int i = 0; i < GetThingCount(); ++i) {
            const Thing* t = list[i].thing;
            // Removed things can leave holes in the list, and these are not part of the game's
            // contents.
            if (list[i].id == kThingHole || t == nullptr) continue;
            out.push_back({list[i].id, t->kind, t->owner, t->x, t->y, t->containerId});
        }
        return out;
    }

    int CountOf(uint8_t kind, int owner) {
        int n = 0;
        for (const ThingSummary& t : Things())
            if (t.kind == kind && t.owner == owner) ++n;
        return n;
    }
};

TEST_F(NewGameBuildTest, BuildsStartingForcesFlagsAndExploredAreas) {
    const int steps = Build(2, 0x2468ACE);
    // Seven calls are the least a full build needs, one for each of steps 0 to 6 when the map is
    // done in a single call. Missing game data would give 1 and fail here.
    EXPECT_GT(steps, 6);
    GameData* game = GetGameData();
    const GameVariables& vars = GetGameVariables();
    for (int p = 0; p < 3; ++p) {
        SCOPED_TRACE(p);
        const PlayerEntry* entry = game->FindPlayer(p);
        ASSERT_NE(entry, nullptr);
        EXPECT_EQ(vars.flagIndex[p], NationFlagIndex(entry->nationType));
        const int tx = vars.startX[p] / 128;
        const int ty = vars.startY[p] / 128;
        // (4, 0) and (0, -4) lie exactly on the radius, and (3, 3) is inside only because its root
        // is cut to 4. Offsets beyond the map are skipped, as the build does.
        for (const auto& [dx, dy] : {std::pair{0, 0}, {4, 0}, {0, -4}, {3, 3}, {-2, 3}}) {
            if (tx + dx < 1 || tx + dx > 255 || ty + dy < 1 || ty + dy > 255) continue;
            EXPECT_NE(game->IsTileExplored(p, tx + dx, ty + dy), 0) << dx << "," << dy;
        }
        // The running records start from the leader's attributes and traits.
        const PlayerState* state = GetPlayerState(p);
        ASSERT_NE(state, nullptr);
        EXPECT_EQ(std::memcmp(state->bonusPercents, entry->bonusPercents, 4), 0);
        for (int k = 0; k < kAbilitySlots; ++k) {
            EXPECT_EQ(state->abilityKeys[k], entry->abilityKeys[k]);
            EXPECT_EQ(state->abilityGranted[k], entry->abilityKeys[k] != 0 ? 1 : 0);
        }
        EXPECT_EQ(state->colonyPoints, 0);
    }
}

// The starting forces are build commands; the end of turn 0 makes them.
TEST_F(NewGameBuildTest, StartingForcesFollowTheGameType) {
    struct Case {
        int preset;
        std::vector<int> units;   // per player slot
        std::vector<int> stores;  // the wagon's store
    };
    // The larger force is a ship, three units aboard, a group of six and a group of four, which
    // makes 14; the wagon makes 15. The small force is a ship, three units and a group of four,
    // which makes 8.
    const Case cases[] = {
        {0, {8}, {0}},                 // standard: the small force
        {1, {14, 15}, {0, 1}},         // tutorial: the wagon and store for the computer only
        {2, {15, 15, 15}, {1, 1, 1}},  // game type 2: every player's store
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.preset);
        Build(c.preset, 0x1357);
        EXPECT_EQ(GetGameData()->GetPlayerCount(), static_cast<int>(c.units.size()));
        // No units may exist yet, which shows that the build only requested them.
        for (int p = 0; p < 7; ++p)
            EXPECT_EQ(CountOf(kKindUnit, p), 0);
        GetGameData()->ProcessTurn();
        for (size_t p = 0; p < c.units.size(); ++p) {
            EXPECT_EQ(CountOf(kKindUnit, static_cast<int>(p)), c.units[p]) << p;
            EXPECT_EQ(CountOf(kKindStore, static_cast<int>(p)), c.stores[p]) << p;
        }
    }
}

TEST_F(NewGameBuildTest, TheSameRecordBuildsTheSameGame) {
    Build(5, 0x600D);
    std::vector<uint8_t> map;
    uint8_t* buffer = nullptr;
    size_t size = 0;
    ASSERT_EQ(GetGameData()->GetMapBuffer(&buffer, &size), 0);
    // A copy keeps the first build's bytes, whatever the second build does to the buffer.
    map.assign(buffer, buffer + size);
    const std::vector<ThingSummary> things = Things();
    // Comparing the generator's state as well catches a build that draws a different count of
    // random numbers yet ends with an equal map and things.
    const RandomState random = *GetGameRandom();
    // Two empty lists would compare equal and prove nothing.
    EXPECT_GT(things.size(), 0u);

    Build(5, 0x600D);
    ASSERT_EQ(GetGameData()->GetMapBuffer(&buffer, &size), 0);
    EXPECT_TRUE(std::equal(map.begin(), map.end(), buffer, buffer + size));
    EXPECT_EQ(Things(), things);
    EXPECT_EQ(GetGameRandom()->w0, random.w0);
    EXPECT_EQ(GetGameRandom()->w1, random.w1);
}

TEST_F(NewGameBuildTest, WithoutACurrentGameTheBuildStops) {
    // This style runs the death test in a freshly started process, not just a forked copy of this
    // one.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    SetCurrentGame(nullptr);
    // The record is looked up only in step 0, so the counter must be back there for the exit to
    // happen.
    ResetGameInit();
    EXPECT_EXIT(gameInit(), ::testing::ExitedWithCode(15), "");
}

}  // namespace
}  // namespace vantor
