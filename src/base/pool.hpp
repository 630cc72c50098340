// The buddy pool: a fixed 256 KB area for small records that come and go all
// the time, managed as power-of-two blocks of orders 4 (16 bytes) to 18 (the
// whole pool). A request of size bytes takes the smallest 2^k >= size + 2.
// Block flags and orders are kept beside the blocks, so a block handed out
// starts at its block's start, lies at a pool offset that is a multiple of its
// size (the pool itself is page-aligned, so blocks up to 4 KB are aligned to
// their size in memory, and all at least to 16 bytes) and its user gets all of
// it. Running out is fatal: FatalError(4, "Out of Pool Space\n").
#pragma once

#include <cstddef>
#include <cstdint>

namespace vantor {

constexpr int kPoolMinOrder = 4;
constexpr int kPoolMaxOrder = 18;
constexpr size_t kPoolSize = size_t{1} << kPoolMaxOrder;

// Sets up the pool (one free block of order 18). Called by MemoryInit.
int PoolInit();
// Frees the pool; counts an anomaly unless it was wholly free.
int PoolShutdown();

// A block of at least size bytes, not cleared; never null.
void* PoolAlloc(size_t size);
// Returns a block from PoolAlloc. Anything that is not the start of a live
// block is refused with one anomaly and changes nothing.
void PoolFree(void* block);

// 1 when the pool exists and block lies inside it.
int IsPoolBlock(const void* block);
// The free bytes times 100 divided by the pool's size.
int PoolFreePercent();

// For tests: the order of the smallest block that serves size bytes (above
// kPoolMaxOrder when none does), and the number of free blocks of an order.
int PoolOrderFor(size_t size);
int PoolFreeBlockCount(int order);
// For tests: the order of the block in use that starts at block, else 0.
int PoolBlockOrder(const void* block);
// For tests: checks every invariant of the pool (free lists, headers, buddies
// merged, free space accounted); true when all hold.
bool PoolCheckInvariants();

}  // namespace vantor
