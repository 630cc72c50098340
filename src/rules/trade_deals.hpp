// The deal rules of the trade agreements window: whether a drafted
// agreement is possible (CheckTradeDeal and its status codes), the mother
// country's prices, the travel time, the native conversion rules and what a
// draft may hold. They serve the window, the end-of-turn rules and the
// colony manager, and need no window.
#pragma once

#include <cstdint>
#include <string>

namespace vantor {

class Colony;
struct Shipment;
struct TradeAgreement;

// Status codes (shown as "TREa" + code).
constexpr uint8_t kDealPossible = 0;
constexpr uint8_t kDealUnknownType = 1;
constexpr uint8_t kDealNativeNation = 2;
constexpr uint8_t kDealNoSeaRoute = 3;
constexpr uint8_t kDealNoFriendlyVillage = 4;
constexpr uint8_t kDealNativeTradeDone = 5;
constexpr uint8_t kDealPartnerHasNoColony = 6;
constexpr uint8_t kDealNoRouteToPartner = 7;
constexpr uint8_t kDealPartnerIsSelf = 8;
constexpr uint8_t kDealNoPartnerColony = 9;
constexpr uint8_t kDealNoRouteToColony = 10;
constexpr uint8_t kDealSameColony = 11;
constexpr uint8_t kDealNegativeStock = 12;
constexpr uint8_t kDealNoFreeSlot = 14;
constexpr uint8_t kDealMotherRefuses = 15;
constexpr int kDealStatusCount = 16;

// Route values per travel turn.
constexpr int32_t kRouteUnitsPerTravelTurn = 1280;
// The largest amount a draft may name (its fields are 16-bit).
constexpr int32_t kMaxDealAmount = 32767;
// The spin boxes' own upper limit.
constexpr int32_t kDealSpinMaximum = 10000;

// Writes the status code and the travel time in turns into the agreement
// (no other field changes); 0.
int CheckTradeDeal(int player, TradeAgreement* agreement, Colony* colony);
// max(route / 1280, 1).
int32_t TravelTurns(int32_t route);
// The mother country's unit price for the player: buying 10 (30 for
// Goods); selling by the abilities 9, 11 and 13 held.
int32_t GetEuropePriceFor(int player, bool buy, int goods);
// The same for the player this machine acts for.
int32_t GetEuropePrice(bool buy, int goods);
// The amount of the given goods that trades for 100 of the received goods
// (load weights: Gold a tenth, Goods three, the others one).
int32_t GetConversionRate(int given, int received);
// The amount of the given goods needed for n of the received goods,
// rounded up; 0 for n of 0 or less.
int32_t ConvertCommodityAmount(int given, int received, int32_t n);
// Friendly villages x 30 for Gold, x 3 for the other goods; 0 without a
// colony or for goods outside 0..4.
int32_t GetNativeTradeCapacity(Colony* colony, int goods);
// What amount of the given goods (-1: the colony's whole stock of it)
// yields of the received goods, bounded by the capacity.
int32_t GetNativeTradeYield(Colony* colony, int given, int32_t amount, int received);
// a and b differ and a's relation level toward b is above 3.
bool CanTradeWithPlayer(int a, int b);
// The first colony of the partner in thing-list order is its capital; the
// first colony of a player is in first_colony.hpp.

// For tests: the relation levels the rules read in place of the
// diplomacy's (null restores the diplomacy's).
void SetTradeRelationLevelsForTest(int (*relation)(int, int), int (*mother)(int));

// --- drafts ---

// What a draft may hold once its limits are applied: the largest amount,
// the part size proposals are cut into (-1 for the agreements between
// players), the amount's lower limit, and whether it may be proposed.
struct DealLimits {
    int32_t largest = 0;
    int32_t chunk = -1;
    int32_t smallest = 1;
    bool proposable = false;
    std::string info;    // "TRD1" .. "TRD3", when the status is 0
    std::string status;  // "TREa" + status, when it is not
};
// Checks the draft (CheckTradeDeal), applies the limits to its amount and
// fills the amount received (kinds 0 to 2). The largest amount keeps every
// 16-bit field of the agreement in range: amount x price for the mother
// country, the amount received of a conversion.
DealLimits RefreshDealDraft(int player, TradeAgreement* draft, Colony* colony);
// Proposes the draft for the player: kinds 0, 1, 2 and 6 in parts of at
// most chunk each (the amount received shared in proportion, the remainder
// last), the others whole; the partner colony is dropped for kinds other
// than 6. Nothing for an amount below 1, or a chunk below 1 for a kind that
// is cut. The number of agreements proposed.
int ProposeDealInParts(int player, const TradeAgreement& draft, int32_t chunk);

// --- texts ---

// "TRDa" + kind for kinds 0..6, else empty.
std::string GetDealKindName(int kind);
// "TREa" + status for codes 0..15, else empty.
std::string GetDealStatusText(int status);
// The agreement's line in the agreements window, seen from the colony in
// the panel; "TRDP" wraps the line of a failed agreement.
std::string FormatAgreementLine(const TradeAgreement& agreement, int32_t panel_colony_id);
// The line of a shipment on its way: "TR02" (turns left, goods, amount).
std::string FormatShipmentLine(const Shipment& shipment);

}  // namespace vantor
