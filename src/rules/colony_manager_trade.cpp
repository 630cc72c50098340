// The colony manager's trade actions: supplies from the owner's best colony,
// barters with other players and the native villages, one-way trades with
// the mother country, and answers to favourable offers. Every proposal is
// checked with the deal rules first and made only when they find it
// possible.
#include <algorithm>
#include <cstdint>
#include <vector>

#include "ai/ai_node.hpp"
#include "base/guard.hpp"
#include "base/random.hpp"
#include "objects/building.hpp"
#include "objects/colony.hpp"
#include "objects/commodity_store.hpp"
#include "objects/game_data.hpp"
#include "objects/thing.hpp"
#include "objects/thing_kinds.hpp"
#include "rules/colony_manager_model.hpp"
#include "rules/players.hpp"
#include "rules/trade_agreements.hpp"
#include "rules/trade_deals.hpp"

namespace vantor {
namespace {

constexpr uint8_t kNativeTradeMark = 0x80;  // the colony's turn flag of a conversion

// The clamp comes before the cast, so a negative amount becomes 0 and one above the limit becomes
// kMaxDealAmount instead of wrapping in the 16-bit field.
int16_t ToAmount(int64_t amount) {
    return static_cast<int16_t>(std::clamp<int64_t>(amount, 0, kMaxDealAmount));
}

// Checks the agreement for the player and proposes it when possible.
int CheckAndPropose(int player, TradeAgreement agreement, Colony* colony) {
    // Callers hand in the result of ManagedColony() untested, so the null case is settled here as
    // "nothing proposed".
    if (colony == nullptr) return 0;
    // The check writes its verdict into the agreement's status. The agreement came by value, so
    // that same checked copy is what gets proposed.
    CheckTradeDeal(player, &agreement, colony);
    if (agreement.status != kDealPossible) return 0;
    return AgreementTable::Propose(player, agreement) != 0 ? 1 : 0;
}

// Fills in the managed colony as the giving side, with no partner colony. Fields not set here,
// such as partnerPlayer, forGoods and forAmount, keep their defaults until the caller sets them.
TradeAgreement Draft(int type, int goods, int64_t amount) {
    const ManagerState& s = GetManagerState();
    TradeAgreement a;
    a.type = static_cast<uint8_t>(type);
    a.player = static_cast<uint8_t>(s.player);
    a.colonyId = s.colonyId;
    a.goods = static_cast<uint8_t>(goods);
    a.amount = ToAmount(amount);
    a.partnerColonyId = -1;
    return a;
}

// What an offer of 0 stands for: 7/10 of the available offer goods (Crops:
// what next turn's labor does not eat).
int64_t DefaultOfferAmount(int offer) {
    // Worked numbers: 100 Crops with a laborNextTurn of 3000 leave 100 - 60 = 40 to offer, and a
    // shortage gives 0. Of 45 Metal the offer is 315 / 10 = 31, rounded down.
    const ManagerState& s = GetManagerState();
    if (offer == kCrops) return std::max<int64_t>(0, s.A[kCrops] - s.laborNextTurn / 50);
    return s.A[offer] * 7 / 10;
}

bool IsGoods(int goods) {
    return goods >= 0 && goods < kManagerGoods;
}

}  // namespace

// Brings amounts of different goods to one scale so that AcceptFavourableOffer can compare them: 4
// Goods count 120, as much as 12 Metal or 120 Gold. The weights match the buying prices
// ArrangeOneWayTrade reckons with.
int64_t ScaleTradeAmount(int goods, int64_t amount) {
    if (goods == kGold) return amount;
    return amount * (goods == kGoods ? 30 : 10);
}

// Picks the goods by the turn number and the amount by the other colony's stock, then leaves the
// agreement to ProposeSupplyAgreement. A missing node, colony or store ends it with 0.
int RequestSupplyFromColony(AiNode* best_colony_node) {
    const ManagerState& s = GetManagerState();
    Colony* other = best_colony_node != nullptr ? AsColony(best_colony_node->GetThing()) : nullptr;
    CommodityStore* store = other != nullptr ? other->GetStore() : nullptr;
    if (store == nullptr) return 0;
    const int turn = GetGameData()->GetTurn();
    int goods = kMetal;
    // With L below 2 or more than 20 Goods available, Goods are left out and the request
    // alternates between Metal and Woods. Otherwise all three take turns.
    if (s.L < 2 || s.A[kGoods] > 20) {
        goods = turn % 2 != 0 ? kWoods : kMetal;
    } else {
        static constexpr int kByTurn[3] = {kMetal, kGoods, kWoods};
        // The second modulo keeps the index within 0 to 2 even for a negative turn: -1 % 3 is -1
        // in C++, and -1 + 3 gives 2.
        goods = kByTurn[((turn % 3) + 3) % 3];
    }
    // The giver keeps 5 units and half of the rest, and at most 10 are asked for. A stock of 17
    // gives 6, a stock of 30 gives 12 and so 10, and a stock of 6 gives 0, which ends the request.
    const int64_t amount = std::min<int64_t>((int64_t{store->amounts[goods]} - 5) / 2, 10);
    if (amount <= 0) return 0;
    return ProposeSupplyAgreement(best_colony_node, goods, static_cast<int32_t>(amount));
}

int ProposeSupplyAgreement(AiNode* node, int goods, int32_t amount) {
    const ManagerState& s = GetManagerState();
    Colony* from = node != nullptr ? AsColony(node->GetThing()) : nullptr;
    if (from == nullptr || !IsGoods(goods)) return 0;
    TradeAgreement a = Draft(tradeInternal, goods, amount);
    // Draft entered the managed colony as the giver. Here the roles are turned round: the other
    // colony gives and the managed one becomes the partner, so the deal is also checked against
    // the giving colony.
    a.colonyId = from->GetId();
    a.partnerPlayer = static_cast<uint8_t>(s.player);
    a.partnerColonyId = s.colonyId;
    return CheckAndPropose(s.player, a, from);
}

// Tries a trade with another player first and the villages second, and returns 1 only when an
// agreement was proposed. An offer_amount of 0 asks for the default offer; the amount wanted must
// be positive.
int ArrangeGoodsTrade(int wanted, int64_t amount, int offer, int64_t offer_amount) {
    ManagerState& s = GetManagerState();
    if (!IsGoods(offer) || !IsGoods(wanted) || offer == wanted || amount <= 0) return 0;
    if (offer_amount == 0) offer_amount = DefaultOfferAmount(offer);
    // 1: now and then a trade with another player.
    // One draw of the game generator decides both whether and with whom.
    const uint32_t draw = s.playerTradeAllowed ? NextRandom(GetGameRandom()) : 0;
    if (s.playerTradeAllowed && (draw & 3) == 2) {
        std::vector<int> partners;
        for (int p = 0; p < kPlayerSlots; ++p)
            if (CanTradeWithPlayer(s.player, p)) partners.push_back(p);
        // The permission is used up as soon as the draw hits, even if no partner is found or the
        // one chosen is a computer player.
        s.playerTradeAllowed = false;
        if (!partners.empty()) {
            const int partner = partners[(draw >> 2) % partners.size()];
            // A computer partner gets no proposal and control falls through to the villages. Once
            // a proposal to a human partner is tried, its result is final and the villages are not
            // asked in this call.
            if (IsComputerPlayer(partner) == 0) {
                const int64_t x = ConvertCommodityAmount(offer, wanted, ToAmount(amount));
                return ProposeTradeWithPlayer(partner, wanted, amount, offer, x);
            }
        }
    }
    // 2: the native villages around the colony.
    Colony* colony = ManagedColony();
    if (colony == nullptr || wanted == kGoods || colony->CountFriendlyVillages() <= 0 ||
        (colony->turnFlags & kNativeTradeMark) != 0)
        return 0;
    // The villages may give less than is wanted, so the deal is cut to the smaller figure and the
    // offer is worked out again from that. If 20 are wanted and the yield is 12, the colony pays
    // for 12.
    const int64_t yield = GetNativeTradeYield(colony, offer, ToAmount(offer_amount), wanted);
    const int64_t n = std::min(amount, yield);
    if (n <= 0) return 0;
    const int64_t x = ConvertCommodityAmount(offer, wanted, ToAmount(n));
    TradeAgreement a = Draft(tradeNativeTrade, offer, x);
    a.forGoods = static_cast<uint8_t>(wanted);
    a.forAmount = ToAmount(n);
    if (CheckAndPropose(s.player, a, colony) == 0) return 0;
    // The flag is set only after a proposal went through, so a refused one leaves the colony free
    // to try the villages again.
    colony->SetFlag80(1);
    return 1;
}

// The managed colony gives x of the offer and asks for amount of the wanted goods.
// AcceptFavourableOffer reads the same fields from the receiving side, where goods is what comes
// in and forGoods what must be paid.
int ProposeTradeWithPlayer(int partner, int wanted, int64_t amount, int offer, int64_t x) {
    const ManagerState& s = GetManagerState();
    TradeAgreement a = Draft(tradeTributeBarter, offer, x);
    a.partnerPlayer = static_cast<uint8_t>(partner);
    a.forGoods = static_cast<uint8_t>(wanted);
    a.forAmount = ToAmount(amount);
    return CheckAndPropose(s.player, a, ManagedColony());
}

// Buys the wanted goods for Gold, or sells the offer when Gold itself is wanted. After the dock
// step, each failure returns dock rather than 0, so an expansion started in this call is not lost
// to the caller.
int ArrangeOneWayTrade(int wanted, int64_t amount, int offer, int64_t offer_amount) {
    ManagerState& s = GetManagerState();
    // 1 to 3.
    if (amount < 1 || !IsGoods(wanted)) return 0;
    if (offer_amount == 0 && IsGoods(offer)) offer_amount = DefaultOfferAmount(offer);
    // A dock put up here is an action of its own: the call reports it even
    // when no agreement can be proposed yet.
    int dock = 0;
    if (s.N[kDock] == 0) {
        if (s.D <= 110) return 0;
        dock = TryExpandBuildingType(kDock, -1000);
        if (dock == 0) return 0;
    }
    Colony* colony = ManagedColony();
    if (colony == nullptr || s.oneWayAgreements >= colony->GetTradeSlots()) return dock;
    const int64_t limit = colony->GetTradeAmountLimit();
    int64_t quantity = 0;
    int goods = wanted;
    int type = tradeMotherBuy;
    if (wanted != kGold) {
        // 4: buy the wanted goods from the mother country.
        const int64_t price = wanted == kGoods ? 30 : 10;
        // At most three quarters of the Gold is spent: 200 Gold allow 150, which is 15 units at 10
        // or 5 Goods at 30.
        quantity = std::min({limit, amount, (3 * s.A[kGold] / 4) / price});
    } else {
        // 5: sell the offer for Gold.
        if (!IsGoods(offer) || offer == kGold) return dock;
        const int64_t price = offer == kGoods ? 15 : 5;
        if (offer_amount < 0) return dock;
        // The division rounds up so that the sale reaches the Gold wanted: 52 Gold at a price of 5
        // need (52 + 4) / 5 = 11 units, where rounding down would bring only 50.
        quantity = std::min({limit, offer_amount, (amount + price - 1) / price});
        goods = offer;
        type = tradeMotherSell;
    }
    // 6.
    if (s.native || quantity < 1) return dock;
    if (ProposeOneWayAgreement(goods, quantity, type) == 0) return dock;
    // Counted at once, so a further call sees the slot as taken when it compares with
    // GetTradeSlots().
    ++s.oneWayAgreements;
    return 1;
}

int ProposeOneWayAgreement(int goods, int64_t amount, int type) {
    const ManagerState& s = GetManagerState();
    if (!IsGoods(goods)) return 0;
    const bool buy = type == tradeMotherBuy;
    // The Gold side uses the price the player gets here, not the flat prices ArrangeOneWayTrade
    // sized the quantity with, so the final sum can differ from that estimate.
    const int64_t price = GetEuropePriceFor(s.player, buy, goods);
    // Both amounts are 16-bit fields: the quantity is held so that its
    // price fits too.
    const int64_t most = price > 0 ? kMaxDealAmount / price : kMaxDealAmount;
    amount = std::min(amount, most);
    if (amount < 1) return 0;
    TradeAgreement a = Draft(type, goods, amount);
    a.forGoods = kGold;
    a.forAmount = ToAmount(amount * price);
    return CheckAndPropose(s.player, a, ManagedColony());
}

// Walks the table in order and answers at most one offer per call: the first that qualifies ends
// the search, whether or not the answer goes through. A negative wanted means no goods are sought,
// which calls for stricter terms.
int AcceptFavourableOffer(int wanted, int64_t) {
    const ManagerState& s = GetManagerState();
    if (AgreementTable::GetFreeColonySlots(s.colonyId) <= 0) return 0;
    const int count = AgreementTable::GetCount();
    for (int i = 0; i < count; ++i) {
        TradeAgreement a;
        if (AgreementTable::GetAt(i, &a) == 0) continue;
        if (a.type != tradeTributeGive && a.type != tradeTributeBarter) continue;
        if (a.partnerPlayer != s.player || !AgreementTable::IsAwaitingAnswerAt(i)) continue;
        // A gift is accepted without further tests. A barter starts as refused and must pass the
        // comparison below.
        bool accept = a.type == tradeTributeGive;
        if (a.type == tradeTributeBarter && IsGoods(a.goods) && IsGoods(a.forGoods)) {
            const int64_t asked = ScaleTradeAmount(a.forGoods, a.forAmount);
            const int64_t brought = ScaleTradeAmount(a.goods, a.amount);
            const int64_t have = s.A[a.forGoods];
            if (wanted >= 0) {
                // For goods that are sought, the price may take two thirds of the stock and be
                // worth just under 1.2 times what comes in. For 10 Metal, scaled to 100, 11 Woods
                // pass at 110 if at least 17 are in stock, while 12 Woods at 120 fail.
                accept = a.goods == wanted && a.forGoods != kCrops && a.forGoods != wanted &&
                         3 * int64_t{a.forAmount} <= 2 * have && 100 * asked < 120 * brought;
            } else {
                // Without a need the offer must be a bargain: at most a third of the stock, and
                // worth less than half of what comes in. Against 10 Metal, 4 Woods pass at 40 and
                // 5 Woods fail at exactly 50.
                accept = a.forGoods != kCrops && 3 * int64_t{a.forAmount} <= have &&
                         100 * asked < 50 * brought;
            }
        }
        if (!accept) continue;
        return AgreementTable::Answer(a.id, s.colonyId, 1) != 0 ? 1 : 0;
    }
    return 0;
}

}  // namespace vantor
