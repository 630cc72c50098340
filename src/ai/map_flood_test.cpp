/*
 * Checks the flood fills on small painted maps whose answers can be worked out by hand, and on
 * seeded random maps against a separate breadth-first search. A test paints terrain, sets explored
 * bits and slope flags, runs a fill, then compares its answer and often the whole visited bitmap
 * with the expected one. The fills share that bitmap, so it has to be read before the next fill
 * starts. Fills that take no player argument depend on the current player, which the fixture sets
 * to 2.
 */
#include "ai/map_flood.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <queue>
#include <random>
#include <vector>

#include "objects/current_player.hpp"
#include "objects/game_data.hpp"
#include "objects/thing_test_support.hpp"
#include "objects/tile_map.hpp"

namespace vantor {
namespace {

// River is the value that belongs to both kinds of region: 3 meets the land fills' "class 3 or
// above", yet 3 & 0x04 is 0, so the water mode crosses it too. Land (4) and mountain (6) carry
// that bit, and sea (1) fails the class test.
constexpr int kLand = 4;
constexpr int kSea = 1;
constexpr int kRiver = 3;
constexpr int kMountain = 6;

// Gives each test an all-sea map explored by players 0 to 6, plus the painting helpers and the
// reference search the fills are measured against.
class MapFloodTest : public GameDataThingTest {
  protected:
    void SetUp() override {
        GameDataThingTest::SetUp();
        game_ = GetGameData();
        Fill(kSea);
        SetCurrentPlayer(2);
    }

    // Overwrites whole tiles, so slope flags and cleared explored bits from earlier steps of a
    // test are gone as well. 0x7F sets bits 0 to 6, which leaves player 7 with nothing explored.
    void Fill(int terrain) {
        for (int x = 0; x < kMapSide; ++x) {
            for (int y = 0; y < kMapSide; ++y) {
                MapTile* tile = game_->GetTile(x, y);
                *tile = MapTile{};
                tile->terrain = static_cast<uint8_t>(terrain);
                tile->explored = 0x7F;
            }
        }
    }

    // Both corners are inclusive; a single tile is painted by giving the same corner twice.
    void Paint(int x0, int y0, int x1, int y1, int terrain) {
        for (int x = x0; x <= x1; ++x) {
            for (int y = y0; y <= y1; ++y)
                game_->SetTileTerrain(terrain, x, y);
        }
    }

    // The tiles a plain breadth-first search over the four neighbours
    // reaches from the seed inside the box, in the bitmap layout.
    std::vector<uint8_t> Reference(int x, int y, int low, int high,
                                   const std::function<bool(int, int)>& member) {
        std::vector<uint8_t> bits(kTileBitmapBytes, 0);
        auto seen = [&](int tx, int ty) { return (bits[(tx / 8) * 256 + ty] >> (tx % 8)) & 1; };
        auto mark = [&](int tx, int ty) { bits[(tx / 8) * 256 + ty] |= uint8_t(1u << (tx % 8)); };
        // A seed outside the box or the region gives an empty bitmap, as the fills do. The range
        // checks come first because the bitmap index is not checked.
        if (x < low || x > high || y < low || y > high || !member(x, y)) return bits;
        std::queue<std::pair<int, int>> open;
        mark(x, y);
        open.push({x, y});
        while (!open.empty()) {
            const auto [cx, cy] = open.front();
            open.pop();
            const int steps[4][2] = {{1, 0}, {-1, 0}, {0, 1}, {0, -1}};
            for (const auto& s : steps) {
                const int nx = cx + s[0], ny = cy + s[1];
                if (nx < low || nx > high || ny < low || ny > high) continue;
                if (seen(nx, ny) || !member(nx, ny)) continue;
                // Marked when queued rather than when taken out, so a tile with several filled
                // neighbours enters the queue once.
                mark(nx, ny);
                open.push({nx, ny});
            }
        }
        return bits;
    }

    // Returns a copy, since the next fill overwrites the shared bitmap.
    std::vector<uint8_t> Visited() {
        const uint8_t* bits = GetFloodVisited();
        return std::vector<uint8_t>(bits, bits + kTileBitmapBytes);
    }

    static int CountBits(const std::vector<uint8_t>& bits) {
        int count = 0;
        for (uint8_t b : bits)
            count += __builtin_popcount(b);
        return count;
    }

