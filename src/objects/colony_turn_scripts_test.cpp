// Scripted turns over a painted coast: the requests of a turn issued in mode
// 1 and mode 2 as the game issues them, then the recorded command bytes
// replayed on a rebuilt starting state (mode 1 must give the same state as
// the first run, mode 2 the rules' results), and the same bytes refused as a
// foreign or damaged block.
#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "base/guard.hpp"
#include "base/string_table.hpp"
#include "objects/building.hpp"
#include "objects/building_placement.hpp"
#include "objects/colony.hpp"
#include "objects/command_queue.hpp"
#include "objects/commodity_store.hpp"
#include "objects/game_data.hpp"
#include "objects/thing.hpp"
#include "objects/thing_pool.hpp"
#include "objects/thing_test_support.hpp"
#include "objects/tile_map.hpp"
#include "objects/type_tables.hpp"
#include "objects/unit_commands.hpp"
#include "objects/unit_levels.hpp"
#include "rules/players.hpp"

namespace vantor {
namespace {

// Every text names its key, its arguments in brackets.
constexpr const char* kTestStrings =
    "CB0eCB0e\r\nApb4Apb4\r\nApb5Apb5\r\nApb3Apb3\r\nApb6Apb6\r\nCB09CB09\r\nCB0fCB0f\r\n"
    "CB10CB10\r\nApb1Apb1(%s)\r\nCB04%d %s\r\nCB05%s, %d %s\r\nCO00Gold\r\nCO01Metal\r\n"
    "CO02Goods\r\nCO03Woods\r\nCO04Crops\r\nCB12CB12(%s|%d|%d|%d)\r\nCb12Cb12(%s|%d|%d|%d)\r\n"
    "CB13CB13(%s|%d|%d)\r\nCB15CB15(%s|%d)\r\nCB18CB18(%s|%s)\r\nCB22CB22(%s)\r\n"
    "ATH2ATH2\r\nATH5ATH5\r\nATH7ATH7\r\nATH8ATH8\r\nLN18LN18\r\nLN1bLN1b\r\n"
    "LN1cLN1c\r\nLN1dLN1d\r\nLN1eLN1e\r\nLN1fLN1f\r\nLN20LN20\r\nLN21LN21\r\nLN22LN22\r\n"
    "LN23LN23\r\nLN24LN24\r\nLN25LN25\r\nLN26LN26(%s)\r\nLN27LN27(%s)\r\nLN28LN28\r\nLN29LN29\r\n";

// Land in columns 1..29, sea from column 30, rows 1..40; flat, explored by
// players 0 and 1. The colony stands on (27, 20): a farm fits south of it,
// a dock in the sea east of it.
constexpr int kCoast = 30;
constexpr int kSiteX = 27;
constexpr int kSiteY = 20;
constexpr int kFarmX = 27;
constexpr int kFarmY = 22;
constexpr uint32_t kDefaultPlace = 0xFFFFFFFFu;
constexpr int32_t kStartStock = 5000;

// One line per thing: what a replay must reproduce.
std::string Snapshot() {
    std::ostringstream out;
    const ThingListEntry* list = GetThingList();
    for (int i = 0; i < GetThingCount(); ++i) {
        if (list[i].id == kThingHole || list[i].thing == nullptr) continue;
        Thing* t = list[i].thing;
        out << list[i].id << ' ' << int{t->kind} << ' ' << int{t->owner} << ' ' << t->x << ' '
            << t->y << ' ' << t->containerId;
        if (auto* c = dynamic_cast<Colony*>(t)) out << " colony " << c->name << ' ' << c->labor;
        if (auto* b = dynamic_cast<Building*>(t)) {
            out << " building " << int{b->buildingType} << ' ' << int{b->level} << ' '
                << int{b->buildingFlags} << ' ' << int{b->orderLevel};
        }
        if (auto* a = dynamic_cast<TrainingBuilding*>(t)) {
            for (int k = 0; k < kTrainingSlots; ++k)
                out << ' ' << int{a->investState[k]} << '/' << a->investAmount[k];
        }
        if (auto* s = dynamic_cast<CommodityStore*>(t)) {
            for (int32_t a : s->amounts)
                out << ' ' << a;
        }
        if (auto* u = dynamic_cast<Unit*>(t)) {
            // The founding request zeroes its unit's moves on the issuing
            // machine only; the unit cannot move while founding and leaves
            // the game at the turn's end, so its moves are left out.
            out << " unit " << int{u->unitClass} << ' ' << int{u->level} << ' ';
            if ((u->unitFlags & kUnitFounding) != 0) {
                out << "founding";
            } else {
                out << u->movesLeft;
            }
            out << ' ' << int{u->unitFlags} << ' ' << u->name;
        }
        out << '\n';
    }
    return out.str();
}

std::vector<uint8_t> QueueBytes() {
    const uint8_t* start = GetCommandBuffer();
    return std::vector<uint8_t>(start, start + GetCommandBytesUsed());
}

int RequiredBuilding(int unit_class, int level) {
    const UnitType* row = GetUnitTypeRow(unit_class, level);
    EXPECT_NE(row, nullptr);
    return row != nullptr ? row->requiredBuilding : 0;
}

class ColonyTurnScriptsTest : public GameDataThingTest {
  public:
    void SetUp() override {
        GameDataThingTest::SetUp();
        std::ofstream("ENGLISH.STR", std::ios::binary) << kTestStrings;
        std::ofstream("FACTENG.STR", std::ios::binary).flush();
        StringsInit();
        game_ = GetGameData();
    }
    void TearDown() override {
        ClearCommandQueue();
        StringsShutdown();
        ResetPlayers();
        ResetUnitCommandState();
        ResetClassLevels();
        GameDataThingTest::TearDown();
    }

