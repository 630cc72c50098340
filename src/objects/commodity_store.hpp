// Commodity stores seen from outside: the StoreInfo record that describes a
// store (what the create-store command carries and GameData::GetStoreInfo
// fills) and the load rule.
#pragma once

#include <cstdint>

#include "objects/thing.hpp"

namespace vantor {

// A store's owner, holder, position (integer map units) and the five
// amounts in commodity order.
struct StoreInfo {
    int32_t owner = 0;
    int32_t containerId = -1;
    int16_t x = 0;
    int16_t y = 0;
    int16_t amounts[kStoreCommodities] = {};
};

// The weight of five amounts: Metal + Goods + Woods + Crops + (Gold + 9) / 10
// (Gold counts a tenth, rounded up for positive amounts), held to the int32
// range.
int32_t StoreLoad(const int32_t (&amounts)[kStoreCommodities]);

}  // namespace vantor
