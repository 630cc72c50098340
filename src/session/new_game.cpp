/*
 * Builds a new game as a state machine: each gameInit call runs the step held in g_step, and map
 * generation stays on its step until the generator reports that it is done. Seeding comes first,
 * the landmark searches follow the finished map, and the last step sets up the players, villages,
 * diplomacy and computer players in one call. ResetGameInit must run before each build, because
 * g_step keeps its end value after a finished one.
 */
#include "session/new_game.hpp"

#include <cstdint>

#include "ai/computer_players.hpp"
#include "base/bytes.hpp"
#include "base/guard.hpp"
#include "base/heartbeat.hpp"
#include "base/int_sqrt.hpp"
#include "base/random.hpp"
#include "base/startup.hpp"
#include "base/string_table.hpp"
#include "objects/commodity_store.hpp"
#include "objects/current_player.hpp"
#include "objects/game_data.hpp"
#include "objects/landmarks.hpp"
#include "objects/player_notices.hpp"
#include "objects/thing.hpp"
#include "rules/advisor_flags.hpp"
#include "rules/diplomacy.hpp"
#include "rules/game_header.hpp"
#include "rules/players.hpp"
#include "rules/trade_orders.hpp"
#include "session/setup_record.hpp"
#include "session/status_text.hpp"