    void Paint(int x0, int y0, int x1, int y1, int terrain) {
        for (int x = x0; x <= x1; ++x) {
            for (int y = y0; y <= y1; ++y) {
                game_->SetTerrainAndHeight(x, y, terrain, 10);
                game_->SetTileSlope(0, x, y);
                game_->SetTileExplored(0, x, y);
                game_->SetTileExplored(1, x, y);
            }
        }
    }

    // Empties the things, the queue and the levels, paints the map and makes
    // player 0's colonist carrying a store: the same ids every time.
    void StartState() {
        DeleteListedThings();
        ResetThingTables();
        ResetPlayers();
        ResetUnitCommandState();
        ResetClassLevels();
        ClearCommandQueue();
        SetCurrentPlayer(kNoCurrentPlayer);
        game_->ClearMap();
        Paint(1, 1, kCoast - 1, 40, kTerrainLand);
        Paint(kCoast, 1, 40, 40, kTerrainSea);
        Unit* unit = Make<Unit>(kKindUnit, 0, kSiteX * kTileUnits, kSiteY * kTileUnits);
        unit->unitClass = kUnitClassColonist;
        unit->level = 1;
        unit->movesLeft = 77;
        colonist_ = unit->GetId();
        auto* goods = Make<CommodityStore>(kKindStore, 0, kSiteX * kTileUnits, kSiteY * kTileUnits,
                                           colonist_);
        for (int32_t& a : goods->amounts)
            a = kStartStock;
    }

    Colony* ColonyThing() { return dynamic_cast<Colony*>(LookupThing(colony_)); }
    CommodityStore* Store() {
        Colony* colony = ColonyThing();
        return colony != nullptr ? colony->GetStore() : nullptr;
    }
    template <class T>
    T* Get(int32_t id) {
        return dynamic_cast<T*>(LookupThing(id));
    }

    // The stock of the colony, or of the colonist's store when there is no
    // colony.
    std::vector<int32_t> Stock() {
        CommodityStore* store = Store();
        if (store == nullptr) {
            const ThingListEntry* list = GetThingList();
            for (int i = 0; i < GetThingCount() && store == nullptr; ++i) {
                auto* s = dynamic_cast<CommodityStore*>(list[i].thing);
                if (list[i].id != kThingHole && s != nullptr && s->containerId == colonist_)
                    store = s;
            }
        }
        if (store == nullptr) return {};
        return std::vector<int32_t>(store->amounts, store->amounts + kStoreCommodities);
    }

