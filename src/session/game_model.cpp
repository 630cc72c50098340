#include "session/game_model.hpp"

#include "base/random.hpp"
#include "objects/game_data.hpp"
#include "rules/advisor_flags.hpp"
#include "rules/tutorial.hpp"
#include "session/presets.hpp"

namespace vantor {

int GameModelInit() {
    ResetRandom();
    CreateGameData();
    SetUpGamePresets();
    ClearAdvisorFlags();
    LoadTutorialFile();
    return 0;
}

int GameModelShutdown() {
    SaveTutorialFile();
    DestroyGameData();
    return 0;
}

}  // namespace vantor
