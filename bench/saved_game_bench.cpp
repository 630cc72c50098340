// Saving and loading a full game: a generated map, thousands of units of
// all seven players and the other sections as a new game holds them.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <filesystem>
#include <string>

#include "base/buffered_file.hpp"
#include "base/random.hpp"
#include "bench_support.hpp"
#include "objects/command_queue.hpp"
#include "objects/current_player.hpp"
#include "objects/game_data.hpp"
#include "objects/map_generation.hpp"
#include "objects/thing.hpp"
#include "objects/thing_pool.hpp"
#include "objects/tile_map.hpp"
#include "rules/game_header.hpp"
#include "session/game_files.hpp"
#include "session/setup_record.hpp"

namespace vantor {
namespace {

constexpr int32_t kBenchGameId = 0x00BE4C11;
constexpr int kUnits = 4000;

// A generated map and kUnits units of all seven players on its land.
class GameScope {
  public:
    GameScope() : scope_("vantor_saved_game_bench") {
        GameData* game = scope_.game();
        SetCurrentPlayer(kNoCurrentPlayer);
        scope_.GenerateMap(1996);
        game->SetGameId(kBenchGameId);
        game->SetGameVersion(kSavedGameVersion);
        GameSetupRecord record;
        record.gameId = kBenchGameId;
        SetCurrentGame(&record);
        int made = 0;
        for (int y = 4; y < kMapSide - 4 && made < kUnits; y += 2) {
            for (int x = 4; x < kMapSide - 4 && made < kUnits; x += 3) {
                if (TerrainClass(game->GetTileTerrain(x, y)) < 4) continue;
                Unit* unit = NewThing<Unit>();
                if (unit == nullptr) break;
                unit->owner = static_cast<uint8_t>(made % 7);
                unit->x = (x * 128 + 64) * 65536;
                unit->y = (y * 128 + 64) * 65536;
                unit->unitClass = static_cast<uint8_t>(1 + made % 5);
                if (RegisterThing(unit, NewThingId(made % 7), kKindUnit) < 0) break;
                ++made;
            }
        }
        units_ = made;
    }
    ~GameScope() { SetCurrentGame(nullptr); }
    int units() const { return units_; }

  private:
    BenchGameScope scope_;
    int units_ = 0;
};

int64_t SavedGameBytes() {
    return static_cast<int64_t>(std::filesystem::file_size(MakeGameFileName(".GV6", kBenchGameId)));
}

void BM_SaveGame(benchmark::State& state) {
    GameScope scope;
    for (auto _ : state) {
        if (SaveGameFile() != 0) {
            state.SkipWithError("the saved game could not be written");
            return;
        }
    }
    state.SetBytesProcessed(state.iterations() * SavedGameBytes());
    state.counters["units"] = scope.units();
}
BENCHMARK(BM_SaveGame)->Unit(benchmark::kMillisecond);

void BM_LoadGame(benchmark::State& state) {
    GameScope scope;
    if (SaveGameFile() != 0) {
        state.SkipWithError("the saved game could not be written");
        return;
    }
    for (auto _ : state) {
        if (LoadGameFile() != 0) {
            state.SkipWithError("the saved game could not be read");
            return;
        }
    }
    state.SetBytesProcessed(state.iterations() * SavedGameBytes());
    state.counters["units"] = scope.units();
}
BENCHMARK(BM_LoadGame)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace vantor
