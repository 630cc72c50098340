// The game's shift-register random generators. The game generator must
// advance identically on every machine (it is saved with the game); the side
// generator serves effects that need not agree between machines. Every saved
// game depends on the exact step rule and the order of the steps.
#pragma once

#include <cstdint>

namespace vantor {

struct RandomState {
    uint32_t w0 = 1;
    uint32_t w1 = 1;
};

// One register step: a word with bit 0 set becomes (word >> 1) ^ 0x48000000,
// any other word >> 1. A result of 0 counts an anomaly (the register would
// stay 0 from then on).
uint32_t StepRandom(uint32_t word);

// Sets both words to the seed.
void SeedRandom(RandomState* state, uint32_t seed);

// The next raw 32-bit value: step w0, step w1, step w1, a = step w0,
// b = step w1; the value is (a << 1) ^ b.
uint32_t NextRandom(RandomState* state);

// 0 .. n - 1 for n taken as 16 bits: ((v & 0xFFFF) * (n & 0xFFFF)) >> 16 of
// the next raw value v. n = 0 gives 0.
uint32_t RandomRange(RandomState* state, uint32_t n);

// The next raw value of the game generator, for call sites that name
// themselves; the first 20 calls after a reset are counted as anomalies.
uint32_t TracedRandom(const char* source_file, int line);

// The game generator and the side generator.
RandomState* GetGameRandom();
RandomState* GetSideRandom();

// Seeds both generators with 1 and restarts the traced-call count.
void ResetRandom();

}  // namespace vantor
