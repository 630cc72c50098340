#include "base/clock.hpp"

#include "base/guard.hpp"
#include "platform/clock.hpp"

namespace vantor {
namespace {

constexpr uint32_t kBiosTickRate = 18;
constexpr uint32_t kSoundTimerRate = 100;

// The game clock. A last reading of 0 means accumulation restarts with the
// next reading. All arithmetic is 32-bit and wraps.
uint32_t g_accumulated = 0;
uint32_t g_last_reading = 0;

// The sound timer. Its count advances only while the rate is 100: it is the
// count reached when the timer last stopped plus the 100 Hz ticks since it
// last started. It starts at 1 and skips 0 when it wraps, because a reading
// of 0 would restart the clock's accumulation.
uint32_t g_timer_rate = 0;
uint32_t g_timer_count_at_stop = 1;
uint32_t g_timer_started_at = 0;

uint32_t NonZero(uint32_t value) {
    return value == 0 ? 1 : value;
}

}  // namespace

uint32_t GetBiosTicks() {
    return platform::BiosTicks();
}

uint32_t GetBiosTickRate() {
    return kBiosTickRate;
}

uint32_t GetTimerTicks() {
    if (g_timer_rate == 0) return g_timer_count_at_stop;
    return NonZero(g_timer_count_at_stop + (platform::Ticks100Hz() - g_timer_started_at));
}

uint32_t GetTimerTickRate() {
    return g_timer_rate;
}

uint32_t GetGameTicks() {
    const uint32_t reading = g_timer_rate != 0 ? GetTimerTicks() : GetBiosTicks();
    if (g_last_reading != 0) g_accumulated += reading - g_last_reading;
    g_last_reading = reading;
    return g_accumulated;
}

uint32_t SetGameTicks(uint32_t ticks) {
    g_accumulated = ticks;
    g_last_reading = 0;
    return GetGameTicks();
}

uint32_t GetTickRate() {
    return g_timer_rate != 0 ? g_timer_rate : kBiosTickRate;
}

void SetTimerTickRate(uint32_t rate) {
    if (rate != 0 && rate != kSoundTimerRate) {
        // The host offers only a 100 Hz timer.
        CountAnomaly();
        return;
    }
    if (rate == g_timer_rate) return;
    // Bring the clock up to date on the old source, switch, and restart the
    // accumulation at once on the new one, so the switch neither loses nor
    // gains time.
    GetGameTicks();
    if (rate == 0) {
        g_timer_count_at_stop = GetTimerTicks();
    } else {
        g_timer_started_at = platform::Ticks100Hz();
    }
    g_timer_rate = rate;
    g_last_reading = 0;
    GetGameTicks();
}

void ResetGameClock() {
    g_accumulated = 0;
    g_last_reading = 0;
    g_timer_rate = 0;
    g_timer_count_at_stop = 1;
    g_timer_started_at = 0;
}

}  // namespace vantor
