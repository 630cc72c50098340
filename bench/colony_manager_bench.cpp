// The colony manager: one managed colony's run from a fresh colony (passes
// per run, microseconds per pass), and the start of a human player's turn
// with 30 colonies under automatic management.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "base/random.hpp"
#include "bench_support.hpp"
#include "objects/building.hpp"
#include "objects/colony_commands.hpp"
#include "objects/command_queue.hpp"
#include "objects/current_player.hpp"
#include "objects/game_data.hpp"
#include "objects/thing.hpp"
#include "objects/thing_pool.hpp"
#include "objects/tile_map.hpp"
#include "rules/colony_manager.hpp"
#include "rules/players.hpp"
#include "rules/trade_agreements.hpp"
#include "rules/trade_orders.hpp"

namespace vantor {
namespace {

// Builds a thing for player 0 and fills in its owner, place and container before RegisterThing
// enters it under a new id and the given kind. Positions carry 16 fraction bits: tile 20 becomes
// 20 * kTileUnits * 65536. Reset links things through GetId() on the result, so a container has to
// be placed before its contents.
template <class T>
T* Place(uint8_t kind, int tile_x, int tile_y, int32_t container) {
    T* thing = NewThing<T>();
    thing->owner = 0;
    thing->x = tile_x * kTileUnits * 65536;
    thing->y = tile_y * kTileUnits * 65536;
    thing->containerId = container;
    RegisterThing(thing, NewThingId(0), kind);
    return thing;
}

// Open explored land, player 0 a human nation, and colonies put up afresh
// by Reset.
class ManagerScope {
  public:
    ManagerScope() : scope_("vantor_colony_manager_bench") {
        ResetPlayers();
        SetPlayerName(0, "Ada");
        SetPlayerNationType(0, 1);
        GameData* game = scope_.game();
        game->ClearMap();
        // Tiles 1 to 249 on each axis become level, explored land; row and column 0 and those from
        // 250 on keep what ClearMap left.
        for (int x = 1; x < 250; ++x) {
            for (int y = 1; y < 250; ++y) {
                game->SetTerrainAndHeight(x, y, kTerrainLand, 10);
                game->SetTileSlope(0, x, y);
                game->SetTileExplored(0, x, y);
            }
        }
        SetCurrentPlayer(0);
    }
    // The body runs before scope_ is destroyed, so the players are reset while the game data still
    // exists.
    ~ManagerScope() { ResetPlayers(); }

    // count colonies of player 0 on a grid, each managed, with a stock to
    // build from; the tables and the queue empty.
    std::vector<Colony*> Reset(int count) {
        GameData* game = scope_.game();
        game->DestroyAllThings();
        ResetThingTables();
        ClearCommandQueue();
        ResetTradeTables();
        AgreementTable::Clear();
        ResetRandom();
        MapTile* tiles = GetMapTiles();
        // The land laid by the constructor is not laid again here; only the occupied bit is
        // cleared, and the other slope bits stay as they are.
        for (int i = 0; i < kMapTiles; ++i)
            tiles[i].slope &= static_cast<uint8_t>(~kTileOccupied);
        std::vector<Colony*> colonies;
        for (int i = 0; i < count; ++i) {
            // Six colonies to a row: i = 29 lands on tile (195, 180). From i = 36 on, y would be
            // 260, beyond the land laid by the constructor.
            const int x = 20 + 35 * (i % 6);
            const int y = 20 + 40 * (i / 6);
            auto* colony = Place<Colony>(kKindColony, x, y, kNoThing);
            auto* store = Place<CommodityStore>(kKindStore, x, y, colony->GetId());
            colony->storeId = store->GetId();
            const int32_t stock[kStoreCommodities] = {3000, 300, 200, 1500, 600};
            for (int c = 0; c < kStoreCommodities; ++c)
                store->amounts[c] = stock[c];
            Place<Building>(kKindBuilding, x, y, colony->GetId())->level = 1;
            for (int a = 0; a < 2; ++a)
                for (int b = 0; b < 2; ++b)
                    SetTileOccupied(x + a, y + b);
            colony->labor = 400;
            colony->colonyFlags |= kColonyAutoManaged;
            colonies.push_back(colony);
        }
        return colonies;
    }

    GameData* game() { return scope_.game(); }

  private:
    BenchGameScope scope_;
};

void ManagedColonyRun(benchmark::State& state) {
    ManagerScope scope;
    int64_t passes = 0;
    int64_t runs = 0;
    for (auto _ : state) {
        state.PauseTiming();
        // The returned vector is a temporary, but the pointer copied out of it stays good until
        // the next Reset destroys all things.
        Colony* colony = scope.Reset(1)[0];
        state.ResumeTiming();
        passes += RunColonyManager(colony, nullptr, nullptr, nullptr, nullptr);
        ++runs;
    }
    state.counters["passes_per_run"] = static_cast<double>(passes) / static_cast<double>(runs);
    // An inverted rate is time divided by count: 500 passes in 0.01 s give 0.00002 s, or 20
    // microseconds, a pass.
    state.counters["us_per_pass"] = benchmark::Counter(
        static_cast<double>(passes), benchmark::Counter::kIsRate | benchmark::Counter::kInvert,
        benchmark::Counter::kIs1000);
}
BENCHMARK(ManagedColonyRun)->Unit(benchmark::kMicrosecond);

// The colonies are put up anew while the clock is stopped, so each timed turn start finds the same
// stock and labor.
void TurnStartWithThirtyManagedColonies(benchmark::State& state) {
    ManagerScope scope;
    for (auto _ : state) {
        state.PauseTiming();
        scope.Reset(30);
        state.ResumeTiming();
        scope.game()->BeginPlayerTurn(0);
    }
}
BENCHMARK(TurnStartWithThirtyManagedColonies)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace vantor
