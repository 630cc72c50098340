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
#include <string>

namespace vantor {

class Thing;
struct StoreInfo;
struct MapTile;
struct BuildingInfo;
struct ColonyInfo;
struct UnitInfo;
struct UnitRoute;
struct TrainingState;
struct GameSettings;
struct PlayerEntry;
class ByteWriter;
class ByteReader;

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
    // in reason, which may be null), mode 2 carries it out.
    int RequestTransfer(int mode, std::string* reason, int player, int32_t container,
                        int32_t thing);
    // Sets a unit moving to the packed destination (x low 16 bits, y high
    // 16 bits, map units) at once, without queueing. 0.
    int ApplyMoveOrder(int player, int32_t unit, uint32_t destination);

    // --- unit orders (objects/unit_commands.cpp, objects/unit_requests.cpp) ---
    // A unit of the class and level in the building (-1 none). position is
    // packed (x low 16 bits, y high 16 bits, map units); all ones takes the
    // default place beside the building. Mode 1: 0 allowed (reason gets the
    // cost text), 1 refused with a text, 2 refused without one. Mode 2: the
    // new unit's id; -1 when an order in the building was cancelled or
    // replaced, or no place was found; 0 when the order to replace was not
    // found; 2 for a missing building.
    int RequestBuildUnit(int mode, std::string* reason, int player, int32_t building_id,
                         int unit_class, int level, uint32_t position, int32_t container);
    // The same for a leader (class 6) with its name and skills; skill1 is
    // the value the command carries (the leader keeps it minus 3).
    int RequestRecruitLeader(int mode, std::string* reason, int player, int32_t building_id,
                             int level, uint32_t position, int32_t container, int skill1,
                             int skill2, int skill3, int skill4, int skill5, int skill0,
                             const char* name);
    // Mode 1: 0 when the leader exists, else 1 with a text. Mode 2 queues
    // command 39 for the leader's owner: 0, or 1 when not queued.
    int RequestSetLeaderSkills(int mode, std::string* reason, int32_t leader_id, int skill0,
                               int skill1, int skill2, int skill3, int skill4);
    // Replace a queued rename of the same thing, then queue the rename
    // (at most 29 characters). 0, or 1 when not queued.
    int SendRenameUnitCommand(int player, int32_t unit_id, const char* name);
    int SendRenameLeaderCommand(int player, int32_t leader_id, const char* name);
    // Queues command 4. 0, or 1 when not queued.
    int SendRemoveThingCommand(int player, int32_t thing_id);
    // The commands every player queues when it submits its turn: a unit
    // sync for each of its units at the end, then its id counter, its map
    // view and (a human player) its turn time at the front.
    void QueueTurnSyncCommands(int player);

    // --- attacks (battle/attack_requests.cpp) ---
    // An attack by the unit on the target with plan 1 (take it over) or 2
    // (destroy it). Mode 1: 0 allowed, 1 refused with a text in reason (may
    // be null). Mode 2 issues command 15: 0, or 1 when not issued.
    int RequestAttack(int mode, std::string* reason, int player, int plan, int32_t unit_id,
                      int32_t target_id);

    // --- founding and placement (objects/colony_founding.cpp,
    // objects/building_placement.cpp) ---
    // Packed tiles are (y << 16) | x with 16-bit tile indices; kNoTile
    // (building_placement.hpp) skips every site check. Mode 1 checks and
    // gives 0 (allowed) or 1 (refused); reason (null for none) receives the
    // refusal or information text. Mode 2 issues the game command.
    // Founding: mode 2 gives the new colony's id (-1 when not issued).
    int RequestFoundColony(int mode, std::string* reason, int player, int32_t unit_id,
                           const char* name, uint32_t tile);
    // A building of type 0..11 (255: any type the colony can pay for) with
    // its corner on the tile for the colony (-1 none: a new colony's City
    // Center). Mode 2 gives the new building's id, or -1 when refused.
    int RequestBuilding(int mode, std::string* reason, int player, int32_t colony_id, int type,
                        uint32_t tile, int detail);
    // The stricter site check of mode 2: 0 allowed, 1 refused. A null
    // colony is fatal.
    int CheckBuildingLocation(std::string* reason, Thing* colony, int type, uint32_t tile);
    // Mode 1: 0 allowed, 1 refused. Mode 2 toggles the pending abandonment:
    // 2 done, 0 when it could not be queued or withdrawn.
    int RequestAbandonColony(int mode, std::string* reason, int player, int32_t colony_id);
    // The id of the building whose footprint covers the tile, or -1.
    int32_t FindBuildingIdAt(int x, int y);

