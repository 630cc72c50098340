// Unit-class levels: the thresholds, the level and point accessors, the
// end-of-turn investment step and game command 40.
#include "objects/unit_levels.hpp"

#include <algorithm>
#include <cstdint>

#include "base/bytes.hpp"
#include "base/guard.hpp"
#include "objects/building.hpp"
#include "objects/command_handlers.hpp"
#include "objects/command_queue.hpp"
#include "objects/game_data.hpp"
#include "objects/thing.hpp"
#include "objects/thing_pool.hpp"
#include "rules/players.hpp"

namespace vantor {
namespace {

constexpr int kPlayers = 7;
constexpr int kTableLevels = 10;  // levels 0..9 have their own threshold
constexpr int kFirstTrackClass = 3;
constexpr int kLastTrackClass = 5;

// Each entry is the price of one step, not a running total, because RaiseLevels subtracts it when
// the level rises. Going from level 0 to level 3 on a first track therefore takes 1000 + 3000 +
// 7000 = 11000 points. The 0 at index 0 is never charged, since the next level is at least 1.
constexpr int32_t kFirstTrackThresholds[kTableLevels] = {0,     1000,  3000,   7000,   15000,
                                                         30000, 60000, 120000, 240000, 480000};
constexpr int32_t kSecondTrackThresholds[kTableLevels] = {0,     500,   1500,  3500,   7500,
                                                          15000, 30000, 60000, 120000, 240000};
constexpr int32_t kLeaderThresholds[kTableLevels] = {0,     2000,  4000,   8000,   16000,
                                                     32000, 64000, 128000, 256000, 512000};

// Tracks index the arrays in the player's record directly, so the build stops if the two counts
// ever differ.
static_assert(kClassTracks == kClassLevelEntries);

// The levels and points live in the players' records (rules/players.hpp);
// callers check the player and the track first.
uint8_t& LevelRef(int player, int track) {
    // Returns a reference so that callers can change the level in place. The index is not checked
    // here; LevelOf and PointsOf are the readers that check it.
    return GetPlayerState(player)->classLevels[track];
}
int32_t& PointsRef(int player, int track) {
    return GetPlayerState(player)->classPoints[track];
}

bool IsPlayer(int player) {
    return player >= 0 && player < kPlayers;
}
bool IsTrack(int track) {
    return track >= 0 && track < kClassTracks;
}
bool IsTrackClass(int unit_class) {
    return unit_class >= kFirstTrackClass && unit_class <= kLastTrackClass;
}

// The reference-to-array parameter fixes the table size at compile time, so only n needs a check:
// 9 still reads the table, while 10 and -1 both give the flat cost.
int32_t TableThreshold(const int32_t (&table)[kTableLevels], int n) {
    return n >= 0 && n < kTableLevels ? table[n] : kLevelCostBeyondTable;
}

// The track a class belongs to on the first (second = false) or second
// track; -1 for a class outside both.
int TrackOf(int unit_class, bool second) {
    // Class 4 gives 4 - 3 = 1 on the first track and 1 + 3 = 4 on the second. The leader class
    // also gets -1 here, because its accessors use kLeaderTrack directly. The -1 needs no test by
    // the callers: it fails IsTrack, so LevelOf and PointsOf read it as 0.
    if (!IsTrackClass(unit_class)) return -1;
    return unit_class - kFirstTrackClass + (second ? 3 : 0);
}

// Out-of-range input gives 0 without counting an anomaly, unlike GetTrackLevel, so any class may
// be asked about.
int LevelOf(int player, int track) {
    return IsPlayer(player) && IsTrack(track) ? LevelRef(player, track) : 0;
}
int32_t PointsOf(int player, int track) {
    return IsPlayer(player) && IsTrack(track) ? PointsRef(player, track) : 0;
}

// The cost of the track's next level, by the current level.
int32_t NextCostOfTrack(int player, int track) {
    const int next = LevelOf(player, track) + 1;
    // The leader test has to come first, because track 6 would also pass the test for the second
    // tracks below.
    if (track == kLeaderTrack) return GetLeaderLevelThreshold(player, next);
    if (track >= 3) return GetClassLevelThresholdB(player, next);
    return GetClassLevelThresholdA(player, next);
}

// Raises the track's level while its points reach the next cost. The level
// stops at its highest value; the points then stay where they are.
void RaiseLevels(int player, int track) {
    // Stopping at 255 also keeps the increment of the 8-bit level from wrapping round to 0.
    while (LevelRef(player, track) < kMaxClassLevel) {
        // The cost is looked up anew on every pass because it changes with the level. With 10000
        // points at level 0 of track 1, the loop takes 1000 and then 3000, and stops at level 2
        // with 6000 left, short of the 7000 for level 3.
        const int32_t cost = NextCostOfTrack(player, track);
        // A cost of zero would let the level climb to its cap without using any points, so it ends
        // the loop.
        if (cost <= 0 || PointsRef(player, track) < cost) break;
        PointsRef(player, track) -= cost;
        ++LevelRef(player, track);
    }
}

// The sum is formed in 64 bits, since overflow of a signed 32-bit addition is undefined in C++.
// INT32_MAX - 10 plus 100 gives INT32_MAX.
int32_t SaturatingAdd(int32_t a, int32_t b) {
    return static_cast<int32_t>(
        std::clamp<int64_t>(static_cast<int64_t>(a) + b, INT32_MIN, INT32_MAX));
}

// The thing as a registered training building, or null.
TrainingBuilding* AsTrainingBuilding(Thing* thing) {
    // The kind, the building type and the C++ class must all agree. A TrainingBuilding object with
    // another buildingType is refused just as a plain Building is.
    if (thing == nullptr || thing->kind != kKindBuilding) return nullptr;
    auto* building = dynamic_cast<Building*>(thing);
    if (building == nullptr || building->buildingType != kAcademy) return nullptr;
    return dynamic_cast<TrainingBuilding*>(building);
}

// The commodity store of the building's colony, or null.
CommodityStore* ColonyStoreOf(const Building& building) {
    // Follows the building's container to the colony and the colony's storeId to the store. A
    // break at any link gives null.
    Thing* holder = LookupThing(building.containerId);
    if (holder == nullptr || holder->kind != kKindColony) return nullptr;
    auto* colony = dynamic_cast<Colony*>(holder);
    if (colony == nullptr) return nullptr;
    Thing* store = LookupThing(colony->storeId);
    if (store == nullptr || store->kind != kKindStore) return nullptr;
    return dynamic_cast<CommodityStore*>(store);
}

// Pays the building's tracks in order from the store, for its owner.
void PayTracks(TrainingBuilding* building, CommodityStore* store, int player) {
    // All tracks draw on the same gold, so the order decides who is paid when it runs short. A
    // track that cannot be paid does not stop the later, cheaper ones.
    for (int track = 0; track < kClassTracks; ++track) {
        uint8_t& state = building->investState[track];
        const int32_t amount = building->investAmount[track];
        if (state == kTrainingIdle) continue;
        // Idle is the highest valid state, so anything above it is unknown. Idle slots have
        // already been passed over, which is why a negative amount in one of them is neither
        // counted nor changed.
        if (state > kTrainingIdle || amount < 0) {
            // Nothing valid can be paid from this slot: it goes idle.
            CountAnomaly();
            state = kTrainingIdle;
            continue;
        }
        // There are no part payments. A shortage idles even an every-turn slot, which then stays
        // idle until a new state is set on the building.
        if (store->amounts[kGold] < amount) {
            state = kTrainingIdle;
            continue;
        }
        PointsRef(player, track) = SaturatingAdd(PointsRef(player, track), amount);
        // The amount is known to be between 0 and the gold in store, so the store cannot go
        // negative.
        store->amounts[kGold] -= amount;
        if (state == kTrainingPayOnce) state = kTrainingIdle;
        RaiseLevels(player, track);
    }
}

// The caller must have checked the record's size, since all slots are read. The amounts start at
// offset 15, so slot 2 is at 15 + 4 * 2 = 23; such offsets are not aligned for int32, hence
// LoadS32 instead of a pointer cast.
void DecodeState(const uint8_t* record, TrainingState* out) {
    for (int i = 0; i < kTrainingSlots; ++i) {
        out->states[i] = record[kTrainingStatesOffset + static_cast<size_t>(i)];
        out->amounts[i] = LoadS32(record + kTrainingAmountsOffset + 4 * static_cast<size_t>(i));
    }
}

}  // namespace

// The amounts are the last field, so their end must be the end of the record: 15 + 28 = 43 bytes.
static_assert(kTrainingAmountsOffset + 4 * kTrainingSlots == kCommandSizeTrainingState);
static_assert(kTrainingIdOffset == kCommandPayloadOffset);

// --- levels, thresholds, points ---

int GetClassLevelA(int player, int unit_class) {
    return LevelOf(player, TrackOf(unit_class, false));
}

int GetClassLevelB(int player, int unit_class) {
    return LevelOf(player, TrackOf(unit_class, true));
}

int GetLeaderClassLevel(int player, int unit_class) {
    return unit_class == kUnitClassLeader ? LevelOf(player, kLeaderTrack) : 0;
}

int32_t GetClassLevelThresholdA(int, int n) {
    return TableThreshold(kFirstTrackThresholds, n);
}

int32_t GetClassLevelThresholdB(int player, int n) {
    const int32_t threshold = TableThreshold(kSecondTrackThresholds, n);
    // The halving rounds down and also covers the flat cost beyond the table: 999999 / 2 = 499999.
    return FindPlayerAbility(player, kHalvedSecondTrackAbility) != -1 ? threshold / 2 : threshold;
}

int32_t GetLeaderLevelThreshold(int, int n) {
    return TableThreshold(kLeaderThresholds, n);
}

int32_t GetNextClassLevelCostA(int player, int unit_class) {
    // A class outside the track reads as level 0, so the answer is then the cost of level 1, not
    // 0.
    return GetClassLevelThresholdA(player, GetClassLevelA(player, unit_class) + 1);
}

int32_t GetNextClassLevelCostB(int player, int unit_class) {
    return GetClassLevelThresholdB(player, GetClassLevelB(player, unit_class) + 1);
}

int32_t GetNextLeaderLevelCost(int player, int unit_class) {
    return GetLeaderLevelThreshold(player, GetLeaderClassLevel(player, unit_class) + 1);
}

int32_t GetClassPointsA(int player, int unit_class) {
    return PointsOf(player, TrackOf(unit_class, false));
}

int32_t GetClassPointsB(int player, int unit_class) {
    return PointsOf(player, TrackOf(unit_class, true));
}

int32_t GetLeaderClassPoints(int player, int unit_class) {
    return unit_class == kUnitClassLeader ? PointsOf(player, kLeaderTrack) : 0;
}

int GetTrackLevel(int player, int track) {
    if (!IsPlayer(player) || !IsTrack(track)) {
        CountAnomaly();
        return 0;
    }
    return LevelRef(player, track);
}

int32_t GetTrackPoints(int player, int track) {
    if (!IsPlayer(player) || !IsTrack(track)) {
        CountAnomaly();
        return 0;
    }
    return PointsRef(player, track);
}

void SetTrackLevel(int player, int track, int level) {
    if (!IsPlayer(player) || !IsTrack(track)) {
        CountAnomaly();
        return;
    }
    // Clamping comes before the narrowing cast; a level of 1000 would otherwise wrap to 232
    // instead of becoming 255.
    LevelRef(player, track) = static_cast<uint8_t>(std::clamp(level, 0, kMaxClassLevel));
}

void SetTrackPoints(int player, int track, int32_t points) {
    if (!IsPlayer(player) || !IsTrack(track)) {
        CountAnomaly();
        return;
    }
    // Points set here do not raise the level by themselves, even above the next cost. That happens
    // at the next payment into the track.
    PointsRef(player, track) = std::max<int32_t>(points, 0);
}

void ResetClassLevels() {
    for (int p = 0; p < kPlayers; ++p) {
        for (int t = 0; t < kClassTracks; ++t) {
            LevelRef(p, t) = 0;
            PointsRef(p, t) = 0;
        }
    }
}

// --- the end-of-turn step ---

void ProcessTrainingBuildings() {
    ThingListEntry* list = GetThingList();
    if (list == nullptr) return;
    // Buildings of one owner add to the same points, and those in one colony share its gold, so
    // the earlier entry in the list is served first.
    for (int i = 0; i < GetThingCount(); ++i) {
        if (list[i].id == kThingHole || list[i].thing == nullptr) continue;
        Thing* thing = list[i].thing;
        if (thing->kind != kKindBuilding) continue;
        auto* building = dynamic_cast<Building*>(thing);
        if (building == nullptr || building->buildingType != kAcademy) continue;
        auto* training = dynamic_cast<TrainingBuilding*>(building);
        CommodityStore* store = training != nullptr ? ColonyStoreOf(*training) : nullptr;
        // A failed cast leaves the store null as well, so the first test shields the read of the
        // owner. An academy without a colony store is counted, whereas other things are passed
        // over silently.
        if (store == nullptr || !IsPlayer(training->owner)) {
            CountAnomaly();
            continue;
        }
        PayTracks(training, store, training->owner);
    }
}

// --- the investment state and command 40 ---

bool GetTrainingState(int32_t building_id, TrainingState* out) {
    TrainingBuilding* building = AsTrainingBuilding(LookupThing(building_id));
    if (building == nullptr || out == nullptr) return false;
    for (int i = 0; i < kTrainingSlots; ++i) {
        out->states[i] = building->investState[i];
        out->amounts[i] = building->investAmount[i];
    }
    return true;
}

bool IsValidTrainingState(const TrainingState& state) {
    for (int i = 0; i < kTrainingSlots; ++i) {
        // The states are unsigned and need only an upper bound. Amounts are checked in idle slots
        // too.
        if (state.states[i] > kTrainingIdle || state.amounts[i] < 0) return false;
    }
    return true;
}

// Both modes: the record's state replaces the building's when the building
// is a training building of the issuer and every state and amount is in
// range; anything else is skipped and counted.
int ApplyTrainingStateCommand(int, uint8_t* command) {
    uint8_t record[kCommandSizeTrainingState];
    // The size is checked before the copy, which reads that many bytes. Every path returns 0, so a
    // refusal shows only in the anomaly count.
    if (command == nullptr || GetCommandSize(command) != kCommandSizeTrainingState) {
        CountAnomaly();
        return 0;
    }
    std::copy(command, command + kCommandSizeTrainingState, record);
    TrainingBuilding* building =
        AsTrainingBuilding(LookupThing(LoadS32(record + kTrainingIdOffset)));
    TrainingState state;
    DecodeState(record, &state);
    // All checks are finished before the first write, so a refused record leaves the building
    // exactly as it was. The issuer is the player named in the record.
    if (building == nullptr || building->owner != GetCommandPlayer(record) ||
        !IsValidTrainingState(state)) {
        CountAnomaly();
        return 0;
    }
    for (int i = 0; i < kTrainingSlots; ++i) {
        building->investState[i] = state.states[i];
        building->investAmount[i] = state.amounts[i];
    }
    return 0;
}

int GameData::SendTrainingStateCommand(int player, int32_t building_id,
                                       const TrainingState& state) {
    // Applies the same rules as the handler before anything is queued, but reports a refusal to
    // the caller as 1.
    TrainingBuilding* building = AsTrainingBuilding(LookupThing(building_id));
    if (building == nullptr || building->owner != player || !IsValidTrainingState(state)) {
        CountAnomaly();
        return 1;
    }
    // The search goes by building id, so pending records for other buildings stay. The replacement
    // is appended, which puts it behind them in the queue.
    if (uint8_t* pending =
            FindQueuedCommand(kCommandTrainingState, kTrainingIdOffset, building_id)) {
        // Only the latest state of a turn stays queued.
        CountAnomaly();
        DeleteCommand(pending);
    }
    CommandBuilder builder(kCommandTrainingState, player);
    builder.S32(kTrainingIdOffset, building_id);
    for (int i = 0; i < kTrainingSlots; ++i) {
        builder.U8(kTrainingStatesOffset + static_cast<size_t>(i), state.states[i]);
        builder.S32(kTrainingAmountsOffset + 4 * static_cast<size_t>(i), state.amounts[i]);
    }
    if (!builder.ok() || AppendCommand(builder.data()) != 0) return 1;
    return 0;
}

}  // namespace vantor
