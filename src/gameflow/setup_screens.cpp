// Placeholder until the set-up screens are built: a return to the main menu
// is only counted.
#include "gameflow/setup_screens.hpp"

namespace vantor {
namespace {

int g_returns = 0;

}  // namespace

void ReturnToMainMenu(const char*) {
    ++g_returns;
}

int CountReturnsToMainMenu() {
    return g_returns;
}

const char* NoMenuMessage() {
    return nullptr;
}

}  // namespace vantor
