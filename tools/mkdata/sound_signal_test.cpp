/*
 * Checks the signal steps and the synthesiser on inputs whose results are known beforehand: tones,
 * a click, short rows of numbers and seeded noise. SineAt makes the tones, and Rms or the loudness
 * and peak functions measure what comes out. The last cases set a looped result beside one made
 * without looping, to show that the join is really what changed.
 */
#include "mkdata/sound_signal.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "mkdata/sound_synth.hpp"

namespace vantor::mkdata {
namespace {

Signal SineAt(double hz, double amplitude, size_t frames, int rate) {
    Signal s(frames);
    for (size_t i = 0; i < frames; ++i)
        s[i] = static_cast<float>(amplitude * std::sin(2 * std::numbers::pi * hz * i / rate));
    return s;
}

double Rms(const Signal& s, size_t from, size_t to) {
    double sum = 0;
    for (size_t i = from; i < to; ++i)
        sum += double{s[i]} * s[i];
    return std::sqrt(sum / static_cast<double>(to - from));
}

TEST(SoundSignalTest, TheTailWrapsOntoTheStart) {
    // Two samples lie past length 5, so 6 lands on 1 and 7 on 2, giving 7 and 9.
    Signal s = {1, 2, 3, 4, 5, 6, 7};
    WrapTail(s, 5);
    EXPECT_EQ(s, (Signal{7, 9, 3, 4, 5}));
}

TEST(SoundSignalTest, HalvingKeepsTheBandAndDropsWhatTheGameCannotPlay) {
    // One second holds whole cycles of both tones, so each is a true lap and may be filtered as
    // periodic. 15 kHz lies above the halved rate's limit of 11,025 Hz and would fold down to
    // 7,050 Hz if it leaked through.
    const size_t n = 44100;
    const Signal low = HalveRate(SineAt(1000, 0.5, n, kMusicRate), true);
    const Signal high = HalveRate(SineAt(15000, 0.5, n, kMusicRate), true);
    ASSERT_EQ(low.size(), n / 2);
    EXPECT_NEAR(Rms(low, 0, low.size()), 0.5 / std::sqrt(2.0), 0.005);
    EXPECT_LT(Rms(high, 0, high.size()), 0.001);
    // Periodic: the loop's first samples follow its last without a step.
    EXPECT_NEAR(low[0], 0.0, 0.01);
    EXPECT_NEAR(low[1] - low[0], low[0] - low[low.size() - 1], 0.002);
}

TEST(SoundSignalTest, LoudnessOfATone) {
    // A 997 Hz tone of amplitude 0.1 on both sides reads about -20 LUFS.
    const Signal tone = SineAt(997, 0.1, kSoundRate * 2, kSoundRate);
    EXPECT_NEAR(LoudnessOf({tone, tone}, kSoundRate), -20.0, 0.2);
    // One silent side halves the power, which is 3 dB less.
    EXPECT_NEAR(LoudnessOf({tone, Signal(tone.size(), 0.0f)}, kSoundRate), -23.0, 0.2);
    EXPECT_TRUE(std::isinf(LoudnessOf(MakeStereo(1000), kSoundRate)));
}

TEST(SoundSignalTest, NormalizingMeetsTheTargetUnderThePeakLimit) {
    const Signal tone = SineAt(997, 0.05, kSoundRate, kSoundRate);
    Stereo quiet = {tone, tone};
    Normalize(quiet, -18.0, 0.89, kSoundRate);
    EXPECT_NEAR(LoudnessOf(quiet, kSoundRate), -18.0, 0.1);
    // A click: the peak limit decides.
    Stereo click = MakeStereo(kSoundRate);
    // So short a click has little loudness, so the gain stops at 0.89 / 0.3, about 2.97.
    click.left[100] = click.right[100] = 0.3f;
    Normalize(click, -18.0, 0.89, kSoundRate);
    EXPECT_NEAR(PeakOf(click), 0.89, 1e-6);
}

TEST(SoundSignalTest, PcmRoundsAndHoldsTheRange) {
    // At a scale of 32767, 0.5 gives 16383.5 and goes up, while 1/65534 is about half a step and
    // must give 0.
    const std::vector<int16_t> pcm = ToPcm({0.0f, 0.5f, -0.5f, 1.5f, -1.5f, 1.0f / 65534});
    EXPECT_EQ(pcm, (std::vector<int16_t>{0, 16384, -16384, 32767, -32767, 0}));
}

TEST(SoundSignalTest, TheLoopStartsAtAQuietFrame) {
    // A cycle is 441 frames. The zero at 220.5 falls between two frames, so 441 is the exact one
    // in the window.
    Stereo s = {SineAt(50, 0.5, 2205, kSoundRate), SineAt(50, 0.5, 2205, kSoundRate)};
    const size_t start = QuietLoopPoint(s, 100, 441);
    EXPECT_EQ(start, 441u);  // the sine's zero after 100
    RotateLoop(s, start);
    EXPECT_NEAR(s.left[0], 0.0, 1e-3);
}

TEST(SoundSynthTest, TheSameSeedMakesTheSameSound) {
    Rng a(SoundSeed("wind")), b(SoundSeed("wind")), c(SoundSeed("water"));
    const Signal x = PinkNoise(1000, a);
    EXPECT_EQ(x, PinkNoise(1000, b));
    EXPECT_NE(x, PinkNoise(1000, c));
}

TEST(SoundSynthTest, ProcessingTwoLapsMakesAFilteredLoopSeamless) {
    Rng rng(7);
    const Signal lap = WhiteNoise(4000, rng);
    const auto filter = [](const Signal& s) { return LowPassed(s, 200); };
    const Signal once = filter(lap);
    const Signal periodic = Periodic(lap, filter);
    // Filtered once, the loop jumps where it joins; over two laps it does not.
    double typical = 0;
    // Despite its name, typical ends as the largest step inside the loop.
    for (size_t i = 1; i < periodic.size(); ++i)
        typical = std::max(typical, std::fabs(double{periodic[i]} - periodic[i - 1]));
    EXPECT_LE(std::fabs(double{periodic[0]} - periodic.back()), typical);
    EXPECT_GT(std::fabs(double{once[0]} - once.back()),
              std::fabs(double{periodic[0]} - periodic.back()));
}

TEST(SoundSynthTest, ALoopingSceneWrapsWhatPassesItsEnd) {
    Scene scene(1.0, true);
    // The sound runs from 0.75 to 1.25 s, so its last quarter second wraps; 0.5 s stays in the
    // gap.
    scene.Place(Signal(Frames(0.5), 0.5f), 0.75, 1.0, 0.0);
    const Stereo dry = scene.Dry();
    EXPECT_GT(dry.left[Frames(0.1)], 0.0f);  // wrapped to the start
    EXPECT_EQ(dry.left[Frames(0.5)], 0.0f);
    Scene once(1.0, false);
    once.Place(Signal(Frames(0.5), 0.5f), 0.75, 1.0, 0.0);
    EXPECT_EQ(once.Dry().left[Frames(0.1)], 0.0f);
}

}  // namespace
}  // namespace vantor::mkdata