    // Mode 1 then mode 2 of a building request, as the placement screen
    // issues it; the new building's id.
    int32_t Build(int type, int x, int y) {
        std::string reason;
        EXPECT_EQ(game_->RequestBuilding(1, &reason, 0, colony_, type, PackTile(x, y), 1), 0)
            << type << ": " << reason;
        return game_->RequestBuilding(2, &reason, 0, colony_, type, PackTile(x, y), 1);
    }

    // The first turn: the colony founded with its City Center, every
    // refusal of a building request met (each brought about by one change
    // that is undone at once), then a farm and a dock placed.
    void FoundingTurn() {
        std::string reason;
        ASSERT_EQ(game_->RequestFoundColony(1, &reason, 0, colonist_, "Harbourside",
                                            PackTile(kSiteX, kSiteY)),
                  0)
            << reason;
        colony_ = game_->RequestFoundColony(2, &reason, 0, colonist_, "Harbourside",
                                            PackTile(kSiteX, kSiteY));
        ASSERT_NE(ColonyThing(), nullptr) << reason;
        center_ = game_->RequestBuilding(2, &reason, 0, colony_, kCityCenter,
                                         PackTile(kSiteX, kSiteY), 1);
        ASSERT_GE(center_, 0) << reason;
        ASSERT_NE(Store(), nullptr);
        const int32_t saved_gold = Store()->amounts[kGold];

        struct Refusal {
            const char* key;
            int player;
            int type;
            int x;
            int y;
            std::function<void()> change;
        };
        BuildingType* center_row =
            &GetBuildingTypes(TypeTable::Nations)[FindBuildingType(kCityCenter, 1)];
        const int32_t center_gold = center_row->cost[kGold];
        const Refusal refusals[] = {
            {"CB0e", 0, kFarm, kFarmX, kFarmY + 2, [] {}},
            {"Apb4", 0, kFarm, kFarmX, kFarmY, [this] { game_->SetTileSlope(3, 28, 23); }},
            {"Apb5", 0, kFarm, kFarmX, kFarmY, [this] { game_->GetTile(28, 23)->explored = 0; }},
            {"Apb3", 0, kFarm, kFarmX, kFarmY, [this] { Paint(28, 23, 28, 23, kTerrainLake); }},
            {"Apb6", 0, kFarm, kFarmX, kFarmY, [] { SetTileOccupied(28, 23); }},
            {"CB09", 0, kDock, kFarmX, kFarmY, [] {}},
            {"CB0f", 0, kDock, kCoast, kSiteY, [this] { Paint(29, 20, 29, 23, kTerrainSea); }},
            {"CB10", 1, kFarm, kFarmX, kFarmY, [] {}},
            {"CB18(", 0, kFarm, kFarmX, kFarmY,
             [this] {
                 for (int32_t& a : Store()->amounts)
                     a = 0;
             }},
            {"Apb1(Harbourside)", 0, kAnyBuildingType, kFarmX, kFarmY,
             [this, center_row] {
                 for (int32_t& a : Store()->amounts)
                     a = 0;
                 center_row->cost[kGold] = 5;
             }},
        };
        for (const Refusal& r : refusals) {
            SCOPED_TRACE(r.key);
            r.change();
            const uint32_t used = GetCommandBytesUsed();
            reason.clear();
            EXPECT_EQ(game_->RequestBuilding(1, &reason, r.player, colony_, r.type,
                                             PackTile(r.x, r.y), 1),
                      1);
            EXPECT_EQ(reason.rfind(r.key, 0), 0u) << reason;
            EXPECT_EQ(game_->RequestBuilding(2, &reason, r.player, colony_, r.type,
                                             PackTile(r.x, r.y), 1),
                      -1);
            EXPECT_EQ(GetCommandBytesUsed(), used);
            // Undo: flat, explored, free land again, the stock and the table
            // as they were.
            Paint(28, 23, 28, 23, kTerrainLand);
            Paint(29, 20, 29, 23, kTerrainLand);
            ClearTileOccupied(28, 23);
            for (int32_t& a : Store()->amounts)
                a = saved_gold;
            center_row->cost[kGold] = center_gold;
        }
        farm_ = Build(kFarm, kFarmX, kFarmY);
        ASSERT_GE(farm_, 0);
        dock_ = Build(kDock, kCoast, kSiteY);
        ASSERT_GE(dock_, 0);
    }

