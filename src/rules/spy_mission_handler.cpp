// Placeholder until the map screen's dialogs are built: their command handler
// does nothing and returns 0.
#include <cstdint>

#include "objects/command_handlers.hpp"

namespace vantor {

int ApplySpyMissionCommand(int, uint8_t*) {
    return 0;
}

}  // namespace vantor
