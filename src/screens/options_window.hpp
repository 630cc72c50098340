// The options window (window id 0x5900): sound, animations, end-turn
// prompt, blood, language and the network button.
#pragma once

namespace vantor {

// Opens it, or brings the open one to the front.
void OpenOptionsWindow();
// Brings an open options window up to date with the options (once a frame
// from the start screen and the map screen); nothing when none is open.
void RefreshOptionsWindow();

}  // namespace vantor
