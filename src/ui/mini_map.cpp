/*
 * Renders the tile map into a small image, shows it, and turns clicks on it back into tiles.
 * SetCentre chooses render_origin_ and restarts, RenderStep fills work_ row by row, and the
 * finished image moves to display_ together with its origin. Draw, ViewFrame and HandleMouse work
 * from the shown image and shown_origin_, so clicks match what is on screen while the next image
 * is being made. Questions about the map view go through g_hooks, which all views share.
 */
#include "ui/mini_map.hpp"

#include <algorithm>
#include <new>

#include "base/clock.hpp"
#include "base/drawing.hpp"
#include "base/guard.hpp"
#include "base/string_table.hpp"
#include "objects/current_player.hpp"
#include "objects/tile_map.hpp"
#include "screens/map_view.hpp"
#include "ui/button.hpp"
#include "ui/label.hpp"
#include "ui/window_manager.hpp"

namespace vantor {

const uint8_t kMiniMapColours[64] = {
    239, 203, 199, 201, 239, 239, 239, 239, 239, 203, 199, 201, 149, 149, 36,  239,
    239, 203, 199, 201, 153, 153, 36,  239, 239, 203, 199, 201, 119, 119, 36,  239,
    239, 203, 199, 201, 165, 165, 36,  239, 239, 203, 199, 201, 165, 165, 36,  239,
    239, 208, 208, 208, 208, 208, 208, 239, 239, 203, 199, 201, 239, 239, 239, 52};

namespace {

// The last entry of kMiniMapColours; a terrain byte whose low six bits are all set selects the
// same entry.
constexpr int kBuildingColourIndex = 63;
constexpr int kTitleStyle = 105;
constexpr int kMinFrameZoom = 4;
// Frame sizes in mini-map pixels, indexed by zoom 0 to 8. Each zoom step halves the width: 80 at
// zoom 4, 40 at zoom 5.
constexpr int kFrameWidths[9] = {1280, 640, 320, 160, 80, 40, 20, 10, 5};
constexpr int kFrameHeights[9] = {960, 480, 240, 120, 60, 31, 15, 8, 4};

int MapZoom() {
    return MapZoomLevel;
}

const MiniMapViewHooks kMapScreenHooks = {MapZoom, ScreenToTile, CentreViewOnTile};
const MiniMapViewHooks* g_hooks = &kMapScreenHooks;

}  // namespace

void SetMiniMapViewHooks(const MiniMapViewHooks* hooks) {
    // g_hooks is therefore not null, though single functions in it may be and are checked before
    // each call. The pointer itself is kept, so the caller's struct must outlive its use.
    g_hooks = hooks != nullptr ? hooks : &kMapScreenHooks;
}

Point MiniMapPixelToTile(int x, int y) {
    // A pixel to the right adds one to tile x or tile y in turn; a pixel down moves by (-1, +1).
    // Pixel (30, 20) gives (15 - 20, 20 + 15) = (-5, 35).
    return MakePoint(int64_t{(x + 1) >> 1} - y, int64_t{y} + (x >> 1));
}

Point MiniMapTileToPixel(int x, int y) {
    // Undoes MiniMapPixelToTile: (-5, 35) gives x = 30 and y = 41 >> 1 = 20. The + 1 is needed in
    // odd columns: tile (1, 0) would otherwise land in row -1 instead of 0.
    return MakePoint(int64_t{x} + y, (int64_t{y} - x + 1) >> 1);
}

uint8_t MiniMapTileColour(int tile_x, int tile_y) {
    const MapTile* tiles = GetMapTiles();
    if (tiles == nullptr || !IsOnMap(tile_x, tile_y)) return kMiniMapColours[0];
    const MapTile& tile = tiles[tile_y * kMapSide + tile_x];
    const int player = CurrentPlayerIndex;
    // explored has one bit per player, so player 2 tests 1 << 2 = 4. The range test comes first to
    // keep the shift valid, and with no such player the whole map looks unexplored.
    if (player < 0 || player > 7 || (tile.explored & (1 << player)) == 0) return kMiniMapColours[0];
    // Tested after exploration, so a building on unexplored land stays hidden.
    if ((tile.slope & kTileOccupied) != 0) return kMiniMapColours[kBuildingColourIndex];
    // A saved game may carry any terrain byte: only its low six bits index.
    return kMiniMapColours[tile.terrain & 63];
}

// --- MiniMapView ---

MiniMapView::MiniMapView() = default;

MiniMapView::MiniMapView(const Rect& rect) {
    rect_ = rect;
    width_ = std::max(0, RectWidth(rect));
    height_ = std::max(0, RectHeight(rect));
    const size_t area = static_cast<size_t>(width_) * static_cast<size_t>(height_);
    if (area > 0) {
        // Both buffers start in the unexplored colour, which is what Draw shows until the first
        // image is complete. An empty rectangle leaves them empty, and SetCentre and Draw check
        // for that.
        display_.assign(area, kMiniMapColours[0]);
        work_.assign(area, kMiniMapColours[0]);
    }
    SetHelpId(kMiniMapHelpId);
}

void MiniMapView::SetCentre(int x, int y) {
    if (display_.empty() || work_.empty()) {
        CountAnomaly();
        return;
    }
    // Centre (110, 95) gives origin (126, 15), which puts the centre tile at pixel (64, 48). The
    // parity term keeps the origin's x + y odd, so a tile stays in columns of the same parity from
    // one image to the next.
    render_origin_ = MakePoint(int64_t{x} + 16, int64_t{y} - 81 + ((x ^ y) & 1));
    // Starting over drops a half-made image; display_ keeps the last complete one.
    rows_done_ = 0;
    rendering_ = true;
}

void MiniMapView::RenderRow(int row) {
    uint8_t* out = &work_[static_cast<size_t>(row) * static_cast<size_t>(width_)];
    for (int x = 0; x < width_; ++x) {
        const Point t = MiniMapPixelToTile(x, row);
        out[x] = MiniMapTileColour(int{t.x} + render_origin_.x, int{t.y} + render_origin_.y);
    }
}

// Returns 0 when paused as well as when idle or finished, so a loop on the result ends during a
// drag. rows_done_ is kept, and a later step carries on from that row.
int MiniMapView::RenderStep() {
    // The press that paused rendering may have been released elsewhere.
    if (paused_ && CapturedElement() != this) paused_ = false;
    // 1.
    if (paused_) return 0;
    if (!rendering_) return 0;
    // 2. Whole rows until a hundredth of a second has passed.
    if (rows_done_ < height_) {
        const uint32_t start = GetGameTicks();
        const uint32_t rate = GetTickRate();
        const bool new_image = rows_done_ == 0;
        while (rows_done_ < height_) {
            RenderRow(rows_done_);
            ++rows_done_;
            // The first step of an image stops after one row whatever the clock says. Later steps
            // also render at least one, because time is checked after the row.
            if (new_image) break;
            const uint64_t elapsed = GetGameTicks() - start;
            // Compares ticks / rate with 10 / 1000 without dividing: at 1000 ticks a second the
            // step ends once 10 ticks have passed.
            if (elapsed * 1000 >= uint64_t{rate} * 10) break;
        }
    }
    // 3. A complete image replaces the shown one.
    if (rows_done_ >= height_) {
        // Image and origin change together; otherwise clicks and the frame would refer to a
        // different image from the one shown.
        display_ = work_;
        shown_origin_ = render_origin_;
        rendering_ = false;
        dirty_ = true;
    }
    // 4.
    return rows_done_ < height_ ? 1 : 0;
}

Rect MiniMapView::ViewFrame() {
    const int zoom = g_hooks->zoom != nullptr ? g_hooks->zoom() : -1;
    // Also keeps zoom within the nine entries of the frame tables.
    if (zoom < kMinFrameZoom || zoom > 8) return Rect{};
    int tx = 0;
    int ty = 0;
    if (g_hooks->screen_to_tile == nullptr || g_hooks->screen_to_tile(&tx, &ty) != 0) return Rect{};
    // With shown origin (126, 15), tile (100, 100) is offset (-26, 85), hence pixel (59, 56). The
    // frame's top left corner goes there.
    const Point p = MiniMapTileToPixel(tx - shown_origin_.x, ty - shown_origin_.y);
    const Rect view = LocalToScreen(rect_);
    const int64_t x0 = int64_t{view.x0} + p.x;
    const int64_t y0 = int64_t{view.y0} + p.y;
    return MakeRect(x0, y0, x0 + kFrameWidths[zoom], y0 + kFrameHeights[zoom]);
}

void MiniMapView::Draw(int surface, Point origin, const Rect* clip) {
    const Rect r = OffsetRect(rect_, origin);
    Rect area = clip != nullptr ? IntersectRect(r, *clip) : r;
    if (IsRectEmpty(area)) return;
    if (!display_.empty()) {
        for (int y = area.y0; y < area.y1; ++y) {
            // Rows and columns count from r, not from the clipped area. The index stays inside
            // display_ as long as rect_ keeps the size the buffers were made for.
            const size_t row = static_cast<size_t>(y - r.y0) * static_cast<size_t>(width_);
            PutRow(surface, &display_[row + static_cast<size_t>(area.x0 - r.x0)], y, area.x0,
                   area.x1 - area.x0);
        }
    }
    // The map view's area, in the view's own bounds.
    const Rect frame = OffsetRect(ViewFrame(), SubtractPoints(origin, ScreenOffset()));
    // ViewFrame answers in screen coordinates, so the frame was shifted by the difference between
    // origin and the view's screen offset. Clipping to area keeps it inside the view.
    if (!IsRectEmpty(frame)) FrameRect(surface, &frame, kColourHighlight, &area);
    Element::Draw(surface, origin, clip);
}

Element* MiniMapView::HandleMouse(int flags, Point point, Point) {
    // Set before the bounds test, so an event outside the view updates it too. RenderStep drops
    // the pause once the view no longer holds the capture.
    paused_ = (flags & kMouseFlagLeftHeld) != 0;
    if (!PointInRect(point, rect_)) return nullptr;
    // Press, drag and release each centre the map view, so a plain click does so twice.
    if (MouseKind(flags) == kMouseEventLeftRelease || (flags & kMouseFlagLeftHeld) != 0) {
        const Point t = MiniMapPixelToTile(point.x - rect_.x0, point.y - rect_.y0);
        if (g_hooks->centre_on_tile != nullptr)
            g_hooks->centre_on_tile(int{t.x} + shown_origin_.x, int{t.y} + shown_origin_.y);
    }
    return this;
}

// --- MiniMapWindow ---

MiniMapWindow::MiniMapWindow(int x, int y, int width, int height)
    : Window(x, y, width, height, kColourHighlight, true, nullptr) {
    SetId(kMiniMapWindowId);
    SetHelpId(kMiniMapHelpId);
}

int MiniMapWindow::Render() {
    MiniMapView* view = view_.get();
    return view != nullptr ? view->RenderStep() : 0;
}

void MiniMapWindow::SetCentre(int x, int y) {
    if (MiniMapView* view = view_.get()) view->SetCentre(x, y);
    // Remembered even when there is no view to render it.
    last_centre_ = MakePoint(x, y);
}

MiniMapView* NewMiniMapView(Element* parent, const Rect& rect) {
    auto* view = new (std::nothrow) MiniMapView(rect);
    if (view == nullptr) {
        CountAnomaly();
        return nullptr;
    }
    return static_cast<MiniMapView*>(AttachControl(parent, view, false));
}

MiniMapWindow* OpenMiniMapWindow(int x, int y) {
    auto* window = new (std::nothrow) MiniMapWindow(x, y, kMiniMapWidth, kMiniMapHeight);
    if (window == nullptr) {
        CountAnomaly();
        return nullptr;
    }
    NewLabelFromId(window, StringKey("A331"), kTitleStyle, kColourText, 0, 2, window->Width());
    // In the 132 x 112 window this leaves 128 x 94 pixels for the image, below the title.
    window->SetView(
        NewMiniMapView(window, MakeRect(2, 16, window->Width() - 2, window->Height() - 2)));
    return window;
}

MiniMapWindow* FindMiniMapWindow() {
    // Gives null when no window has the id or when the one found is of another class.
    return dynamic_cast<MiniMapWindow*>(FindWindow(kMiniMapWindowId));
}

}  // namespace vantor
