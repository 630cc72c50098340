// An independent ledger of the trade rules, for the property test and the
// fuzz target: the sum of every commodity in every store, in every shipment
// in use and in what the orders and agreements hold (read from their
// records by the ledger's own rules) may change over a turn's trade steps
// only by the mother country's and the natives' trade, each predicted here
// from what the step started with and what it made, and by the shipments
// the delivery rules let go. Header-only, without test framework, so the
// fuzz target can use it.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "base/bytes.hpp"
#include "objects/command_queue.hpp"
#include "objects/thing.hpp"
#include "objects/thing_pool.hpp"
#include "rules/trade_agreements.hpp"
#include "rules/trade_orders.hpp"

namespace vantor::ledger {

constexpr int kGoodsCount = 5;
using Amounts = std::array<int64_t, kGoodsCount>;

inline bool Goods(int64_t goods) {
    return goods >= 0 && goods < kGoodsCount;
}

inline void Add(Amounts& sum, int64_t goods, int64_t amount) {
    if (Goods(goods) && amount > 0) sum[static_cast<size_t>(goods)] += amount;
}

inline std::string Describe(const Amounts& a) {
    std::string text;
    for (const int64_t v : a)
        text += std::to_string(v) + " ";
    return text;
}

// A store of a colony (kind 1, Colony class) or null.
inline CommodityStore* StoreOfColony(int32_t id) {
    if (id == -1 || id == 0) return nullptr;
    Thing* thing = FindThingById(id);
    if (thing == nullptr || thing->kind != kKindColony) return nullptr;
    auto* colony = dynamic_cast<Colony*>(thing);
    if (colony == nullptr) return nullptr;
    Thing* store = FindThingById(colony->storeId);
    if (store == nullptr || store->kind != kKindStore) return nullptr;
    return dynamic_cast<CommodityStore*>(store);
}

// What an order holds: its positive quantity of goods (sales, sell
// responses, distributions) or quantity x price Gold (purchases).
inline void AddOrder(Amounts& sum, const TradeOrder& o) {
    if (o.partnerRef == -1 || o.quantity <= 0) return;
    switch (o.orderKind) {
        case 1:
        case 4:
        case 5:
        case 7:
            Add(sum, o.goods, o.quantity);
            break;
        case 2:
        case 3:
        case 6:
            Add(sum, 0, int64_t{o.quantity} * o.price);
            break;
        default:
            break;
    }
}

// What an agreement holds between two steps.
inline void AddAgreement(Amounts& sum, const TradeAgreement& a) {
    if ((a.flags & 0x02) != 0) return;
    const bool standing = (a.flags & 0x01) != 0;
    const bool awaiting = (a.flags & 0x04) != 0;
    const bool accepted = (a.flags & 0x08) != 0;
    const bool reported = (a.flags & 0x10) != 0;
    switch (a.type) {
        case 0:
            Add(sum, a.forGoods, a.forAmount);
            return;
        case 1:
        case 6:
            Add(sum, a.goods, a.amount);
            return;
        case 3:
        case 4:
        case 5:
            break;
        default:
            return;
    }
    const bool proposer = awaiting || !accepted || standing || !reported;
    const bool partner = !awaiting && accepted && (standing || !reported);
    if (proposer && a.type != 4) Add(sum, a.goods, a.amount);
    if (partner && a.type == 4) Add(sum, a.goods, a.amount);
    if (partner && a.type == 5) Add(sum, a.forGoods, a.forAmount);
}

inline Amounts CountTotals() {
    Amounts sum{};
    ForEachListedThing([&](Thing* thing) {
        if (thing->kind != kKindStore) return;
        if (auto* store = dynamic_cast<CommodityStore*>(thing)) {
            for (int i = 0; i < kGoodsCount; ++i)
                sum[static_cast<size_t>(i)] += store->amounts[i];
        }
    });
    for (int slot = 0; slot < kShipmentSlots; ++slot) {
        const Shipment* s = GetShipment(slot);
        if (s->state != -1 && Goods(s->goods)) sum[static_cast<size_t>(s->goods)] += s->amount;
    }
    for (int slot = 0; slot < kTradeOrderSlots; ++slot)
        AddOrder(sum, DecodeTradeOrder(GetTradeOrder(slot)));
    for (int i = 0; i < AgreementTable::GetCount(); ++i) {
        TradeAgreement a;
        AgreementTable::GetAt(i, &a);
        AddAgreement(sum, a);
    }
    return sum;
}

// What a step starts with.
struct Before {
    std::vector<Shipment> shipments;
    std::vector<TradeOrder> orders;
    std::map<int32_t, TradeAgreement> agreements;
};

inline Before Observe() {
    Before before;
    for (int slot = 0; slot < kShipmentSlots; ++slot)
        before.shipments.push_back(*GetShipment(slot));
    for (int slot = 0; slot < kTradeOrderSlots; ++slot)
        before.orders.push_back(DecodeTradeOrder(GetTradeOrder(slot)));
    for (int i = 0; i < AgreementTable::GetCount(); ++i) {
        TradeAgreement a;
        AgreementTable::GetAt(i, &a);
        before.agreements[a.id] = a;
    }
    return before;
}

class Ledger {
  public:
    void Start() { expected_ = CountTotals(); }
    const Amounts& expected() const { return expected_; }

    // "" when the totals (with what the queued orders hold) are what the
    // ledger expects, else a description.
    std::string Check(const char* step) {
        const Amounts now = Counted();
        if (now == expected_) return "";
        std::string why =
            std::string(step) + ": expected " + Describe(expected_) + "found " + Describe(now);
        expected_ = now;  // go on from what is there
        return why;
    }

