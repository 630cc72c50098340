// The diplomacy screen.
#pragma once

#include <cstdint>

namespace vantor {

// Opens the diplomacy screen of the local player.
void OpenDiplomacyScreen();

}  // namespace vantor
