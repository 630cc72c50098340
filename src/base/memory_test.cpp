/*
 * Drives the tagged allocator through its public calls and reads the result back from three
 * places: the allocation table's counts, the kind reported for a block, and the global
 * AnomalyCount. That counter is shared by the whole process, so the tests compare differences
 * against a value saved just before the step under test. Tests that depend on the table's contents
 * start with MemoryInit, which leaves one entry for the buddy pool, and end with MemoryShutdown.
 * Misuse that ends the program runs in a death test's child process, where the exit code and
 * message are matched.
 */
#include "base/memory.hpp"

#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

#include "base/guard.hpp"
#include "base/pool.hpp"

namespace vantor {
namespace {

bool AllZero(const void* block, size_t size) {
    const unsigned char* bytes = static_cast<const unsigned char*>(block);
    for (size_t i = 0; i < size; ++i) {
        if (bytes[i] != 0) return false;
    }
    return true;
}

// FatalError prints its message on standard output; a death test matches
// standard error, so the child sends its standard output there.
void OutputToStderr() {
    // Flushing first sends text already buffered to the old stream. The swap is never undone, so
    // this is called only inside death-test statements, whose process ends afterwards.
    std::fflush(stdout);
    stdout = stderr;
}

TEST(MemoryTest, BlocksAreZeroFilledAlignedAndOfTheRightKind) {
    // 4091 and 4092 straddle the heap limit: 4091 + 4 = 4095 is below 4096 and stays on the heap,
    // while 4092 + 4 = 4096 goes to the system.
    const size_t sizes[] = {1, 15, 16, 100, 4091, 4092, 10000, size_t{8} << 20};
    for (const size_t size : sizes) {
        for (int round = 0; round < 2; ++round) {
            // The second round gets memory the first one dirtied, where the
            // source reuses it.
            unsigned char* block = static_cast<unsigned char*>(AllocMem(size, 0));
            ASSERT_NE(block, nullptr) << size;
            EXPECT_EQ(reinterpret_cast<uintptr_t>(block) % 16, 0u) << size;
            EXPECT_TRUE(AllZero(block, size)) << size;
            EXPECT_EQ(LiveBlockKind(block), size < 4092 ? BlockKind::Heap : BlockKind::Large)
                << size;
            // Dirties the whole block so that the zero check of the next round fails if reused
            // memory is handed out uncleared.
            std::memset(block, 0xEE, size);
            EXPECT_EQ(FreeMem(block), 0);
            EXPECT_EQ(LiveBlockKind(block), BlockKind::Freed);
        }
    }
}

TEST(MemoryTest, NullAndZeroSizeDoNothing) {
    MemoryInit();
    const int used = AllocationTableUsed();
    const uint32_t before = AnomalyCount;
    EXPECT_EQ(AllocMem(0, 0), nullptr);
    // The 1 tells the caller that nothing was released; it is a normal result and, like the
    // zero-size request, leaves the table and the anomaly counter alone.
    EXPECT_EQ(FreeMem(nullptr), 1);
    EXPECT_EQ(AllocationTableUsed(), used);
    EXPECT_EQ(AnomalyCount, before);
    MemoryShutdown();
}

TEST(MemoryTest, FreedAddressHandedOutAgainCanBeFreed) {
    void* first = AllocMem(48, 0);
    ASSERT_EQ(FreeMem(first), 0);
    // The heap usually hands the same address out again at once; it is then
    // a live block, not a freed one.
    void* second = AllocMem(48, 0);
    EXPECT_EQ(LiveBlockKind(second), BlockKind::Heap);
    EXPECT_EQ(FreeMem(second), 0);
}

TEST(MemoryTest, TableOverflowIsCountedOnceAndBlockStillFreeable) {
    MemoryInit();
    ASSERT_EQ(AllocationTableUsed(), 1);  // the buddy pool
    std::vector<void*> blocks;
    // The pool holds one entry, so 99 recorded blocks fill the table. The loop ends only because
    // each allocation adds an entry.
    while (AllocationTableUsed() < kAllocationTableSize)
        blocks.push_back(AllocMem(32, 7));
    ASSERT_EQ(AllocationTableOverflows(), 0);

    uint32_t before = AnomalyCount;
    void* extra = AllocMem(32, 0);
    EXPECT_EQ(AnomalyCount - before, 1u);
    EXPECT_EQ(AllocationTableOverflows(), 1);
    EXPECT_EQ(AllocationTableUsed(), kAllocationTableSize);

    before = AnomalyCount;
    // The extra block was never recorded, so releasing it must not take away another block's
    // entry: the table stays at 100.
    EXPECT_EQ(FreeMem(extra), 0);
    EXPECT_EQ(AllocationTableUsed(), kAllocationTableSize);
    // Freeing a recorded block makes room again.
    EXPECT_EQ(FreeMem(blocks.back()), 0);
    blocks.pop_back();
    EXPECT_EQ(AllocationTableUsed(), kAllocationTableSize - 1);
    EXPECT_EQ(AnomalyCount, before);

    // Only the first two overflows are counted.
    std::vector<void*> unrecorded;
    // Takes the one entry just made free, so the table is full again before the next overflows.
    blocks.push_back(AllocMem(32, 0));
    before = AnomalyCount;
    for (int i = 0; i < 3; ++i)
        unrecorded.push_back(AllocMem(32, 0));
    // The overflow counter stood at 1, so these three are overflows 2, 3 and 4. Just the second
    // adds an anomaly, while the counter itself goes on to 4.
    EXPECT_EQ(AnomalyCount - before, 1u);
    EXPECT_EQ(AllocationTableOverflows(), 4);

    for (void* block : unrecorded)
        FreeMem(block);
    for (void* block : blocks)
        FreeMem(block);
    EXPECT_EQ(AllocationTableUsed(), 1);
    before = AnomalyCount;
    MemoryShutdown();
    EXPECT_EQ(AnomalyCount, before);
    EXPECT_EQ(AllocationTableUsed(), 0);
}

TEST(MemoryTest, ShutdownCountsOneAnomalyPerLeakAndFreesNothing) {
    MemoryInit();
    // The 5000-byte block is a large one and the other two are heap blocks, so leaks of both kinds
    // are counted.
    void* leaks[] = {AllocMem(10, 0), AllocMem(5000, 0), AllocMem(100, 0)};
    uint32_t before = AnomalyCount;
    EXPECT_EQ(MemoryShutdown(), 0);
    EXPECT_EQ(AnomalyCount - before, 3u);
    for (void* block : leaks) {
        // Shutdown reports the leaks but leaves the blocks live, so their owners can still release
        // them afterwards.
        EXPECT_NE(LiveBlockKind(block), BlockKind::Freed);
        EXPECT_EQ(FreeMem(block), 0);
    }
    // A fresh start forgets the old table.
    MemoryInit();
    EXPECT_EQ(AllocationTableUsed(), 1);
    before = AnomalyCount;
    MemoryShutdown();
    EXPECT_EQ(AnomalyCount, before);
}

TEST(MemoryTest, PoolBlocksGoBackToThePool) {
    MemoryInit();
    void* block = PoolAlloc(100);
    EXPECT_EQ(LiveBlockKind(block), BlockKind::Pool);
    EXPECT_LT(PoolFreePercent(), 100);
    const int used = AllocationTableUsed();
    // FreeMem recognises a pool block and returns it to the pool. The table count stays the same
    // because the pool as a whole has the entry, not the blocks inside it.
    EXPECT_EQ(FreeMem(block), 0);
    EXPECT_EQ(PoolFreePercent(), 100);
    EXPECT_EQ(AllocationTableUsed(), used);
    // The pool's first block lies at the pool's own address; freeing it
    // must not release the pool.
    void* first = PoolAlloc(1);
    EXPECT_EQ(FreeMem(first), 0);
    EXPECT_EQ(PoolFreePercent(), 100);
    // The question is whether the address lies in the pool, not whether the block is in use, so a
    // freed block still gives 1. After shutdown the pool is gone and the same address gives 0.
    EXPECT_EQ(IsPoolBlock(first), 1);
    const uint32_t before = AnomalyCount;
    MemoryShutdown();
    EXPECT_EQ(AnomalyCount, before);
    EXPECT_EQ(IsPoolBlock(first), 0);
}

TEST(MemoryTest, HostServices) {
    const int32_t free_memory = GetFreeMemory();
    EXPECT_GT(free_memory, 0);
    EXPECT_LE(free_memory, INT32_MAX);
    EXPECT_EQ(GetDpmiVersion(), 90);
    EXPECT_EQ(CheckDpmiVersion(), 0);
    char region[64];
    EXPECT_EQ(LockRegion(region, sizeof region), 0);
    EXPECT_EQ(UnlockRegion(region, sizeof region), 0);

    uint32_t before = AnomalyCount;
    ReportDpmiMemory();
    EXPECT_EQ(AnomalyCount - before, 9u);

    EXPECT_EQ(DpmiAlloc(0), nullptr);
    // Null counts as success here, whereas FreeMem answers 1 for it.
    EXPECT_EQ(DpmiFree(nullptr), 0);
    before = AnomalyCount;
    // A pointer the system never handed out is refused with 1 and one anomaly; FreeMem would end
    // the program for it.
    EXPECT_EQ(DpmiFree(region), 1);
    EXPECT_EQ(AnomalyCount - before, 1u);
    void* large = DpmiAlloc(100000);
    ASSERT_NE(large, nullptr);
    EXPECT_TRUE(AllZero(large, 100000));
    EXPECT_EQ(DpmiFree(large), 0);
}

TEST(MemoryDeathTest, DoubleFreeIsFatal) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // One heap block and two large ones, 4092 being the smallest large size, so the second release
    // is caught for both kinds.
    for (const size_t size : {size_t{32}, size_t{4092}, size_t{1} << 20}) {
        EXPECT_EXIT(
            {
                OutputToStderr();
                void* block = AllocMem(size, 0);
                FreeMem(block);
                FreeMem(block);
            },
            testing::ExitedWithCode(89), "ERROR 89:Double Free")
            << size;
    }
}

// Covers static storage and the inside of a live block. Blocks are 16-byte aligned, so block + 16
// is aligned like a real one and cannot be told apart by alignment alone.
TEST(MemoryDeathTest, ForeignPointerIsFatal) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            OutputToStderr();
            static char not_ours[64];
            FreeMem(not_ours + 16);
        },
        testing::ExitedWithCode(45), "ERROR 45:Bad Memory Type");
    // A pointer into a live block is not a block of its own.
    EXPECT_EXIT(
        {
            OutputToStderr();
            char* block = static_cast<char*>(AllocMem(256, 0));
            FreeMem(block + 16);
        },
        testing::ExitedWithCode(45), "ERROR 45:Bad Memory Type");
}

TEST(MemoryDeathTest, ExhaustionIsFatal) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // No size may wrap around into a small heap request.
    for (const size_t size : {SIZE_MAX - 2, size_t{1} << 62}) {
        // With a 64-bit size_t, SIZE_MAX - 2 plus the 4 bytes of the heap test wraps to 1, which
        // would pass for a small heap request. The size 2^62 does not wrap and must fail because
        // the system cannot supply it.
        EXPECT_EXIT(
            {
                OutputToStderr();
                AllocMem(size, 0);
            },
            testing::ExitedWithCode(1), "ERROR 1:Not enough Memory")
            << size;
    }
}

}  // namespace
}  // namespace vantor
