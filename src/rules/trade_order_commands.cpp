// Commands 17 (a trade order), 18 (its update or withdrawal) and 24 (a
// trade with the native villages), their senders and their handlers.
//
// A handler checks its record the same way in both modes and on every
// machine, and skips (counting an anomaly) a record that names no colony of
// its issuer, goods outside 0..4, an unknown kind or slot, or a negative
// quantity, price or share. No screen issues these commands; they come
// from tools, tests and turn files.
#include <cstdint>
#include <string>

#include "base/bytes.hpp"
#include "base/guard.hpp"
#include "objects/command_handlers.hpp"
#include "objects/command_queue.hpp"
#include "objects/game_data.hpp"
#include "objects/thing.hpp"
#include "rules/trade_orders.hpp"
#include "rules/trade_support.hpp"

namespace vantor {
namespace {

// Command 18.
constexpr size_t kUpdateSlotOffset = 4;
// The sender and DecodeUpdate share these offsets. Changing one side alone would make the handler
// read the wrong fields, and turn files already written would no longer be understood.
constexpr size_t kUpdateGoodsOffset = 8;
constexpr size_t kUpdatePriceOffset = 12;
constexpr size_t kUpdateQuantityOffset = 16;
constexpr size_t kUpdateColonyOffset = 20;
constexpr size_t kUpdateConstantOffset = 24;
constexpr size_t kUpdateTurnOffset = 28;
// Command 24.
constexpr size_t kExchangeColonyOffset = 4;
constexpr size_t kExchangeGivenOffset = 8;
constexpr size_t kExchangeAmountGivenOffset = 12;
constexpr size_t kExchangeReceivedOffset = 16;
constexpr size_t kExchangeAmountReceivedOffset = 20;

// Slot 0 isn't handed out by the search below. That lets a partnerRef of 0 mean "no partner"
// without being mistaken for a slot.
constexpr int kFirstOrderSlot = 1;

// Gives 0 when there is no game data.
int ProcessedTurn() {
    GameData* game = GetGameData();
    return game != nullptr ? game->GetProcessedTurn() : 0;
}

// Every tariff or share that is not 0 goes to a colony of its player.
bool SharesGoToTheirPlayers(const TradeOrder& order) {
    for (int k = 0; k < kTradePlayers; ++k) {
        // The index is the player, so a share at index 2 has to name a colony of player 2. A share
        // of 0 skips the check, and its colony entry may hold anything.
        if (order.shares[k] != 0 && FindPlayerColony(order.shareColonies[k], k) == nullptr) {
            return false;
        }
    }
    return true;
}

// What partnerRef means depends on the kind: an order slot for a response, a colony id for a
// distribution, and 0 for the rest.
bool HasSoundPartner(const TradeOrder& order, const Colony* colony) {
    switch (order.orderKind) {
        case kOrderBuyResponse:
        case kOrderSellResponse:
            // Tests the range and not whether an offer stands in that slot. Whether the two orders
            // fit together is settled when the market matches them.
            return order.partnerRef >= kFirstOrderSlot && order.partnerRef < kTradeOrderSlots &&
                   SharesGoToTheirPlayers(order);
        case kOrderDistribution: {
            // The destination may belong to another player, but a colony can't distribute to
            // itself.
            const Colony* destination = FindAnyPlayerColony(order.partnerRef);
            return destination != nullptr && destination != colony && SharesGoToTheirPlayers(order);
        }
        default:
            return order.partnerRef == 0;
    }
}

// The colony of a sound command 17 of the player, or null.
Colony* IssuingColony(const TradeOrder& order, int player) {
    // The quantity is tested separately because HasSoundOrderFields accepts a negative one for a
    // paused distribution. A new order may not start out paused.
    if (!HasSoundOrderFields(order) || order.quantity < 0) return nullptr;
    Colony* colony = FindPlayerColony(order.colonyId, player);
    // Both modes of the handler book goods in this store, so a colony without one can't issue an
    // order.
    if (colony == nullptr || colony->GetStore() == nullptr) return nullptr;
    return HasSoundPartner(order, colony) ? colony : nullptr;
}

// Takes the lowest free slot. Machines that apply the same commands to the same table therefore
// give an order the same slot, which matters because responses and updates refer to it by number.
int FirstFreeOrderSlot() {
    for (int slot = kFirstOrderSlot; slot < kTradeOrderSlots; ++slot) {
        if (LoadS32(GetTradeOrder(slot) + kOrderPartnerRefOffset) == kOrderSlotFree) return slot;
    }
    return -1;
}

struct OrderUpdate {
    int32_t slot = 0;
    int32_t goods = 0;
    int32_t price = 0;
    int32_t quantity = 0;
    int32_t colonyId = 0;
};

OrderUpdate DecodeUpdate(const uint8_t* command) {
    OrderUpdate update;
    update.slot = LoadS32(command + kUpdateSlotOffset);
    update.goods = LoadS32(command + kUpdateGoodsOffset);
    update.price = LoadS32(command + kUpdatePriceOffset);
    update.quantity = LoadS32(command + kUpdateQuantityOffset);
    update.colonyId = LoadS32(command + kUpdateColonyOffset);
    return update;
}

// The order an update may change: in use, of the update's player, colony
// and goods, with sound fields; null otherwise.
uint8_t* UpdatedOrder(const OrderUpdate& update, int player) {
    // The player is checked before it is compared with the record's, and negative values are
    // refused before any holding is worked out from them.
    if (!IsTradePlayer(player) || update.quantity < 0 || update.price < 0) return nullptr;
    if (update.slot < kFirstOrderSlot || update.slot >= kTradeOrderSlots) return nullptr;
    uint8_t* record = GetTradeOrder(update.slot);
    const TradeOrder order = DecodeTradeOrder(record);
    if (order.partnerRef == kOrderSlotFree || order.player != player) return nullptr;
    // Colony and goods have to be repeated in the update. This catches an update meant for an
    // order whose slot now belongs to a different one of the same player.
    if (order.colonyId != update.colonyId || order.goods != update.goods) return nullptr;
    // The result points into the table itself, so writing through it changes the order.
    return HasSoundOrderFields(order) ? record : nullptr;
}

}  // namespace

// --- handlers ---

int ApplyTradeOrderCommand(int mode, uint8_t* command) {
    // Mode 1 takes the reservation out of the store and mode 2 enters the order in the table. Both
    // decode and check the record afresh, so a record that has become unsound by mode 2, for
    // example because its colony is gone, never reaches the table.
    TradeOrder order = DecodeTradeOrder(command);
    Colony* colony = IssuingColony(order, GetCommandPlayer(command));
    if (colony == nullptr || (mode != 1 && mode != 2)) {
        CountAnomaly();
        return 0;
    }
    // Worked out from the same record in both modes, so the amount given back for a full table
    // equals the amount taken. A purchase of 5 at 30 holds 150 Gold, a sale of 10 Metal holds the
    // 10 Metal.
    const OrderHolding holding = GetOrderHolding(order);
    if (mode == 1) {
        AddToStore(colony->GetStore(), holding.goods, -holding.amount);
        return 0;
    }
    const int slot = FirstFreeOrderSlot();
    if (slot < 0) {
        // The table is full: the order is dropped and its reservation
        // given back.
        CountAnomaly();
        AddToStore(colony->GetStore(), holding.goods, holding.amount);
        return 0;
    }
    // Total and turn are set here and not taken from the command, so a new order starts untraded
    // and its age counts from the turn in which it entered the table.
    order.tradedTotal = 0;
    order.issuedTurn = ProcessedTurn();
    // Command and table record share one layout, so the order is stored with the same encoder the
    // sender used.
    EncodeTradeOrder(order, GetTradeOrder(slot));
    return 0;
}

int ApplyTradeOrderUpdateCommand(int mode, uint8_t* command) {
    // Sending an update changes nothing yet. The order and the store change together in mode 2.
    if (mode != 2) return 0;
    const OrderUpdate update = DecodeUpdate(command);
    uint8_t* record = UpdatedOrder(update, GetCommandPlayer(command));
    if (record == nullptr) {
        CountAnomaly();
        return 0;
    }
    const TradeOrder old_order = DecodeTradeOrder(record);
    TradeOrder new_order = old_order;
    // Works on a copy, so a refused update leaves the record untouched.
    new_order.quantity = update.quantity;
    // A distribution's price is the sum of its shares and stays.
    if (old_order.orderKind != kOrderDistribution) new_order.price = update.price;
    // The difference between the two holdings is what goes back to the colony. A bid of 10 at 12
    // cut to 6 at 12 goes from 120 to 72 Gold and returns 48.
    const OrderHolding held = GetOrderHolding(old_order);
    const OrderHolding kept = GetOrderHolding(new_order);
    // Both fields have to be 0. The command's price is tested and not the new order's, because a
    // distribution keeps its old price and could otherwise not be withdrawn.
    const bool withdrawn = update.quantity == 0 && update.price == 0;
    // An order that stays must still make sense (a distribution keeps
    // enough for its shares).
    if (kept.amount > held.amount || (!withdrawn && !HasSoundOrderFields(new_order))) {
        CountAnomaly();
        return 0;
    }
    // The commodity comes from the old holding. Kind and goods don't change in an update, but a
    // new holding of nothing names no commodity of its own.
    GiveToColony(old_order.colonyId, held.goods, held.amount - kept.amount);
    if (withdrawn) new_order.partnerRef = kOrderSlotFree;
    EncodeTradeOrder(new_order, record);
    return 0;
}

int ApplyGoodsExchangeCommand(int mode, uint8_t* command) {
    // The whole exchange happens in mode 1. Booking it in mode 2 as well would move the goods
    // twice.
    if (mode != 1) return 0;
    const int32_t colony_id = LoadS32(command + kExchangeColonyOffset);
    const int32_t given = LoadS32(command + kExchangeGivenOffset);
    const int32_t amount_given = LoadS32(command + kExchangeAmountGivenOffset);
    const int32_t received = LoadS32(command + kExchangeReceivedOffset);
    const int32_t amount_received = LoadS32(command + kExchangeAmountReceivedOffset);
    Colony* colony = FindPlayerColony(colony_id, GetCommandPlayer(command));
    CommodityStore* store = colony != nullptr ? colony->GetStore() : nullptr;
    // Amounts of 0 are allowed on either side, so a gift is a valid exchange.
    if (store == nullptr || !IsCommodity(given) || !IsCommodity(received) || amount_given < 0 ||
        amount_received < 0) {
        CountAnomaly();
        return 0;
    }
    // Both bookings are made in turn, so the same commodity may stand on both sides: giving 10 and
    // receiving 4 of it takes 6.
    AddToStore(store, given, -int64_t{amount_given});
    AddToStore(store, received, amount_received);
    colony->SetFlag80(1);  // the colony has traded with the natives this turn
    return 0;
}

// --- senders ---

int GameData::SendTradeOrderCommand(int, std::string*, int player, int32_t quantity,
                                    int32_t colony_id, int32_t partner_ref, int32_t price,
                                    int32_t goods, uint8_t flags, int32_t order_kind,
                                    const int32_t* shares, const int32_t* share_colonies) {
    // Checks nothing itself: the handler does that in both modes. The mode and the reason text are
    // not used here.
    TradeOrder order;
    order.player = static_cast<int8_t>(player);
    order.partnerRef = partner_ref;
    order.goods = goods;
    order.price = price;
    order.quantity = quantity;
    order.colonyId = colony_id;
    // Without a share table the order keeps its default shares. Shares without a colony table get
    // -1 as colony, which names no receiver.
    for (int k = 0; shares != nullptr && k < kTradePlayers; ++k) {
        order.shares[k] = shares[k];
        order.shareColonies[k] = share_colonies != nullptr ? share_colonies[k] : -1;
    }
    order.orderKind = order_kind;
    order.issuedTurn = GetProcessedTurn();
    order.tradedTotal = 0;
    order.flags = flags;
    CommandBuilder builder(kCommandTradeOrder, player);
    // Encoding starts at byte 0, so the kind, player and turnStamp of the order replace what the
    // builder holds in those bytes.
    EncodeTradeOrder(order, builder.data());
    return AppendCommand(builder.data());
}

int GameData::SendSellOfferCommand(int mode, std::string* reason, int player, int32_t quantity,
                                   int32_t colony_id, int32_t price, int32_t goods) {
    // An offer names no partner, and the handler refuses one whose partnerRef isn't 0. Flags of 0
    // make it a one-time order.
    return SendTradeOrderCommand(mode, reason, player, quantity, colony_id, 0, price, goods, 0,
                                 kOrderSellOffer, nullptr, nullptr);
}

int GameData::SendBuyOfferCommand(int mode, std::string* reason, int player, int32_t quantity,
                                  int32_t colony_id, int32_t price, int32_t goods) {
    // Reserves quantity x price in Gold, whereas the sell offer reserves the goods.
    return SendTradeOrderCommand(mode, reason, player, quantity, colony_id, 0, price, goods, 0,
                                 kOrderBuyOffer, nullptr, nullptr);
}

int GameData::SendOrderResponseCommand(int mode, std::string* reason, int player, int32_t quantity,
                                       int32_t colony_id, int32_t offer_slot, int32_t price,
                                       int32_t order_kind, const int32_t* shares,
                                       const int32_t* share_colonies) {
    // The goods come from the offer and not from the caller, so a response can't name others. The
    // offer therefore has to be in the table when the response is sent; if its slot is free or out
    // of range, no command is appended and 1 is returned.
    const uint8_t* offer = GetTradeOrder(offer_slot);
    if (offer == nullptr || LoadS32(offer + kOrderPartnerRefOffset) == kOrderSlotFree) {
        CountAnomaly();
        return 1;
    }
    const int32_t goods = LoadS32(offer + kOrderGoodsOffset);
    return SendTradeOrderCommand(mode, reason, player, quantity, colony_id, offer_slot, price,
                                 goods, 0, order_kind, shares, share_colonies);
}

int GameData::SendTradeOrderUpdateCommand(int, std::string*, int player, int32_t quantity,
                                          int32_t colony_id, int32_t price, int32_t goods,
                                          int32_t order_slot) {
    // A quantity and price of 0 withdraw the order. Colony and goods are not new values: they have
    // to repeat those of the order, or the handler refuses the update.
    CommandBuilder builder(kCommandTradeOrderUpdate, player);
    builder.S32(kUpdateSlotOffset, order_slot)
        .S32(kUpdateGoodsOffset, goods)
        .S32(kUpdatePriceOffset, price)
        .S32(kUpdateQuantityOffset, quantity)
        .S32(kUpdateColonyOffset, colony_id)
        .S32(kUpdateConstantOffset, 1)
        .S32(kUpdateTurnOffset, GetProcessedTurn());
    return AppendCommand(builder.data());
}

int GameData::SendGoodsExchangeCommand(int, std::string*, int player, int32_t colony_id,
                                       int32_t goods_given, int32_t amount_given,
                                       int32_t goods_received, int32_t amount_received) {
    // Amounts are passed as positive numbers on both sides; the handler gives the sign to what the
    // colony hands over.
    CommandBuilder builder(kCommandGoodsExchange, player);
    builder.S32(kExchangeColonyOffset, colony_id)
        .S32(kExchangeGivenOffset, goods_given)
        .S32(kExchangeAmountGivenOffset, amount_given)
        .S32(kExchangeReceivedOffset, goods_received)
        .S32(kExchangeAmountReceivedOffset, amount_received);
    return AppendCommand(builder.data());
}

}  // namespace vantor
