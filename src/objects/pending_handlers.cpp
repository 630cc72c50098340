// Placeholder until the unit, colony, building, store, landmark and route
// rules are built: their command handlers do nothing and return 0.
#include <cstdint>

#include "objects/command_handlers.hpp"

namespace vantor {

// Gives the command handlers bodies that leave both arguments unread, so a command that reaches
// one changes no game state and its caller gets 0 whatever number or bytes it passed. The
// parameters are unnamed because nothing uses them, and a null pointer is therefore never
// followed. Each body is an ordinary external definition, so a real handler with the same name and
// signature has to replace it, or the link fails on a duplicate symbol.
int ApplyFoundColonyCommand(int, uint8_t*) {
    return 0;
}

int ApplyBuildCommand(int, uint8_t*) {
    return 0;
}

int ApplyBuildUnitCommand(int, uint8_t*) {
    return 0;
}

int ApplyRemoveThingCommand(int, uint8_t*) {
    return 0;
}

int ApplyMoveCommand(int, uint8_t*) {
    return 0;
}

int ApplyMoveStepCommand(int, uint8_t*) {
    return 0;
}

int ApplyUnitSyncCommand(int, uint8_t*) {
    return 0;
}

int ApplyIdCounterCommand(int, uint8_t*) {
    return 0;
}

int ApplyStoreStateCommand(int, uint8_t*) {
    return 0;
}

int ApplyCreateStoreCommand(int, uint8_t*) {
    return 0;
}

int ApplyUpgradeCommand(int, uint8_t*) {
    return 0;
}

int ApplyDemolishCommand(int, uint8_t*) {
    return 0;
}

int ApplyRenameLeaderCommand(int, uint8_t*) {
    return 0;
}

int ApplyAbandonColonyCommand(int, uint8_t*) {
    return 0;
}

int ApplyRenameUnitCommand(int, uint8_t*) {
    return 0;
}

int ApplyMapViewCommand(int, uint8_t*) {
    return 0;
}

int ApplyRecruitLeaderCommand(int, uint8_t*) {
    return 0;
}

int ApplyLeaderSkillsCommand(int, uint8_t*) {
    return 0;
}

int ApplyTrainingStateCommand(int, uint8_t*) {
    return 0;
}

int ApplyColonyFlag2Command(int, uint8_t*) {
    return 0;
}

int ApplyAutoManageCommand(int, uint8_t*) {
    return 0;
}

}  // namespace vantor
