// The thing classes: every object of the game that has a position.
//
// Colonies and native villages, the buildings of a colony, a colony's
// commodity store, units (land units and ships) and leaders all derive from
// Thing, which holds the common header and the full set of virtual
// operations. The rest of the game reaches things by id (FindThingById) and
// acts on them almost only through these operations; an operation a class
// has no body for counts an anomaly (where noted) and answers a neutral
// value, so nothing stops.
//
// Things live in slots of the thing pool (thing_pool.hpp): a creator takes a
// zero-filled slot with AllocThingMemory(sizeof(Class)) and constructs the
// class in it (NewThing<Class>() does both), sets owner, position and
// container, and registers it (RegisterThing). Removal is the reverse:
// UnregisterThing, then Delete(kDeleteFreesSlot), which runs the destructors
// and returns the slot exactly once. Only a CommodityStore is also built as a
// local value (a scratch store for sums), without a slot or registration.
#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <new>

#include "objects/thing_pool.hpp"

namespace vantor {

class ByteReader;
class ByteWriter;
class Building;
class CommodityStore;

// Kind bytes written by RegisterThing.
constexpr uint8_t kKindColony = 1;  // colonies and native villages
constexpr uint8_t kKindBuilding = 2;
constexpr uint8_t kKindUnit = 3;
constexpr uint8_t kKindStore = 4;

// Owners beside the player slots 0..6.
constexpr uint8_t kOwnerNatives = 10;
constexpr uint8_t kOwnerCrown = 11;

// turnFlags bits.
constexpr uint8_t kTurnSelected = 0x01;
constexpr uint8_t kTurnSelectedThisTurn = 0x04;
constexpr uint8_t kTurnAbandonPending = 0x40;

// Delete flags: return the pool slot after destruction.
constexpr int kDeleteFreesSlot = 2;

constexpr int kThingNameLength = 30;  // name fields, terminator included
constexpr int kBuildingTypes = 12;
constexpr int kStoreCommodities = 5;  // Gold, Metal, Goods, Woods, Crops
constexpr int kTrainingSlots = 7;
constexpr int kLeaderSkills = 6;
constexpr int kVillagePlayers = 7;

// Commodity indices (the order of the store's amounts).
constexpr int kGold = 0;
constexpr int kMetal = 1;
constexpr int kGoods = 2;
constexpr int kWoods = 3;
constexpr int kCrops = 4;

class Thing {
  public:
    Thing();
    Thing(const Thing&) = delete;
    Thing& operator=(const Thing&) = delete;

    // Header, in the order of the saved record.
    int32_t id = -1;   // filled in from the thing list by GetId
    uint8_t kind = 0;  // written by RegisterThing
    int32_t x = 0;     // 16.16 fixed point map units (128 per tile)
    int32_t y = 0;
    int32_t containerId = -1;  // the holder's id, -1 on the map by itself
    uint8_t owner = 0;         // 0..6 players, 10 natives, 11 the crown
    uint8_t displayFlags = 0;  // bit 0: the map display made its object
    uint8_t turnFlags = 0;     // bit 0 selected, bit 2 selected this turn

    // Integer halves of the position.
    int32_t MapX() const { return x >> 16; }
    int32_t MapY() const { return y >> 16; }

    // Slot 127: runs the destructors; with kDeleteFreesSlot the pool slot
    // is returned afterwards. Does not unregister.
    void Delete(int flags);

