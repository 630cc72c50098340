// The map screen's module state, shared by its keys (map_screen.cpp) and
// its mouse (map_input.cpp). Things are held by id and found again at each
// use.
#pragma once

#include <cstdint>

#include "base/drawing.hpp"
#include "base/sprite_bank.hpp"

namespace vantor {

struct MapScreenState {
    // The next-unit check, on once asked for and never off again.
    bool next_unit_check = false;
    // The unit FindNextUnit found last (-1 none).
    int32_t next_unit_id = -1;
    int32_t last_cycled = -1;
    // The turn clock.
    bool clock_running = false;
    uint32_t clock_start = 0;
    int32_t last_shown = -1;
    int scroll_speed = 1;
    uint32_t water_step = 0;
    // The mouse: the dragged unit, where the press was, the drop target.
    int32_t dragged_id = -1;
    Point press{0, 0};
    int32_t drop_target_id = -1;
    int group_drag = 0;
    Point last_point{0, 0};
    // The pointer sprite the edge scrolling replaced.
    bool cursor_saved = false;
    SpriteId saved_cursor = 0;
    int32_t unit_dialog_id = -1;
    // The screenshot counter the last frame saw.
    int32_t shots_seen = 0;
};

MapScreenState& MapScreen();

// The mouse hook with the shift flags held (bit 0 right Shift, bit 1 left
// Shift, bit 2 Ctrl).
void MapMouseEvent(int event, Point point, int buttons, int flags);

// The string key of four characters held in a table of the screens.
inline uint32_t TextKey(const char* key) {
    uint32_t value = 0;
    for (int i = 0; i < 4 && key[i] != '\0'; ++i)
        value = value << 8 | static_cast<uint8_t>(key[i]);
    return value;
}

}  // namespace vantor
