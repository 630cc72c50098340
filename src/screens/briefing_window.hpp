// The opening briefing's window.
#pragma once

namespace vantor {

// Shows the opening briefing of the local player. Placeholder until the
// briefing window is built: only its advisor message (149, the welcome
// window) is asked for.
void ShowOpeningBriefing();

}  // namespace vantor
