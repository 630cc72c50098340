#include "base/pool.hpp"

#include <bit>
#include <cstring>
#include <vector>

#include "base/guard.hpp"
#include "base/memory.hpp"
#include "base/startup.hpp"

namespace vantor {

namespace {

// The pool is kept in units of the smallest block (16 bytes). Every unit has
// a free flag and an order byte beside the pool, meaningful at the first
// unit of a block; the other units of a block have order 0. Free lists are
// circular and doubly linked through side arrays of unit indices; list heads
// sit past the units, one per order.
constexpr size_t kUnitBytes = size_t{1} << kPoolMinOrder;
constexpr int32_t kUnits = static_cast<int32_t>(kPoolSize / kUnitBytes);
constexpr int kOrders = kPoolMaxOrder - kPoolMinOrder + 1;

struct PoolState {
    uint8_t* base;
    size_t free_bytes;
    uint8_t free_flag[kUnits];
    uint8_t order[kUnits];
    int32_t next[kUnits + kOrders];
    int32_t prev[kUnits + kOrders];
};

PoolState g_pool;

constexpr int32_t Head(int order) {
    return kUnits + (order - kPoolMinOrder);
}
constexpr int32_t UnitsOf(int order) {
    return int32_t{1} << (order - kPoolMinOrder);
}
constexpr size_t BytesOf(int order) {
    return size_t{1} << order;
}

bool ListEmpty(int order) {
    return g_pool.next[Head(order)] == Head(order);
}

void PushFront(int order, int32_t unit) {
    const int32_t head = Head(order);
    const int32_t first = g_pool.next[head];
    g_pool.next[unit] = first;
    g_pool.prev[unit] = head;
    g_pool.prev[first] = unit;
    g_pool.next[head] = unit;
}

void Unlink(int32_t unit) {
    const int32_t before = g_pool.prev[unit];
    const int32_t after = g_pool.next[unit];
    g_pool.next[before] = after;
    g_pool.prev[after] = before;
}

// Side tables and lists back to "no pool": every list empty, no block.
void ClearSideTables() {
    std::memset(g_pool.free_flag, 0, sizeof g_pool.free_flag);
    std::memset(g_pool.order, 0, sizeof g_pool.order);
    for (int order = kPoolMinOrder; order <= kPoolMaxOrder; ++order) {
        g_pool.next[Head(order)] = Head(order);
        g_pool.prev[Head(order)] = Head(order);
    }
    g_pool.free_bytes = 0;
}

// The unit at which the block at p starts, or -1 when p is not the start of
// a block that is in use.
int32_t LiveBlockUnit(const void* block) {
    if (!IsPoolBlock(block)) return -1;
    const uintptr_t offset =
        reinterpret_cast<uintptr_t>(block) - reinterpret_cast<uintptr_t>(g_pool.base);
    if (offset % kUnitBytes != 0) return -1;
    const int32_t unit = static_cast<int32_t>(offset / kUnitBytes);
    const int order = g_pool.order[unit];
    if (order < kPoolMinOrder || order > kPoolMaxOrder) return -1;
    if (offset % BytesOf(order) != 0) return -1;
    if (g_pool.free_flag[unit] != 0) return -1;
    return unit;
}

}  // namespace

int PoolInit() {
    if (g_pool.base != nullptr) {
        // Already set up: keep it, blocks may be out.
        CountAnomaly();
        return 0;
    }
    ClearSideTables();
    g_pool.base = static_cast<uint8_t*>(AllocMem(kPoolSize, 0));
    g_pool.free_flag[0] = 1;
    g_pool.order[0] = kPoolMaxOrder;
    PushFront(kPoolMaxOrder, 0);
    g_pool.free_bytes = kPoolSize;
    return 0;
}

int PoolShutdown() {
    if (g_pool.base == nullptr) return 0;
    if (PoolFreePercent() != 100) CountAnomaly();
    // Forget the pool before freeing it, so FreeMem sees an ordinary block
    // and not the first block of the pool.
    void* area = g_pool.base;
    g_pool.base = nullptr;
    ClearSideTables();
    FreeMem(area);
    return 0;
}

void* PoolAlloc(size_t size) {
    const int wanted = PoolOrderFor(size);
    int order = wanted;
    while (order <= kPoolMaxOrder && ListEmpty(order))
        ++order;
    if (g_pool.base == nullptr || order > kPoolMaxOrder) {
        CountAnomaly();
        FatalError(4, "Out of Pool Space\n");
    }
    const int32_t unit = g_pool.next[Head(order)];
    Unlink(unit);
    g_pool.free_flag[unit] = 0;
    g_pool.order[unit] = static_cast<uint8_t>(wanted);
    g_pool.free_bytes -= BytesOf(order);
    // Split down to the wanted order; the caller keeps the lowest part and
    // each upper half becomes a free block of its order.
    while (order > wanted) {
        --order;
        const int32_t upper = unit + UnitsOf(order);
        g_pool.free_flag[upper] = 1;
        g_pool.order[upper] = static_cast<uint8_t>(order);
        PushFront(order, upper);
        g_pool.free_bytes += BytesOf(order);
    }
    return g_pool.base + static_cast<size_t>(unit) * kUnitBytes;
}

void PoolFree(void* block) {
    int32_t unit = LiveBlockUnit(block);
    if (unit < 0) {
        CountAnomaly();
        return;
    }
    int order = g_pool.order[unit];
    g_pool.free_flag[unit] = 1;
    g_pool.free_bytes += BytesOf(order);
    // Merge with the buddy while it is a whole free block of the same order.
    while (order < kPoolMaxOrder) {
        const int32_t buddy = unit ^ UnitsOf(order);
        if (g_pool.free_flag[buddy] == 0 || g_pool.order[buddy] != order) break;
        Unlink(buddy);
        const int32_t lower = unit < buddy ? unit : buddy;
        const int32_t upper = unit < buddy ? buddy : unit;
        g_pool.free_flag[upper] = 0;
        g_pool.order[upper] = 0;
        unit = lower;
        ++order;
        g_pool.order[unit] = static_cast<uint8_t>(order);
        g_pool.free_flag[unit] = 1;
    }
    PushFront(order, unit);
}

int IsPoolBlock(const void* block) {
    if (g_pool.base == nullptr) return 0;
    const uintptr_t address = reinterpret_cast<uintptr_t>(block);
    const uintptr_t start = reinterpret_cast<uintptr_t>(g_pool.base);
    return address >= start && address - start < kPoolSize ? 1 : 0;
}

int PoolFreePercent() {
    return static_cast<int>(g_pool.free_bytes * 100 / kPoolSize);
}

int PoolOrderFor(size_t size) {
    if (size > kPoolSize - 2) return kPoolMaxOrder + 1;
    const int order = std::bit_width(size + 2 - 1);
    return order < kPoolMinOrder ? kPoolMinOrder : order;
}

int PoolFreeBlockCount(int order) {
    if (g_pool.base == nullptr || order < kPoolMinOrder || order > kPoolMaxOrder) return 0;
    int count = 0;
    for (int32_t unit = g_pool.next[Head(order)]; unit != Head(order) && count <= kUnits;
         unit = g_pool.next[unit]) {
        ++count;
    }
    return count;
}

int PoolBlockOrder(const void* block) {
    const int32_t unit = LiveBlockUnit(block);
    return unit < 0 ? 0 : g_pool.order[unit];
}

bool PoolCheckInvariants() {
    if (g_pool.base == nullptr) {
        if (g_pool.free_bytes != 0) return false;
        for (int order = kPoolMinOrder; order <= kPoolMaxOrder; ++order) {
            if (!ListEmpty(order)) return false;
        }
        return true;
    }

    // Walk the blocks from the start: each is aligned to its size, its other
    // units carry nothing, and no two free buddies of one order are left
    // unmerged.
    size_t free_sum = 0;
    int32_t free_blocks = 0;
    for (int32_t unit = 0; unit < kUnits;) {
        const int order = g_pool.order[unit];
        if (order < kPoolMinOrder || order > kPoolMaxOrder) return false;
        const int32_t units = UnitsOf(order);
        if (unit % units != 0 || unit + units > kUnits) return false;
        if (g_pool.free_flag[unit] > 1) return false;
        for (int32_t inner = unit + 1; inner < unit + units; ++inner) {
            if (g_pool.order[inner] != 0 || g_pool.free_flag[inner] != 0) return false;
        }
        if (g_pool.free_flag[unit] == 1) {
            free_sum += BytesOf(order);
            ++free_blocks;
            if (order < kPoolMaxOrder) {
                const int32_t buddy = unit ^ units;
                if (g_pool.free_flag[buddy] == 1 && g_pool.order[buddy] == order) return false;
            }
        }
        unit += units;
    }
    if (free_sum != g_pool.free_bytes) return false;

    // Every free block is in the list of its order exactly once, and the
    // lists hold nothing else; links agree in both directions.
    std::vector<uint8_t> listed(kUnits, 0);
    int32_t listed_blocks = 0;
    for (int order = kPoolMinOrder; order <= kPoolMaxOrder; ++order) {
        const int32_t head = Head(order);
        int32_t before = head;
        for (int32_t unit = g_pool.next[head]; unit != head; unit = g_pool.next[unit]) {
            if (unit < 0 || unit >= kUnits) return false;
            if (g_pool.prev[unit] != before || listed[unit] != 0) return false;
            if (g_pool.free_flag[unit] != 1 || g_pool.order[unit] != order) return false;
            listed[unit] = 1;
            ++listed_blocks;
            before = unit;
        }
        if (g_pool.prev[head] != before) return false;
    }
    return listed_blocks == free_blocks;
}

}  // namespace vantor
