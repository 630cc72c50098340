/*
 * Brings the screen up to date by redrawing only what changed. Dirty Rects, a pending scroll and
 * redraw flags gather in g_redraw between frames, and RedrawFrame works them off. The background
 * is copied into the compose surface under each dirty Rect, objects and windows are drawn over it,
 * and the same Rects then go to the screen. An area must therefore be in the list before
 * ValidateDraw starts. The frame hooks supply the map, the windows and the screen state.
 */
#include "base/redraw.hpp"

#include <algorithm>
#include <array>
#include <cstdlib>

#include "base/display_objects.hpp"
#include "base/frame_hooks.hpp"
#include "base/guard.hpp"
#include "base/heartbeat.hpp"

namespace vantor {

namespace {

// A single scroll step is limited to this, so the pending scroll never
// leaves 32-bit arithmetic.
constexpr int kMaxScrollStep = 32768;

// Only the first count entries of dirty are live, in no fixed order. dirty_union is a cached value
// that may be read only while union_valid is set.
struct RedrawState {
    std::array<Rect, kMaxDirtyRects> dirty{};
    int count = 0;
    Rect dirty_union{};
    bool union_valid = false;
    int pending_dx = 0;
    int pending_dy = 0;
    bool full_redraw = false;
    bool map_objects = false;
    int skip = 0;
};

RedrawState g_redraw;
// ClipToDirty returns a pointer to this one Rect, so each successful call overwrites the answer
// before it.
Rect g_clip_answer;

// The intersection, or the empty Rect when they do not meet.
Rect Intersect(const Rect& a, const Rect& b) {
    const Rect r = IntersectRect(a, b);
    return IsRectEmpty(r) ? EmptyRect() : r;
}

// Shared edges count as contained, so adding the same Rect twice leaves one entry.
bool Contains(const Rect& outer, const Rect& inner) {
    return outer.x0 <= inner.x0 && outer.y0 <= inner.y0 && outer.x1 >= inner.x1 &&
           outer.y1 >= inner.y1;
}

// Fills the gap with the last entry, which changes the order of the list. index must be below
// count.
void RemoveDirtyRect(int index) {
    g_redraw.dirty[static_cast<size_t>(index)] =
        g_redraw.dirty[static_cast<size_t>(g_redraw.count - 1)];
    --g_redraw.count;
}

}  // namespace

int AddDirtyRect(const Rect* rect) {
    if (rect == nullptr || IsRectEmpty(*rect)) return 0;
    Rect r = *rect;
    // Such a Rect is only counted; it is still added, with its left edge unchanged.
    if (r.x0 < 0) CountAnomaly();
    g_redraw.union_valid = false;
    // Merge with an overlapping entry whenever the merged Rect covers no more
    // than the two did; after each merge the search starts again, since the
    // grown Rect may now meet entries it missed before. Areas are 64-bit: a
    // Rect of 16-bit edges can cover more than 2^31 pixels.
    bool merged = true;
    // Each merge takes one entry out of the list, so the loop must end.
    while (merged) {
        merged = false;
        for (int i = 0; i < g_redraw.count; ++i) {
            const Rect e = g_redraw.dirty[static_cast<size_t>(i)];
            // Nothing is lost if r has already absorbed other entries: r covers them and e covers
            // r.
            if (Contains(e, r)) return 0;
            if (IsRectEmpty(Intersect(e, r))) continue;
            Rect u = e;
            UnionRect(&u, &r);
            // Two 10 x 10 Rects shifted by 5 along x have a 15 x 10 union: 200 >= 150, so they
            // merge. Shifted by 5 along both axes the union is 15 x 15: 200 < 225, so both stay,
            // although they overlap.
            if (RectArea(e) + RectArea(r) >= RectArea(u)) {
                r = u;
                RemoveDirtyRect(i);
                merged = true;
                break;
            }
        }
    }
    // The screen Rect stands for the 100 entries and for r, which is not stored. Later Rects
    // inside the screen are then absorbed by the containment test.
    if (g_redraw.count == kMaxDirtyRects) {
        g_redraw.dirty[0] = *GetScreenRect();
        g_redraw.count = 1;
        return 0;
    }
    g_redraw.dirty[static_cast<size_t>(g_redraw.count++)] = r;
    return 0;
}

void ClearDirtyRects() {
    g_redraw.count = 0;
    g_redraw.dirty_union = EmptyRect();
    g_redraw.union_valid = false;
}

int DirtyRectCount() {
    return g_redraw.count;
}

const Rect* GetDirtyRect(int index) {
    if (index < 0 || index >= g_redraw.count) return nullptr;
    // Points into the list itself, so a later AddDirtyRect may move, merge or replace what it
    // shows.
    return &g_redraw.dirty[static_cast<size_t>(index)];
}

Rect DirtyUnion() {
    if (!g_redraw.union_valid) {
        Rect u = EmptyRect();
        for (int i = 0; i < g_redraw.count; ++i) {
            UnionRect(&u, &g_redraw.dirty[static_cast<size_t>(i)]);
        }
        g_redraw.dirty_union = u;
        g_redraw.union_valid = true;
    }
    return g_redraw.dirty_union;
}

const Rect* ClipToDirty(const Rect* rect) {
    if (rect == nullptr || IsRectEmpty(*rect)) return nullptr;
    // Far from every change: no need to look at the entries.
    if (IsRectEmpty(Intersect(DirtyUnion(), *rect))) return nullptr;
    // The bounding Rect also covers gaps between entries, so only the entries themselves decide.
    // The answer bounds all the pieces found and may include clean pixels between them.
    Rect part = EmptyRect();
    for (int i = 0; i < g_redraw.count; ++i) {
        const Rect piece = Intersect(g_redraw.dirty[static_cast<size_t>(i)], *rect);
        UnionRect(&part, &piece);
    }
    if (IsRectEmpty(part)) return nullptr;
    g_clip_answer = part;
    return &g_clip_answer;
}

int RedrawAll() {
    g_redraw.full_redraw = true;
    ClearPendingScroll();
    return 1;
}

int ScrollView(int dx, int dy) {
    if (GetFrameHooks().ScreenState() != kMapScreenState) {
        CountAnomaly();
        return RedrawAll();
    }
    return AddPendingScroll(dx, dy);
}

int AddPendingScroll(int dx, int dy) {
    // The sum starts below a screen's size, because reaching that size clears it, so one clamped
    // step cannot overflow an int.
    g_redraw.pending_dx += std::clamp(dx, -kMaxScrollStep, kMaxScrollStep);
    g_redraw.pending_dy += std::clamp(dy, -kMaxScrollStep, kMaxScrollStep);
    // After a shift by a whole screen, no old background pixel would still be in view to reuse.
    if (std::abs(g_redraw.pending_dx) >= kScreenWidth ||
        std::abs(g_redraw.pending_dy) >= kScreenHeight) {
        return RedrawAll();
    }
    return 0;
}

void ClearPendingScroll() {
    g_redraw.pending_dx = 0;
    g_redraw.pending_dy = 0;
}

int PendingScrollX() {
    return g_redraw.pending_dx;
}

int PendingScrollY() {
    return g_redraw.pending_dy;
}

int InvalidateMapObjs() {
    g_redraw.map_objects = true;
    return 1;
}

void SkipNextRedraw() {
    // Set, not added: two calls before a frame still skip only one.
    g_redraw.skip = 1;
}

void ApplyScroll() {
    const int dx = g_redraw.pending_dx;
    const int dy = g_redraw.pending_dy;
    if (g_redraw.full_redraw || dx != 0 || dy != 0) {
        if (g_redraw.full_redraw) {
            if (GetFrameHooks().MapViewShown())
                GetFrameHooks().RedrawMapArea(kBackgroundSurface, nullptr);
        } else {
            ScrollBuffer(kBackgroundSurface, dx, dy);
            if (GetFrameHooks().MapViewShown()) {
                // The column uncovered by dx, then the row uncovered by dy
                // without the part the column already repainted.
                Rect column = EmptyRect();
                // A negative dx uncovers the right edge: -10 gives the last 10 columns.
                // AddPendingScroll keeps the scroll below the screen's size, so these edges stay
                // on the screen.
                if (dx < 0)
                    column = Rect{static_cast<int16_t>(kScreenWidth + dx), 0, kScreenWidth,
                                  kScreenHeight};
                if (dx > 0) column = Rect{0, 0, static_cast<int16_t>(dx), kScreenHeight};
                if (!IsRectEmpty(column))
                    GetFrameHooks().RedrawMapArea(kBackgroundSurface, &column);
                Rect row = EmptyRect();
                if (dy < 0)
                    row = Rect{0, static_cast<int16_t>(kScreenHeight + dy), kScreenWidth,
                               kScreenHeight};
                if (dy > 0) row = Rect{0, 0, kScreenWidth, static_cast<int16_t>(dy)};
                // The column already covers the corner at full height. With dx = 10 and dy = 4 the
                // row therefore starts at x = 10.
                if (dx < 0) row.x1 = static_cast<int16_t>(kScreenWidth + dx);
                if (dx > 0) row.x0 = static_cast<int16_t>(dx);
                if (!IsRectEmpty(row)) GetFrameHooks().RedrawMapArea(kBackgroundSurface, &row);
            }
        }
        // A shift moves every pixel of the view, so the whole screen must be composed and copied;
        // the saving is in the map drawing alone.
        AddDirtyRect(GetScreenRect());
        for (DisplayObject* object = ActiveObjs(); object != nullptr;
             object = object->next_active) {
            // The later steps compare the whole of redraw_state with kRedrawStatic, so a newly set
            // bit makes a static object take part in this frame. ValidateDraw clears it.
            object->redraw_state |= kRedrawPendingBit;
        }
        ClearPendingScroll();
    }
    // While the map view is hidden the request stays set and waits for a later frame.
    if (g_redraw.map_objects && GetFrameHooks().MapViewShown()) {
        for (DisplayObject* object = ActiveObjs(); object != nullptr;
             object = object->next_active) {
            if (object->map_rect.y1 == 0) continue;
            // A full redraw has just repainted these tiles, so the object's map Rect is only
            // forgotten.
            if (!g_redraw.full_redraw) {
                const Rect repainted =
                    GetFrameHooks().DrawMapArea(kBackgroundSurface, nullptr, &object->map_rect);
                AddDirtyRect(&repainted);
            }
            object->map_rect = EmptyRect();
        }
        g_redraw.map_objects = false;
    }
    // Cleared last, because the object loop above still has to know whether the map was repainted.
    g_redraw.full_redraw = false;
}

void AddOldObjRects() {
    for (DisplayObject* object = ActiveObjs(); object != nullptr; object = object->next_active) {
        if (object->redraw_state == kRedrawStatic) continue;
        // The place where the object was last drawn must be refilled from the background, or its
        // old image would stay on the screen.
        AddDirtyRect(&object->drawn_rect);
        object->drawn_rect = EmptyRect();
    }
}

void AddNewObjRects() {
    for (DisplayObject* object = ActiveObjs(); object != nullptr; object = object->next_active) {
        if (object->redraw_state == kRedrawStatic) continue;
        // Overwrites the old place, which AddOldObjRects must have added by now. ValidateDraw
        // later draws only objects whose drawn_rect is not empty.
        object->drawn_rect = GetObjScreenRect(object);
        AddDirtyRect(&object->drawn_rect);
    }
}

void CollectWindowRects() {
    GetFrameHooks().FlushAllDirtyRects();
}

int CopyBackgroundRect(const Rect* rect) {
    return CopyBuffer(kComposeSurface, kBackgroundSurface, rect);
}

void ValidateDraw() {
    // All background copies come before the first object is drawn; a later copy could wipe out
    // part of an object that reaches into several dirty Rects.
    for (int i = 0; i < g_redraw.count; ++i) {
        CopyBackgroundRect(&g_redraw.dirty[static_cast<size_t>(i)]);
    }
    for (DisplayObject* object = ActiveObjs(); object != nullptr; object = object->next_active) {
        if (!IsRectEmpty(object->drawn_rect)) {
            // A static object is drawn only under a dirty area, but then
            // whole: only the dirty areas reach the screen.
            if (object->redraw_state != kRedrawStatic ||
                ClipToDirty(&object->drawn_rect) != nullptr) {
                DrawObj(object, kComposeSurface, nullptr);
            }
        }
        // Every sequence steps one tick, drawn or not.
        AdvanceObjSeqs(object);
        object->redraw_state &= static_cast<uint8_t>(~kRedrawPendingBit);
        Heartbeat("ValidateDraw");
    }
    // Windows are drawn after all the objects and so lie on top of them.
    GetFrameHooks().RedrawWindows(kComposeSurface);
}

void ValidateUpdate() {
    for (int i = 0; i < g_redraw.count; ++i) {
        CopyBuffer(kScreenSurface, kComposeSurface, &g_redraw.dirty[static_cast<size_t>(i)]);
        Heartbeat("ValidateUpdate");
    }
}

int RedrawFrame() {
    // A skipped frame returns before every step, so the pending scroll, the dirty list and the
    // objects' sequences all wait for the next one.
    if (g_redraw.skip > 0) {
        --g_redraw.skip;
        return 0;
    }
    GetFrameHooks().ProcessWindows();
    ApplyScroll();
    AddOldObjRects();
    AddNewObjRects();
    CollectWindowRects();
    ValidateDraw();
    ValidateUpdate();
    // Both Validate steps read the list, so it can be emptied only after the copy to the screen.
    ClearDirtyRects();
    return 0;
}

void ResetRedraw() {
    // Also drops a pending skip. The display objects are not touched and keep their drawn_rect and
    // redraw_state.
    g_redraw = RedrawState{};
    g_clip_answer = EmptyRect();
}

}  // namespace vantor
