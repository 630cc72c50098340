// Saving and loading a full game: a generated map, thousands of units of
// all seven players and the other sections as a new game holds them; and,
// side by side in one run, saving and loading beside one raw write and one
// raw read of the same bytes, and loading games of 0 to 4,000 units.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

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

// A generated map and a number of units of all seven players on its land.
class GameScope {
  public:
    explicit GameScope(int units = kUnits) : scope_("vantor_saved_game_bench") {
        GameData* game = scope_.game();
        SetCurrentPlayer(kNoCurrentPlayer);
        scope_.GenerateMap(1996);
        game->SetGameId(kBenchGameId);
        game->SetGameVersion(kSavedGameVersion);
        GameSetupRecord record;
        record.gameId = kBenchGameId;
        SetCurrentGame(&record);
        int made = 0;
        for (int y = 4; y < kMapSide - 4 && made < units; y += 2) {
            for (int x = 4; x < kMapSide - 4 && made < units; x += 3) {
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

std::vector<char> ReadWholeFile(const std::string& name) {
    std::ifstream in(name, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The anchor: saving and loading the game of 4,000 units beside writing
// its saved bytes to a file in one call and reading them back in one call;
// the medians in milliseconds and the ratio of the two pairs.
void SaveAndLoadBesideRawFiles(benchmark::State& state) {
    GameScope scope;
    if (SaveGameFile() != 0) {
        state.SkipWithError("the saved game could not be written");
        return;
    }
    const std::vector<char> bytes = ReadWholeFile(MakeGameFileName(".GV6", kBenchGameId));
    std::vector<char> back(bytes.size());
    const std::string raw = "raw_copy.bin";
    int failures = 0;
    for (auto _ : state) {
        const std::vector<double> medians = InterleavedMedians(
            {[&] { failures += SaveGameFile() != 0; }, [&] { failures += LoadGameFile() != 0; },
             [&] {
                 // As durable as a saved game: synced before it counts as written.
                 const int file = open(raw.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
                 failures +=
                     write(file, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size());
                 failures += fsync(file) != 0;
                 close(file);
             },
             [&] {
                 const int file = open(raw.c_str(), O_RDONLY);
                 failures +=
                     read(file, back.data(), back.size()) != static_cast<ssize_t>(back.size());
                 close(file);
             }},
            static_cast<int>(state.range(0)));
        state.counters["save_ms"] = medians[0] / 1000;
        state.counters["load_ms"] = medians[1] / 1000;
        state.counters["raw_write_ms"] = medians[2] / 1000;
        state.counters["raw_read_ms"] = medians[3] / 1000;
        state.counters["save_load_per_raw"] = (medians[0] + medians[1]) / (medians[2] + medians[3]);
    }
    state.counters["bytes"] = static_cast<double>(bytes.size());
    state.counters["units"] = scope.units();
    if (failures != 0) state.SkipWithError("a file could not be written or read");
}
BENCHMARK(SaveAndLoadBesideRawFiles)->Arg(40)->Iterations(1)->Unit(benchmark::kMillisecond);

// Loading grows with the number of things: games of 0, 1,000, 2,000 and
// 4,000 units, each loaded in turn; the medians in milliseconds and the
// cost of 4,000 units against 1,000.
void LoadGrowth(benchmark::State& state) {
    const int counts[] = {0, 1000, 2000, 4000};
    for (auto _ : state) {
        double medians[4] = {};
        for (int k = 0; k < 4; ++k) {
            GameScope scope(counts[k]);
            if (SaveGameFile() != 0) {
                state.SkipWithError("the saved game could not be written");
                return;
            }
            medians[k] =
                InterleavedMedians({[] { LoadGameFile(); }}, static_cast<int>(state.range(0)))[0];
        }
        for (int k = 0; k < 4; ++k)
            state.counters["load_ms_" + std::to_string(counts[k])] = medians[k] / 1000;
        state.counters["load_4000_per_1000"] = medians[3] / medians[1];
    }
}
BENCHMARK(LoadGrowth)->Arg(20)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace vantor
