// The integer square root the whole program uses for distances.
#pragma once

#include <cstdint>

namespace vantor {

// The square root of value, rounded down. A negative value counts an
// anomaly and gives 0.
int64_t IntSqrt(int64_t value);

}  // namespace vantor
