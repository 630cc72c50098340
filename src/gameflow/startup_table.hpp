// The game's start-up table: every long-lived component, in the order the
// program brings them up.
#pragma once

#include <span>

#include "base/startup.hpp"

namespace vantor {

std::span<const StartupEntry> GameStartupTable();

}  // namespace vantor