    // The founding turn, then the new colony abandoned in the same turn.
    void FoundAndAbandon() {
        FoundingTurn();
        if (HasFatalFailure()) return;
        std::string reason;
        EXPECT_EQ(game_->RequestAbandonColony(1, &reason, 0, colony_), 0) << reason;
        EXPECT_EQ(game_->RequestAbandonColony(2, &reason, 0, colony_), 2);
    }

    // A colony of an earlier turn: founded as above and its turn ended;
    // the City Center at level 2, farm and dock at level 1, a barracks for
    // soldiers (twice), a hall for leaders, an academy; military units and
    // ships one and none short of their limits, a wagon and goods on the
    // shore.
    void SettledState() {
        StartState();
        FoundingTurn();
        game_->RunCommands(2);
        ClearCommandQueue();
        Get<Building>(center_)->level = 2;
        Get<Building>(farm_)->level = 1;
        Get<Building>(dock_)->level = 1;
        auto make_building = [&](int type, int level) {
            Building* b = type == kAcademy
                              ? Make<TrainingBuilding>(kKindBuilding, 0, kSiteX * kTileUnits,
                                                       kSiteY * kTileUnits, colony_)
                              : Make<Building>(kKindBuilding, 0, kSiteX * kTileUnits,
                                               kSiteY * kTileUnits, colony_);
            b->buildingType = static_cast<uint8_t>(type);
            b->level = static_cast<uint8_t>(level);
            return b->GetId();
        };
        barracks_ = make_building(RequiredBuilding(3, 1), 2);
        barracks2_ = make_building(RequiredBuilding(3, 1), 2);
        hall_ = make_building(RequiredBuilding(6, 1), 2);
        academy_ = make_building(kAcademy, 1);
        for (int32_t& a : Store()->amounts)
            a = 200000;
        auto make_unit = [&](int unit_class, int x, int y) {
            Unit* u = Make<Unit>(kKindUnit, 0, x * kTileUnits, y * kTileUnits);
            u->unitClass = static_cast<uint8_t>(unit_class);
            u->level = 1;
            u->movesLeft = 50;
            return u->GetId();
        };
        while (CountPlayerMilitaryUnits(0) + 1 < GetMilitaryUnitLimit(0))
            soldier_ = make_unit(3, kSiteX + 1, kSiteY + 1);
        while (CountShips(0) < GetShipLimit(0))
            ship_ = make_unit(kUnitClassShip, kCoast + 1, kSiteY + 3);
        wagon_ = make_unit(1, kCoast - 1, kSiteY + 3);
        auto* goods = Make<CommodityStore>(kKindStore, 0, (kCoast - 1) * kTileUnits,
                                           (kSiteY + 2) * kTileUnits);
        goods->amounts[kMetal] = 1;
        goods_ = goods->GetId();
    }

