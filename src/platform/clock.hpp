// The one monotonic clock of the program. The old timer services are derived
// from it: BIOS timer ticks (1,193,182 / 65,536 per second, about 18.2) and a
// 100 Hz count. Both start at 1, so a reading of 0 never occurs; there is no
// timer thread.
#pragma once

#include <cstdint>

namespace vantor::platform {

// A source of monotonic time in nanoseconds. Tests install their own.
using ClockSource = uint64_t (*)();

// Installs a clock source (null restores the system's monotonic clock) and
// restarts both counts from 1 at the source's current reading.
void SetClockSource(ClockSource source);

// Nanoseconds since the clock's epoch (the first reading after start or after
// SetClockSource).
uint64_t ElapsedNanos();

// BIOS timer ticks since the epoch, plus 1.
uint32_t BiosTicks();

// 1/100 s ticks since the epoch, plus 1.
uint32_t Ticks100Hz();

// Sleeps the calling thread for about the given time.
void SleepMillis(uint32_t milliseconds);

}  // namespace vantor::platform
