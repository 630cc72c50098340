// Path requests per second on a generated map: short, medium and
// cross-map requests between land tiles, each run to the end with a fresh
// window, and the largest frontier any search held; and, measured side by
// side in one run, requests of each distance and requests with no path
// beside a plain Dijkstra search written here.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <queue>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "base/int_sqrt.hpp"
#include "base/random.hpp"
#include "bench_support.hpp"
#include "objects/command_queue.hpp"
#include "objects/current_player.hpp"
#include "objects/game_data.hpp"
#include "objects/map_generation.hpp"
#include "objects/movement.hpp"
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

// --- side by side with a plain Dijkstra ---

using TilePair = std::pair<MapScope::Tile, MapScope::Tile>;

// The cost of leaving tile (x, y) by the step (dx, dy) for the land class
// (the diagonal factor included), or -1.
int StepCost(const GameData* game, int x, int y, int dx, int dy) {
    const int cost = GetMovementCost(kLandMovementClass, dx, dy,
                                     const_cast<GameData*>(game)->GetTileTerrain(x, y));
    if (cost >= kImpassableMoveCost) return -1;
    return dx != 0 && dy != 0 ? cost * 141 / 100 : cost;
}

// The land class's regions: tiles joined by a step in either direction.
std::vector<int> LandRegions(const GameData* game) {
    std::vector<int> region(kMapTiles, -1);
    std::vector<int> stack;
    int next = 0;
    for (int first = 0; first < kMapTiles; ++first) {
        if (region[static_cast<size_t>(first)] >= 0) continue;
        region[static_cast<size_t>(first)] = next;
        stack.assign(1, first);
        while (!stack.empty()) {
            const int tile = stack.back();
            stack.pop_back();
            const int x = tile % kMapSide;
            const int y = tile / kMapSide;
            for (int dx = -1; dx <= 1; ++dx) {
                for (int dy = -1; dy <= 1; ++dy) {
                    if ((dx == 0 && dy == 0) || !IsOnMap(x + dx, y + dy)) continue;
                    const int other = tile + dy * kMapSide + dx;
                    if (region[static_cast<size_t>(other)] >= 0) continue;
                    if (StepCost(game, x, y, dx, dy) < 0 &&
                        StepCost(game, x + dx, y + dy, -dx, -dy) < 0) {
                        continue;
                    }
                    region[static_cast<size_t>(other)] = next;
                    stack.push_back(other);
                }
            }
        }
        ++next;
    }
    return region;
}

// Pairs of land tiles whose distance lies in [low, high] tiles, joined (or,
// with joined false, not joined) by the land class's moves. A pair that is
// not joined has its goal in a region of at least a thousand tiles (a unit
// on an island sent to the mainland): every window the old search tried
// had to be searched all over.
std::vector<TilePair> PickJoinedPairs(const MapScope& scope, const std::vector<int>& region,
                                      int low, int high, int count, bool joined) {
    std::vector<TilePair> pairs;
    const auto& land = scope.land();
    if (land.empty()) return pairs;
    std::vector<int> size(kMapTiles, 0);
    for (const int r : region)
        ++size[static_cast<size_t>(r)];
    std::mt19937 random(11);
    for (int tries = 0; tries < 4000000 && static_cast<int>(pairs.size()) < count; ++tries) {
        const auto& a = land[random() % land.size()];
        const auto& b = land[random() % land.size()];
        const int d = std::max(std::abs(a.x - b.x), std::abs(a.y - b.y));
        if (d < low || d > high) continue;
        const int ra = region[static_cast<size_t>(a.y * kMapSide + a.x)];
        const int rb = region[static_cast<size_t>(b.y * kMapSide + b.x)];
        if (joined ? ra != rb : (ra == rb || size[static_cast<size_t>(rb)] < 1000)) continue;
        pairs.push_back({a, b});
    }
    return pairs;
}

// A plain Dijkstra search with a binary heap over the window the game's
// search would take for the pair, from the start until the goal is
// settled, with the same step costs. Its buffers are kept between calls,
// as the game keeps its workspace.
class PlainDijkstra {
  public:
    explicit PlainDijkstra(const GameData* game) : game_(game) {}

    int32_t Search(const MapScope::Tile& start, const MapScope::Tile& goal) {
        const int64_t dx = goal.x - start.x;
        const int64_t dy = goal.y - start.y;
        const int side = static_cast<int>(
            std::min<int64_t>(IntSqrt(dx * dx + dy * dy) + kWindowMargin, kMaxWindowSide));
        const auto place = [side](int a, int b) {
            int origin = (a + b) / 2 - side / 2;
            if (origin + side > kMapSide) origin = kMapSide - side;
            return std::max(origin, 0);
        };
        const int ox = place(start.x, goal.x);
        const int oy = place(start.y, goal.y);
        const int n = side + 1;
        dist_.assign(static_cast<size_t>(n) * n, INT32_MAX);
        heap_.clear();
        const auto index = [&](int x, int y) { return (x - ox) * n + (y - oy); };
        const auto push = [&](int32_t d, int cell) {
            heap_.push_back(static_cast<uint64_t>(d) << 32 | static_cast<uint32_t>(cell));
            std::push_heap(heap_.begin(), heap_.end(), std::greater<>());
        };
        dist_[static_cast<size_t>(index(start.x, start.y))] = 0;
        push(0, index(start.x, start.y));
        const int target = index(goal.x, goal.y);
        while (!heap_.empty()) {
            std::pop_heap(heap_.begin(), heap_.end(), std::greater<>());
            const uint64_t top = heap_.back();
            heap_.pop_back();
            const auto d = static_cast<int32_t>(top >> 32);
            const auto cell = static_cast<int>(top & 0xFFFFFFFFu);
            if (d != dist_[static_cast<size_t>(cell)]) continue;
            if (cell == target) return d;
            const int x = ox + cell / n;
            const int y = oy + cell % n;
            for (int sx = -1; sx <= 1; ++sx) {
                for (int sy = -1; sy <= 1; ++sy) {
                    if (sx == 0 && sy == 0) continue;
                    const int nx = x + sx;
                    const int ny = y + sy;
                    if (nx < ox || ny < oy || nx > ox + side || ny > oy + side) continue;
                    if (!IsOnMap(nx, ny)) continue;
                    const int step = StepCost(game_, x, y, sx, sy);
                    if (step < 0) continue;
                    const int next = index(nx, ny);
                    if (d + step < dist_[static_cast<size_t>(next)]) {
                        dist_[static_cast<size_t>(next)] = d + step;
                        push(d + step, next);
                    }
                }
            }
        }
        return -1;
    }

