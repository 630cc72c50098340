// Colony founding and abandonment requests. Mode 1 checks and explains;
// mode 2 issues the game command (1 found, 29 abandon), whose handler makes
// the change on every machine.
#include "objects/colony_founding.hpp"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>

#include "base/guard.hpp"
#include "base/string_table.hpp"
#include "objects/building.hpp"
#include "objects/building_placement.hpp"
#include "objects/command_queue.hpp"
#include "objects/game_data.hpp"
#include "objects/player_notices.hpp"
#include "objects/thing.hpp"
#include "objects/thing_kinds.hpp"
#include "objects/thing_pool.hpp"
#include "objects/tile_map.hpp"

namespace vantor {
namespace {

// Command 1 offsets.
constexpr size_t kFoundName = 4;
// The name takes the 30 bytes from 4 to 33, so a longer kThingNameLength would run into the ids
// unless these offsets move too.
constexpr size_t kFoundColonyId = 34;
constexpr size_t kFoundStoreId = 38;
constexpr size_t kFoundUnitId = 42;
constexpr size_t kFoundMovesLeft = 46;
constexpr size_t kFoundX = 50;
constexpr size_t kFoundY = 52;
// Command 29 offset.
constexpr size_t kAbandonColonyId = 4;
// Tiles whose map-unit coordinate still fits the command's 16 bits.
constexpr int kMaxCommandTile = 0xFFFF / kTileUnits;

// The array parameter accepts only literals of four characters plus the terminator, so a key of
// the wrong length does not compile.
const char* Text(const char (&key)[5]) {
    return GetString(StringKey(key));
}

// Callers that want no explanation pass null.
void Put(std::string* reason, const char* text) {
    if (reason != nullptr) *reason = text;
}

// Maps a player without an id range of his own to the last one: -1, for instance, gives
// kIdCreators - 1.
int Creator(int player) {
    return player >= 0 && player < kIdCreators ? player : kIdCreators - 1;
}

// The last commodity store in thing-list order that the unit carries, or -1.
int32_t CarriedStoreId(int32_t unit_id) {
    const ThingListEntry* list = GetThingList();
    if (list == nullptr) return kNoThing;
    int32_t found = kNoThing;
    for (int i = 0; i < GetThingCount(); ++i) {
        // Removed things leave holes in the list, so the entry is tested before its pointer is
        // followed.
        if (list[i].id == kThingHole || list[i].thing == nullptr) continue;
        if (list[i].thing->kind == kKindStore && list[i].thing->containerId == unit_id) {
            found = list[i].id;
        }
    }
    return found;
}

}  // namespace

// Mode 2 returns the new colony's id or kNoThing; otherwise the result is 0 for allowed and 1 for
// refused. The rules on who may found and where are applied outside mode 2.
int GameData::RequestFoundColony(int mode, std::string* reason, int player, int32_t unit_id,
                                 const char* name, uint32_t tile) {
    if (mode == 2) {
        const int x = PackedTileX(tile);
        const int y = PackedTileY(tile);
        // The upper limit keeps the products below from being cut when they are cast to 16 bits.
        if (IsNoTile(tile) || x < 0 || y < 0 || x > kMaxCommandTile || y > kMaxCommandTile) {
            CountAnomaly();
            return kNoThing;
        }
        Unit* unit = nullptr;
        // Founding without a unit is allowed, as for native villages; an id that names no unit is
        // not.
        if (unit_id != kNoThing) {
            unit = AsUnit(LookupThing(unit_id));
            if (unit == nullptr) {
                CountAnomaly();
                return kNoThing;
            }
        }
        int32_t store_id = unit != nullptr ? CarriedStoreId(unit_id) : kNoThing;
        // Both ids are fixed here and travel in the command, so its handler works with the same
        // ids on every machine.
        if (store_id == kNoThing) store_id = NewThingId(Creator(player));
        const int32_t colony_id = NewThingId(Creator(player));

        char field[kThingNameLength] = {};
        if (name != nullptr) {
            // Reading at most one character past the limit is enough to tell that a name is too
            // long. Such a name is counted and cut, and the rest of the field stays zero.
            const size_t length = strnlen(name, kMaxColonyNameLength + 1);
            if (length > static_cast<size_t>(kMaxColonyNameLength)) CountAnomaly();
            std::memcpy(field, name, std::min<size_t>(length, kMaxColonyNameLength));
        }
        // Kept before the moves are cleared: the command carries the number, and a failed append
        // restores it.
        const int32_t moves = unit != nullptr ? unit->movesLeft : 0;
        CommandBuilder command(kCommandFoundColony, player);
        command.Bytes(kFoundName, field, sizeof(field))
            .S32(kFoundColonyId, colony_id)
            .S32(kFoundStoreId, store_id)
            .S32(kFoundUnitId, unit_id)
            .S32(kFoundMovesLeft, moves)
            .U16(kFoundX, static_cast<uint16_t>(x * kTileUnits))
            .U16(kFoundY, static_cast<uint16_t>(y * kTileUnits));
        if (!command.ok()) return kNoThing;
        if (unit != nullptr) {
            Notices().NextUnitCheck();
            // Must come before the append, because the handler already runs inside that call.
            unit->movesLeft = 0;
        }
        if (AppendCommand(command.data()) != 0) {
            // Nothing was queued and no handler ran: the unit keeps its moves.
            if (unit != nullptr) unit->movesLeft = moves;
            return kNoThing;
        }
        return colony_id;
    }

    if (unit_id != kNoThing) {
        Unit* unit = AsUnit(LookupThing(unit_id));
        // Only the player's own colonist founds for him.
        if (unit == nullptr || unit->unitClass != kUnitClassColonist || unit->owner != player) {
            Put(reason, Text("Afc2"));
            return 1;
        }
        // The mark stays on a colonist until his founding is completed or undone, so he cannot
        // found twice in one turn.
        if (unit->unitFlags & kUnitFounding) {
            Put(reason, Text("CB02"));
            return 1;
        }
    }
    // Without a tile only the colonist is judged, and the answer can still be 0.
    if (!IsNoTile(tile)) {
        // The colonies of the players keep their radius free; the villages of
        // the native tribes do not.
        const int x = PackedTileX(tile);
        const int y = PackedTileY(tile);
        const ThingListEntry* list = GetThingList();
        for (int i = 0; list != nullptr && i < GetThingCount(); ++i) {
            if (list[i].id == kThingHole || list[i].thing == nullptr) continue;
            Thing* thing = list[i].thing;
            if (thing->kind != kKindColony || thing->owner == kOwnerNatives) continue;
            if (thing->IsWithinBuildingDist(x, y)) {
                Put(reason, Text("ACB1"));
                return 1;
            }
        }
        // A trial placement of the City Center in mode 1, with no colony to name yet. Its own
        // reason is dropped in favour of one general text.
        if (RequestBuilding(1, nullptr, player, kNoThing, kCityCenter, tile,
                            Notices().DetailedBuildReasons()) != 0) {
            Put(reason, Text("Afc1"));
            return 1;
        }
    }
    Put(reason, Text("CB03"));
    return 0;
}

// In mode 2 the call works as a switch: the first request queues the command, a second one
// withdraws it. Both return 2 on success and 0 on failure.
int GameData::RequestAbandonColony(int mode, std::string* reason, int player, int32_t colony_id) {
    Colony* colony = AsColony(LookupThing(colony_id));
    if (mode == 2) {
        if (colony == nullptr) {
            CountAnomaly();
            return 0;
        }
        if (colony->turnFlags & kTurnAbandonPending) {
            // The mark and the queued command belong together, so the mark is cleared only once
            // the command has been found and deleted.
            uint8_t* pending =
                FindQueuedCommand(kCommandAbandonColony, kAbandonColonyId, colony_id);
            if (pending == nullptr || DeleteCommand(pending) != 0) {
                CountAnomaly();
                return 0;
            }
            colony->turnFlags &= static_cast<uint8_t>(~kTurnAbandonPending);
            return 2;
        }
        // Set before the append so that the handler, which runs inside it, finds the mark in
        // place.
        colony->turnFlags |= kTurnAbandonPending;
        CommandBuilder command(kCommandAbandonColony, player);
        command.S32(kAbandonColonyId, colony_id);
        // The handler runs at once and may dissolve the colony: the colony is
        // touched afterwards only when nothing was queued.
        if (!command.ok() || AppendCommand(command.data()) != 0) {
            colony->turnFlags &= static_cast<uint8_t>(~kTurnAbandonPending);
            return 0;
        }
        return 2;
    }

    // Only the owner abandons a colony.
    if (colony == nullptr || colony->owner != player) {
        CountAnomaly();
        Put(reason, Text("CB00"));
        return 1;
    }
    // A colony with exactly kMaxAbandonLabor may still be abandoned.
    if (colony->GetLabor() > kMaxAbandonLabor) {
        Put(reason, Text("CB01"));
        return 1;
    }
    // Consent leaves reason untouched, unlike founding, which writes a text in that case too.
    return 0;
}

}  // namespace vantor
