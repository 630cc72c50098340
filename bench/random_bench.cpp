// Cost of one raw draw of the game's generator, and of the draws of a
// range as the map generator makes them.
#include <benchmark/benchmark.h>

#include <cstdint>

#include "base/random.hpp"

namespace vantor {
namespace {

void BM_NextRandom(benchmark::State& state) {
    RandomState random;
    SeedRandom(&random, 1996);
    uint32_t sink = 0;
    for (auto _ : state)
        sink ^= NextRandom(&random);
    benchmark::DoNotOptimize(sink);
}
BENCHMARK(BM_NextRandom);

void BM_RandomRange(benchmark::State& state) {
    RandomState random;
    SeedRandom(&random, 1996);
    uint32_t sink = 0;
    for (auto _ : state)
        sink += RandomRange(&random, 100);
    benchmark::DoNotOptimize(sink);
}
BENCHMARK(BM_RandomRange);

}  // namespace
}  // namespace vantor
