// The opening briefing: a modal window at the start of a game that names the
// local player's nation and landing place and states the goal of the game.
#pragma once

#include <cstdint>

namespace vantor {

class Window;

constexpr int32_t kBriefingHelpId = 96;
constexpr int32_t kBriefingWindowId = 67130;

// Builds and shows the window (the advisor's message 149 follows in the
// tutorial). The window, or null.
Window* ShowOpeningBriefing();

}  // namespace vantor