    // A command 17 as it enters the buffer reserves what its record would
    // hold, or nothing; the queued command holds it until its mode-2 run
    // stores it or gives it back.
    void ExpectQueuedOrder(const uint8_t* command) {
        Amounts held{};
        AddOrder(held, DecodeTradeOrder(command));
        const Amounts now = Counted();
        Amounts missing{};
        for (size_t i = 0; i < missing.size(); ++i)
            missing[i] = expected_[i] - now[i];
        if (missing == held) {
            for (size_t i = 0; i < held.size(); ++i)
                queued_[i] += held[i];
        }
    }
    // The queue is empty: its orders were stored or given back.
    void ForgetQueuedOrders() { queued_ = Amounts{}; }

    // A command 24 as it enters the buffer (mode 1): a trade with the
    // natives when the issuer owns the colony and the record is sound.
    void ExpectGoodsExchange(const uint8_t* command) {
        const int player = GetCommandPlayer(command);
        const int32_t colony_id = LoadS32(command + 4);
        const int32_t given = LoadS32(command + 8);
        const int32_t amount_given = LoadS32(command + 12);
        const int32_t received = LoadS32(command + 16);
        const int32_t amount_received = LoadS32(command + 20);
        Thing* thing = FindThingById(colony_id);
        if (player < 0 || player > 6 || thing == nullptr || thing->owner != player) return;
        if (StoreOfColony(colony_id) == nullptr || !Goods(given) || !Goods(received)) return;
        if (amount_given < 0 || amount_received < 0) return;
        Flow(given, -int64_t{amount_given});
        Flow(received, amount_received);
    }

    // A command 44 that added a conversion converted at once.
    void ExpectAddedAgreements(const Before& before) {
        for (int i = 0; i < AgreementTable::GetCount(); ++i) {
            TradeAgreement a;
            AgreementTable::GetAt(i, &a);
            if (before.agreements.count(a.id) != 0 || a.type != 2) continue;
            Flow(a.goods, -int64_t{a.amount});
            Flow(a.forGoods, a.forAmount);
        }
    }

    // The delivery lets go of what reaches no store and of broken records.
    void ExpectDelivery(const Before& before) {
        for (const Shipment& s : before.shipments) {
            if (s.state == -1 || !Goods(s.goods)) continue;
            const int32_t next = s.turnsLeft - 1;
            const bool delivered = next == 0 && StoreOfColony(s.toColonyId) != nullptr;
            const bool stays = next > 0 && s.kind <= kMaxShipmentKind;
            if (!delivered && !stays) Flow(s.goods, -int64_t{s.amount});
        }
    }

    // The agreements' step: the mother country's deliveries for the shares
    // the agreements held, and the standing conversions that went on.
    void ExpectAgreements(const Before& before) {
        ForNewShipments(before, [&](const Shipment& s) {
            if (s.kind != kShipmentFromMother) return;
            Flow(s.goods, s.amount);
            const auto found = before.agreements.find(s.state);
            if (found == before.agreements.end()) return;
            const TradeAgreement& a = found->second;
            if (a.type == 0) Flow(a.forGoods, -int64_t{a.forAmount});
            if (a.type == 1) Flow(a.goods, -int64_t{a.amount});
        });
        for (const auto& [id, a] : before.agreements) {
            if (a.type != 2 || (a.flags & 0x01) == 0 || (a.flags & 0x02) != 0) continue;
            const int index = AgreementTable::FindIndex(id);
            TradeAgreement after;
            if (index < 0 || AgreementTable::GetAt(index, &after) == 0) continue;
            if ((after.flags & 0x02) != 0) continue;
            Flow(a.goods, -int64_t{a.amount});
            Flow(a.forGoods, a.forAmount);
        }
    }

    // The market: the mother country's deliveries, for what the sales and
    // purchases traded (their traded totals).
    void ExpectMarket(const Before& before) {
        ForNewShipments(before, [&](const Shipment& s) {
            if (s.kind == kShipmentFromMother) Flow(s.goods, s.amount);
        });
        for (int slot = 0; slot < kTradeOrderSlots; ++slot) {
            const TradeOrder& o = before.orders[static_cast<size_t>(slot)];
            if (o.partnerRef == -1 || (o.orderKind != 5 && o.orderKind != 6)) continue;
            const TradeOrder after = DecodeTradeOrder(GetTradeOrder(slot));
            if (after.partnerRef == -1 || after.orderKind != o.orderKind) continue;
            const int64_t traded = int64_t{after.tradedTotal} - o.tradedTotal;
            if (o.orderKind == 5) Flow(o.goods, -traded);
            if (o.orderKind == 6) Flow(0, -traded * o.price);
        }
    }

  private:
    Amounts Counted() const {
        Amounts now = CountTotals();
        for (size_t i = 0; i < now.size(); ++i)
            now[i] += queued_[i];
        return now;
    }

    void Flow(int64_t goods, int64_t amount) {
        if (Goods(goods)) expected_[static_cast<size_t>(goods)] += amount;
    }

    template <class F>
    static void ForNewShipments(const Before& before, F visit) {
        for (int slot = 0; slot < kShipmentSlots; ++slot) {
            const Shipment* s = GetShipment(slot);
            if (before.shipments[static_cast<size_t>(slot)].state != -1 || s->state == -1) continue;
            if (Goods(s->goods)) visit(*s);
        }
    }

    Amounts expected_{};
    Amounts queued_{};
};

}  // namespace vantor::ledger
