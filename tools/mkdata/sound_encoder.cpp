/*
 * Turns 16-bit samples into a stream of one-byte codes by picking, for each sample, the table step
 * that best moves a running value towards it. SoundStep gives the step of a code, and BuildSteps
 * turns all 256 of them into a sorted list of signed changes that Steps keeps for the whole run.
 * NearestSoundCode searches that list, and the two encoders call it sample by sample, adding each
 * chosen step to their running value before the next search. Samples must therefore be encoded in
 * order, as each code depends on those before it.
 */
#include "mkdata/sound_encoder.hpp"

#include <algorithm>
#include <array>
#include <cstdlib>

namespace vantor::mkdata {
namespace {

// The rising half of the step table (codes 0..127); code 128 is 1 and code
// 128 + k (k = 1..127) is the negation of code 128 - k.
constexpr std::array<uint16_t, 128> kRising = {
    0,     1,     2,     3,     4,     5,     6,     7,     8,     9,     10,    11,    12,
    13,    14,    15,    16,    17,    18,    19,    20,    21,    22,    23,    24,    25,
    26,    27,    28,    29,    30,    31,    32,    33,    34,    35,    36,    37,    38,
    39,    40,    41,    42,    43,    47,    51,    56,    61,    66,    72,    79,    86,
    94,    102,   112,   122,   133,   145,   158,   173,   189,   206,   225,   245,   267,
    292,   318,   348,   379,   414,   452,   493,   538,   587,   640,   699,   763,   832,
    908,   991,   1081,  1180,  1288,  1405,  1534,  1673,  1826,  1993,  2175,  2373,  2590,
    2826,  3084,  3365,  3672,  4008,  4373,  4772,  5208,  5683,  6202,  6767,  7385,  8059,
    8794,  9597,  10472, 11428, 12471, 13609, 14851, 16206, 17685, 19298, 21060, 22981, 25078,
    27367, 29864, 32589, 35563, 38808, 42350, 46214, 50431, 55033, 60055, 65535};

struct Step {
    int32_t delta;  // the step as a signed change
    uint8_t code;
};

// Every distinct signed change, in rising order, each with its first code.
std::vector<Step> BuildSteps() {
    std::vector<Step> steps;
    for (int code = 0; code < 256; ++code) {
        // The cast reads the unsigned step as a signed change: code 126 holds 60055, which is
        // -5481 modulo 2^16.
        const int32_t delta = static_cast<int16_t>(SoundStep(static_cast<uint8_t>(code)));
        const bool known = std::any_of(steps.begin(), steps.end(),
                                       [delta](const Step& s) { return s.delta == delta; });
        // Codes 1, 128 and 129 all step by 1, and 127 and 255 both by -1. Keeping only the first
        // of each leaves one possible code per change, so the output is repeatable.
        if (!known) steps.push_back({delta, static_cast<uint8_t>(code)});
    }
    // NearestSoundCode searches by halving, which needs this order.
    std::sort(steps.begin(), steps.end(),
              [](const Step& a, const Step& b) { return a.delta < b.delta; });
    return steps;
}

const std::vector<Step>& Steps() {
    // Built on the first call and then shared; the language makes this initialisation safe across
    // threads.
    static const std::vector<Step> steps = BuildSteps();
    return steps;
}

}  // namespace

uint16_t SoundStep(uint8_t code) {
    if (code < 128) return kRising[code];
    if (code == 128) return 1;
    // The index runs from 127 down to 1, where no entry is 0, so the result always fits 16 bits.
    return static_cast<uint16_t>(0x10000 - kRising[256 - code]);
}

uint8_t NearestSoundCode(int16_t running, int16_t target) {
    const std::vector<Step>& steps = Steps();
    // Only changes that keep running + delta inside -32768 .. 32767.
    const int32_t low = -32768 - running;
    const int32_t high = 32767 - running;
    // Worked out in 32 bits because the change can reach 65535 either way, twice what int16_t
    // holds.
    const int32_t wanted = int32_t{target} - running;
    auto it = std::lower_bound(steps.begin(), steps.end(), wanted,
                               [](const Step& s, int32_t value) { return s.delta < value; });
    uint8_t best = 0;
    int32_t best_error = INT32_MAX;
    for (auto candidate : {it - 1, it}) {
        if (candidate < steps.begin() || candidate >= steps.end()) continue;
        // From 32700 towards 32767 the wanted change is 67; its neighbours are 66 and 72, and 72
        // exceeds high, so 66 is taken.
        if (candidate->delta < low || candidate->delta > high) continue;
        const int32_t error = std::abs(candidate->delta - wanted);
        // The lower neighbour is tried first and a tie does not replace it: a wanted 45 gives 43,
        // not 47.
        if (error < best_error) {
            best_error = error;
            best = candidate->code;
        }
    }
    // One neighbour always lies between 0 and the wanted change, so in range.
    return best;
}

std::vector<uint8_t> EncodeMonoSound(std::span<const int16_t> samples) {
    std::vector<uint8_t> codes;
    codes.reserve(samples.size());
    int16_t running = 0;
    for (const int16_t target : samples) {
        const uint8_t code = NearestSoundCode(running, target);
        // Follows what the decoder will hold, not the target. For samples 45, 45 the first step is
        // 43, and the second wants only the missing 2.
        running = static_cast<int16_t>(running + static_cast<int16_t>(SoundStep(code)));
        codes.push_back(code);
    }
    return codes;
}

std::vector<uint8_t> EncodeStereoSound(std::span<const int16_t> left,
                                       std::span<const int16_t> right) {
    // Samples beyond the end of the shorter channel are dropped.
    const size_t frames = std::min(left.size(), right.size());
    std::vector<uint8_t> codes;
    codes.reserve(2 * frames);
    int16_t run_left = 0;
    int16_t run_right = 0;
    for (size_t i = 0; i < frames; ++i) {
        for (int side = 0; side < 2; ++side) {
            // A reference, so the update below lands in this side's own running value.
            int16_t& running = side == 0 ? run_left : run_right;
            const uint8_t code = NearestSoundCode(running, side == 0 ? left[i] : right[i]);
            running = static_cast<int16_t>(running + static_cast<int16_t>(SoundStep(code)));
            codes.push_back(code);
        }
    }
    return codes;
}

}  // namespace vantor::mkdata