    // --- colony and building commands (objects/colony_commands.cpp) ---
    // Upgrade of a building to its next level. Mode 1: 0 allowed (reason,
    // when given, receives the cost and labor information), 1 refused with
    // its text. Mode 2 toggles: an ordered upgrade is withdrawn and paid
    // back, otherwise command 13 is issued (0; -1 when refused or not
    // issued).
    int RequestUpgradeBuilding(int mode, std::string* reason, int player, int32_t building_id);
    // Demolition of a building. Mode 1: 0 allowed (reason receives the
    // refund of three quarters of its level's cost), 1 refused. Mode 2
    // toggles: an ordered demolition is withdrawn, otherwise command 14 is
    // issued (0; -1 when not issued).
    int RequestDemolishBuilding(int mode, std::string* reason, int player, int32_t building_id);
    // Issues command 12 for a store that comes into being in the end-of-turn
    // step; the new store's id, or -1 when the command was not appended.
    int32_t SendCreateStoreCommand(int mode, const StoreInfo& info);
    // Issue commands 42 (surplus scoring) and 47 (automatic management) in
    // mode 2; mode 1 does nothing. 0, or -1 when the append failed.
    int SendColonyFlag2Command(int mode, int player, int32_t colony_id, int on);
    int SendAutoManageCommand(int mode, int player, int32_t colony_id, int on);

    // --- unit-class levels (objects/unit_levels.cpp) ---
    // Deletes a queued command 40 for the same building (counted), then
    // queues command 40 with the building's new investments, so only the
    // latest state of a turn stays queued. 0, or 1 when not queued (the
    // building is not a training building of the player, the state is out
    // of range, or the append failed).
    int SendTrainingStateCommand(int player, int32_t building_id, const TrainingState& state);

    // --- game header and settings (rules/game_header.cpp) ---
    // Takes the record's name (its first 31 bytes), drops one trailing '.',
    // and stores it when at most 30 characters (else counted, unchanged).
    void SetGameName(const char* name);
    const char* GetGameName();
    // The two 16-bit turn counters (read back as signed 16-bit values).
    int GetTurn();
    void SetTurn(int turn);
    int GetProcessedTurn();
    void SetProcessedTurn(int turn);
    void SetGameOver(int flag);
    int IsGameOver();
    void SetGameId(int32_t id);
    int32_t GetGameId();
    void SetGameVersion(int32_t version);
    int32_t GetGameVersion();
    void SetStateCrc(int32_t crc);
    int32_t GetStateCrc();
    void SetGameSettings(const GameSettings& settings);
    GameSettings* GetGameSettings();
    // Command 34's handler is ApplyTurnTimeCommand (command_handlers.hpp).

    // --- turn rules (rules/turn_rules.cpp) ---
    // The new-game reset; 0.
    int ResetGame();
    // The start of a player's turn on this machine; 0.
    int BeginPlayerTurn(int player);
    // The end-of-turn step, after all players' orders; 0.
    int ProcessTurn();

    // --- player table (rules/players.cpp) ---
    int GetPlayerCount();
    // Copies the entry to its slot index (0..6), replacing what was there,
    // and raises the count; the slot index, or -1 (counted) when the index
    // is outside 0..6.
    int AddPlayer(const PlayerEntry& entry);
    // The first entry among 0 .. count - 1 with the slot index, or null
    // (counted).
    PlayerEntry* FindPlayer(int slot);
    const char* GetPlayerName(int owner);
    // Command 41 (name cut to 29 characters) and command 43; 0, or -1 when
    // the append failed.
    int SendPlayerNameCommand(int player, const char* name);
    int SendFederationCommand(int mode, std::string* reason, int player, int32_t setting);
    void ChooseStartPositions();

