// Trade orders and shipments.
//
// A colony trades through orders: a sale to or a purchase from the mother
// country, an offer or a response on the market between players, or a
// distribution of goods to other colonies. An order travels as game command
// 17; its handler reserves what the order will give when it runs in mode 1
// and stores the record in the order table in mode 2, where the market step
// (trade_market.cpp) executes it. An order slot holds the 93-byte record of
// the command (little-endian, as in the command buffer); a slot is free when
// its partnerRef is -1, and slot 0 is never filled.
//
// Whatever moves between places travels as a shipment: a record that counts
// down end-of-turn steps and then adds an amount of one commodity to a
// colony's store.
//
// What an order holds: the goods kinds (1, 4, 5, 7) hold their positive
// quantity of goods, the Gold kinds (2, 3, 6) their positive quantity x
// price in Gold. Everything an order holds goes back to its colony exactly
// once, or leaves in a shipment.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace vantor {

class Colony;
class CommodityStore;

constexpr int kTradeOrderSlots = 100;
constexpr size_t kTradeOrderSize = 93;
constexpr int kShipmentSlots = 1000;
constexpr size_t kShipmentSize = 33;
constexpr int kTradePlayers = 7;

// Offsets in an order record.
constexpr size_t kOrderPartnerRefOffset = 4;
constexpr size_t kOrderGoodsOffset = 8;
constexpr size_t kOrderPriceOffset = 12;
constexpr size_t kOrderQuantityOffset = 16;
constexpr size_t kOrderColonyIdOffset = 20;
constexpr size_t kOrderSharesOffset = 24;
constexpr size_t kOrderShareColoniesOffset = 52;
constexpr size_t kOrderKindOffset = 80;
constexpr size_t kOrderIssuedTurnOffset = 84;
constexpr size_t kOrderTradedTotalOffset = 88;
constexpr size_t kOrderFlagsOffset = 92;

// Order kinds.
constexpr int32_t kOrderSellOffer = 1;
constexpr int32_t kOrderBuyOffer = 2;
constexpr int32_t kOrderBuyResponse = 3;
constexpr int32_t kOrderSellResponse = 4;
constexpr int32_t kOrderMotherSale = 5;
constexpr int32_t kOrderMotherPurchase = 6;
constexpr int32_t kOrderDistribution = 7;

// Order flags: bit 0 is kept by the colony panel on its own machine; bit 1
// renews the order every turn.
constexpr uint8_t kOrderWithdrawRequested = 0x01;
constexpr uint8_t kOrderStanding = 0x02;
constexpr int32_t kOrderSlotFree = -1;

// Tariff percentages of a response add up to this at most.
constexpr int64_t kMaxTariffPercent = 100;

// The record of command 17 and of an order slot, field by field.
struct TradeOrder {
    uint8_t kind = 17;
    int8_t player = 0;
    uint16_t turnStamp = 0;
    int32_t partnerRef = 0;  // 3, 4: the offer's slot; 7: the destination colony
    int32_t goods = 0;
    int32_t price = 0;     // 7: the amount kept back for the shares
    int32_t quantity = 0;  // 7: negative while paused
    int32_t colonyId = -1;
    int32_t shares[kTradePlayers] = {};         // 3, 4: tariff percent; 7: units
    int32_t shareColonies[kTradePlayers] = {};  // -1 none
    int32_t orderKind = 0;
    int32_t issuedTurn = 0;
    int32_t tradedTotal = 0;
    uint8_t flags = 0;
};
TradeOrder DecodeTradeOrder(const uint8_t* record);
void EncodeTradeOrder(const TradeOrder& order, uint8_t* record);

// The commodity and amount an order holds (see above); amount 0 for a kind
// outside 1..7.
struct OrderHolding {
    int32_t goods = 0;
    int64_t amount = 0;
};
OrderHolding GetOrderHolding(const TradeOrder& order);

// The checks that need no game state: kind 1..7, goods 0..4, quantity and
// price not negative (a distribution's quantity is negative while paused),
// quantity x price within 32 bits; a response's tariffs not negative and
// 100 percent at most in all; a distribution's shares not negative and
// summing to its price, which is at most its quantity.
bool HasSoundOrderFields(const TradeOrder& order);

// Shipment kinds.
constexpr uint8_t kShipmentTransfer = 0;
constexpr uint8_t kShipmentFromMother = 1;
constexpr uint8_t kShipmentShare = 2;
constexpr uint8_t kShipmentMarketDeal = 3;
constexpr uint8_t kShipmentAgreement = 6;
constexpr uint8_t kMaxShipmentKind = 8;
constexpr int32_t kShipmentFree = -1;
// The mother country as a sender.
constexpr int32_t kMotherCountrySender = 11;

