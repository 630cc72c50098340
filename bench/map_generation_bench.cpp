// Cost of a full map generation (every step of one seeded map, as the game
// start runs them one per frame), and of the longest single steps.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <string>

#include "gameflow/random.hpp"
#include "gameflow/setup_record.hpp"
#include "objects/game_data.hpp"
#include "objects/map_generation.hpp"

namespace vantor {
namespace {

// The game-data object, made in a temporary directory that holds the data
// set's type files; removed again when the benchmark ends.
class GameDataScope {
  public:
    GameDataScope() {
        old_dir_ = std::filesystem::current_path();
        dir_ = std::filesystem::temp_directory_path() / "vantor_map_generation_bench";
        std::filesystem::remove_all(dir_);
        std::filesystem::create_directories(dir_);
        const auto tables =
            std::filesystem::path(__FILE__).parent_path().parent_path() / "data" / "tables";
        for (const char* name :
             {"adt_su.dat", "adt_nu.dat", "adt_sb.dat", "adt_nb.dat", "adt_m.dat", "adt_mod.dat"})
            std::filesystem::copy_file(tables / name, dir_ / name);
        std::filesystem::current_path(dir_);
        game_ = CreateGameData();
        GameSettings& settings = GetGameSettings();
        settings.game_type = 0;
        settings.sea_seeds = 30;
        settings.land_seeds = 40;
    }
    ~GameDataScope() {
        DestroyGameData();
        ResetMapGeneration();
        std::filesystem::current_path(old_dir_);
        std::filesystem::remove_all(dir_);
    }
    GameData* game() { return game_; }

  private:
    std::filesystem::path old_dir_;
    std::filesystem::path dir_;
    GameData* game_ = nullptr;
};

void BM_FullMapGeneration(benchmark::State& state) {
    GameDataScope scope;
    GameData* game = scope.game();
    uint32_t seed = 1;
    int steps = 0;
    for (auto _ : state) {
        SeedRandom(GetGameRandom(), seed++);
        game->ClearMap();
        game->StartMapGeneration();
        while (game->StepMapGeneration() == 0)
            ++steps;
    }
    state.counters["steps"] =
        benchmark::Counter(static_cast<double>(steps), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_FullMapGeneration)->Unit(benchmark::kMillisecond);

// The longest single step of one generation: what one frame of the game
// start may cost.
void BM_LongestMapGenerationStep(benchmark::State& state) {
    GameDataScope scope;
    GameData* game = scope.game();
    for (auto _ : state) {
        state.PauseTiming();
        SeedRandom(GetGameRandom(), 1996);
        game->ClearMap();
        game->StartMapGeneration();
        state.ResumeTiming();
        double longest = 0;
        for (;;) {
            const auto start = std::chrono::steady_clock::now();
            const int finished = game->StepMapGeneration();
            const std::chrono::duration<double, std::milli> took =
                std::chrono::steady_clock::now() - start;
            longest = std::max(longest, took.count());
            if (finished != 0) break;
        }
        state.counters["longest_step_ms"] = longest;
    }
}
BENCHMARK(BM_LongestMapGenerationStep)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace
}  // namespace vantor