    bool IsLandish(int x, int y) { return TerrainClass(game_->GetTileTerrain(x, y)) >= kRiver; }

    // The same seed gives the same map on each run. With land_percent 60, r values 0, 7, ... 56
    // make 9 in 100 tiles rivers, 51 land and 40 sea. About a quarter of the tiles are unexplored,
    // and the rest are known to player 2 alone.
    void RandomMap(unsigned seed, int land_percent) {
        std::mt19937 random(seed);
        for (int x = 0; x < kMapSide; ++x) {
            for (int y = 0; y < kMapSide; ++y) {
                MapTile* tile = game_->GetTile(x, y);
                const int r = static_cast<int>(random() % 100);
                tile->terrain =
                    static_cast<uint8_t>(r < land_percent ? (r % 7 == 0 ? kRiver : kLand) : kSea);
                tile->explored = random() % 4 == 0 ? 0 : 0x04;  // player 2
            }
        }
    }

    GameData* game_ = nullptr;
};

TEST_F(MapFloodTest, FillsEqualBreadthFirstSearch) {
    for (unsigned seed : {1u, 2u, 3u}) {
        SCOPED_TRACE(seed);
        RandomMap(seed, 60);
        const int sx = 128, sy = 128;
        // The random map may have put sea here, and a seed outside the region would make the
        // comparison an empty one.
        Paint(sx, sy, sx, sy, kLand);
        const auto land = Reference(sx, sy, 0, 255, [&](int x, int y) { return IsLandish(x, y); });
        EXPECT_EQ(LandRegionSize(sx, sy, 0, false), CountBits(land));
        EXPECT_EQ(Visited(), land);

        auto known = [&](int x, int y) { return game_->IsTileExplored(2, x, y) > 0; };
        game_->SetTileExplored(2, sx, sy);
        const auto known_land =
            Reference(sx, sy, 0, 255, [&](int x, int y) { return known(x, y) && IsLandish(x, y); });
        // A target outside the region: the fill covers the whole region.
        EXPECT_FALSE(IsReachableThroughKnown(PackTile(sx, sy), PackTile(300, 300), 2, 0));
        EXPECT_EQ(Visited(), known_land);

        // Explored water reachable from a water tile.
        Paint(20, 20, 20, 20, kSea);
        game_->SetTileExplored(2, 20, 20);
        const auto water = Reference(20, 20, 0, 255, [&](int x, int y) {
            return known(x, y) && (game_->GetTileTerrain(x, y) & 0x04) == 0;
        });
        // Filled with a nonzero pattern so that the comparison also shows the zero bytes being
        // copied, not just the bytes with tiles in them.
        std::vector<uint8_t> out(kTileBitmapBytes, 0xEE);
        MarkKnownWaterFrom(2, PackTile(20, 20), out.data());
        EXPECT_EQ(out, water);

        // Reachability answers agree with the reference for a few targets.
        for (int k = 0; k < 20; ++k) {
            const int tx = (k * 37) % 256, ty = (k * 91) % 256;
            const bool in_land = (land[(tx / 8) * 256 + ty] >> (tx % 8)) & 1;
            // A fill tests the tiles bordering its region before rejecting them, so a target is
            // touched when it or one of its four neighbours is in the region.
            bool touches = in_land;
            const int around[4][2] = {{1, 0}, {-1, 0}, {0, 1}, {0, -1}};
            for (const auto& a : around) {
                const int nx = tx + a[0], ny = ty + a[1];
                if (IsOnMap(nx, ny) && ((land[(nx / 8) * 256 + ny] >> (nx % 8)) & 1))
                    touches = true;
            }
            EXPECT_EQ(IsUnreachableByLand(PackTile(sx, sy), PackTile(tx, ty)), !touches) << k;
        }
    }
}

TEST_F(MapFloodTest, RaggedRegionNeedsNoFixedStack) {
    // Land near the percolation threshold: a very ragged region.
    RandomMap(7, 59);
    Paint(128, 128, 128, 128, kLand);
    const auto land = Reference(128, 128, 0, 255, [&](int x, int y) { return IsLandish(x, y); });
    EXPECT_EQ(LandRegionSize(128, 128, 0, false), CountBits(land));
    EXPECT_EQ(Visited(), land);

    // A fine comb: teeth on every other column between two spine rows,
    // with bridges between neighbouring teeth, leaves very many segments
    // waiting at once.
    Fill(kSea);
    for (int x = 0; x < 256; x += 2)
        Paint(x, 0, x, 255, kLand);
    Paint(0, 0, 255, 0, kLand);
    Paint(0, 255, 255, 255, kLand);
    // The bridges are staggered: y = 4 starts at x = 2 and paints 3, 7, 11 and so on, while y = 8
    // starts at x = 0 and paints 1, 5, 9.
    for (int y = 2; y < 255; y += 2) {
        for (int x = (y / 2) % 4; x < 255; x += 4)
            Paint(x + 1, y, x + 1, y, kLand);
    }
    const auto comb = Reference(0, 0, 0, 255, [&](int x, int y) { return IsLandish(x, y); });
    EXPECT_EQ(LandRegionSize(0, 0, 0, false), CountBits(comb));
    EXPECT_EQ(Visited(), comb);
    EXPECT_GT(GetFloodStackHighWater(), 1000u);
}

TEST_F(MapFloodTest, RegionSizeLimitAndUnfriendlyLand) {
    Paint(10, 10, 49, 34, kLand);  // 40 x 25 = 1,000 tiles
    EXPECT_EQ(LandRegionSize(20, 20, 300, false), 300);
    EXPECT_EQ(LandRegionSize(20, 20, 0, false), 1000);
    for (int x = 10; x <= 49; ++x)
        game_->GetTile(x, 34)->slope |= kTileUnfriendlyNative;
    // The flagged row is the bottom one, so the other 24 rows stay connected: 40 x 24 = 960.
    // Without skip_unfriendly the flag has no effect and the count is 1,000 again.
    EXPECT_EQ(LandRegionSize(20, 20, 0, true), 960);
    EXPECT_EQ(LandRegionSize(20, 20, 0, false), 1000);
    // Seeds off the region or off the map fill nothing.
    EXPECT_EQ(LandRegionSize(5, 5, 0, false), 0);
    EXPECT_EQ(LandRegionSize(-1, 20, 0, false), 0);
    EXPECT_EQ(LandRegionSize(20, 256, 0, false), 0);
}

TEST_F(MapFloodTest, RiversJoinLandAndWaterSeparates) {
    Paint(10, 10, 19, 19, kLand);
    Paint(30, 10, 39, 19, kMountain);
    Paint(20, 10, 29, 19, kSea);
    EXPECT_TRUE(IsUnreachableByLand(PackTile(15, 15), PackTile(35, 15)));
    EXPECT_EQ(LandRegionSize(15, 15, 0, false), 100);
    // One row of river is enough to join the blocks: 100 + 10 + 100 = 210 tiles.
    Paint(20, 14, 29, 14, kRiver);
    EXPECT_FALSE(IsUnreachableByLand(PackTile(15, 15), PackTile(35, 15)));
    EXPECT_EQ(LandRegionSize(15, 15, 0, false), 210);
    // A water tile next to the land is touched.
    EXPECT_FALSE(IsUnreachableByLand(PackTile(15, 15), PackTile(15, 20)));
    // Row 20 is tested from land row 19 but not crossed, so row 21 is never tested.
    EXPECT_TRUE(IsUnreachableByLand(PackTile(15, 15), PackTile(15, 21)));
}

TEST_F(MapFloodTest, ReachableThroughKnownTiles) {
    Paint(10, 10, 40, 12, kLand);
    for (int x = 0; x < 256; ++x) {
        for (int y = 0; y < 256; ++y)
            game_->GetTile(x, y)->explored = 0;
    }
    // Only the middle row of the strip is known, a corridor one tile wide. Tile (40, 12) is
    // unexplored but borders its end, which is enough to touch it.
    for (int x = 10; x <= 40; ++x)
        game_->SetTileExplored(3, x, 11);
    EXPECT_TRUE(IsReachableThroughKnown(PackTile(10, 11), PackTile(40, 11), 3, kReachOverLand));
    // The target is touched whatever it is.
    EXPECT_TRUE(IsReachableThroughKnown(PackTile(10, 11), PackTile(40, 12), 3, kReachOverLand));
    // Player 4 has explored nothing, so even the seed is not passable; player 9 has no bit in the
    // explored byte.
    EXPECT_FALSE(IsReachableThroughKnown(PackTile(10, 11), PackTile(40, 11), 4, kReachOverLand));
    EXPECT_FALSE(IsReachableThroughKnown(PackTile(10, 11), PackTile(40, 11), 9, kReachOverLand));
    // Clearing one tile cuts the corridor, as the rows beside it are unexplored.
    game_->GetTile(25, 11)->explored = 0;
    EXPECT_FALSE(IsReachableThroughKnown(PackTile(10, 11), PackTile(40, 11), 3, kReachOverLand));
    // Water mode crosses explored tiles without the land bit.
    for (int x = 10; x <= 40; ++x)
        game_->SetTileExplored(3, x, 13);
    EXPECT_TRUE(IsReachableThroughKnown(PackTile(10, 13), PackTile(40, 13), 3, kReachOverWater));
    // The seed is a sea tile, so the overland fill has nothing to start from.
    EXPECT_FALSE(IsReachableThroughKnown(PackTile(10, 13), PackTile(40, 14), 3, kReachOverLand));
}

// The answer 0 cannot be mistaken for a tile: it would unpack to (0, 0), which lies outside the
// box 4..251.
TEST_F(MapFloodTest, NearestUnexploredTile) {
    // A ship in a sea every tile of which is explored: nothing.
    EXPECT_EQ(FindUnexploredReachable(100, 100, true), 0);
    // An unexplored sea tile beyond a land wall is not reachable; one in
    // the open sea is.
    Paint(90, 0, 90, 255, kLand);
    game_->GetTile(50, 50)->explored = 0;
    EXPECT_EQ(FindUnexploredReachable(100, 100, true), 0);
    game_->GetTile(150, 60)->explored = 0;
    EXPECT_EQ(FindUnexploredReachable(100, 100, true), PackTile(150, 60));
    // Over land, unfriendly native land blocks the way.
    Fill(kSea);
    Paint(10, 10, 30, 10, kLand);
    game_->GetTile(30, 10)->explored = 0;
    EXPECT_EQ(FindUnexploredReachable(10, 10, false), PackTile(30, 10));
    // The strip is one tile high, so a single flagged tile separates the seed from (30, 10).
    game_->GetTile(20, 10)->slope |= kTileUnfriendlyNative;
    EXPECT_EQ(FindUnexploredReachable(10, 10, false), 0);
    // The box is 4..251.
    Paint(2, 100, 8, 100, kLand);
    // Tile 3 is connected to the seed by land, but x = 3 is just outside the box.
    game_->GetTile(3, 100)->explored = 0;
    EXPECT_EQ(FindUnexploredReachable(6, 100, false), 0);
}

// Rows 255 and 0 must not join across the map edge. Rows 250 to 255 hold 6 x 256 tiles; once row 0
// is land too, a seed there still counts its own 256 and not 1,792.
TEST_F(MapFloodTest, SeedOnTheLastRow) {
    Paint(0, 250, 255, 255, kLand);
    EXPECT_EQ(LandRegionSize(100, 255, 0, false), 256 * 6);
    EXPECT_EQ(LandRegionSize(100, 0, 0, false), 0);
    Paint(0, 0, 255, 0, kLand);
    EXPECT_EQ(LandRegionSize(100, 0, 0, false), 256);
}

TEST_F(MapFloodTest, TileBitmap) {
    std::vector<uint8_t> bits(kTileBitmapBytes, 0);
    // Tile (13, 200) is bit 5 of byte 1 * 256 + 200 = 456. Tile (12, 200) is bit 4 of the same
    // byte and (13, 201) is in the next byte, so a mix-up of bit or byte shows.
    bits[(13 / 8) * 256 + 200] = 1u << (13 % 8);
    EXPECT_TRUE(TestTileBitmap(13, 200, bits.data()));
    EXPECT_FALSE(TestTileBitmap(12, 200, bits.data()));
    EXPECT_FALSE(TestTileBitmap(13, 201, bits.data()));
    EXPECT_FALSE(TestTileBitmap(-1, 0, bits.data()));
    EXPECT_TRUE(TestTileBitmap(5, 5, nullptr));
}

}  // namespace
}  // namespace vantor
