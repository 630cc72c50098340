/*
 * Checks the load rule, the stock getters, destruction and the info record of a store. The load
 * and stock tests use plain local stores, while the tests that need registered things run on the
 * pool fixtures. Anomalies are measured as the difference of AnomalyCount around the calls, so
 * counts from earlier work do not matter.
 */
#include "objects/commodity_store.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

#include "base/guard.hpp"
#include "base/string_table.hpp"
#include "objects/game_data.hpp"
#include "objects/thing.hpp"
#include "objects/thing_pool.hpp"
#include "objects/thing_test_support.hpp"

namespace vantor {
namespace {

using CommodityStoreTest = ThingPoolTest;
using CommodityStoreInfoTest = GameDataThingTest;

// Relies on gold having index 0: the loop starts at 1 to leave it alone.
void Fill(CommodityStore& store, int32_t gold, int32_t others) {
    store.amounts[kGold] = gold;
    for (int i = 1; i < kStoreCommodities; ++i)
        store.amounts[i] = others;
}

// The negative rows pin division toward zero: -15 gives -6 / 10 = 0 and -25 gives -16 / 10 = -1.
// Gold 90 gives 99 / 10 = 9, where 95 already gives 10.
TEST(CommodityStoreLoadTest, GoldWeighsATenthRoundedUp) {
    const struct {
        int32_t gold;
        int32_t others;
        int32_t load;
    } cases[] = {
        {95, 10, 50}, {90, 10, 49}, {-5, 10, 40}, {1, 0, 1}, {0, 0, 0}, {-15, 0, 0}, {-25, 0, -1},
    };
    for (const auto& c : cases) {
        CommodityStore store;
        Fill(store, c.gold, c.others);
        EXPECT_EQ(store.GetOwnLoad(), c.load) << c.gold;
        EXPECT_EQ(store.GetTotalLoad(), c.load) << c.gold;
    }
}

// Four amounts at an int32 limit sum to about four times that limit, so each case reaches one of
// the two clamps. Gold 0 adds nothing to the negative case.
TEST(CommodityStoreLoadTest, LoadStaysInsideTheInt32Range) {
    CommodityStore store;
    Fill(store, std::numeric_limits<int32_t>::max(), std::numeric_limits<int32_t>::max());
    EXPECT_EQ(store.GetOwnLoad(), std::numeric_limits<int32_t>::max());
    Fill(store, 0, std::numeric_limits<int32_t>::min());
    EXPECT_EQ(store.GetOwnLoad(), std::numeric_limits<int32_t>::min());
}

TEST(CommodityStoreLoadTest, CapacityNeverFills) {
    CommodityStore store;
    EXPECT_EQ(store.GetCapacity(), 10000000);
}

// Every index holds a different value, so a getter that reads the wrong commodity shows up.
TEST(CommodityStoreStockTest, StockSlotsReadTheirCommodity) {
    CommodityStore store;
    for (int i = 0; i < kStoreCommodities; ++i)
        store.amounts[i] = 100 + i;
    EXPECT_EQ(store.GetGoldStock(), 100);
    EXPECT_EQ(store.GetMetalStock(), 101);
    EXPECT_EQ(store.GetGoodsStock(), 102);
    EXPECT_EQ(store.GetWoodsStock(), 103);
    EXPECT_EQ(store.GetCropsStock(), 104);  // index 4, though its slot sits between Metal and Woods
    for (int i = 0; i < kStoreCommodities; ++i)
        EXPECT_EQ(store.GetStock(i), 100 + i);
    const uint32_t before = AnomalyCount;
    // 5 and -1 lie just outside the valid range on either side, and each adds one anomaly.
    EXPECT_EQ(store.GetStock(5), 0);
    EXPECT_EQ(store.GetStock(-1), 0);
    EXPECT_EQ(AnomalyCount - before, 2u);
}

TEST(CommodityStoreStockTest, NameIsTheTypeName) {
    CommodityStore store;
    EXPECT_STREQ(store.GetName(), store.GetTypeName());
    EXPECT_STREQ(store.GetTypeName(), GetString(StringKey("Acml")));
}

TEST_F(CommodityStoreTest, DestroyUnregistersAndFreesTheSlot) {
    auto* store = Make<CommodityStore>(kKindStore);
    // The id and the slot count are taken before Destroy, because the store may not be touched
    // afterwards.
    const int32_t id = store->GetId();
    const int used = CountUsedThingSlots();
    EXPECT_EQ(store->Destroy(), 0);
    EXPECT_EQ(LookupThing(id), nullptr);
    EXPECT_EQ(GetThingCount(), 0);
    EXPECT_EQ(CountUsedThingSlots(), used - 1);
}

TEST_F(CommodityStoreTest, AScratchStoreIsNotDestroyed) {
    CommodityStore scratch;
    scratch.kind = kKindStore;
    const uint32_t before = AnomalyCount;
    EXPECT_EQ(scratch.Destroy(), -1);
    // At least one, because Destroy counts the failure itself and the test leaves room for a count
    // made while unregistering.
    EXPECT_GE(AnomalyCount - before, 1u);
}

TEST_F(CommodityStoreInfoTest, StoreInfoDescribesAStore) {
    auto* colony = Make<Colony>(kKindColony, 3, 500, 600);
    auto* store = Make<CommodityStore>(kKindStore, 3, 500, 600, colony->GetId());
    const int32_t amounts[] = {1000, -7, 40000, 0, 12};
    for (int i = 0; i < kStoreCommodities; ++i)
        store->amounts[i] = amounts[i];
    StoreInfo info;
    const uint32_t before = AnomalyCount;
    // A failed call would leave info at its defaults, so the test stops here instead of comparing
    // them.
    ASSERT_EQ(GetGameData()->GetStoreInfo(store->GetId(), &info), 0);
    EXPECT_EQ(AnomalyCount - before, 1u);  // 40000 does not fit 16 bits
    EXPECT_EQ(info.owner, 3);
    EXPECT_EQ(info.containerId, colony->GetId());
    EXPECT_EQ(info.x, 500);
    EXPECT_EQ(info.y, 600);
    const int16_t expected[] = {1000, -7, 32767, 0, 12};
    for (int i = 0; i < kStoreCommodities; ++i)
        EXPECT_EQ(info.amounts[i], expected[i]) << i;

    // The colony is registered but is no store, while -1 finds no thing at all; both must give the
    // same answer.
    EXPECT_EQ(GetGameData()->GetStoreInfo(colony->GetId(), &info), -1);
    EXPECT_EQ(GetGameData()->GetStoreInfo(-1, &info), -1);
}

}  // namespace
}  // namespace vantor
