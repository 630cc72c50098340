// The game commands that create and change colonies, native villages,
// buildings and commodity stores (kinds 1, 2, 11, 12, 13, 14, 29, 42 and 47),
// their record layouts, and the senders that issue them. The handlers are
// declared with the others in command_handlers.hpp; the requests that are
// GameData methods are declared in game_data.hpp.
//
// What every machine must show at once (a new colony, a new building, a
// payment) happens in mode 1; what completes at the turn's end (an upgrade,
// a demolition, the founding unit leaving the game) happens in mode 2.
// Every handler checks, the same way on every machine, that the ids it
// names exist and are of the expected kind, that the issuer owns what it
// changes and that values are in range; a command that fails is skipped and
// counted, so it is skipped alike everywhere.
#pragma once

#include <cstddef>
#include <cstdint>

namespace vantor {

// Command 1, found a colony or a native village.
constexpr size_t kFoundNameOffset = 4;  // char[30], NUL-terminated
constexpr size_t kFoundColonyIdOffset = 34;
constexpr size_t kFoundStoreIdOffset = 38;
constexpr size_t kFoundUnitIdOffset = 42;
constexpr size_t kFoundMovesOffset = 46;
constexpr size_t kFoundXOffset = 50;  // uint16 map units
constexpr size_t kFoundYOffset = 52;

// Command 2, place a building.
constexpr size_t kBuildColonyIdOffset = 4;
constexpr size_t kBuildTypeOffset = 8;  // int16
constexpr size_t kBuildBuildingIdOffset = 10;
constexpr size_t kBuildXOffset = 14;  // uint16 map units of the corner
constexpr size_t kBuildYOffset = 16;

// Command 11, set a store's state.
constexpr size_t kStoreStateIdOffset = 4;
constexpr size_t kStoreStateContainerOffset = 8;
constexpr size_t kStoreStateXOffset = 12;
constexpr size_t kStoreStateYOffset = 14;
constexpr size_t kStoreStateOwnerOffset = 16;
constexpr size_t kStoreStateAmountsOffset = 17;  // five uint16

// Command 12, create a store (the player byte is the owner).
constexpr size_t kCreateStoreIdOffset = 4;
constexpr size_t kCreateStoreContainerOffset = 8;
constexpr size_t kCreateStoreXOffset = 12;  // int16
constexpr size_t kCreateStoreYOffset = 14;
constexpr size_t kCreateStoreAmountsOffset = 16;  // five uint16

// Commands 13 (upgrade: + the new level), 14 (demolish), 29 (abandon), 42
// and 47 (+ an on/off byte): the building or colony id at +4.
constexpr size_t kTargetIdOffset = 4;
constexpr size_t kUpgradeLevelOffset = 8;
constexpr size_t kColonyFlagValueOffset = 8;

// colonyFlags bits.
constexpr uint8_t kColonySurplusScoring = 0x02;
constexpr uint8_t kColonyManagementChosen = 0x04;
constexpr uint8_t kColonyAutoManaged = 0x08;

// The highest level a building reaches, and the highest for a player of the
// native nation type.
constexpr int kMaxBuildingLevel = 4;
constexpr int kMaxNativeBuildingLevel = 2;

// Undoes a colony founded in the current turn: units back on the map,
// buildings destroyed with their full costs back in the store and their
// commands 2 withdrawn, the store back inside the founding unit with its
// moves restored, commands 1 and 29 withdrawn, the colony destroyed. 2 when
// dissolved; 0 when the colony has a level (nothing happens) or is not a
// colony (counted); -1 (counted) when a pending command it needs is
// missing, what was undone before staying undone.
int AbandonColony(int32_t colony_id);

// Withdraws the construction of a building placed this turn: its queued
// command 2 is deleted and what that command's mode-1 run did is undone
// (the type's level-1 cost back in the colony's store, the level-1 labor
// figures taken off the colony, the footprint freed, the building
// destroyed). 0 when withdrawn; -1 (counted) when the id is no building
// under construction or it has no queued command 2.
int CancelQueuedConstruction(int32_t building_id);

// Appends command 11 built from the store (owner, container, position,
// amounts held to 0..65535). 0, or -1 when the id is not a commodity store
// or the append failed.
int SendStoreStateCommand(int32_t store_id);

}  // namespace vantor
