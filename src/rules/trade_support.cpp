/*
 * Resolves colony ids to colonies and their stores, and moves goods in and out of those stores.
 * The lookups go through FindColony, which turns away the ids -1 and 0 before the thing pool is
 * asked. Giving and taking check their arguments first and leave the addition itself to
 * AddToStore. Nothing is cached, so each call looks the id up afresh.
 */
#include "rules/trade_support.hpp"

#include <algorithm>
#include <limits>

#include "base/guard.hpp"
#include "objects/commodity_store.hpp"
#include "objects/thing.hpp"
#include "objects/thing_kinds.hpp"
#include "objects/thing_pool.hpp"
#include "rules/players.hpp"

namespace vantor {

bool IsCommodity(int64_t goods) {
    return goods >= 0 && goods < kStoreCommodities;
}

bool IsTradePlayer(int64_t player) {
    return player >= 0 && player < kPlayerSlots;
}

bool IsNoColony(int32_t id) {
    return id == -1 || id == 0;
}

Colony* FindColony(int32_t id) {
    if (IsNoColony(id)) return nullptr;
    return AsColony(FindThingById(id));
}

Colony* FindPlayerColony(int32_t id, int player) {
    Colony* colony = FindColony(id);
    if (colony == nullptr || !IsTradePlayer(player) || colony->owner != player) return nullptr;
    return colony;
}

Colony* FindAnyPlayerColony(int32_t id) {
    Colony* colony = FindColony(id);
    if (colony == nullptr || !IsTradePlayer(colony->owner)) return nullptr;
    return colony;
}

CommodityStore* FindColonyStore(int32_t id) {
    Colony* colony = FindColony(id);
    return colony != nullptr ? colony->GetStore() : nullptr;
}

void AddToStore(CommodityStore* store, int goods, int64_t amount) {
    if (store == nullptr || !IsCommodity(goods)) {
        CountAnomaly();
        return;
    }
    // The sum is formed in 64 bits: 2147483647 held plus 1 is cut back to 2147483647 and counted
    // instead of wrapping.
    const int64_t sum = int64_t{store->amounts[goods]} + amount;
    const int64_t held = std::clamp<int64_t>(sum, std::numeric_limits<int32_t>::min(),
                                             std::numeric_limits<int32_t>::max());
    if (held != sum) CountAnomaly();
    store->amounts[goods] = static_cast<int32_t>(held);
}

bool GiveToColony(int32_t colony_id, int goods, int64_t amount) {
    if (amount <= 0) return true;
    CommodityStore* store = FindColonyStore(colony_id);
    if (store == nullptr || !IsCommodity(goods)) {
        CountAnomaly();
        return false;
    }
    AddToStore(store, goods, amount);
    return true;
}

bool TakeFromColony(int32_t colony_id, int goods, int64_t amount) {
    if (amount <= 0) return true;
    CommodityStore* store = FindColonyStore(colony_id);
    // The goods test comes before the index is used. A refusal counts no anomaly, unlike in
    // GiveToColony: with 5 held, taking 6 returns false and leaves 5.
    if (store == nullptr || !IsCommodity(goods) || store->amounts[goods] < amount) return false;
    AddToStore(store, goods, -amount);
    return true;
}

}  // namespace vantor
