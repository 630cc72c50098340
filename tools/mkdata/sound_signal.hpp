// Signals of the sound build: float samples at full scale -1 .. 1, mono or
// stereo, and the steps every sound file goes through before it is
// encoded: the loop's wrap, the rate's halving, the loop point, the level
// and the conversion to 16 bits (rounded, never dithered).
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace vantor::mkdata {

constexpr int kSoundRate = 22050;  // the game's rate
constexpr int kMusicRate = 44100;  // the music is rendered at twice it

using Signal = std::vector<float>;

struct Stereo {
    Signal left;
    Signal right;
    size_t size() const { return left.size(); }
};

Stereo MakeStereo(size_t frames);
Stereo FromMono(const Signal& mono);
// (left + right) / 2.
Signal MonoOf(const Stereo& stereo);

// Adds what lies past length onto the start, as a loop played over and over
// hears it, and cuts the signal to length.
void WrapTail(Signal& signal, size_t length);
void WrapTail(Stereo& stereo, size_t length);

// Half the rate: a windowed-sinc low-pass at about 10 kHz, then every second
// sample. A periodic signal is filtered round its end (it is one lap of a
// loop); any other is taken as silent outside.
Signal HalveRate(const Signal& signal, bool periodic);
Stereo HalveRate(const Stereo& stereo, bool periodic);

// The quietest frame (both channels, smoothed over a millisecond) among the
// window frames from `from` on, for a loop's start.
size_t QuietLoopPoint(const Stereo& stereo, size_t from, size_t window);
// The loop starting at frame `start` instead of 0.
void RotateLoop(Stereo& stereo, size_t start);

// Integrated loudness in LUFS: K-weighted, in 400 ms blocks (the whole sound
// when shorter) gated at -70 LUFS and 10 LU below the mean.
double LoudnessOf(const Stereo& stereo, int rate);
double PeakOf(const Stereo& stereo);
// Scales to the loudness target, but never so far that the peak passes
// peak_limit (full scale 1). Silence stays silent.
void Normalize(Stereo& stereo, double target_lufs, double peak_limit, int rate);

// Rounded to 16 bits, held inside -32767 .. 32767.
std::vector<int16_t> ToPcm(const Signal& signal);

}  // namespace vantor::mkdata
