/*
 * Finishes rendered sound, held as float samples. It folds the tail of a loop onto its start,
 * halves the sample rate, turns a loop to begin at a quiet frame, and brings a sound to a wanted
 * loudness before it becomes 16-bit PCM. Loudness follows the method of ITU-R BS.1770: weighting
 * filters, overlapping blocks, then two gates. Wrapping, turning and normalising change the sound
 * in place, while the other steps return a new one.
 */
#include "mkdata/sound_signal.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace vantor::mkdata {
namespace {

constexpr int kHalfTaps = 96;          // taps on each side of the centre
constexpr double kCutoffHz = 10000.0;  // of the halving low-pass
// In LUFS: quieter blocks count as silence. The relative gate below is in dB under the mean of the
// rest.
constexpr double kGateAbsolute = -70.0;
constexpr double kGateRelative = -10.0;
constexpr double kLoudnessOffset = -0.691;

// A sinc low-pass cut to 193 taps by a window. It must remove what lies above half the new rate,
// which would otherwise fold back as false tones.
std::vector<double> HalvingTaps() {
    std::vector<double> taps(2 * kHalfTaps + 1);
    const double fc = kCutoffHz / kMusicRate;  // cycles per input sample
    double sum = 0;
    for (int i = -kHalfTaps; i <= kHalfTaps; ++i) {
        const double x = static_cast<double>(i);
        // The formula would divide zero by zero at the centre; 2 * fc is its limit there.
        const double sinc =
            i == 0 ? 2 * fc : std::sin(2 * std::numbers::pi * fc * x) / (std::numbers::pi * x);
        // Blackman window.
        const double w = 0.42 + 0.5 * std::cos(std::numbers::pi * x / (kHalfTaps + 1)) +
                         0.08 * std::cos(2 * std::numbers::pi * x / (kHalfTaps + 1));
        taps[static_cast<size_t>(i + kHalfTaps)] = sinc * w;
        sum += sinc * w;
    }
    // Taps that add up to 1 leave a constant level unchanged.
    for (double& t : taps)
        t /= sum;
    return taps;
}

// The K-weighting of loudness measurement: a high shelf (+4 dB above about
// 1.7 kHz) and a high-pass at about 38 Hz, designed for the rate.
struct KFilter {
    double b0, b1, b2, a1, a2;
    // The filter's memory. Each channel needs a fresh filter, or the end of one would leak into
    // the next.
    double z1 = 0, z2 = 0;
    double Run(double x) {
        const double y = b0 * x + z1;
        // The order matters: z1 takes the old z2, which the next line replaces.
        z1 = b1 * x - a1 * y + z2;
        z2 = b2 * x - a2 * y;
        return y;
    }
};

KFilter Shelf(int rate) {
    const double gain_db = 3.999843853973347, f0 = 1681.974450955533, q = 0.7071752369554196;
    // The tangent corrects for the way the bilinear transform bends frequencies, so the shelf sits
    // at f0 at any rate.
    const double k = std::tan(std::numbers::pi * f0 / rate);
    const double vh = std::pow(10.0, gain_db / 20.0);
    const double vb = std::pow(vh, 0.4996667741545416);
    const double a0 = 1.0 + k / q + k * k;
    return {(vh + vb * k / q + k * k) / a0, 2.0 * (k * k - vh) / a0, (vh - vb * k / q + k * k) / a0,
            2.0 * (k * k - 1.0) / a0, (1.0 - k / q + k * k) / a0};
}

KFilter HighPass(int rate) {
    const double f0 = 38.13547087602444, q = 0.5003270373238773;
    const double k = std::tan(std::numbers::pi * f0 / rate);
    const double a0 = 1.0 + k / q + k * k;
    // The first three add up to zero, so a constant offset is removed completely.
    return {1.0, -2.0, 1.0, 2.0 * (k * k - 1.0) / a0, (1.0 - k / q + k * k) / a0};
}

std::vector<double> Weighted(const Signal& signal, int rate) {
    KFilter shelf = Shelf(rate);
    KFilter high_pass = HighPass(rate);
    std::vector<double> out(signal.size());
    for (size_t i = 0; i < signal.size(); ++i)
        out[i] = high_pass.Run(shelf.Run(signal[i]));
    return out;
}

double BlockLoudness(double mean_square) {
    // The floor keeps the logarithm finite for digital silence, at about -200 dB, far under the
    // absolute gate.
    return kLoudnessOffset + 10.0 * std::log10(std::max(mean_square, 1e-20));
}

}  // namespace

