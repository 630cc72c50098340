// Placeholder until the colony manager is built: it never acts.
#include "rules/colony_manager.hpp"

namespace vantor {

int Autocolony(std::string*, Colony*, AiNode*, AiNode*, int32_t*,
               int32_t (*)[kManagerRequestLevels], int) {
    return 0;
}

}  // namespace vantor