struct Shipment {
    uint8_t kind = 0;
    int32_t state = kShipmentFree;  // -1 free; in use: the sending agreement's id, else 0
    int32_t turnsLeft = 0;
    int32_t goods = 0;
    int32_t amount = 0;
    int32_t fromPlayer = -1;
    int32_t toPlayer = -1;
    int32_t fromColonyId = -1;
    int32_t toColonyId = -1;
};

// Slot 0..99 of the order table, or null outside.
uint8_t* GetTradeOrder(int slot);
const uint8_t* GetTradeOrderSlot(int slot);
// Slot 0..999 of the shipment table, or null outside.
Shipment* GetShipment(int slot);
// Every order slot zeroed with partnerRef -1, every shipment zeroed and
// free (state -1).
void ResetTradeTables();

// Frees every stored trade order whose source colony is colony_id.
void FreeColonyTradeOrders(int32_t colony_id);

// --- shipments ---

// Stores a shipment in the first free slot: 1, or 0 (counted) when all
// 1000 slots are in use.
int AddShipment(uint8_t kind, int32_t state, int32_t turns_left, int32_t goods, int32_t amount,
                int32_t from_player, int32_t to_player, int32_t from_colony_id,
                int32_t to_colony_id);
// Fills the slot's fields with all ones (state -1: free).
void FreeShipmentSlot(int slot);
int CountFreeShipmentSlots();
// Whether at least needed slots are free (stops counting there).
bool HasFreeShipmentSlots(int needed);
// Captured goods sent home: to the player's colony nearest to the tile (the
// earlier one in the thing list on ties), arriving after distance / 30 + 1
// turns. Nothing (counted) when the player has no colony, the table is
// full or the goods are no commodity.
void ShipGoodsToNearestColony(int player, int32_t goods, int32_t amount, int tile_x, int tile_y);
// The end-of-turn delivery: every shipment in use counts down; at 0 its
// amount goes into the destination colony's store and the slot is freed. A
// missing destination, goods outside 0..4, a count already below 1 or a
// kind above 8 free the slot without delivery (counted).
void DeliverShipments();

// --- the market (trade_market.cpp) ---

// The market step: executes every stored order.
void MatchTradeOrders();
// One execution of the order in order_slot against the order in
// counter_slot, or with counter_slot -1 without one (the mother country, a
// distribution's main delivery): the shipments and the refunds. 1 when
// done; 0 (counted, nothing changed) when a colony is missing or the
// shipment table has no room.
int ExecuteTradeDeal(int order_slot, int counter_slot, int32_t amount);
// Delivery time of a deal between two colonies: one turn and one more for
// every 30 tiles between them.
int32_t MarketDeliveryTurns(Colony* from, Colony* to);

// The best order in which to serve up to seven buyers of a seller: each
// buyer in turn takes the smaller of what is left and what it wants, and
// the order with the highest sum of taken x price wins (the first found on
// ties). Buyers are the leading entries whose wanted amount is not 0.
constexpr int kSaleBuyers = 7;
struct SaleBuyer {
    int32_t wanted = 0;
    int32_t price = 0;
};
struct SaleOrderResult {
    int buyers[kSaleBuyers] = {-1, -1, -1, -1, -1, -1, -1};
    int64_t sum = 0;
};
SaleOrderResult FindBestSaleOrder(int32_t quantity, const SaleBuyer (&buyers)[kSaleBuyers]);
// The same for a table of sellers: one result per seller.
void FindBestSaleOrders(const int32_t* quantities, const SaleBuyer (*buyers)[kSaleBuyers],
                        int sellers, SaleOrderResult* results);

// --- forecasts (Colony slots 90 to 92; the colony checks the store) ---

// The change trade makes to the colony's store at the coming end of turn;
// everything on its way to the colony; what its orders of this turn send
// to the mother country. Each clears the five amounts first.
void ComputeTradeNet(Colony* colony, CommodityStore* out);
void ComputeTradeIncoming(Colony* colony, CommodityStore* out);
void ComputeTradeOutgoing(Colony* colony, CommodityStore* out);

// --- lines for the screens ---

// One line per order in use and per shipment in use, as the simulator
// lists them.
std::string DescribeTradeOrder(int slot, const TradeOrder& order);
std::string DescribeShipment(int slot, const Shipment& shipment);

}  // namespace vantor
