// The battle records of a turn: every land or colony battle waits in the
// list of 20 records between the end-of-turn step that files it and the
// battle phase of the same turn processing.
#pragma once

#include <cstddef>
#include <cstdint>

namespace vantor {

constexpr int kBattleListSize = 20;
constexpr int kBattleTroops = 40;
constexpr size_t kBattleRecordSize = 813;

constexpr uint32_t kBattleFree = 0;
constexpr uint32_t kBattlePending = 1;

struct BattleTroop {
    int32_t unitId = 0;  // -1 a generated troop
    uint8_t unitClass = 0;
    int8_t hitPoints = 0;
    int8_t damage = 0;
};

struct BattleSide {
    char description[60] = {};
    char name[30] = {};
    uint8_t plan = 0;
    uint8_t nationality = 0;
    uint8_t flagIndex = 0;
    uint8_t owner = 0;
    uint8_t leaderValue = 0;
    uint8_t resultFlags = 0;
    uint8_t troopCount = 0;
    int32_t strength = 0;
    int32_t thingId = 0;
    BattleTroop troops[kBattleTroops];
    uint8_t armyReady = 0;
    uint8_t control = 0;
    uint32_t peerNode = 0;
    int8_t leaderModifiers[10] = {};
};

struct BattleRecord {
    uint32_t state = kBattleFree;
    uint32_t battlefield = 0;
    int16_t rounds = 0;
    uint8_t battlefieldKind = 0;
    BattleSide sides[2];
};

struct BattleList {
    BattleRecord records[kBattleListSize];
};
BattleList& GetBattleList();
// Every record zeroed (state free).
void ClearBattleList();

}  // namespace vantor
