// The trade tests' game: the game data over the data set's type tables, two
// named players, colonies with stores placed on a painted map, a native
// village, relation levels the test sets, texts that name their keys and
// arguments, and the turn's trade steps as turn processing runs them.
// Header-only, for the unit tests.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

#include "base/string_table.hpp"
#include "objects/building.hpp"
#include "objects/command_queue.hpp"
#include "objects/current_player.hpp"
#include "objects/game_data.hpp"
#include "objects/thing.hpp"
#include "objects/thing_pool.hpp"
#include "objects/thing_test_support.hpp"
#include "objects/tile_map.hpp"
#include "rules/messages.hpp"
#include "rules/players.hpp"
#include "rules/trade_agreements.hpp"
#include "rules/trade_deals.hpp"
#include "rules/trade_orders.hpp"

namespace vantor {

using Stock = std::array<int32_t, kStoreCommodities>;

// Every text names its key and, in brackets, its arguments.
inline constexpr const char* kTradeTestStrings =
    "CO00Gold\r\nCO01Metal\r\nCO02Goods\r\nCO03Woods\r\nCO04Crops\r\n"
    "NNNMNatives\r\nMCNMCrown\r\n"
    "TRDaTRDa\r\nTRDbTRDb\r\nTRDcTRDc\r\nTRDdTRDd\r\nTRDeTRDe\r\nTRDfTRDf\r\nTRDgTRDg\r\n"
    "TREaTREa\r\nTREbTREb\r\nTREcTREc\r\nTREdTREd\r\nTREeTREe\r\nTREfTREf\r\nTREgTREg\r\n"
    "TREhTREh\r\nTREiTREi\r\nTREjTREj\r\nTREkTREk\r\nTRElTREl\r\nTREmTREm\r\nTREnTREn\r\n"
    "TREoTREo\r\nTREpTREp\r\n"
    "TRD1TRD1(%d|%d)\r\nTRD2TRD2(%d)\r\nTRD3TRD3(%d)\r\n"
    "TRD8TRD8(%d|%s|%d|%s)\r\nTRD9TRD9(%d|%s|%d|%s)\r\nTRDATRDA(%d|%s|%d|%s)\r\n"
    "TRDBTRDB(%d|%s|%s)\r\nTRDCTRDC(%d|%s|%s)\r\nTRDDTRDD(%s|%d|%s|%d|%s)\r\n"
    "TRDMTRDM(%d|%s|%s)\r\nTRDNTRDN(%d|%s|%s)\r\nTRDOTRDO(%d|%s|%d|%s|%s)\r\n"
    "TRDPTRDP(%s)\r\nTR02TR02(%d|%s|%d)\r\n"
    "TR13TR13(%[player]s|%[amt]d|%[commd]s|%[response]s)\r\n"
    "TR14TR14(%[player]s|%[forAmt]d|%[forCommd]s)\r\n"
    "TR15TR15(%[player]s|%[amt]d|%[commd]s|%[forAmt]d|%[forCommd]s)\r\n"
    "TRp0TRp0(%[player]s|%[toPlayer]s|%[amt]d|%[commd]s)\r\n"
    "TRp1TRp1(%[player]s|%[toPlayer]s|%[forAmt]d|%[forCommd]s)\r\n"
    "TRp2TRp2(%[player]s|%[toPlayer]s|%[amt]d|%[commd]s|%[forAmt]d|%[forCommd]s)\r\n"
    "CTR7CTR7\r\nCTR8CTR8\r\nDD19DD19\r\nDD21DD21\r\nDD22DD22\r\n";

// Relation levels the deal rules read while a test runs.
struct TestRelations {
    int levels[kPlayerSlots][kPlayerSlots] = {};
    int mother[kPlayerSlots] = {};
};
inline TestRelations& GetTestRelations() {
    static TestRelations relations;
    return relations;
}
inline int TestRelationLevel(int a, int b) {
    if (a < 0 || a >= kPlayerSlots || b < 0 || b >= kPlayerSlots) return -1;
    return GetTestRelations().levels[a][b];
}
inline int TestMotherLevel(int player) {
    if (player < 0 || player >= kPlayerSlots) return 0;
    return GetTestRelations().mother[player];
}

// The map: land in columns 0..99 of rows 0..99, sea in columns 100..159;
// every tile explored by players 0 and 1.
constexpr int kTradeCoast = 100;

class TradeTest : public GameDataThingTest {
  protected:
    void SetUp() override {
        GameDataThingTest::SetUp();
        std::ofstream("ENGLISH.STR", std::ios::binary) << kTradeTestStrings;
        std::ofstream("FACTENG.STR", std::ios::binary).flush();
        StringsInit();
        game_ = GetGameData();
        ResetPlayers();
        SetPlayerName(0, "Ada");
        SetPlayerName(1, "Bo");
        SetPlayerNationType(0, 1);
        SetPlayerNationType(1, 2);
        ClearCommandQueue();
        ResetTradeTables();
        AgreementTable::Clear();
        ClearPostedMessages();
        TestRelations& relations = GetTestRelations();
        relations = TestRelations{};
        for (auto& row : relations.levels) {
            for (int& level : row)
                level = 5;
        }
        for (int& level : relations.mother)
            level = 5;
        SetTradeRelationLevelsForTest(TestRelationLevel, TestMotherLevel);
        SetCurrentPlayer(kNoCurrentPlayer);
        game_->SetProcessedTurn(3);
        game_->SetTurn(4);
    }

