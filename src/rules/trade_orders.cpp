// The trade-order table and the shipment table (module globals, reset with
// the game data and by a new game), the order record, and the delivery of
// shipments.
#include "rules/trade_orders.hpp"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <limits>

#include "base/bytes.hpp"
#include "base/guard.hpp"
#include "base/int_sqrt.hpp"
#include "objects/commodity_store.hpp"
#include "objects/thing.hpp"
#include "objects/thing_pool.hpp"
#include "objects/tile_map.hpp"
#include "rules/trade_support.hpp"

namespace vantor {

namespace {

// Travel time is tiles / 30 + 1 in whole numbers: 29 tiles take 1 turn, 30 take 2 and 60 take 3.
constexpr int32_t kTilesPerTurn = 30;

// Orders are kept as encoded records and decoded on use, shipments as plain structs. Both tables
// have a fixed size, so adding to a full one fails instead of growing it.
struct TradeTables {
    uint8_t orders[kTradeOrderSlots][kTradeOrderSize];
    Shipment shipments[kShipmentSlots];
    // Every shipment slot below this one is in use. Anything that may free
    // a slot (or hands out a slot to write) moves it back.
    int firstFreeHint = 0;

    // Zeroed memory alone doesn't make an order slot free, so the tables are reset on construction
    // as well as for a new game.
    TradeTables() { Reset(); }

