// The market step: once per end of turn it goes through the order table and
// executes every stored order. Sales to and purchases from the mother
// country and distributions execute on their own; an offer (sell or buy) is
// matched against the responses that answer it. Every execution turns into
// shipments; stores change at once only through refunds of what an order
// holds and no longer needs, and through the renewal of standing orders.
//
// An order whose colony is gone is freed before it trades (what it holds
// went with the colony); a tariff or share whose colony is gone is lost
// (counted); neither ends the step. An execution that finds too few free
// shipment slots changes nothing and ends the step: the orders after it
// wait for the next turn.
#include <algorithm>
#include <cstdint>

#include "base/bytes.hpp"
#include "base/guard.hpp"
#include "objects/colony_routes.hpp"
#include "objects/commodity_store.hpp"
#include "objects/game_data.hpp"
#include "objects/thing.hpp"
#include "objects/tile_map.hpp"
#include "rules/trade_orders.hpp"
#include "rules/trade_support.hpp"

namespace vantor {
namespace {

enum class Step { Go, End };

constexpr int32_t kTilesPerTurn = 30;
constexpr int32_t kMotherDeliveryTurns = 2;
constexpr int64_t kNoBid = 0;       // a sell offer's bids must be worth more
constexpr int64_t kNoAsk = 999999;  // a buy offer's asks must be worth less
constexpr int64_t kHundredths = 100;

void FreeOrderSlot(int slot) {
    StoreS32(GetTradeOrder(slot) + kOrderPartnerRefOffset, kOrderSlotFree);
}

TradeOrder LoadOrder(int slot) {
    return DecodeTradeOrder(GetTradeOrder(slot));
}

void SaveOrder(int slot, const TradeOrder& order) {
    EncodeTradeOrder(order, GetTradeOrder(slot));
}

// The colony an order trades from, when it and its store exist.
Colony* OrderColony(const TradeOrder& order) {
    Colony* colony = FindColony(order.colonyId);
    return colony != nullptr && colony->GetStore() != nullptr ? colony : nullptr;
}

Colony* ColonyWithStore(int32_t id) {
    Colony* colony = FindColony(id);
    return colony != nullptr && colony->GetStore() != nullptr ? colony : nullptr;
}

int32_t AddTraded(int32_t total, int32_t amount) {
    return static_cast<int32_t>(static_cast<uint32_t>(total) + static_cast<uint32_t>(amount));
}

int CountShares(const TradeOrder& order) {
    int count = 0;
    for (const int32_t share : order.shares) {
        if (share != 0) ++count;
    }
    return count;
}

// The tariffs a response pays on amount units at its price.
int64_t Tariffs(const TradeOrder& response, int64_t amount) {
    int64_t sum = 0;
    for (const int32_t percent : response.shares) {
        if (percent != 0) sum += amount * response.price * percent / kHundredths;
    }
    return sum;
}

bool HasRoom(int needed) {
    if (HasFreeShipmentSlots(needed)) return true;
    CountAnomaly();
    return false;
}

// The seller's net price per unit in hundredths.
int64_t CandidateValue(const TradeOrder& offer, const TradeOrder& response) {
    const int64_t most = std::max(offer.quantity, response.quantity);
    return (int64_t{response.price} * most - Tariffs(response, most)) * kHundredths / most;
}

// The best response answering the offer in slot, or -1.
int ChooseResponse(int slot, const TradeOrder& offer) {
    const bool selling = offer.orderKind == kOrderSellOffer;
    const int32_t wanted_kind = selling ? kOrderBuyResponse : kOrderSellResponse;
    int best = -1;
    int64_t best_value = selling ? kNoBid : kNoAsk;
    for (int j = 0; j < kTradeOrderSlots; ++j) {
        const TradeOrder response = LoadOrder(j);
        if (response.partnerRef != slot || response.orderKind != wanted_kind) continue;
        // A response trades the goods of the offer it answers, or none.
        if (response.goods != offer.goods || response.quantity <= 0) continue;
        if (selling ? response.price < offer.price : response.price > offer.price) continue;
        if (!HasSoundOrderFields(response)) continue;
        if (OrderColony(response) == nullptr) {
            CountAnomaly();
            FreeOrderSlot(j);
            continue;
        }
        const int64_t value = CandidateValue(offer, response);
        if (selling ? value > best_value : value < best_value) {
            best = j;
            best_value = value;
        }
    }
    return best;
}

// One share or tariff shipment from the colony X; lost (counted) when the
// receiving colony is gone.
void ShipShare(Colony* from, int32_t from_colony_id, int player, int32_t to_colony_id,
               int32_t goods, int64_t amount) {
    Colony* to = ColonyWithStore(to_colony_id);
    if (to == nullptr) {
        CountAnomaly();
        return;
    }
    AddShipment(kShipmentShare, 0, MarketDeliveryTurns(from, to), goods,
                static_cast<int32_t>(amount), from->owner, player, from_colony_id, to_colony_id);
}

void ShipTariffs(const TradeOrder& response, int64_t amount) {
    Colony* from = OrderColony(response);
    for (int k = 0; k < kTradePlayers; ++k) {
        if (response.shares[k] == 0) continue;
        ShipShare(from, response.colonyId, k, response.shareColonies[k], kGold,
                  amount * response.price * response.shares[k] / kHundredths);
    }
}

Step MatchOffer(int slot) {
    for (;;) {
        TradeOrder offer = LoadOrder(slot);
        if (offer.quantity <= 0) return Step::Go;
        const int j = ChooseResponse(slot, offer);
        if (j < 0) return Step::Go;
        TradeOrder response = LoadOrder(j);
        if (!HasRoom(2 + CountShares(response))) return Step::End;
        const int32_t amount = std::min(offer.quantity, response.quantity);
        offer.tradedTotal = AddTraded(offer.tradedTotal, amount);
        response.tradedTotal = AddTraded(response.tradedTotal, amount);
        offer.quantity -= amount;
        response.quantity -= amount;
        SaveOrder(slot, offer);
        SaveOrder(j, response);
        ExecuteTradeDeal(slot, j, amount);
        ShipTariffs(response, amount);
    }
}

// A standing order takes what its next execution will give, when the
// store holds more than that; the answer says whether it did.
bool Renew(const TradeOrder& order, int64_t amount, int32_t goods) {
    CommodityStore* store = OrderColony(order)->GetStore();
    if (store->amounts[goods] <= amount) return false;
    AddToStore(store, goods, -amount);
    return true;
}

Step TradeWithMother(int slot) {
    TradeOrder order = LoadOrder(slot);
    if (!HasRoom(1)) return Step::End;
    const int32_t quantity = order.quantity;
    order.tradedTotal = AddTraded(order.tradedTotal, quantity);
    if ((order.flags & kOrderStanding) != 0) {
        const bool renewed = order.orderKind == kOrderMotherSale
                                 ? Renew(order, quantity, order.goods)
                                 : Renew(order, int64_t{quantity} * order.price, kGold);
        if (!renewed) order.quantity = 0;
    } else {
        order.quantity = 0;
    }
    SaveOrder(slot, order);
    ExecuteTradeDeal(slot, -1, quantity);
    return Step::Go;
}

Step Distribute(int slot) {
    TradeOrder order = LoadOrder(slot);
    const int32_t quantity = order.quantity;
    if (ColonyWithStore(order.partnerRef) == nullptr) {
        // The destination is gone: the order ends and what it holds goes
        // back to its colony.
        CountAnomaly();
        GiveToColony(order.colonyId, order.goods, quantity);
        FreeOrderSlot(slot);
        return Step::Go;
    }
    if (!HasRoom(1 + CountShares(order))) return Step::End;
    order.tradedTotal = AddTraded(order.tradedTotal, quantity);
    if ((order.flags & kOrderStanding) != 0) {
        if (!Renew(order, quantity, order.goods)) order.quantity = -quantity;  // paused
    } else {
        order.quantity = 0;
    }
    SaveOrder(slot, order);
    ExecuteTradeDeal(slot, -1, quantity - order.price);
    Colony* from = OrderColony(order);
    for (int k = 0; k < kTradePlayers; ++k) {
        if (order.shares[k] == 0) continue;
        ShipShare(from, order.colonyId, k, order.shareColonies[k], order.goods, order.shares[k]);
    }
    return Step::Go;
}

Step RunOrder(int slot, int processed_turn) {
    const TradeOrder order = LoadOrder(slot);
    if (!HasSoundOrderFields(order)) {
        CountAnomaly();  // left as it is
        return Step::Go;
    }
    if (OrderColony(order) == nullptr) {
        CountAnomaly();
        FreeOrderSlot(slot);
        return Step::Go;
    }
    switch (order.orderKind) {
        case kOrderBuyResponse:
        case kOrderSellResponse:
            // A response expires one market step after its turn and gives
            // back what it still holds.
            if (order.issuedTurn < processed_turn) {
                const OrderHolding holding = GetOrderHolding(order);
                GiveToColony(order.colonyId, holding.goods, holding.amount);
                FreeOrderSlot(slot);
            }
            return Step::Go;
        case kOrderDistribution:
            if (order.quantity == 0) FreeOrderSlot(slot);
            // A paused distribution waits.
            return order.quantity > 0 ? Distribute(slot) : Step::Go;
        default:
            break;
    }
    if (order.quantity == 0) {
        FreeOrderSlot(slot);
        return Step::Go;
    }
    if (order.orderKind == kOrderSellOffer || order.orderKind == kOrderBuyOffer) {
        return MatchOffer(slot);
    }
    return TradeWithMother(slot);
}

// The shipment contents of one execution, by the order's kind.
struct DealShipment {
    uint8_t kind = kShipmentMarketDeal;
    int32_t goods = 0;
    int64_t amount = 0;
};

}  // namespace

int32_t MarketDeliveryTurns(Colony* from, Colony* to) {
    const int64_t tiles = MapDistance(from, to) / kTileUnits;
    return static_cast<int32_t>(tiles / kTilesPerTurn + 1);
}

void MatchTradeOrders() {
    GameData* game = GetGameData();
    const int processed_turn = game != nullptr ? game->GetProcessedTurn() : 0;
    for (int slot = 0; slot < kTradeOrderSlots; ++slot) {
        if (LoadS32(GetTradeOrder(slot) + kOrderPartnerRefOffset) == kOrderSlotFree) continue;
        if (RunOrder(slot, processed_turn) == Step::End) return;
    }
}

int ExecuteTradeDeal(int order_slot, int counter_slot, int32_t amount) {
    if (GetTradeOrder(order_slot) == nullptr ||
        (counter_slot != -1 && GetTradeOrder(counter_slot) == nullptr)) {
        CountAnomaly();
        return 0;
    }
    const TradeOrder order = LoadOrder(order_slot);
    const bool countered = counter_slot != -1;
    TradeOrder counter = countered ? LoadOrder(counter_slot) : TradeOrder{};
    Colony* a = OrderColony(order);
    Colony* b = countered ? OrderColony(counter) : nullptr;
    Colony* destination =
        order.orderKind == kOrderDistribution ? ColonyWithStore(order.partnerRef) : nullptr;
    const bool offer = order.orderKind == kOrderSellOffer || order.orderKind == kOrderBuyOffer;
    if (a == nullptr || countered != offer || (countered && b == nullptr) ||
        (order.orderKind == kOrderDistribution && destination == nullptr) ||
        !HasRoom(countered ? 2 : 1)) {
        CountAnomaly();
        return 0;
    }
    if (countered) {
        const int32_t turns = MarketDeliveryTurns(a, b);
        const int64_t paid = int64_t{amount} * counter.price - Tariffs(counter, amount);
        const bool selling = order.orderKind == kOrderSellOffer;
        const DealShipment to_a = selling ? DealShipment{kShipmentMarketDeal, kGold, paid}
                                          : DealShipment{kShipmentMarketDeal, order.goods, amount};
        const DealShipment to_b = selling ? DealShipment{kShipmentMarketDeal, order.goods, amount}
                                          : DealShipment{kShipmentMarketDeal, kGold, paid};
        AddShipment(to_a.kind, 0, turns, to_a.goods, static_cast<int32_t>(to_a.amount), b->owner,
                    a->owner, counter.colonyId, order.colonyId);
        AddShipment(to_b.kind, 0, turns, to_b.goods, static_cast<int32_t>(to_b.amount), a->owner,
                    b->owner, order.colonyId, counter.colonyId);
        // Refunds: a buyer reserved at its own price and pays the seller's;
        // the response gives back what it still holds and holds nothing.
        if (!selling && order.price > counter.price) {
            AddToStore(a->GetStore(), kGold, int64_t{order.price - counter.price} * amount);
        }
        const OrderHolding rest = GetOrderHolding(counter);
        if (rest.amount > 0) {
            AddToStore(b->GetStore(), rest.goods, rest.amount);
            counter.quantity = 0;
            SaveOrder(counter_slot, counter);
        }
        return 1;
    }
    DealShipment deal;
    int32_t turns = kMotherDeliveryTurns;
    int32_t to_colony = order.colonyId;
    if (order.orderKind == kOrderMotherSale) {
        deal = {kShipmentFromMother, kGold, int64_t{amount} * order.price};
    } else if (order.orderKind == kOrderMotherPurchase) {
        deal = {kShipmentFromMother, order.goods, amount};
    } else {
        deal = {kShipmentTransfer, order.goods, amount};
        turns = std::max(a->GetDeliveryTurnsTo(destination), 1);
        to_colony = order.partnerRef;
    }
    AddShipment(deal.kind, 0, turns, deal.goods, static_cast<int32_t>(deal.amount), -1, a->owner,
                -1, to_colony);
    return 1;
}

// --- the best order of sale ---

namespace {

struct SaleSearch {
    int32_t quantity = 0;
    const SaleBuyer* buyers = nullptr;
    int count = 0;
    int order[kSaleBuyers] = {};
    bool placed[kSaleBuyers] = {};
    SaleOrderResult best;
    bool found = false;