    void TearDown() override {
        SetTradeRelationLevelsForTest(nullptr, nullptr);
        ClearCommandQueue();
        ResetTradeTables();
        AgreementTable::Clear();
        ClearPostedMessages();
        StringsShutdown();
        ResetPlayers();
        GameDataThingTest::TearDown();
    }

    // Paints the land and the sea and explores them for both players.
    void PaintMap() {
        for (int x = 0; x < kTradeCoast + 60; ++x) {
            for (int y = 0; y < 100; ++y) {
                const bool land = x < kTradeCoast;
                game_->SetTerrainAndHeight(x, y, land ? kTerrainLand : kTerrainSea, land ? 10 : 0);
                game_->SetTileSlope(0, x, y);
                game_->SetTileExplored(0, x, y);
                game_->SetTileExplored(1, x, y);
            }
        }
    }

    // A colony of the owner on the tile with its store and a City Center of
    // the level.
    Colony* AddColony(uint8_t owner, int tile_x, int tile_y, Stock stock, int level = 1) {
        Colony* colony = Make<Colony>(kKindColony, owner, tile_x * kTileUnits, tile_y * kTileUnits);
        auto* store = Make<CommodityStore>(kKindStore, owner, tile_x * kTileUnits,
                                           tile_y * kTileUnits, colony->GetId());
        colony->storeId = store->GetId();
        for (int i = 0; i < kStoreCommodities; ++i)
            store->amounts[i] = stock[static_cast<size_t>(i)];
        auto* center = Make<Building>(kKindBuilding, owner, tile_x * kTileUnits,
                                      tile_y * kTileUnits, colony->GetId());
        center->buildingType = 0;
        center->level = static_cast<uint8_t>(level);
        colony->centerId = center->GetId();
        return colony;
    }

    // A native village on the tile, friendly to players 0 and 1.
    NativeVillage* AddVillage(int tile_x, int tile_y, uint8_t attitude = 150) {
        auto* village = Make<NativeVillage>(kKindColony, kOwnerNatives, tile_x * kTileUnits,
                                            tile_y * kTileUnits);
        auto* store = Make<CommodityStore>(kKindStore, kOwnerNatives, tile_x * kTileUnits,
                                           tile_y * kTileUnits, village->GetId());
        village->storeId = store->GetId();
        village->population = 9;
        for (uint8_t& a : village->attitude)
            a = attitude;
        return village;
    }

    static CommodityStore* StoreOf(int32_t colony_id) {
        Thing* thing = FindThingById(colony_id);
        auto* colony = dynamic_cast<Colony*>(thing);
        return colony != nullptr ? colony->GetStore() : nullptr;
    }
    static Stock StockOf(int32_t colony_id) {
        Stock stock{};
        if (CommodityStore* store = StoreOf(colony_id)) {
            for (int i = 0; i < kStoreCommodities; ++i)
                stock[static_cast<size_t>(i)] = store->amounts[i];
        }
        return stock;
    }

    // The end-of-turn trade: the commands in mode 2, then the shipments,
    // the agreements and the market, in the order of the turn rules.
    void RunTradeSteps() {
        game_->RunCommands(2);
        DeliverShipments();
        AgreementTable::RunTurn();
        MatchTradeOrders();
        ClearCommandQueue();
    }

    // An order slot's record.
    static TradeOrder Order(int slot) { return DecodeTradeOrder(GetTradeOrder(slot)); }
    static void PutOrder(int slot, const TradeOrder& order) {
        EncodeTradeOrder(order, GetTradeOrder(slot));
    }
    // The shipments in use, in slot order.
    static std::vector<Shipment> Shipments() {
        std::vector<Shipment> list;
        for (int slot = 0; slot < kShipmentSlots; ++slot) {
            if (GetShipment(slot)->state != kShipmentFree) list.push_back(*GetShipment(slot));
        }
        return list;
    }
    // A command 17 record of the order.
    static std::vector<uint8_t> OrderRecord(const TradeOrder& order) {
        std::vector<uint8_t> record(kTradeOrderSize);
        EncodeTradeOrder(order, record.data());
        return record;
    }
    // An order of the colony's owner: quantity of goods at the price.
    static TradeOrder MakeOrder(Colony* colony, int32_t kind, int32_t goods, int32_t quantity,
                                int32_t price) {
        TradeOrder order;
        order.player = static_cast<int8_t>(colony->owner);
        order.colonyId = colony->GetId();
        order.orderKind = kind;
        order.goods = goods;
        order.quantity = quantity;
        order.price = price;
        for (int32_t& c : order.shareColonies)
            c = -1;
        return order;
    }
    static TradeAgreement AgreementAt(int index) {
        TradeAgreement a;
        AgreementTable::GetAt(index, &a);
        return a;
    }

    GameData* game_ = nullptr;
};

}  // namespace vantor
