#include "base/int_sqrt.hpp"

#include "base/guard.hpp"

namespace vantor {

int64_t IntSqrt(int64_t value) {
    if (value < 0) {
        CountAnomaly();
        return 0;
    }
    // Digit-by-digit square root in base 4: exact for every 64-bit value,
    // integer operations only.
    uint64_t rest = static_cast<uint64_t>(value);
    uint64_t root = 0;
    uint64_t bit = uint64_t{1} << 62;
    while (bit > rest)
        bit >>= 2;
    while (bit != 0) {
        if (rest >= root + bit) {
            rest -= root + bit;
            root = (root >> 1) + bit;
        } else {
            root >>= 1;
        }
        bit >>= 2;
    }
    return static_cast<int64_t>(root);
}

}  // namespace vantor
