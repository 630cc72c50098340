// The player table and the players' records: the table operations, player
// names, game commands 41 (name) and 43 (federation), the start positions at
// the map's edges, the starting units and the native federation rule.
#include "rules/players.hpp"

#include <cstring>

#include "base/bytes.hpp"
#include "base/guard.hpp"
#include "base/int_sqrt.hpp"
#include "base/random.hpp"
#include "base/string_table.hpp"
#include "battle/crown.hpp"
#include "battle/village_attitudes.hpp"
#include "objects/command_handlers.hpp"
#include "objects/command_queue.hpp"
#include "objects/commodity_store.hpp"
#include "objects/current_player.hpp"
#include "objects/game_data.hpp"
#include "objects/landmarks.hpp"
#include "objects/player_notices.hpp"
#include "objects/thing.hpp"
#include "objects/thing_pool.hpp"
#include "objects/tile_map.hpp"
#include "objects/type_tables.hpp"
#include "objects/unit_commands.hpp"
#include "rules/game_header.hpp"

namespace vantor {

// One index picks a dx/dy pair from both tables, so they must be reordered together. Index 1 gives
// (-1, 0) and index 5 gives (1, -1). No pair is (0, 0), which is why a walk with a fixed direction
// ends at a limit.
const int8_t kCoastWalkDx[12] = {-1, -1, -1, -1, 0, 1, 1, 0, -1, 1, 1, 1};
const int8_t kCoastWalkDy[12] = {-1, 0, 1, -1, -1, -1, 1, 1, 1, -1, 0, 1};

namespace {

constexpr int kNativeNation = 5;
constexpr int kFederationAbility = 12;
// A budget for the whole placement run, not for one player. ChooseStartPositions loosens its
// distance rule as this runs down.
constexpr int kStartAttempts = 5000;
constexpr int kCommandNameField = 30;  // the text field of command 41
constexpr int kStartingUnitsTurn = 5;
constexpr int kGameTypeNoStartingUnits = 2;
constexpr int kInfluenceRadius = 40;
constexpr int kFederatedVillageInfluence = -20;
constexpr int kNativeSettlementInfluence = -30;

// Both arrays are indexed by the player's slot, but they are filled and cleared separately: a slot
// can have a state without having an entry in the table.
PlayerTable g_table;
PlayerState g_states[kPlayerSlots];

bool IsSlot(int player) {
    return player >= 0 && player < kPlayerSlots;
}
bool IsAbilitySlot(int slot) {
    return slot >= 0 && slot < kAbilitySlots;
}
// Adds in unsigned arithmetic because signed overflow is undefined in C++. INT32_MAX plus 1
// becomes INT32_MIN.
int32_t Wrap(int32_t a, int32_t b) {
    return static_cast<int32_t>(static_cast<uint32_t>(a) + static_cast<uint32_t>(b));
}

// The entry holding the slot index among positions 0 .. count - 1, or null;
// counts nothing.
PlayerEntry* LookupEntry(int slot) {
    if (!IsSlot(slot)) return nullptr;
    // The count is a plain byte that can hold more than the array's size, so it is capped before
    // it bounds the loop.
    const int count = g_table.count <= kPlayerSlots ? g_table.count : kPlayerSlots;
    for (int i = 0; i < count; ++i) {
        if (g_table.entries[i].slotIndex == slot) return &g_table.entries[i];
    }
    return nullptr;
}

// The entry at position p for the test setters: given slot index p, the
// count raised past it.
PlayerEntry& FillSlot(int player) {
    // Indexes without a range test, so callers check IsSlot first. The count only rises: filling
    // slot 3 of an empty table makes it 4, and positions 0 to 2 keep whatever slot index they had.
    PlayerEntry& entry = g_table.entries[player];
    entry.slotIndex = static_cast<uint8_t>(player);
    if (g_table.count < player + 1) g_table.count = static_cast<uint8_t>(player + 1);
    return entry;
}

// Zeroing the whole field first gives null text an empty name, leaves no old characters behind a
// shorter one and supplies the terminator, since at most kPlayerNameLength characters are copied.
// The limit stops the read when the source has no terminator of its own.
void CopyName(char (&field)[kPlayerNameLength + 1], const char* text, size_t limit) {
    std::memset(field, 0, sizeof field);
    if (text == nullptr) return;
    for (size_t i = 0; i < limit && i < static_cast<size_t>(kPlayerNameLength) && text[i] != '\0';
         ++i) {
        field[i] = text[i];
    }
}

// A command record of the kind, whole inside the used part of the buffer or
// at least of the kind's size; anything else is counted.
bool IsWholeCommand(const uint8_t* command, int kind) {
    // The null test must come first, because the next two calls read the record. The size has to
    // equal the table's size for the kind, so a longer record is refused as well as a shorter one.
    if (command == nullptr || GetCommandKind(command) != kind ||
        GetCommandSize(command) != kCommandKinds[kind].size) {
        CountAnomaly();
        return false;
    }
    return true;
}

// A negative terrain is passed on as -1 and never reaches TerrainClass.
int TerrainClassAt(GameData* game, int x, int y) {
    const int terrain = game->GetTileTerrain(x, y);
    return terrain < 0 ? -1 : TerrainClass(terrain);
}

// The start position of a player in map units (the game-variables block).
void StartOf(int player, int32_t* x, int32_t* y) {
    *x = 0;
    *y = 0;
    // The result can be ignored because the outputs were set to 0 beforehand: a failed lookup
    // leaves them untouched, so the caller gets (0, 0).
    GetPlayerStartPosition(player, x, y);
}

}  // namespace

// --- records ---

void EncodePlayerEntry(const PlayerEntry& entry, uint8_t out[kPlayerEntrySize]) {
    // Writes field by field at a running offset, so the layout does not depend on the struct's
    // padding. DecodePlayerEntry reads the same order; a field added or moved here must change
    // there too.
    std::memset(out, 0, kPlayerEntrySize);
    size_t at = 0;
    out[at++] = entry.turnState;
    for (int i = 0; i < kPlayerNameLength; ++i)
        out[at + static_cast<size_t>(i)] = static_cast<uint8_t>(entry.name[i]);
    at += kPlayerNameLength + 1;  // the terminator stays 0
    StoreS32(out + at, entry.setupValue);
    at += 4;
    out[at++] = entry.slotIndex;
    out[at++] = entry.controllerType;
    out[at++] = entry.nationType;
    for (int8_t bonus : entry.bonusPercents)
        out[at++] = static_cast<uint8_t>(bonus);
    for (uint8_t key : entry.abilityKeys)
        out[at++] = key;
    StoreS32(out + at, entry.mapZoom);
    at += 4;
    // Low byte first. The cast to unsigned keeps the shift well defined for negative positions: -2
    // becomes 0xFFFE and is stored as FE, FF.
    out[at++] = static_cast<uint8_t>(static_cast<uint16_t>(entry.viewX));
    out[at++] = static_cast<uint8_t>(static_cast<uint16_t>(entry.viewX) >> 8);
    out[at++] = static_cast<uint8_t>(static_cast<uint16_t>(entry.viewY));
    out[at++] = static_cast<uint8_t>(static_cast<uint16_t>(entry.viewY) >> 8);
}

// Resets the entry before reading, so members that the record does not carry end with their
// defaults. A null entry is ignored.
void DecodePlayerEntry(const uint8_t in[kPlayerEntrySize], PlayerEntry* entry) {
    if (entry == nullptr) return;
    *entry = PlayerEntry{};
    size_t at = 0;
    entry->turnState = in[at++];
    for (int i = 0; i < kPlayerNameLength; ++i)
        entry->name[i] = static_cast<char>(in[at + static_cast<size_t>(i)]);
    // The record's own terminator byte is skipped and a zero is set here, so the name ends inside
    // its field whatever the record holds.
    entry->name[kPlayerNameLength] = '\0';
    at += kPlayerNameLength + 1;
    entry->setupValue = LoadS32(in + at);
    at += 4;
    entry->slotIndex = in[at++];
    entry->controllerType = in[at++];
    entry->nationType = in[at++];
    for (int8_t& bonus : entry->bonusPercents)
        bonus = static_cast<int8_t>(in[at++]);
    for (uint8_t& key : entry->abilityKeys)
        key = in[at++];
    entry->mapZoom = LoadS32(in + at);
    at += 4;
    // Joins the bytes as an unsigned value and narrows it to restore the sign: FE, FF gives 65534,
    // which becomes -2.
    entry->viewX = static_cast<int16_t>(in[at] | in[at + 1] << 8);
    at += 2;
    entry->viewY = static_cast<int16_t>(in[at] | in[at + 1] << 8);
}

PlayerTable& GetPlayerTable() {
    return g_table;
}

// Null for a number outside the slots. For a valid slot the state exists even if no player was
// added there.
PlayerState* GetPlayerState(int player) {
    return IsSlot(player) ? &g_states[player] : nullptr;
}

// Marks the entries as unoccupied but leaves names, nations and the other fields in place;
// ResetPlayers is the one that wipes them.
void EmptyPlayerTable() {
    for (PlayerEntry& entry : g_table.entries)
        entry.slotIndex = kNoPlayerSlot;
    g_table.count = 0;
}

void ClearPlayerStates() {
    for (PlayerState& state : g_states)
        state = PlayerState{};
}

// --- the table ---

int GameData::GetPlayerCount() {
    // This is the highest filled position plus one, not a head count: a table with only slot 3
    // filled returns 4.
    return g_table.count;
}

int GameData::AddPlayer(const PlayerEntry& entry) {
    // The position comes from the entry, so a full table still takes an
    // entry for one of its slots: it replaces the entry there.
    if (!IsSlot(entry.slotIndex) || g_table.count > kPlayerSlots) {
        CountAnomaly();
        return -1;
    }
    PlayerEntry& slot = g_table.entries[entry.slotIndex];
    slot = entry;
    // The entry comes from the caller, so the terminator is forced rather than assumed.
    slot.name[kPlayerNameLength] = '\0';
    // Replacing a lower slot must not shrink the table: with a count of 5, adding slot 1 leaves it
    // at 5.
    if (g_table.count < entry.slotIndex + 1)
        g_table.count = static_cast<uint8_t>(entry.slotIndex + 1);
    return entry.slotIndex;
}

// Unlike LookupEntry, a miss is counted as an anomaly, so this suits callers that expect the
// player to exist.
PlayerEntry* GameData::FindPlayer(int slot) {
    PlayerEntry* entry = LookupEntry(slot);
    if (entry == nullptr) CountAnomaly();
    return entry;
}

const char* GameData::GetPlayerName(int owner) {
    // The qualifier is needed: the bare name would find this member function and call itself
    // without end.
    return vantor::GetPlayerName(owner);
}

// The 0 for a missing entry cannot be told from a stored controller type of 0.
int GetPlayerController(int player) {
    const PlayerEntry* entry = LookupEntry(player);
    return entry != nullptr ? entry->controllerType : 0;
}

int IsComputerPlayer(int player) {
    const PlayerEntry* entry = LookupEntry(player);
    if (entry == nullptr) return 0;
    if (entry->controllerType == kControllerComputer) return 1;
    // A name beginning with exactly "Sys." also counts as a computer player, whatever the
    // controller type. The comparison is case-sensitive and looks at four characters only.
    return std::strncmp(entry->name, "Sys.", 4) == 0 ? 1 : 0;
}

bool PlayerOwnsColony(int player) {
    bool owns = false;
    ForEachListedThing([&](Thing* thing) {
        if (thing->kind == kKindColony && thing->owner == player) owns = true;
    });
    return owns;
}

bool PlayerOwnsColonist(int player) {
    bool owns = false;
    ForEachListedThing([&](Thing* thing) {
        // Once a colonist is found the walk still visits the remaining things, but this test skips
        // the cast for them.
        if (owns || thing->kind != kKindUnit || thing->owner != player) return;
        auto* unit = dynamic_cast<Unit*>(thing);
        if (unit != nullptr && unit->unitClass == kUnitClassColonist) owns = true;
    });
    return owns;
}

// --- commands 41 and 43 ---

int GameData::SendPlayerNameCommand(int player, const char* name) {
    CommandBuilder builder(kCommandPlayerName, player);
    if (name != nullptr) {
        // At most 29 characters go into the 30-byte field, so a name of 40 characters is cut to
        // its first 29. A null name still sends the command, with no text written.
        const size_t length = strnlen(name, kCommandNameField - 1);
        builder.Bytes(kPlayerNameCommandNameOffset, name, length);
    }
    // The table is not changed here. The new name appears in it when ApplyPlayerNameCommand
    // handles the command; -1 means that it was not queued.
    if (!builder.ok() || AppendCommand(builder.data()) != 0) return -1;
    return 0;
}

// Returns 0 on refusal too, so the return value does not show whether the name changed. Refusals
// show only in the anomaly count.
int ApplyPlayerNameCommand(int, uint8_t* command) {
    if (!IsWholeCommand(command, kCommandPlayerName)) return 0;
    PlayerEntry* entry = LookupEntry(GetCommandPlayer(command));
    if (entry == nullptr) {
        CountAnomaly();
        return 0;
    }
    // The limit is the size of the command's text field, so a name that fills it without a
    // terminator is not read past its end.
    CopyName(entry->name, reinterpret_cast<const char*>(command + kPlayerNameCommandNameOffset),
             kCommandNameField);
    return 0;
}

int GameData::SendFederationCommand(int, std::string*, int player, int32_t setting) {
    // The first two parameters are unused. The setting takes effect only when
    // ApplyFederationCommand runs.
    CommandBuilder builder(kCommandFederation, player);
    builder.S32(kFederationCommandSettingOffset, setting);
    if (!builder.ok() || AppendCommand(builder.data()) != 0) return -1;
    return 0;
}

int ApplyFederationCommand(int, uint8_t* command) {
    if (!IsWholeCommand(command, kCommandFederation)) return 0;
    PlayerState* state = GetPlayerState(GetCommandPlayer(command));
    if (state == nullptr) {
        CountAnomaly();
        return 0;
    }
    // Stored in the state, not the table entry, so this works for a slot without an entry.
    // UpdateNativeFederation treats every value other than 0 as switched on.
    state->federation = LoadS32(command + kFederationCommandSettingOffset);
    return 0;
}

// --- start positions ---

int WalkToCoast(int* x, int* y, int direction) {
    // Returns 1 only if the landfall lies on the accepted side of the map and mountains are met
    // further inland. The position can be moved even when the result is 0, and it stays as passed
    // in on the early returns.
    GameData* game = GetGameData();
    if (game == nullptr || x == nullptr || y == nullptr || direction < 0 || direction >= 12) {
        CountAnomaly();
        return 0;
    }
    const int dx = kCoastWalkDx[direction];
    const int dy = kCoastWalkDy[direction];
    int lx = *x;
    int ly = *y;
    // Over the sea to the first tile that is not sea.
    for (;;) {
        // Ends the walk when the line never meets land. The starting values 5 and 250 used by
        // ChooseStartPositions both lie inside these limits.
        if (lx < 3 || lx > 250 || ly < 3 || ly > 250) return 0;
        if (TerrainClassAt(game, lx, ly) != kTerrainSea) break;
        lx += dx;
        ly += dy;
    }
    // Inland from there until sea, frozen ground or mountains.
    bool mountains = false;
    // Walks with separate variables, because lx and ly must keep the landfall for the test and the
    // result below.
    for (int px = lx, py = ly; px > 2 && py > 2 && IsOnMap(px, py); px += dx, py += dy) {
        const int terrain = game->GetTileTerrain(px, py);
        if (TerrainClass(terrain) == kTerrainMountains) {
            mountains = true;
            break;
        }
        if (TerrainClass(terrain) == kTerrainSea || TerrainSubType(terrain) == 0x30) break;
    }
    const int sum = lx + ly;
    // Splits the map by x + y, so a walk that crosses to the opposite side is refused. Sums from
    // 200 to 220 fail for both groups. Landfall at (180, 120) with direction 1 passes with 300 and
    // yields (181, 120), one step back towards the start.
    if ((direction < 6 && sum > 220) || (direction >= 6 && sum < 200)) {
        *x = lx - dx;
        *y = ly - dy;
        return mountains ? 1 : 0;
    }
    return 0;
}

// Draws a random edge point and walk for each position until one is accepted. Accepted tiles are
// kept in tile_x and tile_y so that later players can be measured against earlier ones; the order
// of the slots therefore affects the result.
void GameData::ChooseStartPositions() {
    RandomState* random = GetGameRandom();
    GameVariables& vars = GetGameVariables();
    int counter = kStartAttempts;
    const int count = g_table.count <= kPlayerSlots ? g_table.count : kPlayerSlots;
    int tile_x[kPlayerSlots] = {};
    int tile_y[kPlayerSlots] = {};
    for (int q = 0; q < count; ++q) {
        const bool native = GetPlayerNationType(q) == kNativeNation;
        for (;;) {
            // Each attempt takes three values from the game's generator. Dropping this one would
            // shift all later draws and change the positions a given seed produces.
            NextRandom(random);  // drawn and not used
            // The range splits into two halves of 230, one for each of the two edges open to the
            // player. For a player who is not native, 300 gives (80, 250) on edge 1 and 100 gives
            // (250, 110) on edge 0.
            const uint32_t t = NextRandom(random) % 460u;
            const uint32_t turn = NextRandom(random) % 3u;
            int edge = 0;
            int x = 0;
            int y = 0;
            if (native) {
                if (t > 229) {
                    edge = 3;
                    x = static_cast<int>(t) - 220;
                    y = 5;
                } else {
                    edge = 2;
                    x = 5;
                    y = static_cast<int>(t) + 20;
                }
            } else if (t > 229) {
                edge = 1;
                x = static_cast<int>(t) - 220;
                y = 250;
            } else {
                edge = 0;
                x = 250;
                y = static_cast<int>(t) + 10;
            }
            bool accepted = false;
            // Each edge owns three consecutive directions: edge 1 with turn 2 is direction 5. The
            // call may move x and y even if the attempt is then refused.
            if (WalkToCoast(&x, &y, static_cast<int>(turn) + 3 * edge) == 1) {
                accepted = true;
                for (int w = 0; w < q && accepted; ++w) {
                    // The distance depends on the nation of the earlier player w, not of the one
                    // being placed. The reductions below add up as the shared counter falls: 75
                    // becomes 56, then 28, then 7, and 50 becomes 37, 18 and 4.
                    int minimum = GetPlayerNationType(w) == kNativeNation ? 75 : 50;
                    if (counter < 1000) minimum = minimum * 3 / 4;
                    if (counter < 500) minimum = minimum * 2 / 4;
                    if (counter < 100) minimum = minimum / 4;
                    // 64-bit differences keep the squares and their sum from overflowing.
                    const int64_t ddx = x - tile_x[w];
                    const int64_t ddy = y - tile_y[w];
                    if (IntSqrt(ddx * ddx + ddy * ddy) < minimum) accepted = false;
                }
            }
            if (!accepted) {
                const int before = counter--;
                // Guarantees that the loop ends. Once the counter was already negative, the
                // current x and y are taken without passing the tests, and every later player's
                // first attempt is accepted as well.
                if (before < 0) accepted = true;
            }
            if (accepted) {
                tile_x[q] = x;
                tile_y[q] = y;
                // The half tile puts the start at the centre of the tile. The local arrays keep
                // tiles, while the game variables hold map units.
                vars.startX[q] = static_cast<int16_t>(x * kTileUnits + kTileUnits / 2);
                vars.startY[q] = static_cast<int16_t>(y * kTileUnits + kTileUnits / 2);
                break;
            }
        }
    }
}

// --- starting units ---

void CreateStartingUnits(int player) {
    GameData* game = GetGameData();
    if (game == nullptr) {
        CountAnomaly();
        return;
    }
    // These three calls come before the early returns, so they run in every game type and on every
    // turn this function is called.
    game->ClearAllUnitsMoving();
    CheckCrownExpedition();
    CheckNativeRaid();

    const int game_type = vantor::GetGameSettings().game_type;
    if (game_type == kGameTypeTutorial) {
        // The tutorial ship needs at least three discovered landmarks and a player with neither
        // colony nor colonist. The slot test comes first so that the others see a valid player.
        if (!IsSlot(player) || LandmarkTable::CountDiscoveredBy(player) <= 2 ||
            PlayerOwnsColony(player) || PlayerOwnsColonist(player)) {
            return;
        }
        int32_t x = 0;
        int32_t y = 0;
        StartOf(player, &x, &y);
        CreateUnitAt(player, kUnitClassShip, 2, x, y, NewThingId(player), kNoThing);
        return;
    }
    if (game_type == kGameTypeNoStartingUnits) return;
    // An exact match, not a minimum: a call on any other turn creates nothing.
    if (game->GetTurn() != kStartingUnitsTurn) return;

    // From here on the units go to the current player; the player argument matters only to the
    // tutorial branch.
    const int current = GetCurrentPlayer();
    if (!IsSlot(current)) return;
    int32_t x = 0;
    int32_t y = 0;
    StartOf(current, &x, &y);
    Notices().CentreView(x, y);
    // Packs y into the upper and x into the lower 16 bits: x = 0x0120 and y = 0x0340 give
    // 0x03400120. The mask on x keeps a negative value from spilling into y.
    const uint32_t at =
        (static_cast<uint32_t>(y) & 0xFFFFu) << 16 | (static_cast<uint32_t>(x) & 0xFFFFu);
    auto build = [&](int unit_class, int level, int32_t container) {
        return game->RequestBuildUnit(2, nullptr, current, kNoThing, unit_class, level, at,
                                      container);
    };
    // Containers must be requested before their contents, since each returned id is passed on as
    // the container of the next units: ship, then leader and colonist aboard it, then two units
    // with the leader and the store with the colonist.
    const int32_t ship = build(kUnitClassShip, 1, kNoThing);
    build(1, 1, ship);
    const int32_t leader = build(kUnitClassLeader, 1, ship);
    build(5, 2, leader);
    build(5, 1, leader);
    const int32_t colonist = build(kUnitClassColonist, 1, ship);
    StoreInfo store;
    store.owner = current;
    store.containerId = colonist;
    store.amounts[kGold] = 100;
    store.amounts[kMetal] = 0;
    store.amounts[kGoods] = 0;
    store.amounts[kWoods] = 40;
    store.amounts[kCrops] = 10;
    game->SendCreateStoreCommand(2, store);
}

// --- the native federation ---

void UpdateNativeFederation(int player) {
    // Applies only to a player of the native nation whose federation setting is not 0, as set by
    // command 43.
    PlayerState* state = GetPlayerState(player);
    if (state == nullptr || GetPlayerNationType(player) != kNativeNation ||
        state->federation == 0) {
        return;
    }
    // Checking for the key first keeps repeated calls from filling more slots or resetting a value
    // already gathered. Key 0 marks a free slot; with none free the ability is not given, but the
    // influence below is still spread.
    if (FindPlayerAbility(player, kFederationAbility) == -1) {
        const int empty = FindPlayerAbility(player, 0);
        if (empty != -1) {
            state->abilityKeys[empty] = kFederationAbility;
            state->abilityValues[empty] = 0;
        }
    }
    // First pass: villages owned by the natives themselves, and only those with the federated
    // flag. Positions are divided down from map units to tiles.
    ForEachListedThing([&](Thing* thing) {
        if (thing->kind != kKindColony || thing->owner != kOwnerNatives) return;
        auto* village = dynamic_cast<NativeVillage*>(thing);
        if (village == nullptr || (village->villageFlags & kVillageFederated) == 0) return;
        SpreadVillageInfluence(thing->MapX() / kTileUnits, thing->MapY() / kTileUnits, player,
                               kFederatedVillageInfluence, kInfluenceRadius, nullptr);
    });
    ForEachListedThing([&](Thing* thing) {
        // Second pass: settlements of players of the native nation, this player's own included.
        // The slot test keeps out owners that are not players.
        if (thing->kind != kKindColony || !IsSlot(thing->owner)) return;
        if (GetPlayerNationType(thing->owner) != kNativeNation) return;
        SpreadVillageInfluence(thing->MapX() / kTileUnits, thing->MapY() / kTileUnits, player,
                               kNativeSettlementInfluence, kInfluenceRadius, nullptr);
    });
}

// --- accessors ---

int GetPlayerNationType(int player) {
    // Without an entry the nation is 0, which differs from kNativeNation, so such a player is
    // handled as not native.
    const PlayerEntry* entry = LookupEntry(player);
    return entry != nullptr ? entry->nationType : 0;
}

void AddExplorationPoints(int player, int32_t points) {
    if (IsSlot(player)) {
        // A negative amount subtracts. The total wraps around at the 32-bit limits instead of
        // stopping there.
        g_states[player].explorationPoints = Wrap(g_states[player].explorationPoints, points);
    }
}

int32_t GetExplorationPoints(int player) {
    return IsSlot(player) ? g_states[player].explorationPoints : 0;
}

// Returns the first match, so key 0 finds the first free slot. The -1 for a miss can go straight
// to GetPlayerAbilityValue, which then gives 0, or to AddPlayerAbilityValue, which then does
// nothing.
int FindPlayerAbility(int player, int key) {
    if (!IsSlot(player)) return -1;
    for (int slot = 0; slot < kAbilitySlots; ++slot) {
        if (g_states[player].abilityKeys[slot] == key) return slot;
    }
    return -1;
}

int32_t GetPlayerAbilityValue(int player, int slot) {
    return IsSlot(player) && IsAbilitySlot(slot) ? g_states[player].abilityValues[slot] : 0;
}

void AddPlayerAbilityValue(int player, int slot, int32_t amount) {
    if (!IsSlot(player) || !IsAbilitySlot(slot)) return;
    g_states[player].abilityValues[slot] = Wrap(g_states[player].abilityValues[slot], amount);
}

const char* GetPlayerName(int owner) {
    // The two special owners are answered before the table is searched. Any other owner without an
    // entry gives null, so callers must test the result; a player's name points into the table and
    // changes with it.
    if (owner == kOwnerNativeTribes) return GetString(StringKey("NNNM"));
    if (owner == kOwnerMotherCountry) return GetString(StringKey("MCNM"));
    const PlayerEntry* entry = LookupEntry(owner);
    return entry != nullptr ? entry->name : nullptr;
}

int GetPlayerStartPosition(int player, int32_t* x, int32_t* y) {
    // On -1 the outputs are not written. A valid slot gives 0 even if no start was chosen yet, and
    // then returns whatever the game variables hold.
    if (!IsSlot(player) || x == nullptr || y == nullptr) return -1;
    const GameVariables& vars = GetGameVariables();
    *x = vars.startX[player];
    *y = vars.startY[player];
    return 0;
}

void SetPlayerNationType(int player, int nation_type) {
    // Creates the entry if needed, through FillSlot. The type is cut to one byte, so 261 would be
    // stored as 5.
    if (IsSlot(player)) FillSlot(player).nationType = static_cast<uint8_t>(nation_type);
}

void SetPlayerAbility(int player, int slot, int key, int32_t value) {
    // Changes only the state, so the player does not appear in the table through this call.
    if (!IsSlot(player) || !IsAbilitySlot(slot)) return;
    g_states[player].abilityKeys[slot] = static_cast<uint8_t>(key);
    g_states[player].abilityValues[slot] = value;
}

void SetPlayerName(int player, const char* name) {
    if (IsSlot(player)) CopyName(FillSlot(player).name, name, kPlayerNameLength);
}

void SetPlayerStartPosition(int player, int32_t x, int32_t y) {
    if (!IsSlot(player)) return;
    GameVariables& vars = GetGameVariables();
    // Takes map units, not tiles, and keeps 16 bits: 40000 would be stored as -25536.
    vars.startX[player] = static_cast<int16_t>(x);
    vars.startY[player] = static_cast<int16_t>(y);
}

// Clears entries, states and start positions together, so nothing of the earlier players remains
// in them. Other game variables are left alone.
void ResetPlayers() {
    for (PlayerEntry& entry : g_table.entries)
        entry = PlayerEntry{};
    g_table.count = 0;
    ClearPlayerStates();
    GameVariables& vars = GetGameVariables();
    for (int p = 0; p < kPlayerSlots; ++p) {
        vars.startX[p] = 0;
        vars.startY[p] = 0;
    }
}

}  // namespace vantor
