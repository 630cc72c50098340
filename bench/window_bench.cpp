// The windows' cost: frames per second with the options window and a modal
// dialog holding an edit field open (the field repaints every frame for its
// cursor), and one whole mini-map image in milliseconds. Runs headless on
// the offscreen video driver with the data set's fonts and sprites.
#include <benchmark/benchmark.h>

#include <cstdlib>

#include "base/data_library.hpp"
#include "base/font.hpp"
#include "base/frame_hooks.hpp"
#include "base/redraw.hpp"
#include "base/screen.hpp"
#include "base/sprite_bank.hpp"
#include "base/string_table.hpp"
#include "bench_support.hpp"
#include "objects/current_player.hpp"
#include "platform/video.hpp"
#include "screens/options_window.hpp"
#include "ui/edit_field.hpp"
#include "ui/mini_map.hpp"
#include "ui/window.hpp"
#include "ui/window_manager.hpp"

namespace {

using namespace vantor;

WindowFrameHooks g_hooks;

void StartScreen() {
    static bool started = false;
    if (started) return;
    started = true;
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    setenv("VANTOR_SCALE", "1", 0);
    setenv("V6DATA", VANTOR_DATA_DIR, 1);
    if (DataLibraryInit() != 0 || StringsInit() != 0 || SpritesInit() != 0 || FontInit() != 0 ||
        ScreenInit() != 0) {
        std::abort();
    }
    SetFrameHooks(&g_hooks);
}

void FramesWithADialogOpen(benchmark::State& state) {
    StartScreen();
    OpenOptionsWindow();
    Window* dialog = NewModalDialog(260, 90, "Name", FindOptionsWindow(), nullptr, true);
    NewEditField(dialog, "Vantor", 3, 239, 20, 10, 40, 200, nullptr, 0);
    int frame = 0;
    for (auto _ : state) {
        // The pointer moves over the dialog, as a player's would.
        RouteMouseEvent(0, MakePoint(100 + frame % 200, 100 + frame % 100), 0);
        RedrawFrame();
        platform::PresentFrame();
        ++frame;
    }
    state.counters["fps"] =
        benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
    ResetWindowManager();
}
BENCHMARK(FramesWithADialogOpen)->UseRealTime();

void WholeMiniMapImage(benchmark::State& state) {
    StartScreen();
    BenchGameScope scope("vantor_bench_mini_map");
    scope.GenerateMap(2024);
    SetCurrentPlayer(0);
    for (int y = 0; y < 256; ++y) {
        for (int x = 0; x < 256; ++x)
            scope.game()->SetTileExplored(0, x, y);
    }
    MiniMapWindow* window = OpenMiniMapWindow(400, 300);
    int centre = 0;
    for (auto _ : state) {
        window->SetCentre(60 + centre % 120, 60 + centre % 130);
        while (window->Render() != 0) {
        }
        ++centre;
    }
    ResetWindowManager();
    SetCurrentPlayer(kNoCurrentPlayer);
}
BENCHMARK(WholeMiniMapImage)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