    // --- the virtual operations, in slot order ---
    virtual int Write(ByteWriter& out);   // 0
    virtual int Read(ByteReader& in);     // 1
    virtual int Select();                 // 2
    virtual const char* GetTypeName();    // 3
    virtual const char* GetName();        // 4
    virtual const char* GetKindText();    // 5
    virtual int32_t GetId();              // 6
    virtual int32_t GetOutermostId();     // 7
    virtual Thing* FindNearestOfOwner();  // 8
    virtual int SetFlag80(int flag);      // 9
    virtual int SetFlag40(int flag);      // 10
    virtual int SetFlag20(int flag);      // 11
    virtual int SetFlag10(int flag);      // 12
    virtual int32_t GetCapacity();        // 13
    virtual int32_t GetOwnLoad();         // 14
    virtual int32_t GetTotalLoad();       // 15
    virtual int32_t GetCargoLoad();       // 16
    virtual int CountContents();          // 17
    virtual int32_t GetOwnLabor();        // 18
    virtual int32_t GetLaborWithCargo();  // 19
    virtual int GetKind();                // 20
    virtual int GetType();                // 21
    virtual int GetLevel();               // 22
    // (thing, tile x, tile y): x = y = 0 means the thing's own tile.
    virtual int ConfrontsIntruder(Thing* thing, int tile_x, int tile_y);  // 23
    virtual int Destroy();                                                // 24
    virtual int32_t DistanceTo(Thing* other);                             // 25
    virtual int32_t GetPathCostTo(Thing* other);                          // 26
    virtual int32_t GetPathLengthTo(Thing* other);                        // 27
    virtual int IsLocallyOwned();                                         // 28
    virtual int32_t GetMovesPerTurn();                                    // 29
    virtual int32_t GetLaborValue();                                      // 30
    virtual int GetMovementClass();                                       // 31
    virtual int GetMaxCarried();                                          // 32
    virtual int CountCarriedUnits();                                      // 33
    virtual int GetOrder();                                               // 34
    virtual void SetOrder(int order);                                     // 35
    virtual int IsMoving();                                               // 36
    virtual int SetMoving(int on);                                        // 37
    virtual int SetMovingFor(int reason, int on);                         // 38
    virtual void ExploreAroundHome();                                     // 39
    virtual void ExploreAround(int tile_x, int tile_y);                   // 40
    virtual void PushActivity(int activity);                              // 41
    virtual int PopActivity();                                            // 42
    virtual void SetActivity(int activity);                               // 43
    virtual int GetActivity();                                            // 44
    virtual void SetOrdersActive(int on);                                 // 45
    virtual int IsMilitary();                                             // 46
    virtual Thing* FindNearestColony();                                   // 47
    virtual int SumCarriedLevelsOfClass(int unit_class);                  // 48
    virtual void SetDestination(int32_t map_x, int32_t map_y);            // 49
    virtual void RefillMoves();                                           // 50
    virtual void InitSkills();                                            // 51
    // (target thing id or -1, tile x, tile y)
    virtual int OrderMove(int32_t target, int tile_x, int tile_y);  // 52
    virtual int OrderMoveWithOptions(int32_t target, int tile_x, int tile_y, int force_new_window,
                                     int allow_unexplored);  // 53
    virtual int PickExploreTarget();                         // 54
    virtual int PickDistantExploreTarget();                  // 55
    virtual void GainExperience(int flag, int points);       // 56
    virtual void UpdateReputation(int victory);              // 57
    virtual int32_t GetGoldStock();                          // 58
    virtual int32_t GetGoldProduction();                     // 59
    virtual int32_t GetGoldConsumption();                    // 60
    virtual int32_t GetMetalStock();                         // 61
    virtual int32_t GetMetalProduction();                    // 62
    virtual int32_t GetMetalConsumption();                   // 63
    virtual int32_t GetCropsStock();                         // 64
    virtual int32_t GetCropsProduction();                    // 65
    virtual int32_t GetCropsConsumption();                   // 66
    virtual int32_t GetWoodsStock();                         // 67
    virtual int32_t GetWoodsProduction();                    // 68
    virtual int32_t GetWoodsConsumption();                   // 69
    virtual int32_t GetGoodsStock();                         // 70
    virtual int32_t GetGoodsProduction();                    // 71
    virtual int32_t GetGoodsConsumption();                   // 72
    // Commodity index in store order (Gold 0, Metal 1, Goods 2, Woods 3, Crops 4).
    virtual int32_t GetStock(int commodity);                        // 73
    virtual int32_t GetProduction(int commodity);                   // 74
    virtual int32_t GetConsumption(int commodity);                  // 75
    virtual int32_t GetProductionHundredths(int commodity);         // 76
    virtual int CountUnits();                                       // 77
    virtual int CountUnitsOfClassLevel(int unit_class, int level);  // 78
    virtual int32_t GetLabor();                                     // 79
    virtual int32_t GetLaborDemand();                               // 80
    virtual int32_t GetDemandIncrease();                            // 81
    virtual int32_t GetUnitsLabor();                                // 82
    virtual int32_t GetTotalLabor();                                // 83
    virtual int32_t GetType10Bonus();                               // 84
    virtual void ResetMilitia();                                    // 85
    virtual int32_t GetCapacityIncrease();                          // 86
    // crops: the Crops amount eaten from; text (optional, text_size bytes)
    // receives the reason.
    virtual int32_t ComputeLaborGrowth(int32_t* crops, char* text, size_t text_size);  // 87
    virtual void ComputeProduction(CommodityStore* stock, CommodityStore* input,
                                   CommodityStore* output);    // 88
    virtual int32_t ForecastTurn(int commodity);               // 89
    virtual void GetTradeNet(CommodityStore* out);             // 90
    virtual void GetTradeIncoming(CommodityStore* out);        // 91
    virtual void GetTradeOutgoing(CommodityStore* out);        // 92
    virtual int32_t GetDeliveryTurnsTo(Thing* other);          // 93
    virtual int32_t GetLegsSquaredTo(Thing* other);            // 94
    virtual int32_t GetLandRouteTo(Thing* other);              // 95
    virtual int32_t GetSeaRouteTo(Thing* other);               // 96
    virtual int32_t GetSeaRouteToStart();                      // 97
    virtual int SumType10Levels();                             // 98
    virtual int SumFortLevels();                               // 99
    virtual int SumTypeLevels(int building_type);              // 100
    virtual int GetMaxBuildingDist();                          // 101
    virtual int GetCenterLevel();                              // 102
    virtual int IsWithinBuildingDist(int tile_x, int tile_y);  // 103
    virtual Building* GetCenterBuilding();                     // 104
    virtual int GetTradeSlots();                               // 105
    virtual int CountLevel0Docks();                            // 106
    virtual int CountTradeOrdersInUse();                       // 107
    virtual int32_t GetTradeAmountLimit();                     // 108
    virtual int CountFriendlyVillages();                       // 109
    virtual int32_t GetLaborCapacity();                        // 110
    virtual int32_t GetOwnLaborDemand();                       // 111
    virtual int32_t GetOwnDemandIncrease();                    // 112
    virtual int GetTerrainModifier();                          // 113
    virtual int ClearFlagsButUpgrade();                        // 114
    virtual int GetGoldSiteModifier();                         // 115
    virtual int GetMetalSiteModifier();                        // 116
    virtual int GetCropsSiteModifier();                        // 117
    virtual int GetWoodsSiteModifier();                        // 118
    virtual int GetGoodsSiteModifier();                        // 119
    virtual int GetSiteModifier(int commodity);                // 120
    virtual int GetGoldSiteRating();                           // 121
    virtual int GetMetalSiteRating();                          // 122
    virtual int GetCropsSiteRating();                          // 123
    virtual int GetWoodsSiteRating();                          // 124
    virtual int GetGoodsSiteRating();                          // 125
    virtual int GetSiteRating(int commodity);                  // 126
    virtual ~Thing();                                          // 127
};

// --- buildings ---

constexpr uint8_t kBuildingUpgradeOrdered = 0x02;
constexpr uint8_t kBuildingDemolishOrdered = 0x04;
constexpr uint8_t kBuildingUpgraded = 0x80;

class Building : public Thing {
  public:
    Building();
    ~Building() override;
    int Write(ByteWriter& out) override;  // 0
    int Read(ByteReader& in) override;    // 1

