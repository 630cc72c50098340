// The colony manager's working model: the state of one run and of one pass,
// the survey that refreshes it, the estimates the decisions are made by
// (development index, goods targets, shortages), the cost, staffing and
// site tests, the plan of future buildings and the tree of the colony's
// buildings; and the actions the decision procedure takes. Nothing of it
// is saved with the game: every run starts from the colony as it stands.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>

#include "ai/ai_node.hpp"

namespace vantor {

class Building;
class Colony;
class CommodityStore;
class Leader;

constexpr int kManagerGoods = 5;
constexpr int kManagerTypes = 12;
constexpr int kManagerClasses = 7;
constexpr int kPlannedBuildings = 10;
constexpr int kReservedSites = 7;
constexpr int kGoodsTargetRows = 5;
constexpr int kMaxDevelopment = 399;

// One building of the managed colony in the manager's tree: the root stands
// for the colony's centre, every other building is a child of the root.
class ColonyBuildingNode : public AiNode {
  public:
    ColonyBuildingNode(int32_t building_id, AiNode* parent) : AiNode(building_id, parent) {}
    const AiNodeClass* TypeId() const override { return &kClass; }
    int32_t Value() override;  // the building's level

    // The building, looked up again (null when it is gone).
    Building* GetBuilding() const;
    int GetType() const;            // building type byte, -1 when gone
    int TestFlags(int mask) const;  // the flag byte masked
    void SetBuilding(int32_t building_id) { buildingId_ = building_id; }
    int32_t BuildingId() const { return buildingId_; }

    static const AiNodeClass kClass;

  private:
    int32_t buildingId_ = -1;
};

struct PlannedBuilding {
    uint32_t tile = 0;  // y << 16 | x; x 0 = an empty entry
    int type = 0;
    int width = 0;
    int height = 0;
};

struct ManagerState {
    // --- per run ---
    int32_t colonyId = -1;
    int player = 0;
    int militaryLimit = 0;
    bool firstColony = false;
    bool native = false;
    bool computer = false;
    int64_t targetTable[kGoodsTargetRows][kManagerGoods] = {};
    int colonies = 0;
    std::unique_ptr<ColonyBuildingNode> tree;
    PlannedBuilding planned[kPlannedBuildings] = {};
    int recruits[kManagerClasses] = {};
    bool trained = false;
    bool playerTradeAllowed = true;
    int oneWayAgreements = 0;
    int fortsAtStart = 0;
    bool surplus[kManagerGoods] = {};
    // Set by an action that must wait for the turn's end (nothing issued):
    // the run ends with this pass.
    bool waitForTurnEnd = false;

