// The handlers of the 48 command kinds. Each takes the mode (1 or 2) and the
// command's address in the buffer and returns an int the queue ignores. Each
// is defined by the module that owns the state it changes.
#pragma once

#include <cstdint>

#include "objects/tile_map.hpp"  // ApplyExploreCommand, kind 8

namespace vantor {

// The queue's own: kinds 0 and 9 count an anomaly, kind 37 does nothing
// (and answers 1; no part of the game issues it).
int ApplyCommand0(int mode, uint8_t* command);
int ApplyCommand9(int mode, uint8_t* command);
int ApplyCommand37(int mode, uint8_t* command);

// Units, colonies, buildings, stores, landmarks, routes (objects/); kind 8,
// exploring, is declared with the tile map.
int ApplyFoundColonyCommand(int mode, uint8_t* command);
int ApplyBuildCommand(int mode, uint8_t* command);
int ApplyBuildUnitCommand(int mode, uint8_t* command);
int ApplyRemoveThingCommand(int mode, uint8_t* command);
int ApplyMoveCommand(int mode, uint8_t* command);
int ApplyMoveStepCommand(int mode, uint8_t* command);
int ApplyUnitSyncCommand(int mode, uint8_t* command);
int ApplyIdCounterCommand(int mode, uint8_t* command);
int ApplyStoreStateCommand(int mode, uint8_t* command);
int ApplyCreateStoreCommand(int mode, uint8_t* command);
int ApplyUpgradeCommand(int mode, uint8_t* command);
int ApplyDemolishCommand(int mode, uint8_t* command);
int ApplyRenameLeaderCommand(int mode, uint8_t* command);
int ApplyNameLandmarkCommand(int mode, uint8_t* command);
int ApplyRouteCommand(int mode, uint8_t* command);
int ApplyAbandonColonyCommand(int mode, uint8_t* command);
int ApplyRenameUnitCommand(int mode, uint8_t* command);
int ApplyMapViewCommand(int mode, uint8_t* command);
int ApplyRecruitLeaderCommand(int mode, uint8_t* command);
int ApplyLeaderSkillsCommand(int mode, uint8_t* command);
int ApplyTrainingStateCommand(int mode, uint8_t* command);
int ApplyColonyFlag2Command(int mode, uint8_t* command);
int ApplyAutoManageCommand(int mode, uint8_t* command);

// Turn rules, players, trade, diplomacy, tutorial (rules/).
int ApplyTradeOrderCommand(int mode, uint8_t* command);
int ApplyTradeOrderUpdateCommand(int mode, uint8_t* command);
int ApplyProposalCommand(int mode, uint8_t* command);
int ApplyDriftFlagCommand(int mode, uint8_t* command);
int ApplyGoodsExchangeCommand(int mode, uint8_t* command);
int ApplyPayDemandCommand(int mode, uint8_t* command);
int ApplyMotherFlagCommand(int mode, uint8_t* command);
int ApplyTollPercentCommand(int mode, uint8_t* command);
int ApplyTurnTimeCommand(int mode, uint8_t* command);
int ApplyTutorialStateCommand(int mode, uint8_t* command);
int ApplyPlayerNameCommand(int mode, uint8_t* command);
int ApplyFederationCommand(int mode, uint8_t* command);
int ApplyAgreementAddCommand(int mode, uint8_t* command);
int ApplyAgreementCancelCommand(int mode, uint8_t* command);
int ApplyAgreementAnswerCommand(int mode, uint8_t* command);
// Espionage (rules/espionage.cpp).
int ApplySpyMissionCommand(int mode, uint8_t* command);

// Battles (battle/).
int ApplyAttackCommand(int mode, uint8_t* command);
int ApplyBattleResultCommand(int mode, uint8_t* command);
int ApplyCrownExpeditionCommand(int mode, uint8_t* command);
int ApplyRevealCommand(int mode, uint8_t* command);

// Computer players (ai/).
int ApplyAIStateCommand(int mode, uint8_t* command);

}  // namespace vantor