    uint8_t buildingType = 0;   // 0..11
    uint8_t level = 0;          // 0 under construction, then 1..4
    uint8_t orderLevel = 0;     // level of the unit on order here
    uint8_t buildingFlags = 0;  // see kBuilding*; high nibble unit class + 1 on order

    const char* GetTypeName() override;                       // 3
    const char* GetName() override;                           // 4
    int GetType() override;                                   // 21
    int GetLevel() override;                                  // 22
    int Destroy() override;                                   // 24
    int32_t GetGoldProduction() override;                     // 59
    int32_t GetGoldConsumption() override;                    // 60
    int32_t GetMetalProduction() override;                    // 62
    int32_t GetMetalConsumption() override;                   // 63
    int32_t GetCropsProduction() override;                    // 65
    int32_t GetCropsConsumption() override;                   // 66
    int32_t GetWoodsProduction() override;                    // 68
    int32_t GetWoodsConsumption() override;                   // 69
    int32_t GetGoodsProduction() override;                    // 71
    int32_t GetGoodsConsumption() override;                   // 72
    int32_t GetProduction(int commodity) override;            // 74
    int32_t GetConsumption(int commodity) override;           // 75
    int32_t GetProductionHundredths(int commodity) override;  // 76
    int32_t GetCapacityIncrease() override;                   // 86
    int32_t GetLaborCapacity() override;                      // 110
    int32_t GetOwnLaborDemand() override;                     // 111
    int32_t GetOwnDemandIncrease() override;                  // 112
    int GetTerrainModifier() override;                        // 113
    int ClearFlagsButUpgrade() override;                      // 114
    int GetGoldSiteModifier() override;                       // 115
    int GetMetalSiteModifier() override;                      // 116
    int GetCropsSiteModifier() override;                      // 117
    int GetWoodsSiteModifier() override;                      // 118
    int GetGoodsSiteModifier() override;                      // 119
    int GetSiteModifier(int commodity) override;              // 120
    int GetGoldSiteRating() override;                         // 121
    int GetMetalSiteRating() override;                        // 122
    int GetCropsSiteRating() override;                        // 123
    int GetWoodsSiteRating() override;                        // 124
    int GetGoodsSiteRating() override;                        // 125
    int GetSiteRating(int commodity) override;                // 126
};

// Investment states of a training building's slots.
constexpr uint8_t kTrainingPayOnce = 0;
constexpr uint8_t kTrainingPayEveryTurn = 1;
constexpr uint8_t kTrainingIdle = 2;

// The academy (building type 11): slots 0..2 feed the first track of unit
// classes 3..5, slots 3..5 the second track, slot 6 the leaders.
class TrainingBuilding : public Building {
  public:
    TrainingBuilding();
    ~TrainingBuilding() override;
    int Write(ByteWriter& out) override;  // 0
    int Read(ByteReader& in) override;    // 1

