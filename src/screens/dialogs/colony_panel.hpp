// The colony panel and its build choice.
#pragma once

#include <cstdint>

namespace vantor {

// Opens the build-choice popup of the open colony's panel.
void OpenBuildChoice();
// Brings the open colony's panel up to date.
void RefreshColonyPanel();
// The colony whose panel is open, or -1.
int32_t OpenColonyId();

}  // namespace vantor
