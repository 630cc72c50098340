// Placeholder until the message windows are built: nothing is shown.
#include "screens/message_windows.hpp"

namespace vantor {

void RefreshMessageWindow() {}

void ShowTurnStartReports() {}

}  // namespace vantor
