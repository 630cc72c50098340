/*
 * Tests the buddy pool through its public calls and its test-only probes: the order a request
 * takes, splitting and merging, refused frees, shutdown with a block in use, and fatal exhaustion.
 * The fixture sets up a pool for each of its tests and records the pool's base address, so block
 * pointers can be turned into offsets. Fixed scenarios check exact addresses and free counts, then
 * a seeded random run checks the same rules against its own record of live blocks. Anomalies are
 * measured as differences of AnomalyCount, so earlier counts do not matter.
 */
#include "base/pool.hpp"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <iterator>
#include <map>
#include <random>
#include <utility>
#include <vector>

#include "base/guard.hpp"

namespace vantor {
namespace {

// Free-block counts of every order and the free percentage: what a refused
// free must leave unchanged.
std::vector<int> Snapshot() {
    // Holds 15 counts, for orders 4 to 18, and then the percentage. It shows how many blocks are
    // free, not which ones.
    std::vector<int> counts;
    for (int order = kPoolMinOrder; order <= kPoolMaxOrder; ++order) {
        counts.push_back(PoolFreeBlockCount(order));
    }
    counts.push_back(PoolFreePercent());
    return counts;
}

class PoolTest : public testing::Test {
  protected:
    void SetUp() override {
        PoolInit();
        ASSERT_TRUE(PoolCheckInvariants());
        // 262142 + 2 is exactly 2^18, so this request takes the whole pool and its address is the
        // pool's base. After the free, start_ serves only as a base for offsets, not as an owned
        // block.
        start_ = static_cast<unsigned char*>(PoolAlloc(kPoolSize - 2));
        PoolFree(start_);
    }
    void TearDown() override {
        EXPECT_TRUE(PoolCheckInvariants());
        PoolShutdown();
        // PoolCheckInvariants must also return true when no pool exists.
        EXPECT_TRUE(PoolCheckInvariants());
    }
    unsigned char* start_ = nullptr;
};

TEST(PoolOrderTest, SmallestBlockWithTwoBytesToSpare) {
    // The sizes lie around the limits 2^k - 2: 14 + 2 fits 16 bytes, while 15 + 2 needs 32. 262143
    // + 2 exceeds 2^18 and gives 19, one above kPoolMaxOrder. SIZE_MAX must give 19 too, although
    // SIZE_MAX + 2 would wrap round to 1.
    const std::pair<size_t, int> cases[] = {
        {0, 4},   {1, 4},       {14, 4},      {15, 5},      {30, 5},      {31, 6},       {126, 7},
        {127, 8}, {131070, 17}, {131071, 18}, {262142, 18}, {262143, 19}, {SIZE_MAX, 19}};
    for (const auto& [size, order] : cases)
        EXPECT_EQ(PoolOrderFor(size), order) << size;
}

TEST_F(PoolTest, RequestTakesTheSmallestFittingBlock) {
    void* a = PoolAlloc(14);
    void* b = PoolAlloc(15);
    EXPECT_EQ(PoolBlockOrder(a), 4);
    EXPECT_EQ(PoolBlockOrder(b), 5);
    PoolFree(a);
    PoolFree(b);
    EXPECT_EQ(PoolFreePercent(), 100);
}

TEST_F(PoolTest, SmallestRequestSplitsDownAndMergesBack) {
    unsigned char* block = static_cast<unsigned char*>(PoolAlloc(1));
    EXPECT_EQ(block, start_);  // the lowest part of every split is kept
    // One byte needs order 4, so the order-18 block is halved 14 times and each split leaves its
    // upper half free: one block of each order from 4 to 17.
    for (int order = kPoolMinOrder; order < kPoolMaxOrder; ++order) {
        EXPECT_EQ(PoolFreeBlockCount(order), 1) << order;
    }
    EXPECT_EQ(PoolFreeBlockCount(kPoolMaxOrder), 0);
    // 262128 of 262144 bytes are free, 99.99 percent, which integer division cuts to 99.
    EXPECT_EQ(PoolFreePercent(), 99);
    EXPECT_TRUE(PoolCheckInvariants());
    // At each order the freed block finds its buddy free, so this single call merges 14 times,
    // back up to order 18.
    PoolFree(block);
    for (int order = kPoolMinOrder; order < kPoolMaxOrder; ++order) {
        EXPECT_EQ(PoolFreeBlockCount(order), 0) << order;
    }
    EXPECT_EQ(PoolFreeBlockCount(kPoolMaxOrder), 1);
    EXPECT_EQ(PoolFreePercent(), 100);
}

TEST_F(PoolTest, LargestRequestTakesTheWholePool) {
    void* block = PoolAlloc(262142);
    EXPECT_EQ(block, start_);
    EXPECT_EQ(PoolBlockOrder(block), kPoolMaxOrder);
    EXPECT_EQ(PoolFreePercent(), 0);
    // The user gets every byte of it.
    std::memset(block, 0x5C, kPoolSize);
    // The fill has overwritten every byte of the block, so this free works only because flags and
    // orders are kept outside it.
    PoolFree(block);
    EXPECT_EQ(PoolFreePercent(), 100);
}

TEST_F(PoolTest, FreeBlocksStayApartWhileTheirBuddyIsSplit) {
    void* a = PoolAlloc(14);  // offset 0
    void* b = PoolAlloc(14);  // offset 16, a's buddy
    void* c = PoolAlloc(30);  // offset 32
    EXPECT_EQ(static_cast<unsigned char*>(b), start_ + 16);
    EXPECT_EQ(static_cast<unsigned char*>(c), start_ + 32);
    PoolFree(c);
    // c's buddy (offsets 0..31) is split and in use: c stays an order-5 block.
    EXPECT_EQ(PoolFreeBlockCount(5), 1);
    // a's buddy b is still in use, so a stays a separate order-4 block.
    PoolFree(a);
    EXPECT_EQ(PoolFreeBlockCount(4), 1);
    EXPECT_TRUE(PoolCheckInvariants());
    // This starts a chain: a and b become offsets 0..31, c joins them to make 0..63, and the free
    // upper halves carry the merge up to order 18.
    PoolFree(b);
    EXPECT_EQ(PoolFreeBlockCount(4), 0);
    EXPECT_EQ(PoolFreeBlockCount(5), 0);
    EXPECT_EQ(PoolFreeBlockCount(kPoolMaxOrder), 1);
}

TEST_F(PoolTest, RefusedFreesCountOneAnomalyAndChangeNothing) {
    unsigned char* block = static_cast<unsigned char*>(PoolAlloc(20));  // order 5 at offset 0
    unsigned char* other = static_cast<unsigned char*>(PoolAlloc(20));  // order 5 at offset 32
    PoolFree(other);
    static char outside[32];
    // Two entries are starts of free blocks: other, which stays at order 5 because its buddy is in
    // use, and offset 131072, the free order-17 half. block + 16 is a multiple of 16, so alignment
    // alone cannot rule it out.
    const struct {
        const char* what;
        const void* pointer;
    } cases[] = {
        {"already free", other},
        {"null", nullptr},
        {"outside the pool", outside},
        {"just past the pool", start_ + kPoolSize},
        {"just before the pool", start_ - 16},
        {"odd", block + 1},
        {"inside a block", block + 16},
        {"start of a free block", start_ + kPoolSize / 2},
    };
    for (const auto& c : cases) {
        const std::vector<int> before_state = Snapshot();
        const uint32_t before = AnomalyCount;
        PoolFree(const_cast<void*>(c.pointer));
        EXPECT_EQ(AnomalyCount - before, 1u) << c.what;
        EXPECT_EQ(Snapshot(), before_state) << c.what;
        EXPECT_TRUE(PoolCheckInvariants()) << c.what;
    }
    // The refused pointers into this block must not have harmed it: it keeps its order and can
    // still be freed.
    EXPECT_EQ(PoolBlockOrder(block), 5);
    PoolFree(block);
    EXPECT_EQ(PoolFreePercent(), 100);
}

TEST_F(PoolTest, ShutdownCountsABusyPoolAndRestarts) {
    // Left in use on purpose, so that the pool is not wholly free at shutdown.
    PoolAlloc(100);
    uint32_t before = AnomalyCount;
    PoolShutdown();
    EXPECT_EQ(AnomalyCount - before, 1u);
    EXPECT_EQ(IsPoolBlock(start_), 0);
    EXPECT_EQ(PoolFreePercent(), 0);
    before = AnomalyCount;
    PoolShutdown();  // a second stop does nothing
    EXPECT_EQ(AnomalyCount, before);
    // The new pool may lie at another address, so start_ must not be used as its base from here
    // on. TearDown shuts this pool down.
    PoolInit();
    EXPECT_EQ(PoolFreePercent(), 100);
    EXPECT_EQ(PoolFreeBlockCount(kPoolMaxOrder), 1);
}

// Thousands of random requests and releases: after every step the pool's
// bookkeeping is whole, live blocks are aligned to their size, never overlap
// and keep what their owner wrote; at the end everything merges back.
TEST_F(PoolTest, RandomisedRunKeepsEveryInvariant) {
    // The fixed seed repeats the engine's raw values in every run; the distributions may turn them
    // into different sizes on another standard library.
    std::mt19937 random(20240611u);
    // size is the number of bytes asked for, and only those are filled and checked; spans records
    // the whole block.
    struct Live {
        unsigned char* block;
        size_t size;
        unsigned char fill;
    };
    std::vector<Live> live;
    std::map<size_t, size_t> spans;  // pool offset -> end offset of live blocks

    auto release = [&](size_t index) {
        // A copy, because the slot in live is overwritten by the last entry before the block is
        // freed.
        const Live item = live[index];
        for (size_t i = 0; i < item.size; ++i) {
            ASSERT_EQ(item.block[i], item.fill) << "block at " << item.block - start_;
        }
        spans.erase(static_cast<size_t>(item.block - start_));
        live[index] = live.back();
        live.pop_back();
        PoolFree(item.block);
    };

    const int kSteps = 6000;
    for (int step = 0; step < kSteps; ++step) {
        // Sizes spread over all orders, most of them small.
        const int scale = std::uniform_int_distribution<int>(0, 15)(random);
        // The largest request is 32768 + 8 bytes, which needs order 16; 0 is possible and still
        // takes a 16-byte block.
        const size_t size =
            std::uniform_int_distribution<size_t>(0, (size_t{1} << scale) + 8)(random);
        const int order = PoolOrderFor(size);
        // A request can be served only if a block of its order or a larger one is free. Without
        // this test a full pool would end the process through FatalError.
        bool room = false;
        for (int j = order; j <= kPoolMaxOrder; ++j)
            room = room || PoolFreeBlockCount(j) > 0;
        // Requests are slightly favoured, so the pool tends to fill up; when there is no room, the
        // step releases a block instead.
        const bool allocate = room && (live.empty() || random() % 100 < 55);
        if (allocate) {
            unsigned char* block = static_cast<unsigned char*>(PoolAlloc(size));
            ASSERT_EQ(PoolBlockOrder(block), order);
            const size_t offset = static_cast<size_t>(block - start_);
            const size_t bytes = size_t{1} << order;
            ASSERT_EQ(offset % bytes, 0u);
            ASSERT_EQ(reinterpret_cast<uintptr_t>(block) % (bytes < 4096 ? bytes : 4096), 0u);
            ASSERT_LE(offset + bytes, kPoolSize);
            // No overlap with the neighbours on either side.
            const auto after = spans.lower_bound(offset);
            // spans is sorted and free of overlaps, so the two neighbours are enough. A 32-byte
            // block at 64 needs the next start at 96 or later and the previous end at 64 or
            // earlier. An entry at the same offset is found as after and fails the first check.
            if (after != spans.end()) {
                ASSERT_GE(after->first, offset + bytes);
            }
            if (after != spans.begin()) {
                ASSERT_LE(std::prev(after)->second, offset);
            }
            spans[offset] = offset + bytes;
            const unsigned char fill = static_cast<unsigned char>(random());
            std::memset(block, fill, size);
            live.push_back({block, size, fill});
        } else if (!live.empty()) {
            release(random() % live.size());
            // A failed ASSERT inside release leaves only the lambda, so the test has to stop
            // itself here.
            if (HasFatalFailure()) return;
        }
        ASSERT_TRUE(PoolCheckInvariants()) << "step " << step;
    }
    EXPECT_GT(live.size(), 0u);
    while (!live.empty()) {
        release(random() % live.size());
        if (HasFatalFailure()) return;
        ASSERT_TRUE(PoolCheckInvariants());
    }
    EXPECT_EQ(PoolFreeBlockCount(kPoolMaxOrder), 1);
    EXPECT_EQ(PoolFreePercent(), 100);
}

TEST(PoolDeathTest, ExhaustionIsFatal) {
    // In this style the child process runs the test binary afresh, and each statement sets up its
    // own pool.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // FatalError prints on standard output; the death test reads standard
    // error.
    EXPECT_EXIT(
        {
            std::fflush(stdout);
            stdout = stderr;
            PoolInit();
            PoolAlloc(262142);
            PoolAlloc(1);
        },
        testing::ExitedWithCode(4), "ERROR 4:Out of Pool Space");
    // Here the pool is empty but the request exceeds even the whole of it; above, the only block
    // was already taken.
    EXPECT_EXIT(
        {
            std::fflush(stdout);
            stdout = stderr;
            PoolInit();
            PoolAlloc(262143);
        },
        testing::ExitedWithCode(4), "ERROR 4:Out of Pool Space");
}

}  // namespace
}  // namespace vantor