    void Evaluate() {
        int64_t left = quantity;
        int64_t sum = 0;
        for (int i = 0; i < count; ++i) {
            const SaleBuyer& buyer = buyers[order[i]];
            const int64_t taken = std::max<int64_t>(0, std::min<int64_t>(left, buyer.wanted));
            left -= taken;
            sum += taken * buyer.price;
        }
        if (found && sum <= best.sum) return;
        found = true;
        best.sum = sum;
        for (int i = 0; i < kSaleBuyers; ++i)
            best.buyers[i] = i < count ? order[i] : -1;
    }

    void Place(int depth) {
        if (depth == count) {
            Evaluate();
            return;
        }
        for (int b = 0; b < count; ++b) {
            if (placed[b]) continue;
            placed[b] = true;
            order[depth] = b;
            Place(depth + 1);
            placed[b] = false;
        }
    }
};

}  // namespace

SaleOrderResult FindBestSaleOrder(int32_t quantity, const SaleBuyer (&buyers)[kSaleBuyers]) {
    SaleSearch search;
    search.quantity = quantity;
    search.buyers = buyers;
    while (search.count < kSaleBuyers && buyers[search.count].wanted != 0)
        ++search.count;
    search.Place(0);
    return search.best;
}

void FindBestSaleOrders(const int32_t* quantities, const SaleBuyer (*buyers)[kSaleBuyers],
                        int sellers, SaleOrderResult* results) {
    if (quantities == nullptr || buyers == nullptr || results == nullptr) return;
    for (int i = 0; i < sellers; ++i)
        results[i] = FindBestSaleOrder(quantities[i], buyers[i]);
}

}  // namespace vantor
