// Small text helpers shared by the base library and the game.
#pragma once

namespace vantor {

// True when the two texts are equal but for the case of ASCII letters.
bool EqualsIgnoringCase(const char* a, const char* b);

}  // namespace vantor
