#include "base/clock.hpp"

#include <gtest/gtest.h>

#include <cstdint>

#include "base/guard.hpp"
#include "platform/clock.hpp"

namespace vantor {
namespace {

// A hand-driven nanosecond clock. It starts far from zero so the epoch is an
// ordinary reading.
uint64_t g_fake_nanos = 0;
uint64_t FakeNanos() {
    return g_fake_nanos;
}

constexpr uint64_t kFakeEpoch = 1'000'000'000'000ull;

// The first nanosecond at which k BIOS ticks have passed since the epoch.
uint64_t NanosForBiosTicks(uint64_t k) {
    const unsigned __int128 numerator = static_cast<unsigned __int128>(k) * 65536u * 1000000000u;
    return static_cast<uint64_t>((numerator + 1193182u - 1) / 1193182u);
}

class ClockTest : public ::testing::Test {
  protected:
    void SetUp() override {
        g_fake_nanos = kFakeEpoch;
        platform::SetClockSource(FakeNanos);
        ResetGameClock();
    }
    void TearDown() override {
        ResetGameClock();
        platform::SetClockSource(nullptr);
    }

    // Moves the fake clock on to the moment the BIOS count has gone up by n.
    static void AdvanceBiosTicks(uint32_t n) {
        const uint64_t passed = platform::BiosTicks() - 1u;  // ticks since the epoch
        g_fake_nanos = kFakeEpoch + NanosForBiosTicks(passed + n);
    }
    static void AdvanceMillis(uint64_t ms) { g_fake_nanos += ms * 1000000u; }
};

TEST_F(ClockTest, SetThenCountBiosTicks) {
    EXPECT_EQ(SetGameTicks(500), 500u);
    EXPECT_EQ(GetGameTicks(), 500u);
    AdvanceBiosTicks(36);
    EXPECT_EQ(GetGameTicks(), 536u);
    EXPECT_EQ(GetTickRate(), 18u);
    EXPECT_EQ(GetBiosTickRate(), 18u);
}

TEST_F(ClockTest, HoldingTheClockHidesAWait) {
    SetGameTicks(1000);
    AdvanceBiosTicks(7);
    const uint32_t held = GetGameTicks();
    ASSERT_EQ(held, 1007u);
    AdvanceBiosTicks(100);
    EXPECT_EQ(SetGameTicks(held), held);
    EXPECT_EQ(GetGameTicks(), held);
    AdvanceBiosTicks(5);
    EXPECT_EQ(GetGameTicks(), held + 5);
}

TEST_F(ClockTest, SwitchingToTheSoundTimerAndBackIsContinuous) {
    SetGameTicks(0);
    AdvanceBiosTicks(36);
    // The switch itself brings the clock up to date: no reading in between.
    SetTimerTickRate(100);
    EXPECT_EQ(GetTickRate(), 100u);
    EXPECT_EQ(GetGameTicks(), 36u);

    // Time between the switch and the next reading still counts.
    AdvanceMillis(1000);
    const uint32_t timer_before_stop = GetTimerTicks();
    EXPECT_EQ(GetGameTicks(), 136u);

    SetTimerTickRate(0);
    EXPECT_EQ(GetTickRate(), 18u);
    EXPECT_EQ(GetGameTicks(), 136u);
    // A stopped timer stands still.
    AdvanceMillis(500);
    EXPECT_EQ(GetTimerTicks(), timer_before_stop);
    EXPECT_EQ(GetGameTicks(), 136u + 9u);  // 500 ms from a tick boundary: 9 BIOS ticks
    AdvanceBiosTicks(18);
    EXPECT_EQ(GetGameTicks(), 136u + 9u + 18u);

    // Restarted, the timer goes on from where it stopped.
    SetTimerTickRate(100);
    AdvanceMillis(250);
    EXPECT_EQ(GetTimerTicks(), timer_before_stop + 25u);
    EXPECT_EQ(GetGameTicks(), 136u + 9u + 18u + 25u);
}

TEST_F(ClockTest, OtherTimerRatesAreRefused) {
    const uint32_t before = AnomalyCount;
    SetTimerTickRate(50);
    EXPECT_EQ(AnomalyCount, before + 1);
    EXPECT_EQ(GetTimerTickRate(), 0u);
    EXPECT_EQ(GetTickRate(), 18u);
}

TEST_F(ClockTest, SourceReadingWrapsAround) {
    // Put the BIOS count just short of 2^32 and let it wrap.
    g_fake_nanos = kFakeEpoch + NanosForBiosTicks(0xFFFFFFF0ull);
    const uint32_t before = platform::BiosTicks();
    SetGameTicks(1000);
    g_fake_nanos = kFakeEpoch + NanosForBiosTicks(0x100000010ull);
    const uint32_t after = platform::BiosTicks();
    ASSERT_LT(after, before);
    EXPECT_EQ(GetGameTicks(), 1000u + static_cast<uint32_t>(after - before));
    EXPECT_EQ(static_cast<uint32_t>(after - before), 0x20u);
}

TEST_F(ClockTest, GameTicksWrapAt32Bits) {
    SetGameTicks(0xFFFFFFFEu);
    AdvanceBiosTicks(5);
    EXPECT_EQ(GetGameTicks(), 3u);
}

TEST_F(ClockTest, ResetReturnsToTheBiosSource) {
    SetTimerTickRate(100);
    SetGameTicks(77);
    ResetGameClock();
    EXPECT_EQ(GetTimerTickRate(), 0u);
    EXPECT_EQ(GetTimerTicks(), 1u);
    EXPECT_EQ(GetGameTicks(), 0u);
    AdvanceBiosTicks(2);
    EXPECT_EQ(GetGameTicks(), 2u);
}

}  // namespace
}  // namespace vantor
