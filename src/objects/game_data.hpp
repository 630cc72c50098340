// The game-data object: one object without fields that stands for every
// table of the game rules (thing pool and list, tile map, command buffer,
// type tables and the tables later rules add). Its construction allocates
// every table once and loads the type tables from the data files; its
// destruction frees them. Every routine of the game rules that acts on the
// shared game state is one of its methods; the methods are defined in the
// module that owns the table they use.
#pragma once

#include <cstddef>
#include <cstdint>

namespace vantor {

class Thing;
struct StoreInfo;
struct MapTile;
struct BuildingInfo;
struct ColonyInfo;

class GameData {
  public:
    // The first construction in the program allocates and loads; later ones
    // do nothing. The first destruction frees; later ones do nothing.
    GameData();
    ~GameData();
    GameData(const GameData&) = delete;
    GameData& operator=(const GameData&) = delete;

    // --- command queue (objects/command_queue.cpp) ---
    // Sorts the buffer by player, then runs every command's handler in
    // buffer order.
    void RunCommands(int mode);
    // The buffer's start and the address of its used length.
    void GetCommandQueue(uint8_t** buffer, uint32_t** used);

    // --- things (objects/thing_pool.cpp) ---
    Thing* FindThingById(int32_t id);
    // The thing's display name, or null (counted) when absent.
    const char* GetThingName(int32_t id);
    // 0 and the integer halves of the position, or -1 when absent.
    int GetThingPosition(int32_t id, int32_t* x, int32_t* y);
    // The seven thing-id counters (28 bytes as seven int32).
    int32_t* GetThingIdCounters(size_t* size);

    // --- commodity stores (objects/commodity_store.cpp) ---
    // 0 and the store's StoreInfo, or -1 when the id is not a commodity store.
    int GetStoreInfo(int32_t store_id, StoreInfo* info);

    // --- tile map (objects/tile_map.cpp) ---
    int MapToTile(int32_t* x, int32_t* y);
    int TileToMap(int32_t* x, int32_t* y);
    int GetMapBuffer(uint8_t** buffer, size_t* size);
    MapTile* GetTile(int x, int y);
    int GetTileTerrain(int x, int y);
    int GetTileHeight(int x, int y);
    int GetTileSlope(int x, int y);
    int IsTileExplored(int player, int x, int y);
    int IsTileOccupied(int x, int y);
    int SetTileTerrain(int value, int x, int y);
    int SetTileHeight(int value, int x, int y);
    int SetTileSlope(int shape, int x, int y);
    int SetTerrainAndHeight(int x, int y, int terrain, int height);
    int SetTileExplored(int player, int x, int y);
    void ClearMap();
    int IsMapValid();
    int32_t FindThingWithin(int32_t x, int32_t y, int32_t distance);
    void MarkUnfriendlyNativeLand(int player);

    // --- buildings (objects/building.cpp) ---
    // 0 and the building's owner, colony, type row, type and tile; -1
    // (counted) when the id is not a building or its row is missing.
    int GetBuildingInfo(int32_t building_id, BuildingInfo* out);

    // --- colonies (objects/colony.cpp) ---
    // 0 and the colony's owner, tile, name, store, labor figures; -1 when
    // the id is not a colony.
    int GetColonyInfo(int32_t colony_id, ColonyInfo* out);
    // The table's production (upkeep, plus labor / 10 and the fourth labor
    // figure / 10 on Crops) of every building inside the colony, per
    // commodity, into the record's amounts; the colony's store gains the
    // first or loses the second. Each 0, or -1 (counted) when the id is
    // not a colony.
    int SumColonyProduction(int32_t colony_id, StoreInfo* out);
    int SumColonyUpkeep(int32_t colony_id, StoreInfo* out);
    int AddColonyProduction(int32_t colony_id);
    int DeductColonyUpkeep(int32_t colony_id);

    // --- game header (rules/, until the game object is built) ---
    // The game's turn counter.
    int GetTurn();
    void SetTurn(int turn);
};

// The one game-data object, made by the "Game" start-up row; null before.
GameData* GetGameData();
// Makes the one object (GameInit) and destroys it (GameShutdown).
GameData* CreateGameData();
void DestroyGameData();

}  // namespace vantor
