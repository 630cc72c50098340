/*
 * Times a 307200-byte memcpy between two vectors, first without a screen and then after
 * ScreenInit, so the two rates show whether an open screen changes plain copying speed.
 */
#include <benchmark/benchmark.h>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <vector>
#include "base/drawing.hpp"
#include "base/screen.hpp"
#include "platform/video.hpp"
using namespace vantor;
static void M(benchmark::State& state) {
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    setenv("VANTOR_SCALE", "1", 0);
    if (state.range(0) == 1) ScreenInit();
    std::vector<uint8_t> a(307200, 1), b(307200, 2);
    for (auto _ : state) {
        std::memcpy(b.data(), a.data(), a.size());
        benchmark::DoNotOptimize(b.data());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(M)->Arg(0)->Arg(1);
