// The colony manager's preparation and survey: what the colony holds and
// produces, what its buildings cost and earn, and the development index its
// decisions are scaled by.
#include <algorithm>
#include <cstdint>

#include "ai/ai_node.hpp"
#include "base/guard.hpp"
#include "objects/building.hpp"
#include "objects/building_placement.hpp"
#include "objects/colony.hpp"
#include "objects/commodity_store.hpp"
#include "objects/game_data.hpp"
#include "objects/thing.hpp"
#include "objects/thing_kinds.hpp"
#include "objects/thing_pool.hpp"
#include "objects/tile_map.hpp"
#include "objects/type_tables.hpp"
#include "objects/unit_commands.hpp"
#include "rules/colony_manager_model.hpp"
#include "rules/first_colony.hpp"
#include "rules/players.hpp"
#include "rules/trade_orders.hpp"

namespace vantor {
namespace {

// Gathers the figures the manager decides by for one colony, and answers cost, staffing and
// building-tree queries from them. PrepareColonyManager comes first: it names the colony, resets
// what lasts for a run and builds the tree. SurveyColony then refreshes the figures for a pass: it
// clears them, reads stock and turn balance, adds buildings, units and plans, and derives the
// development index and next turn's labor. The cost functions test and book against the surveyed
// stock in A, so they depend on a survey having run. The shared state holds one run at a time.
ManagerState g_state;

bool IsResourceType(int type) {
    return type >= kFarm && type <= 6;
}

// Production of (type, level) at the building's site, in hundredths; Gold
// counts one fifth.
int64_t SiteProductionValue(Building* building, int level) {
    int64_t total = 0;
    for (int c = 0; c < kManagerGoods; ++c) {
        const int64_t p =
            GetBuildingTypeProduction(building->owner, building->buildingType, level, c);
        if (p == 0) continue;
        // The site modifier is a percentage on top of 100: production 4 with a modifier of 25
        // gives 500, or 100 for Gold.
        const int64_t v = p * (100 + building->GetSiteModifier(c));
        total += c == kGold ? v / 5 : v;
    }
    return total;
}

// Step 4 for one standing building of the colony.
void SurveyBuilding(ManagerState& s, Building* b, int64_t (&q_w_k)[3]) {
    // Counts a building as it will stand once its present order is done. An unfinished one counts
    // as level 1 and one being upgraded as its next level, so the manager does not order the same
    // thing again for lack of seeing it.
    const int type = b->buildingType;
    // The type indexes the per-type arrays, so an unknown one must stop here.
    if (type >= kManagerTypes) {
        CountAnomaly();
        return;
    }
    // A building about to be demolished adds nothing to the counts, capacity or upkeep.
    if ((b->buildingFlags & kBuildingDemolishOrdered) != 0) {
        if (type == kChurch) s.type10Demolishing = true;
        return;
    }
    int effective = b->level;
    const int goods = GoodsOfBuildingType(type);
    if (b->level == 0) {
        ++s.Z[type];
        effective = 1;
        if (type == kDock && IsWaterOrUnset(GetGameData()->GetTileTerrain(b->MapX() / kTileUnits,
                                                                          b->MapY() / kTileUnits)))
            ++s.waterDocks;
        // The balance does not yet contain this building's output, so an estimate is added: the
        // colony level, or three times it for a farm.
        if (goods >= 0) s.B[goods] += type == kFarm ? 3 * s.L : s.L;
    } else if ((b->buildingFlags & kBuildingUpgradeOrdered) != 0) {
        ++s.U[type];
        effective = b->level + 1;
        for (int c = 0; c < kManagerGoods; ++c) {
            const int64_t next = GetBuildingTypeProduction(b->owner, type, effective, c) *
                                 (100 + int64_t{b->GetSiteModifier(c)});
            // Only the gain is added, since present output is already in the balance. Next
            // production 6 with modifier 10 is 660 hundredths; against 440 now, the balance rises
            // by 2.
            s.B[c] += (next - b->GetProductionHundredths(c)) / 100;
        }
    } else if (type == kDock && IsWaterOrUnset(GetGameData()->GetTileTerrain(
                                    b->MapX() / kTileUnits, b->MapY() / kTileUnits))) {
        ++s.waterDocks;
    }
    ++s.N[type];
    s.V[type] += effective;
    s.laborCapacity += GetBuildingTypeLaborCapacity(b->owner, type, effective);
    s.P += SiteProductionValue(b, effective);
    // From here on A is the stock less one turn's upkeep at the counted level, not the plain
    // stock, and it can fall below 0.
    for (int c = 0; c < kManagerGoods; ++c)
        s.A[c] -= GetBuildingTypeUpkeep(b->owner, type, effective, c);
    if (type == kFort) s.minFortLevel = std::min(s.minFortLevel, effective);
    if (IsResourceType(type)) {
        // The sums for ComputeDevelopment: levels, weight and count. A farm weighs 4, matching its
        // 2 x 2 tiles.
        q_w_k[0] += effective;
        q_w_k[1] += type == kFarm ? 4 : 1;
        q_w_k[2] += 1;
    }
    if (type == kChurch && (b->level == 0 || (b->buildingFlags & kBuildingUpgradeOrdered) != 0))
        s.type10Building = true;
}

void SurveyUnit(ManagerState& s, Unit* unit) {
    const int cls = unit->unitClass;
    if (cls >= 3 && cls <= 5) ++s.soldiers[cls];
    if (cls != kUnitClassLeader) return;
    Leader* leader = AsLeader(unit);
    if (leader == nullptr) return;
    // The skill is read before the points are spent, so what is spent now shows in leaderSkills
    // only at the next survey. Surveying therefore also acts on leaders.
    s.leaderSkills += leader->skills[2];
    AutoSpendLeaderPoints(leader);
}

// Step 4: one walk of the thing list.
void SurveyThings(ManagerState& s, int64_t (&q_w_k)[3]) {
    // The military count and unitsByClass cover the player's things wherever they are; the
    // building and soldier figures cover only the managed colony.
    ForEachListedThing([&](Thing* thing) {
        if (thing->owner != s.player) return;
        if (thing->IsMilitary() != 0) ++s.military;
        Unit* unit = AsUnit(thing);
        if (unit != nullptr && unit->unitClass < kManagerClasses) ++s.unitsByClass[unit->unitClass];
        if (Building* b = AsBuilding(thing); b != nullptr && b->containerId == s.colonyId) {
            // A unit belongs to the colony when its outermost container is the colony, so units
            // nested inside something else there count too.
            SurveyBuilding(s, b, q_w_k);
        } else if (unit != nullptr && unit->GetOutermostId() == s.colonyId) {
            SurveyUnit(s, unit);
        }
    });
}

// Step 5: the planned buildings as level-0 buildings of their types.
void SurveyPlanned(ManagerState& s, int64_t (&q_w_k)[3]) {
    // Mirrors the level 0 case of SurveyBuilding, but books no upkeep and no production value. The
    // type is checked because it indexes the arrays.
    for (const PlannedBuilding& plan : s.planned) {
        if (PackedTileX(plan.tile) == 0 || plan.type < 0 || plan.type >= kManagerTypes) continue;
        ++s.Z[plan.type];
        ++s.N[plan.type];
        s.V[plan.type] += 1;
        s.laborCapacity += GetBuildingTypeLaborCapacity(s.player, plan.type, 1);
        const int goods = GoodsOfBuildingType(plan.type);
        if (goods >= 0) s.B[goods] += plan.type == kFarm ? 3 * s.L : s.L;
        if (IsResourceType(plan.type)) {
            q_w_k[0] += 1;
            q_w_k[1] += plan.type == kFarm ? 4 : 1;
            q_w_k[2] += 1;
        }
    }
}

// Step 3: the balance of one turn.
void SurveyBalance(ManagerState& s, Colony* colony) {
    // Writes B by assignment, while the building and plan surveys add to it, so this must run
    // before them.
    CommodityStore net;
    ComputeColonyNetYield(s.colonyId, &net);
    CommodityStore incoming;
    colony->GetTradeIncoming(&incoming);
    int64_t arriving[kManagerGoods] = {};
    for (int c = 0; c < kManagerGoods; ++c)
        arriving[c] = incoming.amounts[c];
    // Shipments due next turn are taken off the incoming trade, so B can be lower than the net
    // yield when they exceed it.
    SubtractArrivingShipments(s.colonyId, arriving);
    for (int c = 0; c < kManagerGoods; ++c)
        s.B[c] = int64_t{net.amounts[c]} + arriving[c];
}

// L and the reserved sites are not cleared here: SurveyColony sets the one and
// ReserveBuildingSites the other. If the survey stops early, both keep their values from before.
void ClearPassState(ManagerState& s) {
    for (int c = 0; c < kManagerGoods; ++c)
        s.A[c] = s.R[c] = s.B[c] = 0;
    for (int t = 0; t < kManagerTypes; ++t)
        s.N[t] = s.V[t] = s.Z[t] = s.U[t] = 0;
    for (int k = 0; k < kManagerClasses; ++k)
        s.soldiers[k] = s.unitsByClass[k] = 0;
    s.waterDocks = s.soldierTotal = s.military = s.leaderSkills = 0;
    // Starts at 5 so that the minimum over the forts works; without a fort it stays 5.
    s.minFortLevel = 5;
    s.laborCapacity = s.laborGrowth = s.laborNextTurn = s.P = 0;
    s.D = 0;
    s.type10Demolishing = s.type10Building = false;
}

}  // namespace

const AiNodeClass ColonyBuildingNode::kClass = {&AiNode::kClass, "ColonyBuildingNode"};

// Looks the building up by id on each call, because it may disappear while the tree still holds
// its node.
Building* ColonyBuildingNode::GetBuilding() const {
    Building* b = AsBuilding(LookupThing(buildingId_));
    if (b == nullptr) return nullptr;
    return b;
}

int ColonyBuildingNode::GetType() const {
    Building* b = GetBuilding();
    return b != nullptr ? b->buildingType : -1;
}

int ColonyBuildingNode::TestFlags(int mask) const {
    Building* b = GetBuilding();
    return b != nullptr ? (b->buildingFlags & mask) : 0;
}

// Level 0 means either gone or unfinished; GetType tells them apart, since it answers -1 for a
// building that is gone.
int32_t ColonyBuildingNode::Value() {
    Building* b = GetBuilding();
    return b != nullptr ? b->level : 0;
}

ManagerState& GetManagerState() {
    return g_state;
}

Colony* ManagedColony() {
    return AsColony(LookupThing(g_state.colonyId));
}

int GoodsOfBuildingType(int type) {
    switch (type) {
        case kFarm:
            return kCrops;
        case kGoldMine:
            return kGold;
        case kMetalMine:
            return kMetal;
        case kSawmill:
            return kWoods;
        case 6:
            return kGoods;
        default:
            return -1;
    }
}

// The table is in commodity order and must stay the inverse of GoodsOfBuildingType.
int BuildingTypeOfGoods(int goods) {
    static constexpr int kTypes[kManagerGoods] = {kGoldMine, kMetalMine, 6, kSawmill, kFarm};
    return goods >= 0 && goods < kManagerGoods ? kTypes[goods] : -1;
}

int BuildingTypeForUnitClass(int unit_class) {
    switch (unit_class) {
        case 0:
            return kDock;
        case 1:
            return 9;
        case 2:
            return kCommerceWithCapacity;
        case 3:
        case 4:
        case 5:
            return kFort;
        case 6:
            return kCityCenter;
        default:
            return -1;
    }
}

// Frees only the tree. The other fields keep their last values until the next preparation.
void EndColonyManagerRun() {
    g_state.tree.reset();
}

// Needs a colony that is not null. The id and player are set first because the later steps use
// them.
void PrepareColonyManager(Colony* colony) {
    ManagerState& s = g_state;
    s.colonyId = colony->GetId();
    s.player = colony->owner;
    s.militaryLimit = GetMilitaryUnitLimit(s.player);
    s.firstColony = FindFirstColony(s.player) == s.colonyId;
    s.native = GetPlayerNationType(s.player) == kNativeNationType;
    s.computer = IsComputerPlayer(s.player) != 0;
    PrepareGoodsTargets(s.firstColony, s.native);
    s.playerTradeAllowed = true;
    s.oneWayAgreements = 0;
    s.tree = BuildColonyBuildingTree(s.colonyId);
    s.colonies = 0;
    for (AiNode* n = OwnAiTree().FirstChild(); n != nullptr; n = n->NextSibling()) {
        Colony* c = AsColony(n->GetThing());
        if (c != nullptr && c->owner == s.player) ++s.colonies;
    }
    // Plans and recruit counts carry over from pass to pass within a run, but not into the next
    // run.
    for (PlannedBuilding& plan : s.planned)
        plan = PlannedBuilding{};
    for (int& r : s.recruits)
        r = 0;
    s.trained = false;
    s.fortsAtStart = 0;
    s.waitForTurnEnd = false;
    for (bool& mark : s.surplus)
        mark = false;
}

// Each colony level is worth 100. Added to that is the average building level relative to the
// colony's, times the share of sites in use. With l 2, q 6, w 9, k 3 and n 3: 100 + 5400 / (12 * 2
// * 3) = 175.
int ComputeDevelopment(int l, int64_t q, int64_t w, int64_t k, int64_t n) {
    int64_t d = l - 1;
    // With k above 0 the weight is too, as a counted building weighs at least 1, and l is at least
    // 1 from the survey, so the divisor is not 0.
    if (k > 0) d = 100 * int64_t{l - 1} + (q * w * 100) / ((n + w) * l * k);
    return static_cast<int>(std::clamp<int64_t>(d, 0, kMaxDevelopment));
}

void SurveyColony() {
    ManagerState& s = g_state;
    Colony* colony = ManagedColony();
    CommodityStore* store = colony != nullptr ? colony->GetStore() : nullptr;
    // Cleared before the store is checked, so a missing colony leaves zeros instead of the figures
    // of the last pass.
    ClearPassState(s);
    if (store == nullptr) {
        CountAnomaly();
        return;
    }
    // 1, 2: the level; the stock (a negative one raised to 0 in the store).
    s.L = std::max(1, colony->GetLevel());
    for (int c = 0; c < kManagerGoods; ++c) {
        if (store->amounts[c] < 0) AddColonyStock(colony, c, -store->amounts[c]);
        s.A[c] = store->amounts[c];
    }
    // 3 to 5: the balance, the things, the plans.
    SurveyBalance(s, colony);
    // Running sums of levels, weight and count, added to by both the building survey and the plan
    // survey.
    int64_t q_w_k[3] = {};
    SurveyThings(s, q_w_k);
    SurveyPlanned(s, q_w_k);
    // 6, 7: soldiers; the reserved sites; the free one-tile sites.
    s.soldierTotal = s.soldiers[3] + s.soldiers[4] + s.soldiers[5];
    // Must follow the counting, because whether a fort site is sought first depends on N.
    ReserveBuildingSites(0);
    int64_t free_sites = 0;
    for (uint32_t site = FindBuildingSite(0, 1, kCommerceWithCapacity, 0); site != 0;
         site = FindBuildingSite(site, 1, kCommerceWithCapacity, 0))
        ++free_sites;
    // 8: the development index.
    s.D = ComputeDevelopment(s.L, q_w_k[0], q_w_k[1], q_w_k[2], free_sites);
    // 9: labor next turn.
    int32_t crops = store->amounts[kCrops];
    // Works on a local copy of the Crops amount, so a change made through the pointer does not
    // reach the store.
    s.laborGrowth = colony->ComputeLaborGrowth(&crops, nullptr, 0);
    s.laborNextTurn = int64_t{colony->GetTotalLabor()} + s.laborGrowth;
}

void SubtractArrivingShipments(int32_t colony_id, int64_t (&store)[kManagerGoods]) {
    for (int slot = 0; slot < kShipmentSlots; ++slot) {
        const Shipment* shipment = GetShipment(slot);
        if (shipment == nullptr || shipment->state == kShipmentFree) continue;
        // Only shipments one turn away from this colony count; those due later are left alone.
        if (shipment->turnsLeft != 1 || shipment->toColonyId != colony_id) continue;
        if (shipment->goods < 0 || shipment->goods >= kManagerGoods) {
            CountAnomaly();
            continue;
        }
        store[shipment->goods] -= shipment->amount;
    }
}

// --- costs and staffing ---

int64_t GetBuildingCostValue(int type, int level) {
    const int player = g_state.player;
    // Gold weighs 20 and the others 100, the same one fifth as in production: 50 Gold and 10 Metal
    // give 1000 + 1000 = 2000. The loop from 1 relies on Gold being index 0.
    int64_t value = int64_t{GetBuildingTypeCost(player, type, level, kGold)} * 20;
    for (int c = 1; c < kManagerGoods; ++c)
        value += 100 * int64_t{GetBuildingTypeCost(player, type, level, c)};
    return value;
}

namespace {

// Compares with A, which upkeep and earlier reservations have already lowered. A cost equal to
// what is left still passes.
bool Covers(const int64_t (&cost)[kManagerGoods]) {
    for (int c = 0; c < kManagerGoods; ++c)
        if (cost[c] > g_state.A[c]) return false;
    return true;
}

// Moves the costs from A to R, once per pass.
void Reserve(const int64_t (&cost)[kManagerGoods]) {
    // A nonzero entry in R means something is already being saved for, so later requests in the
    // pass change nothing. No cover test is made, so A can go negative, and later purchases then
    // fail Covers.
    for (int c = 0; c < kManagerGoods; ++c)
        if (g_state.R[c] != 0) return;
    for (int c = 0; c < kManagerGoods; ++c) {
        g_state.A[c] -= cost[c];
        g_state.R[c] += cost[c];
    }
}

void BuildingCost(int type, int level, int64_t (&cost)[kManagerGoods]) {
    for (int c = 0; c < kManagerGoods; ++c)
        cost[c] = GetBuildingTypeCost(g_state.player, type, level, c);
}

void UnitCost(int unit_class, int level, int64_t (&cost)[kManagerGoods]) {
    for (int c = 0; c < kManagerGoods; ++c)
        cost[c] = GetUnitTypeCost(g_state.player, unit_class, level, c);
}

}  // namespace

bool CanAffordBuilding(int type, int level) {
    int64_t cost[kManagerGoods];
    BuildingCost(type, level, cost);
    return Covers(cost);
}

void ReserveBuildingCost(int type, int level) {
    int64_t cost[kManagerGoods];
    BuildingCost(type, level, cost);
    Reserve(cost);
}

bool CanAffordUnit(int unit_class, int level) {
    int64_t cost[kManagerGoods];
    UnitCost(unit_class, level, cost);
    return Covers(cost);
}

// Lowers only the surveyed stock, so that further purchases in the pass see less. R stays
// untouched, so paying does not block a later reservation.
bool PayUnitCost(int unit_class, int level) {
    int64_t cost[kManagerGoods];
    UnitCost(unit_class, level, cost);
    if (!Covers(cost)) return false;
    for (int c = 0; c < kManagerGoods; ++c)
        g_state.A[c] -= cost[c];
    return true;
}

void ReserveUnitCost(int unit_class, int level) {
    int64_t cost[kManagerGoods];
    UnitCost(unit_class, level, cost);
    Reserve(cost);
}

// A type without labor demand passes even when the colony cannot be found. Otherwise the total
// must stay strictly below labor plus growth: 30 + 100 + 10 = 140 needs at least 141.
bool CanStaffBuilding(int type, int level) {
    const int64_t demand = GetBuildingTypeLaborDemand(g_state.player, type, level);
    if (demand <= 0) return true;
    Colony* colony = ManagedColony();
    if (colony == nullptr) return false;
    const int64_t needed = demand + colony->GetLaborDemand() + colony->GetDemandIncrease();
    return needed < int64_t{colony->labor} + g_state.laborGrowth;
}

// --- the building tree ---

std::unique_ptr<ColonyBuildingNode> BuildColonyBuildingTree(int32_t colony_id) {
    // The root starts with id -1 and keeps it if the colony has no city centre. A second centre
    // would become an ordinary child.
    auto root = std::make_unique<ColonyBuildingNode>(-1, nullptr);
    bool has_centre = false;
    ForEachListedThing([&](Thing* thing) {
        Building* b = AsBuilding(thing);
        if (b == nullptr || b->containerId != colony_id) return;
        if (b->buildingType == kCityCenter && !has_centre) {
            root->SetBuilding(b->GetId());
            has_centre = true;
            return;
        }
        auto* node = new ColonyBuildingNode(b->GetId(), root.get());
        // Needed because the constructor passes the id only to the base class; without this call
        // buildingId_ would stay -1 and lookups would use that.
        node->SetBuilding(b->GetId());
    });
    return root;
}

// Includes unfinished and planned buildings, as the survey counts them in N.
int GetBuildingCount(int type) {
    return type >= 0 && type < kManagerTypes ? g_state.N[type] : 0;
}

int GetAverageBuildingLevel(int type) {
    if (type < 0 || type >= kManagerTypes) return 0;
    // A missing type answers one above the colony's level, so it does not look like one lagging
    // behind. Otherwise the average rounds down: levels summing to 5 over 2 buildings give 2.
    if (g_state.N[type] == 0) return g_state.L + 1;
    return g_state.V[type] / g_state.N[type];
}

namespace {

// The tree in order: the root, then its children.
ColonyBuildingNode* NextInTree(ColonyBuildingNode* node) {
    ColonyBuildingNode* root = g_state.tree.get();
    if (root == nullptr) return nullptr;
    // Null starts at the root, the root leads to its first child, and a child to its sibling.
    // Deeper levels are not visited, and the cast requires the nodes to be ColonyBuildingNode.
    AiNode* next = node == nullptr ? root : node == root ? root->FirstChild() : node->NextSibling();
    return static_cast<ColonyBuildingNode*>(next);
}

}  // namespace

// Pass null to begin and the last result to continue. A node whose building is gone or has left
// the colony is skipped.
ColonyBuildingNode* FindColonyBuilding(int type, ColonyBuildingNode* after) {
    for (ColonyBuildingNode* n = NextInTree(after); n != nullptr; n = NextInTree(n)) {
        Building* b = n->GetBuilding();
        if (b != nullptr && b->containerId == g_state.colonyId && b->buildingType == type) return n;
    }
    return nullptr;
}

ColonyBuildingNode* FindBuildingNodeAt(int x, int y) {
    for (ColonyBuildingNode* n = NextInTree(nullptr); n != nullptr; n = NextInTree(n)) {
        Building* b = n->GetBuilding();
        if (b == nullptr || b->containerId != g_state.colonyId) continue;
        const int t = b->buildingType;
        // These four types cover 2 x 2 tiles from their corner: a farm at (10, 20) is found from x
        // 10 to 11 and y 20 to 21. Other types match only their own tile.
        const int size = t == kCityCenter || t == kFarm || t == kFort || t == kAcademy ? 2 : 1;
        const int bx = b->MapX() / kTileUnits;
        const int by = b->MapY() / kTileUnits;
        if (x >= bx && x < bx + size && y >= by && y < by + size) return n;
    }
    return nullptr;
}

}  // namespace vantor
