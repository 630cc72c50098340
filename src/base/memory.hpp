// The tagged allocator: every table and buffer of the program comes from
// AllocMem and goes back through FreeMem. Small blocks come from the heap,
// large ones straight from the system; blocks are zero-filled and 16-byte
// aligned. Freeing a block twice or a pointer that never came from here is
// fatal. Also the "Memory" start-up row and the memory-locking services
// (which always succeed: nothing is paged out under us).
#pragma once

#include <cstddef>
#include <cstdint>

namespace vantor {

// Kinds of block, as the allocator records them.
enum class BlockKind : uint8_t {
    Heap = 'W',   // from the run-time heap (size + 4 below 4096)
    Large = 'V',  // straight from the system
    Pool = 'U',   // inside the buddy pool (FreeMem accepts them)
    Freed = 0xDD,
};

constexpr int kAllocationTableSize = 100;

// A zero-filled block of size bytes, or null for size 0. Exhaustion is fatal:
// FatalError(1, "Not enough Memory").
void* AllocMem(size_t size, uint32_t tag);

// Releases a block of any kind; 1 for a null pointer (nothing done), else 0.
// A second release: FatalError(89, "Double Free\n"); a pointer that never
// came from AllocMem: FatalError(45, "Bad Memory Type\n").
int FreeMem(void* block);

// The largest block the system could hand out now, clamped to 0..INT32_MAX.
int32_t GetFreeMemory();

// Locking a range of memory: always 0 (success) here.
int LockRegion(const void* address, size_t length);
int UnlockRegion(const void* address, size_t length);

// Large blocks from the system, zero-filled; null for size 0 or on refusal
// (with an anomaly).
void* DpmiAlloc(size_t size);
int DpmiFree(void* block);

// The memory host's version as major * 256 + minor, and its check (0 when
// 90 or more; our host always passes).
int GetDpmiVersion();
int CheckDpmiVersion();
// Diagnostic trace of the free-memory information: nine anomalies (one when
// the information cannot be read).
void ReportDpmiMemory();

// The "Memory" start-up row.
int MemoryInit();
int MemoryShutdown();

// For tests: blocks recorded in the 100-entry allocation table, and the
// overflow counter of allocations that found it full.
int AllocationTableUsed();
int AllocationTableOverflows();
// For tests: the kind of a live block (Pool for a block in use in the buddy
// pool), or Freed for anything else.
BlockKind LiveBlockKind(const void* block);

}  // namespace vantor
