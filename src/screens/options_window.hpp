// The options window (window id 0x5900): the Sound choice, the Animations,
// End Turn Prompt and (with the reserved video value) Blood check boxes, and
// the button to the network connection window.
#pragma once

#include <cstdint>

namespace vantor {

class Button;
class CheckBox;
class ChoiceButton;
class Window;

constexpr int32_t kOptionsWindowId = 0x5900;
// Each row's control: 0x5901 + the option's index.
constexpr int32_t kOptionsControlBase = 0x5901;
constexpr int32_t kOptionsNetworkButtonId = 0x5901 + 11;

// Opens it, or brings the open one up to date and to the front.
void OpenOptionsWindow();
// The open options window, or null.
Window* FindOptionsWindow();
// Asks the next RefreshOptionsWindow to bring the controls in line. 1.
int InvalidateOptionsWindow();
// Brings an open options window up to date with the options when asked to
// (InvalidateOptionsWindow); nothing when none is open. 0.
int RefreshOptionsWindow();
// The press routine other screens give their "options" buttons. 0.
int OnOptionsButton(Button* button, int32_t value);

// The window's callback and its controls' routines.
int OnOptionsWindowEvent(Window* window, int event);
int OnOptionToggle(Button* box, int32_t index);
void OnSoundOptionSelect(ChoiceButton* choice, int previous);

// The remembered place (300, 200 at start) and no refresh pending.
void ResetOptionsWindowState();

}  // namespace vantor
