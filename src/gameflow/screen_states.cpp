#include "gameflow/screen_states.hpp"

#include "base/startup.hpp"
#include "base/text.hpp"

namespace vantor {
namespace {
bool g_no_governor = false;
}  // namespace

// Placeholder until the game flow is built: the row succeeds without
// creating a game.
int GameInit() {
    return 0;
}

int GameShutdown() {
    return 0;
}

// Placeholder until the screen states are built: with no screen to show, the
// first pass ends the main loop.
void Main() {
    QuitRequested = 1;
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
