// The mother country's demands: one button per demand (a press pays it or
// withdraws the payment queued this turn) and the mother-country flag.
#pragma once

#include <cstdint>

namespace vantor {

class Button;
class Window;

constexpr int32_t kDemandsWindowId = 67120;
constexpr int32_t kDemandButtonBase = 67200;  // + the demand's index
constexpr int32_t kMotherFlagBoxId = 67121;
constexpr int kDemandsWindowWidth = 200;

// Opens the window (the open one is brought to the front), placed above or
// below the screen when one is given.
Window* OpenDemandsWindow(Window* screen);
void CloseDemandsWindow();
Window* GetDemandsWindow();
// value: the demand's index.
int PayDemandButtonPressed(Button* button, int32_t index);
int MotherFlagBoxPressed(Button* button, int32_t value);

}  // namespace vantor