    // The settled colony's turn: an upgrade, a demolition, a soldier and a
    // leader built within the limits and the refusals past them, units and
    // goods transferred, a ship renamed, an academy investment; then the
    // turn's sync commands, as on submitting it.
    void SettledTurn() {
        std::string reason;
        EXPECT_EQ(game_->RequestUpgradeBuilding(1, &reason, 0, farm_), 0) << reason;
        EXPECT_EQ(game_->RequestUpgradeBuilding(2, nullptr, 0, farm_), 0);
        EXPECT_EQ(game_->RequestDemolishBuilding(1, &reason, 0, dock_), 0) << reason;
        EXPECT_EQ(reason.rfind("CB22(", 0), 0u) << reason;
        EXPECT_EQ(game_->RequestDemolishBuilding(2, nullptr, 0, dock_), 0);

        EXPECT_EQ(game_->RequestBuildUnit(1, &reason, 0, barracks_, 3, 1, kDefaultPlace, kNoThing),
                  0)
            << reason;
        new_soldier_ =
            game_->RequestBuildUnit(2, &reason, 0, barracks_, 3, 1, kDefaultPlace, kNoThing);
        EXPECT_GT(new_soldier_, 0);
        // The order fills the last military place; a ship has none left.
        const uint32_t used = GetCommandBytesUsed();
        EXPECT_EQ(game_->RequestBuildUnit(1, &reason, 0, barracks2_, 3, 1, kDefaultPlace, kNoThing),
                  1);
        EXPECT_EQ(reason, "ATH2");
        EXPECT_EQ(game_->RequestBuildUnit(1, &reason, 0, dock_, kUnitClassShip, 1, kDefaultPlace,
                                          kNoThing),
                  1);
        EXPECT_EQ(reason, "ATH5");
        EXPECT_EQ(GetCommandBytesUsed(), used);

        EXPECT_EQ(game_->RequestRecruitLeader(1, &reason, 0, hall_, 1, kDefaultPlace, kNoThing, 5,
                                              1, 2, 3, 4, 2, "Edmund Thorne"),
                  0)
            << reason;
        leader_ = game_->RequestRecruitLeader(2, &reason, 0, hall_, 1, kDefaultPlace, kNoThing, 5,
                                              1, 2, 3, 4, 2, "Edmund Thorne");
        EXPECT_GT(leader_, 0);

        EXPECT_EQ(game_->RequestTransfer(1, &reason, 0, ship_, goods_), 0) << reason;
        EXPECT_EQ(game_->RequestTransfer(2, &reason, 0, ship_, goods_), 0);
        EXPECT_EQ(game_->RequestTransfer(1, &reason, 0, ship_, wagon_), 0) << reason;
        EXPECT_EQ(game_->RequestTransfer(2, &reason, 0, ship_, wagon_), 0);
        EXPECT_EQ(game_->RequestTransfer(1, &reason, 0, colony_, soldier_), 0) << reason;
        EXPECT_EQ(game_->RequestTransfer(2, &reason, 0, colony_, soldier_), 0);

        EXPECT_EQ(game_->SendRenameUnitCommand(0, ship_, "Sea Lark"), 0);

        TrainingState state;
        state.states[0] = kTrainingPayOnce;
        state.amounts[0] = 1000;
        EXPECT_EQ(game_->SendTrainingStateCommand(0, academy_, state), 0);

        game_->QueueTurnSyncCommands(0);
    }

