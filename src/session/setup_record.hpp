// The game set-up record: the 522-byte description of one game that every
// machine keeps and exchanges (the TGAM chunk of every turn file, the body of
// set-up message 0, the element of the known-games list). In memory a
// natural struct; EncodeSetupRecord/DecodeSetupRecord give the file form.
#pragma once

#include <cstddef>
#include <cstdint>

#include "rules/game_header.hpp"

namespace vantor {

constexpr size_t kSetupRecordSize = 522;
constexpr size_t kPlayerSlotSize = 59;
constexpr int kSetupSlots = 7;

struct PlayerSlot {
    char name[31] = {};
    int32_t value = 0;
    uint8_t slotIndex = 0;
    uint8_t turnState = 0;
    uint8_t nationality = 0;  // 0..8
    uint8_t controller = 0;   // 2 human, 3 computer
    int8_t attributes[4] = {};
    uint8_t traits[8] = {};
    int32_t mapZoom = 0;
    int16_t viewX = 0;
    int16_t viewY = 0;
};

struct GameSetupRecord {
    char name[31] = {};
    int32_t originNode = 0;
    int32_t gameId = 0;
    int32_t turn = 0;
    int32_t stateCrc = 0;
    int16_t gameOver = 0;  // 1 ended
    int32_t version = 0;
    GameSettings settings;
    int32_t playerCount = 0;  // 0..7
    PlayerSlot slots[kSetupSlots];
};

// Little-endian, every byte defined (slots beyond the count as they are in
// memory; BuildSetupRecord clears them).
void EncodeSetupRecord(const GameSetupRecord& record, uint8_t out[kSetupRecordSize]);
// Refuses (false, record untouched) a player count outside 0..7; texts are
// always terminated.
bool DecodeSetupRecord(const uint8_t in[kSetupRecordSize], GameSetupRecord* record);

// Fills the record from the game object.
void BuildSetupRecord(GameSetupRecord* record);
// Rebuilds the game object's header and player table from the record.
void ApplySetupRecord(const GameSetupRecord& record);
// 0, or 1 (counted) when the turn is not 0, seven players are there or the
// game's places are all taken.
int AddPlayerSlot(GameSetupRecord* record, const PlayerSlot& slot);
// 1 when no slot of the current record has nationality n (also without a
// current record).
int IsNationalityFree(int nationality);
// The text of "SWN0" + n for 0..8 (other values counted, as 0).
const char* NationAdjective(int nationality);
void ResolveNationClashes(GameSetupRecord* record);
// 0 keep the known record, 1 or 2 take the received one.
int CompareSetupRecords(const GameSetupRecord& known, const GameSetupRecord& received);
// Shows a pending checksum-mismatch notice once.
void ShowCrcMismatch();
// The pending notice: kind 0 none, 1 or 2; for tests.
int GetPendingCrcMismatch(int32_t* game_id);
void ClearPendingCrcMismatch();

// The record that names the game this machine is in, or null.
GameSetupRecord* GetCurrentGame();
// Makes a copy of the record the current one (null: none).
void SetCurrentGame(const GameSetupRecord* record);

}  // namespace vantor
