// The trade forecasts that colonies answer (Colony slots 90 to 92): what
// this turn's orders, the stored standing orders, the shipments and the
// standing agreements will do to a colony's store. Products are taken in
// 64 bits and the sums held to the 32-bit range.
#include <algorithm>
#include <cstdint>
#include <limits>

#include "objects/command_queue.hpp"
#include "objects/thing.hpp"
#include "rules/trade_agreements.hpp"
#include "rules/trade_orders.hpp"
#include "rules/trade_support.hpp"

namespace vantor {
namespace {

// Holds a signed sum per commodity and narrows it to 32 bits only once, in Store. Opposite amounts
// therefore cancel before the clamp: a gain of 3,000,000,000 and a loss of 2,000,000,000 leave
// 1,000,000,000.
struct Forecast {
    int64_t amounts[kStoreCommodities] = {};

    // Goods that IsCommodity refuses are dropped, because the number comes straight from an order,
    // shipment or agreement and indexes the array.
    void Add(int64_t goods, int64_t amount) {
        if (IsCommodity(goods)) amounts[goods] += amount;
    }

    // Overwrites each amount in out, zeros included, so the caller need not clear it.
    void Store(CommodityStore* out) const {
        for (int i = 0; i < kStoreCommodities; ++i) {
            out->amounts[i] = static_cast<int32_t>(
                std::clamp<int64_t>(amounts[i], std::numeric_limits<int32_t>::min(),
                                    std::numeric_limits<int32_t>::max()));
        }
    }
};

// Calls visit(order) for every queued command 17 of the colony: its owner's
// and naming it.
template <class F>
void ForEachQueuedOrder(Colony* colony, F visit) {
    const int32_t id = colony->GetId();
    const uint8_t* buffer = GetCommandBuffer();
    const uint32_t used = GetCommandBytesUsed();
    // With no bytes used the walk starts at null and visits nothing.
    for (const uint8_t* command = used > 0 ? buffer : nullptr; command != nullptr;
         command = NextCommand(command)) {
        if (GetCommandKind(command) != kCommandTradeOrder) continue;
        // A trade order that does not fit wholly in the used bytes ends the walk before
        // DecodeTradeOrder could read past them.
        if (static_cast<size_t>(command - buffer) + kCommandSizeTradeOrder > used) break;
        if (GetCommandPlayer(command) != colony->owner) continue;
        const TradeOrder order = DecodeTradeOrder(command);
        if (order.colonyId == id) visit(order);
    }
}

bool IsStanding(const TradeOrder& order) {
    return (order.flags & kOrderStanding) != 0;
}

// What the next renewal of a standing order takes from its colony.
void SubtractRenewal(const TradeOrder& order, Forecast& forecast) {
    // The market step pauses a distribution by negating its quantity, so a negative quantity takes
    // nothing here, just like zero.
    if (!IsStanding(order) || order.quantity <= 0) return;
    switch (order.orderKind) {
        case kOrderMotherSale:
        case kOrderDistribution:
            // A distribution counts in full, without setting its price or shares apart, since its
            // renewal in the market step also takes the whole quantity.
            forecast.Add(order.goods, -int64_t{order.quantity});
            break;
        case kOrderMotherPurchase:
            // Widening comes before the product: 50,000 units at 50,000 make 2,500,000,000, more
            // than 32 bits hold.
            forecast.Add(kGold, -int64_t{order.quantity} * order.price);
            break;
        default:
            break;
    }
}

}  // namespace

// Counts only orders still in the queue, as positive amounts. A sale of 20 units at price 3 puts
// 20 of its goods here and 60 Gold in ComputeTradeIncoming; a purchase does the reverse.
void ComputeTradeOutgoing(Colony* colony, CommodityStore* out) {
    Forecast forecast;
    ForEachQueuedOrder(colony, [&](const TradeOrder& order) {
        if (order.quantity <= 0) return;
        if (order.orderKind == kOrderMotherSale) forecast.Add(order.goods, order.quantity);
        if (order.orderKind == kOrderMotherPurchase) {
            forecast.Add(kGold, int64_t{order.price} * order.quantity);
        }
    });
    forecast.Store(out);
}

void ComputeTradeIncoming(Colony* colony, CommodityStore* out) {
    Forecast forecast;
    const int32_t id = colony->GetId();
    for (int slot = 0; slot < kShipmentSlots; ++slot) {
        const Shipment* shipment = GetShipment(slot);
        // Every shipment still under way counts, however many turns it has left, unlike in
        // ComputeTradeNet.
        if (shipment->state == kShipmentFree || shipment->turnsLeft <= 0) continue;
        if (shipment->toColonyId == id) forecast.Add(shipment->goods, shipment->amount);
    }
    ForEachQueuedOrder(colony, [&](const TradeOrder& order) {
        if (order.quantity <= 0) return;
        if (order.orderKind == kOrderMotherSale) {
            forecast.Add(kGold, int64_t{order.price} * order.quantity);
        }
        if (order.orderKind == kOrderMotherPurchase) forecast.Add(order.goods, order.quantity);
    });
    forecast.Store(out);
}

// Gives a signed change: renewals and standing agreements subtract, arriving shipments add. The
// store is not consulted, although the market step renews an order only when the store holds more
// than the renewal takes.
void ComputeTradeNet(Colony* colony, CommodityStore* out) {
    Forecast forecast;
    const int32_t id = colony->GetId();
    ForEachQueuedOrder(colony, [&](const TradeOrder& order) { SubtractRenewal(order, forecast); });
    for (int slot = 0; slot < kTradeOrderSlots; ++slot) {
        const TradeOrder order = DecodeTradeOrder(GetTradeOrder(slot));
        // Freeing a slot in the market step overwrites only partnerRef, so a freed record can
        // still name this colony and must be skipped.
        if (order.partnerRef == kOrderSlotFree || order.colonyId != id) continue;
        SubtractRenewal(order, forecast);
    }
    for (int slot = 0; slot < kShipmentSlots; ++slot) {
        const Shipment* shipment = GetShipment(slot);
        // A shipment with one turn left is the one that the next delivery brings in; one with two
        // or more stays under way.
        if (shipment->state == kShipmentFree || shipment->turnsLeft != 1) continue;
        if (shipment->toColonyId == id) forecast.Add(shipment->goods, shipment->amount);
    }
    const int count = AgreementTable::GetCount();
    for (int i = 0; i < count; ++i) {
        TradeAgreement agreement;
        if (AgreementTable::GetAt(i, &agreement) == 0) continue;
        if (agreement.colonyId != id) continue;
        if ((agreement.flags & kAgreementStanding) == 0 ||
            (agreement.flags & kAgreementFailed) != 0) {
            continue;
        }
        // Only the side the colony gives up is subtracted: forGoods when it buys from the mother
        // country, goods in the other counted types.
        switch (agreement.type) {
            case tradeMotherBuy:
                forecast.Add(agreement.forGoods, -int64_t{agreement.forAmount});
                break;
            case tradeMotherSell:
            case tradeNativeTrade:
            case tradeInternal:
                forecast.Add(agreement.goods, -int64_t{agreement.amount});
                break;
            default:
                break;  // agreements between players are not counted
        }
    }
    forecast.Store(out);
}

}  // namespace vantor
