/*
 * Measures elapsed time from a replaceable nanosecond source and scales it into two wrapping
 * 32-bit counts. ElapsedNanos fixes the epoch at its first reading unless SetClockSource has
 * already done so, and both counts go through it. They therefore share one starting point.
 */
#include "platform/clock.hpp"

#include <time.h>

namespace vantor::platform {
namespace {

uint64_t SystemNanos() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<uint64_t>(now.tv_sec) * 1000000000u + static_cast<uint64_t>(now.tv_nsec);
}

ClockSource g_source = SystemNanos;
bool g_started = false;
uint64_t g_epoch = 0;

// A count derived from elapsed time, kept away from 0 even when it wraps.
uint32_t CountFromEpoch(unsigned __int128 numerator, uint64_t denominator) {
    // 64 bits would overflow after about 4.3 hours with the BIOS numerator. One second gives 18
    // ticks, so the count reads 19.
    const unsigned __int128 ticks =
        (static_cast<unsigned __int128>(ElapsedNanos()) * numerator) / denominator;
    const uint32_t value = static_cast<uint32_t>(ticks + 1);
    return value == 0 ? 1 : value;
}

}  // namespace

void SetClockSource(ClockSource source) {
    g_source = source ? source : SystemNanos;
    g_epoch = g_source();
    g_started = true;
}

uint64_t ElapsedNanos() {
    const uint64_t now = g_source();
    if (!g_started) {
        g_epoch = now;
        g_started = true;
    }
    return now >= g_epoch ? now - g_epoch : 0;
}

uint32_t BiosTicks() {
    // 1,193,182 Hz divided by 65,536 per tick.
    return CountFromEpoch(1193182u, 65536ull * 1000000000ull);
}

uint32_t Ticks100Hz() {
    return CountFromEpoch(100u, 1000000000ull);
}

void SleepMillis(uint32_t milliseconds) {
    timespec wait{};
    wait.tv_sec = milliseconds / 1000;
    wait.tv_nsec = static_cast<long>(milliseconds % 1000) * 1000000L;
    // When a signal interrupts it, nanosleep stores the time left in wait, so the retry sleeps
    // just the remainder.
    while (nanosleep(&wait, &wait) != 0) {
    }
}

}  // namespace vantor::platform
