// The turn operations of the game: the new-game reset, the start of a
// player's turn on this machine and the end-of-turn step that every machine
// runs after all players have given their orders. The end-of-turn step must
// give the same result on every machine: it walks the thing list in list
// order, draws from the game generator only in the village growth, and uses
// integer arithmetic throughout.
#include "rules/turn_rules.hpp"

#include <algorithm>
#include <cstdint>
#include <limits>

#include "ai/computer_players.hpp"
#include "base/guard.hpp"
#include "base/random.hpp"
#include "battle/battle_list.hpp"
#include "battle/crown.hpp"
#include "battle/village_attitudes.hpp"
#include "objects/building_placement.hpp"
#include "objects/colony.hpp"
#include "objects/command_queue.hpp"
#include "objects/current_player.hpp"
#include "objects/display_flags.hpp"
#include "objects/game_data.hpp"
#include "objects/landmarks.hpp"
#include "objects/path_search.hpp"
#include "objects/thing.hpp"
#include "objects/thing_pool.hpp"
#include "objects/tile_map.hpp"
#include "objects/type_tables.hpp"
#include "objects/unit_levels.hpp"
#include "rules/advisor_flags.hpp"
#include "rules/diplomacy.hpp"
#include "rules/diplomacy_turn.hpp"
#include "rules/game_header.hpp"
#include "rules/messages.hpp"
#include "rules/players.hpp"
#include "rules/trade_agreements.hpp"
#include "rules/trade_orders.hpp"
#include "rules/tutorial.hpp"

