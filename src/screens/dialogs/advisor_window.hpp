// The advisor's windows: each message number has its layout (a standard
// dialog, the first turn report, the welcome, march and victory windows,
// ...), built when the rules let a message show; and the idle hints offered
// on quiet frames of the map.
#pragma once

#include <cstdint>

namespace vantor {

class Window;

constexpr int32_t kAdvisorWindowId = 23070;
constexpr int32_t kAdvisorButtonId = 23071;

enum class AdvisorLayout {
    kStandard,
    kFirstReport,
    kFanfare,
    kCloseHelp,
    kIdleHint,
    kWelcome,
    kMarch,
    kVictory,
    kFinalVictory,
    kTutorialStep,
    kClosing,
    kMissing,
};

AdvisorLayout AdvisorLayoutOf(int message);
// The first-showing hint key of a message, or null.
const char* AdvisorHintKey(int message);
// Builds the window of message n (the rules already allowed it, the
// message is not yet marked shown). False when no window could be made.
bool BuildAdvisorWindow(int message);
// The open advisor window, or null.
Window* FindAdvisorWindow();
// Once per frame of the map screen.
void StepIdleHints();
int32_t IdleHintCounter();
void ResetIdleHints();
// The message numbers of the idle hints, in the order they are offered.
constexpr int kIdleHintCount = 16;
extern const int kIdleHintOrder[kIdleHintCount];
// The closing routines of the windows (user callbacks).
int OnVictoryWindowClosed(Window* window, int event);
int OnLastVictoryWindowClosed(Window* window, int event);
int OnMarchWindowClosed(Window* window, int event);
int OnEndGameWindowClosed(Window* window, int event);
int OnFirstReportClosed(Window* window, int event);

}  // namespace vantor
