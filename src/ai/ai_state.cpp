// Placeholder until the computer players are built: they keep no state, so
// their saved-game section is empty and their colony step does nothing.
#include "ai/computer_players.hpp"

namespace vantor {

void ResetAI() {}
void RunAutocolony(int32_t) {}
int WriteAIState(ByteWriter&) {
    return 0;
}
int ReadAIState(ByteReader&) {
    return 0;
}

}  // namespace vantor
