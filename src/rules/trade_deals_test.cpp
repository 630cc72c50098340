/*
 * Runs the trade deal rules against a small map with two colonies of player 0, one of player 1 and
 * a native village. The checks write their result into the draft they are given, so the tests
 * build a draft, pass it through CheckTradeDeal or RefreshDealDraft and read its fields back.
 * Proposals are followed further, into the agreement table, the colony's stock and the command
 * queue. Players, relation levels, attitudes and stocks are state shared by the cases of one test,
 * so a case that changes them has to put them back or start from a reset.
 */
#include "rules/trade_deals.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "base/guard.hpp"
#include "objects/building.hpp"
#include "objects/command_queue.hpp"
#include "objects/current_player.hpp"
#include "objects/thing.hpp"
#include "objects/type_tables.hpp"
#include "rules/first_colony.hpp"
#include "rules/trade_agreements.hpp"
#include "rules/trade_test_support.hpp"

namespace vantor {
namespace {

// Fixture whose distances and stocks are baked into the expected numbers: home_ and second_ lie 50
// tiles apart, which at 64 units a tile is the 3200 unit route the travel test counts on.
class TradeDealsTest : public TradeTest {
  protected:
    // The last test expects home_, not second_, as player 0's first colony, so the order in which
    // the two are added matters.
    void SetUp() override {
        TradeTest::SetUp();
        PaintMap();
        home_ = AddColony(0, 10, 10, {1000, 100, 100, 100, 100});
        second_ = AddColony(0, 10, 60, {500, 50, 50, 50, 50});
        other_ = AddColony(1, 30, 10, {700, 70, 70, 70, 70});
        village_ = AddVillage(12, 12);
        std::strcpy(home_->name, "Nor");
        std::strcpy(second_->name, "Sur");
    }

    // A dock of the colony on the sea tile.
    void AddDock(Colony* colony, int tile_x, int tile_y, int level = 1) {
        // The building is tied to the colony by id, not by place, so it can stand on a sea tile
        // far from the colony. Positions are in map units, hence the factor on the tile numbers.
        auto* dock = Make<Building>(kKindBuilding, colony->owner, tile_x * kTileUnits,
                                    tile_y * kTileUnits, colony->GetId());
        dock->buildingType = 1;
        dock->level = static_cast<uint8_t>(level);
    }

    // Fills both partner fields whatever the type, so a test overrides just the field it is about.
    // The received side starts as Crops with amount 0, which lets a test see when RefreshDealDraft
    // replaces either.
    TradeAgreement Draft(uint8_t type, int16_t amount = 7, uint8_t goods = kMetal) {
        TradeAgreement a;
        a.type = type;
        a.player = 0;
        a.colonyId = home_->GetId();
        a.partnerPlayer = 1;
        a.partnerColonyId = second_->GetId();
        a.amount = amount;
        a.goods = goods;
        a.forGoods = kCrops;
        a.forAmount = 0;
        return a;
    }

