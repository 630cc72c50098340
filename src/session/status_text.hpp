// The status line of the game-start and turn-processing screens: long
// operations copy a short localised text into it, the screens show it.
#pragma once

#include <cstddef>

namespace vantor {

constexpr size_t kStatusTextSize = 128;

// The buffer (always terminated).
const char* GetStatusText();
// Copies text, cut to the buffer; null empties it.
void SetStatusText(const char* text);

}  // namespace vantor
