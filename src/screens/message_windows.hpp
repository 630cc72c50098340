// The message windows and the reports of a turn's start.
#pragma once

#include <cstdint>

namespace vantor {

// Shows the local player's message window again.
void RefreshMessageWindow();
// Shows the messages, the newspaper and the briefing a turn opens with.
void ShowTurnStartReports();

}  // namespace vantor
