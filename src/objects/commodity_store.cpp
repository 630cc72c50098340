/*
 * Weighs, saves and reads back the amounts of a store and copies its state out by id. Both load
 * methods go through StoreLoad, so the weighing rule stands in one place. Write and Read run the
 * base part first and must keep the same field order, since nothing in this part of the record
 * marks the fields. GetStoreInfo narrows to 16 bits through ToInt16, which clamps and counts
 * instead of wrapping.
 */
#include "objects/commodity_store.hpp"

#include <cstdint>
#include <limits>

#include "base/bytes.hpp"
#include "base/guard.hpp"
#include "base/string_table.hpp"
#include "objects/game_data.hpp"
#include "objects/thing_pool.hpp"

namespace vantor {

namespace {

int16_t ToInt16(int32_t value) {
    if (value > std::numeric_limits<int16_t>::max()) {
        CountAnomaly();
        return std::numeric_limits<int16_t>::max();
    }
    if (value < std::numeric_limits<int16_t>::min()) {
        CountAnomaly();
        return std::numeric_limits<int16_t>::min();
    }
    return static_cast<int16_t>(value);
}

}  // namespace

int32_t StoreLoad(const int32_t (&amounts)[kStoreCommodities]) {
    // Every addition runs in 64 bits, so gold near the int32 maximum can take the + 9 and the sum
    // can leave the int32 range before it is clamped below. Gold 95 with 10 of each other
    // commodity gives 40 + 104 / 10 = 50.
    const int64_t load = int64_t{amounts[kMetal]} + amounts[kGoods] + amounts[kWoods] +
                         amounts[kCrops] + (int64_t{amounts[kGold]} + 9) / 10;
    if (load > std::numeric_limits<int32_t>::max()) return std::numeric_limits<int32_t>::max();
    if (load < std::numeric_limits<int32_t>::min()) return std::numeric_limits<int32_t>::min();
    return static_cast<int32_t>(load);
}

// The store's record repeats the owner after the base part.
int CommodityStore::Write(ByteWriter& out) {
    int count = Thing::Write(out);
    // The base part returns its own length, so the start is taken after it and its bytes are not
    // counted twice.
    const size_t start = out.size();
    out.U8(owner);
    for (const int32_t amount : amounts)
        out.S32BE(amount);
    return count + static_cast<int>(out.size() - start);
}

int CommodityStore::Read(ByteReader& in) {
    int count = Thing::Read(in);
    const size_t start = in.position();
    owner = in.U8();
    for (int32_t& amount : amounts)
        amount = in.S32BE();
    return count + static_cast<int>(in.position() - start);
}

const char* CommodityStore::GetTypeName() {
    return GetString(StringKey("Acml"));
}

const char* CommodityStore::GetName() {
    return GetTypeName();
}

int32_t CommodityStore::GetCapacity() {
    return kStoreCapacity;
}

int32_t CommodityStore::GetOwnLoad() {
    return StoreLoad(amounts);
}

int32_t CommodityStore::GetTotalLoad() {
    return GetOwnLoad();
}

// Unregisters first, so the id no longer finds the store once Delete gives up the slot. The object
// must not be used after a 0 result.
int CommodityStore::Destroy() {
    // Only a registered store lives in a pool slot; a scratch store is
    // destroyed by going out of scope.
    if (UnregisterThing(GetId()) != this) {
        CountAnomaly();
        return -1;
    }
    Delete(kDeleteFreesSlot);
    return 0;
}

// The stock slots run Gold, Metal, Crops, Woods, Goods.
int32_t CommodityStore::GetGoldStock() {
    return amounts[kGold];
}
int32_t CommodityStore::GetMetalStock() {
    return amounts[kMetal];
}
// Crops has the last index in amounts although it comes third here, so the getter order must not
// be used as an index.
int32_t CommodityStore::GetCropsStock() {
    return amounts[kCrops];
}
int32_t CommodityStore::GetWoodsStock() {
    return amounts[kWoods];
}
int32_t CommodityStore::GetGoodsStock() {
    return amounts[kGoods];
}

int32_t CommodityStore::GetStock(int commodity) {
    if (commodity < 0 || commodity >= kStoreCommodities) {
        CountAnomaly();
        return 0;
    }
    return amounts[commodity];
}

int GameData::GetStoreInfo(int32_t store_id, StoreInfo* info) {
    auto* store = dynamic_cast<CommodityStore*>(LookupThing(store_id));
    // An unknown id and a thing of another class both give a null cast. Nothing is written to info
    // until all checks pass.
    if (store == nullptr || store->kind != kKindStore || info == nullptr) return -1;
    info->owner = store->owner;
    info->containerId = store->containerId;
    info->x = ToInt16(store->MapX());
    info->y = ToInt16(store->MapY());
    for (int i = 0; i < kStoreCommodities; ++i)
        info->amounts[i] = ToInt16(store->amounts[i]);
    return 0;
}

}  // namespace vantor