    uint8_t investState[kTrainingSlots] = {};
    int32_t investAmount[kTrainingSlots] = {};
};

// --- colonies and villages ---

class Colony : public Thing {
  public:
    Colony();
    ~Colony() override;
    int Write(ByteWriter& out) override;  // 0
    int Read(ByteReader& in) override;    // 1

    char name[kThingNameLength] = {};
    int32_t storeId = -1;            // its CommodityStore
    int32_t laborCapacityTotal = 0;  // summed by the build command
    int32_t labor = 0;               // the colony's workforce
    int32_t laborDemandTotal = 0;    // summed by the build command
    int32_t laborExtra = 0;          // summed with labor into upkeep
    int32_t centerId = -1;           // cached id of its City Center (never saved)
    int32_t* levelSums = nullptr;    // kBuildingTypes entries, -1 not counted
    uint8_t militia[4] = {};
    uint8_t colonyFlags = 0;

    const char* GetTypeName() override;                                                 // 3
    const char* GetName() override;                                                     // 4
    int GetLevel() override;                                                            // 22
    int ConfrontsIntruder(Thing* thing, int tile_x, int tile_y) override;               // 23
    int Destroy() override;                                                             // 24
    int32_t GetGoldStock() override;                                                    // 58
    int32_t GetGoldProduction() override;                                               // 59
    int32_t GetGoldConsumption() override;                                              // 60
    int32_t GetMetalStock() override;                                                   // 61
    int32_t GetMetalProduction() override;                                              // 62
    int32_t GetMetalConsumption() override;                                             // 63
    int32_t GetCropsStock() override;                                                   // 64
    int32_t GetCropsProduction() override;                                              // 65
    int32_t GetCropsConsumption() override;                                             // 66
    int32_t GetWoodsStock() override;                                                   // 67
    int32_t GetWoodsProduction() override;                                              // 68
    int32_t GetWoodsConsumption() override;                                             // 69
    int32_t GetGoodsStock() override;                                                   // 70
    int32_t GetGoodsProduction() override;                                              // 71
    int32_t GetGoodsConsumption() override;                                             // 72
    int32_t GetStock(int commodity) override;                                           // 73
    int32_t GetProduction(int commodity) override;                                      // 74
    int32_t GetConsumption(int commodity) override;                                     // 75
    int32_t GetProductionHundredths(int commodity) override;                            // 76
    int CountUnits() override;                                                          // 77
    int CountUnitsOfClassLevel(int unit_class, int level) override;                     // 78
    int32_t GetLabor() override;                                                        // 79
    int32_t GetLaborDemand() override;                                                  // 80
    int32_t GetDemandIncrease() override;                                               // 81
    int32_t GetUnitsLabor() override;                                                   // 82
    int32_t GetTotalLabor() override;                                                   // 83
    int32_t GetType10Bonus() override;                                                  // 84
    void ResetMilitia() override;                                                       // 85
    int32_t GetCapacityIncrease() override;                                             // 86
    int32_t ComputeLaborGrowth(int32_t* crops, char* text, size_t text_size) override;  // 87
    void ComputeProduction(CommodityStore* stock, CommodityStore* input,
                           CommodityStore* output) override;    // 88
    int32_t ForecastTurn(int commodity) override;               // 89
    void GetTradeNet(CommodityStore* out) override;             // 90
    void GetTradeIncoming(CommodityStore* out) override;        // 91
    void GetTradeOutgoing(CommodityStore* out) override;        // 92
    int32_t GetDeliveryTurnsTo(Thing* other) override;          // 93
    int32_t GetLegsSquaredTo(Thing* other) override;            // 94
    int32_t GetLandRouteTo(Thing* other) override;              // 95
    int32_t GetSeaRouteTo(Thing* other) override;               // 96
    int32_t GetSeaRouteToStart() override;                      // 97
    int SumType10Levels() override;                             // 98
    int SumFortLevels() override;                               // 99
    int SumTypeLevels(int building_type) override;              // 100
    int GetMaxBuildingDist() override;                          // 101
    int GetCenterLevel() override;                              // 102
    int IsWithinBuildingDist(int tile_x, int tile_y) override;  // 103
    Building* GetCenterBuilding() override;                     // 104
    int GetTradeSlots() override;                               // 105
    int CountLevel0Docks() override;                            // 106
    int CountTradeOrdersInUse() override;                       // 107
    int32_t GetTradeAmountLimit() override;                     // 108
    int CountFriendlyVillages() override;                       // 109
    int32_t GetLaborCapacity() override;                        // 110

