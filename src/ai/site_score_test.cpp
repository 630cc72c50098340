// The site search from its score grids against the search that scores
// every explored tile on the spot, and the reachability of one fill
// against a fill per target, on generated maps.
#include "ai/site_score.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <functional>
#include <random>
#include <utility>
#include <vector>

#include "ai/ai_node.hpp"
#include "ai/map_flood.hpp"
#include "ai/situation.hpp"
#include "base/random.hpp"
#include "objects/building_placement.hpp"
#include "objects/current_player.hpp"
#include "objects/game_data.hpp"
#include "objects/map_generation.hpp"
#include "objects/thing.hpp"
#include "objects/thing_test_support.hpp"
#include "objects/tile_map.hpp"
#include "rules/game_header.hpp"
#include "rules/players.hpp"

namespace vantor {
namespace {

constexpr int kNative = 4;  // the player made a native nation

// The search reads global state: settings, players, situation trees and kept grids. SetUp brings
// that state to a known start, and TearDown undoes it so that no test sees the grids or colonies
// of another.
class SiteGridTest : public GameDataThingTest {
  protected:
    void SetUp() override {
        GameDataThingTest::SetUp();
        // The settings are copied before the first change, since TearDown puts this copy back
        // whole.
        saved_settings_ = GetGameSettings();
        GameSettings& settings = GetGameSettings();
        settings.game_type = 0;
        settings.sea_seeds = 30;
        settings.land_seeds = 40;
        ResetPlayers();
        ForgetSiteScoreGrids();
        SetCurrentPlayer(1);
    }
    void TearDown() override {
        // This also frees the nodes ColonyAt made with new, as the trees own them.
        ClearSituationTrees();
        ForgetSiteScoreGrids();
        ResetPlayers();
        GetGameSettings() = saved_settings_;
        ResetMapGeneration();
        GameDataThingTest::TearDown();
    }

    // A generated map; each player has explored a part of it of its own,
    // starts on an explored sea tile, and some tiles carry buildings or
    // unfriendly native land.
    void GenerateMap(uint32_t seed) {
        GameData* game = GetGameData();
        SeedRandom(GetGameRandom(), seed);
        game->ClearMap();
        game->StartMapGeneration();
        // Generation runs while a step returns 0. The step limit ends the loop even if no step
        // ever reports anything else, so a stuck generator cannot hang the test.
        for (int steps = 0; steps < 100000 && game->StepMapGeneration() == 0; ++steps) {
        }
        // A generator separate from the game's, so the marks below do not depend on how many
        // numbers the map generation drew. The standard fixes the output of mt19937, so a seed
        // gives the same marks on every platform.
        std::mt19937 random(seed);
        for (int y = 0; y < kMapSide; ++y) {
            for (int x = 0; x < kMapSide; ++x) {
                MapTile* tile = game->GetTile(x, y);
                tile->explored = 0;
                for (int p = 0; p < 7; ++p) {
                    // The bit of player p is set in a window around its centre that widens with p:
                    // 49 columns for player 0 (distance below 25), 97 for player 6 (below 49), and
                    // 59 rows for each. The windows can overlap, so a tile may carry several bits.
                    if (std::abs(x - CentreX(p)) < 25 + p * 4 && std::abs(y - CentreY(p)) < 30)
                        tile->explored |= static_cast<uint8_t>(1u << p);
                }
                if (random() % 400 == 0) tile->slope |= kTileOccupied;
                if (random() % 300 == 0) tile->slope |= kTileUnfriendlyNative;
            }
        }
        // StartTile looks at the explored bits, so the starts can only be set once the loop above
        // has filled them.
        for (int p = 0; p < 7; ++p)
            SetPlayerStartPosition(p, StartTile(p, true) * kTileUnits,
                                   StartTile(p, false) * kTileUnits);
        SetPlayerNationType(kNative, kNativeNationType);
    }
    // Both centre coordinates lie in 50..199, which keeps the windows and searches around them off
    // the map's low edges. Player 2, for example, gets x = 50 + 134 % 150 = 184 and y = 50 + 82 =
    // 132.
    static int CentreX(int p) { return 50 + (p * 67) % 150; }
    static int CentreY(int p) { return 50 + (p * 41) % 150; }

    // The explored sea tile nearest the player's centre (x or y of it).
    static int StartTile(int p, bool want_x) {
        // The square around the centre grows by one tile each round, so distance here is the
        // larger of the x and y offsets, and ties go to the lowest x, then the lowest y. Without a
        // hit within 39 tiles the centre itself is the start, whatever its terrain. The x and the
        // y come from two separate calls, which agree as long as the map does not change between
        // them.
        for (int d = 0; d < 40; ++d) {
            for (int x = CentreX(p) - d; x <= CentreX(p) + d; ++x) {
                for (int y = CentreY(p) - d; y <= CentreY(p) + d; ++y) {
                    const MapTile* tile = GetGameData()->GetTile(x, y);
                    if (tile != nullptr && TerrainClass(tile->terrain) == kTerrainSea &&
                        (tile->explored >> p) & 1)
                        return want_x ? x : y;
                }
            }
        }
        return want_x ? CentreX(p) : CentreY(p);
    }

