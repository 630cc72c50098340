// The trade steps of an end of turn on full tables (99 stored orders, 299
// agreements, all 1000 shipment slots in use, half of them due), and a
// colony's trade forecast over the same tables.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "base/bytes.hpp"
#include "bench_support.hpp"
#include "objects/building.hpp"
#include "objects/command_queue.hpp"
#include "objects/current_player.hpp"
#include "objects/game_data.hpp"
#include "objects/thing.hpp"
#include "objects/thing_pool.hpp"
#include "objects/tile_map.hpp"
#include "rules/messages.hpp"
#include "rules/trade_agreements.hpp"
#include "rules/trade_orders.hpp"

namespace vantor {
namespace {

// Must stay even: a colony's owner is its index modulo 2, and indexes that run past the end wrap
// modulo this count, so an odd count would mix up the owners.
constexpr int kColonies = 40;

template <class T>
T* Place(uint8_t kind, uint8_t owner, int tile_x, int tile_y, int32_t container) {
    T* thing = NewThing<T>();
    thing->owner = owner;
    // Positions carry 16 fractional bits, hence the factor 65536 on top of the tile size.
    thing->x = tile_x * kTileUnits * 65536;
    thing->y = tile_y * kTileUnits * 65536;
    thing->containerId = container;
    RegisterThing(thing, NewThingId(owner), kind);
    return thing;
}

// Forty colonies of two players and the three tables filled.
class TradeScope {
  public:
    // The order matters: the fill methods take colony ids from colonies_, so the colonies come
    // first, and Keep copies the tables only once they are full.
    TradeScope() : scope_("vantor_trade_bench") {
        SetCurrentPlayer(kNoCurrentPlayer);
        for (int i = 0; i < kColonies; ++i) {
            const uint8_t owner = static_cast<uint8_t>(i % 2);
            // Eight colonies to a row: colony 9 lands on tile (15, 17), and its store and building
            // share that tile.
            const int x = 10 + 5 * (i % 8);
            const int y = 10 + 7 * (i / 8);
            auto* colony = Place<Colony>(kKindColony, owner, x, y, kNoThing);
            auto* store = Place<CommodityStore>(kKindStore, owner, x, y, colony->GetId());
            colony->storeId = store->GetId();
            for (int32_t& amount : store->amounts)
                amount = 100000;
            Place<Building>(kKindBuilding, owner, x, y, colony->GetId())->level = 2;
            colonies_.push_back(colony->GetId());
        }
        FillOrders();
        FillAgreements();
        // Even slots pass 1 and name colonies of player 0, odd slots pass 2 and name colonies of
        // player 1, since slot and colony index have the same parity.
        for (int slot = 0; slot < kShipmentSlots; ++slot) {
            AddShipment(kShipmentMarketDeal, 0, 1 + slot % 2, slot % 5, 7, 0, 0, -1,
                        colonies_[static_cast<size_t>(slot % kColonies)]);
        }
        Keep();
    }

    // Puts the tables and the stores back as they were made.
    void Restore() {
        ByteReader trade(trade_.data(), trade_.size());
        scope_.game()->ReadTradeTables(trade);
        ByteReader agreements(agreements_.data(), agreements_.size());
        AgreementTable::Read(agreements);
        for (int32_t id : colonies_) {
            // Looked up by id on each call, so every colony must still be registered when this
            // runs.
            CommodityStore* store = dynamic_cast<Colony*>(FindThingById(id))->GetStore();
            for (int32_t& amount : store->amounts)
                amount = 100000;
        }
        ClearPostedMessages();
    }

    Colony* colony(int i) { return dynamic_cast<Colony*>(FindThingById(colonies_[i])); }

  private:
    // Wraps without changing the owner: index 47 gives colony 7, also of player 1.
    int32_t Id(int i) const { return colonies_[static_cast<size_t>(i % kColonies)]; }

    // The partner is the offer's slot number for a bid, a colony id for a distribution and 0 for
    // the rest. The player comes from the unwrapped index, which agrees with the wrapped colony's
    // owner.
    void Put(int slot, int32_t kind, int owner_colony, int32_t goods, int32_t quantity,
             int32_t price, int32_t partner) {
        TradeOrder order;
        order.player = static_cast<int8_t>(owner_colony % 2);
        order.orderKind = kind;
        order.colonyId = Id(owner_colony);
        order.goods = goods;
        order.quantity = quantity;
        order.price = price;
        order.partnerRef = partner;
        order.issuedTurn = 0;
        order.flags = kOrderStanding;
        for (int32_t& c : order.shareColonies)
            c = -1;
        EncodeTradeOrder(order, GetTradeOrder(slot));
    }