    // Slots the colony classes add.
    virtual int32_t GetRouteTo(Thing* other);  // 128
    virtual int GetLevelTimes20();             // 129
    virtual CommodityStore* GetStore();        // 130
};

constexpr uint8_t kVillageFederated = 0x01;
constexpr uint8_t kVillageFastWarriors = 0x02;

class NativeVillage : public Colony {
  public:
    NativeVillage();
    ~NativeVillage() override;
    int Write(ByteWriter& out) override;  // 0
    int Read(ByteReader& in) override;    // 1

    uint8_t population = 0;
    uint8_t warriors[2] = {};
    uint8_t attitude[kVillagePlayers] = {};  // toward players 0..6, 0..200
    uint8_t playerMarks[kVillagePlayers] = {};
    uint8_t villageFlags = 0;

    int ConfrontsIntruder(Thing* thing, int tile_x, int tile_y) override;  // 23
    Thing* FindNearestColony() override;                                   // 47
    int GetMaxBuildingDist() override;                                     // 101
    int IsWithinBuildingDist(int tile_x, int tile_y) override;             // 103
};

// --- commodity stores ---

constexpr int32_t kStoreCapacity = 10000000;

class CommodityStore : public Thing {
  public:
    CommodityStore();
    ~CommodityStore() override;
    int Write(ByteWriter& out) override;  // 0
    int Read(ByteReader& in) override;    // 1

