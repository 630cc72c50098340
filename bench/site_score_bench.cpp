// The computer players' colony-site search on a generated map that player
// 0 has explored in full, measured side by side in one run: one search
// with a cold grid (the grids forgotten before it, so the tables and
// scores are made anew), one with a warm grid (only the choice among the
// kept scores), and the direct scan that scores every explored tile on
// the spot, as the anchor.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <functional>
#include <random>
#include <vector>

#include "ai/site_score.hpp"
#include "bench_support.hpp"
#include "objects/building_placement.hpp"
#include "objects/current_player.hpp"
#include "objects/game_data.hpp"
#include "objects/tile_map.hpp"
#include "rules/players.hpp"

namespace vantor {
namespace {

// A sea tile for the start, so that the reachable water is a real fill.
void StartOnTheSea(GameData* game) {
    for (int y = 20; y < kMapSide - 20; ++y) {
        for (int x = 20; x < kMapSide - 20; ++x) {
            if (TerrainClass(game->GetTile(x, y)->terrain) == kTerrainSea) {
                SetPlayerStartPosition(0, x * kTileUnits, y * kTileUnits);
                return;
            }
        }
    }
}

void SiteSearchBesideDirect(benchmark::State& state) {
    BenchGameScope scope("vantor_site_score_bench");
    GameData* game = scope.game();
    scope.GenerateMap(1996);
    for (int i = 0; i < kMapTiles; ++i)
        game->GetTile(i % kMapSide, i / kMapSide)->explored = 0x7F;
    ResetPlayers();
    SetCurrentPlayer(0);
    StartOnTheSea(game);
    std::mt19937 random(7);
    std::vector<int32_t> points;
    for (int k = 0; k < 64; ++k)
        points.push_back(static_cast<int32_t>(PackTile(random() % 256, random() % 256)));
    size_t next = 0;
    int64_t sink = 0;
    auto search = [&](auto find) {
        int32_t pos = 0;
        sink += find(0, points[next++ % points.size()], 33, false, &pos) + pos;
    };
    const std::vector<std::function<void()>> pieces = {
        [&] {
            ForgetSiteScoreGrids();
            search(FindBestSite);
        },
        [&] { search(FindBestSite); },
        [&] { search(FindBestSiteDirect); },
    };
    for (auto _ : state) {
        const std::vector<double> medians =
            InterleavedMedians(pieces, static_cast<int>(state.range(0)));
        state.counters["cold_us"] = medians[0];
        state.counters["warm_us"] = medians[1];
        state.counters["direct_us"] = medians[2];
        state.counters["cold_per_direct"] = medians[0] / medians[2];
        state.counters["warm_per_direct"] = medians[1] / medians[2];
    }
    benchmark::DoNotOptimize(sink);
    ForgetSiteScoreGrids();
    ResetPlayers();
    SetCurrentPlayer(kNoCurrentPlayer);
}
BENCHMARK(SiteSearchBesideDirect)->Arg(15)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace vantor
