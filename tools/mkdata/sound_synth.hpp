// A small synthesiser for the game's natural sounds and effects: a seeded
// generator, noise, filters, oscillators that follow a frequency curve,
// envelopes, a reverb, and a scene that places sounds in a stereo field.
// Everything runs at the game's rate (22,050 Hz) in plain float arithmetic
// from the seed, so two builds give the same samples.
//
// Loops are made periodic: curves can be drawn periodic, events added to a
// looping scene wrap round its end, and filters and the reverb run over two
// laps of a loop, keeping the second (whose start has heard the end).
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "mkdata/sound_signal.hpp"

namespace vantor::mkdata {

// splitmix64 seeding an xorshift generator: the same seed, the same sounds.
class Rng {
  public:
    explicit Rng(uint64_t seed);
    uint64_t Next();
    // 0 <= x < 1.
    double Uniform();
    double Range(double low, double high) { return low + (high - low) * Uniform(); }
    // 0 .. n - 1.
    int Below(int n);
    bool Chance(double p) { return Uniform() < p; }
    // Mean 0, deviation 1.
    double Gauss();

  private:
    uint64_t state_;
};

// A seed from a sound's name, so each sound has draws of its own.
uint64_t SoundSeed(const std::string& name);

size_t Frames(double seconds);
double Seconds(size_t frames);

// ---- filters ----

// A biquad section (the audio cookbook's designs); coefficients may change
// between samples for sweeps.
class Biquad {
  public:
    static Biquad LowPass(double hz, double q);
    static Biquad HighPass(double hz, double q);
    static Biquad BandPass(double hz, double q);  // 0 dB at the centre
    static Biquad Peak(double hz, double q, double db);
    static Biquad HighShelf(double hz, double db);
    static Biquad LowShelf(double hz, double db);
    void SetBandPass(double hz, double q);
    void SetLowPass(double hz, double q);
    float Run(float x);

  private:
    double b0_ = 1, b1_ = 0, b2_ = 0, a1_ = 0, a2_ = 0;
    double z1_ = 0, z2_ = 0;
};

Signal Filtered(const Signal& in, Biquad filter);
Signal LowPassed(const Signal& in, double hz, double q = 0.707);
Signal HighPassed(const Signal& in, double hz, double q = 0.707);
Signal BandPassed(const Signal& in, double hz, double q);
// A band-pass whose centre follows a curve (one value a sample).
Signal SweptBandPass(const Signal& in, const Signal& centre, double q);
Signal SweptLowPass(const Signal& in, const Signal& cutoff, double q = 0.707);

// ---- sources ----

Signal WhiteNoise(size_t frames, Rng& rng);
Signal PinkNoise(size_t frames, Rng& rng);
Signal BrownNoise(size_t frames, Rng& rng);
// A random curve between low and high that changes about `per_second`
// times a second, smoothly (cosine steps). Periodic: its end meets its start.
Signal SmoothCurve(size_t frames, double per_second, double low, double high, Rng& rng,
                   bool periodic);
// Straight segments through (seconds, value) points; flat after the last.
Signal Segments(size_t frames, std::initializer_list<std::pair<double, double>> points);
Signal Constant(size_t frames, double value);
// An oscillator following freq (Hz a sample) with harmonic amplitudes
// (harmonics[0] the fundamental), each left out above 10.5 kHz.
Signal Harmonic(const Signal& freq, const std::vector<double>& harmonics, double phase = 0.0);
Signal Sine(const Signal& freq, double phase = 0.0);
// Attack (linear) and exponential decay to -60 dB over `decay` seconds.
Signal Pluck(size_t frames, double attack, double decay);
// A smooth swell: sine-shaped rise and fall over the whole length.
Signal Swell(size_t frames);

// ---- arithmetic ----

void Multiply(Signal& signal, const Signal& by);
void Scale(Signal& signal, double gain);
void Add(Signal& into, const Signal& what, double gain = 1.0);
// Adds what at frame `at`; with wrap, what passes the end continues at the
// start, else it is cut.
void AddAt(Signal& into, const Signal& what, int64_t at, double gain, bool wrap);
Signal Concat(const Signal& a, const Signal& b);
// Soft saturation for rough sources (tanh with a drive).
void Saturate(Signal& signal, double drive);

// Runs a process over two laps of a loop and keeps the second, so the
// loop's start carries what its end left in the filters.
Signal Periodic(const Signal& lap, const std::function<Signal(const Signal&)>& process);
Stereo Periodic(const Stereo& lap, const std::function<Stereo(const Stereo&)>& process);
// A curve or signal twice over (for the curves a periodic process follows).
Signal Twice(const Signal& lap);

// ---- space ----

struct Room {
    double size = 0.5;     // 0 .. 1: comb lengths and feedback
    double damping = 0.4;  // 0 .. 1: high frequencies lost per echo
    double wet = 0.25;     // the reverberant share
};
Stereo Reverb(const Stereo& dry, const Room& room);

// A looping or one-shot stereo scene of fixed length.
class Scene {
  public:
    Scene(double seconds, bool loop);
    size_t frames() const { return mix_.size(); }
    bool loop() const { return loop_; }
    // A mono sound at a time (seconds), gain and pan (-1 left .. 1 right,
    // equal power).
    void Place(const Signal& sound, double at, double gain, double pan);
    void PlaceStereo(const Stereo& sound, double at, double gain);
    // A bed of the whole length (a loop's bed must itself be periodic).
    void Bed(const Stereo& bed, double gain);
    // The mix with the room's reverb (run periodic for loops).
    Stereo Finish(const Room& room) const;
    Stereo Dry() const { return mix_; }

  private:
    Stereo mix_;
    bool loop_;
};

}  // namespace vantor::mkdata
