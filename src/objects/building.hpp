// Building operations seen from outside: the site modifiers a resource
// building gets from the terrain around it, the bonus for the resource a
// colony concentrates on, and small helpers over the building-type table.
//
// Site modifiers are percent points added to a building's production. The
// weighers count the terrain of a window of tiles around the site and weigh
// the counts with one row of the production-modifier table (row 2 the farm,
// row 4 the mines, row 5 the sawmill); the result is scaled by the game's
// site-yield setting. Tiles whose x or y is 0 or less, or 256 or more, are
// not counted.
#pragma once

#include <cstdint>

namespace vantor {

class Building;
class Thing;
struct BuildingType;
struct StoreInfo;

// Building types the rules know by number.
constexpr int kCityCenter = 0;
constexpr int kDock = 1;
constexpr int kFarm = 2;
constexpr int kGoldMine = 3;
constexpr int kMetalMine = 4;
constexpr int kSawmill = 5;
constexpr int kFort = 7;
constexpr int kCommerceWithCapacity = 8;
constexpr int kChurch = 10;
constexpr int kAcademy = 11;

// The player argument that means "no player applies".
constexpr int kNoPlayerId = -1;
int NoPlayerId();

// The row index FindBuildingTypeIndex gives for a missing (type, level).
constexpr int kNoBuildingTypeIndex = 255;

// A site-yield scaling of a raw weigher result: setting 0 doubles losses and
// halves gains, 1 gives losses x 4/3 and gains x 3/4, 2 keeps both; any
// other setting keeps the value.
int ScaleSiteModifier(int value);

// The weighers over a site whose corner is tile (x, y) and whose footprint
// is width tiles wide (results scaled).
// Farm: the footprint and one tile around it; sea, river or lake, mountains,
// and land by its sub-type.
int WeighSiteForType2(int x, int y, int width);
// Sawmill: two tiles around; only flowing water counts as river.
int WeighSiteForType5(int x, int y, int width);
// Mines: three tiles around; every tile also counts by its sub-type, and
// every sloped tile that is not a mountain adds one. A window without
// mountains gives 0; the river count is held to the mountain count.
int WeighSiteForTypes3And4(int x, int y, int width);

// The site counters over the same windows (results scaled). No rule uses
// them; they feed the rating slots of a building.
int CountSiteForType2(int x, int y, int width);
int CountSiteForType5(int x, int y, int width);
int CountSiteForTypes3And4(int x, int y, int width);

// The modifier a building of the type would have with its corner on tile
// (x, y), measured over the footprint width of the type's level-0 row: farm,
// mines and sawmill by their weighers (the gold mine minus 100, not below
// -90 for a player of the native nation type; kNoPlayerId skips that
// floor); other types 0.
int GetSiteProductionModifier(int x, int y, int type, int player);
// The count value of the type at a tile (farm, gold mine - 4, metal mine,
// sawmill; other types 0).
int GetSiteCountModifier(int x, int y, int type);

// Percent points for the building when its colony concentrates on its kind
// of resource: farms (4 x their levels), mines (gold and metal together) or
// sawmills, whichever leads; the lead is rewarded in steps of 20 with
// halving weights (a lead of 20 gives 20, 40 gives 30, 60 gives 35).
int GetResourceFocusBonus(Building* building);

// The computer player's bonus applied to a site modifier m by difficulty
// 0..4 (-20, 0, 20, 40, 60 percent on m + 100); another difficulty counts an
// anomaly and leaves m unchanged.
int ApplyDifficultyBonus(int modifier, int difficulty);

// What the map's unit display needs of a building.
struct BuildingInfo {
    int32_t owner = 0;
    int32_t colonyId = -1;
    const BuildingType* row = nullptr;  // its row of the nations' table
    int32_t type = 0;
    int16_t tileX = 0;
    int16_t tileY = 0;
};

// Makes the map display create, on its next pass, the display objects of
// buildings that have none yet.
void InvalidateBuildingDisplays();

// Helpers over the nations' building-type table.
// The row index of (type, level), or kNoBuildingTypeIndex.
int FindBuildingTypeIndex(int type, int level);
// The five costs, productions or upkeeps of (type, level) into the amounts
// of a StoreInfo (held to 16 bits); nothing when the row is missing.
void GetBuildingTypeCosts(int type, int level, StoreInfo* info);
void GetBuildingTypeProductions(int type, int level, StoreInfo* info);
void GetBuildingTypeUpkeeps(int type, int level, StoreInfo* info);

// Calls the thing's Destroy operation (slot 24); null counts an anomaly and
// gives -1.
int DestroyThingOperation(Thing* thing);
// An operation slot for building kinds that have nothing to do: 0.
int NoBuildingOperation();

}  // namespace vantor
