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
struct UnitInfo;
struct UnitRoute;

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

    // --- landmarks (objects/landmarks.cpp) ---
    // Clears the landmark-area mark on every tile.
    void ClearLandmarkAreas();
    // Clears every mark, then marks every recorded tile of every landmark.
    void MarkLandmarkAreas();
    // Removes a queued naming command for the same landmark index, then
    // appends game command 23 with the player, the index and the name
    // (zero-padded to 30 bytes). 0.
    int SendNameLandmarkCommand(int player, int mode, int index, const char* name);
    // Rebuilds the map labels: named landmarks, then the colonies of the
    // players at level 1 or more.
    void BuildMapLabels();

    // --- map generation (objects/map_generation.cpp) ---
    // Starts a new map: the caller has seeded the game's generator and
    // cleared the map. Then one step per StepMapGeneration call, which
    // answers 1 once the map is finished.
    void StartMapGeneration();
    int StepMapGeneration();
    int RunMapGenerationState();
    void OnMapGenerationStep();
    // The tribes and the native villages of a new game, after the players'
    // starting units exist.
    void PlaceNativeVillages();
    // The passes of the generator, in the order the steps run them.
    void ResetMapForGeneration();
    void SetUpMapGeneration();
    void GrowTerrainRegions(bool subtype_mode);
    void AssignHeightLevels();
    void ApplySeaLevel();
    void RaiseMountains();
    void FloodSea();
    void CarveRivers();
    void TraceRiver(int x, int y);
    void ApplyClimate();
    void FinishMapEdges();
    int SmoothMapHeights();
    int ComputeTileSlopes();

    // --- path search (objects/path_search.cpp) ---
    // Issues the route as game command 27 for the player (mode 2; mode 1
    // only counts an anomaly). A pending command 27 for the same unit is
    // deleted first; when the new route is empty and one was deleted, the
    // unit's stored route is cleared locally instead and nothing is issued.
    int SendRouteCommand(int mode, int zero, int player, const UnitRoute* route);
    // Issues command 27 with an empty route (count 0, state 0) for the unit.
    // -1.
    int SendClearRouteCommand(int player, int32_t unit);

    // --- units (objects/unit.cpp) ---
    // 0 and the unit's figures, or -1 when the id is not a unit.
    int GetUnitInfo(int32_t id, UnitInfo* info);
    // The address of the unit's moves left; null when the id is not a unit.
    int32_t* GetUnitMovesLeft(int32_t id);
    // 0 and the destination, or -1 when the id is not a unit.
    int GetUnitDestination(int32_t id, int32_t* x, int32_t* y);
    // The end-of-turn passes over all units: moves refilled and units
    // healed in colonies; every unit stopped; the marked units destroyed.
    void UpdateThingsAtTurnEnd();
    void ClearAllUnitsMoving();
    void RemoveMarkedUnits();

    // --- unit requests (objects/unit_requests.cpp) ---
    // Puts a unit or store into a container (container -1: out of its
    // holder onto the map). Mode 1 checks (0 allowed, else a refusal text
    // in buffer, which may be null), mode 2 carries it out.
    int RequestTransfer(int mode, char* buffer, int player, int32_t container, int32_t thing);
    // Sets a unit moving to the packed destination (x low 16 bits, y high
    // 16 bits, map units) at once, without queueing. 0.
    int ApplyMoveOrder(int player, int32_t unit, uint32_t destination);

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