namespace vantor {
namespace {

// 0 to 6 name the step to run next; 7 means the game is built.
int g_step = 0;

constexpr int kNationalities = 9;
// Indexed by nationality. Entries 5 and 8 both hold 6, so a flag index does not identify one
// nationality.
constexpr uint8_t kFlagIndex[kNationalities] = {3, 2, 9, 5, 0, 6, 7, 10, 6};
constexpr uint8_t kShiftedFlagIndex = 7;
constexpr int kExploreRadius = 4;
constexpr int32_t kMapUnitsPerTile = 128;
constexpr int kNoBuilding = -1;
constexpr int32_t kNoContainer = -1;

void ShowStatus(uint32_t key) {
    SetStatusText(GetString(key));
}

// The entry of slot i among the table's entries, or null.
const PlayerEntry* EntryOfSlot(int slot) {
    // Entries need not stand in slot order, so the slot number is searched for and not used as an
    // index.
    const PlayerTable& table = GetPlayerTable();
    for (int i = 0; i < table.count && i < kPlayerSlots; ++i)
        if (table.entries[i].slotIndex == slot) return &table.entries[i];
    return nullptr;
}

// x fills the low 16 bits and y the high 16. Going through uint16_t keeps the sign bits of a
// negative x out of y's half: x = 256 and y = 128 give 0x00800100, x = -1 and y = 2 give
// 0x0002FFFF.
uint32_t PackPosition(int32_t x, int32_t y) {
    return static_cast<uint32_t>(static_cast<uint16_t>(x)) |
           (static_cast<uint32_t>(static_cast<uint16_t>(y)) << 16);
}

// Builds one unit of the starting force directly (the results are not
// needed: a unit that cannot be made only leaves the force smaller).
int32_t BuildUnit(GameData* game, int player, int unit_class, int level, uint32_t position,
                  int32_t container) {
    return game->RequestBuildUnit(2, nullptr, player, kNoBuilding, unit_class, level, position,
                                  container);
}

// Builds from the outside in, because the value returned for a carrier is the container argument
// of everything placed in it: the ship first, then the units aboard, then the members of each
// group. Moving a carrier's call below its contents would leave them without a container to name.
void CreateStartingForce(GameData* game, int player, uint8_t controller, int32_t x, int32_t y) {
    const uint32_t at = PackPosition(x, y);
    const int32_t game_type = GetGameSettings().game_type;
    if (game_type == 1 || game_type == 2) {
        const int32_t ship = BuildUnit(game, player, 0, 3, at, kNoContainer);
        // In type 1 only computer players get the wagon and its store; in type 2 every player
        // does.
        if (controller == kControllerComputer || game_type == 2) {
            const int32_t wagon = BuildUnit(game, player, 2, 1, at, ship);
            StoreInfo store;
            store.owner = player;
            // Ties the goods to the wagon just requested, so the wagon has to come first.
            store.containerId = wagon;
            store.x = static_cast<int16_t>(x);
            store.y = static_cast<int16_t>(y);
            store.amounts[kGold] = 100;
            store.amounts[kWoods] = 40;
            store.amounts[kCrops] = 10;
            game->SendCreateStoreCommand(2, store);
        }
        for (int i = 0; i < 3; ++i)
            BuildUnit(game, player, 1, 1, at, ship);
        const int32_t first = BuildUnit(game, player, 6, 2, at, ship);
        BuildUnit(game, player, 3, 2, at, first);
        BuildUnit(game, player, 3, 1, at, first);
        BuildUnit(game, player, 3, 1, at, first);
        BuildUnit(game, player, 5, 1, at, first);
        BuildUnit(game, player, 5, 1, at, first);
        const int32_t second = BuildUnit(game, player, 6, 2, at, ship);
        BuildUnit(game, player, 3, 2, at, second);
        BuildUnit(game, player, 3, 1, at, second);
        BuildUnit(game, player, 3, 1, at, second);
        return;
    }
    // Every other game type gets this force of eight units: the ship, three units aboard, and a
    // leader with three more.
    const int32_t ship = BuildUnit(game, player, 0, 1, at, kNoContainer);
    for (int i = 0; i < 3; ++i)
        BuildUnit(game, player, 1, 1, at, ship);
    const int32_t leader = BuildUnit(game, player, 6, 1, at, ship);
    BuildUnit(game, player, 3, 2, at, leader);
    BuildUnit(game, player, 3, 1, at, leader);
    BuildUnit(game, player, 3, 1, at, leader);
}

void ExploreAround(GameData* game, int player, int32_t x, int32_t y) {
    // Map units become tile numbers by whole division, so x = 700 lies in tile 5.
    const int32_t tx0 = x / kMapUnitsPerTile;
    const int32_t ty0 = y / kMapUnitsPerTile;
    for (int dx = -kExploreRadius; dx <= kExploreRadius; ++dx) {
        for (int dy = -kExploreRadius; dy <= kExploreRadius; ++dy) {
            const int32_t tx = tx0 + dx;
            const int32_t ty = ty0 + dy;
            // Tile numbers run from 1 to 255 here; a start near the border simply explores a
            // smaller area.
            if (tx < 1 || tx > 255 || ty < 1 || ty > 255) continue;
            // Cuts the square down to a disc using the whole-number root. Offset (3, 3) gives 18
            // and root 4, so it is explored; (4, 3) gives 25 and root 5, so it is not.
            if (IntSqrt(dx * dx + dy * dy) > kExploreRadius) continue;
            game->SetTileExplored(player, tx, ty);
        }
    }
}

// The order matters: old states and things are cleared before new ones are made, and start
// positions are chosen before the loop reads startX and startY for each slot.
void BuildPlayers(GameData* game) {
    InitPlayerStates();
    game->DestroyAllThings();
    ClearAdvisorFlags();
    game->ChooseStartPositions();
    GameVariables& vars = GetGameVariables();
    // Either of the two low bits is enough. The keys are read once, before the loop.
    const bool shifted = (Notices().HeldShiftKeys() & 0x03) != 0;
    const PlayerTable& table = GetPlayerTable();
    for (int i = 0; i < table.count && i < kPlayerSlots; ++i) {
        const PlayerEntry* entry = EntryOfSlot(i);
        // A slot without a table entry gets no flag, force or explored area.
        if (entry == nullptr) continue;
        vars.flagIndex[i] = static_cast<uint8_t>(NationFlagIndex(entry->nationType));
        // The override replaces the nation's index for slot 0 only, and only in local mode.
        if (i == 0 && GetGameSettings().mode == kGameModeLocal && shifted)
            vars.flagIndex[i] = kShiftedFlagIndex;
        const int32_t x = vars.startX[i];
        const int32_t y = vars.startY[i];
        CreateStartingForce(game, i, entry->controllerType, x, y);
        ExploreAround(game, i, x, y);
    }
    game->UpdateThingsAtTurnEnd();
    game->PlaceNativeVillages();
    ResetDiplomacy();
    ResetAI();
    for (int slot = 0; slot < kTradeOrderSlots; ++slot) {
        const uint8_t* order = GetTradeOrderSlot(slot);
        // This only checks that each order slot has partner reference -1 after the resets; a slot
        // that differs is counted and left as it is.
        if (order != nullptr && LoadS32(order + kOrderPartnerRefOffset) != -1) CountAnomaly();
    }
}

// One step; true when the game is built.
bool RunStep(GameData* game) {
    switch (g_step) {
        case 0: {
            Heartbeat("gameInit a");
            const GameSetupRecord* record = GetCurrentGame();
            // FatalError ends the process with code 15, so the record is not null below.
            if (record == nullptr) FatalError(15, "NULL CURRENTGAME IN INIT\n");
            // A map seed of 0 means the game id is the seed, so the same record still leads to the
            // same map: with seed 0 and id 0x600D, the generator starts from 0x600D.
            const int32_t seed =
                record->settings.map_seed != 0 ? record->settings.map_seed : game->GetGameId();
            SeedRandom(GetGameRandom(), static_cast<uint32_t>(seed));
            Heartbeat("gameInit b");
            game->ClearMap();
            Heartbeat("gameInit c");
            game->StartMapGeneration();
            ShowStatus(StringKey("GMS2"));
            Heartbeat("gameInit d");
            g_step = 1;
            return false;
        }
        case 1:
            // Zero means more work remains, so g_step stays at 1 and the next call continues the
            // map. The number of calls for a build therefore varies.
            if (game->StepMapGeneration() != 0) {
                ShowStatus(StringKey("GMS3"));
                g_step = 2;
            }
            return false;
        case 2:
            // Empties the table before the searches, so that landmarks of an earlier game are not
            // carried over.
            if (LandmarkTable* landmarks = GetLandmarkTable()) landmarks->count = 0;
            Heartbeat("Peaks 1");
            LandmarkTable::FindMountains();
            Heartbeat("Peaks 2");
            ShowStatus(StringKey("GMS4"));
            g_step = 3;
            return false;
        case 3:
            LandmarkTable::FindTerrainRegions();
            ShowStatus(StringKey("GMS5"));
            g_step = 4;
            return false;
        case 4:
            LandmarkTable::FindRivers();
            ShowStatus(StringKey("GMS6"));
            g_step = 5;
            return false;
        case 5:
            LandmarkTable::PutCentreTileFirst();
            ShowStatus(StringKey("GMS7"));
            g_step = 6;
            return false;
        case 6:
            BuildPlayers(game);
            g_step = 7;
            return true;
        default:
            // Called again after the game was built: nothing is left to do.
            CountAnomaly();
            return true;
    }
}

}  // namespace

void ResetGameInit() {
    g_step = 0;
}

int gameInit() {
    GameData* game = GetGameData();
    // Without game data the result is 0 too, so a caller looping until 0 stops instead of
    // spinning.
    if (game == nullptr) {
        CountAnomaly();
        return 0;
    }
    // Repeated on every call, so each step starts with no current player.
    SetCurrentPlayer(kNoCurrentPlayer);
    Heartbeat("gameInit 1");
    const bool built = RunStep(game);
    Heartbeat("gameInit 2");
    return built ? 0 : 1;
}

void InitPlayerStates() {
    // Without game data the count is 0 and nothing is reset.
    const int count = GetGameData() != nullptr ? GetGameData()->GetPlayerCount() : 0;
    for (int i = 0; i < count && i < kPlayerSlots; ++i) {
        PlayerState* state = GetPlayerState(i);
        if (state == nullptr) continue;
        *state = PlayerState{};
        const PlayerEntry* entry = EntryOfSlot(i);
        // The state was already cleared above, so a slot without an entry keeps the default
        // values.
        if (entry == nullptr) continue;
        for (int k = 0; k < 4; ++k)
            state->bonusPercents[k] = entry->bonusPercents[k];
        for (int k = 0; k < kAbilitySlots; ++k) {
            state->abilityKeys[k] = entry->abilityKeys[k];
            // A key of 0 marks an unused ability slot, which must not count as granted.
            state->abilityGranted[k] = entry->abilityKeys[k] != 0 ? 1 : 0;
        }
    }
}

int NationFlagIndex(int nationality) {
    // The check keeps the index inside the nine-entry table.
    if (nationality < 0 || nationality >= kNationalities) {
        CountAnomaly();
        return 0;
    }
    return kFlagIndex[nationality];
}

}  // namespace vantor