    // The colony the drafts start from, and the one passed to the checks.
    Colony* home_ = nullptr;
    // Same owner as home_ and reachable over land, so it is a valid partner for a supply.
    Colony* second_ = nullptr;
    // Belongs to player 1: it makes that player a partner with a colony, and serves as the foreign
    // colony a supply must reject.
    Colony* other_ = nullptr;
    NativeVillage* village_ = nullptr;
};

// Ability 9 lifts the selling price one step from whatever 11 or 13 gives: 5 to 6, 6 to 8, 8 to
// 10. Ability 11 outranks 13, and holding both gives no more than 11 alone. Goods are not simply
// three times the others: 8 goes with 25, not 24.
TEST_F(TradeDealsTest, TheMotherCountrysPricesFollowTheAbilityKeys) {
    struct Case {
        std::vector<int> keys;
        int32_t other;
        int32_t goods;
    };
    const Case cases[] = {
        {{11, 9}, 10, 30}, {{11}, 8, 25}, {{13, 9}, 8, 25},  {{13}, 6, 18},
        {{9}, 6, 18},      {{}, 5, 15},   {{13, 11}, 8, 25}, {{4, 7}, 5, 15},
    };
    for (const Case& c : cases) {
        // Abilities set for the previous case would otherwise still count in this one's price.
        ResetPlayers();
        SetPlayerName(0, "Ada");
        // The loop index is the ability's slot and the key is what the price rule looks for, so
        // {11, 9} fills slots 0 and 1.
        for (size_t i = 0; i < c.keys.size(); ++i)
            SetPlayerAbility(0, static_cast<int>(i), c.keys[i], 1);
        EXPECT_EQ(GetEuropePriceFor(0, false, kMetal), c.other) << c.keys.size();
        EXPECT_EQ(GetEuropePriceFor(0, false, kGoods), c.goods) << c.keys.size();
        // Asserted for every key set to show that abilities move the selling price but not the
        // buying price.
        EXPECT_EQ(GetEuropePriceFor(0, true, kCrops), 10);
        EXPECT_EQ(GetEuropePriceFor(0, true, kGoods), 30);
    }
    SetCurrentPlayer(0);
    EXPECT_EQ(GetEuropePrice(true, kGoods), 30);
    // The counter is compared with its earlier value because it is global. Goods 5 lies just past
    // the valid range 0..4 and must give price 0 and exactly one anomaly.
    const uint32_t anomalies = AnomalyCount;
    EXPECT_EQ(GetEuropePriceFor(0, true, 5), 0);
    EXPECT_EQ(AnomalyCount, anomalies + 1);
}

// The division drops the remainder: 2559 / 1280 is 1 and 3839 / 1280 is 2. Route 0 would give 0
// turns and is raised to 1.
TEST_F(TradeDealsTest, TravelTurnsAreOneBelow2560) {
    EXPECT_EQ(TravelTurns(0), 1);
    EXPECT_EQ(TravelTurns(2559), 1);
    EXPECT_EQ(TravelTurns(2560), 2);
    EXPECT_EQ(TravelTurns(3839), 2);
    EXPECT_EQ(TravelTurns(3840), 3);
}

// Covers the defined codes except kDealNoFreeSlot, which needs an agreement already in the table
// and has its own test below.
TEST_F(TradeDealsTest, EachStatusCodeHasItsCase) {
    Colony* island = AddColony(2, 110, 50, {0, 0, 0, 0, 0});  // in the sea: no route
    SetPlayerName(2, "Cy");
    // Owned by player 0, so a supply to it passes the ownership check and fails on the route
    // alone.
    Colony* island_own = AddColony(0, 112, 50, {0, 0, 0, 0, 0});
    SetCurrentPlayer(0);
    struct Case {
        const char* name;
        uint8_t status;
        std::function<void(TradeAgreement&)> draft;
        // Changes the shared world just before the check; the matching after must undo it, or
        // later cases would fail with this case's status.
        std::function<void()> before = [] {};
        std::function<void()> after = [] {};
    };
    TestRelations& relations = GetTestRelations();
    // Home has no dock here, so the first two mother country cases also fix precedence: a native
    // nation and a refusing mother country are each reported ahead of the missing sea route. For
    // villages, attitude 119 is too low to be friendly while 150 is enough.
    const Case cases[] = {
        {"an unknown kind", kDealUnknownType, [](TradeAgreement& a) { a.type = 9; }},
        {"a native nation and the mother country", kDealNativeNation,
         [](TradeAgreement& a) { a.type = tradeMotherBuy; },
         [] { SetPlayerNationType(0, kNativeNationType); }, [] { SetPlayerNationType(0, 1); }},
        {"the mother country at level 2", kDealMotherRefuses,
         [](TradeAgreement& a) { a.type = tradeMotherSell; }, [&] { relations.mother[0] = 2; },
         [&] { relations.mother[0] = 5; }},
        {"no sea route to the mother country", kDealNoSeaRoute,
         [](TradeAgreement& a) { a.type = tradeMotherSell; }},
        {"no friendly village", kDealNoFriendlyVillage,
         [](TradeAgreement& a) { a.type = tradeNativeTrade; }, [&] { village_->attitude[0] = 119; },
         [&] { village_->attitude[0] = 150; }},
        {"a conversion already made", kDealNativeTradeDone,
         [](TradeAgreement& a) { a.type = tradeNativeTrade; }, [&] { home_->SetFlag80(1); },
         [&] { home_->SetFlag80(0); }},
        {"a negative stock", kDealNegativeStock,
         [](TradeAgreement& a) { a.type = tradeNativeTrade; },
         [&] { home_->GetStore()->amounts[kWoods] = -1; },
         [&] { home_->GetStore()->amounts[kWoods] = 100; }},
        {"a conversion", kDealPossible, [](TradeAgreement& a) { a.type = tradeNativeTrade; }},
        {"a partner without colony", kDealPartnerHasNoColony,
         [](TradeAgreement& a) {
             a.type = tradeTributeGive;
             // Player 3 has no colony on this map, while players 1 and 2 do.
             a.partnerPlayer = 3;
         }},
        {"the partner itself", kDealPartnerIsSelf,
         [](TradeAgreement& a) {
             a.type = tradeTributeDemand;
             a.partnerPlayer = 0;
         }},
        {"no route to the partner", kDealNoRouteToPartner,
         [](TradeAgreement& a) {
             a.type = tradeTributeBarter;
             // Player 2's single colony is the island, so the partner has a colony but no route
             // leads to it.
             a.partnerPlayer = 2;
         }},
        {"a gift over land", kDealPossible, [](TradeAgreement& a) { a.type = tradeTributeGive; }},
        {"a missing partner colony", kDealNoPartnerColony,
         [](TradeAgreement& a) {
             a.type = tradeInternal;
             a.partnerColonyId = 12345;
         }},
        {"another player's colony", kDealNoPartnerColony,
         [&](TradeAgreement& a) {
             a.type = tradeInternal;
             // This colony exists, yet gets the same code as a missing one because its owner is
             // not the player.
             a.partnerColonyId = other_->GetId();
         }},
        {"the colony itself", kDealSameColony,
         [](TradeAgreement& a) {
             a.type = tradeInternal;
             a.partnerColonyId = a.colonyId;
         }},
        {"no route to the colony", kDealNoRouteToColony,
         [&](TradeAgreement& a) {
             a.type = tradeInternal;
             a.partnerColonyId = island_own->GetId();
         }},
        {"a supply over land", kDealPossible, [](TradeAgreement& a) { a.type = tradeInternal; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TradeAgreement a = Draft(tradeMotherBuy);
        c.draft(a);
        c.before();
        // Impossible starting values, so a check that leaves turns or status unwritten cannot pass
        // by accident.
        a.turns = 99;
        a.status = 99;
        const TradeAgreement kept = a;
        CheckTradeDeal(0, &a, home_);
        // Runs before the expectations; the result is already held in the draft, so restoring the
        // world does not affect it.
        c.after();
        EXPECT_EQ(a.status, c.status);
        // Refused deals must overwrite the 99 with 0. A conversion is possible but also gets 0
        // turns, since it involves no journey.
        EXPECT_EQ(a.turns != 0, c.status == kDealPossible && a.type != tradeNativeTrade);
        EXPECT_EQ(a.amount, kept.amount);
        EXPECT_EQ(a.partnerColonyId, kept.partnerColonyId);
        EXPECT_EQ(a.flags, kept.flags);
    }
    (void)island;
}

TEST_F(TradeDealsTest, TheTravelTimeComesFromTheRoute) {
    SetCurrentPlayer(0);
    // Land from the home colony to the second, 50 tiles: 3200 units.
    TradeAgreement supply = Draft(tradeInternal);
    CheckTradeDeal(0, &supply, home_);
    EXPECT_EQ(supply.status, kDealPossible);
    // 3200 / 1280 is 2.5, cut to 2 turns.
    EXPECT_EQ(supply.turns, 2);
    // By sea to the start position 50 tiles from the dock: 3200 units.
    AddDock(home_, 100, 10);
    // The sea route ends at the player's start position: from tile 100 to tile 150 is again 50
    // tiles.
    SetPlayerStartPosition(0, 150 * kTileUnits, 10 * kTileUnits);
    TradeAgreement sale = Draft(tradeMotherSell);
    CheckTradeDeal(0, &sale, home_);
    EXPECT_EQ(sale.status, kDealPossible);
    EXPECT_EQ(sale.turns, 2);
    // No colony: no route.
    CheckTradeDeal(0, &sale, nullptr);
    // The draft still held status 0 from the sale above, so this also shows that a repeated check
    // replaces an old result.
    EXPECT_EQ(sale.status, kDealNoSeaRoute);
}

// One standing supply is enough to fill second_. It runs the other way, from second_ to home_, so
// a colony's slots are used by the agreements it sends as well.
TEST_F(TradeDealsTest, AFullPartnerColonyHasNoSlotForASupply) {
    TradeAgreement taken = Draft(tradeInternal, 5, kWoods);
    taken.id = 9;
    taken.flags = kAgreementStanding;
    taken.colonyId = second_->GetId();
    taken.partnerColonyId = home_->GetId();
    // Goes straight into the table, without a proposal or a command.
    AgreementTable::Add(taken);
    TradeAgreement a = Draft(tradeInternal);
    a.colonyId = home_->GetId();
    a.partnerColonyId = second_->GetId();
    CheckTradeDeal(0, &a, home_);
    EXPECT_EQ(a.status, kDealNoFreeSlot);
}

// The rate is 100 x received weight / given weight, cut to a whole number. Goods for Metal is 100
// / 3, so 33; Gold for Goods is 300 / 0.1, so 3000.
TEST_F(TradeDealsTest, ConversionsWeighGoodsByLoad) {
    struct Rate {
        int given;
        int received;
        int32_t rate;
    };
    for (const Rate& r :
         {Rate{kMetal, kCrops, 100}, Rate{kGold, kCrops, 1000}, Rate{kCrops, kGold, 10},
          Rate{kGold, kGoods, 3000}, Rate{kMetal, kGoods, 300}, Rate{kGoods, kMetal, 33},
          Rate{kGoods, kGold, 3}, Rate{kGold, kGold, 100}}) {
        EXPECT_EQ(GetConversionRate(r.given, r.received), r.rate) << r.given << " " << r.received;
    }
    // Rounding up means the giver never pays too little: 4 Metal cost 4 / 3 Goods, so 2, and 25
    // Gold cost 2.5 Metal, so 3.
    struct Amount {
        int given;
        int received;
        int32_t n;
        int32_t needed;
    };
    for (const Amount& a :
         {Amount{kGoods, kMetal, 4, 2}, Amount{kMetal, kGold, 25, 3}, Amount{kMetal, kCrops, 7, 7},
          Amount{kGold, kCrops, 3, 30}, Amount{kCrops, kGoods, 2, 6}, Amount{kGoods, kGold, 10, 1},
          Amount{kMetal, kCrops, 0, 0}, Amount{kMetal, kCrops, -4, 0}}) {
        EXPECT_EQ(ConvertCommodityAmount(a.given, a.received, a.n), a.needed)
            << a.given << " " << a.received << " " << a.n;
    }
}

TEST_F(TradeDealsTest, TheVillagesBoundWhatAConversionYields) {
    for (int i = 0; i < 3; ++i) {
        AddVillage(8 + i, 8);
        game_->SetTileExplored(0, 8 + i, 8);
    }
    game_->SetTileExplored(0, 12, 12);
    // The capacities below rest on exactly four villages (4 x 30 and 4 x 3), so a different count
    // stops the test here.
    ASSERT_EQ(home_->CountFriendlyVillages(), 4);
    EXPECT_EQ(GetNativeTradeCapacity(home_, kGold), 120);
    EXPECT_EQ(GetNativeTradeCapacity(home_, kCrops), 12);
    EXPECT_EQ(GetNativeTradeCapacity(nullptr, kCrops), 0);
    struct Case {
        int given;
        int32_t amount;
        int received;
        int32_t yield;
    };
    // The capacity of 12 cuts both 50 Metal and the whole stock of 100 (amount -1). The yield
    // rounds up: 7 Metal are worth 7 / 3 Goods and give 3.
    const Case cases[] = {
        {kMetal, 5, kCrops, 5},   {kGold, 100, kCrops, 10}, {kMetal, 50, kCrops, 12},
        {kCrops, 3, kGold, 30},   {kGoods, 2, kMetal, 6},   {kMetal, 7, kGoods, 3},
        {kMetal, -1, kCrops, 12}, {kMetal, 0, kCrops, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(GetNativeTradeYield(home_, c.given, c.amount, c.received), c.yield)
            << c.given << " " << c.amount << " " << c.received;
    }
}

TEST_F(TradeDealsTest, PlayersTradeAboveLevelThree) {
    TestRelations& relations = GetTestRelations();
    relations.levels[0][1] = 3;
    EXPECT_FALSE(CanTradeWithPlayer(0, 1));
    relations.levels[0][1] = 4;
    EXPECT_TRUE(CanTradeWithPlayer(0, 1));
    // Even the highest level used here does not let a player trade with itself.
    relations.levels[0][0] = 8;
    EXPECT_FALSE(CanTradeWithPlayer(0, 0));
    relations.levels[1][0] = -1;
    EXPECT_FALSE(CanTradeWithPlayer(1, 0));
}

TEST_F(TradeDealsTest, ADraftShowsWhatItCostsAndYields) {
    AddDock(home_, 100, 10);
    SetCurrentPlayer(0);
    // 20 tiles from the dock, 1280 units, which gives the single turn shown after the price in
    // "TRD1(30|1)".
    SetPlayerStartPosition(0, 120 * kTileUnits, 10 * kTileUnits);
    // Buying 7 Goods: 210 Gold paid.
    TradeAgreement buy = Draft(tradeMotherBuy, 7, kGoods);
    DealLimits limits = RefreshDealDraft(0, &buy, home_);
    EXPECT_EQ(buy.status, kDealPossible);
    // The draft came in asking for Crops; refreshing a purchase sets the other side to Gold, the
    // payment.
    EXPECT_EQ(buy.forGoods, kGold);
    EXPECT_EQ(buy.forAmount, 210);
    EXPECT_EQ(limits.largest, 10);  // the trade amount limit of a level-1 colony
    EXPECT_EQ(limits.chunk, 10);
    EXPECT_EQ(limits.info, "TRD1(30|1)");
    EXPECT_TRUE(limits.proposable);
    // Selling 7 Metal without any of the ability keys: 35 Gold.
    TradeAgreement sell = Draft(tradeMotherSell, 7, kMetal);
    RefreshDealDraft(0, &sell, home_);
    EXPECT_EQ(sell.forAmount, 35);
    // Metal into Crops one to one; 100 Gold into 10 Crops.
    TradeAgreement convert = Draft(tradeNativeTrade, 3, kMetal);
    limits = RefreshDealDraft(0, &convert, home_);
    EXPECT_EQ(convert.forAmount, 3);
    // One friendly village yields at most 3 Crops, and at one to one that limits the Metal given
    // to 3, although 100 are in stock.
    EXPECT_EQ(limits.largest, 3);
    EXPECT_EQ(limits.info, "TRD2(3)");
    convert.goods = kGold;
    convert.amount = 100;
    home_->GetStore()->amounts[kGold] = 1000;
    limits = RefreshDealDraft(0, &convert, home_);
    // The limit is on the amount given: 3 Crops at 10 Gold each make 30, so the draft's 100 is cut
    // and its yield recomputed from 30.
    EXPECT_EQ(limits.largest, 30);  // three Crops' worth of Gold
    EXPECT_EQ(convert.amount, 30);
    EXPECT_EQ(convert.forAmount, 3);
    // Without a friendly village: the status text and nothing to propose.
    village_->attitude[0] = 0;
    limits = RefreshDealDraft(0, &convert, home_);
    EXPECT_EQ(convert.status, kDealNoFriendlyVillage);
    // The code is added to the letter a: status 4 gives e. Info and status texts exclude each
    // other.
    EXPECT_EQ(limits.status, "TREe");
    EXPECT_TRUE(limits.info.empty());
    EXPECT_FALSE(limits.proposable);
}

TEST_F(TradeDealsTest, ADraftsAmountStaysWithinItsLimitsAnd16Bits) {
    SetCurrentPlayer(0);
    // More than a 16-bit amount can hold, so the barter case shows the cap at 32767 rather than at
    // the stock.
    home_->GetStore()->amounts[kMetal] = 50000;
    struct Case {
        uint8_t type;
        int16_t amount;
        int32_t largest;
        int32_t chunk;
        int16_t kept;
    };
    // A demand stops at 10000 whatever the partner owns, here just 70 Metal. An amount of 0 is
    // raised to the lower limit 1, and a supply of 25 is cut to 10.
    const Case cases[] = {
        {tradeTributeBarter, 30000, 32767, -1, 30000},
        {tradeTributeDemand, 12000, 10000, -1, 10000},
        {tradeTributeGive, 0, 10, -1, 1},
        {tradeInternal, 25, 10, 10, 10},
    };
    for (const Case& c : cases) {
        TradeAgreement a = Draft(c.type, c.amount);
        const DealLimits limits = RefreshDealDraft(0, &a, home_);
        EXPECT_EQ(limits.largest, c.largest) << int{c.type};
        EXPECT_EQ(limits.chunk, c.chunk) << int{c.type};
        EXPECT_EQ(a.amount, c.kept) << int{c.type};
    }
    // An empty store: the amount may be 0, and nothing can be proposed.
    home_->GetStore()->amounts[kMetal] = 0;
    TradeAgreement a = Draft(tradeTributeGive, 5);
    const DealLimits limits = RefreshDealDraft(0, &a, home_);
    EXPECT_EQ(limits.largest, 0);
    // The lower limit drops from 1 to 0 with the largest amount, so the range stays valid instead
    // of forcing an amount of 1 that the store lacks.
    EXPECT_EQ(limits.smallest, 0);
    EXPECT_EQ(a.amount, 0);
    EXPECT_FALSE(limits.proposable);
}

// 25 in parts of 10 gives 10, 10 and 5. The 50 received follow in proportion, 50 x 10 / 25 = 20
// for a full part and the remaining 10 for the last.
TEST_F(TradeDealsTest, ADealIsProposedInPartsOfItsChunk) {
    TradeAgreement a = Draft(tradeInternal, 25, kWoods);
    a.forAmount = 50;
    a.turns = 1;
    EXPECT_EQ(ProposeDealInParts(0, a, 10), 3);
    ASSERT_EQ(AgreementTable::GetCount(), 3);
    const int16_t amounts[] = {10, 10, 5};
    const int16_t received[] = {20, 20, 10};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(AgreementAt(i).amount, amounts[i]);
        EXPECT_EQ(AgreementAt(i).forAmount, received[i]);
        EXPECT_EQ(AgreementAt(i).partnerColonyId, second_->GetId());
    }
    // Proposing already takes the goods from the store: 100 less all three parts.
    EXPECT_EQ(StockOf(home_->GetId())[kWoods], 75);
    // Nothing for an amount or a chunk below 1.
    AgreementTable::Clear();
    // Emptied so that the zero bytes checked below prove that the refused proposals queued no
    // command.
    ClearCommandQueue();
    a.amount = 0;
    EXPECT_EQ(ProposeDealInParts(0, a, 10), 0);
    a.amount = 5;
    EXPECT_EQ(ProposeDealInParts(0, a, 0), 0);
    EXPECT_EQ(ProposeDealInParts(0, a, -1), 0);
    EXPECT_EQ(GetCommandBytesUsed(), 0u);
    // Between players the deal goes whole, without a partner colony.
    TradeAgreement gift = Draft(tradeTributeGive, 25, kWoods);
    gift.turns = 1;
    // The chunk of -1 that stops a supply is accepted here, because a gift is not cut.
    EXPECT_EQ(ProposeDealInParts(0, gift, -1), 1);
    EXPECT_EQ(AgreementAt(0).amount, 25);
    // The draft named second_ as partner colony; for kinds other than a supply that is dropped to
    // -1.
    EXPECT_EQ(AgreementAt(0).partnerColonyId, -1);
}

TEST_F(TradeDealsTest, AgreementLinesNameTheirKindsAndParties) {
    struct Case {
        uint8_t type;
        uint8_t flags;
        // The colony whose panel shows the line. The same supply reads as outgoing to Sur from
        // home_ and as incoming from Nor at second_.
        int32_t panel;
        std::string line;
    };
    const int32_t home = home_->GetId();
    const Case cases[] = {
        {tradeMotherBuy, 0, home, "TRD8(7|Metal|4|Crops)"},
        {tradeMotherSell, 0, home, "TRD9(7|Metal|4|Crops)"},
        {tradeNativeTrade, 0, home, "TRDA(7|Metal|4|Crops)"},
        {tradeTributeGive, 0, home, "TRDM(7|Metal|Bo)"},
        {tradeTributeDemand, 0, home, "TRDN(7|Metal|Bo)"},
        {tradeTributeBarter, 0, home, "TRDO(7|Metal|4|Crops|Bo)"},
        {tradeInternal, 0, home, "TRDB(7|Metal|Sur)"},
        {tradeInternal, 0, second_->GetId(), "TRDC(7|Metal|Nor)"},
        {9, 0, home, "TRDD(|7|Metal|4|Crops)"},
        {tradeMotherSell, kAgreementFailed, home, "TRDP(TRD9(7|Metal|4|Crops))"},
    };
    // An unknown kind such as 9 still gets a line, with an empty kind name as its first argument.
    // A failed agreement keeps its usual line inside the TRDP text.
    for (const Case& c : cases) {
        TradeAgreement a = Draft(c.type);
        a.forAmount = 4;
        a.flags = c.flags;
        EXPECT_EQ(FormatAgreementLine(a, c.panel), c.line);
    }
    EXPECT_EQ(GetDealKindName(tradeInternal), "TRDg");
    EXPECT_EQ(GetDealKindName(7), "");
    EXPECT_EQ(GetDealStatusText(kDealMotherRefuses), "TREp");
    // 15 is the last code with a text, so 16 gives an empty string rather than a further letter.
    EXPECT_EQ(GetDealStatusText(16), "");
    Shipment shipment;
    shipment.turnsLeft = 2;
    shipment.goods = kWoods;
    shipment.amount = 30;
    EXPECT_EQ(FormatShipmentLine(shipment), "TR02(2|Woods|30)");
}

TEST_F(TradeDealsTest, TheFirstColonyIsTheFirstInTheThingList) {
    EXPECT_EQ(FindFirstColony(0), home_->GetId());
    EXPECT_EQ(FindFirstColony(1), other_->GetId());
    EXPECT_EQ(FindFirstColony(3), -1);
    // The natives' owner number works like a player's, with the village found as its first colony;
    // an owner without one gives -1.
    EXPECT_EQ(FindFirstColony(kOwnerNatives), village_->GetId());
}

}  // namespace
}  // namespace vantor
