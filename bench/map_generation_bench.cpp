// Cost of a full map generation (every step of one seeded map, as the game
// start runs them one per frame), and of the longest single steps.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <string>

#include "base/random.hpp"
#include "bench_support.hpp"
#include "objects/game_data.hpp"
#include "objects/map_generation.hpp"
#include "session/setup_record.hpp"

namespace vantor {
namespace {

void BM_FullMapGeneration(benchmark::State& state) {
    BenchGameScope scope("vantor_map_generation_bench");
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
    BenchGameScope scope("vantor_map_generation_bench");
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
