/*
 * Checks the generator against a second implementation that moves single bits, so an error in the
 * combined two-step and three-step formulas shows up as a difference. State and model are seeded
 * alike and drawn from in step. Other tests pin literal sequences, count the anomalies of words
 * that reach 0, and check range scaling and the two shared generators.
 */
#include "base/random.hpp"

#include <gtest/gtest.h>

#include <bitset>
#include <cstdint>

#include "base/guard.hpp"

namespace vantor {
namespace {

// An independent model of the generator, bit by bit: a step shifts every bit
// one place down and, when the bit shifted out was set, flips bits 30 and 27.
struct BitModel {
    std::bitset<32> w0;
    std::bitset<32> w1;

    static void Step(std::bitset<32>& word) {
        const bool out = word[0];
        // Going upwards, each bit is read before it is overwritten; bit 0 was saved in out first.
        // Bit 31 has no upper neighbour and becomes 0.
        for (int bit = 0; bit < 31; ++bit)
            word[bit] = word[bit + 1];
        word[31] = false;
        if (out) {
            word.flip(30);
            word.flip(27);
        }
    }

    uint32_t Next() {
        Step(w0);
        Step(w1);
        Step(w1);
        Step(w0);
        Step(w1);
        // Shifts a copy, so that w0 keeps its stepped value for the next draw.
        std::bitset<32> a = w0;
        a <<= 1;
        return static_cast<uint32_t>((a ^ w1).to_ulong());
    }
};

BitModel ModelSeeded(uint32_t seed) {
    return BitModel{std::bitset<32>(seed), std::bitset<32>(seed)};
}

TEST(RandomTest, StepFollowsTheRegisterRule) {
    EXPECT_EQ(StepRandom(2), 1u);
    EXPECT_EQ(StepRandom(1), 0x48000000u);
    // 0x80000001 >> 1 is 0x40000000, and the feedback clears bit 30 again, leaving 0x08000000.
    EXPECT_EQ(StepRandom(0x80000001u), 0x40000000u ^ 0x48000000u);
    const uint32_t before = AnomalyCount;
    EXPECT_EQ(StepRandom(0), 0u);
    EXPECT_EQ(AnomalyCount, before + 1);
}

// A register that steps onto 0 is counted at every step that lands there,
// as StepRandom counts it: 0x90000001 steps to 0 at once.
TEST(RandomTest, EveryStepOntoZeroIsCounted) {
    EXPECT_EQ(StepRandom(0x90000001u), 0u);
    RandomState state;
    SeedRandom(&state, 0x90000001u);
    uint32_t before = AnomalyCount;
    EXPECT_EQ(NextRandom(&state), 0u);
    // Both words fall to 0 at their first step, so all five steps count: two of w0 and three of
    // w1.
    EXPECT_EQ(AnomalyCount, before + 5);
    state.w0 = 0x90000001u;
    state.w1 = 12345u;
    before = AnomalyCount;
    NextRandom(&state);
    EXPECT_EQ(AnomalyCount, before + 2);
    EXPECT_EQ(state.w0, 0u);
}

TEST(RandomTest, MatchesTheBitModelOverManyDraws) {
    for (const uint32_t seed : {1u, 2u, 12345u, 0xDEADBEEFu, 0x80000000u}) {
        RandomState state;
        SeedRandom(&state, seed);
        BitModel model = ModelSeeded(seed);
        for (int draw = 0; draw < 400; ++draw) {
            ASSERT_EQ(NextRandom(&state), model.Next()) << "seed " << seed << " draw " << draw;
            // The value mixes both words; comparing the states as well shows which word went
            // wrong.
            ASSERT_EQ(state.w0, model.w0.to_ulong());
            ASSERT_EQ(state.w1, model.w1.to_ulong());
        }
    }
}

// Pinned once from the implementation: every saved game depends on these
// sequences, so they must never drift.
TEST(RandomTest, PinnedSequences) {
    // For seed 1, w0 goes 1, 0x48000000, 0x24000000 and w1 takes one step more, to 0x12000000. The
    // first value is 0x48000000 ^ 0x12000000 = 0x5A000000.
    const struct {
        uint32_t seed;
        uint32_t values[8];
    } cases[] = {
        {1,
         {0x5A000000u, 0x10400000u, 0x04C80000u, 0x01290000u, 0x00492000u, 0x00122400u, 0x00048480u,
          0x00012090u}},
        {12345,
         {0x5A001E1Bu, 0xFE4006C6u, 0xF7080198u, 0x3FD10063u, 0x39B62018u, 0x0525C406u, 0xD8207880u,
          0x36253F10u}},
    };
    for (const auto& c : cases) {
        RandomState state;
        SeedRandom(&state, c.seed);
        for (int i = 0; i < 8; ++i)
            EXPECT_EQ(NextRandom(&state), c.values[i]) << c.seed << " " << i;
    }
}

TEST(RandomTest, RangeTakesTheLow16BitsOfValueAndLimit) {
    // Limits above 16 bits are cut: 65546 acts as 10 and 0xFFFFFFFF as 65535.
    for (const uint32_t n : {0u, 1u, 6u, 100u, 65535u, 65536u + 10u, 0xFFFFFFFFu}) {
        RandomState state;
        SeedRandom(&state, 777);
        BitModel model = ModelSeeded(777);
        for (int draw = 0; draw < 200; ++draw) {
            const uint64_t v = model.Next();
            const uint64_t expected = (v % 65536) * (n % 65536) / 65536;
            const uint32_t got = RandomRange(&state, n);
            ASSERT_EQ(got, expected) << n;
            if (n % 65536 != 0) {
                ASSERT_LT(got, n % 65536);
            }
        }
    }
}

TEST(RandomTest, ResetSeedsBothGeneratorsWithOneAndTracedDrawsTheGameOne) {
    // Distinct seeds other than 1 make a generator that the reset missed visible.
    SeedRandom(GetGameRandom(), 99);
    SeedRandom(GetSideRandom(), 98);
    ResetRandom();
    EXPECT_EQ(GetGameRandom()->w0, 1u);
    EXPECT_EQ(GetGameRandom()->w1, 1u);
    EXPECT_EQ(GetSideRandom()->w0, 1u);
    EXPECT_EQ(GetSideRandom()->w1, 1u);

    RandomState reference;
    SeedRandom(&reference, 1);
    const uint32_t before = AnomalyCount;
    // The last five calls must still draw from the game generator although they are no longer
    // counted.
    for (int i = 0; i < 25; ++i) {
        EXPECT_EQ(TracedRandom(__FILE__, __LINE__), NextRandom(&reference));
    }
    // Only the first 20 traced calls are counted.
    EXPECT_EQ(AnomalyCount, before + 20);
    EXPECT_EQ(GetSideRandom()->w0, 1u);
    // Leaves the shared generators and the traced-call count as a later test would expect them
    // after a reset.
    ResetRandom();
}

}  // namespace
}  // namespace vantor