    void Reset() {
        std::memset(orders, 0, sizeof(orders));
        for (auto& order : orders)
            StoreS32(order + kOrderPartnerRefOffset, kOrderSlotFree);
        Shipment empty;
        // A reset slot has 0 in these four fields, while FreeShipmentSlot writes -1. Both count as
        // free, because the state alone decides that.
        empty.fromPlayer = 0;
        empty.toPlayer = 0;
        empty.fromColonyId = 0;
        empty.toColonyId = 0;
        for (Shipment& shipment : shipments)
            shipment = empty;  // zeroed, state -1 (free)
        firstFreeHint = 0;
    }
};

// Shared by every function below. Pointers handed out by GetTradeOrder and GetShipment lead
// straight into it and see the change when a slot is reset or reused.
TradeTables g_trade;

// These kinds reserve the goods themselves. A new kind has to be added here or to IsGoldKind, or
// its orders hold nothing and nothing is given back for them.
bool IsGoodsKind(int32_t kind) {
    return kind == kOrderSellOffer || kind == kOrderSellResponse || kind == kOrderMotherSale ||
           kind == kOrderDistribution;
}

bool IsGoldKind(int32_t kind) {
    return kind == kOrderBuyOffer || kind == kOrderBuyResponse || kind == kOrderMotherPurchase;
}

int TileOf(int32_t fixed) {
    // The shift drops the 16 fraction bits and leaves map units, which are then divided into
    // tiles.
    return (fixed >> 16) / kTileUnits;
}

// One end-of-turn step of a shipment in use.
void DeliverShipment(Shipment& shipment) {
    // A count read as 0 or below (a damaged table) ends the shipment unread;
    // stepping it down first would wrap at the 32-bit minimum.
    if (shipment.turnsLeft <= 0) {
        shipment.state = kShipmentFree;
        CountAnomaly();
        return;
    }
    shipment.turnsLeft -= 1;
    if (shipment.turnsLeft == 0) {
        // The colony is looked up on arrival and not on departure, so goods on their way to a
        // colony that disappears meanwhile are lost.
        CommodityStore* store = FindColonyStore(shipment.toColonyId);
        if (store != nullptr && IsCommodity(shipment.goods)) {
            AddToStore(store, shipment.goods, shipment.amount);
        } else {
            CountAnomaly();  // the goods are lost
        }
        // The slot is freed whether or not the goods could be stored.
        shipment.state = kShipmentFree;
    }
    // Comes after the delivery, so a shipment of an unknown kind still unloads if this is its last
    // turn and is dropped earlier otherwise.
    if (shipment.kind > kMaxShipmentKind && shipment.state != kShipmentFree) {
        shipment.state = kShipmentFree;
        CountAnomaly();
    }
    // Drops goods outside the known range at the first step instead of carrying them to the end.
    // Each test looks at the state first, so a shipment that several of them would end counts one
    // anomaly.
    if (!IsCommodity(shipment.goods) && shipment.state != kShipmentFree) {
        shipment.state = kShipmentFree;
        CountAnomaly();
    }
}

}  // namespace

// --- the order record ---

TradeOrder DecodeTradeOrder(const uint8_t* record) {
    // Takes the fields as they stand, without checking them. Callers that get a record from a
    // command or a turn file have to use HasSoundOrderFields before they trust the values.
    TradeOrder order;
    order.kind = record[0];
    // Read as signed, so a byte of 0xFF becomes player -1 and not 255.
    order.player = static_cast<int8_t>(record[1]);
    order.turnStamp = LoadU16(record + 2);
    order.partnerRef = LoadS32(record + kOrderPartnerRefOffset);
    order.goods = LoadS32(record + kOrderGoodsOffset);
    order.price = LoadS32(record + kOrderPriceOffset);
    order.quantity = LoadS32(record + kOrderQuantityOffset);
    order.colonyId = LoadS32(record + kOrderColonyIdOffset);
    for (int k = 0; k < kTradePlayers; ++k) {
        // Shares and their colonies are two separate runs of 4-byte values, one entry for each
        // player, and not pairs.
        order.shares[k] = LoadS32(record + kOrderSharesOffset + 4 * k);
        order.shareColonies[k] = LoadS32(record + kOrderShareColoniesOffset + 4 * k);
    }
    order.orderKind = LoadS32(record + kOrderKindOffset);
    order.issuedTurn = LoadS32(record + kOrderIssuedTurnOffset);
    order.tradedTotal = LoadS32(record + kOrderTradedTotalOffset);
    order.flags = record[kOrderFlagsOffset];
    return order;
}

void EncodeTradeOrder(const TradeOrder& order, uint8_t* record) {
    // Writes the same fields at the same offsets as DecodeTradeOrder reads, and the two have to
    // change together. Bytes that belong to no field keep their value.
    record[0] = order.kind;
    record[1] = static_cast<uint8_t>(order.player);
    StoreU16(record + 2, order.turnStamp);
    StoreS32(record + kOrderPartnerRefOffset, order.partnerRef);
    StoreS32(record + kOrderGoodsOffset, order.goods);
    StoreS32(record + kOrderPriceOffset, order.price);
    StoreS32(record + kOrderQuantityOffset, order.quantity);
    StoreS32(record + kOrderColonyIdOffset, order.colonyId);
    for (int k = 0; k < kTradePlayers; ++k) {
        StoreS32(record + kOrderSharesOffset + 4 * k, order.shares[k]);
        StoreS32(record + kOrderShareColoniesOffset + 4 * k, order.shareColonies[k]);
    }
    StoreS32(record + kOrderKindOffset, order.orderKind);
    StoreS32(record + kOrderIssuedTurnOffset, order.issuedTurn);
    StoreS32(record + kOrderTradedTotalOffset, order.tradedTotal);
    record[kOrderFlagsOffset] = order.flags;
}

OrderHolding GetOrderHolding(const TradeOrder& order) {
    OrderHolding holding;
    // A paused distribution has a negative quantity and so holds nothing, like a finished order.
    if (order.quantity <= 0) return holding;
    if (IsGoodsKind(order.orderKind)) {
        holding.goods = order.goods;
        holding.amount = order.quantity;
    } else if (IsGoldKind(order.orderKind)) {
        holding.goods = kGold;
        // Widened before multiplying, since two 32-bit values can exceed 32 bits: 50000 x 50000 is
        // 2500000000.
        holding.amount = int64_t{order.quantity} * order.price;
    }
    return holding;
}

bool HasSoundOrderFields(const TradeOrder& order) {
    // A range test, so it relies on the kinds being numbered without gaps from the sell offer to
    // the distribution.
    if (order.orderKind < kOrderSellOffer || order.orderKind > kOrderDistribution) return false;
    if (!IsCommodity(order.goods) || order.price < 0) return false;
    if (order.orderKind == kOrderDistribution) {
        // Paused: the quantity is negative, the shares stay as they were.
        const int64_t quantity = order.quantity < 0 ? -int64_t{order.quantity} : order.quantity;
        int64_t sum = 0;
        for (const int32_t share : order.shares) {
            if (share < 0) return false;
            sum += share;
        }
        // With shares adding up to 6 the price has to be 6 and the quantity at least 6. This keeps
        // the main delivery, which is the quantity less the shares, from going below 0.
        return sum == order.price && order.price <= quantity;
    }
    // Only a distribution uses the sign to mark a pause.
    if (order.quantity < 0) return false;
    // The full value has to fit 32 bits because a shipment carries its amount in that size. 20000
    // x 100000 = 2000000000 passes, 22000 x 100000 does not. The rule covers sales of goods as
    // well, since their payment is shipped too.
    if (int64_t{order.quantity} * order.price > std::numeric_limits<int32_t>::max()) return false;
    if (order.orderKind == kOrderBuyResponse || order.orderKind == kOrderSellResponse) {
        // Summed in 64 bits, so large shares can't wrap round to a small total that would pass the
        // limit.
        int64_t percent = 0;
        for (const int32_t share : order.shares) {
            if (share < 0) return false;
            percent += share;
        }
        if (percent > kMaxTariffPercent) return false;
    }
    return true;
}

// --- the tables ---

uint8_t* GetTradeOrder(int slot) {
    // Null for a slot outside the table; a free slot still gives its record, so callers have to
    // look at partnerRef before they use it.
    if (slot < 0 || slot >= kTradeOrderSlots) return nullptr;
    return g_trade.orders[slot];
}

const uint8_t* GetTradeOrderSlot(int slot) {
    return GetTradeOrder(slot);
}

Shipment* GetShipment(int slot) {
    if (slot < 0 || slot >= kShipmentSlots) return nullptr;
    // The caller may free the slot through the pointer without telling the table. Moving the hint
    // back keeps its promise that everything below it is in use, at the cost of a longer search
    // next time.
    g_trade.firstFreeHint = std::min(g_trade.firstFreeHint, slot);
    return &g_trade.shipments[slot];
}

void ResetTradeTables() {
    g_trade.Reset();
}

void FreeColonyTradeOrders(int32_t colony_id) {
    // Frees the orders issued by this colony and gives nothing back for what they hold. Orders of
    // other colonies that name it as destination or share receiver stay in the table.
    for (auto& order : g_trade.orders) {
        if (LoadS32(order + kOrderPartnerRefOffset) == kOrderSlotFree) continue;
        if (LoadS32(order + kOrderColonyIdOffset) != colony_id) continue;
        StoreS32(order + kOrderPartnerRefOffset, kOrderSlotFree);
    }
}

// --- shipments ---

int AddShipment(uint8_t kind, int32_t state, int32_t turns_left, int32_t goods, int32_t amount,
                int32_t from_player, int32_t to_player, int32_t from_colony_id,
                int32_t to_colony_id) {
    // Slots below the hint are in use and can be skipped, so this still finds the lowest free
    // slot. The state passed in must not be kShipmentFree, or the slot would count as free again
    // behind the hint.
    for (int slot = g_trade.firstFreeHint; slot < kShipmentSlots; ++slot) {
        Shipment& shipment = g_trade.shipments[slot];
        if (shipment.state != kShipmentFree) continue;
        // The slots up to and including this one are now in use.
        g_trade.firstFreeHint = slot + 1;
        shipment.kind = kind;
        shipment.state = state;
        shipment.turnsLeft = turns_left;
        shipment.goods = goods;
        shipment.amount = amount;
        shipment.fromPlayer = from_player;
        shipment.toPlayer = to_player;
        shipment.fromColonyId = from_colony_id;
        shipment.toColonyId = to_colony_id;
        return 1;
    }
    // Remembers that the table is full, so further attempts fail without a search until a slot is
    // released.
    g_trade.firstFreeHint = kShipmentSlots;
    CountAnomaly();
    return 0;
}

void FreeShipmentSlot(int slot) {
    // GetShipment has already moved the hint back to this slot.
    Shipment* shipment = GetShipment(slot);
    if (shipment == nullptr) {
        CountAnomaly();
        return;
    }
    // The kind is a single unsigned byte, so 0xFF stands for the -1 of the other fields. The state
    // is what makes the slot free.
    shipment->kind = 0xFF;
    shipment->state = -1;
    shipment->turnsLeft = -1;
    shipment->goods = -1;
    shipment->amount = -1;
    shipment->fromPlayer = -1;
    shipment->toPlayer = -1;
    shipment->fromColonyId = -1;
    shipment->toColonyId = -1;
}

int CountFreeShipmentSlots() {
    int free = 0;
    // Goes through the whole table for an exact number. HasFreeShipmentSlots is the shorter way to
    // ask whether a deal fits.
    for (const Shipment& shipment : g_trade.shipments) {
        if (shipment.state == kShipmentFree) ++free;
    }
    return free;
}

bool HasFreeShipmentSlots(int needed) {
    int free = 0;
    // Stops as soon as enough slots are found. A need of 0 is met at once, even by a full table.
    for (int slot = g_trade.firstFreeHint; slot < kShipmentSlots && free < needed; ++slot) {
        if (g_trade.shipments[slot].state == kShipmentFree) ++free;
    }
    return free >= needed;
}

void ShipGoodsToNearestColony(int player, int32_t goods, int32_t amount, int tile_x, int tile_y) {
    // A slot is made sure of before the search, so the AddShipment at the end can't fail for lack
    // of room.
    if (!IsCommodity(goods) || !HasFreeShipmentSlots(1)) {
        CountAnomaly();
        return;
    }
    Colony* nearest = nullptr;
    int64_t best = 0;
    ForEachListedThing([&](Thing* thing) {
        if (thing->kind != kKindColony || thing->owner != player) return;
        auto* colony = dynamic_cast<Colony*>(thing);
        if (colony == nullptr) return;
        // Differences are widened so that their squares can't overflow.
        const int64_t dx = int64_t{TileOf(colony->x)} - tile_x;
        const int64_t dy = int64_t{TileOf(colony->y)} - tile_y;
        const int64_t d = IntSqrt(dx * dx + dy * dy);
        // The first colony is taken whatever its distance, so the starting value of best doesn't
        // matter. After that only a shorter distance replaces it, and a tie in whole tiles stays
        // with the colony listed first.
        if (nearest == nullptr || d < best) {
            nearest = colony;
            best = d;
        }
    });
    if (nearest == nullptr) {
        CountAnomaly();
        return;
    }
    // The added turn makes the result at least 1, even for a colony on the same tile.
    // DeliverShipment would treat 0 as damage and drop the goods.
    const int32_t turns = static_cast<int32_t>(best / kTilesPerTurn + 1);
    // The goods come from no player and no colony, hence -1 for both.
    AddShipment(kShipmentTransfer, 0, turns, goods, amount, -1, player, -1, nearest->GetId());
}

void DeliverShipments() {
    for (int slot = 0; slot < kShipmentSlots; ++slot) {
        Shipment& shipment = g_trade.shipments[slot];
        if (shipment.state == kShipmentFree) continue;
        DeliverShipment(shipment);
        // DeliverShipment changes the slot without touching the hint, so the hint is moved back
        // here. Otherwise AddShipment could pass over the freed slot and report a full table.
        if (shipment.state == kShipmentFree) {
            g_trade.firstFreeHint = std::min(g_trade.firstFreeHint, slot);
        }
    }
}

// --- lines ---

std::string DescribeTradeOrder(int slot, const TradeOrder& order) {
    // snprintf cuts a line that is too long and still ends it with a zero byte, so the buffer
    // can't overflow.
    char line[320];
    std::snprintf(line, sizeof(line),
                  "order %d kind %d player %d colony %08X goods %d quantity %d price %d "
                  "partner %d traded %d issued %d flags %d",
                  slot, order.orderKind, order.player, static_cast<uint32_t>(order.colonyId),
                  order.goods, order.quantity, order.price, order.partnerRef, order.tradedTotal,
                  order.issuedTurn, order.flags);
    return line;
}

std::string DescribeShipment(int slot, const Shipment& shipment) {
    char line[320];
    // Colony ids are printed as eight hexadecimal digits, as in the order lines, so the two can be
    // compared. The value after "agreement" is the shipment's state.
    std::snprintf(line, sizeof(line),
                  "shipment %d kind %d from %d %08X to %d %08X goods %d amount %d turns %d "
                  "agreement %d",
                  slot, shipment.kind, shipment.fromPlayer,
                  static_cast<uint32_t>(shipment.fromColonyId), shipment.toPlayer,
                  static_cast<uint32_t>(shipment.toColonyId), shipment.goods, shipment.amount,
                  shipment.turnsLeft, shipment.state);
    return line;
}

}  // namespace vantor
