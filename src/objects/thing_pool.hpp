// Things live in one fixed pool of slots, are known by 32-bit ids made from
// per-player counters (so every machine replaying the same commands hands
// out the same ids), and are found again through the list of registered
// things with a direct-mapped cache in front of it. An index from id to
// list position stands behind the cache, so registering and finding a thing
// cost the same however many things are listed; the list is therefore only
// changed through the operations here (readers may clear an entry's thing
// pointer while they delete everything).
#pragma once

#include <cstddef>
#include <cstdint>

namespace vantor {

class Thing;

constexpr int kThingSlots = 5000;
constexpr int kThingCacheEntries = 8192;
constexpr int32_t kNoThing = -1;
constexpr int32_t kThingHole = -2;  // a list entry freed for reuse
constexpr int kIdCreators = 7;

struct ThingListEntry {
    int32_t id;
    Thing* thing;
};

// An empty cache entry has id -1 and no thing.
struct ThingCacheEntry {
    Thing* thing;
    int32_t id;
};

// The pool, flags, list and cache: allocated by the game-data object.
void AllocateThingTables();
void FreeThingTables();
// Every slot free, the list empty, the counters 1 (the new-game reset uses
// it after destroying all things).
void ResetThingTables();

// A zero-filled slot for a class of size bytes, or null (counted) when the
// pool is full or the class too large (more than kThingSlotSize, thing.hpp).
void* AllocThingMemory(size_t size);
// Marks the slot that starts at pointer free; a pointer that is not the
// start of a pool slot, or a slot already free, is counted and nothing is
// freed. In every case the selection panel hears that a thing went away.
void FreeThingMemory(void* pointer);
// Every slot in use that holds no registered thing is marked free (without
// running destructors).
void SweepLeakedThings();
// The number of pool slots in use.
int CountUsedThingSlots();

// counter[creator] + creator * 2^24; the counter advances. A creator outside
// 0..6 is counted and served as 6.
int32_t NewThingId(int creator);
// The id used (raised past colliding ids), or -1 (counted, nothing
// registered) for a null thing, a negative id or a full list.
int32_t RegisterThing(Thing* thing, int32_t id, uint8_t kind);
// The thing (the caller deletes it), or null (counted) when not listed.
Thing* UnregisterThing(int32_t id);
// Turns the list entry at position into a hole (id kThingHole, no thing)
// that the next registration reuses; the entries keep their places.
void MakeThingListHole(int position);
int GetThingCount();
// The list itself, in registration order (holes have id -2).
ThingListEntry* GetThingList();
// Calls visit(thing) for every registered thing in list order; the count is
// read again each step, so things added on the way are visited.
template <class F>
void ForEachListedThing(F visit) {
    ThingListEntry* list = GetThingList();
    if (list == nullptr) return;
    for (int i = 0; i < GetThingCount(); ++i) {
        if (list[i].id == kThingHole || list[i].thing == nullptr) continue;
        visit(list[i].thing);
    }
}
Thing* LookupThing(int32_t id);
Thing* FindThingById(int32_t id);

void ClearThingCache();
void CacheThing(int32_t id, Thing* thing);
void UncacheThing(int32_t id);
Thing* GetCachedThing(int32_t id);
int ThingCacheIndex(int32_t id);
// The cache's use counters since it was last cleared.
void GetThingCacheStats(uint32_t* lookups, uint32_t* hits);

// Filters: 1 units, 2 colonies and villages, 3 buildings, 4 units on the map
// by themselves, other values every thing. id becomes -1 at the end.
void NextThingOfKind(int filter, int* cursor, int32_t* id);
int IsThingOnExploredTile(Thing* thing, int player);

// Selection marks: bit 0 of turnFlags (bit 2 records a selection this turn).
int IsThingSelected(const Thing* thing);
void SetThingSelected(Thing* thing, int on);
void DeselectThings(int kind);
void DeselectBuildings();
void DeselectUnits();
Thing* GetFirstSelectedThing();
Thing* GetSelectedUnit();

}  // namespace vantor
