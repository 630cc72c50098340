// The deal rules: the check of a drafted agreement, prices, travel time,
// native conversions, the limits of a draft and its lines of text.
#include "rules/trade_deals.hpp"

#include <algorithm>
#include <cstdint>
#include <limits>

#include "base/format.hpp"
#include "base/guard.hpp"
#include "base/string_table.hpp"
#include "objects/current_player.hpp"
#include "objects/thing.hpp"
#include "objects/type_tables.hpp"
#include "rules/diplomacy.hpp"
#include "rules/first_colony.hpp"
#include "rules/players.hpp"
#include "rules/trade_agreements.hpp"
#include "rules/trade_orders.hpp"
#include "rules/trade_support.hpp"

namespace vantor {
namespace {

// The bit in a colony's turnFlags that says it has converted goods with the natives this turn.
constexpr uint8_t kNativeTradeMark = 0x80;
constexpr int kMotherRefusalLevel = 2;  // at this level or below
constexpr int kTradeLevel = 3;          // players trade above this level
constexpr int kAbilityTrade = 9;
constexpr int kAbilityIndependence = 11;
constexpr int kAbilityCommonwealth = 13;
constexpr int32_t kGoldPerVillage = 30;
constexpr int32_t kGoodsPerVillage = 3;
constexpr size_t kLineSize = 512;

// Replacements for the two relation lookups. While one is null, the live lookup is used.
int (*g_relation_for_test)(int, int) = nullptr;
int (*g_mother_for_test)(int) = nullptr;

int RelationLevel(int a, int b) {
    return g_relation_for_test != nullptr ? g_relation_for_test(a, b) : GetRelationLevel(a, b);
}

int MotherLevel(int player) {
    return g_mother_for_test != nullptr ? g_mother_for_test(player)
                                        : GetMotherRelationLevel(player);
}

// Sums here are computed in 64 bits and limited to the 32-bit range at the end, so large input
// stops at the limit instead of wrapping round.
int32_t Clamp32(int64_t value) {
    return static_cast<int32_t>(std::clamp<int64_t>(value, std::numeric_limits<int32_t>::min(),
                                                    std::numeric_limits<int32_t>::max()));
}

// Kinds that ProposeDealInParts may split into several agreements. Deals with another player are
// left out, since each of them needs an answer of its own.
bool IsCutKind(int kind) {
    return kind == tradeMotherBuy || kind == tradeMotherSell || kind == tradeNativeTrade ||
           kind == tradeInternal;
}

// A route to reach, and the code when there is none.
struct Route {
    bool asked = false;
    int32_t value = -1;
    uint8_t failure = kDealUnknownType;
};

uint8_t CheckConversion(Colony* colony) {
    // Without a colony the count is 0, so the next line returns before the pointer is used.
    const int friends = colony != nullptr ? colony->CountFriendlyVillages() : 0;
    if (friends <= 0) return kDealNoFriendlyVillage;
    // A colony converts once a turn; the mark is set again for each turn in which an agreement
    // converts.
    if ((colony->turnFlags & kNativeTradeMark) != 0) return kDealNativeTradeDone;
    for (int i = 0; i < kStoreCommodities; ++i) {
        if (colony->GetStock(i) < 0) return kDealNegativeStock;
    }
    return kDealPossible;
}

uint8_t CheckWithPlayer(int player, const TradeAgreement& a, Colony* colony, Route* route) {
    Colony* capital = FindColony(FindFirstColony(a.partnerPlayer));
    // Tested before the comparison of players, so a partner without colonies is reported as such
    // even when it is the player itself.
    if (capital == nullptr) return kDealPartnerHasNoColony;
    if (a.partnerPlayer == player) return kDealPartnerIsSelf;
    *route = {true, colony != nullptr ? colony->GetRouteTo(capital) : -1, kDealNoRouteToPartner};
    return kDealUnknownType;
}

uint8_t CheckInternal(int player, const TradeAgreement& a, Colony* colony, Route* route) {
    Colony* partner = FindPlayerColony(a.partnerColonyId, player);
    if (partner == nullptr) return kDealNoPartnerColony;
    // Without a colony pointer the ids in the draft are compared instead, so a supply to itself is
    // still recognised.
    if (colony != nullptr ? partner == colony : a.partnerColonyId == a.colonyId) {
        return kDealSameColony;
    }
    // The receiving colony needs a free trade slot as well, since a supply occupies one at both
    // ends.
    if (AgreementTable::GetFreeColonySlots(a.partnerColonyId) < 1) return kDealNoFreeSlot;
    *route = {true, colony != nullptr ? colony->GetRouteTo(partner) : -1, kDealNoRouteToColony};
    return kDealUnknownType;
}

uint8_t CheckWithMother(int player, Colony* colony, Route* route) {
    if (GetPlayerNationType(player) == kNativeNationType) return kDealNativeNation;
    if (MotherLevel(player) <= kMotherRefusalLevel) return kDealMotherRefuses;
    *route = {true, colony != nullptr ? colony->GetSeaRouteToStart() : -1, kDealNoSeaRoute};
    return kDealUnknownType;
}

// Gives 0 without a colony or for an unknown good, so callers can compute limits from an
// incomplete draft.
int32_t Stock(Colony* colony, int goods) {
    return colony != nullptr && IsCommodity(goods) ? colony->GetStock(goods) : 0;
}

int32_t Limit(Colony* colony, int goods) {
    return colony != nullptr ? AgreementTable::GetColonyLimit(colony->GetId(), goods) : 0;
}

// The largest amount of the draft, by kind, before the 16-bit bounds.
int64_t LargestByKind(int player, const TradeAgreement& a, Colony* colony) {
    switch (a.type) {
        case tradeMotherBuy: {
            const int32_t price = GetEuropePriceFor(player, true, a.goods);
            // Also keeps the division below from dividing by zero.
            if (price <= 0) return 0;
            // With 1000 gold and a price of 10 the colony could pay for 100, but at trade level 2
            // its limit of 20 applies.
            return std::min<int64_t>(Limit(colony, a.goods), Stock(colony, kGold) / price);
        }
        case tradeMotherSell:
        case tradeTributeGive:
            return std::min(Stock(colony, a.goods), Limit(colony, a.goods));
        case tradeTributeDemand:
            // The goods come from the partner's store, so nothing in this colony bounds the
            // amount.
            return kDealSpinMaximum;
        case tradeTributeBarter:
            return Stock(colony, a.goods);
        case tradeNativeTrade:
            // The capacity counts goods received, so it is turned back into goods given. One
            // village yields 3 metal; for gold the rate is 1000, so at most 3 * 1000 / 100 = 30
            // gold can be given.
            return std::min<int64_t>(Stock(colony, a.goods),
                                     int64_t{GetNativeTradeCapacity(colony, a.forGoods)} *
                                         GetConversionRate(a.goods, a.forGoods) / 100);
        case tradeInternal: {
            Colony* partner = FindColony(a.partnerColonyId);
            if (colony == nullptr || partner == nullptr) return 0;
            return std::min(
                {Stock(colony, a.goods), Limit(colony, a.goods), Limit(partner, a.goods)});
        }
        default:
            return 0;
    }
}

// The largest amount with every 16-bit field of the agreement in range.
int32_t LargestAmount(int player, const TradeAgreement& a, Colony* colony) {
    int64_t largest = std::clamp<int64_t>(LargestByKind(player, a, colony), 0, kMaxDealAmount);
    if (a.type == tradeMotherBuy || a.type == tradeMotherSell) {
        const int32_t price = GetEuropePriceFor(player, a.type == tradeMotherBuy, a.goods);
        // The price total has to fit the 16-bit forAmount as well. At a price of 30 the amount may
        // reach a thirtieth of kMaxDealAmount.
        if (price > 0) largest = std::min<int64_t>(largest, kMaxDealAmount / price);
    }
    if (a.type == tradeNativeTrade) {
        const int32_t rate = GetConversionRate(a.goods, a.forGoods);
        // The inverse of the conversion in RefreshDealDraft. When a unit given brings more than
        // one received, as with metal for gold at rate 10, the amount received is what reaches the
        // 16-bit bound first.
        largest = std::min<int64_t>(largest, int64_t{kMaxDealAmount} * rate / 100);
    }
    return static_cast<int32_t>(largest);
}

const char* GoodsName(int goods) {
    // Names sit under consecutive string keys, so the goods number is added to the first key. The
    // range check keeps an unknown good from reading an unrelated string.
    return IsCommodity(goods) ? GetString(StringKey("CO00") + static_cast<uint32_t>(goods)) : "";
}

const char* PlayerName(int player) {
    const char* name = GetPlayerName(player);
    // The name is passed on as a text argument for formatting, so a null is replaced by an empty
    // string.
    return name != nullptr ? name : "";
}

const char* ColonyName(int32_t id) {
    Colony* colony = FindColony(id);
    return colony != nullptr ? colony->GetName() : "";
}

// The line of an agreement that runs.
std::string AgreementText(const TradeAgreement& a, int32_t panel_colony_id) {
    char line[kLineSize];
    const int32_t amount = a.amount;
    const int32_t for_amount = a.forAmount;
    const char* goods = GoodsName(a.goods);
    const char* for_goods = GoodsName(a.forGoods);
    switch (a.type) {
        case tradeMotherBuy:
            FormatText(line, sizeof(line), GetString(StringKey("TRD8")), amount, goods, for_amount,
                       for_goods);
            break;
        case tradeMotherSell:
            FormatText(line, sizeof(line), GetString(StringKey("TRD9")), amount, goods, for_amount,
                       for_goods);
            break;
        case tradeNativeTrade:
            FormatText(line, sizeof(line), GetString(StringKey("TRDA")), amount, goods, for_amount,
                       for_goods);
            break;
        case tradeTributeGive:
            FormatText(line, sizeof(line), GetString(StringKey("TRDM")), amount, goods,
                       PlayerName(a.partnerPlayer));
            break;
        case tradeTributeDemand:
            FormatText(line, sizeof(line), GetString(StringKey("TRDN")), amount, goods,
                       PlayerName(a.partnerPlayer));
            break;
        case tradeTributeBarter:
            FormatText(line, sizeof(line), GetString(StringKey("TRDO")), amount, goods, for_amount,
                       for_goods, PlayerName(a.partnerPlayer));
            break;
        case tradeInternal:
            // The same supply is listed at both of its colonies. The sender's panel names the
            // receiver, and any other panel names the sender.
            if (a.colonyId == panel_colony_id) {
                FormatText(line, sizeof(line), GetString(StringKey("TRDB")), amount, goods,
                           ColonyName(a.partnerColonyId));
            } else {
                FormatText(line, sizeof(line), GetString(StringKey("TRDC")), amount, goods,
                           ColonyName(a.colonyId));
            }
            break;
        default: {
            // Kept in a local variable so that the pointer from c_str stays valid during the
            // formatting call.
            const std::string kind = GetDealKindName(a.type);
            FormatText(line, sizeof(line), GetString(StringKey("TRDD")), kind.c_str(), amount,
                       goods, for_amount, for_goods);
            break;
        }
    }
    return line;
}

}  // namespace

// Passing null for either function restores the live lookup.
void SetTradeRelationLevelsForTest(int (*relation)(int, int), int (*mother)(int)) {
    g_relation_for_test = relation;
    g_mother_for_test = mother;
}

// The outcome is written into the agreement as status and turns; the return value is 0 in every
// case. An unknown type leaves kDealUnknownType, and a null agreement counts an anomaly.
int CheckTradeDeal(int player, TradeAgreement* agreement, Colony* colony) {
    if (agreement == nullptr) {
        CountAnomaly();
        return 0;
    }
    // Reset first, so a draft that fails now does not keep the travel time of an earlier check.
    agreement->turns = 0;
    Route route;
    uint8_t status = kDealUnknownType;
    switch (agreement->type) {
        case tradeNativeTrade:
            status = CheckConversion(colony);
            break;
        case tradeTributeGive:
        case tradeTributeDemand:
        case tradeTributeBarter:
            status = CheckWithPlayer(player, *agreement, colony, &route);
            break;
        case tradeInternal:
            status = CheckInternal(player, *agreement, colony, &route);
            break;
        case tradeMotherBuy:
        case tradeMotherSell:
            status = CheckWithMother(player, colony, &route);
            break;
        default:
            break;
    }
    if (route.asked) {
        status = route.value >= 0 ? kDealPossible : route.failure;
        if (route.value >= 0) agreement->turns = static_cast<int16_t>(TravelTurns(route.value));
    }
    agreement->status = status;
    return 0;
}

int32_t TravelTurns(int32_t route) {
    // Whole turns, rounded down but at least 1, so even a neighbouring colony takes one turn to
    // reach.
    return std::max(route / kRouteUnitsPerTravelTurn, 1);
}

// Buying costs 30 for manufactured goods and 10 for others whatever the player's abilities.
// Selling starts at 15 and 5 and rises with trade, commonwealth and independence up to the buying
// price.
int32_t GetEuropePriceFor(int player, bool buy, int goods) {
    if (!IsCommodity(goods)) {
        CountAnomaly();
        return 0;
    }
    const bool manufactured = goods == kGoods;
    if (buy) return manufactured ? 30 : 10;
    const bool trade = FindPlayerAbility(player, kAbilityTrade) >= 0;
    const bool independent = FindPlayerAbility(player, kAbilityIndependence) >= 0;
    const bool commonwealth = FindPlayerAbility(player, kAbilityCommonwealth) >= 0;
    // The combinations are tested from best to worst, so the order matters: a player with
    // independence and trade gets 30, and the next line would otherwise catch it with 25.
    if (independent && trade) return manufactured ? 30 : 10;
    if (independent || (commonwealth && trade)) return manufactured ? 25 : 8;
    if (commonwealth || trade) return manufactured ? 18 : 6;
    return manufactured ? 15 : 5;
}

int32_t GetEuropePrice(bool buy, int goods) {
    return GetEuropePriceFor(GetCurrentPlayer(), buy, goods);
}

// The amount given for 100 received. Metal for crops is 100, metal for manufactured goods 300,
// gold for metal 1000 and gold for manufactured goods 3000. Manufactured goods for metal come to
// 33, because the division drops the fraction.
int32_t GetConversionRate(int given, int received) {
    int32_t rate = 100;
    if (given == kGold && received == kGoods) {
        rate = 3000;
    } else if (received == kGoods) {
        rate = 300;
    } else if (given == kGold) {
        rate = 1000;
    }
    if (given == kGoods) rate /= 3;
    if (received == kGold) rate /= 10;
    return rate;
}

// Computes how much must be given to receive n. It multiplies before dividing and rounds up, so
// the result is enough. For 100 gold paid in manufactured goods: (100 + 2) / 3 = 34, then (34 + 9)
// / 10 = 4.
int32_t ConvertCommodityAmount(int given, int received, int32_t n) {
    if (n <= 0) return 0;
    int64_t v = n;
    if (given == kGold) v *= 10;
    if (received == kGoods) v *= 3;
    if (given == kGoods) v = (v + 2) / 3;
    if (received == kGold) v = (v + 9) / 10;
    return Clamp32(v);
}

// Counts what the villages hand out in a turn, in units of the good received: two friendly
// villages give 60 gold or 6 of another good. No colony gives 0 quietly, while an unknown good is
// an anomaly.
int32_t GetNativeTradeCapacity(Colony* colony, int goods) {
    if (colony == nullptr) return 0;
    if (!IsCommodity(goods)) {
        CountAnomaly();
        return 0;
    }
    const int64_t villages = colony->CountFriendlyVillages();
    return Clamp32(villages * (goods == kGold ? kGoldPerVillage : kGoodsPerVillage));
}

int32_t GetNativeTradeYield(Colony* colony, int given, int32_t amount, int received) {
    // An amount of -1 stands for the colony's whole stock of the given good.
    if (amount == -1) amount = Stock(colony, given);
    if (amount <= 0) return 0;
    int64_t d = amount;
    if (received == kGold) d *= 10;
    if (given == kGoods) d *= 3;
    if (received == kGoods) d = (d + 2) / 3;
    if (given == kGold) d /= 10;
    // The villages' capacity caps the result: 50 metal are worth 500 gold, but one friendly
    // village pays 30.
    return Clamp32(std::min<int64_t>(GetNativeTradeCapacity(colony, received), d));
}

bool CanTradeWithPlayer(int a, int b) {
    return a != b && RelationLevel(a, b) > kTradeLevel;
}

// --- drafts ---

DealLimits RefreshDealDraft(int player, TradeAgreement* draft, Colony* colony) {
    DealLimits limits;
    if (draft == nullptr) {
        CountAnomaly();
        return limits;
    }
    CheckTradeDeal(player, draft, colony);
    limits.largest = LargestAmount(player, *draft, colony);
    limits.chunk = IsCutKind(draft->type) ? limits.largest : -1;
    // With nothing to trade both bounds are 0, which keeps the lower bound of the clamp below from
    // exceeding the upper one.
    limits.smallest = limits.largest == 0 ? 0 : 1;
    draft->amount =
        static_cast<int16_t>(std::clamp<int32_t>(draft->amount, limits.smallest, limits.largest));
    // The amount has been clamped already, but forAmount stays as it was, and proposable keeps its
    // default.
    if (draft->status != kDealPossible) {
        limits.status = GetDealStatusText(draft->status);
        return limits;
    }
    char line[kLineSize];
    if (draft->type == tradeMotherBuy || draft->type == tradeMotherSell) {
        const int32_t price =
            GetEuropePriceFor(player, draft->type == tradeMotherBuy, draft->goods);
        draft->forGoods = kGold;
        // Fits 16 bits because LargestAmount has bounded the amount by the same price: 20 metal at
        // 10 give 200 gold.
        draft->forAmount = static_cast<int16_t>(draft->amount * price);
        FormatText(line, sizeof(line), GetString(StringKey("TRD1")), price, int32_t{draft->turns});
    } else if (draft->type == tradeNativeTrade) {
        const int32_t rate = GetConversionRate(draft->goods, draft->forGoods);
        // Metal for manufactured goods has rate 300, so 9 metal give 9 * 100 / 300 = 3.
        draft->forAmount = static_cast<int16_t>(rate != 0 ? draft->amount * 100 / rate : 0);
        FormatText(line, sizeof(line), GetString(StringKey("TRD2")),
                   GetNativeTradeCapacity(colony, draft->forGoods));
    } else {
        FormatText(line, sizeof(line), GetString(StringKey("TRD3")), int32_t{draft->turns});
    }
    limits.info = line;
    limits.proposable = limits.largest != 0;
    return limits;
}

// Splits a large deal into agreements of at most chunk each and returns how many were proposed.
// Kinds that cannot be cut go out whole, whatever chunk is, including the -1 that RefreshDealDraft
// gives them.
int ProposeDealInParts(int player, const TradeAgreement& draft, int32_t chunk) {
    TradeAgreement deal = draft;
    // Only an internal supply keeps its partner colony; a value left over from editing the draft
    // is dropped for the other kinds.
    if (deal.type != tradeInternal) deal.partnerColonyId = -1;
    if (deal.amount < 1) return 0;
    if (!IsCutKind(deal.type)) return AgreementTable::Propose(player, deal);
    // A chunk of 0 would make parts of 0, and done would not advance.
    if (chunk < 1) return 0;
    const int32_t amount = deal.amount;
    const int64_t received = deal.forAmount;
    int proposed = 0;
    for (int32_t done = 0; done < amount;) {
        const int32_t part = std::min(chunk, amount - done);
        TradeAgreement piece = deal;
        piece.amount = static_cast<int16_t>(part);
        // Each part receives in proportion, computed in 64 bits. Selling 50 for 500 with a chunk
        // of 20 gives parts of 20, 20 and 10 for 200, 200 and 100.
        piece.forAmount = static_cast<int16_t>(received * part / amount);
        // Stops at the first refusal, for instance when the store runs out or the table is full.
        // The parts before it stay proposed and are counted in the result.
        if (AgreementTable::Propose(player, piece) == 0) break;
        ++proposed;
        done += part;
    }
    return proposed;
}

// --- texts ---

std::string GetDealKindName(int kind) {
    // The kind is added to the first string key, so a number outside the range would name an
    // unrelated text.
    if (kind < 0 || kind >= kAgreementTypes) return "";
    return GetString(StringKey("TRDa") + static_cast<uint32_t>(kind));
}

std::string GetDealStatusText(int status) {
    if (status < 0 || status >= kDealStatusCount) return "";
    return GetString(StringKey("TREa") + static_cast<uint32_t>(status));
}

// A failed agreement shows the same line set inside a second text, so the wording by kind stays in
// AgreementText alone.
std::string FormatAgreementLine(const TradeAgreement& agreement, int32_t panel_colony_id) {
    const std::string line = AgreementText(agreement, panel_colony_id);
    if ((agreement.flags & kAgreementFailed) == 0) return line;
    char wrapped[kLineSize];
    FormatText(wrapped, sizeof(wrapped), GetString(StringKey("TRDP")), line.c_str());
    return wrapped;
}

std::string FormatShipmentLine(const Shipment& shipment) {
    char line[kLineSize];
    // The turns left come first here, then the name and the amount, unlike the agreement lines,
    // which start with the amount.
    FormatText(line, sizeof(line), GetString(StringKey("TR02")), shipment.turnsLeft,
               GoodsName(shipment.goods), shipment.amount);
    return line;
}

}  // namespace vantor
