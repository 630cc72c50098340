// What the trade rules share: finding a colony and its store by id, and
// moving amounts into and out of a store with 64-bit arithmetic. A colony is
// a thing of kind 1 of the Colony class (a native village is one too); its
// id is looked up before any downcast.
#pragma once

#include <cstdint>

namespace vantor {

class Colony;
class CommodityStore;

// Commodity index 0..4.
bool IsCommodity(int64_t goods);
// A player slot 0..6.
bool IsTradePlayer(int64_t player);
// Colony ids -1 and 0 name no colony.
bool IsNoColony(int32_t id);

// The colony of the id, or null (no anomaly) when the id names no thing of
// kind 1 of the Colony class.
Colony* FindColony(int32_t id);
// The colony when the player 0..6 owns it, else null.
Colony* FindPlayerColony(int32_t id, int player);
// A colony of a player (not a native village) of any owner 0..6.
Colony* FindAnyPlayerColony(int32_t id);
// The colony's store, or null when the colony or its store is missing.
CommodityStore* FindColonyStore(int32_t id);

// The store's amount of goods plus amount, held to the 32-bit range (a cut
// counts an anomaly).
void AddToStore(CommodityStore* store, int goods, int64_t amount);
// Gives amount of goods to the colony's store: false (counted) when the
// colony, its store or the goods are missing; an amount of 0 or less gives
// nothing and is done.
bool GiveToColony(int32_t colony_id, int goods, int64_t amount);
// Takes amount of goods from the colony's store when it holds that much:
// false (and nothing changes) otherwise. An amount of 0 or less is taken
// at once, also without a colony.
bool TakeFromColony(int32_t colony_id, int goods, int64_t amount);

}  // namespace vantor
