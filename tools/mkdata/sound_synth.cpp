/*
 * Makes sounds as float samples at the game's rate: seeded noise and oscillators are shaped by
 * filters and envelopes, mixed into a scene and finished with a reverb. Sources and filters return
 * new signals, while Multiply, Scale, Add, AddAt and Saturate change the one they are given.
 * Random sources advance the caller's generator, so the order of calls decides the samples. The
 * filter functions and the reverb start from rest on each call, so a loop goes through Periodic,
 * which runs two laps and keeps the second.
 */
#include "mkdata/sound_synth.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>

namespace vantor::mkdata {
namespace {

constexpr double kPi = std::numbers::pi;
// Harmonic drops partials from here up, a little below half the rate (11,025 Hz), where they would
// fold back as false tones.
constexpr double kTopHz = 10500.0;

// Radians per sample. The clamp keeps the angle strictly between 0 and pi, so its sine, and with
// it alpha in the filter designs, stays positive for a positive q.
double Omega(double hz) {
    return 2.0 * kPi * std::clamp(hz, 1.0, 0.49 * kSoundRate) / kSoundRate;
}

// One comb of the reverb: a delay line with a damped feedback.
struct Comb {
    // Its length is the delay. It must not be empty, since Run indexes it and takes the remainder
    // by its size.
    std::vector<float> line;
    size_t at = 0;
    float store = 0;
    float Run(float x, float feedback, float damp) {
        const float out = line[at];
        // A one-pole low-pass inside the feedback path: each trip round the line loses more of the
        // highs, the more so the larger damp is.
        store = out * (1.0f - damp) + store * damp;
        line[at] = x + store * feedback;
        at = (at + 1) % line.size();
        return out;
    }
};

// A delay line that multiplies echoes: a lone 1 comes out as -1 at once, then as 1, 0.5, 0.25 and
// so on, one line length apart.
struct AllPass {
    std::vector<float> line;
    size_t at = 0;
    float Run(float x) {
        const float delayed = line[at];
        const float out = -x + delayed;
        line[at] = x + delayed * 0.5f;
        at = (at + 1) % line.size();
        return out;
    }
};

// Delay lengths (frames at 22,050 Hz) of eight combs and four all-passes,
// the right side a little longer than the left.
constexpr std::array<int, 8> kCombs = {558, 594, 638, 678, 711, 745, 778, 806};
constexpr std::array<int, 4> kAllPasses = {278, 220, 170, 113};
constexpr int kRightSpread = 12;

// Eight combs side by side are summed, then sent through four all-passes in turn. The result is as
// long as the input, so a caller who wants the tail must pad the input first.
Signal ReverbSide(const Signal& in, const Room& room, int spread) {
    // Runs from 0.6 to 1.4 for sizes 0 to 1. At size 0.5 it is 1, and the first comb is 558
    // frames, about 25 ms.
    const double scale = 0.6 + 0.8 * room.size;
    std::vector<Comb> combs;
    for (int length : kCombs)
        combs.push_back({std::vector<float>(static_cast<size_t>(length * scale) + spread, 0.0f)});
    std::vector<AllPass> passes;
    for (int length : kAllPasses)
        passes.push_back({std::vector<float>(static_cast<size_t>(length) + spread, 0.0f)});
    // At most 0.98 for sizes up to 1. It must stay below 1, or the echoes would grow instead of
    // dying away.
    const float feedback = static_cast<float>(0.70 + 0.28 * room.size);
    const float damp = static_cast<float>(0.2 + 0.6 * room.damping);
    Signal out(in.size());
    for (size_t i = 0; i < in.size(); ++i) {
        // Makes room for the build-up in the combs. At size 0.5 the feedback is 0.84, so each comb
        // raises a steady input 1 / 0.16 = 6.25 times; eight of them times 0.03 give 1.5.
        const float x = in[i] * 0.03f;
        float sum = 0;
        for (Comb& comb : combs)
            sum += comb.Run(x, feedback, damp);
        for (AllPass& pass : passes)
            sum = pass.Run(sum);
        out[i] = sum;
    }
    return out;
}

}  // namespace

// ---- generator ----

Rng::Rng(uint64_t seed) {
    uint64_t z = seed + 0x9E3779B97F4A7C15ull;
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    // The set low bit keeps the state from being 0, where the shifts in Next would stay for good.
    state_ = (z ^ (z >> 31)) | 1u;
}

// The product scrambles only the returned value; the state itself moves on by the shifts alone,
// which never turn a nonzero state into 0.
uint64_t Rng::Next() {
    state_ ^= state_ >> 12;
    state_ ^= state_ << 25;
    state_ ^= state_ >> 27;
    return state_ * 0x2545F4914F6CDD1Dull;
}

double Rng::Uniform() {
    // The top 53 bits over 2^53, as many as a double holds exactly, so the largest result is just
    // under 1.
    return static_cast<double>(Next() >> 11) * (1.0 / 9007199254740992.0);
}

// An n of 0 or less gives 0 without a draw, so the generator does not advance.
int Rng::Below(int n) {
    return n <= 0 ? 0 : static_cast<int>(Uniform() * n);
}

double Rng::Gauss() {
    // Sum of four uniforms: close enough, and cheap.
    return (Uniform() + Uniform() + Uniform() + Uniform() - 2.0) * 1.7320508;
}

// The multiplication after each byte makes the order of the letters count. The cast to uint8_t
// gives the same seed whether char is signed or not.
uint64_t SoundSeed(const std::string& name) {
    uint64_t hash = 1469598103934665603ull;
    for (const char c : name)
        hash = (hash ^ static_cast<uint8_t>(c)) * 1099511628211ull;
    return hash;
}

// Rounds to the nearest frame, so 0.1 s is 2205; negative times give 0.
size_t Frames(double seconds) {
    return static_cast<size_t>(std::max(0.0, std::nearbyint(seconds * kSoundRate)));
}

double Seconds(size_t frames) {
    return static_cast<double>(frames) / kSoundRate;
}

// ---- filters ----

Biquad Biquad::LowPass(double hz, double q) {
    Biquad f;
    f.SetLowPass(hz, q);
    return f;
}

// Replaces the coefficients but leaves z1_ and z2_ alone, so a sweep goes on without a break.
// Dividing by a0 here spares Run that step; q must not be 0.
void Biquad::SetLowPass(double hz, double q) {
    const double w = Omega(hz), alpha = std::sin(w) / (2 * q), c = std::cos(w);
    const double a0 = 1 + alpha;
    b0_ = (1 - c) / 2 / a0;
    b1_ = (1 - c) / a0;
    b2_ = b0_;
    a1_ = -2 * c / a0;
    a2_ = (1 - alpha) / a0;
}

Biquad Biquad::HighPass(double hz, double q) {
    Biquad f;
    const double w = Omega(hz), alpha = std::sin(w) / (2 * q), c = std::cos(w);
    const double a0 = 1 + alpha;
    f.b0_ = (1 + c) / 2 / a0;
    f.b1_ = -(1 + c) / a0;
    f.b2_ = f.b0_;
    f.a1_ = -2 * c / a0;
    f.a2_ = (1 - alpha) / a0;
    return f;
}

Biquad Biquad::BandPass(double hz, double q) {
    Biquad f;
    f.SetBandPass(hz, q);
    return f;
}

// The outer coefficients are opposite and the middle one is 0, so both 0 Hz and half the rate are
// blocked, while the centre passes at gain 1.
void Biquad::SetBandPass(double hz, double q) {
    const double w = Omega(hz), alpha = std::sin(w) / (2 * q), c = std::cos(w);
    const double a0 = 1 + alpha;
    b0_ = alpha / a0;
    b1_ = 0;
    b2_ = -alpha / a0;
    a1_ = -2 * c / a0;
    a2_ = (1 - alpha) / a0;
}

Biquad Biquad::Peak(double hz, double q, double db) {
    Biquad f;
    // The square root of the linear gain, as it multiplies alpha above and divides it below,
    // giving a squared at the centre. For 6 dB, a is 1.41 and the gain about 2; 0 dB leaves the
    // signal as it was.
    const double a = std::pow(10.0, db / 40), w = Omega(hz), alpha = std::sin(w) / (2 * q);
    const double c = std::cos(w), a0 = 1 + alpha / a;
    f.b0_ = (1 + alpha * a) / a0;
    f.b1_ = -2 * c / a0;
    f.b2_ = (1 - alpha * a) / a0;
    f.a1_ = -2 * c / a0;
    f.a2_ = (1 - alpha / a) / a0;
    return f;
}

// Frequencies far above hz gain db, those far below pass at 1. The factor sqrt(2) / 2 in alpha
// matches a q of 0.707.
Biquad Biquad::HighShelf(double hz, double db) {
    Biquad f;
    const double a = std::pow(10.0, db / 40), w = Omega(hz), c = std::cos(w);
    const double alpha = std::sin(w) / 2 * std::sqrt(2.0), sa = 2 * std::sqrt(a) * alpha;
    const double a0 = (a + 1) - (a - 1) * c + sa;
    f.b0_ = a * ((a + 1) + (a - 1) * c + sa) / a0;
    f.b1_ = -2 * a * ((a - 1) + (a + 1) * c) / a0;
    f.b2_ = a * ((a + 1) + (a - 1) * c - sa) / a0;
    f.a1_ = 2 * ((a - 1) - (a + 1) * c) / a0;
    f.a2_ = ((a + 1) - (a - 1) * c - sa) / a0;
    return f;
}

// HighShelf mirrored by turning the sign of c, so the lows take the gain and the highs pass at 1.
Biquad Biquad::LowShelf(double hz, double db) {
    Biquad f;
    const double a = std::pow(10.0, db / 40), w = Omega(hz), c = std::cos(w);
    const double alpha = std::sin(w) / 2 * std::sqrt(2.0), sa = 2 * std::sqrt(a) * alpha;
    const double a0 = (a + 1) + (a - 1) * c + sa;
    f.b0_ = a * ((a + 1) - (a - 1) * c + sa) / a0;
    f.b1_ = 2 * a * ((a - 1) - (a + 1) * c) / a0;
    f.b2_ = a * ((a + 1) - (a - 1) * c - sa) / a0;
    f.a1_ = -2 * ((a - 1) + (a + 1) * c) / a0;
    f.a2_ = ((a + 1) + (a - 1) * c - sa) / a0;
    return f;
}

float Biquad::Run(float x) {
    // The order matters: y needs the old z1_, and z1_ needs the old z2_.
    const double y = b0_ * x + z1_;
    z1_ = b1_ * x - a1_ * y + z2_;
    z2_ = b2_ * x - a2_ * y;
    return static_cast<float>(y);
}

// The filter is taken by value, so the caller's copy keeps its state.
Signal Filtered(const Signal& in, Biquad filter) {
    Signal out(in.size());
    for (size_t i = 0; i < in.size(); ++i)
        out[i] = filter.Run(in[i]);
    return out;
}

Signal LowPassed(const Signal& in, double hz, double q) {
    return Filtered(in, Biquad::LowPass(hz, q));
}

Signal HighPassed(const Signal& in, double hz, double q) {
    return Filtered(in, Biquad::HighPass(hz, q));
}

Signal BandPassed(const Signal& in, double hz, double q) {
    return Filtered(in, Biquad::BandPass(hz, q));
}

// The centre is read every 16 frames (0.7 ms), which spares a sine and cosine per sample. Frame 0
// sets the filter before its first use. A curve shorter than the input holds its last value, so it
// needs at least one.
Signal SweptBandPass(const Signal& in, const Signal& centre, double q) {
    Biquad filter;
    Signal out(in.size());
    for (size_t i = 0; i < in.size(); ++i) {
        if (i % 16 == 0) filter.SetBandPass(centre[std::min(i, centre.size() - 1)], q);
        out[i] = filter.Run(in[i]);
    }
    return out;
}

Signal SweptLowPass(const Signal& in, const Signal& cutoff, double q) {
    Biquad filter;
    Signal out(in.size());
    for (size_t i = 0; i < in.size(); ++i) {
        if (i % 16 == 0) filter.SetLowPass(cutoff[std::min(i, cutoff.size() - 1)], q);
        out[i] = filter.Run(in[i]);
    }
    return out;
}

// ---- sources ----

Signal WhiteNoise(size_t frames, Rng& rng) {
    Signal out(frames);
    for (float& v : out)
        v = static_cast<float>(rng.Uniform() * 2.0 - 1.0);
    return out;
}

Signal PinkNoise(size_t frames, Rng& rng) {
    // Paul Kellet's economical filter over white noise.
    double b0 = 0, b1 = 0, b2 = 0, b3 = 0, b4 = 0, b5 = 0, b6 = 0;
    Signal out(frames);
    for (float& v : out) {
        const double w = rng.Uniform() * 2.0 - 1.0;
        // Smoothers with long to short memories, added together, approximate a fall of 3 dB an
        // octave.
        b0 = 0.99886 * b0 + w * 0.0555179;
        b1 = 0.99332 * b1 + w * 0.0750759;
        b2 = 0.96900 * b2 + w * 0.1538520;
        b3 = 0.86650 * b3 + w * 0.3104856;
        b4 = 0.55000 * b4 + w * 0.5329522;
        b5 = -0.7616 * b5 - w * 0.0168980;
        v = static_cast<float>((b0 + b1 + b2 + b3 + b4 + b5 + b6 + w * 0.5362) * 0.11);
        // Set after the sum, so this white value is heard one sample later.
        b6 = w * 0.115926;
    }
    return out;
}

Signal BrownNoise(size_t frames, Rng& rng) {
    Signal out(frames);
    double last = 0;
    for (float& v : out) {
        // A random walk with a leak: the division pulls it back to 0 and bounds it at 1, since (1
        // + 0.02) / 1.02 = 1. The output is therefore bounded by 3.5, not by full scale.
        last = (last + 0.02 * (rng.Uniform() * 2.0 - 1.0)) / 1.02;
        v = static_cast<float>(last * 3.5);
    }
    return out;
}

Signal SmoothCurve(size_t frames, double per_second, double low, double high, Rng& rng,
                   bool periodic) {
    Signal out(frames);
    if (frames == 0) return out;
    // Counts segments, at least two. One second at 4 a second gives 5 segments of 4410 frames; the
    // extra value closes the last one.
    size_t points = std::max<size_t>(2, static_cast<size_t>(Seconds(frames) * per_second) + 1);
    std::vector<double> values(points + 1);
    for (double& v : values)
        v = rng.Range(low, high);
    // Overwritten after the draws, so periodic and open curves use up the same number of them.
    if (periodic) values[points] = values[0];
    const double step = static_cast<double>(frames) / static_cast<double>(points);
    for (size_t i = 0; i < frames; ++i) {
        const double position = static_cast<double>(i) / step;
        const size_t k = std::min(static_cast<size_t>(position), points - 1);
        const double t = position - static_cast<double>(k);
        // Half a cosine is level at both ends, so segments join without a corner.
        const double smooth = (1.0 - std::cos(kPi * t)) / 2.0;
        out[i] = static_cast<float>(values[k] + (values[k + 1] - values[k]) * smooth);
    }
    return out;
}

Signal Segments(size_t frames, std::initializer_list<std::pair<double, double>> points) {
    Signal out(frames, 0.0f);
    std::vector<std::pair<double, double>> list(points);
    if (list.empty()) return out;
    for (size_t i = 0; i < frames; ++i) {
        const double t = Seconds(i);
        double value = list.back().second;
        if (t <= list.front().first) {
            value = list.front().second;
        } else {
            // The first point at or after t ends the segment, so points must be in order of time.
            // Two points at one time make a jump: that frame takes the earlier value, later ones
            // follow the second.
            for (size_t k = 1; k < list.size(); ++k) {
                if (t > list[k].first) continue;
                const double span = list[k].first - list[k - 1].first;
                const double f = span <= 0 ? 1.0 : (t - list[k - 1].first) / span;
                value = list[k - 1].second + (list[k].second - list[k - 1].second) * f;
                break;
            }
        }
        out[i] = static_cast<float>(value);
    }
    return out;
}

Signal Constant(size_t frames, double value) {
    return Signal(frames, static_cast<float>(value));
}

Signal Harmonic(const Signal& freq, const std::vector<double>& harmonics, double phase) {
    Signal out(freq.size(), 0.0f);
    for (size_t i = 0; i < freq.size(); ++i) {
        double sum = 0;
        for (size_t k = 0; k < harmonics.size(); ++k) {
            const double partial = freq[i] * static_cast<double>(k + 1);
            if (partial >= kTopHz) break;
            // Fade a partial out as it nears the top, so sweeps do not click.
            const double fade = std::min(1.0, (kTopHz - partial) / 500.0);
            sum += harmonics[k] * fade * std::sin(phase * static_cast<double>(k + 1));
        }
        out[i] = static_cast<float>(sum);
        // Adding up the phase, rather than multiplying frequency by time, lets the pitch move
        // without jumps in the wave.
        phase += 2.0 * kPi * freq[i] / kSoundRate;
        // Takes off whole turns to keep the phase precise. Each partial multiplies it by a whole
        // number, so none of them jumps.
        if (phase > 2.0 * kPi * 1000.0) phase = std::fmod(phase, 2.0 * kPi);
    }
    return out;
}

Signal Sine(const Signal& freq, double phase) {
    return Harmonic(freq, {1.0}, phase);
}

Signal Pluck(size_t frames, double attack, double decay) {
    Signal out(frames);
    // 60 dB is a factor of 1000, so the level is 0.001 at attack + decay; the decay starts only
    // once the attack is over.
    const double rate = std::log(1000.0) / std::max(decay, 1e-3);
    for (size_t i = 0; i < frames; ++i) {
        const double t = Seconds(i);
        const double rise = attack > 0 ? std::min(1.0, t / attack) : 1.0;
        out[i] = static_cast<float>(rise * std::exp(-rate * std::max(0.0, t - attack)));
    }
    return out;
}

Signal Swell(size_t frames) {
    Signal out(frames);
    for (size_t i = 0; i < frames; ++i)
        out[i] = static_cast<float>(
            std::sin(kPi * (static_cast<double>(i) + 0.5) / static_cast<double>(frames)));
    return out;
}

// ---- arithmetic ----

void Multiply(Signal& signal, const Signal& by) {
    // Past the end of a shorter envelope the signal is silenced, whereas Add leaves the rest
    // untouched.
    for (size_t i = 0; i < signal.size(); ++i)
        signal[i] *= i < by.size() ? by[i] : 0.0f;
}

void Scale(Signal& signal, double gain) {
    for (float& v : signal)
        v = static_cast<float>(v * gain);
}

void Add(Signal& into, const Signal& what, double gain) {
    for (size_t i = 0; i < std::min(into.size(), what.size()); ++i)
        into[i] = static_cast<float>(into[i] + what[i] * gain);
}

void AddAt(Signal& into, const Signal& what, int64_t at, double gain, bool wrap) {
    const int64_t n = static_cast<int64_t>(into.size());
    if (n == 0) return;
    for (size_t i = 0; i < what.size(); ++i) {
        int64_t k = at + static_cast<int64_t>(i);
        if (wrap) {
            // The remainder of a negative k is negative, so n is added: with n = 10, k = -3 lands
            // on 7. A sound longer than the loop goes round again and adds to itself.
            k = ((k % n) + n) % n;
        } else if (k < 0 || k >= n) {
            continue;
        }
        into[static_cast<size_t>(k)] =
            static_cast<float>(into[static_cast<size_t>(k)] + what[i] * gain);
    }
}

Signal Concat(const Signal& a, const Signal& b) {
    Signal out = a;
    out.insert(out.end(), b.begin(), b.end());
    return out;
}

void Saturate(Signal& signal, double drive) {
    // Keeps an input of 1 at 1 whatever the drive, which must not be 0.
    const double norm = std::tanh(drive);
    for (float& v : signal)
        v = static_cast<float>(std::tanh(v * drive) / norm);
}

Signal Twice(const Signal& lap) {
    return Concat(lap, lap);
}

// The process must return at least two laps, still in step with its input. The kept lap has heard
// one lap before it, so tails longer than a lap are carried only that far.
Signal Periodic(const Signal& lap, const std::function<Signal(const Signal&)>& process) {
    const Signal both = process(Twice(lap));
    return Signal(both.begin() + static_cast<ptrdiff_t>(lap.size()),
                  both.begin() + static_cast<ptrdiff_t>(2 * lap.size()));
}

Stereo Periodic(const Stereo& lap, const std::function<Stereo(const Stereo&)>& process) {
    const Stereo both = process({Twice(lap.left), Twice(lap.right)});
    const auto second = [&](const Signal& s) {
        return Signal(s.begin() + static_cast<ptrdiff_t>(lap.size()),
                      s.begin() + static_cast<ptrdiff_t>(2 * lap.size()));
    };
    return {second(both.left), second(both.right)};
}

// ---- space ----

Stereo Reverb(const Stereo& dry, const Room& room) {
    const Signal wet_left = ReverbSide(dry.left, room, 0);
    const Signal wet_right = ReverbSide(dry.right, room, kRightSpread);
    Stereo out = dry;
    // The dry part gives way by half the wet share: wet 0.25 leaves 0.875.
    const double dry_gain = 1.0 - 0.5 * room.wet;
    for (size_t i = 0; i < out.size(); ++i) {
        out.left[i] = static_cast<float>(dry.left[i] * dry_gain + wet_left[i] * room.wet);
        out.right[i] = static_cast<float>(dry.right[i] * dry_gain + wet_right[i] * room.wet);
    }
    return out;
}

Scene::Scene(double seconds, bool loop) : mix_(MakeStereo(Frames(seconds))), loop_(loop) {}

void Scene::Place(const Signal& sound, double at, double gain, double pan) {
    // Maps pan to 0 .. pi/2, where the squares of cosine and sine add up to 1, so the power stays
    // even. The sqrt(2) makes the centre 1 on both sides and a hard side 1.41.
    const double angle = (std::clamp(pan, -1.0, 1.0) + 1.0) * kPi / 4.0;
    // Signed, unlike Frames, so a sound may start before 0: a loop wraps that part to its end, a
    // one-shot drops it.
    const int64_t frame = static_cast<int64_t>(std::nearbyint(at * kSoundRate));
    AddAt(mix_.left, sound, frame, gain * std::cos(angle) * std::sqrt(2.0), loop_);
    AddAt(mix_.right, sound, frame, gain * std::sin(angle) * std::sqrt(2.0), loop_);
}

void Scene::PlaceStereo(const Stereo& sound, double at, double gain) {
    const int64_t frame = static_cast<int64_t>(std::nearbyint(at * kSoundRate));
    AddAt(mix_.left, sound.left, frame, gain, loop_);
    AddAt(mix_.right, sound.right, frame, gain, loop_);
}

// Added from frame 0 without wrapping, so what a longer bed has past the scene's end is lost.
void Scene::Bed(const Stereo& bed, double gain) {
    Add(mix_.left, bed.left, gain);
    Add(mix_.right, bed.right, gain);
}

Stereo Scene::Finish(const Room& room) const {
    // A dry one-shot keeps the scene's length; with reverb it comes out a second longer. A loop
    // keeps its length either way.
    if (room.wet <= 0) return mix_;
    if (loop_) return Periodic(mix_, [&](const Stereo& s) { return Reverb(s, room); });
    // A one-shot keeps its reverb's tail: a second of room after the sound.
    Stereo padded = mix_;
    padded.left.resize(mix_.size() + Frames(1.0), 0.0f);
    padded.right.resize(mix_.size() + Frames(1.0), 0.0f);
    return Reverb(padded, room);
}

}  // namespace vantor::mkdata
