// The colony manager run for one colony outside the computer players' turn.
#include "ai/computer_players.hpp"
#include "objects/thing_kinds.hpp"
#include "objects/thing_pool.hpp"
#include "rules/colony_manager.hpp"

namespace vantor {

// A colony under automatic management, run through the manager with no
// situation nodes and no requests until it has nothing more to do (at most
// kManagerPassLimit passes). Its reason text is dropped.
void RunAutocolony(int32_t colony_id) {
    Colony* colony = AsColony(LookupThing(colony_id));
    if (colony == nullptr) return;
    RunColonyManager(colony, nullptr, nullptr, nullptr, nullptr);
}

}  // namespace vantor
