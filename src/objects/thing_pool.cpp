#include "objects/thing_pool.hpp"

#include <cstring>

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

constexpr uint32_t kCreatorShift = 24;
constexpr int kPlainCreator = 6;  // natives, the crown and anything above 6

struct ThingTables {
    uint8_t* pool = nullptr;       // kThingSlots slots of kThingSlotSize bytes
    uint8_t* freeFlags = nullptr;  // 1 free, 0 in use
    ThingListEntry* list = nullptr;
    int count = 0;
    ThingCacheEntry* cache = nullptr;
    uint32_t lookups = 0;
    uint32_t hits = 0;
    int32_t counters[kIdCreators] = {1, 1, 1, 1, 1, 1, 1};
};

ThingTables g_things;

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

bool IsListedPointer(const Thing* thing) {
    for (int i = 0; i < g_things.count; ++i) {
        if (g_things.list[i].id != kThingHole && g_things.list[i].thing == thing) return true;
    }
    return false;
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
    ResetThingTables();
}

void FreeThingTables() {
    FreeMem(g_things.pool);
    FreeMem(g_things.freeFlags);
    FreeMem(g_things.list);
    FreeMem(g_things.cache);
    g_things = ThingTables{};
}

void ResetThingTables() {
    if (g_things.freeFlags != nullptr) std::memset(g_things.freeFlags, 1, kThingSlots);
    g_things.count = 0;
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
    for (int slot = 0; slot < kThingSlots; ++slot) {
        if (g_things.freeFlags[slot] == 0) continue;
        g_things.freeFlags[slot] = 0;
        uint8_t* memory = g_things.pool + static_cast<size_t>(slot) * kThingSlotSize;
        std::memset(memory, 0, kThingSlotSize);
        return memory;
    }
    CountAnomaly();
    return nullptr;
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
    }
    Notices().ThingFreed(static_cast<Thing*>(pointer));
}

void SweepLeakedThings() {
    if (g_things.pool == nullptr) return;
    for (int slot = 0; slot < kThingSlots; ++slot) {
        if (g_things.freeFlags[slot] != 0) continue;
        // Compared by address only: a slot in use may hold a thing that was
        // never constructed, so nothing in it is read.
        const auto* thing = reinterpret_cast<const Thing*>(
            g_things.pool + static_cast<size_t>(slot) * kThingSlotSize);
        if (!IsListedPointer(thing)) g_things.freeFlags[slot] = 1;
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
    // Raise the id past every registered one it meets; each pass either
    // finds no collision or raises the id, so at most count + 1 passes run.
    const bool quiet = id == 0;
    int64_t wanted = id;
    bool collided = true;
    while (collided) {
        collided = false;
        for (int i = 0; i < g_things.count; ++i) {
            if (g_things.list[i].id != wanted) continue;
            if (!quiet) CountAnomaly();
            ++wanted;
            collided = true;
        }
        if (wanted > INT32_MAX) {
            CountAnomaly();
            return kNoThing;
        }
    }
    id = static_cast<int32_t>(wanted);
    int entry = -1;
    for (int i = 0; i < g_things.count; ++i) {
        if (g_things.list[i].id == kThingHole) {
            entry = i;
            break;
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
    thing->kind = kind;
    CacheThing(id, thing);
    return id;
}

Thing* UnregisterThing(int32_t id) {
    if (id >= 0) {
        for (int i = 0; i < g_things.count; ++i) {
            if (g_things.list[i].id != id) continue;
            Thing* thing = g_things.list[i].thing;
            for (int j = i + 1; j < g_things.count; ++j)
                g_things.list[j - 1] = g_things.list[j];
            --g_things.count;
            UncacheThing(id);
            return thing;
        }
    }
    CountAnomaly();
    return nullptr;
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
    for (int i = 0; i < g_things.count; ++i) {
        if (g_things.list[i].id != id) continue;
        CacheThing(id, g_things.list[i].thing);
        return g_things.list[i].thing;
    }
    return nullptr;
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