    // --- per pass ---
    int L = 1;
    int64_t A[kManagerGoods] = {};
    int64_t R[kManagerGoods] = {};
    int64_t B[kManagerGoods] = {};
    int N[kManagerTypes] = {};
    int V[kManagerTypes] = {};
    int Z[kManagerTypes] = {};
    int U[kManagerTypes] = {};
    int waterDocks = 0;
    int soldiers[kManagerClasses] = {};
    int soldierTotal = 0;
    int military = 0;
    int unitsByClass[kManagerClasses] = {};
    int leaderSkills = 0;
    int minFortLevel = 5;
    int64_t laborCapacity = 0;
    int64_t laborGrowth = 0;
    int64_t laborNextTurn = 0;
    int64_t P = 0;
    int D = 0;
    bool type10Demolishing = false;
    bool type10Building = false;
    uint32_t reserved[kReservedSites] = {};
};

// The one state (tests read and set it).
ManagerState& GetManagerState();
// The colony of the run, looked up again (null when gone).
Colony* ManagedColony();

// --- preparation and survey ---
void PrepareColonyManager(Colony* colony);
void SurveyColony();
// Deletes the building tree (the end of a run).
void EndColonyManagerRun();

// --- the estimates ---
// D from the resource-building sums (see the survey): q levels, w weight,
// k count, n free one-tile sites, colony level l.
int ComputeDevelopment(int l, int64_t q, int64_t w, int64_t k, int64_t n);
void ComputeGoodsTargets(int64_t (&targets)[kManagerGoods], int64_t (&values)[kManagerGoods]);
int RankGoodsShortage(int rank, int64_t* amount);
int PickTradeGoods(bool no_gold, int64_t* half);
int64_t GetCropsShortfall();
void MarkSurplusGoods();
// The goods-target table of the run (preparation).
void PrepareGoodsTargets(bool first_colony, bool native);

// --- costs and staffing ---
int64_t GetBuildingCostValue(int type, int level);
bool CanAffordBuilding(int type, int level);
void ReserveBuildingCost(int type, int level);
bool CanAffordUnit(int unit_class, int level);
bool PayUnitCost(int unit_class, int level);
void ReserveUnitCost(int unit_class, int level);
bool CanStaffBuilding(int type, int level);

// --- sites and plans ---
uint32_t FindBuildingSite(uint32_t start, int size, int type, int max_occupied);
void ReserveBuildingSites(int max_occupied);
bool IsNearReservedSite(uint32_t tile);
bool IsPlannedSite(uint32_t tile);
int AddPlannedBuilding(uint32_t tile, int type);
int FindPlannedBuilding(int type, uint32_t* tile);
void SubtractArrivingShipments(int32_t colony_id, int64_t (&store)[kManagerGoods]);

// --- the building tree ---
std::unique_ptr<ColonyBuildingNode> BuildColonyBuildingTree(int32_t colony_id);
int GetBuildingCount(int type);
int GetAverageBuildingLevel(int type);
ColonyBuildingNode* FindColonyBuilding(int type, ColonyBuildingNode* after);
ColonyBuildingNode* FindBuildingNodeAt(int x, int y);

// --- building actions ---
int64_t RateBuildingUpgrade(Building* building);
int UpgradeBestBuilding(int type, int ignore_staff, int reserve);
int BuildCityCentreLevel(int flag);
int BuildNewBuilding(int type, int reserve, int min_score);
int ExpandBuildingType(int type, int reserve, int min_score);
int TryExpandBuildingType(int type, int min_score);
int BuildWithClearing(int type);
int ClearSiteForBuilding(int type, int mode);
int DemolishBuildingNode(ColonyBuildingNode* node, int withdraw);

// --- unit actions ---
int RecruitUnit(int unit_class, int level);
int RecruitUnitOfClass(int unit_class, int level, int allow_expand);
int RecruitBestUnitOfClass(int unit_class, int allow_expand);
int IssueUnitBuild(int unit_class, ColonyBuildingNode* node, int level);
int DisbandWeakestSoldier(int limit);
// Spends the leader's unspent points (command 39): 1 when any was spent.
int AutoSpendLeaderPoints(Leader* leader);
int EstimateLeaderSkill(int skill1, int skill0, int points);
int InvestInTraining(int64_t budget);
int32_t GetNextLevelCost(int first_track, int player, int unit_class);
bool IsFederatedNativeNation(int player);
// The building type that produces the goods, the goods of a type (-1).
int BuildingTypeOfGoods(int goods);
int GoodsOfBuildingType(int type);
int BuildingTypeForUnitClass(int unit_class);

// --- the decision procedure's parts ---
// Rule 15.4, the forts by the thresholds of D.
int ApplyFortRules(AiNode* best_colony_node);
// Calls call with pass 1, 2, ... while it answers 1, at most
// kManagerPassLimit times (then counted, the tree destroyed); the passes
// made.
int RunManagerPasses(const std::function<int(int pass)>& call);

// --- trade actions ---
int RequestSupplyFromColony(AiNode* best_colony_node);
int ProposeSupplyAgreement(AiNode* node, int goods, int32_t amount);
int ArrangeGoodsTrade(int wanted, int64_t amount, int offer, int64_t offer_amount);
int ProposeTradeWithPlayer(int partner, int wanted, int64_t amount, int offer, int64_t x);
int ArrangeOneWayTrade(int wanted, int64_t amount, int offer, int64_t offer_amount);
int ProposeOneWayAgreement(int goods, int64_t amount, int type);
int AcceptFavourableOffer(int wanted, int64_t amount);
int64_t ScaleTradeAmount(int goods, int64_t amount);

}  // namespace vantor
