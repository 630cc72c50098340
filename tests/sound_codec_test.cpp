// The sound tool's encoder against the game's decoder: every sample of a
// test signal comes back within the table's step of what was asked for,
// and no sum wraps.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <numbers>
#include <vector>

#include "media/sound/sound_codec.hpp"
#include "mkdata/sound_encoder.hpp"
#include "mkdata/sound_synth.hpp"

namespace vantor {
namespace {

// The signed steps of the game's table, sorted.
std::vector<int32_t> SignedSteps() {
    std::vector<int32_t> steps;
    for (const uint16_t step : SoundDeltaTable())
        steps.push_back(static_cast<int16_t>(step));
    std::sort(steps.begin(), steps.end());
    steps.erase(std::unique(steps.begin(), steps.end()), steps.end());
    return steps;
}

// The widest error the table allows for a wanted change that stays in range:
// half the gap between the steps around it.
int32_t Allowed(const std::vector<int32_t>& steps, int32_t wanted, int32_t low, int32_t high) {
    auto above = std::lower_bound(steps.begin(), steps.end(), wanted);
    int32_t best = INT32_MAX;
    for (auto it = above - (above == steps.begin() ? 0 : 1); it != steps.end() && it <= above;
         ++it) {
        if (*it < low || *it > high) continue;
        best = std::min(best, std::abs(*it - wanted));
    }
    return best;
}

void CheckRoundTrip(const std::vector<int16_t>& target, const char* what) {
    const std::vector<int32_t> steps = SignedSteps();
    const std::vector<uint8_t> codes = mkdata::EncodeMonoSound(target);
    ASSERT_EQ(codes.size(), target.size());
    std::vector<int16_t> decoded(codes.size());
    int16_t run = 0, unused = 0;
    DecodeSoundDeltas(codes.data(), codes.size(), decoded.data(), false, &run, &unused);
    int32_t running = 0;
    for (size_t i = 0; i < target.size(); ++i) {
        const int32_t step = static_cast<int16_t>(SoundDeltaTable()[codes[i]]);
        // No sum wraps: the true sum is the decoded sample.
        ASSERT_EQ(running + step, decoded[i]) << what << " at " << i;
        const int32_t allowed =
            Allowed(steps, target[i] - running, -32768 - running, 32767 - running);
        ASSERT_LE(std::abs(decoded[i] - target[i]), allowed) << what << " at " << i;
        running = decoded[i];
    }
}

TEST(SoundCodecRoundTripTest, TestSignalsComeBackWithinTheTablesStep) {
    const size_t n = 22050;
    std::vector<int16_t> sine(n), loud(n), square(n), noise(n), silence(n, 0);
    mkdata::Rng rng(5);
    for (size_t i = 0; i < n; ++i) {
        const double t = static_cast<double>(i) / 22050.0;
        sine[i] = static_cast<int16_t>(8000 * std::sin(2 * std::numbers::pi * 440 * t));
        loud[i] = static_cast<int16_t>(32000 * std::sin(2 * std::numbers::pi * 3000 * t));
        square[i] = (i / 50) % 2 == 0 ? 32767 : -32768;
        noise[i] = static_cast<int16_t>(rng.Range(-20000, 20000));
    }
    CheckRoundTrip(sine, "sine");
    CheckRoundTrip(loud, "loud sine");
    CheckRoundTrip(square, "full-scale square");
    CheckRoundTrip(noise, "noise");
    CheckRoundTrip(silence, "silence");
}

TEST(SoundCodecRoundTripTest, SmallSignalsArePassedExactly) {
    std::vector<int16_t> ramp;
    for (int i = -300; i < 300; ++i)
        ramp.push_back(static_cast<int16_t>(i % 40));
    const std::vector<uint8_t> codes = mkdata::EncodeMonoSound(ramp);
    std::vector<int16_t> decoded(codes.size());
    int16_t run = 0, unused = 0;
    DecodeSoundDeltas(codes.data(), codes.size(), decoded.data(), false, &run, &unused);
    EXPECT_EQ(decoded, ramp);
}

}  // namespace
}  // namespace vantor