    GameData* game_ = nullptr;
    int32_t colonist_ = kNoThing;
    int32_t colony_ = kNoThing;
    int32_t center_ = kNoThing;
    int32_t farm_ = kNoThing;
    int32_t dock_ = kNoThing;
    int32_t barracks_ = kNoThing;
    int32_t barracks2_ = kNoThing;
    int32_t hall_ = kNoThing;
    int32_t academy_ = kNoThing;
    int32_t soldier_ = kNoThing;
    int32_t ship_ = kNoThing;
    int32_t wagon_ = kNoThing;
    int32_t goods_ = kNoThing;
    int32_t new_soldier_ = kNoThing;
    int32_t leader_ = kNoThing;
};

// A script: its starting state, its turn, and the checks after the replay's
// end-of-turn run (given the stock the turn started from).
struct Script {
    const char* name;
    void (ColonyTurnScriptsTest::*start)();
    void (ColonyTurnScriptsTest::*turn)();
    std::function<void(ColonyTurnScriptsTest&, const std::vector<int32_t>&)> check;
};

class ColonyTurnScriptsRun : public ColonyTurnScriptsTest {
  public:
    // Runs the script's turn (its commands ran in mode 1 as they were
    // appended), rebuilds the start, appends the recorded bytes, runs them
    // in mode 1 (the state must be the first run's) and in mode 2.
    void RunAndReplay(const Script& script, std::vector<uint8_t>* bytes) {
        (this->*script.start)();
        const std::vector<int32_t> stock = Stock();
        (this->*script.turn)();
        if (HasFatalFailure()) return;
        const std::string first = Snapshot();
        *bytes = QueueBytes();
        (this->*script.start)();
        EXPECT_EQ(AppendRawCommands(bytes->data(), bytes->size(), 0, -1), 0);
        EXPECT_EQ(QueueBytes(), *bytes);
        game_->RunCommands(1);
        EXPECT_EQ(Snapshot(), first);
        game_->RunCommands(2);
        script.check(*this, stock);
    }
};

struct ScriptChecks {
    static void Founding(ColonyTurnScriptsTest& t, const std::vector<int32_t>& stock) {
        Colony* colony = t.ColonyThing();
        ASSERT_NE(colony, nullptr);
        EXPECT_STREQ(colony->name, "Harbourside");
        EXPECT_EQ(LookupThing(t.colonist_), nullptr);  // the colonist became the colony
        for (int32_t id : {t.center_, t.farm_, t.dock_}) {
            auto* b = t.Get<Building>(id);
            ASSERT_NE(b, nullptr) << id;
            EXPECT_EQ(b->containerId, t.colony_);
        }
        EXPECT_EQ(t.game_->FindBuildingIdAt(kFarmX, kFarmY), t.farm_);
        EXPECT_EQ(t.game_->FindBuildingIdAt(kCoast, kSiteY), t.dock_);
        // The carried store became the colony's, the three buildings paid.
        const std::vector<int32_t> now = t.Stock();
        ASSERT_EQ(now.size(), stock.size());
        for (int c = 0; c < kStoreCommodities; ++c) {
            int32_t paid = 0;
            for (int type : {kCityCenter, kFarm, kDock})
                paid += GetBuildingTypeCost(0, type, 1, c);
            EXPECT_EQ(now[c], stock[c] - paid) << c;
        }
    }

    static void Abandoned(ColonyTurnScriptsTest& t, const std::vector<int32_t>& stock) {
        // Everything of the founding undone: the colonist back with its
        // moves and its store with every cost paid back.
        EXPECT_EQ(LookupThing(t.colony_), nullptr);
        for (int32_t id : {t.center_, t.farm_, t.dock_})
            EXPECT_EQ(LookupThing(id), nullptr);
        auto* unit = t.Get<Unit>(t.colonist_);
        ASSERT_NE(unit, nullptr);
        EXPECT_EQ(unit->movesLeft, 77);
        EXPECT_EQ(unit->containerId, kNoThing);
        EXPECT_EQ(t.Stock(), stock);
        EXPECT_EQ(t.game_->IsTileOccupied(kFarmX, kFarmY), 0);
    }

