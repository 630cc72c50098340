/*
 * Sets up, updates and takes down what is shown on the map. Entering clears old marks and requests
 * a rescan; each frame then steps the animations, rescans if asked and redraws newly explored
 * tiles; leaving queues the end of the objects and releases the sprites.
 */
#include "screens/map_display.hpp"

#include "base/display_objects.hpp"
#include "base/drawing.hpp"
#include "base/redraw.hpp"
#include "objects/display_flags.hpp"
#include "objects/explored_area.hpp"
#include "objects/landmarks.hpp"
#include "objects/thing.hpp"
#include "objects/thing_pool.hpp"
#include "screens/map_animations.hpp"
#include "screens/map_area.hpp"
#include "screens/map_objects.hpp"
#include "screens/map_view.hpp"

namespace vantor {

namespace {

// Redraws the tiles explored since the last frame, and their neighbours.
void RedrawExploredArea() {
    ExploredTileArea& area = ExploredArea();
    if (area.count == 0) return;
    // The stored maxima are inclusive while DrawMapArea expects exclusive ends, hence the added 1.
    const Rect tiles{static_cast<int16_t>(area.minX), static_cast<int16_t>(area.minY),
                     static_cast<int16_t>(area.maxX + 1), static_cast<int16_t>(area.maxY + 1)};
    const Rect drawn = DrawMapArea(kBackgroundSurface, nullptr, &tiles);
    AddDirtyRect(&drawn);
    ClearExploredArea();
}

}  // namespace

void EnterMapDisplay() {
    ForEachListedThing([](Thing* thing) {
        if (thing->kind == kKindBuilding || thing->kind == kKindUnit)
            thing->displayFlags &= static_cast<uint8_t>(~kHasDisplayObject);
    });
    if (MapLabel* labels = GetMapLabels()) {
        for (int i = 0; i < kMapLabelCount; ++i)
            labels[i].made = 0;
    }
    ResetMapObjects();
    NewDragLineObj();
    NewPlacementObj();
    ClearBuildingAnimations();
    ClearExploredArea();
    InvalidateMapObjects();
    MapZoomLevel = kNoZoom;
}

int InvalidateMapObjects() {
    MapLabelsDirty = 1;
    return 1;
}

void LeaveMapDisplay() {
    // Objects are asked to go by message, not destroyed here, so the walk along next_active stays
    // valid.
    for (DisplayObject* object = ActiveObjs(); object != nullptr; object = object->next_active) {
        if (object->in_use && !object->dying) PostObjMsg(object, kObjMsgDestroy, 0);
    }
    ReleaseZoomBlock();
    MapDisplay().placement_armed = false;
}

void UpdateMapObjects() {
    StepBuildingAnimations();
    if (BuildingDisplayFlag != 0 || MapLabelsDirty != 0) {
        // The argument is true only when MapLabelsDirty asked for the rescan; BuildingDisplayFlag
        // alone passes false.
        RescanMapObjects(MapLabelsDirty != 0);
        BuildingDisplayFlag = 0;
        MapLabelsDirty = 0;
    }
    RedrawExploredArea();
}

}  // namespace vantor
