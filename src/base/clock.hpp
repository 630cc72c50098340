// The game clock. All game timing is counted in its ticks: BIOS timer ticks
// (counted as 18 a second) until the sound component runs its 100 Hz timer,
// whose ticks then replace them. Ticks per second is therefore a query. The
// clock can be set and held, which makes it pausable.
#pragma once

#include <cstdint>

namespace vantor {

// The BIOS timer tick count (about 18.2 a second) and its nominal rate, 18.
uint32_t GetBiosTicks();
uint32_t GetBiosTickRate();

// The game clock: accumulated ticks of the current source.
uint32_t GetGameTicks();
// The game clock reads ticks from now on and advances from there.
uint32_t SetGameTicks(uint32_t ticks);
// The timer tick rate when the sound timer runs, else 18.
uint32_t GetTickRate();

// The sound component's timer: rate 0 (not running) or 100; any other rate
// is refused with an anomaly. Switching brings the clock up to date first
// and restarts its accumulation on the new source at once, so no time is
// lost or gained.
void SetTimerTickRate(uint32_t rate);
uint32_t GetTimerTickRate();
// The timer tick count: advances at 100 a second while the timer runs,
// stands still otherwise; starts at 1 and is never 0.
uint32_t GetTimerTicks();

// Back to the initial state (no sound timer, nothing accumulated).
void ResetGameClock();

}  // namespace vantor