    // Places the colony on the tile's corner in map units and hangs its node into the given tree.
    // The tree decides whether the search meets it as an own or a foreign colony; the owner byte
    // alone does not.
    AiNode* ColonyAt(int x, int y, uint8_t owner, AiNode* tree) {
        Colony* colony = Make<Colony>(kKindColony, owner, x * kTileUnits, y * kTileUnits);
        return new AiColonyNode(colony->GetId(), tree);
    }

    // Both fields start at 0, so two searches that leave the position unwritten still compare
    // equal.
    struct Answer {
        int score = 0;
        int32_t pos = 0;
        bool operator==(const Answer&) const = default;
    };
    static Answer Fast(int player, int32_t near, int minimum, bool sea) {
        Answer a;
        a.score = FindBestSite(player, near, minimum, sea, &a.pos);
        return a;
    }
    static Answer Direct(int player, int32_t near, int minimum, bool sea) {
        Answer a;
        a.score = FindBestSiteDirect(player, near, minimum, sea, &a.pos);
        return a;
    }
    // Fast and direct answers for every minimum and sea flag at the points.
    static void ExpectSame(int player, const std::vector<int32_t>& points) {
        // Two minimums and two sea flags make four comparisons per point, so the five points of
        // the first test give 20 for each player.
        for (const int minimum : {0, 33}) {
            for (const bool sea : {false, true}) {
                for (const int32_t p : points) {
                    SCOPED_TRACE(testing::Message() << "player " << player << " min " << minimum
                                                    << " sea " << sea << " near " << std::hex << p);
                    EXPECT_EQ(Fast(player, p, minimum, sea), Direct(player, p, minimum, sea));
                }
            }
        }
    }