    int32_t amounts[kStoreCommodities] = {};  // Gold, Metal, Goods, Woods, Crops

    const char* GetTypeName() override;        // 3
    const char* GetName() override;            // 4
    int32_t GetCapacity() override;            // 13
    int32_t GetOwnLoad() override;             // 14
    int32_t GetTotalLoad() override;           // 15
    int Destroy() override;                    // 24
    int32_t GetGoldStock() override;           // 58
    int32_t GetMetalStock() override;          // 61
    int32_t GetCropsStock() override;          // 64
    int32_t GetWoodsStock() override;          // 67
    int32_t GetGoodsStock() override;          // 70
    int32_t GetStock(int commodity) override;  // 73
};

// --- units and leaders ---

// unitFlags bits.
constexpr uint8_t kUnitEngaged = 0x01;
constexpr uint8_t kUnitFounding = 0x02;
constexpr uint8_t kUnitRemove = 0x04;
constexpr uint8_t kUnitKeepOrders = 0x08;
constexpr uint8_t kUnitOrdersActive = 0x10;
constexpr uint8_t kUnitMoving = 0x20;

constexpr int kUnitClassShip = 0;
constexpr int kUnitClassColonist = 2;
constexpr int kUnitClassLeader = 6;
constexpr uint8_t kNewUnitHeading = 205;

class Unit : public Thing {
  public:
    Unit();
    ~Unit() override;
    int Write(ByteWriter& out) override;  // 0
    int Read(ByteReader& in) override;    // 1

    char name[kThingNameLength] = {};
    int32_t movesLeft = 0;
    uint8_t routeStep = 0;  // waypoint of its stored route last reached
    uint8_t experience = 0;
    uint8_t anchorX = 0;  // tile it explores around; 0, 0 its nearest colony
    uint8_t anchorY = 0;
    int16_t destX = 0;  // destination in map units
    int16_t destY = 0;
    uint8_t unitClass = 0;  // 0 ship, 1..5 land classes, 6 leader
    uint8_t level = 0;
    uint8_t heading = kNewUnitHeading;  // 0..255 clockwise from north
    uint8_t damage = 0;
    uint8_t unitFlags = 0;  // see kUnit*
    uint8_t activity = 0;   // low nibble current, high nibble saved

