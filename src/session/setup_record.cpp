/*
 * Carries a game's set-up data between three forms: the GameSetupRecord, its packed byte layout
 * and the live GameData. Encode and Decode convert to and from bytes, Build and Apply to and from
 * GameData. Other functions edit a record's players or decide which of two records of one game is
 * further on. Shared state is the current game, held as a copy, and one pending notice about
 * differing checksums, which CompareSetupRecords raises and ShowCrcMismatch consumes.
 */
#include "session/setup_record.hpp"

#include <cstring>

#include "base/bytes.hpp"
#include "base/debug.hpp"
#include "base/guard.hpp"
#include "base/startup.hpp"
#include "base/string_table.hpp"
#include "objects/game_data.hpp"
#include "rules/players.hpp"
#include "session/game_files.hpp"
#include "session/known_games.hpp"

namespace vantor {
namespace {

// Offsets of the record's file form.
constexpr size_t kNameOffset = 0;
// The fields are packed without padding, so many numbers sit at odd offsets and go through the
// Load and Store helpers. A changed width moves everything after it: gameOver at 47 takes two
// bytes, hence version at 49.
constexpr size_t kOriginOffset = 31;
constexpr size_t kGameIdOffset = 35;
constexpr size_t kTurnOffset = 39;
constexpr size_t kCrcOffset = 43;
constexpr size_t kGameOverOffset = 47;
constexpr size_t kVersionOffset = 49;
constexpr size_t kSettingsOffset = 53;
constexpr size_t kCountOffset = 105;
constexpr size_t kSlotsOffset = 109;
constexpr size_t kNameField = 31;

// Offsets inside one slot.
constexpr size_t kSlotValue = 31;
constexpr size_t kSlotIndex = 35;
constexpr size_t kSlotTurnState = 36;
constexpr size_t kSlotNationality = 37;
constexpr size_t kSlotController = 38;
constexpr size_t kSlotAttributes = 39;
constexpr size_t kSlotTraits = 43;
constexpr size_t kSlotZoom = 51;
constexpr size_t kSlotViewX = 55;
constexpr size_t kSlotViewY = 57;

constexpr int kNationalities = 9;

// g_current holds a game only while this is set; its readers test the flag first.
bool g_have_current = false;
GameSetupRecord g_current;

// One disagreement is kept at a time: CompareSetupRecords fills it while kind is 0, and
// ClearPendingCrcMismatch makes room for the next.
struct CrcNotice {
    int kind = 0;  // 0 none, 1 this machine keeps its copy, 2 it gives it up
    int32_t gameId = 0;
    bool shown = false;
};
CrcNotice g_notice;

// Its output serves the file form and also the byte comparison in CompareSetupRecords. Bytes
// behind the name's terminator are copied as they stand and count in that comparison, so names
// need a cleared tail, as CopyName gives them.
void EncodeSlot(const PlayerSlot& slot, uint8_t* out) {
    std::memset(out, 0, kPlayerSlotSize);
    std::memcpy(out, slot.name, kNameField);
    out[kNameField - 1] = 0;
    StoreS32(out + kSlotValue, slot.value);
    out[kSlotIndex] = slot.slotIndex;
    out[kSlotTurnState] = slot.turnState;
    out[kSlotNationality] = slot.nationality;
    out[kSlotController] = slot.controller;
    for (int i = 0; i < 4; ++i)
        out[kSlotAttributes + i] = static_cast<uint8_t>(slot.attributes[i]);
    std::memcpy(out + kSlotTraits, slot.traits, 8);
    StoreS32(out + kSlotZoom, slot.mapZoom);
    StoreS16(out + kSlotViewX, slot.viewX);
    StoreS16(out + kSlotViewY, slot.viewY);
}

void DecodeSlot(const uint8_t* in, PlayerSlot* slot) {
    std::memcpy(slot->name, in, kNameField);
    // The input may fill all 31 bytes, so the terminator is forced.
    slot->name[kNameField - 1] = 0;
    slot->value = LoadS32(in + kSlotValue);
    slot->slotIndex = in[kSlotIndex];
    slot->turnState = in[kSlotTurnState];
    slot->nationality = in[kSlotNationality];
    slot->controller = in[kSlotController];
    for (int i = 0; i < 4; ++i)
        slot->attributes[i] = static_cast<int8_t>(in[kSlotAttributes + i]);
    std::memcpy(slot->traits, in + kSlotTraits, 8);
    slot->mapZoom = LoadS32(in + kSlotZoom);
    slot->viewX = LoadS16(in + kSlotViewX);
    slot->viewY = LoadS16(in + kSlotViewY);
}

// At most 30 characters and the terminator; the rest of the field cleared.
void CopyName(char* to, const char* from) {
    std::memset(to, 0, kNameField);
    if (from != nullptr) std::memcpy(to, from, strnlen(from, kNameField - 1));
}

// The player count held to the record's room.
int SlotsInUse(const GameSetupRecord& record) {
    // A count of -2 is used as 0 and one that is too large as kSetupSlots. The record is not
    // corrected, so each call counts the anomaly again.
    if (record.playerCount < 0 || record.playerCount > kSetupSlots) {
        CountAnomaly();
        return record.playerCount < 0 ? 0 : kSetupSlots;
    }
    return record.playerCount;
}

// Placeholder until the game-deletion routine of the set-up screens is
// built: the game's files, its known-games entry and the deletion message
// stay; only the request is noted by the caller.
void DeleteGame(int32_t /*game_id*/) {}

// Placeholder until the file transfer is built: no transfer ever runs.
bool FileTransferRunning() {
    return false;
}

}  // namespace

// Unused slots are written too, so the size and each field's position are the same for any player
// count.
void EncodeSetupRecord(const GameSetupRecord& record, uint8_t out[kSetupRecordSize]) {
    std::memset(out, 0, kSetupRecordSize);
    std::memcpy(out + kNameOffset, record.name, kNameField);
    out[kNameOffset + kNameField - 1] = 0;
    StoreS32(out + kOriginOffset, record.originNode);
    StoreS32(out + kGameIdOffset, record.gameId);
    StoreS32(out + kTurnOffset, record.turn);
    StoreS32(out + kCrcOffset, record.stateCrc);
    StoreS16(out + kGameOverOffset, record.gameOver);
    StoreS32(out + kVersionOffset, record.version);
    EncodeGameSettings(record.settings, out + kSettingsOffset);
    StoreS32(out + kCountOffset, record.playerCount);
    for (int i = 0; i < kSetupSlots; ++i)
        EncodeSlot(record.slots[i], out + kSlotsOffset + i * kPlayerSlotSize);
}

bool DecodeSetupRecord(const uint8_t in[kSetupRecordSize], GameSetupRecord* record) {
    if (record == nullptr) return false;
    // Checked before anything is written: on false the caller's record is as it was.
    const int32_t count = LoadS32(in + kCountOffset);
    if (count < 0 || count > kSetupSlots) {
        CountAnomaly();
        return false;
    }
    GameSetupRecord decoded;
    std::memcpy(decoded.name, in + kNameOffset, kNameField);
    decoded.name[kNameField - 1] = 0;
    decoded.originNode = LoadS32(in + kOriginOffset);
    decoded.gameId = LoadS32(in + kGameIdOffset);
    decoded.turn = LoadS32(in + kTurnOffset);
    decoded.stateCrc = LoadS32(in + kCrcOffset);
    decoded.gameOver = LoadS16(in + kGameOverOffset);
    decoded.version = LoadS32(in + kVersionOffset);
    DecodeGameSettings(in + kSettingsOffset, kGameSettingsSize, &decoded.settings);
    decoded.playerCount = count;
    for (int i = 0; i < kSetupSlots; ++i)
        DecodeSlot(in + kSlotsOffset + i * kPlayerSlotSize, &decoded.slots[i]);
    *record = decoded;
    return true;
}

// Takes a snapshot of the live game, with the processed turn as its turn. Without a game the
// record ends up at its defaults, not at its former contents. originNode is not filled from
// GameData and keeps its default.
void BuildSetupRecord(GameSetupRecord* record) {
    if (record == nullptr) return;
    *record = GameSetupRecord{};
    GameData* game = GetGameData();
    if (game == nullptr) {
        CountAnomaly();
        return;
    }
    CopyName(record->name, game->GetGameName());
    record->gameId = game->GetGameId();
    if (const GameSettings* settings = game->GetGameSettings()) record->settings = *settings;
    record->turn = game->GetProcessedTurn();
    record->gameOver = static_cast<int16_t>(game->IsGameOver());
    record->stateCrc = game->GetStateCrc();
    record->version = game->GetGameVersion();
    int count = game->GetPlayerCount();
    if (count < 0 || count > kSetupSlots) {
        CountAnomaly();
        count = count < 0 ? 0 : kSetupSlots;
    }
    record->playerCount = count;
    for (int i = 0; i < count; ++i) {
        const PlayerEntry* entry = game->FindPlayer(i);
        // The slot keeps its defaults but still counts in playerCount, so later players stay at
        // their own index.
        if (entry == nullptr || entry->slotIndex != i) {
            CountAnomaly();
            continue;
        }
        PlayerSlot& slot = record->slots[i];
        CopyName(slot.name, entry->name);
        slot.value = entry->setupValue;
        slot.slotIndex = entry->slotIndex;
        slot.turnState = entry->turnState;
        slot.nationality = entry->nationType;
        slot.controller = entry->controllerType;
        std::memcpy(slot.attributes, entry->bonusPercents, 4);
        std::memcpy(slot.traits, entry->abilityKeys, 8);
        slot.mapZoom = entry->mapZoom;
        slot.viewX = entry->viewX;
        slot.viewY = entry->viewY;
    }
}

// Replaces the live game with the record. The reset has to come first, since all that follows is
// written into the emptied game. Turn and processed turn both get the record's one turn, which is
// the value BuildSetupRecord reads back.
void ApplySetupRecord(const GameSetupRecord& record) {
    GameData* game = GetGameData();
    if (game == nullptr) {
        CountAnomaly();
        return;
    }
    game->ResetGame();
    char name[kNameField];
    CopyName(name, record.name);
    game->SetGameName(name);
    game->SetGameId(record.gameId);
    game->SetGameSettings(record.settings);
    game->SetTurn(record.turn);
    game->SetProcessedTurn(record.turn);
    // Passes on the low byte only: 2 stays 2, while -1 would become 255.
    game->SetGameOver(record.gameOver & 0xFF);
    game->SetStateCrc(record.stateCrc);
    game->SetGameVersion(record.version);
    const int count = SlotsInUse(record);
    for (int i = 0; i < count; ++i) {
        const PlayerSlot& slot = record.slots[i];
        PlayerEntry entry;
        CopyName(entry.name, slot.name);
        entry.setupValue = slot.value;
        entry.slotIndex = slot.slotIndex;
        entry.turnState = slot.turnState;
        entry.nationType = slot.nationality;
        entry.controllerType = slot.controller;
        std::memcpy(entry.bonusPercents, slot.attributes, 4);
        std::memcpy(entry.abilityKeys, slot.traits, 8);
        entry.mapZoom = slot.mapZoom;
        entry.viewX = slot.viewX;
        entry.viewY = slot.viewY;
        game->AddPlayer(entry);
    }
}

// Returns 0 when the player was added and 1 when refused. Joining is possible on turn 0 only, and
// human_places is compared with all players: with 2 places a third is refused, even if one of the
// first two is a computer. The caller's slotIndex is replaced by the real position.
int AddPlayerSlot(GameSetupRecord* record, const PlayerSlot& slot) {
    if (record == nullptr || record->turn != 0 || record->playerCount < 0 ||
        record->playerCount >= kSetupSlots ||
        record->playerCount >= record->settings.human_places) {
        CountAnomaly();
        return 1;
    }
    const int index = record->playerCount++;
    record->slots[index] = slot;
    record->slots[index].slotIndex = static_cast<uint8_t>(index);
    record->slots[index].name[kNameField - 1] = 0;
    return 0;
}

int IsNationalityFree(int nationality) {
    if (!g_have_current) return 1;
    const int count = SlotsInUse(g_current);
    for (int i = 0; i < count; ++i)
        if (g_current.slots[i].nationality == nationality) return 0;
    return 1;
}

// A nationality out of range is counted and then named like nationality 0, so the key stays within
// its family.
const char* NationAdjective(int nationality) {
    if (nationality < 0 || nationality >= kNationalities) {
        CountAnomaly();
        nationality = 0;
    }
    return GetString(StringKey("SWN0") + static_cast<uint32_t>(nationality));
}

// Gives each nationality to one slot at most. The earliest slot keeps it, and the last one holding
// it moves to the lowest unused number: 0, 0, 1 becomes 0, 2, 1. A move only goes to an unused
// nationality, so it makes no new clash. Values of 9 and above are neither counted nor changed.
void ResolveNationClashes(GameSetupRecord* record) {
    if (record == nullptr) return;
    const int count = SlotsInUse(*record);
    int per_nation[kNationalities] = {};
    for (int i = 0; i < count; ++i)
        if (record->slots[i].nationality < kNationalities)
            ++per_nation[record->slots[i].nationality];
    for (int k = 0; k < kNationalities; ++k) {
        while (per_nation[k] > 1) {
            int free_nation = -1;
            for (int n = 0; n < kNationalities && free_nation < 0; ++n)
                if (per_nation[n] == 0) free_nation = n;
            // Seven slots never use up nine nationalities.
            if (free_nation < 0) return;
            // The search needs no lower bound: per_nation[k] is above 1, so a slot with
            // nationality k exists.
            int last = count - 1;
            while (record->slots[last].nationality != k)
                --last;
            record->slots[last].nationality = static_cast<uint8_t>(free_nation);
            --per_nation[k];
            ++per_nation[free_nation];
        }
    }
}

// Returns 0 to keep the known record, 1 when the received one is further on within the same turn,
// and 2 when its turn is later. The checksum matters only at equal turns, and the players only
// once the checksums agree as well.
int CompareSetupRecords(const GameSetupRecord& known, const GameSetupRecord& received) {
    if (known.gameId != received.gameId) {
        CountAnomaly();
        return 0;
    }
    if (known.turn > received.turn) return 0;
    if (known.turn < received.turn) return 2;
    if (known.stateCrc != received.stateCrc) {
        // Two machines hold different games under the same id and turn.
        if (!g_have_current || g_current.gameId != known.gameId) {
            CountAnomaly();
            return 0;
        }
        if (g_notice.kind == 0) {
            // The copy with the smaller checksum stays. The other machine compares the same two
            // values with the roles swapped, so one side gets 1 and the other 2. Both must compare
            // unsigned: -1 counts as the largest value here, not as less than 5.
            g_notice.kind =
                static_cast<uint32_t>(known.stateCrc) < static_cast<uint32_t>(received.stateCrc)
                    ? 1
                    : 2;
            g_notice.gameId = known.gameId;
            g_notice.shown = false;
        }
        return 0;
    }
    const int count = SlotsInUse(known);
    if (known.turn != 0) {
        if (known.playerCount != received.playerCount) FatalError(11, "Num Players");
        // One player who is waiting in the known record and has orders in the received one is
        // enough; the opposite case is not looked for.
        for (int i = 0; i < count; ++i)
            if (known.slots[i].turnState == kTurnStateWaiting &&
                received.slots[i].turnState == kTurnStateOrdersIn)
                return 1;
        return 0;
    }
    // The set-up phase: the record with more players, then the one whose
    // first player has its orders in, is the more advanced.
    if (received.playerCount < known.playerCount) return 0;
    if (received.playerCount > known.playerCount) return 1;
    const bool known_in = known.slots[0].turnState == kTurnStateOrdersIn;
    const bool received_in = received.slots[0].turnState == kTurnStateOrdersIn;
    if (received_in && !known_in) return 1;
    if (known_in && !received_in) return 0;
    for (int i = 0; i < count; ++i) {
        // The encoded form is compared because it has a fixed layout, whereas the structs may
        // contain padding bytes.
        uint8_t a[kPlayerSlotSize];
        uint8_t b[kPlayerSlotSize];
        EncodeSlot(known.slots[i], a);
        EncodeSlot(received.slots[i], b);
        const int order = std::memcmp(a, b, kPlayerSlotSize);
        if (order == 0) continue;
        // Only the last player may differ. The larger byte string then wins, so two machines
        // comparing the same pair settle on the same record. A difference in an earlier slot is
        // counted and the known record kept.
        if (i == count - 1) return order > 0 ? 1 : 0;
        CountAnomaly();
        return 0;
    }
    return 0;
}

// Placeholder until the notice window is built: the notice is taken as shown
// and confirmed at once, so the record of the case and the deletion of the
// mismatched copy happen as they would after "OK".
void ShowCrcMismatch() {
    if (g_notice.kind == 0 || g_notice.shown) return;
    g_notice.shown = true;
    // The window would read "STG1" (this machine is in the game) or "STG2",
    // then "STG3" (kind 2) or "STG4" (kind 1).
    BackupGameFiles("CRC", g_notice.gameId);
    CopyDebugLog("CRC");
    if (g_notice.kind == 2 && !FileTransferRunning()) DeleteGame(g_notice.gameId);
    ClearPendingCrcMismatch();
}

// The pointer may be null when only the kind is wanted; without a notice both kind and id are 0.
int GetPendingCrcMismatch(int32_t* game_id) {
    if (game_id != nullptr) *game_id = g_notice.gameId;
    return g_notice.kind;
}

void ClearPendingCrcMismatch() {
    g_notice = CrcNotice{};
}

// Points at the stored record itself, so writes through it change the current game, and a later
// SetCurrentGame replaces the contents behind the same pointer.
GameSetupRecord* GetCurrentGame() {
    return g_have_current ? &g_current : nullptr;
}

// Stores a copy, so the caller's record may go away afterwards; null clears the old data as well
// as the flag.
void SetCurrentGame(const GameSetupRecord* record) {
    g_have_current = record != nullptr;
    g_current = record != nullptr ? *record : GameSetupRecord{};
}

}  // namespace vantor
