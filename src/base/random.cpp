#include "base/random.hpp"

#include "base/guard.hpp"

namespace vantor {
namespace {

constexpr uint32_t kFeedback = 0x48000000u;
constexpr int kTracedCallsCounted = 20;

RandomState g_game_random;
RandomState g_side_random;
int g_traced_calls = 0;

// The register step without a branch: the bit shifted out selects the
// feedback through a mask of all ones or all zeros.
constexpr uint32_t Step(uint32_t word) {
    return (word >> 1) ^ (kFeedback & (0u - (word & 1u)));
}

}  // namespace

uint32_t StepRandom(uint32_t word) {
    const uint32_t stepped = Step(word);
    if (stepped == 0) CountAnomaly();
    return stepped;
}

void SeedRandom(RandomState* state, uint32_t seed) {
    if (state == nullptr) {
        CountAnomaly();
        return;
    }
    state->w0 = seed;
    state->w1 = seed;
}

uint32_t NextRandom(RandomState* state) {
    if (state == nullptr) {
        CountAnomaly();
        return 0;
    }
    // w0 steps twice and w1 three times; the two chains are independent, so
    // only their order within each word matters. A step that lands on 0 is
    // counted as StepRandom counts it (rare: the check stays off the path).
    const uint32_t a1 = Step(state->w0);
    const uint32_t a = Step(a1);
    const uint32_t b1 = Step(state->w1);
    const uint32_t b2 = Step(b1);
    const uint32_t b = Step(b2);
    state->w0 = a;
    state->w1 = b;
    const uint32_t zeros =
        static_cast<uint32_t>(a1 == 0) + (a == 0) + (b1 == 0) + (b2 == 0) + (b == 0);
    if (zeros != 0) [[unlikely]]
        CountAnomaly(zeros);
    return (a << 1) ^ b;
}

uint32_t RandomRange(RandomState* state, uint32_t n) {
    const uint32_t value = NextRandom(state);
    return ((value & 0xFFFFu) * (n & 0xFFFFu)) >> 16;
}

uint32_t TracedRandom(const char* /*source_file*/, int /*line*/) {
    if (g_traced_calls < kTracedCallsCounted) {
        ++g_traced_calls;
        CountAnomaly();
    }
    return NextRandom(&g_game_random);
}

RandomState* GetGameRandom() {
    return &g_game_random;
}

RandomState* GetSideRandom() {
    return &g_side_random;
}

void ResetRandom() {
    SeedRandom(&g_game_random, 1);
    SeedRandom(&g_side_random, 1);
    g_traced_calls = 0;
}

}  // namespace vantor