    // Slots 1..30 sell offers, 31..60 the bids answering them, then sales,
    // purchases and distributions.
    void FillOrders() {
        // With i = 3, slot 4 offers 50 of goods 3 at 5 from colony 6, and slot 34 bids 6 for 20 of
        // them from colony 7. Each bid thus comes from the other player, at a higher price and for
        // less than the offer holds.
        for (int i = 0; i < 30; ++i) {
            Put(1 + i, kOrderSellOffer, 2 * i, i % 5, 50, 5, 0);
            Put(31 + i, kOrderBuyResponse, 2 * i + 1, i % 5, 20, 6, 1 + i);
        }
        // Slots 61 to 99, 13 of each kind. A distribution goes two colonies on and so stays with
        // the same player; the last, from colony 38, wraps to colony 0.
        for (int i = 0; i < 39; ++i) {
            const int32_t kind = i % 3 == 0   ? kOrderMotherSale
                                 : i % 3 == 1 ? kOrderMotherPurchase
                                              : kOrderDistribution;
            Put(61 + i, kind, i, 1 + i % 4, 10, kind == kOrderDistribution ? 0 : 5,
                kind == kOrderDistribution ? Id(i + 2) : 0);
        }
    }

    void FillAgreements() {
        for (int i = 0; i < kMaxAgreements; ++i) {
            TradeAgreement a;
            a.id = 1 + i;
            a.type = static_cast<uint8_t>(i % 7);
            a.player = static_cast<uint8_t>(i % 2);
            // With i = 3 the player is 1 and the colony 7. The partner is colony 6 of player 0, or
            // colony 9 of the same player when the type is internal.
            a.colonyId = Id(2 * i + a.player);
            a.partnerPlayer = static_cast<uint8_t>(1 - a.player);
            a.partnerColonyId =
                a.type == tradeInternal ? Id(2 * i + 2 + a.player) : Id(2 * i + 1 - a.player);
            a.amount = 5;
            a.goods = static_cast<uint8_t>(1 + i % 4);
            a.forAmount = 5;
            // One step ahead of the goods given, so the two always differ: i = 3 gives 4 for 1.
            a.forGoods = static_cast<uint8_t>(1 + (i + 1) % 4);
            a.flags = kAgreementStanding;
            if (IsBetweenPlayers(a.type)) a.flags |= kAgreementAccepted | kAgreementReported;
            a.turns = 2;
            AgreementTable::Add(a);
        }
    }

    // Runs the writer twice, first without a buffer just to learn the length, then into a buffer
    // of exactly that size. Both runs must therefore produce the same number of bytes.
    template <class W>
    static std::vector<uint8_t> Written(W write) {
        ByteWriter counter;
        std::vector<uint8_t> bytes(static_cast<size_t>(write(counter)));
        ByteWriter out(bytes.data(), bytes.size());
        write(out);
        return bytes;
    }

    void Keep() {
        trade_ = Written([this](ByteWriter& w) { return scope_.game()->WriteTradeTables(w); });
        agreements_ = Written([](ByteWriter& w) { return AgreementTable::Write(w); });
    }

    // Declared first, so the game exists before the other members and outlives them.
    BenchGameScope scope_;
    std::vector<int32_t> colonies_;
    std::vector<uint8_t> trade_;
    std::vector<uint8_t> agreements_;
};

void BM_TradeSteps(benchmark::State& state) {
    TradeScope scope;
    for (auto _ : state) {
        // The steps change the tables and stores, so each round starts from the kept copy, with
        // the restoring left out of the time.
        state.PauseTiming();
        scope.Restore();
        state.ResumeTiming();
        DeliverShipments();
        AgreementTable::RunTurn();
        MatchTradeOrders();
    }
    // Read after the last round with no restore in between, so it counts what that round left.
    state.counters["agreements"] = AgreementTable::GetCount();
}
BENCHMARK(BM_TradeSteps)->Unit(benchmark::kMicrosecond);

void BM_ColonyTradeNet(benchmark::State& state) {
    TradeScope scope;
    CommodityStore out;
    out.kind = kKindStore;
    // Colony 0 sells in slots 1, 21 and 61 and is the target of the distribution in slot 99.
    Colony* colony = scope.colony(0);
    for (auto _ : state) {
        colony->GetTradeNet(&out);
        benchmark::DoNotOptimize(out.amounts[0]);
    }
}
BENCHMARK(BM_ColonyTradeNet)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace vantor
