#include "base/memory.hpp"

#include <climits>
#include <cstddef>
#include <cstdlib>
#include <unordered_map>
#include <unordered_set>

#include "base/guard.hpp"
#include "base/pool.hpp"
#include "base/startup.hpp"
#include "platform/console.hpp"
#include "platform/process.hpp"

namespace vantor {

// The run-time heap hands out blocks aligned for any standard type; on this
// host that is 16 bytes, which is what every caller of AllocMem relies on.
static_assert(alignof(std::max_align_t) >= 16, "heap blocks must be 16-byte aligned");

namespace {

// Blocks whose size + 4 is below 4096 come from the heap ('W'); all others
// from the large-block source ('V'). Compared as size < 4092 so that no size
// can wrap around into a small request.
constexpr size_t kHeapLimit = 4096 - 4;

// Freed addresses remembered for double-free detection. Past this many the
// record is started afresh; a second release of a forgotten address is then
// reported as a foreign pointer, which is fatal all the same.
constexpr size_t kFreedRecordLimit = 1u << 16;

// The DPMI host version this platform reports (0.90).
constexpr int kHostVersion = 90;

struct LiveBlock {
    BlockKind kind;
    size_t size;
};

struct AllocationEntry {
    const void* block;
    uint32_t tag;
};

// The allocator's bookkeeping lives beside the blocks, so it never has to
// read memory that was given back. Kept on the heap and never destroyed, so
// it works during static initialisation and after static destruction.
struct MemoryState {
    std::unordered_map<const void*, LiveBlock> live;
    std::unordered_set<const void*> freed;
    std::unordered_map<const void*, size_t> large;  // DpmiAlloc blocks and their sizes
    AllocationEntry table[kAllocationTableSize] = {};
    int table_overflows = 0;
};

MemoryState& State() {
    static MemoryState* state = new MemoryState;
    return *state;
}

void RecordInTable(const void* block, uint32_t tag) {
    MemoryState& state = State();
    for (AllocationEntry& entry : state.table) {
        if (entry.block == nullptr) {
            entry = {block, tag};
            return;
        }
    }
    ++state.table_overflows;
    if (state.table_overflows < 3) CountAnomaly();
}

void RemoveFromTable(const void* block) {
    for (AllocationEntry& entry : State().table) {
        if (entry.block == block) {
            entry = {nullptr, 0};
            return;
        }
    }
}

void RememberFreed(const void* block) {
    std::unordered_set<const void*>& freed = State().freed;
    if (freed.size() >= kFreedRecordLimit) freed.clear();
    freed.insert(block);
}

}  // namespace

void* AllocMem(size_t size, uint32_t tag) {
    if (size == 0) return nullptr;
    MemoryState& state = State();
    void* block = nullptr;
    BlockKind kind;
    if (size < kHeapLimit) {
        kind = BlockKind::Heap;
        block = std::malloc(size);
        if (block != nullptr)
            CheckedMemset(block, 0, static_cast<int64_t>(size), __FILE__, __LINE__);
    } else {
        // Large blocks arrive zero-filled from the system; clearing them
        // again would only touch every page (and blocks of 7,000,000 bytes
        // or more are beyond what a guarded fill accepts).
        kind = BlockKind::Large;
        block = DpmiAlloc(size);
    }
    if (block == nullptr) {
        CountAnomaly();
        ReportDpmiMemory();
        FatalError(1, "Not enough Memory");
    }
    state.live[block] = {kind, size};
    state.freed.erase(block);
    RecordInTable(block, tag);
    return block;
}

int FreeMem(void* block) {
    if (block == nullptr) return 1;
    // Blocks of the buddy pool go back to the pool; they are never in the
    // allocation table. The pool itself is freed only after the pool has
    // forgotten it, so it is never taken for one of its own blocks.
    if (IsPoolBlock(block)) {
        PoolFree(block);
        return 0;
    }
    MemoryState& state = State();
    const auto found = state.live.find(block);
    if (found == state.live.end()) {
        if (state.freed.count(block) != 0) FatalError(89, "Double Free\n");
        FatalError(45, "Bad Memory Type\n");
    }
    const LiveBlock live = found->second;
    state.live.erase(found);
    RememberFreed(block);
    if (live.kind == BlockKind::Large) {
        DpmiFree(block);
    } else {
        std::free(block);
    }
    RemoveFromTable(block);
    return 0;
}

int32_t GetFreeMemory() {
    const uint64_t bytes = platform::FreeMemoryBytes();
    if (bytes == 0) {
        CountAnomaly();
        return 0;
    }
    return bytes > static_cast<uint64_t>(INT32_MAX) ? INT32_MAX : static_cast<int32_t>(bytes);
}

// Nothing is ever paged out under this program: locking always succeeds.
int LockRegion(const void* /*address*/, size_t /*length*/) {
    return 0;
}

int UnlockRegion(const void* /*address*/, size_t /*length*/) {
    return 0;
}

void* DpmiAlloc(size_t size) {
    if (size == 0) return nullptr;
    void* block = platform::AllocLarge(size);
    if (block == nullptr) {
        CountAnomaly();
        return nullptr;
    }
    State().large[block] = size;
    return block;
}

int DpmiFree(void* block) {
    if (block == nullptr) return 0;
    std::unordered_map<const void*, size_t>& large = State().large;
    const auto found = large.find(block);
    if (found == large.end()) {
        CountAnomaly();
        return 1;
    }
    platform::FreeLarge(block, found->second);
    large.erase(found);
    return 0;
}

int GetDpmiVersion() {
    return kHostVersion;
}

int CheckDpmiVersion() {
    const int version = GetDpmiVersion();
    if (version >= 90) return 0;
    // Reported only: there is no one to wait for here, and start-up goes on.
    platform::ConsolePrintf("\nUnsupported DPMI Version : %X ", static_cast<unsigned>(version));
    platform::ConsolePrintf("Press any key to continue.\n");
    return 1;
}

void ReportDpmiMemory() {
    // The free-memory record's fields are traced, each trace point counting
    // once; the trace itself is not produced.
    if (platform::FreeMemoryBytes() == 0) {
        CountAnomaly();
        return;
    }
    CountAnomaly(9);
}

int MemoryInit() {
    platform::ConsolePrintf("RAM available: %ld bytes ... ", static_cast<long>(GetFreeMemory()));
    MemoryState& state = State();
    for (AllocationEntry& entry : state.table)
        entry = {nullptr, 0};
    state.table_overflows = 0;
    PoolInit();
    if (CheckDpmiVersion() == 1) CountAnomaly();
    return 0;
}

int MemoryShutdown() {
    PoolShutdown();
    // Every block still recorded is a leak; it is counted, not freed.
    for (const AllocationEntry& entry : State().table) {
        if (entry.block != nullptr) CountAnomaly();
    }
    return 0;
}

int AllocationTableUsed() {
    int used = 0;
    for (const AllocationEntry& entry : State().table) {
        if (entry.block != nullptr) ++used;
    }
    return used;
}

int AllocationTableOverflows() {
    return State().table_overflows;
}

BlockKind LiveBlockKind(const void* block) {
    if (block == nullptr) return BlockKind::Freed;
    if (IsPoolBlock(block)) return PoolBlockOrder(block) != 0 ? BlockKind::Pool : BlockKind::Freed;
    const MemoryState& state = State();
    const auto found = state.live.find(block);
    return found == state.live.end() ? BlockKind::Freed : found->second.kind;
}

}  // namespace vantor
