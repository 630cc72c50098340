// Path requests per second on a generated map: short, medium and
// cross-map requests between land tiles, each run to the end with a fresh
// window, and the largest frontier any search held.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <vector>

#include "base/random.hpp"
#include "bench_support.hpp"
#include "objects/command_queue.hpp"
#include "objects/current_player.hpp"
#include "objects/game_data.hpp"
#include "objects/map_generation.hpp"
#include "objects/path_search.hpp"
#include "objects/tile_map.hpp"
#include "session/setup_record.hpp"

namespace vantor {
namespace {

constexpr int kLandMovementClass = 0;

// The game-data object in a temporary directory holding the type files,
// with one generated map, explored by player 0; removed again at the end.
class MapScope {
  public:
    MapScope() : scope_("vantor_path_search_bench") {
        GameData* game = scope_.game();
        SetCurrentPlayer(kNoCurrentPlayer);
        scope_.GenerateMap(1996);
        for (int y = 0; y < kMapSide; ++y) {
            for (int x = 0; x < kMapSide; ++x) {
                MapTile* tile = game->GetTile(x, y);
                tile->explored = 0x7F;
                tile->slope &= static_cast<uint8_t>(~kTileUnfriendlyNative);
                if (x >= 4 && x <= 251 && y >= 4 && y <= 251 && TerrainClass(tile->terrain) >= 4)
                    land_.push_back({x, y});
            }
        }
    }

    struct Tile {
        int x;
        int y;
    };
    const std::vector<Tile>& land() const { return land_; }

  private:
    BenchGameScope scope_;
    std::vector<Tile> land_;
};

// Pairs of land tiles whose distance lies in [low, high] tiles.
std::vector<std::pair<MapScope::Tile, MapScope::Tile>> PickPairs(const MapScope& scope, int low,
                                                                 int high, int count) {
    std::vector<std::pair<MapScope::Tile, MapScope::Tile>> pairs;
    const auto& land = scope.land();
    if (land.empty()) return pairs;
    std::mt19937 random(7);
    for (int tries = 0; tries < 1000000 && static_cast<int>(pairs.size()) < count; ++tries) {
        const auto& a = land[random() % land.size()];
        const auto& b = land[random() % land.size()];
        const int d = std::max(std::abs(a.x - b.x), std::abs(a.y - b.y));
        if (d >= low && d <= high) pairs.push_back({a, b});
    }
    return pairs;
}

void BM_PathRequest(benchmark::State& state) {
    MapScope scope;
    const auto pairs =
        PickPairs(scope, static_cast<int>(state.range(0)), static_cast<int>(state.range(1)), 64);
    if (pairs.empty()) {
        state.SkipWithError("no land on the generated map");
        return;
    }
    int32_t key = 1;
    size_t next = 0;
    int64_t found = 0;
    int64_t steps = 0;
    for (auto _ : state) {
        const auto& [a, b] = pairs[next++ % pairs.size()];
        // Routes and their commands pile up; a new turn frees them.
        if (key % 90 == 0) {
            ClearRouteTable();
            ClearCommandQueue();
        }
        PathFinder::QueueRequest(kRoutePurposeUnit, 0, 1, 0, key, -1, kLandMovementClass, a.x, a.y,
                                 b.x, b.y);
        for (;;) {
            const int status = PathFinder::GetRequestStatus(key);
            if (status == kPathFound || status == kPathFailed) {
                found += status == kPathFound;
                break;
            }
            if (PathFinder::Step() == 0) break;
            ++steps;
        }
        ++key;
    }
    state.counters["requests/s"] =
        benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["found"] =
        benchmark::Counter(static_cast<double>(found), benchmark::Counter::kAvgIterations);
    state.counters["steps"] =
        benchmark::Counter(static_cast<double>(steps), benchmark::Counter::kAvgIterations);
    state.counters["largest_frontier"] = GetPathWorkspace()->largestFrontier;
}
BENCHMARK(BM_PathRequest)
    ->Args({5, 15})     // short
    ->Args({40, 70})    // medium
    ->Args({150, 240})  // across the map
    ->Unit(benchmark::kMicrosecond);

// One Step call in the middle of a large search: what a frame pays.
void BM_StepSlice(benchmark::State& state) {
    MapScope scope;
    const auto pairs = PickPairs(scope, 150, 240, 8);
    if (pairs.empty()) {
        state.SkipWithError("no land on the generated map");
        return;
    }
    int32_t key = 1;
    size_t next = 0;
    for (auto _ : state) {
        if (PathFinder::GetRequestStatus(key) >= kPathFound || key == 1) {
            const auto& [a, b] = pairs[next++ % pairs.size()];
            ++key;
            ClearRouteTable();
            ClearCommandQueue();
            PathFinder::QueueRequest(kRoutePurposeUnit, 0, 1, 0, key, -1, kLandMovementClass, a.x,
                                     a.y, b.x, b.y);
        }
        benchmark::DoNotOptimize(PathFinder::Step());
    }
}
BENCHMARK(BM_StepSlice)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace vantor
