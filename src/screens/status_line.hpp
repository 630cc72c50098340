// The status line along the bottom of the map screen: hints and messages.
#pragma once

namespace vantor {

// Shows a text on the status line; an empty text clears it.
void ShowStatusLine(const char* text);
// The text now shown ("" when none).
const char* GetStatusLineText();

}  // namespace vantor