Stereo MakeStereo(size_t frames) {
    return {Signal(frames, 0.0f), Signal(frames, 0.0f)};
}

Stereo FromMono(const Signal& mono) {
    return {mono, mono};
}

Signal MonoOf(const Stereo& stereo) {
    Signal mono(stereo.size());
    // Halving the sum keeps the level of a sound that is equal on both sides.
    for (size_t i = 0; i < mono.size(); ++i)
        mono[i] = 0.5f * (stereo.left[i] + stereo.right[i]);
    return mono;
}

// Makes the signal exactly one lap long: a shorter one is filled with silence, a longer one has
// its tail added to the start.
void WrapTail(Signal& signal, size_t length) {
    if (length == 0) {
        signal.clear();
        return;
    }
    if (signal.size() < length) signal.resize(length, 0.0f);
    // The remainder lets a tail run over several laps: with a length of 100, sample 230 is added
    // to sample 30.
    for (size_t i = length; i < signal.size(); ++i)
        signal[i % length] += signal[i];
    signal.resize(length);
}

void WrapTail(Stereo& stereo, size_t length) {
    WrapTail(stereo.left, length);
    WrapTail(stereo.right, length);
}

Signal HalveRate(const Signal& signal, bool periodic) {
    // Worked out once and kept for later calls.
    static const std::vector<double> taps = HalvingTaps();
    const size_t n = signal.size();
    // The signal with kHalfTaps samples more on each side: its other end
    // when periodic, else silence.
    std::vector<double> padded(n + 2 * kHalfTaps, 0.0);
    for (size_t i = 0; i < padded.size(); ++i) {
        const int64_t source = static_cast<int64_t>(i) - kHalfTaps;
        if (source >= 0 && source < static_cast<int64_t>(n)) {
            padded[i] = signal[static_cast<size_t>(source)];
        } else if (periodic && n > 0) {
            // In C++ the remainder of a negative number is negative, hence the second step: for n
            // = 10, source -1 gives -1, then 9. This also serves loops shorter than the padding.
            const int64_t wrapped = ((source % int64_t(n)) + int64_t(n)) % int64_t(n);
            padded[i] = signal[static_cast<size_t>(wrapped)];
        }
    }
    // Only the samples that are kept get computed; the last one of an odd length has no partner
    // and adds none.
    Signal out(n / 2);
    for (size_t k = 0; k < out.size(); ++k) {
        const double* window = padded.data() + 2 * k;  // centred on input 2k
        double sum = 0;
        for (size_t t = 0; t < taps.size(); ++t)
            sum += taps[t] * window[t];
        out[k] = static_cast<float>(sum);
    }
    return out;
}

Stereo HalveRate(const Stereo& stereo, bool periodic) {
    return {HalveRate(stereo.left, periodic), HalveRate(stereo.right, periodic)};
}

// Tries 'window' frames from 'from' on, running over the end to the start, and returns the one
// with the lowest level around it. On a tie the earliest wins.
size_t QuietLoopPoint(const Stereo& stereo, size_t from, size_t window) {
    const size_t n = stereo.size();
    if (n == 0) return 0;
    constexpr size_t kSmooth = 22;  // about a millisecond at the game's rate
    size_t best = from % n;
    double best_level = INFINITY;
    for (size_t k = 0; k < std::min(window, n); ++k) {
        const size_t i = (from + k) % n;
        double level = 0;
        for (size_t j = 0; j < kSmooth; ++j) {
            // Adding n before the subtraction keeps the unsigned index from going below zero near
            // the start.
            const size_t m = (i + n - kSmooth / 2 + j) % n;
            level += std::fabs(stereo.left[m]) + std::fabs(stereo.right[m]);
        }
        // The frame itself weighs most: it is what the decoder must reach
        // from a running sample of 0.
        level += 8.0 * (std::fabs(stereo.left[i]) + std::fabs(stereo.right[i]));
        if (level < best_level) {
            best_level = level;
            best = i;
        }
    }
    return best;
}

