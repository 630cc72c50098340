#include "gameflow/screen_states.hpp"

#include "base/input.hpp"
#include "base/startup.hpp"
#include "base/text.hpp"
#include "gameflow/dispatch.hpp"
#include "gameflow/heartbeat.hpp"
#include "gameflow/presets.hpp"
#include "gameflow/random.hpp"
#include "objects/game_data.hpp"
#include "platform/events.hpp"
#include "platform/video.hpp"
#include "rules/tutorial.hpp"
#include "screens/advisor.hpp"

namespace vantor {
namespace {
bool g_no_governor = false;
}  // namespace

// Until the screen states are built, the row seeds the random generators,
// makes the game-data object (which loads the type tables) and builds the
// new-game presets.
int GameInit() {
    ResetRandom();
    CreateGameData();
    SetUpGamePresets();
    ClearAdvisorFlags();
    LoadTutorialFile();
    return 0;
}

int GameShutdown() {
    SaveTutorialFile();
    DestroyGameData();
    return 0;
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
