#include "base/random.hpp"

#include "base/guard.hpp"

namespace vantor {
namespace {

constexpr uint32_t kFeedback = 0x48000000u;
constexpr int kTracedCallsCounted = 20;

RandomState g_game_random;
RandomState g_side_random;
int g_traced_calls = 0;

}  // namespace

uint32_t StepRandom(uint32_t word) {
    const uint32_t stepped = (word & 1u) != 0 ? (word >> 1) ^ kFeedback : word >> 1;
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
    state->w0 = StepRandom(state->w0);
    state->w1 = StepRandom(state->w1);
    state->w1 = StepRandom(state->w1);
    state->w0 = StepRandom(state->w0);
    const uint32_t a = state->w0;
    state->w1 = StepRandom(state->w1);
    const uint32_t b = state->w1;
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
