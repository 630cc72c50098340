// The game-state sections of a saved game: the thing list, the pending
// battles, the trade tables, the player states, the landmarks, the stored
// routes, the turn times and the tutorial state. Every field is moved on
// its own, big-endian, in a fixed order; the same writer code run on a
// count-only writer sizes the section.
//
// Every reader is handed a reader bounded by its chunk. It checks each count
// and tag before it acts on it and stores nothing from a fixed-size section
// that is too short; a damaged section answers -1 and the load stops.
#include "rules/state_sections.hpp"

#include <memory>
#include <unordered_map>
#include <vector>

#include "base/bytes.hpp"
#include "base/guard.hpp"
#include "base/heartbeat.hpp"
#include "base/string_table.hpp"
#include "battle/battle_list.hpp"
#include "objects/game_data.hpp"
#include "objects/landmarks.hpp"
#include "objects/path_search.hpp"
#include "objects/thing.hpp"
#include "objects/thing_pool.hpp"
#include "rules/game_header.hpp"
#include "rules/players.hpp"
#include "rules/trade_orders.hpp"
#include "rules/tutorial.hpp"

namespace vantor {

namespace {

// The difference of two positions and not a running sum, so a function that calls other writers
// still returns its full byte count.
int Moved(const ByteWriter& out, size_t start) {
    return static_cast<int>(out.size() - start);
}

int Moved(const ByteReader& in, size_t start) {
    return static_cast<int>(in.position() - start);
}

// A section that needs more bytes than its chunk holds.
int Truncated() {
    CountAnomaly();
    return -1;
}

// The class tag of a thing, from its real class; 0 for a thing of no saved
// class.
uint8_t ClassTag(Thing* thing) {
    // Order matters where one class derives from another, because a dynamic_cast to the base also
    // succeeds for the derived object. The narrower class is tried first: Leader before Unit,
    // TrainingBuilding before Building, NativeVillage before Colony. Swapped, a leader would be
    // saved under the unit's tag and come back as a plain unit.
    if (dynamic_cast<Leader*>(thing) != nullptr) return kTagLeader;
    if (dynamic_cast<Unit*>(thing) != nullptr) return kTagUnit;
    if (dynamic_cast<TrainingBuilding*>(thing) != nullptr) return kTagTrainingBuilding;
    if (dynamic_cast<Building*>(thing) != nullptr) return kTagBuilding;
    if (dynamic_cast<NativeVillage*>(thing) != nullptr) return kTagNativeVillage;
    if (dynamic_cast<Colony*>(thing) != nullptr) return kTagColony;
    if (dynamic_cast<CommodityStore*>(thing) != nullptr) return kTagStore;
    return 0;
}

// The kind byte of a tag's class.
uint8_t KindOfTag(uint8_t tag) {
    // Several tags share a kind, so the kind alone cannot choose the class to create. The result 0
    // marks an unknown tag, which ReadThings refuses before it creates anything.
    switch (tag) {
        case kTagColony:
        case kTagNativeVillage:
            return kKindColony;
        case kTagBuilding:
        case kTagTrainingBuilding:
            return kKindBuilding;
        case kTagUnit:
        case kTagLeader:
            return kKindUnit;
        case kTagStore:
            return kKindStore;
        default:
            return 0;
    }
}

// A new thing of the tag's class in a pool slot; null when the pool is full
// (counted by the pool) or the tag is unknown.
Thing* NewThingOfTag(uint8_t tag) {
    // Must know the same tags as KindOfTag. ReadThings asks that function first, so a null here
    // means to it that the pool is full.
    switch (tag) {
        case kTagColony:
            return NewThing<Colony>();
        case kTagBuilding:
            return NewThing<Building>();
        case kTagUnit:
            return NewThing<Unit>();
        case kTagStore:
            return NewThing<CommodityStore>();
        case kTagLeader:
            return NewThing<Leader>();
        case kTagTrainingBuilding:
            return NewThing<TrainingBuilding>();
        case kTagNativeVillage:
            return NewThing<NativeVillage>();
        default:
            return nullptr;
    }
}

// The list entries a writer saves: an id (not -1, not a hole) and a thing
// of a saved class. A thing of no saved class is counted and left out.
bool IsSavedEntry(const ThingListEntry& entry) {
    // The null test has to come before ClassTag, so that an empty entry is skipped quietly and not
    // counted as an anomaly.
    if (entry.id == kNoThing || entry.id == kThingHole || entry.thing == nullptr) return false;
    if (ClassTag(entry.thing) == 0) {
        CountAnomaly();
        return false;
    }
    return true;
}

void WriteTroop(ByteWriter& out, const BattleTroop& troop) {
    out.S32BE(troop.unitId);
    out.U8(troop.unitClass);
    out.S8(troop.hitPoints);
    out.S8(troop.damage);
}

void ReadTroop(ByteReader& in, BattleTroop* troop) {
    troop->unitId = in.S32BE();
    troop->unitClass = in.U8();
    troop->hitPoints = in.S8();
    troop->damage = in.S8();
}

// The fixed fields of a side; its troops are interleaved with the other
// side's after both sides.
void WriteSide(ByteWriter& out, const BattleSide& side) {
    // ReadSide must take the same fields in the same order and widths. The format carries no field
    // names, so one field added on one side only shifts everything after it, and kBattleRecordSize
    // has to change with it.
    out.Bytes(side.description, sizeof(side.description));
    out.Bytes(side.name, sizeof(side.name));
    out.U8(side.plan);
    out.U8(side.nationality);
    out.U8(side.flagIndex);
    out.U8(side.owner);
    out.U8(side.leaderValue);
    out.U8(side.resultFlags);
    out.U8(side.troopCount);
    out.S32BE(side.strength);
    out.S32BE(side.thingId);
    out.U8(side.armyReady);
    out.U8(side.control);
    out.U32BE(side.peerNode);
    out.Bytes(side.leaderModifiers, sizeof(side.leaderModifiers));
}

void ReadSide(ByteReader& in, BattleSide* side) {
    // The text fields have a fixed width in the file, so the fields after them start at the same
    // place however short the text is.
    ReadTextField(in, side->description, sizeof(side->description));
    ReadTextField(in, side->name, sizeof(side->name));
    side->plan = in.U8();
    side->nationality = in.U8();
    side->flagIndex = in.U8();
    side->owner = in.U8();
    side->leaderValue = in.U8();
    side->resultFlags = in.U8();
    side->troopCount = in.U8();
    side->strength = in.S32BE();
    side->thingId = in.S32BE();
    side->armyReady = in.U8();
    side->control = in.U8();
    side->peerNode = in.U32BE();
    in.Bytes(side->leaderModifiers, sizeof(side->leaderModifiers));
}

// Order record fields: little-endian in the slot, big-endian in the file.
void OrderS32(ByteWriter& out, const uint8_t* order, size_t offset) {
    // The writer and reader versions share one name and are chosen by the stream's type, so the
    // field lists of WriteTradeOrder and ReadTradeOrder can be compared line by line.
    out.S32BE(LoadS32(order + offset));
}

void OrderS32(ByteReader& in, uint8_t* order, size_t offset) {
    StoreS32(order + offset, in.S32BE());
}

}  // namespace

// --- fields and records ---

int WriteBattleRecord(ByteWriter& out, const BattleRecord& record) {
    const size_t start = out.size();
    out.U32BE(record.state);
    out.U32BE(record.battlefield);
    out.S16BE(record.rounds);
    out.U8(record.battlefieldKind);
    WriteSide(out, record.sides[0]);
    WriteSide(out, record.sides[1]);
    // All troop slots are written, whatever troopCount says, which keeps the record at a fixed
    // size. They alternate: troop 0 of side 0, troop 0 of side 1, then troop 1 of side 0, and so
    // on.
    for (int i = 0; i < kBattleTroops; ++i) {
        WriteTroop(out, record.sides[0].troops[i]);
        WriteTroop(out, record.sides[1].troops[i]);
    }
    return Moved(out, start);
}

int ReadBattleRecord(ByteReader& in, BattleRecord* record) {
    // Nothing is checked here: ReadBattles makes sure beforehand that the chunk has room for all
    // the records it announces.
    const size_t start = in.position();
    record->state = in.U32BE();
    record->battlefield = in.U32BE();
    record->rounds = in.S16BE();
    record->battlefieldKind = in.U8();
    ReadSide(in, &record->sides[0]);
    ReadSide(in, &record->sides[1]);
    for (int i = 0; i < kBattleTroops; ++i) {
        ReadTroop(in, &record->sides[0].troops[i]);
        ReadTroop(in, &record->sides[1].troops[i]);
    }
    return Moved(in, start);
}

// Moves one order of fixed size. With seven player slots it takes 4 + 20 + 56 + 12 + 1 = 93 bytes:
// the head, five values, a pair for each slot, three values and the flags.
int WriteTradeOrder(ByteWriter& out, const uint8_t* order) {
    const size_t start = out.size();
    out.U8(order[0]);  // kind
    out.U8(order[1]);  // player
    out.U16BE(LoadU16(order + 2));
    OrderS32(out, order, kOrderPartnerRefOffset);
    OrderS32(out, order, kOrderGoodsOffset);
    OrderS32(out, order, kOrderPriceOffset);
    OrderS32(out, order, kOrderQuantityOffset);
    OrderS32(out, order, kOrderColonyIdOffset);
    // The slot keeps the shares and their colonies as two separate arrays, but the file alternates
    // them by player. For player 2 the pair comes from byte 8 of each array.
    for (size_t i = 0; i < kPlayerSlots; ++i) {
        OrderS32(out, order, kOrderSharesOffset + 4 * i);
        OrderS32(out, order, kOrderShareColoniesOffset + 4 * i);
    }
    OrderS32(out, order, kOrderKindOffset);
    OrderS32(out, order, kOrderIssuedTurnOffset);
    OrderS32(out, order, kOrderTradedTotalOffset);
    out.U8(order[kOrderFlagsOffset]);
    return Moved(out, start);
}

// Fills the caller's slot in place, field by field. The values are not checked here, so what the
// file holds goes into the order as it stands.
int ReadTradeOrder(ByteReader& in, uint8_t* order) {
    const size_t start = in.position();
    order[0] = in.U8();
    order[1] = in.U8();
    StoreU16(order + 2, in.U16BE());
    OrderS32(in, order, kOrderPartnerRefOffset);
    OrderS32(in, order, kOrderGoodsOffset);
    OrderS32(in, order, kOrderPriceOffset);
    OrderS32(in, order, kOrderQuantityOffset);
    OrderS32(in, order, kOrderColonyIdOffset);
    for (size_t i = 0; i < kPlayerSlots; ++i) {
        OrderS32(in, order, kOrderSharesOffset + 4 * i);
        OrderS32(in, order, kOrderShareColoniesOffset + 4 * i);
    }
    OrderS32(in, order, kOrderKindOffset);
    OrderS32(in, order, kOrderIssuedTurnOffset);
    OrderS32(in, order, kOrderTradedTotalOffset);
    order[kOrderFlagsOffset] = in.U8();
    return Moved(in, start);
}

// One byte and eight 32-bit values, 33 bytes for each shipment, also for a slot not in use.
int WriteShipment(ByteWriter& out, const Shipment& shipment) {
    const size_t start = out.size();
    out.U8(shipment.kind);
    out.S32BE(shipment.state);
    out.S32BE(shipment.turnsLeft);
    out.S32BE(shipment.goods);
    out.S32BE(shipment.amount);
    out.S32BE(shipment.fromPlayer);
    out.S32BE(shipment.toPlayer);
    out.S32BE(shipment.fromColonyId);
    out.S32BE(shipment.toColonyId);
    return Moved(out, start);
}

int ReadShipment(ByteReader& in, Shipment* shipment) {
    const size_t start = in.position();
    shipment->kind = in.U8();
    shipment->state = in.S32BE();
    shipment->turnsLeft = in.S32BE();
    shipment->goods = in.S32BE();
    shipment->amount = in.S32BE();
    shipment->fromPlayer = in.S32BE();
    shipment->toPlayer = in.S32BE();
    shipment->fromColonyId = in.S32BE();
    shipment->toColonyId = in.S32BE();
    return Moved(in, start);
}

int WritePlayerState(ByteWriter& out, const PlayerState& state) {
    const size_t start = out.size();
    out.S32BE(state.colonyPoints);
    out.S32BE(state.explorationPoints);
    out.S32BE(state.battlePoints);
    out.S32BE(state.diplomacyPoints);
    out.S32BE(state.timeBonusPoints);
    for (const int8_t percent : state.bonusPercents)
        out.S8(percent);
    // Key, granted flag and value of one ability stay together, six bytes for each slot, although
    // the record holds three separate arrays. Class levels and points are paired in the same way,
    // five bytes each.
    for (int j = 0; j < kAbilitySlots; ++j) {
        out.U8(state.abilityKeys[j]);
        out.U8(state.abilityGranted[j]);
        out.S32BE(state.abilityValues[j]);
    }
    for (int k = 0; k < kClassLevelEntries; ++k) {
        out.U8(state.classLevels[k]);
        out.S32BE(state.classPoints[k]);
    }
    out.S32BE(state.federation);
    out.S32BE(state.reserved);
    return Moved(out, start);
}

int ReadPlayerState(ByteReader& in, PlayerState* state) {
    const size_t start = in.position();
    state->colonyPoints = in.S32BE();
    state->explorationPoints = in.S32BE();
    state->battlePoints = in.S32BE();
    state->diplomacyPoints = in.S32BE();
    state->timeBonusPoints = in.S32BE();
    // Taken by reference, so that the loop stores into the record and not into a copy.
    for (int8_t& percent : state->bonusPercents)
        percent = in.S8();
    for (int j = 0; j < kAbilitySlots; ++j) {
        state->abilityKeys[j] = in.U8();
        state->abilityGranted[j] = in.U8();
        state->abilityValues[j] = in.S32BE();
    }
    for (int k = 0; k < kClassLevelEntries; ++k) {
        state->classLevels[k] = in.U8();
        state->classPoints[k] = in.S32BE();
    }
    state->federation = in.S32BE();
    state->reserved = in.S32BE();
    return Moved(in, start);
}

// Writes every slot, with a default record where a slot has no state, so that the section keeps
// its size and each player its place.
int WritePlayerStateTable(ByteWriter& out) {
    const size_t start = out.size();
    out.S32BE(0);  // the two reserved values
    out.S32BE(0);
    const PlayerState empty;
    for (int player = 0; player < kPlayerSlots; ++player) {
        const PlayerState* state = GetPlayerState(player);
        WritePlayerState(out, state != nullptr ? *state : empty);
    }
    return Moved(out, start);
}

int ReadPlayerStateTable(ByteReader& in) {
    const size_t start = in.position();
    // The two reserved values are read only to step over them.
    in.S32BE();
    in.S32BE();
    for (int player = 0; player < kPlayerSlots; ++player) {
        // A slot without a state still has its bytes in the file. Reading them into the scratch
        // record keeps the next player lined up.
        PlayerState scratch;
        PlayerState* state = GetPlayerState(player);
        ReadPlayerState(in, state != nullptr ? state : &scratch);
    }
    return Moved(in, start);
}

int WriteLandmark(ByteWriter& out, const Landmark& landmark) {
    const size_t start = out.size();
    out.U8(landmark.type);
    out.U8(landmark.discoverer);
    out.S32BE(landmark.value);
    out.Bytes(landmark.name, sizeof(landmark.name));
    out.S32BE(landmark.tileCount);
    // All tile pairs are written, not just the first tileCount, so that each landmark has the same
    // size.
    for (int i = 0; i < kLandmarkMaxTiles; ++i) {
        out.U8(landmark.tileX[i]);
        out.U8(landmark.tileY[i]);
    }
    return Moved(out, start);
}

int ReadLandmark(ByteReader& in, Landmark* landmark) {
    const size_t start = in.position();
    landmark->type = in.U8();
    landmark->discoverer = in.U8();
    landmark->value = in.S32BE();
    ReadTextField(in, landmark->name, sizeof(landmark->name));
    landmark->tileCount = in.S32BE();
    for (int i = 0; i < kLandmarkMaxTiles; ++i) {
        landmark->tileX[i] = in.U8();
        landmark->tileY[i] = in.U8();
    }
    return Moved(in, start);
}

int WriteLandmarkTable(ByteWriter& out, const LandmarkTable& table) {
    const size_t start = out.size();
    // The count says how many records are in use, but the loop below writes the whole array.
    out.S32BE(table.count);
    for (const Landmark& landmark : table.records)
        WriteLandmark(out, landmark);
    return Moved(out, start);
}

// Stores the count and the tile counts unchecked. ReadLandmarks therefore passes a temporary table
// and looks at them before anything live changes.
int ReadLandmarkTable(ByteReader& in, LandmarkTable* table) {
    const size_t start = in.position();
    table->count = in.S32BE();
    for (Landmark& landmark : table->records)
        ReadLandmark(in, &landmark);
    return Moved(in, start);
}

int WriteRoute(ByteWriter& out, const UnitRoute& route) {
    const size_t start = out.size();
    out.U8(route.count);
    out.U8(route.state);
    out.S32BE(route.unit);
    out.S32BE(route.target);
    out.U8(route.goalX);
    out.U8(route.goalY);
    // Writes the full waypoint array, whatever the route's count is, for a fixed record size.
    for (const RouteWaypoint& waypoint : route.waypoints) {
        out.U8(waypoint.x);
        out.U8(waypoint.y);
    }
    return Moved(out, start);
}

int ReadRoute(ByteReader& in, UnitRoute* route) {
    const size_t start = in.position();
    // The count is taken as it comes; ReadRoutes compares it with the array's size before the
    // route goes into use.
    route->count = in.U8();
    route->state = in.U8();
    route->unit = in.S32BE();
    route->target = in.S32BE();
    route->goalX = in.U8();
    route->goalY = in.U8();
    for (RouteWaypoint& waypoint : route->waypoints) {
        waypoint.x = in.U8();
        waypoint.y = in.U8();
    }
    return Moved(in, start);
}

// --- the thing list ---

int GameData::WriteThings(ByteWriter& out) {
    const size_t start = out.size();
    const ThingListEntry* list = GetThingList();
    const int entries = list != nullptr ? GetThingCount() : 0;
    // The number of things comes first in the section, so the entries to save are picked before
    // any is written. Using the same index list for the count and the bodies keeps the two in
    // agreement, and it counts each unsaved thing only once in a call.
    std::vector<int> saved;
    saved.reserve(static_cast<size_t>(entries));
    for (int i = 0; i < entries; ++i) {
        if (IsSavedEntry(list[i])) saved.push_back(i);
    }
    out.S16BE(static_cast<int16_t>(saved.size()));
    const char* label = GetString(StringKey("LN2b"));
    for (const int i : saved) {
        Heartbeat(label);
        Thing* thing = list[i].thing;
        // Tag and id stand before the body because the reader must create the right class and
        // register it before it can call the thing's own Read.
        out.U8(ClassTag(thing));
        out.S32BE(list[i].id);
        thing->Write(out);
    }
    return Moved(out, start);
}

// Deletes every listed thing and empties the list, but keeps the id counters. ReadThings runs it
// before loading and again whenever loading fails part way.
void GameData::DestroyAllThings() {
    ThingListEntry* list = GetThingList();
    if (list == nullptr) return;
    const int entries = GetThingCount();
    for (int i = 0; i < entries; ++i) {
        ThingListEntry& entry = list[i];
        if (entry.id == kNoThing || entry.thing == nullptr) continue;
        Thing* thing = entry.thing;
        // The entry is cleared before the thing is deleted, so the list does not point at a freed
        // thing in the meantime.
        entry.thing = nullptr;
        DeleteThing(thing);
    }
    // Emptying the list goes through the pool's reset, which also sets the
    // id counters back to 1: they belong to their own chunk, so they keep
    // their values here.
    size_t size = 0;
    int32_t* counters = GetThingIdCounters(&size);
    // The size comes back in bytes and is turned into a number of counters. The loops are bounded
    // by that number and by the local array, so neither side is overrun.
    const size_t creators = counters != nullptr ? size / sizeof(int32_t) : 0;
    int32_t saved[kIdCreators] = {};
    for (size_t i = 0; i < creators && i < kIdCreators; ++i)
        saved[i] = counters[i];
    ResetThingTables();
    for (size_t i = 0; i < creators && i < kIdCreators; ++i)
        counters[i] = saved[i];
}

// Replaces the whole thing list with the one in the section. The old things are gone before the
// first byte is read, so a failure leaves an empty list and neither the old one nor half of the
// new one. CheckLoadedThings has to follow, since links between things are not checked here.
int GameData::ReadThings(ByteReader& in) {
    DestroyAllThings();
    if (GetThingList() == nullptr) {
        CountAnomaly();
        return -1;
    }
    const size_t start = in.position();
    // The count is a signed 16-bit value, so a damaged one may come out negative; ok() is asked
    // first because a failed read gives no usable number.
    const int count = in.S16BE();
    if (!in.ok()) return Truncated();
    if (count < 0 || count > kMaxSavedThings) {
        CountAnomaly();
        return -1;
    }
    for (int i = 0; i < count; ++i) {
        const uint8_t tag = in.U8();
        const int32_t id = in.S32BE();
        if (!in.ok()) {
            DestroyAllThings();
            return Truncated();
        }
        // Worked out before anything is created, so an unknown tag takes no pool slot.
        const uint8_t kind = KindOfTag(tag);
        // An unknown tag, an id no thing can have, or an id given twice.
        if (kind == 0 || id < 0 || LookupThing(id) != nullptr) {
            CountAnomaly();
            DestroyAllThings();
            return -1;
        }
        Thing* thing = NewThingOfTag(tag);
        if (thing == nullptr) {
            DestroyAllThings();
            return -1;
        }
        // The thing must get exactly the saved id, because other things refer to it by that
        // number. When registering fails, the thing is deleted by hand, as it cannot be counted on
        // to be in the list that DestroyAllThings walks.
        if (RegisterThing(thing, id, kind) != id) {
            DeleteThing(thing);
            DestroyAllThings();
            return -1;
        }
        // From here on the thing is in the list, so the failure paths below leave its deletion to
        // DestroyAllThings.
        thing->Read(in);
        if (!in.ok()) {
            DestroyAllThings();
            return Truncated();
        }
        // The thing's kind after reading must fit the class made from the tag. Later code goes by
        // the kind, as CheckLoadedThings does when it looks for a colony's store.
        if (thing->kind != kind) {
            CountAnomaly();
            DestroyAllThings();
            return -1;
        }
    }
    return Moved(in, start);
}

// Repairs links that lead nowhere or in a circle and returns how many it changed. It has to run
// after the whole list is loaded, because a thing may name a container that stands later in the
// list.
int GameData::CheckLoadedThings() {
    ThingListEntry* list = GetThingList();
    if (list == nullptr) return 0;
    const int entries = GetThingCount();
    int repairs = 0;
    // Maps an id to its list index, so that following a link does not search the list each time.
    // If an id occurred twice, emplace would keep the first.
    std::unordered_map<int32_t, int> index_of;
    index_of.reserve(static_cast<size_t>(entries));
    for (int i = 0; i < entries; ++i) {
        if (list[i].id < 0 || list[i].thing == nullptr) continue;
        index_of.emplace(list[i].id, i);
    }
    auto find = [&](int32_t id) -> Thing* {
        const auto it = index_of.find(id);
        return it == index_of.end() ? nullptr : list[it->second].thing;
    };
    // Every id a thing names must resolve: a container to a listed thing,
    // a colony's store to a commodity store.
    for (int i = 0; i < entries; ++i) {
        Thing* thing = list[i].thing;
        if (list[i].id < 0 || thing == nullptr) continue;
        // A container that does not exist is replaced by none, which puts the thing on the map;
        // the thing itself is kept.
        if (thing->containerId != kNoThing && find(thing->containerId) == nullptr) {
            thing->containerId = kNoThing;
            ++repairs;
        }
        if (auto* colony = dynamic_cast<Colony*>(thing)) {
            if (colony->storeId != kNoThing) {
                Thing* store = find(colony->storeId);
                // Finding the id is not enough: a store id that leads to a unit, for example, is
                // cleared as well.
                if (store == nullptr || store->kind != kKindStore) {
                    colony->storeId = kNoThing;
                    ++repairs;
                }
            }
        }
    }
    // Every container chain must end on the map: a walk that comes back to
    // a thing of its own walk found a cycle, which the thing closing it
    // leaves (it is put on the map).
    enum : uint8_t { kUnseen, kOnWalk, kDone };
    // Unseen things have not been visited, those on the walk belong to the chain being followed,
    // and done ones are known to end on the map. With A in B, B in C and C in A, the walk from A
    // reaches C, finds A on the same walk and releases C. A in B in C remains.
    std::vector<uint8_t> mark(static_cast<size_t>(entries), kUnseen);
    std::vector<int> walk;
    for (int i = 0; i < entries; ++i) {
        if (list[i].id < 0 || list[i].thing == nullptr || mark[i] != kUnseen) continue;
        walk.clear();
        int current = i;
        while (true) {
            // Marked before the container is looked up, so a thing that contains itself is caught
            // as a circle of one.
            mark[current] = kOnWalk;
            walk.push_back(current);
            const int32_t holder_id = list[current].thing->containerId;
            if (holder_id == kNoThing) break;
            const auto it = index_of.find(holder_id);
            if (it == index_of.end()) break;
            const int holder = it->second;
            // The rest of this chain was followed earlier and ends on the map. Stopping here means
            // each thing is walked only once, however deep the nesting.
            if (mark[holder] == kDone) break;
            if (mark[holder] == kOnWalk) {
                list[current].thing->containerId = kNoThing;
                ++repairs;
                break;
            }
            current = holder;
        }
        // Only now is the whole walk known to end. Marking things done any earlier would let a
        // circle look like a finished chain.
        for (const int j : walk)
            mark[j] = kDone;
    }
    // The repairs are added to the anomaly count in one call; with no repairs it adds 0.
    CountAnomaly(static_cast<uint32_t>(repairs));
    return repairs;
}

// --- battles ---

int GameData::WriteBattles(ByteWriter& out) {
    const size_t start = out.size();
    const BattleList& battles = GetBattleList();
    // Counted in a pass of its own, because the number stands before the records. Both passes use
    // the same test for a free record, otherwise the reader would expect a different number.
    int32_t count = 0;
    for (const BattleRecord& record : battles.records)
        count += record.state != kBattleFree ? 1 : 0;
    out.S32BE(count);
    for (const BattleRecord& record : battles.records) {
        if (record.state != kBattleFree) WriteBattleRecord(out, record);
    }
    return Moved(out, start);
}

int GameData::ReadBattles(ByteReader& in) {
    const size_t start = in.position();
    const int32_t count = in.S32BE();
    if (!in.ok()) return Truncated();
    // Refused before the size check below, so that the multiplication works on a small count that
    // is not negative.
    if (count < 0 || count > kBattleListSize) {
        CountAnomaly();
        return -1;
    }
    if (in.remaining() < static_cast<size_t>(count) * kBattleRecordSize) return Truncated();
    BattleList& battles = GetBattleList();
    // The records are still read although they are all freed right after, so that the reader ends
    // behind them and the returned size covers the section.
    for (int i = 0; i < count; ++i)
        ReadBattleRecord(in, &battles.records[i]);
    // A loaded game has no pending battles: they exist only within one turn
    // processing.
    for (BattleRecord& record : battles.records)
        record.state = kBattleFree;
    return Moved(in, start);
}

// --- trade tables ---

int GameData::WriteTradeTables(ByteWriter& out) {
    const size_t start = out.size();
    // Every slot is written, used or not. A slot's place in the file is its number, and no count
    // is stored.
    for (int slot = 0; slot < kTradeOrderSlots; ++slot)
        WriteTradeOrder(out, GetTradeOrder(slot));
    for (int slot = 0; slot < kShipmentSlots; ++slot)
        WriteShipment(out, *GetShipment(slot));
    return Moved(out, start);
}

int GameData::ReadTradeTables(ByteReader& in) {
    // One check covers the whole section. Orders and shipments are read straight into the live
    // tables, so running short half way would leave old and new entries mixed.
    if (in.remaining() < kTradeSectionSize) return Truncated();
    const size_t start = in.position();
    for (int slot = 0; slot < kTradeOrderSlots; ++slot)
        ReadTradeOrder(in, GetTradeOrder(slot));
    for (int slot = 0; slot < kShipmentSlots; ++slot)
        ReadShipment(in, GetShipment(slot));
    return Moved(in, start);
}

// --- player states ---

int GameData::WritePlayerStates(ByteWriter& out) {
    return WritePlayerStateTable(out);
}

// Tests the room and nothing else: the player values themselves are taken from the file unchecked.
int GameData::ReadPlayerStates(ByteReader& in) {
    if (in.remaining() < kPlayerStatesSectionSize) return Truncated();
    return ReadPlayerStateTable(in);
}

// --- landmarks ---

int GameData::WriteLandmarks(ByteWriter& out) {
    const LandmarkTable* table = GetLandmarkTable();
    if (table != nullptr) return WriteLandmarkTable(out, *table);
    // No table: an empty one keeps the section's fixed size.
    CountAnomaly();
    const auto empty = std::make_unique<LandmarkTable>();
    return WriteLandmarkTable(out, *empty);
}

int GameData::ReadLandmarks(ByteReader& in) {
    LandmarkTable* table = GetLandmarkTable();
    if (table == nullptr) {
        CountAnomaly();
        return -1;
    }
    if (in.remaining() < kLandmarkSectionSize) return Truncated();
    // Read aside and checked first, so a damaged table replaces nothing.
    const auto loaded = std::make_unique<LandmarkTable>();
    const int moved = ReadLandmarkTable(in, loaded.get());
    // Both ends are allowed: a count of 0 is an empty table and kMaxLandmarks a full one.
    bool sound = loaded->count >= 0 && loaded->count <= kMaxLandmarks;
    // Looks at every record, also those beyond the count, so a bad tile count in an unused record
    // rejects the table too.
    for (const Landmark& landmark : loaded->records) {
        if (landmark.tileCount < 0 || landmark.tileCount > kLandmarkMaxTiles) sound = false;
    }
    if (!sound) {
        CountAnomaly();
        return -1;
    }
    *table = *loaded;
    return moved;
}

// --- stored routes ---

int GameData::WriteRoutes(ByteWriter& out) {
    const size_t start = out.size();
    const UnitRoute* routes = GetRouteTable();
    const UnitRoute empty;
    // Counted once for the missing table and not once for each route; the section is still written
    // in full with empty routes.
    if (routes == nullptr) CountAnomaly();
    for (int i = 0; i < kRouteTableSize; ++i)
        WriteRoute(out, routes != nullptr ? routes[i] : empty);
    return Moved(out, start);
}

int GameData::ReadRoutes(ByteReader& in) {
    UnitRoute* routes = GetRouteTable();
    if (routes == nullptr) {
        CountAnomaly();
        return -1;
    }
    if (in.remaining() < kRouteSectionSize) return Truncated();
    const size_t start = in.position();
    // Routes are collected aside, so a bad one in the middle of the section leaves the live table
    // as it was.
    std::vector<UnitRoute> loaded(kRouteTableSize);
    for (UnitRoute& route : loaded) {
        ReadRoute(in, &route);
        // The count is an unsigned byte, so only the upper end needs a test. A route that fills
        // all its waypoints is valid.
        if (route.count > kRouteWaypoints) {
            CountAnomaly();
            return -1;
        }
    }
    for (int i = 0; i < kRouteTableSize; ++i)
        routes[i] = loaded[static_cast<size_t>(i)];
    return Moved(in, start);
}

// --- turn times and tutorial state ---

int GameData::WriteTurnTimes(ByteWriter& out) {
    const size_t start = out.size();
    const TurnTimes& times = GetTurnTimes();
    out.S32BE(times.budget);
    for (const int32_t used : times.used)
        out.S32BE(used);
    return Moved(out, start);
}

int GameData::ReadTurnTimes(ByteReader& in) {
    if (in.remaining() < kTurnTimesSectionSize) return Truncated();
    const size_t start = in.position();
    // A reference to the live record, so the values take effect as they are read. They are not
    // checked beyond the room in the chunk.
    TurnTimes& times = GetTurnTimes();
    times.budget = in.S32BE();
    for (int32_t& used : times.used)
        used = in.S32BE();
    return Moved(in, start);
}

int GameData::WriteTutorialState(ByteWriter& out) {
    const size_t start = out.size();
    const TutorialState& state = GetTutorialState();
    // The state is a plain byte array and is copied as it is, with no byte order to convert. Its
    // layout is thereby part of the file format.
    out.Bytes(state.bytes, sizeof(state.bytes));
    return Moved(out, start);
}

int GameData::ReadTutorialState(ByteReader& in) {
    // Without this test a short chunk could overwrite part of the live tutorial state before the
    // shortage was noticed.
    if (in.remaining() < kTutorialSectionSize) return Truncated();
    const size_t start = in.position();
    TutorialState& state = GetTutorialState();
    in.Bytes(state.bytes, sizeof(state.bytes));
    return Moved(in, start);
}

}  // namespace vantor