    static void Settled(ColonyTurnScriptsTest& t, const std::vector<int32_t>& stock) {
        auto* farm = t.Get<Building>(t.farm_);
        ASSERT_NE(farm, nullptr);
        EXPECT_EQ(farm->level, 2);
        EXPECT_EQ(LookupThing(t.dock_), nullptr);
        EXPECT_EQ(t.game_->IsTileOccupied(kCoast, kSiteY), 0);
        auto* soldier = t.Get<Unit>(t.new_soldier_);
        ASSERT_NE(soldier, nullptr);
        EXPECT_EQ(soldier->unitClass, 3);
        EXPECT_EQ(CountPlayerMilitaryUnits(0), GetMilitaryUnitLimit(0));
        auto* leader = t.Get<Leader>(t.leader_);
        ASSERT_NE(leader, nullptr);
        EXPECT_STREQ(leader->name, "Edmund Thorne");
        EXPECT_EQ(t.Get<CommodityStore>(t.goods_)->containerId, t.ship_);
        EXPECT_EQ(t.Get<Unit>(t.wagon_)->containerId, t.ship_);
        EXPECT_EQ(t.Get<Unit>(t.soldier_)->containerId, t.colony_);
        EXPECT_STREQ(t.Get<Unit>(t.ship_)->name, "Sea Lark");
        // Paid: the farm's level 2, the soldier and the leader; refunded:
        // three quarters of the dock's level 1.
        const std::vector<int32_t> now = t.Stock();
        ASSERT_EQ(now.size(), stock.size());
        for (int c = 0; c < kStoreCommodities; ++c) {
            const int32_t want = stock[c] - GetBuildingTypeCost(0, kFarm, 2, c) -
                                 GetUnitTypeCost(0, 3, 1, c) - GetUnitTypeCost(0, 6, 1, c) +
                                 GetBuildingTypeCost(0, kDock, 1, c) * 3 / 4;
            EXPECT_EQ(now[c], want) << c;
        }
        // The academy's investment pays at the turn's end: 1,000 gold make
        // the first level of the first track.
        const int32_t gold = now[kGold];
        ProcessTrainingBuildings();
        EXPECT_EQ(GetTrackLevel(0, 0), 1);
        EXPECT_EQ(t.Stock()[kGold], gold - 1000);
    }
};

const Script kScripts[] = {
    {"founding", &ColonyTurnScriptsTest::StartState, &ColonyTurnScriptsTest::FoundingTurn,
     ScriptChecks::Founding},
    {"settled colony", &ColonyTurnScriptsTest::SettledState, &ColonyTurnScriptsTest::SettledTurn,
     ScriptChecks::Settled},
};

TEST_F(ColonyTurnScriptsRun, EachTurnReplaysToTheSameStateAndRunsItsRules) {
    for (const Script& script : kScripts) {
        SCOPED_TRACE(script.name);
        std::vector<uint8_t> bytes;
        RunAndReplay(script, &bytes);
        EXPECT_FALSE(bytes.empty());
    }
}

TEST_F(ColonyTurnScriptsRun, AbandoningTheNewColonyWithdrawsTheFounding) {
    const Script script = {"abandoned", &ColonyTurnScriptsTest::StartState,
                           &ColonyTurnScriptsTest::FoundAndAbandon, ScriptChecks::Abandoned};
    std::vector<uint8_t> bytes;
    RunAndReplay(script, &bytes);
    // The founding and its buildings were withdrawn from the queue, so no
    // other machine ever sees the colony.
    EXPECT_TRUE(bytes.empty());
}

TEST_F(ColonyTurnScriptsRun, ForeignOrDamagedBlocksChangeNothing) {
    struct Damage {
        const char* what;
        std::function<void(std::vector<uint8_t>&)> apply;
        int player;
    };
    const Damage cases[] = {
        {"foreign player", [](std::vector<uint8_t>&) {}, 1},
        {"truncated record", [](std::vector<uint8_t>& b) { b.pop_back(); }, 0},
        {"bad kind", [](std::vector<uint8_t>& b) { b[kCommandKindOffset] = 200; }, 0},
        {"negative player byte", [](std::vector<uint8_t>& b) { b[kCommandPlayerOffset] = 0xFF; },
         0},
        {"bad size",
         [](std::vector<uint8_t>& b) {
             // A goal-stream record whose length is past its limit.
             const uint8_t tail[8] = {kCommandAIState, 0, 0, 0, 0x28, 0x23, 0, 0};
             b.insert(b.end(), tail, tail + 8);
         },
         0},
    };
    for (const Script& script : kScripts) {
        SCOPED_TRACE(script.name);
        (this->*script.start)();
        (this->*script.turn)();
        ASSERT_FALSE(HasFatalFailure());
        const std::vector<uint8_t> bytes = QueueBytes();
        ASSERT_GT(bytes.size(), kCommandHeaderSize);
        for (const Damage& d : cases) {
            SCOPED_TRACE(d.what);
            std::vector<uint8_t> block = bytes;
            d.apply(block);
            for (int mode : {1, 2}) {
                (this->*script.start)();
                const std::string start = Snapshot();
                EXPECT_FALSE(ValidateCommandStream(block.data(), block.size(), d.player, -1));
                EXPECT_EQ(AppendRawCommands(block.data(), block.size(), d.player, -1), 2);
                EXPECT_EQ(GetCommandBytesUsed(), 0u);
                game_->RunCommands(mode);
                EXPECT_EQ(Snapshot(), start);
            }
        }
    }
}

}  // namespace
}  // namespace vantor
