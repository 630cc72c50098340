// The mini-map: the whole tile map at one pixel per tile in a diamond
// projection, coloured by terrain where the local player has explored it,
// buildings marked, with a frame around the part the map view shows.
// Clicking or dragging in it centres the map view on the tile under the
// pointer. The image is rendered into a work buffer a few rows per step
// (a hundredth of a second at most) and replaces the shown one only when
// complete, so a half-rendered image is never shown.
#pragma once

#include <cstdint>
#include <vector>

#include "ui/window.hpp"

namespace vantor {

constexpr int32_t kMiniMapWindowId = 41034;
constexpr int32_t kMiniMapHelpId = 329;
constexpr int kMiniMapWidth = 132;
constexpr int kMiniMapHeight = 112;
// Palette index of each of the 64 colour indexes (0 unexplored or off the
// map, 63 a building).
extern const uint8_t kMiniMapColours[64];

// What the mini-map asks of the map view; the map screen's own unless a
// test installs another.
struct MiniMapViewHooks {
    int (*zoom)();
    int (*screen_to_tile)(int* x, int* y);
    void (*centre_on_tile)(int tile_x, int tile_y);
};
void SetMiniMapViewHooks(const MiniMapViewHooks* hooks);

// The projection between a pixel offset in the view and a tile offset from
// the image's origin.
Point MiniMapPixelToTile(int x, int y);
Point MiniMapTileToPixel(int x, int y);
// The palette index of a tile for the local player.
uint8_t MiniMapTileColour(int tile_x, int tile_y);

class MiniMapView : public Element {
  public:
    MiniMapView();
    // Both buffers of width x height bytes (none for an empty area).
    explicit MiniMapView(const Rect& rect);

    void Draw(int surface, Point origin, const Rect* clip) override;
    Element* HandleMouse(int flags, Point point, Point previous) override;

    // Starts a new image around the centre tile; counted when there are no
    // buffers.
    void SetCentre(int x, int y);
    // One rendering step; non-zero while rows remain.
    int RenderStep();
    bool IsPaused() const { return paused_; }
    int RowsDone() const { return rows_done_; }
    int ImageWidth() const { return width_; }
    int ImageHeight() const { return height_; }
    const uint8_t* DisplayBuffer() const { return display_.empty() ? nullptr : display_.data(); }
    Point ShownOrigin() const { return shown_origin_; }
    Point RenderOrigin() const { return render_origin_; }
    // The frame of the map view's area in screen coordinates, or empty.
    Rect ViewFrame();

  private:
    void RenderRow(int row);

    bool paused_ = false;
    std::vector<uint8_t> display_;
    std::vector<uint8_t> work_;
    int width_ = 0;
    int height_ = 0;
    int rows_done_ = 0;
    bool rendering_ = false;
    Point shown_origin_{};
    Point render_origin_{};
};

class MiniMapWindow : public Window {
  public:
    MiniMapWindow(int x, int y, int width, int height);
    // One rendering step of the view; non-zero while rows remain.
    int Render();
    void SetCentre(int x, int y);
    Point LastCentre() const { return last_centre_; }
    MiniMapView* View() const { return view_.get(); }
    void SetView(MiniMapView* view) { view_ = view; }

  private:
    ElementRef<MiniMapView> view_;
    Point last_centre_{-1, -1};
};

MiniMapView* NewMiniMapView(Element* parent, const Rect& rect);
// The 132 x 112 mini-map window (id 41034) with its title and view.
MiniMapWindow* OpenMiniMapWindow(int x, int y);
MiniMapWindow* FindMiniMapWindow();

}  // namespace vantor
