// The tile renderer: a full redraw of the map view (every tile explored) at
// zooms 1, 5 and 8, and the scroll of the view by one key step of 128
// pixels (the background shifted, the uncovered strip redrawn), in frames
// per second. Goals: 200 full redraws and 1,000 scroll steps a second on
// one core. Runs headless on the offscreen video driver, on a generated map
// with the data set's tile shapes and textures.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <vector>

#include "base/drawing.hpp"
#include "base/frame_hooks.hpp"
#include "base/redraw.hpp"
#include "base/screen.hpp"
#include "bench_support.hpp"
#include "mkdata/map_tiles.hpp"
#include "mkdata/palette.hpp"
#include "mkdata/terrain_textures.hpp"
#include "objects/current_player.hpp"
#include "objects/tile_map.hpp"
#include "screens/map_area.hpp"
#include "screens/map_frame_hooks.hpp"
#include "screens/map_tiles.hpp"
#include "screens/map_view.hpp"

namespace {

using namespace vantor;

// A generated map, all explored by player 0, the shapes and the texture
// picture of the data set, and the screen, once for all benchmarks.
void StartMap() {
    static bool started = false;
    if (started) return;
    started = true;
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    if (ScreenInit() != 0) std::abort();
    static BenchGameScope scope("vantor_map_render_bench");
    scope.GenerateMap(11);
    MapTile* tiles = GetMapTiles();
    for (int i = 0; i < kMapTiles; ++i)
        tiles[i].explored = 1;
    SetCurrentPlayer(0);
    mkdata::Diagnostics diagnostics;
    const std::vector<uint8_t> file = mkdata::EncodeMapTiles(diagnostics);
    TileShapes shapes;
    if (!ParseMapTiles(file.data(), file.size(), &shapes).empty()) std::abort();
    InstallTileShapes(std::move(shapes));
    const mkdata::IndexedImage picture = mkdata::MakeTexturePicture(mkdata::MasterPalette());
    InstallTexturePicture(picture.Pixels().data());
    static MapViewFrameHooks hooks;
    SetFrameHooks(&hooks);
}

void ViewAt(int zoom) {
    ResetMapView();
    SetZoom(zoom);
    CentreViewOnTile(128, 128);
}

void FullRedraw(benchmark::State& state) {
    StartMap();
    ViewAt(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        RedrawMapArea(kBackgroundSurface, nullptr);
        benchmark::DoNotOptimize(GetDrawBuffer(kBackgroundSurface)->pixels[1000]);
    }
    state.counters["fps"] =
        benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(FullRedraw)->Arg(1)->Arg(5)->Arg(8)->Unit(benchmark::kMillisecond);

// One key step to the right and back, each as the frame redraw applies it:
// the background shifts by 128 pixels and the uncovered strip is drawn.
void ScrollStep(benchmark::State& state) {
    StartMap();
    ViewAt(static_cast<int>(state.range(0)));
    RedrawMapArea(kBackgroundSurface, nullptr);
    int direction = -128;
    for (auto _ : state) {
        ScrollViewBy(direction, 0);
        ApplyScroll();
        ClearDirtyRects();
        direction = -direction;
    }
    state.counters["fps"] =
        benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(ScrollStep)->Arg(5)->Arg(8)->Unit(benchmark::kMillisecond);

}  // namespace
