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
// feedback through a multiplication by 0 or 1.
constexpr uint32_t Step(uint32_t word) {
    return (word >> 1) ^ ((word & 1u) * kFeedback);
}

// Two and three steps at once. The bits a step shifts out are the word's
// lowest bits in turn (the feedback has none of the three lowest bits set),
// and the feedback lands shifted one place less for each later step; the
// shifted copies share no bit, so one multiplication places them all.
constexpr uint32_t TwoSteps(uint32_t word) {
    return (word >> 2) ^ ((word & 3u) * (kFeedback >> 1));
}

constexpr uint32_t ThreeSteps(uint32_t word) {
    return (word >> 3) ^ ((word & 7u) * (kFeedback >> 2));
}

static_assert((kFeedback & 7u) == 0 && ((kFeedback >> 2) & (kFeedback >> 1)) == 0 &&
              ((kFeedback >> 1) & kFeedback) == 0 && ((kFeedback >> 2) & kFeedback) == 0);
static_assert(TwoSteps(0x9ABCDEF1u) == Step(Step(0x9ABCDEF1u)) &&
              ThreeSteps(0x9ABCDEF7u) == Step(Step(Step(0x9ABCDEF7u))) &&
              ThreeSteps(0xFFFFFFFFu) == Step(Step(Step(0xFFFFFFFFu))));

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
    // w0 steps twice and w1 three times; the order of the five steps only
    // matters within each word. A step that lands on 0 is counted, as
    // StepRandom counts it, and every later step of that word lands there
    // too; the first steps are worked out beside the result only for that
    // test.
    const uint32_t w0 = state->w0;
    const uint32_t w1 = state->w1;
    const uint32_t a = TwoSteps(w0);
    const uint32_t b = ThreeSteps(w1);
    state->w0 = a;
    state->w1 = b;
    if ((a == 0) | (b == 0)) [[unlikely]] {
        const uint32_t zeros = (Step(w0) == 0 ? 2u
                                : a == 0      ? 1u
                                              : 0u) +
                               (Step(w1) == 0       ? 3u
                                : TwoSteps(w1) == 0 ? 2u
                                : b == 0            ? 1u
                                                    : 0u);
        CountAnomaly(zeros);
    }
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
