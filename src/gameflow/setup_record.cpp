// Placeholder until the set-up record is built: the settings of the running
// game, with middle values until a game is set up.
#include "gameflow/setup_record.hpp"

namespace vantor {
namespace {
GameSettings g_settings;
}  // namespace

GameSettings& GetGameSettings() {
    return g_settings;
}

}  // namespace vantor
