// Texts that rise over the screen and vanish: the start screen's captions
// and the credits.
#pragma once

#include <cstdint>

#include "base/display_objects.hpp"

namespace vantor {

struct RisingTextStyle {
    int width = 400;         // the box the text is centred in
    uint8_t colour = 239;    // the text
    uint8_t style = 12;      // font style (bit 3 centres the text)
    int shadow = -1;         // colour of a copy one pixel left and lower; -1 none
    int step = 2;            // pixels a frame
    int shift_step = 2;      // pixels a frame while a Shift key is held
    int16_t vanish_y = -20;  // destroyed once it has risen above this
};

// Frees the messages queued for the object; true when one of them told it
// to go away (message 2).
bool TakeDestroyMessage(DisplayObject* object);

// A screen object showing text centred on x at y; null when no object is
// free. Told to go away (message 2) it does.
DisplayObject* NewRisingText(const char* text, int centre_x, int y, const RisingTextStyle& style);

}  // namespace vantor
