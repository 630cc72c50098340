/*
 * Checks IntSqrt as a rounded-down root at perfect squares, at their neighbours, at the top of the
 * 64-bit range and for negative input, where the result is 0 and AnomalyCount rises.
 */
#include "base/int_sqrt.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

#include "base/guard.hpp"

namespace vantor {
namespace {

TEST(IntSqrtTest, SmallValuesRoundDown) {
    const struct {
        int64_t value;
        int64_t root;
    } cases[] = {{0, 0},  {1, 1},     {2, 1},     {3, 1},     {4, 2},  {8, 2},    {9, 3},   {15, 3},
                 {16, 4}, {2026, 45}, {2025, 45}, {2024, 44}, {99, 9}, {100, 10}, {101, 10}};
    for (const auto& c : cases)
        EXPECT_EQ(IntSqrt(c.value), c.root) << c.value;
}

TEST(IntSqrtTest, EverySquareAndItsNeighboursUpToALimit) {
    for (int64_t r = 1; r < 3000; ++r) {
        ASSERT_EQ(IntSqrt(r * r), r);
        // With r = 1 this asks for the root of 0. Each r covers the whole band from r^2 to (r +
        // 1)^2 - 1 by its two ends.
        ASSERT_EQ(IntSqrt(r * r - 1), r - 1);
        ASSERT_EQ(IntSqrt(r * r + 2 * r), r);  // (r + 1)^2 - 1
    }
}

TEST(IntSqrtTest, LargeValuesAreExact) {
    const int64_t big = std::numeric_limits<int64_t>::max();
    EXPECT_EQ(IntSqrt(big), 3037000499);  // 3037000499^2 <= 2^63 - 1 < 3037000500^2
    const int64_t r = 3037000499;
    EXPECT_EQ(IntSqrt(r * r), r);
    EXPECT_EQ(IntSqrt(r * r - 1), r - 1);
    // The largest distance square of the map, well inside 32 bits of root.
    const int64_t side = int64_t{256} * 128;
    // 2 * 32768^2 is 2^31, whose root is about 46340.95, so rounding to nearest would fail here.
    EXPECT_EQ(IntSqrt(2 * side * side), 46340);
}

TEST(IntSqrtTest, NegativeValueCountsAnAnomaly) {
    // The counter is shared by the whole program, so only its growth is compared.
    const uint32_t before = AnomalyCount;
    EXPECT_EQ(IntSqrt(-1), 0);
    EXPECT_EQ(IntSqrt(std::numeric_limits<int64_t>::min()), 0);
    EXPECT_EQ(AnomalyCount - before, 2u);
}

}  // namespace
}  // namespace vantor
