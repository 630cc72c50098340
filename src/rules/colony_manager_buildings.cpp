// The colony manager's building actions: raising the best building of a
// type, putting up a new one on the best site, and clearing a site for a
// building that finds none. Every action goes through the two-mode requests
// a player's would, in the name of the colony's owner.
#include <algorithm>
#include <cstdint>
#include <limits>
#include <string>

#include "base/guard.hpp"
#include "objects/building.hpp"
#include "objects/building_placement.hpp"
#include "objects/colony.hpp"
#include "objects/colony_commands.hpp"
#include "objects/game_data.hpp"
#include "objects/thing.hpp"
#include "objects/tile_map.hpp"
#include "objects/type_tables.hpp"
#include "rules/colony_manager_model.hpp"

namespace vantor {
namespace {

constexpr int kNotUpgradable = 0xF6;  // upgrade, demolition, unit orders, upgraded
// Differs from kNotUpgradable by bit 0x02 alone: a building with just that bit set cannot be
// raised but may still be cleared.
constexpr int kNotToClear = 0xF4;
constexpr int kNoScore = -1000;

GameData* Game() {
    return GetGameData();
}

// The edge length in tiles, so farms and forts take 2x2.
int BuildingSize(int type) {
    return type == kFarm || type == kFort ? 2 : 1;
}

// 3: the highest level buildings of a non-centre type may be raised to
// (h is the level they may have now).
int HighestRaisableLevel(int type, int ignore_staff, int reserve) {
    // Climbs while level h + 1 can be staffed and paid for, and steps back one on failure. With L
    // = 4, if level 2 passes and level 3 does not, h goes 1, 2, 1 and level 1 buildings qualify. A
    // result of 0 leaves no candidate. With reserve set both tests are waived and the result is L
    // - 1.
    const ManagerState& s = GetManagerState();
    int h = 1;
    for (;;) {
        const bool staffed = ignore_staff || reserve || CanStaffBuilding(type, h + 1);
        if (!staffed || (!reserve && !CanAffordBuilding(type, h + 1))) {
            --h;
            break;
        }
        if (h >= s.L - 1) break;
        ++h;
    }
    return std::min(h, s.L - 1);
}

}  // namespace

// Rates an upgrade by the next level's whole output, not the increase, per cost. A modifier of 20,
// an output of 10 and a cost of 300 give 120 x 10 x 100 / 300 = 400; the same output in gold
// counts a fifth, giving 80. A cost of 0 skips the division.
int64_t RateBuildingUpgrade(Building* building) {
    if (building == nullptr) return kNoScore;
    const int next = building->level + 1;
    const int64_t m = building->GetTerrainModifier();
    int64_t gain = 0;
    for (int c = 0; c < kManagerGoods; ++c) {
        const int64_t v =
            (m + 100) * GetBuildingTypeProduction(building->owner, building->buildingType, next, c);
        gain += c == kGold ? v / 5 : v;
    }
    const int64_t cost = GetBuildingCostValue(building->buildingType, next);
    return cost > 0 ? gain * 100 / cost : gain * 100;
}

// Finds the best-rated building that can be paid for and asks for its upgrade. Mode 1 of the
// request tests whether the upgrade is allowed, mode 2 carries it out. Returns 1 when an upgrade
// was issued; a mere reservation returns 0.
int UpgradeBestBuilding(int type, int ignore_staff, int reserve) {
    ManagerState& s = GetManagerState();
    // 1, 2: what may be raised.
    int h = 0;
    if (type == kCityCenter) {
        if (!ignore_staff && !reserve && !CanStaffBuilding(kCityCenter, s.L + 1)) return 0;
        if (!reserve && !CanAffordBuilding(kCityCenter, s.L + 1)) return 0;
        h = s.L;
    } else {
        if (s.L < 2) return 0;
        h = HighestRaisableLevel(type, ignore_staff, reserve);
    }
    // h is the present level, so the cap is one below the highest level allowed.
    if (s.native) h = std::min(h, kMaxNativeBuildingLevel - 1);
    h = std::min(h, kMaxBuildingLevel - 1);
    // 3: the candidates, rated.
    ColonyBuildingNode* choice = nullptr;
    int64_t best = kNoScore;
    int remembered = 0;
    for (ColonyBuildingNode* n = FindColonyBuilding(type, nullptr); n != nullptr;
         n = FindColonyBuilding(type, n)) {
        Building* b = n->GetBuilding();
        if (b == nullptr || b->level > h || b->level == 0 ||
            (b->buildingFlags & kNotUpgradable) != 0)
            continue;
        const int64_t rating = RateBuildingUpgrade(b);
        // On equal ratings the building found first is kept.
        if (rating <= best) continue;
        if (CanAffordBuilding(type, b->level + 1)) {
            if (Game()->RequestUpgradeBuilding(1, nullptr, s.player, b->GetId()) == 0) {
                choice = n;
                best = rating;
            }
        } else if (remembered == 0 || b->level + 1 < remembered) {
            // Remembers the lowest level that could not be paid for, so the reservation below aims
            // at the nearest goal.
            remembered = b->level + 1;
        }
    }
    // 4: issue, or reserve for a later pass.
    if (choice != nullptr) {
        Building* b = choice->GetBuilding();
        return b != nullptr && Game()->RequestUpgradeBuilding(2, nullptr, s.player, b->GetId()) == 0
                   ? 1
                   : 0;
    }
    if (reserve && remembered != 0) ReserveBuildingCost(type, remembered);
    return 0;
}

int BuildCityCentreLevel(int flag) {
    ManagerState& s = GetManagerState();
    Colony* colony = ManagedColony();
    if (colony == nullptr) return 0;
    // L can be 1 while the centre itself is still at level 0, and then there is nothing to raise
    // yet.
    if (s.L == 1 && colony->GetCenterLevel() == 0) return 0;
    const int issued = UpgradeBestBuilding(kCityCenter, flag, flag);
    if (issued == 0) return 0;
    for (const PlannedBuilding& plan : s.planned) {
        // A tile x of 0 marks an empty plan. For one-tile plans the demolition order on the site
        // is withdrawn, since the centre's upgrade has now been issued; larger plans keep theirs.
        if (PackedTileX(plan.tile) == 0 || plan.width != 1 || plan.height != 1) continue;
        ColonyBuildingNode* node =
            FindBuildingNodeAt(PackedTileX(plan.tile), PackedTileY(plan.tile));
        if (node != nullptr) DemolishBuildingNode(node, 1);
    }
    return issued;
}

namespace {

int ScoreSite(int type, uint32_t site) {
    const int x = PackedTileX(site);
    const int y = PackedTileY(site);
    if (type == kFort || type == kCommerceWithCapacity || type == 9 || type == kChurch) {
        // These types gain nothing from the ground, so they go where mines and sawmills would do
        // worst: modifiers of 30, -10 and 5 score 1000 - 30 = 970.
        int best = std::numeric_limits<int>::min();
        for (int t : {kGoldMine, kMetalMine, kSawmill})
            best = std::max(best, GetSiteProductionModifier(x, y, t, kNoPlayerId));
        return 1000 - best;
    }
    // Both scores lie above the floor of -50, so a dock site on land can still be taken when no
    // water site is left.
    if (type == kDock) return IsWaterOrUnset(Game()->GetTileTerrain(x, y)) ? 90 : -10;
    return GetSiteProductionModifier(x, y, type, kNoPlayerId);
}

// A site of 0 means none was found. The free pair stays empty for 2x2 buildings.
struct SiteChoice {
    uint32_t best = 0;
    int bestScore = kNoScore;
    uint32_t free1 = 0;  // the best and second best away from reserved sites
    int free1Score = kNoScore;
    uint32_t free2 = 0;
    int free2Score = kNoScore;
};

// 3, 4: the sites walked and scored.
SiteChoice ChooseSite(int type, int min_score) {
    const ManagerState& s = GetManagerState();
    const int size = BuildingSize(type);
    Colony* colony = ManagedColony();
    SiteChoice choice;
    // The previous site is handed back in to get the next one, and 0 ends the walk.
    for (uint32_t site = FindBuildingSite(0, size, type, 0); site != 0;
         site = FindBuildingSite(site, size, type, 0)) {
        if (IsPlannedSite(site)) continue;
        if (Game()->CheckBuildingLocation(nullptr, colony, type, site) != 0) continue;
        // Mode 1 only tests the request, so the owner's own rules can reject a site before it is
        // scored.
        if (Game()->RequestBuilding(1, nullptr, s.player, s.colonyId, type, site, 0) != 0) continue;
        const int score = ScoreSite(type, site);
        if (score <= min_score) continue;
        if (score > choice.bestScore) {
            choice.best = site;
            choice.bestScore = score;
        }
        if (size != 1 || IsNearReservedSite(site)) continue;
        if (score > choice.free1Score) {
            // The old best moves down before it is replaced: scores 10, 30, 20 leave 30 in free1
            // and 20 in free2.
            choice.free2 = choice.free1;
            choice.free2Score = choice.free1Score;
            choice.free1 = site;
            choice.free1Score = score;
        } else if (score > choice.free2Score) {
            choice.free2 = site;
            choice.free2Score = score;
        }
    }
    return choice;
}

}  // namespace

// Returns 1 when a building was ordered, or when ClearSiteForBuilding made room or decided to
// wait. With reserve set, staffing is not tested, an unaffordable cost is reserved, and a lack of
// sites may lead to clearing one.
int BuildNewBuilding(int type, int reserve, int min_score) {
    ManagerState& s = GetManagerState();
    // 1, 2.
    if (type <= kCityCenter || type >= kManagerTypes) return 0;
    const int floor = type == kGoldMine ? -80 : -50;
    if (!reserve && !CanStaffBuilding(type, 1)) return 0;
    if (!CanAffordBuilding(type, 1)) {
        if (reserve) ReserveBuildingCost(type, 1);
        return 0;
    }
    // 3 to 5.
    SiteChoice choice = ChooseSite(type, min_score);
    // The native nation takes the second best free site for a metal mine, provided it reaches the
    // floor.
    if (s.native && type == kMetalMine && choice.free2Score >= floor) {
        choice.free1 = choice.free2;
        choice.free1Score = choice.free2Score;
    }
    // A site away from reserved ground wins even over a better one near it: -50 beats 40. Below
    // the floor the overall best stays the choice.
    if (choice.free1 != 0 && choice.free1Score >= floor) {
        choice.best = choice.free1;
        choice.bestScore = choice.free1Score;
    }
    // 6: no site at all for a one-tile building.
    if (reserve && choice.bestScore == kNoScore && BuildingSize(type) == 1) {
        // A site is already planned for this type, so no second one is cleared.
        if (FindPlannedBuilding(type, nullptr) != 0) return 0;
        return ClearSiteForBuilding(type, 1);
    }
    // 7.
    if (choice.best == 0 || choice.bestScore < floor) return 0;
    std::string reason;
    const int32_t id =
        Game()->RequestBuilding(2, &reason, s.player, s.colonyId, type, choice.best, 1);
    if (id < 0) return 0;
    // N and the tree are updated at once because further rules of the same pass, such as the
    // expansion sweeps, read them before the next survey.
    ++s.N[type];
    if (type == kDock &&
        IsWaterOrUnset(Game()->GetTileTerrain(PackedTileX(choice.best), PackedTileY(choice.best))))
        ++s.waterDocks;
    InvalidateBuildingDisplays();
    if (s.tree != nullptr) {
        auto* node = new ColonyBuildingNode(id, s.tree.get());
        node->SetBuilding(id);
    }
    return 1;
}

// Raises an existing building while the type's average level is below L, then tries a new one. The
// first attempt to build reserves nothing; only if it fails does reserve allow the second, which
// may hold back the cost or clear a site.
int ExpandBuildingType(int type, int reserve, int min_score) {
    if (GetAverageBuildingLevel(type) < GetManagerState().L &&
        UpgradeBestBuilding(type, reserve, 0) != 0)
        return 1;
    if (BuildNewBuilding(type, 0, min_score) != 0) return 1;
    if (reserve) return BuildNewBuilding(type, reserve, min_score);
    return 0;
}

int TryExpandBuildingType(int type, int min_score) {
    if (type == kCityCenter) return 0;
    int issued = 0;
    if (CanAffordBuilding(type, 1)) issued = ExpandBuildingType(type, 1, min_score);
    // Reached when the type is too dear or found no place; the cost is reserved so that later
    // actions do not spend it.
    if (issued == 0) ReserveBuildingCost(type, 1);
    return issued;
}

namespace {

// 3 of BuildWithClearing: a reserved 2x2 site whose occupied tiles all
// belong to buildings that may give way.
bool ClearReservedSite(int type) {
    ManagerState& s = GetManagerState();
    // Each round reserves sites anew with the next k and takes the first usable one.
    for (int k = 1; k <= 4; ++k) {
        ReserveBuildingSites(k);
        for (uint32_t site : s.reserved) {
            if (site == 0) continue;
            ColonyBuildingNode* nodes[4] = {};
            int count = 0;
            bool movable = true;
            for (int i = 0; i < 2 && movable; ++i) {
                for (int j = 0; j < 2 && movable; ++j) {
                    const int x = PackedTileX(site) + i;
                    const int y = PackedTileY(site) + j;
                    if (Game()->IsTileOccupied(x, y) <= 0) continue;
                    ColonyBuildingNode* node = FindBuildingNodeAt(x, y);
                    const int t = node != nullptr ? node->GetType() : -1;
                    // An occupied tile without a building node gives -1 and rules the site out, as
                    // do the centre and the large or essential types.
                    if (t < 0 || t == kCityCenter || t == kFarm || t == kFort || t == kAcademy) {
                        movable = false;
                    } else if (std::find(nodes, nodes + count, node) == nodes + count) {
                        nodes[count++] = node;
                    }
                }
            }
            // A site with nothing on it needs no clearing and is passed over.
            if (!movable || count == 0) continue;
            for (int n = 0; n < count; ++n)
                DemolishBuildingNode(nodes[n], 0);
            AddPlannedBuilding(site, type);
            // Emptied on success and failure alike, because BuildWithClearing takes any entry left
            // here as a reason not to clear.
            for (uint32_t& r : s.reserved)
                r = 0;
            return true;
        }
    }
    for (uint32_t& r : s.reserved)
        r = 0;
    return false;
}

}  // namespace

// Tries an upgrade or a new building first and clears a 2x2 site as a last resort. Clearing still
// returns 0, since the building itself has to be ordered by a later call.
int BuildWithClearing(int type) {
    ManagerState& s = GetManagerState();
    if (type == kFarm && UpgradeBestBuilding(kFarm, 0, 0) != 0) return 1;
    if (TryExpandBuildingType(type, kNoScore) != 0) return 1;
    bool any_reserved = false;
    for (uint32_t r : s.reserved)
        any_reserved = any_reserved || r != 0;
    if (!any_reserved && FindPlannedBuilding(type, nullptr) == 0) ClearReservedSite(type);
    return 0;
}

int ClearSiteForBuilding(int type, int mode) {
    ManagerState& s = GetManagerState();
    if (mode != 1 || type == kDock) return 0;
    ColonyBuildingNode* centre = FindColonyBuilding(kCityCenter, nullptr);
    if (centre != nullptr && centre->TestFlags(kBuildingUpgradeOrdered) != 0) {
        // Nothing can be cleared before the centre's upgrade completes: the
        // run waits for the turn's end.
        s.waitForTurnEnd = true;
        // Answers 1 so that the rules stop here; Autocolony sees waitForTurnEnd and ends the run.
        return 1;
    }
    int64_t half = 0;
    const int trade_type = BuildingTypeOfGoods(PickTradeGoods(false, &half));
    // Churches give way first, then the building type of the commodity picked for trading; a
    // negative type is skipped.
    for (int give_way : {static_cast<int>(kChurch), trade_type}) {
        if (give_way < 0) continue;
        ColonyBuildingNode* found = nullptr;
        // The building on the poorest ground goes. Starting at 100 means a modifier of 100 or more
        // is not given up.
        int lowest = 100;
        for (ColonyBuildingNode* n = FindColonyBuilding(give_way, nullptr); n != nullptr;
             n = FindColonyBuilding(give_way, n)) {
            Building* b = n->GetBuilding();
            if (b == nullptr || (b->buildingFlags & kNotToClear) != 0) continue;
            const int m = b->GetTerrainModifier();
            if (m < lowest) {
                lowest = m;
                found = n;
            }
        }
        if (found == nullptr) continue;
        Building* b = found->GetBuilding();
        const uint32_t tile = PackTile(b->MapX() / kTileUnits, b->MapY() / kTileUnits);
        DemolishBuildingNode(found, 0);
        AddPlannedBuilding(tile, type);
        return 1;
    }
    return 0;
}

// The same mode 2 request both places and withdraws an order, so the mark is checked first:
// ordering a marked building again would cancel its demolition. The result is 1 in every case and
// says nothing about success.
int DemolishBuildingNode(ColonyBuildingNode* node, int withdraw) {
    const ManagerState& s = GetManagerState();
    Building* b = node != nullptr ? node->GetBuilding() : nullptr;
    if (b == nullptr) return 1;
    const bool marked = (b->buildingFlags & kBuildingDemolishOrdered) != 0;
    if (!withdraw && !marked) {
        // The pending upgrade is withdrawn by sending its request a second time, before demolition
        // is ordered.
        if ((b->buildingFlags & kBuildingUpgradeOrdered) != 0)
            Game()->RequestUpgradeBuilding(2, nullptr, s.player, b->GetId());
        Game()->RequestDemolishBuilding(2, nullptr, s.player, b->GetId());
    } else if (withdraw && marked) {
        Game()->RequestDemolishBuilding(2, nullptr, s.player, b->GetId());
    }
    return 1;
}

}  // namespace vantor
