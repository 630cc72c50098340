// Frame composition: what one displayed frame costs, in frames per second.
// A full frame puts a whole new picture on the screen (two pictures that
// differ in every pixel, in turn) and presents it; a dirty-rectangle frame
// restores and redraws a few object-sized areas (a tenth of the screen) and
// copies only those. Both are also measured beside a plain copy of the
// frame's bytes, in the same run. Runs headless on the offscreen video
// driver.
#include <benchmark/benchmark.h>

#include <array>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "base/drawing.hpp"
#include "base/screen.hpp"
#include "bench_support.hpp"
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

// Two whole pictures that differ in every pixel.
const std::vector<uint8_t>& Picture(int which) {
    static const std::array<std::vector<uint8_t>, 2> pictures = [] {
        std::vector<uint8_t> first(static_cast<size_t>(kScreenWidth) * kScreenHeight);
        for (size_t i = 0; i < first.size(); ++i)
            first[i] = static_cast<uint8_t>(i * 7 + (i >> 9));
        std::vector<uint8_t> second(first);
        for (uint8_t& pixel : second)
            pixel ^= 0x5A;
        return std::array<std::vector<uint8_t>, 2>{first, second};
    }();
    return pictures[static_cast<size_t>(which & 1)];
}

// One full frame: a whole new picture on the screen, presented.
void PresentNewPicture(int frame) {
    ScreenPutBlock(Picture(frame).data(), nullptr);
    platform::PresentFrame();
}

void FullFrame(benchmark::State& state) {
    StartScreen();
    int frame = 0;
    for (auto _ : state) {
        PresentNewPicture(frame++);
        benchmark::DoNotOptimize(platform::FrameBuffer()[0]);
    }
    state.counters["fps"] =
        benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(FullFrame)->UseRealTime();

// Twelve moving objects of 48 x 48 pixels: each frame restores their old
// areas from the background, draws them at the new place, and copies the
// old and new areas (51 x 50 pixels each, a tenth of the screen in all) to
// the screen.
constexpr int kMovingObjects = 12;
constexpr int kDirtyPixels = kMovingObjects * 51 * 50;

void MoveObjects(int frame) {
    for (int object = 0; object < kMovingObjects; ++object) {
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
}

void DirtyRectFrame(benchmark::State& state) {
    StartScreen();
    const bool present = state.range(0) != 0;
    int frame = 0;
    for (auto _ : state) {
        MoveObjects(frame++);
        if (present) platform::PresentFrame();
        benchmark::DoNotOptimize(platform::FrameBuffer()[0]);
    }
    state.counters["fps"] =
        benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(DirtyRectFrame)->Arg(0)->Arg(1)->ArgName("present")->UseRealTime();

// The anchor: a full frame and a dirty-rectangle frame beside one memcpy of
// the 307,200-byte frame, interleaved in one run. The counters give the
// medians in microseconds and the ratios. The copy goes between two
// page-aligned blocks: copies whose ends are aligned differently can be
// many times slower on some processors, which would flatter the ratios.
void FramesBesideMemcpy(benchmark::State& state) {
    StartScreen();
    constexpr size_t kFrameBytes = static_cast<size_t>(kScreenWidth) * kScreenHeight;
    struct Free {
        void operator()(uint8_t* block) const { std::free(block); }
    };
    const std::unique_ptr<uint8_t, Free> from(
        static_cast<uint8_t*>(std::aligned_alloc(4096, kFrameBytes)));
    const std::unique_ptr<uint8_t, Free> to(
        static_cast<uint8_t*>(std::aligned_alloc(4096, kFrameBytes)));
    std::memcpy(from.get(), GetDrawBuffer(kComposeSurface)->pixels, kFrameBytes);
    std::memset(to.get(), 0, kFrameBytes);
    int frame = 0;
    for (auto _ : state) {
        const std::vector<double> medians =
            InterleavedMedians({[&] {
                                    std::memcpy(to.get(), from.get(), kFrameBytes);
                                    benchmark::DoNotOptimize(to.get());
                                    benchmark::ClobberMemory();
                                },
                                [&] { PresentNewPicture(frame++); },
                                [&] {
                                    MoveObjects(frame++);
                                    platform::PresentFrame();
                                }},
                               static_cast<int>(state.range(0)), 200);
        state.counters["memcpy_us"] = medians[0];
        state.counters["full_us"] = medians[1];
        state.counters["dirty_us"] = medians[2];
        state.counters["full_per_memcpy"] = medians[1] / medians[0];
        state.counters["dirty_per_full"] = medians[2] / medians[1];
        state.counters["dirty_share"] =
            static_cast<double>(kDirtyPixels) / (kScreenWidth * kScreenHeight);
    }
}
BENCHMARK(FramesBesideMemcpy)->Arg(15)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
