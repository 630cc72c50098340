// Cost of the small-block paths: buddy pool requests and releases, and the
// tagged allocator's small heap blocks.
#include <benchmark/benchmark.h>

#include <cstddef>
#include <random>
#include <vector>

#include "base/memory.hpp"
#include "base/pool.hpp"

namespace vantor {
namespace {

// One request and its release on an otherwise idle pool: the worst case for
// splitting and merging, since every pair splits the whole pool down.
void BM_PoolAllocFreePair(benchmark::State& state) {
    PoolInit();
    const size_t size = static_cast<size_t>(state.range(0));
    for (auto _ : state) {
        void* block = PoolAlloc(size);
        benchmark::DoNotOptimize(block);
        PoolFree(block);
    }
    PoolShutdown();
}
BENCHMARK(BM_PoolAllocFreePair)->Arg(14)->Arg(60)->Arg(1000);

// Requests and releases in random order on a pool holding a few hundred
// small records, as display objects and their messages do.
void BM_PoolChurn(benchmark::State& state) {
    PoolInit();
    std::mt19937 random(7u);
    std::vector<void*> live;
    for (int i = 0; i < 400; ++i)
        live.push_back(PoolAlloc(8 + random() % 120));
    for (auto _ : state) {
        const size_t index = random() % live.size();
        PoolFree(live[index]);
        live[index] = PoolAlloc(8 + random() % 120);
        benchmark::DoNotOptimize(live[index]);
    }
    for (void* block : live)
        PoolFree(block);
    PoolShutdown();
}
BENCHMARK(BM_PoolChurn);

void BM_AllocMemFreeMemSmall(benchmark::State& state) {
    const size_t size = static_cast<size_t>(state.range(0));
    for (auto _ : state) {
        void* block = AllocMem(size, 0);
        benchmark::DoNotOptimize(block);
        FreeMem(block);
    }
}
BENCHMARK(BM_AllocMemFreeMemSmall)->Arg(16)->Arg(256)->Arg(4000);

}  // namespace
}  // namespace vantor