// Frame 'start' becomes frame 0 and what came before it moves to the end. Both sides turn by the
// same amount, so they stay in step.
void RotateLoop(Stereo& stereo, size_t start) {
    if (stereo.size() == 0) return;
    start %= stereo.size();
    std::rotate(stereo.left.begin(), stereo.left.begin() + static_cast<ptrdiff_t>(start),
                stereo.left.end());
    std::rotate(stereo.right.begin(), stereo.right.begin() + static_cast<ptrdiff_t>(start),
                stereo.right.end());
}

double LoudnessOf(const Stereo& stereo, int rate) {
    const std::vector<double> left = Weighted(stereo.left, rate);
    const std::vector<double> right = Weighted(stereo.right, rate);
    const size_t n = left.size();
    if (n == 0) return -INFINITY;
    const size_t block = static_cast<size_t>(0.4 * rate);
    // Blocks of 0.4 s start every 0.1 s, so each shares three quarters with the next.
    const size_t hop = block / 4;
    std::vector<double> powers;
    const auto power = [&](size_t from, size_t count) {
        double sum = 0;
        // The sides are added and not averaged: the same sound on both measures 3 dB louder than
        // on one.
        for (size_t i = from; i < from + count; ++i)
            sum += left[i] * left[i] + right[i] * right[i];
        return sum / static_cast<double>(count);
    };
    // A sound shorter than a block is measured whole, or it would have no loudness at all.
    if (n < block) {
        powers.push_back(power(0, n));
    } else {
        for (size_t from = 0; from + block <= n; from += hop)
            powers.push_back(power(from, block));
    }
    std::vector<double> kept;
    for (double p : powers) {
        if (BlockLoudness(p) > kGateAbsolute) kept.push_back(p);
    }
    if (kept.empty()) return -INFINITY;
    double mean = 0;
    for (double p : kept)
        mean += p;
    mean /= static_cast<double>(kept.size());
    // The mean is taken over power, not over decibels. With a mean of -20, blocks at -30 or lower
    // drop out, so pauses do not pull the result down.
    const double relative_gate = BlockLoudness(mean) + kGateRelative;
    double sum = 0;
    size_t count = 0;
    for (double p : kept) {
        if (BlockLoudness(p) > relative_gate) {
            sum += p;
            ++count;
        }
    }
    return count == 0 ? BlockLoudness(mean) : BlockLoudness(sum / static_cast<double>(count));
}

// The highest sample on either side, without estimating peaks between samples.
double PeakOf(const Stereo& stereo) {
    double peak = 0;
    for (size_t i = 0; i < stereo.size(); ++i)
        peak =
            std::max({peak, std::fabs(double{stereo.left[i]}), std::fabs(double{stereo.right[i]})});
    return peak;
}

void Normalize(Stereo& stereo, double target_lufs, double peak_limit, int rate) {
    const double loudness = LoudnessOf(stereo, rate);
    const double peak = PeakOf(stereo);
    // Silence has no finite loudness to scale from and is left as it is.
    if (!std::isfinite(loudness) || peak <= 0) return;
    const double gain =
        std::min(std::pow(10.0, (target_lufs - loudness) / 20.0), peak_limit / peak);
    for (size_t i = 0; i < stereo.size(); ++i) {
        stereo.left[i] = static_cast<float>(stereo.left[i] * gain);
        stereo.right[i] = static_cast<float>(stereo.right[i] * gain);
    }
}

std::vector<int16_t> ToPcm(const Signal& signal) {
    std::vector<int16_t> pcm(signal.size());
    for (size_t i = 0; i < signal.size(); ++i) {
        // Full scale is 32767 both ways, so -32768 never appears. Samples beyond it are held at
        // the limit, where a bare cast could not represent them.
        const double v = std::clamp(std::nearbyint(double{signal[i]} * 32767.0), -32767.0, 32767.0);
        pcm[i] = static_cast<int16_t>(v);
    }
    return pcm;
}

}  // namespace vantor::mkdata