  private:
    const GameData* game_;
    std::vector<int32_t> dist_;
    std::vector<uint64_t> heap_;
};

// One request of the game's search, run to its end.
int RunGameRequest(int32_t key, const TilePair& pair) {
    const auto& [a, b] = pair;
    PathFinder::QueueRequest(kRoutePurposeUnit, 0, 1, 0, key, -1, kLandMovementClass, a.x, a.y, b.x,
                             b.y);
    for (;;) {
        const int status = PathFinder::GetRequestStatus(key);
        if (status == kPathFound || status == kPathFailed) return status;
        if (PathFinder::Step() == 0) return 0;
    }
}

// The anchors of the path search: the medians, in microseconds, of cross-map
// (150 to 240 tiles), medium (40 to 70) and short (5 to 15) requests between
// joined land tiles and of short requests between land tiles that are not
// joined, each beside the plain Dijkstra over the same pairs; interleaved in
// one run.
void PathRequestsBesideDijkstra(benchmark::State& state) {
    MapScope scope;
    GameData* game = GetGameData();
    const std::vector<int> region = LandRegions(game);
    struct Set {
        const char* name;
        std::vector<TilePair> pairs;
        size_t next = 0;
    };
    std::vector<Set> sets;
    sets.push_back({"cross", PickJoinedPairs(scope, region, 150, 240, 32, true)});
    sets.push_back({"medium", PickJoinedPairs(scope, region, 40, 70, 32, true)});
    sets.push_back({"short", PickJoinedPairs(scope, region, 5, 15, 32, true)});
    sets.push_back({"no_path", PickJoinedPairs(scope, region, 5, 15, 32, false)});
    for (const Set& set : sets) {
        if (set.pairs.empty()) {
            state.SkipWithError("no pairs of that kind on the generated map");
            return;
        }
    }
    PlainDijkstra dijkstra(game);
    int32_t key = 1;
    int64_t sink = 0;
    std::vector<std::function<void()>> pieces;
    for (Set& set : sets) {
        pieces.push_back([&set, &key, &sink] {
            sink += RunGameRequest(key++, set.pairs[set.next % set.pairs.size()]);
        });
        pieces.push_back([&set, &dijkstra, &sink] {
            const TilePair& pair = set.pairs[set.next % set.pairs.size()];
            sink += dijkstra.Search(pair.first, pair.second);
            ++set.next;
        });
    }
    // Routes and their commands pile up; the next turn would free them.
    pieces.push_back([] {
        ClearRouteTable();
        ClearCommandQueue();
    });
    for (auto _ : state) {
        const std::vector<double> medians =
            InterleavedMedians(pieces, static_cast<int>(state.range(0)));
        for (size_t k = 0; k < sets.size(); ++k) {
            const std::string name = sets[k].name;
            state.counters[name + "_us"] = medians[2 * k];
            state.counters[name + "_dijkstra_us"] = medians[2 * k + 1];
            state.counters[name + "_per_dijkstra"] = medians[2 * k] / medians[2 * k + 1];
        }
        state.counters["no_path_per_short"] = medians[6] / medians[4];
    }
    benchmark::DoNotOptimize(sink);
}
BENCHMARK(PathRequestsBesideDijkstra)->Arg(256)->Iterations(1)->Unit(benchmark::kMillisecond);

// A request with no path right after the map changed: a tile that becomes
// explored only joins regions (arg 0); a tile that becomes impassable has
// the regions rebuilt (arg 1).
void NoPathAfterMapChange(benchmark::State& state) {
    MapScope scope;
    GameData* game = GetGameData();
    const std::vector<int> region = LandRegions(game);
    const std::vector<TilePair> pairs = PickJoinedPairs(scope, region, 5, 15, 32, false);
    if (pairs.empty()) {
        state.SkipWithError("no pairs without a path on the generated map");
        return;
    }
    const bool closing = state.range(0) != 0;
    int32_t key = 1;
    size_t next = 0;
    int changed = 0;
    for (auto _ : state) {
        MapTile* tile = game->GetTile(3 + changed % 200, 2);
        if (closing) {
            tile->slope ^= kTileUnfriendlyNative;
        } else {
            tile->explored ^= 0x80;
        }
        ++changed;
        RunGameRequest(key++, pairs[next++ % pairs.size()]);
        if (key % 90 == 0) {
            state.PauseTiming();
            ClearRouteTable();
            ClearCommandQueue();
            state.ResumeTiming();
        }
    }
}
BENCHMARK(NoPathAfterMapChange)->Arg(0)->Arg(1)->ArgName("closing")->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace vantor
