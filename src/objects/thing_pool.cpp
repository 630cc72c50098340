#include "objects/thing_pool.hpp"

#include <algorithm>
#include <cstring>
#include <vector>

#include "base/guard.hpp"
#include "base/memory.hpp"
#include "objects/current_player.hpp"
#include "objects/game_data.hpp"
#include "objects/player_notices.hpp"
#include "objects/thing.hpp"

namespace vantor {

namespace {

constexpr uint32_t kPoolTag = 0x54504F4Cu;   // "TPOL"
constexpr uint32_t kFlagsTag = 0x5446524Cu;  // "TFRL"
constexpr uint32_t kListTag = 0x544C5354u;   // "TLST"
constexpr uint32_t kCacheTag = 0x54434348u;  // "TCCH"
constexpr uint32_t kIndexTag = 0x54494458u;  // "TIDX"

constexpr uint32_t kCreatorShift = 24;
constexpr int kPlainCreator = 6;  // natives, the crown and anything above 6

// The index from id to list position: open addressing with linear probing
// over a power-of-two table at most a third full, so a probe sequence stays
// short; a deletion moves later members of its run back instead of leaving
// a marker. It holds exactly the ids of the list entries that are not holes.
constexpr int kIndexSlots = 16384;
static_assert(kIndexSlots >= 3 * kThingSlots);

struct IndexSlot {
    int32_t id;        // kNoThing when empty
    int32_t position;  // list index of the entry with that id
};

struct ThingTables {
    uint8_t* pool = nullptr;       // kThingSlots slots of kThingSlotSize bytes
    uint8_t* freeFlags = nullptr;  // 1 free, 0 in use
    // Every slot below this one is in use: the search for a free slot starts
    // here.
    int lowestFree = 0;
    ThingListEntry* list = nullptr;
    int count = 0;
    int holes = 0;  // entries with id kThingHole
    IndexSlot* index = nullptr;
    ThingCacheEntry* cache = nullptr;
    uint32_t lookups = 0;
    uint32_t hits = 0;
    int32_t counters[kIdCreators] = {1, 1, 1, 1, 1, 1, 1};
};

ThingTables g_things;

// --- the id index ---

size_t IndexHome(int32_t id) {
    // Fibonacci hashing: serials of one creator spread over the table.
    return (static_cast<uint32_t>(id) * 0x9E3779B1u) >> (32 - 14);
}
static_assert(kIndexSlots == 1 << 14);

size_t IndexNext(size_t slot) {
    return (slot + 1) & (kIndexSlots - 1);
}

// The slot holding id, or the empty slot where it would go.
size_t IndexProbe(int32_t id) {
    size_t slot = IndexHome(id);
    while (g_things.index[slot].id != kNoThing && g_things.index[slot].id != id)
        slot = IndexNext(slot);
    return slot;
}

void ClearIndex() {
    if (g_things.index == nullptr) return;
    for (int i = 0; i < kIndexSlots; ++i)
        g_things.index[i] = {kNoThing, 0};
}

// The list position the index holds for id, or -1.
int IndexedPosition(int32_t id) {
    if (g_things.index == nullptr || id < 0) return -1;
    const IndexSlot& slot = g_things.index[IndexProbe(id)];
    return slot.id == id ? slot.position : -1;
}

void IndexSet(int32_t id, int position) {
    g_things.index[IndexProbe(id)] = {id, position};
}

void IndexErase(int32_t id) {
    size_t hole = IndexProbe(id);
    if (g_things.index[hole].id != id) return;
    g_things.index[hole].id = kNoThing;
    // Close the gap: a later member of the run moves into it unless its home
    // lies cyclically after the gap (it is then still reachable).
    for (size_t slot = IndexNext(hole); g_things.index[slot].id != kNoThing;
         slot = IndexNext(slot)) {
        const size_t home = IndexHome(g_things.index[slot].id);
        const bool reachable =
            hole <= slot ? (home > hole && home <= slot) : (home > hole || home <= slot);
        if (reachable) continue;
        g_things.index[hole] = g_things.index[slot];
        g_things.index[slot].id = kNoThing;
        hole = slot;
    }
}

// The list position of the entry with that id, or -1.
int PositionOf(int32_t id) {
    const int position = IndexedPosition(id);
    if (position >= 0 && position < g_things.count && g_things.list[position].id == id) {
        return position;
    }
    return -1;
}

uint8_t* PoolEnd() {
    return g_things.pool + static_cast<size_t>(kThingSlots) * kThingSlotSize;
}

// The slot index of a pointer that starts a pool slot, or -1.
int SlotOfPointer(const void* pointer) {
    if (g_things.pool == nullptr || pointer == nullptr) return -1;
    const auto address = reinterpret_cast<uintptr_t>(pointer);
    const auto start = reinterpret_cast<uintptr_t>(g_things.pool);
    const auto end = reinterpret_cast<uintptr_t>(PoolEnd());
    if (address < start || address >= end) return -1;
    const uintptr_t offset = address - start;
    if (offset % kThingSlotSize != 0) return -1;
    return static_cast<int>(offset / kThingSlotSize);
}

bool PassesFilter(const Thing* thing, int filter) {
    switch (filter) {
        case 1:
            return thing->kind == kKindUnit;
        case 2:
            return thing->kind == kKindColony;
        case 3:
            return thing->kind == kKindBuilding;
        case 4:
            return thing->kind == kKindUnit && thing->containerId == kNoThing;
        default:
            return true;
    }
}

}  // namespace

// --- tables ---

void AllocateThingTables() {
    if (g_things.pool != nullptr) return;
    g_things.pool = static_cast<uint8_t*>(
        AllocMem(static_cast<size_t>(kThingSlots) * kThingSlotSize, kPoolTag));
    g_things.freeFlags = static_cast<uint8_t*>(AllocMem(kThingSlots, kFlagsTag));
    g_things.list = static_cast<ThingListEntry*>(
        AllocMem(sizeof(ThingListEntry) * static_cast<size_t>(kThingSlots), kListTag));
    g_things.cache = static_cast<ThingCacheEntry*>(
        AllocMem(sizeof(ThingCacheEntry) * static_cast<size_t>(kThingCacheEntries), kCacheTag));
    g_things.index = static_cast<IndexSlot*>(
        AllocMem(sizeof(IndexSlot) * static_cast<size_t>(kIndexSlots), kIndexTag));
    ResetThingTables();
}

void FreeThingTables() {
    FreeMem(g_things.pool);
    FreeMem(g_things.freeFlags);
    FreeMem(g_things.list);
    FreeMem(g_things.cache);
    FreeMem(g_things.index);
    g_things = ThingTables{};
}

void ResetThingTables() {
    if (g_things.freeFlags != nullptr) std::memset(g_things.freeFlags, 1, kThingSlots);
    g_things.lowestFree = 0;
    g_things.count = 0;
    g_things.holes = 0;
    ClearIndex();
    ClearThingCache();
    for (int32_t& counter : g_things.counters)
        counter = 1;
}

// --- pool ---

void* AllocThingMemory(size_t size) {
    if (size > kThingSlotSize || g_things.pool == nullptr) {
        CountAnomaly();
        return nullptr;
    }
    // The first free slot in slot order: none lies below lowestFree.
    const int from = g_things.lowestFree;
    const void* found = from < kThingSlots ? std::memchr(g_things.freeFlags + from, 1,
                                                         static_cast<size_t>(kThingSlots - from))
                                           : nullptr;
    if (found == nullptr) {
        g_things.lowestFree = kThingSlots;
        CountAnomaly();
        return nullptr;
    }
    const int slot = static_cast<int>(static_cast<const uint8_t*>(found) - g_things.freeFlags);
    g_things.freeFlags[slot] = 0;
    g_things.lowestFree = slot + 1;
    uint8_t* memory = g_things.pool + static_cast<size_t>(slot) * kThingSlotSize;
    std::memset(memory, 0, kThingSlotSize);
    return memory;
}

void FreeThingMemory(void* pointer) {
    const int slot = SlotOfPointer(pointer);
    if (slot < 0) {
        // Below the pool, past its end, or not the start of a slot.
        CountAnomaly();
    } else if (g_things.freeFlags[slot] != 0) {
        CountAnomaly();
    } else {
        g_things.freeFlags[slot] = 1;
        g_things.lowestFree = std::min(g_things.lowestFree, slot);
    }
    Notices().ThingFreed(static_cast<Thing*>(pointer));
}

void SweepLeakedThings() {
    if (g_things.pool == nullptr) return;
    // The slots of listed things, found by address only: a slot in use may
    // hold a thing that was never constructed, so nothing in it is read.
    std::vector<bool> listed(kThingSlots, false);
    for (int i = 0; i < g_things.count; ++i) {
        if (g_things.list[i].id == kThingHole) continue;
        const int slot = SlotOfPointer(g_things.list[i].thing);
        if (slot >= 0) listed[static_cast<size_t>(slot)] = true;
    }
    for (int slot = 0; slot < kThingSlots; ++slot) {
        if (g_things.freeFlags[slot] != 0 || listed[static_cast<size_t>(slot)]) continue;
        g_things.freeFlags[slot] = 1;
        g_things.lowestFree = std::min(g_things.lowestFree, slot);
    }
}

int CountUsedThingSlots() {
    if (g_things.freeFlags == nullptr) return 0;
    int used = 0;
    for (int slot = 0; slot < kThingSlots; ++slot)
        used += g_things.freeFlags[slot] == 0;
    return used;
}

// --- ids ---

int32_t NewThingId(int creator) {
    if (creator < 0 || creator >= kIdCreators) {
        CountAnomaly();
        creator = kPlainCreator;
    }
    const uint32_t serial = static_cast<uint32_t>(g_things.counters[creator]);
    g_things.counters[creator] = static_cast<int32_t>(serial + 1u);
    return static_cast<int32_t>(serial + (static_cast<uint32_t>(creator) << kCreatorShift));
}

int32_t* GameData::GetThingIdCounters(size_t* size) {
    if (size != nullptr) *size = sizeof(g_things.counters);
    return g_things.counters;
}

// --- registration and lookup ---

int32_t RegisterThing(Thing* thing, int32_t id, uint8_t kind) {
    if (thing == nullptr || id < 0 || g_things.list == nullptr) {
        CountAnomaly();
        return kNoThing;
    }
    if (g_things.count == 0) ClearThingCache();
    // Raise the id past every registered one it meets, one step (and one
    // anomaly, unless the id asked for was 0) per listed id: the first free
    // id from the one asked for.
    const bool quiet = id == 0;
    int64_t wanted = id;
    while (PositionOf(static_cast<int32_t>(wanted)) >= 0) {
        if (!quiet) CountAnomaly();
        if (++wanted > INT32_MAX) {
            CountAnomaly();
            return kNoThing;
        }
    }
    id = static_cast<int32_t>(wanted);
    int entry = -1;
    if (g_things.holes > 0) {
        for (int i = 0; i < g_things.count; ++i) {
            if (g_things.list[i].id == kThingHole) {
                entry = i;
                --g_things.holes;
                break;
            }
        }
    }
    if (entry < 0) {
        if (g_things.count >= kThingSlots) {
            CountAnomaly();
            return kNoThing;
        }
        entry = g_things.count++;
    }
    g_things.list[entry] = {id, thing};
    IndexSet(id, entry);
    thing->kind = kind;
    CacheThing(id, thing);
    return id;
}

Thing* UnregisterThing(int32_t id) {
    const int position = PositionOf(id);
    if (position < 0) {
        CountAnomaly();
        return nullptr;
    }
    Thing* thing = g_things.list[position].thing;
    // The later entries move down one place (the order stays), and so do
    // their positions in the index.
    std::memmove(g_things.list + position, g_things.list + position + 1,
                 sizeof(ThingListEntry) * static_cast<size_t>(g_things.count - position - 1));
    --g_things.count;
    IndexErase(id);
    for (int i = position; i < g_things.count; ++i) {
        if (g_things.list[i].id != kThingHole) IndexSet(g_things.list[i].id, i);
    }
    UncacheThing(id);
    return thing;
}

void MakeThingListHole(int position) {
    if (g_things.list == nullptr || position < 0 || position >= g_things.count) {
        CountAnomaly();
        return;
    }
    ThingListEntry& entry = g_things.list[position];
    if (entry.id == kThingHole) return;
    IndexErase(entry.id);
    UncacheThing(entry.id);
    entry = {kThingHole, nullptr};
    ++g_things.holes;
}

int GetThingCount() {
    return g_things.count;
}

ThingListEntry* GetThingList() {
    return g_things.list;
}

Thing* LookupThing(int32_t id) {
    if (id < 0) return nullptr;
    if (Thing* cached = GetCachedThing(id)) return cached;
    const int position = PositionOf(id);
    if (position < 0) return nullptr;
    Thing* thing = g_things.list[position].thing;
    CacheThing(id, thing);
    return thing;
}

Thing* FindThingById(int32_t id) {
    return LookupThing(id);
}

Thing* GameData::FindThingById(int32_t id) {
    return LookupThing(id);
}

const char* GameData::GetThingName(int32_t id) {
    Thing* thing = LookupThing(id);
    if (thing == nullptr) {
        CountAnomaly();
        return nullptr;
    }
    return thing->GetName();
}

int GameData::GetThingPosition(int32_t id, int32_t* x, int32_t* y) {
    Thing* thing = LookupThing(id);
    if (thing == nullptr) return -1;
    if (x != nullptr) *x = thing->MapX();
    if (y != nullptr) *y = thing->MapY();
    return 0;
}

// --- cache ---

int ThingCacheIndex(int32_t id) {
    const auto bits = static_cast<uint32_t>(id);
    return static_cast<int>((bits & 0x3FFu) | ((bits >> 14) & 0x1C00u));
}

void ClearThingCache() {
    if (g_things.cache != nullptr) {
        for (int i = 0; i < kThingCacheEntries; ++i)
            g_things.cache[i] = {nullptr, kNoThing};
    }
    g_things.lookups = 0;
    g_things.hits = 0;
}

void CacheThing(int32_t id, Thing* thing) {
    if (g_things.cache == nullptr) return;
    g_things.cache[ThingCacheIndex(id)] = {thing, id};
}

void UncacheThing(int32_t id) {
    if (g_things.cache == nullptr) return;
    ThingCacheEntry& entry = g_things.cache[ThingCacheIndex(id)];
    if (entry.id == id) entry = {nullptr, kNoThing};
}

Thing* GetCachedThing(int32_t id) {
    if (id == kNoThing || g_things.cache == nullptr) return nullptr;
    ++g_things.lookups;
    const ThingCacheEntry& entry = g_things.cache[ThingCacheIndex(id)];
    if (entry.id != id) return nullptr;
    ++g_things.hits;
    return entry.thing;
}

void GetThingCacheStats(uint32_t* lookups, uint32_t* hits) {
    if (lookups != nullptr) *lookups = g_things.lookups;
    if (hits != nullptr) *hits = g_things.hits;
}

// --- iteration ---

void NextThingOfKind(int filter, int* cursor, int32_t* id) {
    if (cursor == nullptr || id == nullptr) {
        CountAnomaly();
        if (id != nullptr) *id = kNoThing;
        return;
    }
    int i = *cursor < 0 ? 0 : *cursor;
    for (; i < g_things.count; ++i) {
        const ThingListEntry& entry = g_things.list[i];
        if (entry.id == kThingHole || entry.thing == nullptr) continue;
        if (!PassesFilter(entry.thing, filter)) continue;
        *id = entry.id;
        *cursor = i + 1;
        return;
    }
    *id = kNoThing;
    *cursor = i + 1;
}

int IsThingOnExploredTile(Thing* thing, int player) {
    if (thing == nullptr || thing->containerId != kNoThing) return 0;
    GameData* game = GetGameData();
    if (game == nullptr) {
        CountAnomaly();
        return 0;
    }
    return game->IsTileExplored(player, thing->MapX() / 128, thing->MapY() / 128) ? 1 : 0;
}

// --- selection ---

int IsThingSelected(const Thing* thing) {
    return thing != nullptr && (thing->turnFlags & kTurnSelected) != 0 ? 1 : 0;
}

void SetThingSelected(Thing* thing, int on) {
    if (thing == nullptr) {
        CountAnomaly();
        return;
    }
    const bool selected = (thing->turnFlags & kTurnSelected) != 0;
    if (on != 0) {
        if (selected) return;
        thing->turnFlags |= kTurnSelected | kTurnSelectedThisTurn;
    } else {
        if (!selected) return;
        thing->turnFlags &= static_cast<uint8_t>(~kTurnSelected);
    }
    Notices().SelectionChanged(thing, on != 0);
}

void DeselectThings(int kind) {
    for (int i = 0; i < g_things.count; ++i) {
        const ThingListEntry& entry = g_things.list[i];
        if (entry.id == kThingHole || entry.thing == nullptr) continue;
        if (!IsThingSelected(entry.thing)) continue;
        if (kind != 0 && entry.thing->kind != kind) continue;
        SetThingSelected(entry.thing, 0);
    }
}

void DeselectBuildings() {
    DeselectThings(kKindBuilding);
}

void DeselectUnits() {
    DeselectThings(kKindUnit);
}

Thing* GetFirstSelectedThing() {
    for (int i = 0; i < g_things.count; ++i) {
        const ThingListEntry& entry = g_things.list[i];
        if (entry.id == kThingHole || entry.thing == nullptr) continue;
        if (IsThingSelected(entry.thing)) return entry.thing;
    }
    return nullptr;
}

Thing* GetSelectedUnit() {
    for (int i = 0; i < g_things.count; ++i) {
        const ThingListEntry& entry = g_things.list[i];
        if (entry.id == kThingHole || entry.thing == nullptr) continue;
        if (entry.thing->kind == kKindUnit && IsThingSelected(entry.thing)) return entry.thing;
    }
    return nullptr;
}

// A local unit joins a selection that starts with a local unit; anything
// else replaces the selection. 1 when it joined.
int Unit::Select() {
    const int local = GetCurrentPlayer();
    Thing* first = GetFirstSelectedThing();
    const bool joins =
        owner == local && first != nullptr && first->kind == kKindUnit && first->owner == local;
    if (!joins) DeselectThings(0);
    SetThingSelected(this, 1);
    return joins ? 1 : 0;
}

}  // namespace vantor
