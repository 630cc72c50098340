/*
 * Lists the components the program starts, each with a required flag, a start and a stop function
 * and an optional failure text. Options, CD ROM and Sound carry flag 0, the other rows 1. Data
 * Library, Mouse and Screen have a text of their own for a failed start; the rest hold null.
 */
#include "gameflow/startup_table.hpp"

#include "base/cdrom.hpp"
#include "base/data_library.hpp"
#include "base/debug.hpp"
#include "base/display_objects.hpp"
#include "base/font.hpp"
#include "base/input.hpp"
#include "base/memory.hpp"
#include "base/options.hpp"
#include "base/screen.hpp"
#include "base/sprite_bank.hpp"
#include "base/string_table.hpp"
#include "gameflow/net/network.hpp"
#include "gameflow/net/player_table.hpp"
#include "gameflow/screen_states.hpp"
#include "media/sound/sound_startup.hpp"

namespace vantor {
namespace {

// Walked in this order; stopped in the reverse order.
const StartupEntry kStartupTable[kStartupRows] = {
    {"Debug", 1, DebugInit, DebugShutdown, nullptr},
    {"Memory", 1, MemoryInit, MemoryShutdown, nullptr},
    {"Options", 0, OptionsInit, OptionsShutdown, nullptr},
    {"CD ROM", 0, CdRomInit, CdRomShutdown, nullptr},
    {"Data Library", 1, DataLibraryInit, DataLibraryShutdown, "Data files not found\n"},
    {"Network", 1, NetworkInit, NetworkShutdown, nullptr},
    {"Mouse", 1, MouseInit, MouseShutdown, "You need a Mouse\n"},
    {"Sound", 0, SoundInit, SoundShutdown, nullptr},
    {"Strings", 1, StringsInit, StringsShutdown, nullptr},
    {"Players", 1, PlayersInit, PlayersShutdown, nullptr},
    {"Sprites", 1, SpritesInit, SpritesShutdown, nullptr},
    {"VM Test", 1, VMTestInit, VMTestShutdown, nullptr},
    {"Objects", 1, ObjectsInit, ObjectsShutdown, nullptr},
    {"Font", 1, FontInit, FontShutdown, nullptr},
    {"Screen", 1, ScreenInit, ScreenShutdown, "You need a VESA compatable SVGA display\n"},
    {"Game", 1, GameInit, GameShutdown, nullptr},
};

}  // namespace

// The span points into a constant array that lives as long as the program, so callers may keep it
// without copying. A new row needs kStartupRows and the order test changed with it.
std::span<const StartupEntry> GameStartupTable() {
    return kStartupTable;
}

}  // namespace vantor
