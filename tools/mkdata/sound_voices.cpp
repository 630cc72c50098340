/*
 * Builds sounds as mono sample buffers by summing oscillators and filtered noise, shaping them
 * with envelopes and bringing the result to a fixed level. One-shot makers finish in Peaked and so
 * peak at 1, while beds finish in Leveled and so have an RMS of 0.2; the weights given to Add are
 * therefore ratios between layers of known level. Small makers such as NoiseHit, Thump and Voice
 * serve as layers or grains for larger ones. Random values come from the caller's Rng, so adding,
 * dropping or reordering draws also changes what is made later from the same generator.
 */
#include "mkdata/sound_voices.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <tuple>

namespace vantor::mkdata {
namespace {

constexpr double kPi = std::numbers::pi;

// Negative swings count through the absolute value. An empty signal gives 0, which Peaked takes as
// silence.
double PeakOfSignal(const Signal& s) {
    double peak = 0;
    for (const float v : s)
        peak = std::max(peak, std::fabs(double{v}));
    return peak;
}

// Scales to a peak of 1 (silence stays silent).
Signal Peaked(Signal s) {
    const double peak = PeakOfSignal(s);
    if (peak > 0) Scale(s, 1.0 / peak);
    return s;
}

// Sums in double, because a long bed adds up many small squares that a float total would round
// away. An empty signal gives 0 instead of 0 / 0.
double Rms(const Signal& s) {
    double sum = 0;
    for (const float v : s)
        sum += double{v} * v;
    return s.empty() ? 0.0 : std::sqrt(sum / static_cast<double>(s.size()));
}

// Scales a bed to an RMS of 0.2.
Signal Leveled(Signal s) {
    // An RMS of 0.05, for example, gives a gain of 4. Only the average level is fixed, so single
    // samples may still pass 1.
    const double rms = Rms(s);
    if (rms > 0) Scale(s, 0.2 / rms);
    return s;
}

// Linear attack, linear release at the end.
Signal AttackRelease(size_t frames, double attack, double release) {
    // Starting from full level leaves an end untouched when its ramp time is zero.
    Signal env(frames, 1.0f);
    const double total = Seconds(frames);
    for (size_t i = 0; i < frames; ++i) {
        const double t = Seconds(i);
        double v = 1.0;
        if (attack > 0 && t < attack) v = t / attack;
        // Taking the smaller ramp lets attack and release overlap in a short sound. With an attack
        // of 0.05 s, a release of 0.1 s and a total of 0.1 s, the ramps at 0.04 s are 0.8 and 0.6,
        // and 0.6 wins.
        if (release > 0 && t > total - release) v = std::min(v, (total - t) / release);
        env[i] = static_cast<float>(std::max(0.0, v));
    }
    return env;
}

// Events at random times, about `per_second` a second, over the length.
std::vector<double> PoissonTimes(double seconds, double per_second, Rng& rng) {
    std::vector<double> times;
    // A rate of zero or less means no events, and returning here also avoids a division by zero
    // below.
    if (per_second <= 0) return times;
    // Gaps are drawn from an exponential distribution with a mean of 1 / per_second, so 28 a
    // second gives about 36 ms between events. Using 1 - Uniform() keeps a draw of 0 away from
    // log(0). The times come out in ascending order.
    double t = -std::log(1.0 - rng.Uniform()) / per_second;
    while (t < seconds) {
        times.push_back(t);
        t += -std::log(1.0 - rng.Uniform()) / per_second;
    }
    return times;
}

// Spreads values evenly over pitch ratios instead of over Hz: a draw of 0.5 between 400 and 1600
// gives 800, the geometric middle. Both limits must be above zero.
double ExpRange(Rng& rng, double low, double high) {
    return low * std::exp(rng.Uniform() * std::log(high / low));
}

}  // namespace

Signal Chirp(const ChirpSpec& spec) {
    const size_t n = Frames(spec.seconds);
    Signal freq(n);
    for (size_t i = 0; i < n; ++i) {
        // Dividing by n - 1 makes the last frame land exactly on `to`; a single frame stays at
        // `from`, since 0 / 0 would follow otherwise.
        const double t = n > 1 ? static_cast<double>(i) / static_cast<double>(n - 1) : 0.0;
        // With shape 2, a glide from 3000 to 4000 Hz has covered only a quarter of the way at half
        // time and stands at 3250 Hz.
        double f = spec.from + (spec.to - spec.from) * std::pow(t, spec.shape);
        if (spec.vibrato_hz > 0)
            f *= 1.0 + spec.vibrato_depth * std::sin(2 * kPi * spec.vibrato_hz * Seconds(i));
        freq[i] = static_cast<float>(f);
    }
    Signal tone = Harmonic(freq, spec.harmonics);
    Multiply(tone, AttackRelease(n, spec.attack, spec.release));
    return Peaked(tone);
}

// Yields one Hz value for each frame, the form that VoiceSpec::pitch takes.
Signal PitchCurve(double seconds, std::initializer_list<std::pair<double, double>> points) {
    return Segments(Frames(seconds), points);
}

// Works as source and filter: a harmonic buzz with breath noise is built first, then sent through
// three gliding band-passes side by side, and the envelope comes last so that it also fades
// whatever the filters still ring with.
Signal Voice(const VoiceSpec& spec, Rng& rng) {
    const size_t n = Frames(spec.seconds);
    if (n == 0) return {};
    // Jitter is a share of the pitch: 0.01 lets a 200 Hz voice wander between 198 and 202 Hz.
    const Signal jitter = SmoothCurve(n, 25.0, -spec.jitter, spec.jitter, rng, false);
    Signal f0(n);
    for (size_t i = 0; i < n; ++i) {
        // An empty curve falls back to 120 Hz; testing for it first also keeps size() - 1 from
        // wrapping around.
        const double base =
            spec.pitch.empty() ? 120.0 : spec.pitch[std::min(i, spec.pitch.size() - 1)];
        double vib = 0;
        if (spec.vibrato_hz > 0)
            vib = spec.vibrato_depth * std::sin(2 * kPi * spec.vibrato_hz * Seconds(i));
        f0[i] = static_cast<float>(base * (1.0 + jitter[i] + vib));
    }
    // A tilt of 1 gives levels 1, 1/2, 1/3 and so on; a larger tilt weakens the upper harmonics
    // and darkens the voice.
    std::vector<double> harmonics(48);
    for (size_t k = 0; k < harmonics.size(); ++k)
        harmonics[k] = 1.0 / std::pow(static_cast<double>(k + 1), spec.tilt);
    Signal source = Harmonic(f0, harmonics);
    // Sets the buzz against the breath noise added next. The overall level doesn't matter here,
    // because Peaked rescales the result.
    Scale(source, 0.3);
    Signal noise = LowPassed(WhiteNoise(n, rng), 5000);
    Add(source, noise, spec.breath);
    // The flutter curve is drawn only for rough voices, so switching roughness on or off shifts
    // the later draws from rng.
    if (spec.roughness > 0) {
        const Signal flutter = SmoothCurve(n, 70.0, -1.0, 1.0, rng, false);
        for (size_t i = 0; i < n; ++i)
            source[i] = static_cast<float>(source[i] * (1.0 + spec.roughness * flutter[i]));
    }
    // Each formant centre moves in a straight line from one vowel to the other over the whole
    // length.
    Signal centre1(n), centre2(n), centre3(n);
    for (size_t i = 0; i < n; ++i) {
        const double t = static_cast<double>(i) / static_cast<double>(n);
        centre1[i] = static_cast<float>(spec.from.f1 + (spec.to.f1 - spec.from.f1) * t);
        centre2[i] = static_cast<float>(spec.from.f2 + (spec.to.f2 - spec.from.f2) * t);
        centre3[i] = static_cast<float>(spec.from.f3 + (spec.to.f3 - spec.from.f3) * t);
    }
    // The three bands filter the same source in parallel, with falling weights so that the lowest
    // formant dominates.
    Signal out = SweptBandPass(source, centre1, spec.q);
    Add(out, SweptBandPass(source, centre2, spec.q), 0.6);
    Add(out, SweptBandPass(source, centre3, spec.q), 0.25);
    // A direct share of 0.4 leaves the formants at 0.6 and adds the unfiltered source at 0.2.
    if (spec.direct > 0) {
        Scale(out, 1.0 - spec.direct);
        Add(out, source, spec.direct * 0.5);
    }
    // Two passes at the same cutoff fall off more steeply than one.
    out = LowPassed(LowPassed(out, spec.top_hz), spec.top_hz);
    Multiply(out, AttackRelease(n, spec.attack, spec.release));
    return Peaked(out);
}

// The envelope follows the filters, so they can't smear its sharp onset. The peak of 1 lets
// callers set the loudness by their own weight, whatever the width of the band.
Signal NoiseHit(double seconds, double low_hz, double high_hz, double attack, double decay,
                Rng& rng) {
    const size_t n = Frames(seconds);
    Signal noise = WhiteNoise(n, rng);
    noise = HighPassed(noise, low_hz);
    noise = LowPassed(noise, high_hz);
    Multiply(noise, Pluck(n, attack, decay));
    return Peaked(noise);
}

Signal Thump(double seconds, double from_hz, double to_hz, double decay) {
    const size_t n = Frames(seconds);
    Signal freq(n);
    for (size_t i = 0; i < n; ++i)
        freq[i] = static_cast<float>(to_hz + (from_hz - to_hz) * std::exp(-Seconds(i) / 0.04));
    Signal tone = Sine(freq);
    Multiply(tone, Pluck(n, 0.002, decay));
    return Peaked(tone);
}

Signal Ring(double base_hz, const std::vector<Partial>& partials, double seconds, Rng& rng) {
    const size_t n = Frames(seconds);
    Signal out(n, 0.0f);
    for (const Partial& p : partials) {
        const double hz = base_hz * p.ratio;
        // Partials this high are left out before a phase is drawn, so they use up no random
        // number.
        if (hz >= 10500.0) continue;
        // Random phases keep the partials from all starting in step.
        const double phase = rng.Uniform() * 2 * kPi;
        // This rate brings a partial down to a thousandth of its level after `decay` seconds. The
        // floor of 1 ms prevents a division by zero.
        const double rate = std::log(1000.0) / std::max(p.decay, 1e-3);
        const double w = 2 * kPi * hz / kSoundRate;
        for (size_t i = 0; i < n; ++i) {
            const double t = Seconds(i);
            out[i] = static_cast<float>(out[i] + p.level * std::exp(-rate * t) *
                                                     std::sin(w * static_cast<double>(i) + phase));
        }
    }
    // The strike itself.
    Add(out, NoiseHit(0.01, 2000, 9000, 0.0005, 0.006, rng), 0.15);
    // Random phases can make the sum start away from zero, and the 1 ms attack removes that step.
    // The release is at most a quarter of the length, so short rings keep their body.
    Multiply(out, AttackRelease(n, 0.001, std::min(0.05, seconds / 4)));
    return Peaked(out);
}

Signal Bell(double strike_hz, double seconds, Rng& rng) {
    const double d = seconds;
    // Ratios are relative to the strike note, and the lowest partial lies two octaves below it.
    // The close pairs beat: at 400 Hz, 1.0 and 1.003 are 1.2 Hz apart. Decays scale with the
    // length and higher partials die sooner, while the lowest one lasts to the end.
    const std::vector<Partial> partials = {
        {0.25, 0.45, d * 1.0}, {0.2515, 0.25, d * 0.95}, {0.5, 0.55, d * 0.8},
        {0.6, 0.45, d * 0.6},  {0.75, 0.25, d * 0.45},   {1.0, 0.8, d * 0.45},
        {1.003, 0.4, d * 0.4}, {1.25, 0.3, d * 0.3},     {1.5, 0.25, d * 0.25},
        {2.0, 0.25, d * 0.2},  {2.5, 0.12, d * 0.15},    {3.0, 0.1, d * 0.12},
        {4.2, 0.05, d * 0.08}};
    return Ring(strike_hz, partials, seconds, rng);
}

Signal Knock(double hz, double seconds, Rng& rng) {
    const size_t n = Frames(seconds);
    // One brief burst drives all the resonances, so they sound as a single blow.
    Signal strike = WhiteNoise(n, rng);
    Multiply(strike, Pluck(n, 0.0003, 0.004));
    // The ratios 1, 2.35 and 4.1 aren't whole multiples, which keeps the knock from sounding like
    // a pitched note.
    Signal out = BandPassed(strike, hz, 9.0);
    Add(out, BandPassed(strike, hz * 2.35, 12.0), 0.6);
    Add(out, BandPassed(strike, hz * 4.1, 6.0), 0.25);
    Add(out, HighPassed(strike, 3000), 0.08);
    // Zero attack skips the opening ramp and keeps the click's sharp edge.
    Multiply(out, AttackRelease(n, 0.0, std::min(0.02, seconds / 3)));
    return Peaked(out);
}

// The two frequencies are pulse rates, not tones; the tone comes from three resonances that the
// pulses excite. Both rates must be above zero, since time advances by 1 / rate.
Signal Creak(double seconds, double from_hz, double to_hz, Rng& rng) {
    const size_t n = Frames(seconds);
    Signal pulses(n, 0.0f);
    double t = 0;
    while (t < seconds) {
        const double rate = from_hz + (to_hz - from_hz) * (t / seconds);
        const size_t i = Frames(t);
        // The bounds check covers a time so near the end that its frame falls outside the buffer.
        if (i < n) pulses[i] = static_cast<float>(rng.Range(0.5, 1.0));
        // Halfway from 40 to 80 pulses a second the rate is 60, so the next gap is about 14 to 19
        // ms. The 15 % scatter keeps the train from buzzing evenly.
        t += (1.0 / rate) * rng.Range(0.85, 1.15);
    }
    // The resonances are drawn anew for each call, so repeated creaks differ.
    Signal out = BandPassed(pulses, rng.Range(550, 750), 14.0);
    Add(out, BandPassed(pulses, rng.Range(1200, 1600), 12.0), 0.7);
    Add(out, BandPassed(pulses, rng.Range(2600, 3200), 10.0), 0.3);
    Multiply(out, Swell(n));
    return Peaked(out);
}

// The pitch climbs in a straight line to 2.2 times its start: 500 Hz ends near 1100 Hz.
Signal Bubble(double hz, double seconds) {
    const size_t n = Frames(seconds);
    Signal freq(n);
    for (size_t i = 0; i < n; ++i)
        freq[i] = static_cast<float>(hz * (1.0 + 1.2 * Seconds(i) / seconds));
    Signal tone = Sine(freq);
    Multiply(tone, Pluck(n, 0.001, seconds));
    return Peaked(tone);
}

// Two thumps a fifth apart form the tone, the upper one weaker and half as long; `noise` weighs
// the slap against them. The extra 0.05 s leaves room for the tail.
Signal SkinDrum(double hz, double decay, double noise, Rng& rng) {
    const double seconds = decay + 0.05;
    Signal out = Thump(seconds, hz * 1.6, hz, decay);
    Add(out, Thump(seconds, hz * 2.6, hz * 1.5, decay * 0.5), 0.3);
    Add(out, NoiseHit(seconds, 80, 1800, 0.001, 0.05, rng), noise);
    return Peaked(out);
}

// Bright noise carries the full decay, while the drum's body and a lower noise band fade sooner
// beneath it.
Signal Snare(double decay, Rng& rng) {
    const double seconds = decay + 0.05;
    Signal out = NoiseHit(seconds, 1200, 9000, 0.001, decay, rng);
    Add(out, Thump(seconds, 260, 185, decay * 0.5), 0.5);
    Add(out, NoiseHit(seconds, 300, 2500, 0.001, decay * 0.4, rng), 0.4);
    return Peaked(out);
}

Signal Shake(double seconds, double brightness_hz, Rng& rng) {
    const size_t n = Frames(seconds);
    Signal grains(n, 0.0f);
    const Signal env = Swell(n);
    for (size_t i = 0; i < n; ++i) {
        // About 8 % of the samples receive a click of random sign and size, scaled by the swell,
        // so the rattle grows and fades in strength, not in density.
        if (rng.Chance(0.08)) grains[i] = static_cast<float>(rng.Range(-1.0, 1.0) * env[i]);
    }
    Signal out = HighPassed(grains, brightness_hz);
    out = LowPassed(out, 10000);
    return Peaked(out);
}

Signal FluteNote(double hz, double seconds, Rng& rng) {
    const size_t n = Frames(seconds);
    Signal freq(n);
    for (size_t i = 0; i < n; ++i) {
        const double t = Seconds(i);
        // Vibrato is absent for the first 0.25 s and reaches its full 0.6 % at 0.55 s; at 0.4 s it
        // is half that.
        const double depth = 0.006 * std::clamp((t - 0.25) / 0.3, 0.0, 1.0);
        freq[i] = static_cast<float>(hz * (1.0 + depth * std::sin(2 * kPi * 5.2 * t)));
    }
    Signal out = Harmonic(freq, {1.0, 0.22, 0.08, 0.03});
    // Steady breath sits around the note itself, while the chiff lies an octave higher and is
    // heard only at the onset.
    Signal breath = BandPassed(WhiteNoise(n, rng), hz, 3.0);
    Add(out, breath, 0.35);
    Signal chiff = BandPassed(WhiteNoise(n, rng), hz * 2, 2.0);
    Multiply(chiff, Pluck(n, 0.005, 0.05));
    Add(out, chiff, 0.5);
    Multiply(out, AttackRelease(n, 0.06, std::min(0.15, seconds / 3)));
    return Peaked(out);
}

// Layers a very short bright crack, a longer low-mid blast and a falling thump under one fixed
// length.
Signal Gunshot(Rng& rng) {
    const double seconds = 0.6;
    Signal out = NoiseHit(seconds, 2500, 10000, 0.0002, 0.012, rng);
    Add(out, NoiseHit(seconds, 100, 2200, 0.0008, 0.14, rng), 0.8);
    Add(out, Thump(seconds, 110, 45, 0.22), 0.6);
    return Peaked(out);
}

Signal CannonShot(Rng& rng) {
    const double seconds = 2.8;
    const size_t n = Frames(seconds);
    Signal boom = LowPassed(BrownNoise(n, rng), 380);
    Multiply(boom, Pluck(n, 0.003, 1.7));
    // Bringing the filtered noise to a peak of 1 first makes the weights below true ratios to the
    // boom.
    Signal out = Peaked(boom);
    Add(out, Thump(seconds, 70, 32, 1.2), 0.9);
    Add(out, NoiseHit(seconds, 900, 8000, 0.0005, 0.05, rng), 0.5);
    Add(out, NoiseHit(seconds, 150, 1500, 0.001, 0.35, rng), 0.5);
    return Peaked(out);
}

// Built like the cannon shot, but with the boom and thump stretched to the requested length and
// debris scattered on top.
Signal Explosion(double seconds, Rng& rng) {
    const size_t n = Frames(seconds);
    Signal boom = LowPassed(BrownNoise(n, rng), 300);
    Multiply(boom, Pluck(n, 0.01, seconds * 0.8));
    Signal out = Peaked(boom);
    Add(out, Thump(seconds, 60, 25, seconds * 0.5), 0.8);
    Add(out, NoiseHit(seconds, 400, 7000, 0.002, 0.25, rng), 0.6);
    // Debris: crackles thinning out.
    for (double t : PoissonTimes(seconds * 0.7, 28.0, rng)) {
        // The events keep an even average rate and it is their loudness that falls: in a 3 s
        // blast, a crackle at 1 s has a fade of 0.37.
        const double fade = std::exp(-3.0 * t / seconds);
        const Signal crack =
            NoiseHit(rng.Range(0.01, 0.05), 1200, 9000, 0.0005, rng.Range(0.005, 0.03), rng);
        // The 0.05 s offset lets the blast speak before the first debris.
        AddAt(out, crack, static_cast<int64_t>(Frames(0.05 + t)), 0.35 * fade * rng.Range(0.3, 1.0),
              false);
    }
    return Peaked(out);
}

// One gust curve steers everything: the band's centre, the loudness and the whistle, so stronger
// wind is also brighter.
Signal WindBed(double seconds, const WindSpec& spec, Rng& rng, bool periodic) {
    const size_t n = Frames(seconds);
    const Signal gust = SmoothCurve(n, spec.gusts, spec.floor, 1.0, rng, periodic);
    // Drift moves faster than the gusts, so the whistle's pitch doesn't merely copy the loudness.
    const Signal drift = SmoothCurve(n, spec.gusts * 1.7, 0.85, 1.2, rng, periodic);
    const Signal noise = PinkNoise(n, rng);
    const Signal hiss = WhiteNoise(n, rng);
    const Signal rumble = BrownNoise(n, rng);
    Signal centre(n), whistle_centre(n), body(n), whistle_level(n);
    for (size_t i = 0; i < n; ++i) {
        const double g = gust[i];
        // Squaring keeps the band low until a gust is strong: from 250 to 1400 Hz, g = 0.5 gives
        // 537.5 Hz. The cube used for the whistle holds it back even more, to 0.125.
        centre[i] = static_cast<float>(spec.low_hz + (spec.high_hz - spec.low_hz) * g * g);
        whistle_centre[i] = static_cast<float>(spec.whistle_hz * drift[i] * (0.8 + 0.35 * g));
        body[i] = static_cast<float>(g);
        whistle_level[i] = static_cast<float>(g * g * g);
    }
    const auto make = [&](const Signal& n_in, const Signal& hiss_in, const Signal& rumble_in,
                          const Signal& c, const Signal& wc) {
        Signal out = SweptBandPass(n_in, c, 0.7);
        Signal high = SweptBandPass(hiss_in, c, 1.6);
        Add(out, high, 0.25);
        Signal low = LowPassed(rumble_in, 160);
        Add(out, low, 0.6);
        Signal whistle = SweptBandPass(hiss_in, wc, 22.0);
        return std::pair<Signal, Signal>(out, whistle);
    };
    Signal out, whistle;
    if (periodic) {
        // For a loop, the filters run over two copies and only the second is kept. They then enter
        // the loop in the state its end leaves them in, instead of starting from rest.
        auto [o, w] =
            make(Twice(noise), Twice(hiss), Twice(rumble), Twice(centre), Twice(whistle_centre));
        out.assign(o.begin() + static_cast<ptrdiff_t>(n), o.end());
        whistle.assign(w.begin() + static_cast<ptrdiff_t>(n), w.end());
    } else {
        std::tie(out, whistle) = make(noise, hiss, rumble, centre, whistle_centre);
    }
    Multiply(out, body);
    Multiply(whistle, whistle_level);
    // Wind and whistle are brought to the same RMS before mixing, so spec.whistle is a plain ratio
    // between them.
    out = Leveled(out);
    if (spec.whistle > 0) Add(out, Leveled(whistle), spec.whistle);
    return Leveled(out);
}

Signal WaterBed(double seconds, double bubbles, double low_hz, double high_hz, Rng& rng,
                bool periodic) {
    const size_t n = Frames(seconds);
    const Signal swell = SmoothCurve(n, 0.7, 0.7, 1.0, rng, periodic);
    const Signal noise = PinkNoise(n, rng);
    // The rush reaches somewhat below and above the bubbles' range, so the babble sits inside it.
    const auto rush_of = [&](const Signal& in) {
        return LowPassed(HighPassed(in, low_hz * 0.6), high_hz * 1.5);
    };
    Signal rush = periodic ? Periodic(noise, rush_of) : rush_of(noise);
    Multiply(rush, swell);
    Signal out = Leveled(rush);
    Scale(out, 0.6);
    Signal babble(n, 0.0f);
    // With no bubbles, babble stays silent and Leveled passes it through unchanged.
    for (double t : PoissonTimes(seconds, bubbles, rng)) {
        // Bubble pitches are drawn by ratio, so low ones are as common as high ones; low_hz must
        // be above zero for this.
        const Signal b = Bubble(ExpRange(rng, low_hz, high_hz), rng.Range(0.012, 0.05));
        AddAt(babble, b, static_cast<int64_t>(Frames(t)), rng.Range(0.2, 1.0), periodic);
    }
    Add(out, Leveled(babble), 0.8);
    return Leveled(out);
}

Signal SurfBed(double seconds, double period, double size, Rng& rng, bool periodic) {
    const size_t n = Frames(seconds);
    const auto distant = [](const Signal& s) { return LowPassed(s, 220); };
    const Signal far = BrownNoise(n, rng);
    Signal out = Leveled(periodic ? Periodic(far, distant) : distant(far));
    Scale(out, 0.35);
    Signal waves(n, 0.0f);
    // A whole number of waves is fitted to the length, and at least one: 60 s at a period of 7 s
    // gives 9 waves spaced 6.67 s apart.
    const int count = std::max(1, static_cast<int>(std::round(seconds / period)));
    const double spacing = seconds / count;
    for (int k = 0; k < count; ++k) {
        const double start = k * spacing + rng.Range(-0.15, 0.15) * spacing;
        const double strength = size * rng.Range(0.75, 1.0);
        // Each wave outlasts the spacing by up to 40 %, so neighbours overlap; at 6.67 s spacing,
        // the 7 s cap applies.
        const double life = std::min(spacing * 1.4, 7.0);
        const size_t m = Frames(life);
        // The swell rises dark, breaks bright, and washes out in a fizz.
        const Signal env =
            Segments(m, {{0.0, 0.0}, {1.3, 0.45}, {1.7, 1.0}, {2.6, 0.55}, {life, 0.0}});
        // The cutoff leaps from 900 to 5500 Hz between 1.6 and 1.75 s, around the envelope's peak
        // at 1.7 s, so the wave brightens as it breaks.
        const Signal cutoff =
            Segments(m, {{0.0, 300}, {1.6, 900}, {1.75, 5500}, {3.0, 2500}, {life, 900}});
        Signal body = SweptLowPass(PinkNoise(m, rng), cutoff, 0.8);
        Multiply(body, env);
        Signal fizz = HighPassed(WhiteNoise(m, rng), 2500);
        // Fizz stays silent until the break at 1.7 s.
        const Signal fizz_env = Segments(m, {{0.0, 0.0}, {1.7, 0.0}, {2.0, 0.6}, {life, 0.0}});
        const Signal bubbling = SmoothCurve(m, 18.0, 0.3, 1.0, rng, false);
        Multiply(fizz, fizz_env);
        Multiply(fizz, bubbling);
        Signal wave = Leveled(body);
        Add(wave, Leveled(fizz), 0.35);
        AddAt(waves, wave, static_cast<int64_t>(Frames(start)), strength, periodic);
    }
    Add(out, Leveled(waves), 1.0);
    return Leveled(out);
}

Signal FireBed(double seconds, double crackles, Rng& rng, bool periodic) {
    const size_t n = Frames(seconds);
    // Roar and hiss share this curve and so flicker together.
    const Signal flicker = SmoothCurve(n, 3.0, 0.5, 1.0, rng, periodic);
    const auto roar_of = [](const Signal& s) { return LowPassed(s, 450); };
    Signal roar = periodic ? Periodic(BrownNoise(n, rng), roar_of) : roar_of(BrownNoise(n, rng));
    Multiply(roar, flicker);
    Signal out = Leveled(roar);
    Scale(out, 0.5);
    Signal hiss = HighPassed(WhiteNoise(n, rng), 3500);
    Multiply(hiss, flicker);
    Add(out, Leveled(hiss), 0.06);
    Signal cracks(n, 0.0f);
    for (double t : PoissonTimes(seconds, crackles, rng)) {
        // About one crackle in eight is a pop: longer, reaching lower and roughly twice as loud.
        const bool pop = rng.Chance(0.12);
        const Signal c = NoiseHit(pop ? 0.04 : 0.012, pop ? 600 : 1500, 9000, 0.0003,
                                  pop ? 0.025 : rng.Range(0.002, 0.008), rng);
        AddAt(cracks, c, static_cast<int64_t>(Frames(t)), (pop ? 1.0 : 0.45) * rng.Range(0.3, 1.0),
              periodic);
    }
    // Peaked is used here because sparse crackles have a tiny RMS, and levelling by it would raise
    // them far above the roar.
    Add(out, Peaked(cracks), 0.9);
    return Leveled(out);
}

// Each voice walks through the length on its own, speaking phrases of syllables made by Voice with
// pauses between. Excitement raises the pitch, shortens the syllables and cuts the pauses.
Signal Murmur(double seconds, int voices, double excitement, Rng& rng, bool periodic) {
    const size_t n = Frames(seconds);
    Signal out(n, 0.0f);
    const Formants vowels[] = {kVowelA, kVowelO, kVowelU, kVowelE, kVowelI, kVowelM};
    for (int v = 0; v < voices; ++v) {
        const bool high = rng.Chance(0.4);
        const double base = high ? rng.Range(175, 235) : rng.Range(95, 140);
        const double level = rng.Range(0.4, 1.0);
        // A random start keeps the voices from opening together.
        double t = rng.Range(0.0, 1.0);
        while (t < seconds) {
            // One phrase: a few syllables on a falling line.
            const int syllables = 2 + rng.Below(7);
            const double rise = 1.0 + excitement * rng.Range(0.0, 0.5);
            for (int s = 0; s < syllables && t < seconds; ++s) {
                const double length = rng.Range(0.09, 0.22) / (1.0 + 0.3 * excitement);
                // Evaluation runs left to right in double, so s / syllables never becomes an
                // integer division. The fifth of five syllables gets 0.8.
                const double fall = 1.0 - 0.25 * s / syllables;
                const double f = base * rise * fall * rng.Range(0.92, 1.08);
                const VoiceSpec spec = {
                    .seconds = length,
                    .pitch = PitchCurve(length, {{0.0, f * 1.04}, {length, f * 0.96}}),
                    .from = vowels[rng.Below(6)],
                    .to = vowels[rng.Below(6)],
                    .q = 5.0,
                    .tilt = 1.3,
                    .breath = 0.05,
                    .attack = 0.02,
                    .release = 0.04};
                Signal syllable = Voice(spec, rng);
                // About a third of the syllables open with a short hiss, like a consonant.
                if (rng.Chance(0.35)) {
                    Signal hiss = NoiseHit(0.05, 2500, 7000, 0.005, 0.03, rng);
                    AddAt(syllable, hiss, 0, 0.25, false);
                }
                AddAt(out, syllable, static_cast<int64_t>(Frames(t)), level, periodic);
                t += length + rng.Range(0.0, 0.05);
            }
            t += rng.Range(0.25, 1.4) / (1.0 + excitement);
        }
    }
    const auto distance = [](const Signal& s) { return LowPassed(HighPassed(s, 150), 3200); };
    // Filtering the finished mix once gives all voices the same narrow, distant band.
    out = periodic ? Periodic(out, distance) : distance(out);
    return Leveled(out);
}

Signal InsectBed(double seconds, Rng& rng, bool periodic) {
    const size_t n = Frames(seconds);
    Signal out(n, 0.0f);
    // Cicadas: a pulsed tone that swells and dies away.
    for (int c = 0; c < 2; ++c) {
        const double hz = rng.Range(4200, 5600);
        const double pulse = rng.Range(45, 75);
        const Signal swell = SmoothCurve(n, 0.15, 0.0, 1.0, rng, periodic);
        Signal tone = Sine(Constant(n, hz));
        for (size_t i = 0; i < n; ++i) {
            const double am = 0.5 + 0.5 * std::sin(2 * kPi * pulse * Seconds(i));
            // Below 0.35 the cicada is silent, and the rest is stretched back to 0 .. 1: a swell
            // of 0.675 gives 0.5.
            const double s = std::max(0.0, swell[i] - 0.35) / 0.65;
            // Squaring the pulse narrows its peaks and widens the gaps.
            tone[i] = static_cast<float>(tone[i] * am * am * s);
        }
        Add(out, tone, rng.Range(0.3, 0.6));
    }
    // Crickets: chirps of three or four pulses.
    for (int c = 0; c < 3; ++c) {
        const double hz = rng.Range(3800, 4600);
        const double every = rng.Range(0.55, 0.9);
        // Each cricket keeps its own pitch and rhythm, with 5 % scatter between chirps.
        for (double t = rng.Range(0.0, every); t < seconds; t += every * rng.Range(0.95, 1.05)) {
            const int pulses = 3 + rng.Below(2);
            for (int p = 0; p < pulses; ++p) {
                const ChirpSpec spec = {.seconds = 0.014,
                                        .from = hz,
                                        .to = hz * 0.98,
                                        .attack = 0.002,
                                        .release = 0.006,
                                        .harmonics = {1.0, 0.1}};
                // Pulses of 14 ms start 28 ms apart, so each is followed by an equal silence.
                AddAt(out, Chirp(spec), static_cast<int64_t>(Frames(t + p * 0.028)),
                      rng.Range(0.25, 0.45), periodic);
            }
        }
    }
    return Leveled(out);
}

}  // namespace vantor::mkdata