    GameSettings saved_settings_;
};

TEST_F(SiteGridTest, GridsAnswerWhatTheDirectScanAnswersOnGeneratedMaps) {
    int scored = 0;
    for (const uint32_t seed : {1996u, 77u}) {
        SCOPED_TRACE(seed);
        GenerateMap(seed);
        std::mt19937 random(seed);
        // Colonies of the player, of others and a native village near the
        // explored parts.
        for (int p = 0; p < 7; ++p) {
            const int x = CentreX(p) + static_cast<int>(random() % 30) - 15;
            const int y = CentreY(p) + static_cast<int>(random() % 30) - 15;
            // The offsets run from -15 to 14. Only the colony of player 1, the current player of
            // this fixture, goes into the own tree.
            ColonyAt(x, y, static_cast<uint8_t>(p), p == 1 ? &OwnAiTree() : &OtherAiTree());
        }
        ColonyAt(CentreX(2) + 5, CentreY(2) - 5, kOwnerNatives, &OtherAiTree());
        for (const int player : {1, 2, kNative}) {
            // Two opposite map corners, then the player's centre. The centre has to stay at index
            // 2, because the code below reads points[2].
            std::vector<int32_t> points = {
                0, static_cast<int32_t>(PackTile(255, 255)),
                static_cast<int32_t>(PackTile(CentreX(player), CentreY(player)))};
            for (int k = 0; k < 2; ++k)
                points.push_back(static_cast<int32_t>(PackTile(random() % 256, random() % 256)));
            ExpectSame(player, points);
            // Equal answers would prove little if both searches found nothing. This counts the
            // player and map pairs with a real site above the minimum: six are possible, and the
            // check at the end wants at least three.
            if (Fast(player, points[2], 33, false).score > 0) ++scored;
            // Points at and next to good sites, where a site near the point
            // has to beat the best in proportion to its distance.
            for (const bool sea : {false, true}) {
                const Answer good = Fast(player, points[2], 0, sea);
                const int gx = PackedTileX(static_cast<uint32_t>(good.pos));
                const int gy = PackedTileY(static_cast<uint32_t>(good.pos));
                for (const auto& [dx, dy] : {std::pair{0, 0}, {1, 2}, {-3, 1}, {6, -4}}) {
                    const int32_t p = static_cast<int32_t>(PackTile(gx + dx, gy + dy));
                    SCOPED_TRACE(testing::Message() << "near a site " << std::hex << p);
                    EXPECT_EQ(Fast(player, p, 33, sea), Direct(player, p, 33, sea));
                }
            }
        }
    }
    EXPECT_GT(scored, 2);  // the maps have sites worth taking
}

TEST_F(SiteGridTest, AGridSeesWhatChangedSinceItWasMade) {
    GenerateMap(1996);
    // The first player with a site worth taking near its centre.
    int player = 0;
    // The loop stops at player 6 even if that one has no site either; the ASSERT below then ends
    // the test.
    while (player < 6 &&
           Fast(player, PackTile(CentreX(player), CentreY(player)), 0, false).score == 0)
        ++player;
    const int32_t near = static_cast<int32_t>(PackTile(CentreX(player), CentreY(player)));
    const std::vector<int32_t> points = {near, 0};
    GameData* game = GetGameData();
    // This call also makes the grid that the changes below must render stale.
    Answer before = Fast(player, near, 0, false);
    ASSERT_GT(before.score, 0);
    // Each change removes the best site; the grid must answer anew.
    const auto x = [&] { return PackedTileX(static_cast<uint32_t>(before.pos)); };
    const auto y = [&] { return PackedTileY(static_cast<uint32_t>(before.pos)); };
    // Each entry touches a different input of the grid: the other tree, the own tree, the explored
    // bit, the occupied mark, the slope bits and the terrain. The changes are never undone, so
    // later rounds run on a map that carries all earlier ones.
    const std::vector<std::function<void()>> changes = {
        [&] { ColonyAt(x(), y(), 3, &OtherAiTree()); },
        [&] { ColonyAt(x() + 1, y() - 2, player, &OwnAiTree()); },
        [&] { game->GetTile(x() + 1, y() + 1)->explored &= static_cast<uint8_t>(~(1u << player)); },
        [&] { game->GetTile(x() - 1, y() + 2)->slope |= kTileOccupied; },
        [&] { game->GetTile(x(), y() + 1)->slope |= 3; },
        [&] { game->GetTile(x() + 1, y())->terrain = kTerrainSea; },
    };
    for (size_t k = 0; k < changes.size(); ++k) {
        SCOPED_TRACE(k);
        changes[k]();
        // The grid is asked straight after the change, with nothing dropped by hand. The position
        // has to move, and the new answer has to match the direct scan.
        const Answer after = Fast(player, near, 0, false);
        EXPECT_NE(after.pos, before.pos);
        EXPECT_EQ(after, Direct(player, near, 0, false));
        ExpectSame(player, points);
        before = after;
    }
    // Newly explored land, another start for the water, another nation:
    // the answers may stay, but stay equal.
    for (int tx = CentreX(player) - 50; tx < CentreX(player) + 50; ++tx) {
        for (int ty = CentreY(player) - 40; ty < CentreY(player) + 40; ++ty)
            game->GetTile(tx, ty)->explored |= 1u << player;
    }
    ExpectSame(player, points);
    SetPlayerStartPosition(1, StartTile(3, true) * kTileUnits, StartTile(3, false) * kTileUnits);
    ExpectSame(player, points);
    SetPlayerNationType(player, kNativeNationType);
    ExpectSame(player, points);
}

TEST_F(SiteGridTest, OneFillAnswersEveryTargetAsAFillPerTarget) {
    int reached = 0, missed = 0;
    for (const uint32_t seed : {1996u, 5u}) {
        SCOPED_TRACE(seed);
        GenerateMap(seed);
        std::mt19937 random(seed);
        std::vector<int32_t> froms = {
            static_cast<int32_t>(PackTile(0, 0)), static_cast<int32_t>(PackTile(128, 255)),
            static_cast<int32_t>(PackTile(StartTile(0, true), StartTile(0, false)))};
        for (int k = 0; k < 3; ++k)
            froms.push_back(static_cast<int32_t>(PackTile(random() % 256, random() % 256)));
        for (const int32_t from : froms) {
            // Made after the map, because the fill of the first question is kept for all later
            // ones. This one object answers 89 targets: the 4 listed, the 25 of the 5 x 5 block
            // and the 60 random ones.
            const ReachabilityFromTile reach(from);
            const int fx = PackedTileX(static_cast<uint32_t>(from));
            const int fy = PackedTileY(static_cast<uint32_t>(from));
            // The tile itself and its neighbours (land or water), tiles off
            // the map, and tiles anywhere (other islands, the sea).
            std::vector<int32_t> targets = {from, static_cast<int32_t>(PackTile(-1, 4)),
                                            static_cast<int32_t>(PackTile(300, 4)),
                                            static_cast<int32_t>(PackTile(4, 256))};
            for (int dx = -2; dx <= 2; ++dx) {
                for (int dy = -2; dy <= 2; ++dy)
                    targets.push_back(static_cast<int32_t>(PackTile(fx + dx, fy + dy)));
            }
            for (int k = 0; k < 60; ++k)
                targets.push_back(static_cast<int32_t>(PackTile(random() % 256, random() % 256)));
            for (const int32_t to : targets) {
                SCOPED_TRACE(testing::Message() << std::hex << from << " to " << to);
                const bool direct = !IsUnreachableByLand(from, to);
                EXPECT_EQ(reach.Reaches(to), direct);
                // The conditional names one of the two counters, and that one is incremented. The
                // checks at the end use them to show that both outcomes really occurred.
                ++(direct ? reached : missed);
            }
        }
    }
    EXPECT_GT(reached, 50);
    EXPECT_GT(missed, 50);
}

}  // namespace
}  // namespace vantor