namespace vantor {
namespace {

// Bits of colonyFlags. RunColonyTurn reads the first; BeginPlayerTurn clears the second and sets
// it for the colonies it runs because of the third.
constexpr uint8_t kColonySurplusScoring = 0x02;
constexpr uint8_t kColonyManagedThisTurn = 0x04;
constexpr uint8_t kColonyAutoManaged = 0x08;

// Keys for FindPlayerAbility, which gives the slot to use; they are not indexes into abilityValues
// themselves.
constexpr int kAbilityGold = 1;
constexpr int kAbilityLabor = 2;
constexpr int kAbilityLevels = 3;
constexpr int kAbilityChurchInfluence = 8;
constexpr int kAbilityDivisor = 50;

constexpr int kDockType = 1;
constexpr int kChurchType = 10;
constexpr int kDockReachTiles = 3;
constexpr int kChurchInfluenceRadius = 30;

constexpr int32_t kDefaultBudget = 300;
constexpr int kFirstDrawShare = 60;  // of 100: the first warrior count grows
constexpr int kGameType2 = 2;
constexpr int kStartingUnitsTurn = 5;
constexpr int kMotherReleaseLevel = 4;

constexpr int kNativeAttitudeSelf = 200;
constexpr int kNativeAttitudeUnmet = 110;

// Adds modulo 2^32 through unsigned arithmetic, since signed overflow is undefined:
// Wrap(2147483647, 1) is -2147483648. Only the low 32 bits of b count.
int32_t Wrap(int32_t a, int64_t b) {
    return static_cast<int32_t>(static_cast<uint32_t>(a) + static_cast<uint32_t>(b));
}

int32_t Clamp32(int64_t v) {
    return static_cast<int32_t>(std::clamp<int64_t>(v, std::numeric_limits<int32_t>::min(),
                                                    std::numeric_limits<int32_t>::max()));
}

// Calls f(thing) for every registered thing of the kind, in list order. The
// count is read again each step, so things added on the way are visited.
template <class F>
void ForEachThingOfKind(uint8_t kind, F f) {
    ThingListEntry* list = GetThingList();
    if (list == nullptr) return;
    for (int i = 0; i < GetThingCount(); ++i) {
        Thing* thing = list[i].thing;
        if (list[i].id == kThingHole || thing == nullptr || thing->kind != kind) continue;
        f(thing);
    }
}

// Keeps loops over players inside the arrays of kPlayerSlots entries.
int PlayerCount(GameData* game) {
    return std::clamp(game->GetPlayerCount(), 0, kPlayerSlots);
}

// Points into the player's own state, so writing through it changes the ability. Null means the
// player has no state or lacks the ability, and the callers then do nothing.
int32_t* AbilityValue(int player, int key) {
    PlayerState* state = GetPlayerState(player);
    if (state == nullptr) return nullptr;
    const int slot = FindPlayerAbility(player, key);
    if (slot < 0 || slot >= kAbilitySlots) return nullptr;
    return &state->abilityValues[slot];
}

void AddToAbility(int player, int key, int64_t amount) {
    int32_t* value = AbilityValue(player, key);
    if (value != nullptr) *value = Wrap(*value, amount);
}

// The first step and the fifteenth: abilities 1 and 2 restart from 0, and
// end as the turn's sums / 50.
void ResetGoldAndLaborAbilities(int count) {
    for (int p = 0; p < count; ++p) {
        for (int key : {kAbilityGold, kAbilityLabor}) {
            if (int32_t* value = AbilityValue(p, key)) *value = 0;
        }
    }
}

void DivideGoldAndLaborAbilities(int count) {
    for (int p = 0; p < count; ++p) {
        for (int key : {kAbilityGold, kAbilityLabor}) {
            // Truncates toward zero: a gold sum of 1240 becomes 24.
            if (int32_t* value = AbilityValue(p, key)) *value /= kAbilityDivisor;
        }
    }
}

// Time-bonus points for the players who reported their turn time, and the
// new budget: 105% of the reported average (300 when nobody reported).
void SettleTurnTimes() {
    TurnTimes& times = GetTurnTimes();
    const int divisor = GetTimeBonusDivisor(GetGameSettings().time_setting);
    int64_t sum = 0;
    int reported = 0;
    for (int p = 0; p < kPlayerSlots; ++p) {
        const int32_t used = times.used[p];
        // A time of 0 means no report: the player neither gains points nor counts in the average.
        if (used == 0) continue;
        if (divisor != 0) {
            if (PlayerState* state = GetPlayerState(p)) {
                // Quick players gain and slow ones lose. With a budget of 300 and a divisor of 10,
                // a time of 200 gives 10 points and one of 400 takes 10 away.
                const int64_t gain = (static_cast<int64_t>(times.budget) - used) / divisor;
                state->timeBonusPoints = Wrap(state->timeBonusPoints, gain);
            }
        }
        sum += used;
        ++reported;
    }
    for (int32_t& used : times.used)
        used = 0;
    const int64_t average = reported > 0 ? sum / reported : kDefaultBudget;
    // An average of 200 gives 210; with no reports the default of 300 gives 315.
    times.budget = Clamp32(average * 105 / 100);
}

uint32_t Draw() {
    return NextRandom(GetGameRandom());
}

void GrowWarrior(NativeVillage* village) {
    // One draw picks the count to raise, warriors[0] in 60 cases of 100. It is made before the
    // test for a full count, so the generator advances either way.
    uint8_t& count = Draw() % 100 < kFirstDrawShare ? village->warriors[0] : village->warriors[1];
    // Another step would take the 8-bit count back to 0.
    if (count == 255) {
        CountAnomaly();
        return;
    }
    ++count;
}

void GrowVillage(NativeVillage* village) {
    // A village with no room left returns without drawing, so the number of draws in a turn
    // depends on the village states, which must agree on all machines.
    if (village->warriors[0] + village->warriors[1] >= village->population) return;
    GrowWarrior(village);
    if ((village->villageFlags & kVillageFastWarriors) != 0) GrowWarrior(village);
}

void CopyAmounts(const CommodityStore& from, CommodityStore* to) {
    for (int i = 0; i < kStoreCommodities; ++i)
        to->amounts[i] = from.amounts[i];
}

// One player colony's turn: its points, its production into its store, its
// labor growth, the ability sums of its owner.
void RunColonyTurn(Colony* colony, CommodityStore* input, CommodityStore* output) {
    const int owner = colony->owner;
    PlayerState* state = GetPlayerState(owner);
    const bool surplus_scoring = (colony->colonyFlags & kColonySurplusScoring) != 0;
    const int level = colony->GetLevel();
    // A colony always belongs to a player; one that does not still works,
    // but scores for nobody.
    if (state == nullptr) CountAnomaly();
    if (state != nullptr) {
        if (surplus_scoring) {
            state->colonyPoints =
                Wrap(state->colonyPoints, ComputeColonySurplusValue(colony->GetId()));
        }
        int64_t type_levels = 0;
        for (int type = 1; type <= 11; ++type)
            type_levels += colony->SumTypeLevels(type);
        // A level 3 colony whose type sums add up to 50 scores 9 + 2 = 11; the division drops the
        // remainder.
        state->colonyPoints = Wrap(state->colonyPoints, 3 * int64_t{level} + type_levels / 20);
    }

    CommodityStore* store = colony->GetStore();
    if (store == nullptr) {
        CountAnomaly();
    } else {
        // The turn is worked out on a copy, and the real store is written once, by CopyAmounts
        // below, after eating, production and the lower limit of 0 have been applied.
        CommodityStore work;
        work.kind = kKindStore;
        CopyAmounts(*store, &work);
        // The colony's food is eaten first; the growth itself is asked again
        // below, from what is left after the production.
        colony->ComputeLaborGrowth(&work.amounts[kCrops], nullptr, 0);
        colony->ComputeProduction(&work, input, output);
        for (int i = 0; i < kStoreCommodities; ++i) {
            const int64_t net = static_cast<int64_t>(output->amounts[i]) - input->amounts[i];
            // A surplus-scoring colony scores its surplus instead of
            // stocking it; a shortfall still comes out of its stock.
            int64_t amount = work.amounts[i];
            // With 50 in stock, a net of 6 gives 56 in an ordinary colony and leaves 50 in a
            // surplus-scoring one; a net of -6 gives 44 in both.
            if (!surplus_scoring || net < 0) amount += net;
            work.amounts[i] = amount < 0 ? 0 : Clamp32(amount);
        }
        CopyAmounts(work, store);
        // A local copy: the growth call may lower the crops it is given, and this second call must
        // not charge the store for food again.
        int32_t crops = work.amounts[kCrops];
        const int32_t growth = colony->ComputeLaborGrowth(&crops, nullptr, 0);
        colony->labor = Clamp32(int64_t{colony->labor} + growth);
        if (colony->labor < 0) CountAnomaly();
    }
    colony->ResetMilitia();

    if (state != nullptr) {
        // Read after the production and the growth, so the sums hold what the colony ends this
        // step with. Without a store the gold counts as 0.
        AddToAbility(owner, kAbilityGold, store != nullptr ? store->amounts[kGold] : 0);
        AddToAbility(owner, kAbilityLabor, colony->GetLabor());
        // Neither ResetGoldAndLaborAbilities nor DivideGoldAndLaborAbilities touches this one, so
        // it adds to what the ability already held.
        AddToAbility(owner, kAbilityLevels, 2 * int64_t{level});
    }
}

void RunColoniesAndVillages() {
    CommodityStore input;
    CommodityStore output;
    input.kind = kKindStore;
    output.kind = kKindStore;
    ForEachThingOfKind(kKindColony, [&](Thing* thing) {
        if (thing->owner == kOwnerNatives) {
            if (auto* village = dynamic_cast<NativeVillage*>(thing)) {
                GrowVillage(village);
            } else {
                CountAnomaly();
            }
            return;
        }
        auto* colony = dynamic_cast<Colony*>(thing);
        if (colony == nullptr) {
            CountAnomaly();
            return;
        }
        RunColonyTurn(colony, &input, &output);
    });
}

void RunBuildings() {
    ForEachThingOfKind(kKindBuilding, [](Thing* thing) {
        auto* building = dynamic_cast<Building*>(thing);
        if (building == nullptr) {
            CountAnomaly();
            return;
        }
        // Colonies were run earlier in ProcessTurn, so a building raised from 0 here was still at
        // level 0 when they were scored.
        if (building->level == 0) building->level = 1;
        building->buildingFlags = 0;
        if (building->GetType() == kChurchType &&
            FindPlayerAbility(building->owner, kAbilityChurchInfluence) >= 0) {
            // Map units are divided down to tiles. The strength is twice the level, so a church of
            // level 2 spreads 4.
            SpreadVillageInfluence(building->MapX() / kTileUnits, building->MapY() / kTileUnits,
                                   building->owner, 2 * building->GetLevel(),
                                   kChurchInfluenceRadius, nullptr);
        }
    });
}

void RunUnits() {
    ForEachThingOfKind(kKindUnit, [](Thing* thing) {
        auto* unit = dynamic_cast<Unit*>(thing);
        if (unit == nullptr) {
            CountAnomaly();
            return;
        }
        unit->unitFlags &= static_cast<uint8_t>(~kUnitEngaged);
        const int activity = unit->GetActivity();
        if (unit->unitClass == kUnitClassLeader && (activity == 1 || activity == 2)) {
            unit->SetActivity(0);
        }
    });
}

void ClearStaleBuildingMarks(GameData* game) {
    for (int y = 0; y < kMapSide; ++y) {
        for (int x = 0; x < kMapSide; ++x) {
            // Only marked tiles are looked up. A mark with no building under it is removed and
            // counted; a tile with a building keeps it.
            if (game->IsTileOccupied(x, y) <= 0 || FindBuildingAt(x, y) != nullptr) continue;
            if (MapTile* tile = game->GetTile(x, y)) {
                tile->slope &= static_cast<uint8_t>(~kTileOccupied);
                CountAnomaly();
            }
        }
    }
}

bool IsColonyTarget(int32_t id) {
    Thing* thing = FindThingById(id);
    return thing != nullptr && thing->kind == kKindColony;
}

}  // namespace

void AnnounceStartingUnits(int player) {
    GameData* game = GetGameData();
    if (game == nullptr) return;
    const int32_t type = GetGameSettings().game_type;
    if (type == kGameTypeTutorial || type == kGameType2) return;
    if (game->GetTurn() != kStartingUnitsTurn) return;
    PostPlayerMessage(player, kMessageStartingUnits, nullptr, 0, nullptr, 0);
}

// Goes over the list twice: first for the pending battles whose second side is no colony, then for
// those against colonies, each in their old order. Colony, unit, colony becomes unit, colony,
// colony. Records that are not pending are dropped, because sorted starts empty. A pending record
// fits exactly one pass, so next stays within the array.
void SortPendingBattles() {
    BattleList& list = GetBattleList();
    BattleList sorted;
    int next = 0;
    for (const bool colonies : {false, true}) {
        for (const BattleRecord& record : list.records) {
            if (record.state != kBattlePending) continue;
            if (IsColonyTarget(record.sides[1].thingId) != colonies) continue;
            sorted.records[next++] = record;
        }
    }
    list = sorted;
}

void RepairShipsAtDocks() {
    ForEachThingOfKind(kKindUnit, [](Thing* thing) {
        auto* ship = dynamic_cast<Unit*>(thing);
        if (ship == nullptr || ship->GetType() != kUnitClassShip) return;
        Building* dock = nullptr;
        ForEachThingOfKind(kKindBuilding, [&](Thing* other) {
            // The first dock in list order wins, so its level decides even when a higher one is
            // also in reach.
            if (dock != nullptr) return;
            auto* building = dynamic_cast<Building*>(other);
            if (building == nullptr || building->GetType() != kDockType) return;
            // Whole tiles are compared, so a ship 2.9 tiles away is in reach and one at 3 is not.
            if (ship->DistanceTo(building) / kTileUnits < kDockReachTiles) dock = building;
        });
        if (dock == nullptr) return;
        if (ship->damage > 0) --ship->damage;
        // A dock above level 2 repairs 2 a turn, but not below 0: damage 5 becomes 3, damage 1
        // becomes 0.
        if (dock->GetLevel() > 2 && ship->damage > 0) --ship->damage;
    });
}

void SetFederatedVillageAttitudes() {
    GameData* game = GetGameData();
    if (game == nullptr) return;
    const int count = PlayerCount(game);
    int native = -1;
    for (int p = 0; p < count; ++p) {
        // With several matches the last one stands; with no native player the function leaves the
        // villages alone.
        if (GetPlayerNationType(p) == kNativeNationType) native = p;
    }
    if (native < 0) return;
    uint8_t attitudes[kPlayerSlots] = {};
    for (int p = 0; p < count; ++p) {
        int attitude = kNativeAttitudeSelf;
        if (p != native) {
            const int level = GetRelationLevel(native, p);
            // A level of 5 gives 120; from 9 on the cap of 200 holds. The cut to 100 keeps a huge
            // level from overflowing the product.
            attitude = level < 0 ? kNativeAttitudeUnmet : 20 * std::min(level, 100) + 20;
        }
        attitudes[p] = static_cast<uint8_t>(std::clamp(attitude, 0, kNativeAttitudeSelf));
    }
    ForEachThingOfKind(kKindColony, [&](Thing* thing) {
        if (thing->owner != kOwnerNatives) return;
        auto* village = dynamic_cast<NativeVillage*>(thing);
        if (village == nullptr || (village->villageFlags & kVillageFederated) == 0) return;
        for (int p = 0; p < count; ++p)
            village->attitude[p] = attitudes[p];
    });
}

void DropDeadRoutes() {
    UnitRoute* routes = GetRouteTable();
    if (routes == nullptr) return;
    for (int i = 0; i < kRouteTableSize; ++i) {
        UnitRoute& route = routes[i];
        if (route.state == 0) continue;
        auto* unit = dynamic_cast<Unit*>(FindThingById(route.unit));
        // This comes after RunUnits in ProcessTurn, so a leader just set to activity 0 there loses
        // its route here.
        const bool alive = unit != nullptr && unit->kind == kKindUnit && unit->GetActivity() != 0 &&
                           (unit->unitFlags & kUnitOrdersActive) != 0;
        if (alive) continue;
        route.state = 0;
        route.unit = -1;
        CountAnomaly();
    }
}

// Removes the marks from the whole map for the turn processing; BeginPlayerTurn sets them again
// through MarkLandmarkAreas.
void ClearLandmarkAreaBits() {
    MapTile* map = GetMapTiles();
    if (map == nullptr) return;
    for (int i = 0; i < kMapTiles; ++i)
        map[i].slope &= static_cast<uint8_t>(~kTileLandmarkArea);
}

int GameData::ResetGame() {
    // Things go first, while the thing tables still list them; ResetThingTables then starts from
    // an empty world and puts the id counters back.
    DestroyAllThings();
    ClearCommandQueue();
    AgreementTable::Clear();

    ResetThingTables();  // every slot free, the list empty, the id counters 1
    ClearBattleList();
    ResetTradeTables();
    if (LandmarkTable* landmarks = GetLandmarkTable()) {
        for (Landmark& record : landmarks->records) {
            record = Landmark{};
            record.discoverer = 0;
        }
        landmarks->count = 0;
    }
    ClearRouteTable();
    GetGameVariables() = GameVariables{};
    PathFinder::Reset();

    EmptyPlayerTable();
    if (MapLabel* labels = GetMapLabels()) {
        for (int i = 0; i < kMapLabelCount; ++i)
            labels[i] = MapLabel{};
    }

    SetTurn(0);
    SetGameOver(0);
    SetProcessedTurn(0);
    return 0;
}

int GameData::BeginPlayerTurn(int player) {
    ClearLandmarkAreas();
    ThingListEntry* list = GetThingList();
    for (int i = 0; list != nullptr && i < GetThingCount(); ++i) {
        // Cleared before RunCommands, so that any flags the commands set remain.
        if (list[i].id != kThingHole && list[i].thing != nullptr) list[i].thing->turnFlags = 0;
    }
    // Applies the commands already in the buffer, which matters when a turn is resumed. The marks
    // and labels below are built afterwards and so see the results.
    RunCommands(1);
    ForEachThingOfKind(kKindUnit, [player](Thing* thing) {
        auto* unit = dynamic_cast<Unit*>(thing);
        if (unit == nullptr || unit->owner != player) return;
        // Units told to keep their orders start the turn with them active; the player's other
        // units start with them inactive. Other players' units are not touched.
        if ((unit->unitFlags & kUnitKeepOrders) != 0) {
            unit->unitFlags |= kUnitOrdersActive;
        } else {
            unit->unitFlags &= static_cast<uint8_t>(~kUnitOrdersActive);
        }
    });
    PathFinder::Reset();
    MarkUnfriendlyNativeLand(player);
    MarkLandmarkAreas();
    BuildMapLabels();
    InvalidateMapLabels();
    AgreementTable::MarkConvertingColonies();
    SetAdvisorFlag(0, vantor::GetGameSettings().game_type == kGameTypeTutorial);

    uint8_t* buffer = nullptr;
    uint32_t* used = nullptr;
    GetCommandQueue(&buffer, &used);
    // Commands in the buffer mean a reload in the middle of the turn: the
    // planning and the colony managers ran at its real start.
    if (used != nullptr && *used != 0) return 0;
    PlanCurrentDiplomacy();
    const int current = GetCurrentPlayer();
    ForEachThingOfKind(kKindColony, [current](Thing* thing) {
        auto* colony = dynamic_cast<Colony*>(thing);
        if (colony == nullptr) return;
        // Cleared on colonies of all owners, before the owner test, so that no mark from an
        // earlier turn is left over.
        colony->colonyFlags &= static_cast<uint8_t>(~kColonyManagedThisTurn);
        if (colony->owner != current || (colony->colonyFlags & kColonyAutoManaged) == 0) return;
        // A computer player's colonies are not expected to carry the auto-managed flag; such a
        // colony is counted and left alone.
        if (IsComputerPlayer(current)) {
            CountAnomaly();
            return;
        }
        RunAutocolony(colony->GetId());
        colony->colonyFlags |= kColonyManagedThisTurn;
    });
    return 0;
}

// The steps use each other's results, so their order is part of the rules. The abilities are
// zeroed before the colonies add to them and divided after; trade runs once the production is in
// the stores; UpdateDiplomacy runs before the village attitudes are derived from the relation
// levels.
int GameData::ProcessTurn() {
    const int count = PlayerCount(this);
    // 1, 2: the gold and labor abilities restart; the starting-unit notice.
    ResetGoldAndLaborAbilities(count);
    for (int p = 0; p < count; ++p)
        AnnounceStartingUnits(p);
    // 3, 4: the turn times; the landmark-area marks.
    SettleTurnTimes();
    ClearLandmarkAreaBits();
    // 5, 6: the turn's commands; the battles in fighting order.
    RunCommands(2);
    SortPendingBattles();
    // 7, 8: the units' turn end; the tutorial's rules.
    UpdateThingsAtTurnEnd();
    ClearAllUnitsMoving();
    RemoveMarkedUnits();
    for (int p = 0; p < count; ++p)
        RespawnColonist(p);
    if (vantor::GetGameSettings().game_type == kGameTypeTutorial) RevealTutorialColonies();
    // 9: colonies and villages.
    RunColoniesAndVillages();
    // 10: trade and diplomacy.
    DeliverShipments();
    // Runs between delivery and matching: what arrived this turn can already be spent, and what is
    // sent now waits for a later delivery.
    AgreementTable::RunTurn();
    MatchTradeOrders();
    UpdateDiplomacy();
    SetFederatedVillageAttitudes();
    // 11, 12: buildings; training and repairs.
    RunBuildings();
    ProcessTrainingBuildings();
    RepairShipsAtDocks();
    // 13: the native federation and the crown's colonies.
    for (int p = 0; p < count; ++p) {
        UpdateNativeFederation(p);
        // The level is read after UpdateDiplomacy, so a player whom that step brings to 4 gets the
        // colonies released in the same turn.
        if (GetMotherRelationLevel(p) >= kMotherReleaseLevel) {
            ReleaseCrownHeldColonies(p, kMessageCrownReleases);
        }
    }
    // 14 to 17: units; the ability sums; dead routes; stale building marks.
    RunUnits();
    DivideGoldAndLaborAbilities(count);
    DropDeadRoutes();
    ClearStaleBuildingMarks(this);
    return 0;
}

}  // namespace vantor
