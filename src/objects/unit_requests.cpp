// Transfers and move orders. A transfer puts a unit or a commodity store
// into a holder (a unit, a leader, a colony) or takes it out onto the map
// beside its holder; it changes this machine's state at once, and the
// unit-sync commands carry containers and positions to the other machines
// at the end of the turn. A move order runs the move command's effect
// directly, without queueing, for the same reason.
#include <cstdint>
#include <string>

#include "base/format.hpp"
#include "base/guard.hpp"
#include "base/string_table.hpp"
#include "objects/building_placement.hpp"
#include "objects/colony_commands.hpp"
#include "objects/command_handlers.hpp"
#include "objects/command_queue.hpp"
#include "objects/commodity_store.hpp"
#include "objects/current_player.hpp"
#include "objects/game_data.hpp"
#include "objects/player_notices.hpp"
#include "objects/thing.hpp"
#include "objects/thing_kinds.hpp"
#include "objects/thing_pool.hpp"
#include "objects/tile_map.hpp"
#include "objects/unit.hpp"
#include "objects/unit_commands.hpp"

namespace vantor {
namespace {

constexpr uint8_t kColonyHeldByCrown = 0x10;

// How a transfer check ended beyond its result.
enum class TransferVerdict {
    Allowed,
    Refused,    // a rule refuses it; mode 2 still carries it out
    TooFar,     // mode 2 orders a move instead
    Impossible  // nothing sound can be done: missing things, a loop
};

const char* Text(const char (&key)[5]) {
    return GetString(StringKey(key));
}

int32_t TileOf(int32_t map_unit) {
    return map_unit / kTileUnits;
}

struct TransferCheck {
    int result = 1;
    TransferVerdict verdict = TransferVerdict::Impossible;
    std::string text;
};

TransferCheck Refuse(TransferVerdict verdict, const char* text) {
    TransferCheck check;
    check.verdict = verdict;
    if (verdict == TransferVerdict::Impossible) CountAnomaly();
    if (text != nullptr) check.text = text;
    return check;
}

TransferCheck CheckTransfer(int player, int32_t container_id, int32_t thing_id) {
    if (thing_id == kNoThing) return Refuse(TransferVerdict::Refused, Text("LN18"));
    Thing* thing = FindThingById(thing_id);
    if (thing == nullptr || (thing->kind != kKindUnit && thing->kind != kKindStore) ||
        thing->owner != player) {
        return Refuse(TransferVerdict::Impossible, nullptr);
    }
    Unit* unit = AsUnit(thing);
    if (unit != nullptr && unit->unitClass == kUnitClassColonist &&
        (unit->unitFlags & kUnitFounding) != 0) {
        return Refuse(TransferVerdict::Refused, Text("ATH7"));
    }
    // Into itself would make it its own holder: nothing sound follows.
    if (container_id == thing_id) return Refuse(TransferVerdict::Impossible, Text("LN1b"));
    if (container_id == thing->containerId) return Refuse(TransferVerdict::Refused, Text("LN1c"));
    if (unit != nullptr && (unit->unitFlags & kUnitEngaged) != 0) {
        return Refuse(TransferVerdict::Refused, Text("LN1d"));
    }
    if (unit != nullptr && unit->unitClass == kUnitClassShip) {
        return Refuse(TransferVerdict::Refused, Text("LN1e"));
    }
    if (thing->kind == kKindStore) {
        Colony* holder = AsColony(FindThingById(thing->containerId));
        if (holder != nullptr && holder->storeId == thing_id) {
            return Refuse(TransferVerdict::Refused, Text("LN1f"));
        }
    }
    if (container_id == kNoThing) {
        if (FindThingById(thing->containerId) == nullptr) {
            return Refuse(TransferVerdict::Impossible, nullptr);
        }
        SyncWithCarrierPosition(thing_id);
        if (MoveToFreeSpot(thing) == 1) {
            TransferCheck check;
            check.result = 0;
            check.verdict = TransferVerdict::Allowed;
            check.text = Text("LN20");
            return check;
        }
        return Refuse(TransferVerdict::Refused, Text("LN21"));
    }
    Thing* container = FindThingById(container_id);
    if (container == nullptr) return Refuse(TransferVerdict::Impossible, nullptr);
    Colony* colony = AsColony(container);
    if (colony == nullptr && container->GetType() != 0 && unit != nullptr &&
        unit->IsMilitary() == 0 && unit->unitClass != kUnitClassColonist) {
        return Refuse(TransferVerdict::Refused, Text("LN22"));
    }
    if (container->owner != thing->owner) return Refuse(TransferVerdict::Impossible, nullptr);
    if (container->kind == kKindBuilding) return Refuse(TransferVerdict::Refused, Text("LN23"));
    if (colony != nullptr && (colony->colonyFlags & kColonyHeldByCrown) != 0) {
        return Refuse(TransferVerdict::Refused, Text("ATH8"));
    }
    Unit* container_unit = AsUnit(container);
    if (container_unit != nullptr && (container_unit->unitFlags & kUnitEngaged) != 0) {
        return Refuse(TransferVerdict::Refused, Text("LN24"));
    }
    SyncWithCarrierPosition(thing_id);
    SyncWithCarrierPosition(container_id);
    const int32_t dx = TileOf(thing->MapX()) - TileOf(container->MapX());
    const int32_t dy = TileOf(thing->MapY()) - TileOf(container->MapY());
    const bool near = colony != nullptr ? (dx == 0 || dx == 1) && (dy == 0 || dy == 1)
                                        : AbsInt(dx) <= 2 && AbsInt(dy) <= 2;
    if (!near) return Refuse(TransferVerdict::TooFar, Text("LN29"));
    // A holder inside the thing would close a loop of holders.
    if (IsContainedIn(thing_id, container_id) != 0) {
        return Refuse(TransferVerdict::Impossible, Text("LN25"));
    }
    Thing* holder = container;
    for (int depth = 0; holder != nullptr && depth < kThingSlots; ++depth) {
        const int32_t holder_id = holder->GetId();
        if (IsContainedIn(holder_id, thing_id) != 1) {
            Unit* holder_unit = AsUnit(holder);
            const bool ship = holder_unit != nullptr && holder_unit->unitClass == kUnitClassShip;
            if (ship || thing->kind == kKindStore) {
                const int64_t need =
                    static_cast<int64_t>(holder->GetCargoLoad()) + thing->GetTotalLoad();
                if (holder->GetCapacity() < need) {
                    return Refuse(TransferVerdict::Refused,
                                  FormatReason(Text("LN26"), holder->GetName()).c_str());
                }
            } else if (holder_unit != nullptr) {
                const int64_t need =
                    static_cast<int64_t>(thing->CountContents()) + holder->CountContents() + 1;
                if (holder->GetMaxCarried() < need) {
                    return Refuse(TransferVerdict::Refused,
                                  FormatReason(Text("LN27"), holder->GetName()).c_str());
                }
            }
        }
        if (holder->containerId == kNoThing) break;
        holder = FindThingById(holder->containerId);
    }
    TransferCheck check;
    check.result = 0;
    check.verdict = TransferVerdict::Allowed;
    check.text = Text("LN28");
    return check;
}

// The turn's unit-sync commands carry the holders of units only; a store
// that changed hands queues its new state at once, so the other machines
// see the goods where this one does. The record holds amounts of 0..65,535;
// a store beyond that is not sent (counted) rather than cut down here too.
void ShareStoreTransfer(Thing* thing) {
    if (thing->kind != kKindStore) return;
    auto* store = dynamic_cast<CommodityStore*>(thing);
    if (store == nullptr) return;
    for (int32_t amount : store->amounts) {
        if (amount < 0 || amount > UINT16_MAX) {
            CountAnomaly();
            return;
        }
    }
    SendStoreStateCommand(thing->GetId());
}

}  // namespace

int GameData::RequestTransfer(int mode, std::string* reason, int player, int32_t container,
                              int32_t thing_id) {
    if (reason != nullptr) reason->clear();
    const TransferCheck check = CheckTransfer(player, container, thing_id);
    if (mode == 1) {
        if (reason != nullptr) *reason = check.text;
        return check.result;
    }
    // Whatever rule refused it, a transfer that would lose the thing or close
    // a loop of holders is never carried out.
    Thing* thing = FindThingById(thing_id);
    if (check.verdict == TransferVerdict::Impossible || thing == nullptr || container == thing_id ||
        (container != kNoThing &&
         (FindThingById(container) == nullptr || IsContainedIn(thing_id, container) != 0))) {
        return -1;
    }
    if (check.verdict == TransferVerdict::TooFar) {
        Thing* target = FindThingById(container);
        if (target != nullptr) {
            thing->OrderMove(container, TileOf(target->MapX()), TileOf(target->MapY()));
        }
        return 1;
    }
    if (container == kNoThing) {
        if (FindThingById(thing->containerId) == nullptr) {
            CountAnomaly();
            return -1;
        }
        SyncWithCarrierPosition(thing_id);
        ScaleMovesToCarrier(thing_id);
        if (MoveToFreeSpot(thing) != 1) {
            CountAnomaly();
            return -1;
        }
        thing->containerId = kNoThing;
        if (Unit* unit = AsUnit(thing)) {
            unit->destX = static_cast<int16_t>(unit->MapX());
            unit->destY = static_cast<int16_t>(unit->MapY());
            if (CurrentPlayerIndex != kNoCurrentPlayer) {
                SetTileExplored(CurrentPlayerIndex, TileOf(unit->MapX()), TileOf(unit->MapY()));
            }
        }
        ShareStoreTransfer(thing);
        Notices().ContentsChanged();
        return 0;
    }
    if (FindThingById(container) == nullptr) {
        CountAnomaly();
        return -1;
    }
    thing->containerId = container;
    ShareStoreTransfer(thing);
    Notices().ContentsChanged();
    return 0;
}

int GameData::ApplyMoveOrder(int player, int32_t unit_id, uint32_t destination) {
    CommandBuilder command(kCommandMove, player);
    command.S32(kMoveUnitId, unit_id)
        .S16(kMoveX, static_cast<int16_t>(destination & 0xFFFFu))
        .S16(kMoveY, static_cast<int16_t>(destination >> 16));
    if (command.ok()) ApplyMoveCommand(1, command.data());
    return 0;
}

}  // namespace vantor
