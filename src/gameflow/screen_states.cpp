#include "gameflow/screen_states.hpp"

#include "base/heartbeat.hpp"
#include "base/input.hpp"
#include "base/startup.hpp"
#include "base/text.hpp"
#include "gameflow/dispatch.hpp"
#include "platform/events.hpp"
#include "platform/video.hpp"
#include "session/game_model.hpp"

namespace vantor {
namespace {
bool g_no_governor = false;
}  // namespace

// Until the screen states are built, the row is the model's share: random
// generators, game data, presets and the tutorial state.
int GameInit() {
    return GameModelInit();
}

int GameShutdown() {
    return GameModelShutdown();
}

// Placeholder until the screen states are built: the start picture with the
// pointer; F12 saves a screenshot, Esc or closing the window ends the main
// loop. A headless run has nobody at its keyboard, so there the pass ends the
// loop once no key waits.
void Main() {
    ShowStartPicture();
    PollInput();
    Heartbeat("Main");
    if (!FrameGovernorOff()) {
        platform::WaitForRetrace();
    }
    if (platform::HeadlessEvents() && !platform::KeyWaiting()) {
        QuitRequested = 1;
    }
}

// Placeholder until the screen states are built: no screen is shown.
int GetScreenState() {
    return 0;
}

int ParseGameOption(const char* argument) {
    if (argument == nullptr) return 0;
    if (*argument == '/') ++argument;
    if (EqualsIgnoringCase(argument, "NOGOV")) g_no_governor = true;
    return 0;
}

bool FrameGovernorOff() {
    return g_no_governor;
}

void ResetGameOptions() {
    g_no_governor = false;
}

}  // namespace vantor
