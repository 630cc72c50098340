// The status line across the top of the map screen: the hint of the
// element under the pointer, refusal reasons, the placement cursor's
// reason. A screen-anchored display object made on first use on the map
// screen; elsewhere only the text is kept.
#pragma once

#include <cstddef>

namespace vantor {

struct DisplayObject;

constexpr size_t kStatusLineTextBytes = 512;
constexpr int kStatusLineHeight = 16;

// Shows a text on the status line; null or an empty text clears it. The
// status-line object, or null outside the map screen or when no object is
// free.
DisplayObject* ShowStatusLine(const char* text);
// The text now shown ("" when none).
const char* GetStatusLineText();
// The map screen is left: the object goes with the others; the next text
// makes a new one.
void ForgetStatusLine();

}  // namespace vantor
