// This machine's own network player record: the state it announces, the
// game and slot it is in, its name and turn, and the version word.
#pragma once

#include <cstdint>

namespace vantor {

// Own states.
constexpr uint8_t kNetStateStarting = 0;
constexpr uint8_t kNetStateMenus = 1;
constexpr uint8_t kNetStateGivingOrders = 2;
constexpr uint8_t kNetStateWaitingInMenus = 3;
constexpr uint8_t kNetStateWaitingForTurn = 4;
constexpr uint8_t kNetStateProcessing = 5;
constexpr uint8_t kNetStateChoosingSides = 6;

constexpr uint8_t kNoNetSlot = 255;

struct NetPlayer {
    uint8_t state = kNetStateStarting;
    int32_t gameId = 0;
    uint8_t slot = kNoNetSlot;
    int32_t turn = 0;
    uint32_t version = 0;
    char name[31] = {};
};

NetPlayer& OwnNetPlayer();
void SetOwnNetState(int state);
// State, game and slot (the others stay).
void SetOwnGame(int state, int32_t game_id, int slot);
// The game, the slot's name and the slot.
void SetOwnGameAndName(int32_t game_id, const char* name, int slot);

// Services the network: messages in and out, peers joining and leaving
// (the keep-alive calls it). 0.
int NetService();

}  // namespace vantor