    // --- tutorial state (rules/tutorial.cpp) ---
    // Replaces any pending command 35 with the player's block; 0, or -1
    // when the append failed.
    int SendTutorialStateCommand(int player);

    // --- scores (rules/scoring.cpp) ---
    int32_t GetPlayerScore(int player);

    // --- trade orders (rules/trade_order_commands.cpp) ---
    // Each builds its command and appends it; mode and reason are accepted
    // for the two-mode convention and not used. 0 when appended, 1 when the
    // buffer refused it (as AppendCommand).
    // Command 17: issuedTurn is the processed turn, tradedTotal 0; shares
    // and shareColonies (seven each) are copied, or all 0 when shares is
    // null.
    int SendTradeOrderCommand(int mode, std::string* reason, int player, int32_t quantity,
                              int32_t colony_id, int32_t partner_ref, int32_t price, int32_t goods,
                              uint8_t flags, int32_t order_kind, const int32_t* shares,
                              const int32_t* share_colonies);
    // Command 17 of kind 1 or 2: partnerRef 0, no shares, flags 0.
    int SendSellOfferCommand(int mode, std::string* reason, int player, int32_t quantity,
                             int32_t colony_id, int32_t price, int32_t goods);
    int SendBuyOfferCommand(int mode, std::string* reason, int player, int32_t quantity,
                            int32_t colony_id, int32_t price, int32_t goods);
    // Command 17 of kind 3 or 4 answering the offer in offer_slot, whose
    // goods it takes; 1 (counted, nothing sent) when the slot holds no
    // offer.
    int SendOrderResponseCommand(int mode, std::string* reason, int player, int32_t quantity,
                                 int32_t colony_id, int32_t offer_slot, int32_t price,
                                 int32_t order_kind, const int32_t* shares,
                                 const int32_t* share_colonies);
    // Command 18: a new quantity and price for the order in order_slot;
    // quantity and price 0 withdraw it.
    int SendTradeOrderUpdateCommand(int mode, std::string* reason, int player, int32_t quantity,
                                    int32_t colony_id, int32_t price, int32_t goods,
                                    int32_t order_slot);
    // Command 24: a trade with the native villages.
    int SendGoodsExchangeCommand(int mode, std::string* reason, int player, int32_t colony_id,
                                 int32_t goods_given, int32_t amount_given, int32_t goods_received,
                                 int32_t amount_received);

    // --- saved-state sections (rules/state_sections.cpp) ---
    // Each writer writes its section into the writer (count-only when the
    // writer has no block) and returns the bytes; each reader reads its
    // section from a reader bounded by the chunk and returns the bytes it
    // consumed, or -1 when the section is damaged (a count or tag out of
    // range): the load must not go on.
    int WriteThings(ByteWriter& out);
    int ReadThings(ByteReader& in);
    // Destroys every thing in the list, empties the list and the id cache.
    void DestroyAllThings();
    int WriteBattles(ByteWriter& out);
    int ReadBattles(ByteReader& in);
    int WriteTradeTables(ByteWriter& out);
    int ReadTradeTables(ByteReader& in);
    int WritePlayerStates(ByteWriter& out);
    int ReadPlayerStates(ByteReader& in);
    int WriteLandmarks(ByteWriter& out);
    int ReadLandmarks(ByteReader& in);
    int WriteRoutes(ByteWriter& out);
    int ReadRoutes(ByteReader& in);
    int WriteTurnTimes(ByteWriter& out);
    int ReadTurnTimes(ByteReader& in);
    int WriteTutorialState(ByteWriter& out);
    int ReadTutorialState(ByteReader& in);
    // After a load: every container chain ends (a thing in a cycle is put
    // on the map, counted) and every id a thing names resolves (else it is
    // cleared, counted). The number of repairs.
    int CheckLoadedThings();
};

// The one game-data object, made by the "Game" start-up row; null before.
GameData* GetGameData();
// Makes the one object (GameInit) and destroys it (GameShutdown).
GameData* CreateGameData();
void DestroyGameData();

}  // namespace vantor
