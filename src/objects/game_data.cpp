// The game-data object: its construction allocates every table of the game
// rules once and loads the type tables; its destruction deletes every thing
// and frees the tables again. The tables themselves belong to their modules;
// each module offers its own allocate and free routines, called here in a
// fixed order.
#include "objects/game_data.hpp"

#include "objects/command_queue.hpp"
#include "objects/landmarks.hpp"
#include "objects/path_search.hpp"
#include "objects/thing.hpp"
#include "objects/thing_pool.hpp"
#include "objects/tile_map.hpp"
#include "objects/type_tables.hpp"
#include "rules/trade_orders.hpp"

namespace vantor {
namespace {

// Set while the tables exist: a second construction then does nothing, and
// only the first destruction frees.
bool g_tables_allocated = false;
GameData* g_game_data = nullptr;

// Deletes every registered thing through its destructor, returning its pool
// slot; the list entries are cleared so that nothing points at a deleted
// thing until the list itself is freed.
void DeleteRegisteredThings() {
    ThingListEntry* list = GetThingList();
    if (list == nullptr) return;
    const int count = GetThingCount();
    for (int i = 0; i < count; ++i) {
        ThingListEntry& entry = list[i];
        if (entry.id == kNoThing || entry.id == kThingHole || entry.thing == nullptr) continue;
        Thing* thing = entry.thing;
        entry.thing = nullptr;
        DeleteThing(thing);
    }
}

}  // namespace

GameData::GameData() {
    if (g_tables_allocated) return;
    g_tables_allocated = true;
    AllocateThingTables();    // pool, free flags, thing list, id cache; id counters 1
    AllocateTileMap();        // 256 x 256 tiles, zero
    AllocateCommandBuffer();  // empty
    LoadTypeTables();         // unit and building types, movement costs, modifiers
    // The rules' tables follow. The battle list and the player table are
    // static and start empty (every battle free, every player entry without
    // a slot); the trade agreements register here when they are built.
    AllocateLandmarkTables();  // landmark table (count 0), map labels (all free)
    AllocateRouteTables();     // stored routes (all free)
    AllocatePathFinder();      // search workspace (idle, ring empty)
    ResetTradeTables();        // order slots and shipments all free
}

GameData::~GameData() {
    if (!g_tables_allocated) return;
    g_tables_allocated = false;
    DeleteRegisteredThings();
    // The later tables are freed here first, in the reverse order of their
    // allocation (path-search workspace and routes, map labels, landmarks,
    // trade tables, battle list).
    FreePathFinder();
    FreeRouteTables();
    FreeLandmarkTables();
    ClearTypeTables();
    FreeCommandBuffer();
    FreeTileMap();
    FreeThingTables();
}

GameData* GetGameData() {
    return g_game_data;
}

GameData* CreateGameData() {
    if (g_game_data == nullptr) g_game_data = new GameData();
    return g_game_data;
}

void DestroyGameData() {
    delete g_game_data;
    g_game_data = nullptr;
}

}  // namespace vantor