    int Select() override;                                           // 2
    const char* GetTypeName() override;                              // 3
    const char* GetName() override;                                  // 4
    const char* GetKindText() override;                              // 5
    int32_t GetCapacity() override;                                  // 13
    int32_t GetOwnLoad() override;                                   // 14
    int32_t GetTotalLoad() override;                                 // 15
    int32_t GetCargoLoad() override;                                 // 16
    int32_t GetOwnLabor() override;                                  // 18
    int32_t GetLaborWithCargo() override;                            // 19
    int GetType() override;                                          // 21
    int GetLevel() override;                                         // 22
    int Destroy() override;                                          // 24
    int32_t GetPathCostTo(Thing* other) override;                    // 26
    int32_t GetPathLengthTo(Thing* other) override;                  // 27
    int IsLocallyOwned() override;                                   // 28
    int32_t GetMovesPerTurn() override;                              // 29
    int32_t GetLaborValue() override;                                // 30
    int GetMovementClass() override;                                 // 31
    int GetMaxCarried() override;                                    // 32
    int CountCarriedUnits() override;                                // 33
    int GetOrder() override;                                         // 34
    void SetOrder(int order) override;                               // 35
    int IsMoving() override;                                         // 36
    int SetMoving(int on) override;                                  // 37
    int SetMovingFor(int reason, int on) override;                   // 38
    void ExploreAroundHome() override;                               // 39
    void ExploreAround(int tile_x, int tile_y) override;             // 40
    void PushActivity(int activity) override;                        // 41
    int PopActivity() override;                                      // 42
    void SetActivity(int activity) override;                         // 43
    int GetActivity() override;                                      // 44
    void SetOrdersActive(int on) override;                           // 45
    int IsMilitary() override;                                       // 46
    Thing* FindNearestColony() override;                             // 47
    int SumCarriedLevelsOfClass(int unit_class) override;            // 48
    void SetDestination(int32_t map_x, int32_t map_y) override;      // 49
    void RefillMoves() override;                                     // 50
    int OrderMove(int32_t target, int tile_x, int tile_y) override;  // 52
    int OrderMoveWithOptions(int32_t target, int tile_x, int tile_y, int force_new_window,
                             int allow_unexplored) override;  // 53
    int PickExploreTarget() override;                         // 54
    int PickDistantExploreTarget() override;                  // 55
    void GainExperience(int flag, int points) override;       // 56

    // Slots the unit classes add.
    // One frame of standing orders with a movement budget; 16-bit result.
    virtual int ExecuteOrders(int budget);  // 128
    // Movement steps with a budget: 0 out of moves or refused, 1 nothing to
    // do, 2 arrived, budget used or handed to a new move order.
    virtual int MoveStep(int budget);  // 129
};

class Leader : public Unit {
  public:
    Leader();
    ~Leader() override;
    int Write(ByteWriter& out) override;  // 0
    int Read(ByteReader& in) override;    // 1

    // 0 experience steps, 1 chosen value - 3, 2 army size, 3 speed,
    // 4, 5 reputation.
    uint8_t skills[kLeaderSkills] = {};

    const char* GetTypeName() override;           // 3
    const char* GetName() override;               // 4
    int GetMaxCarried() override;                 // 32
    void InitSkills() override;                   // 51
    void UpdateReputation(int victory) override;  // 57
    int MoveStep(int budget) override;            // 129
};

// --- pool slots ---

constexpr size_t RoundUpTo16(size_t n) {
    return (n + 15) / 16 * 16;
}
constexpr size_t MaxOfSizes(std::initializer_list<size_t> sizes) {
    size_t most = 0;
    for (size_t s : sizes)
        most = s > most ? s : most;
    return most;
}
// One pool slot holds any thing class.
constexpr size_t kThingSlotSize = RoundUpTo16(
    MaxOfSizes({sizeof(Thing), sizeof(Building), sizeof(TrainingBuilding), sizeof(Colony),
                sizeof(NativeVillage), sizeof(CommodityStore), sizeof(Unit), sizeof(Leader)}));
static_assert(sizeof(Thing) <= kThingSlotSize && sizeof(Building) <= kThingSlotSize &&
              sizeof(TrainingBuilding) <= kThingSlotSize && sizeof(Colony) <= kThingSlotSize &&
              sizeof(NativeVillage) <= kThingSlotSize && sizeof(CommodityStore) <= kThingSlotSize &&
              sizeof(Unit) <= kThingSlotSize && sizeof(Leader) <= kThingSlotSize);
static_assert(alignof(Thing) <= 16 && alignof(Colony) <= 16 && alignof(Unit) <= 16 &&
              alignof(TrainingBuilding) <= 16);

// Takes a pool slot and constructs T in it; null (counted by the pool) when
// the pool is full. The thing is not registered.
template <class T>
T* NewThing() {
    void* slot = AllocThingMemory(sizeof(T));
    if (slot == nullptr) return nullptr;
    return new (slot) T();
}

// Unregisters nothing: runs the destructors and returns the slot
// (Delete(kDeleteFreesSlot)); null does nothing.
void DeleteThing(Thing* thing);

}  // namespace vantor
