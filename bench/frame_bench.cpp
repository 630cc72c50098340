// Frame composition: what one displayed frame costs, in frames per second.
// A full frame copies the compose surface to the screen and presents it; a
// dirty-rectangle frame restores and redraws a few object-sized areas and
// copies only those. Runs headless on the offscreen video driver.
#include <benchmark/benchmark.h>

#include <cstdlib>

#include "base/drawing.hpp"
#include "base/screen.hpp"
#include "platform/video.hpp"

namespace {

using namespace vantor;

// The screen up once for all benchmarks, with a busy picture on surfaces 1
// and 2 and a palette in the DAC.
void StartScreen() {
    static bool started = false;
    if (started) return;
    started = true;
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    setenv("VANTOR_SCALE", "1", 0);
    if (ScreenInit() != 0) std::abort();
    for (int buffer : {kBackgroundSurface, kComposeSurface}) {
        uint8_t* pixels = GetDrawBuffer(buffer)->pixels;
        for (int i = 0; i < kScreenWidth * kScreenHeight; ++i)
            pixels[i] = static_cast<uint8_t>(i * 7 + (i >> 9));
    }
    uint8_t palette[768];
    for (int i = 0; i < 768; ++i)
        palette[i] = static_cast<uint8_t>(i);
    platform::WriteDacEntries(palette, 0, 256);
}

void FullFrame(benchmark::State& state) {
    StartScreen();
    for (auto _ : state) {
        CopyBuffer(kScreenSurface, kComposeSurface, nullptr);
        platform::PresentFrame();
        benchmark::DoNotOptimize(platform::FrameBuffer()[0]);
    }
    state.counters["fps"] =
        benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(FullFrame)->UseRealTime();

// Twelve moving objects of 48 x 48 pixels: each frame restores their old
// areas from the background, draws them at the new place, and copies the
// old and new areas to the screen.
void DirtyRectFrame(benchmark::State& state) {
    StartScreen();
    const bool present = state.range(0) != 0;
    int frame = 0;
    for (auto _ : state) {
        for (int object = 0; object < 12; ++object) {
            const int x = (object * 53 + frame * 3) % (kScreenWidth - 52);
            const int y = (object * 37 + frame * 2) % (kScreenHeight - 50);
            const Rect old_area{static_cast<int16_t>(x), static_cast<int16_t>(y),
                                static_cast<int16_t>(x + 48), static_cast<int16_t>(y + 48)};
            const Rect new_area{static_cast<int16_t>(x + 3), static_cast<int16_t>(y + 2),
                                static_cast<int16_t>(x + 51), static_cast<int16_t>(y + 50)};
            CopyBuffer(kComposeSurface, kBackgroundSurface, &old_area);
            FillRect(kComposeSurface, &new_area, static_cast<uint8_t>(object + 16), nullptr);
            Rect dirty = old_area;
            UnionRect(&dirty, &new_area);
            CopyBuffer(kScreenSurface, kComposeSurface, &dirty);
        }
        if (present) platform::PresentFrame();
        ++frame;
        benchmark::DoNotOptimize(platform::FrameBuffer()[0]);
    }
    state.counters["fps"] =
        benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(DirtyRectFrame)->Arg(0)->Arg(1)->ArgName("present")->UseRealTime();

}  // namespace
