#include "gameflow/screen_states.hpp"

#include "base/startup.hpp"
#include "base/text.hpp"
#include "gameflow/random.hpp"
#include "objects/game_data.hpp"

namespace vantor {
namespace {
bool g_no_governor = false;
}  // namespace

// Until the screen states are built, the row seeds the random generators
// and makes the game-data object (which loads the type tables), nothing more.
int GameInit() {
    ResetRandom();
    CreateGameData();
    return 0;
}

int GameShutdown() {
    DestroyGameData();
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
