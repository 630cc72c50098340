// The sound makers the recipes are built from: bird notes, voices through
// formants (animals, people), strikes on wood, metal and skin, water, fire,
// wind and weapons. Each returns a mono signal at the game's rate that a
// recipe places in a scene.
#pragma once

#include <vector>

#include "mkdata/sound_synth.hpp"

namespace vantor::mkdata {

// A whistled note: the pitch glides from `from` to `to` Hz (shape > 1 bends
// late, < 1 early) with a vibrato, under an attack and a fall.
struct ChirpSpec {
    double seconds = 0.2;
    double from = 3000;
    double to = 3000;
    double shape = 1.0;
    double vibrato_hz = 0;
    double vibrato_depth = 0;  // a share of the pitch
    double attack = 0.01;
    double release = 0.05;
    std::vector<double> harmonics = {1.0, 0.15, 0.05};
};
Signal Chirp(const ChirpSpec& spec);

// A voice: a buzzing source following a pitch curve, shaped by three
// formants (centre Hz and width in Q) that may glide from one vowel to
// another, with breath, roughness (a growl's flutter) and an envelope.
struct Formants {
    double f1, f2, f3;
};
struct VoiceSpec {
    double seconds = 1.0;
    Signal pitch;  // Hz a sample; when shorter than the voice, the last value holds
    Formants from = {700, 1200, 2600};
    Formants to = {700, 1200, 2600};
    double q = 6.0;
    double tilt = 1.0;       // harmonics fall as 1 / k^tilt
    double breath = 0.1;     // noise share
    double roughness = 0.0;  // 0 .. 1: random flutter of the amplitude
    double jitter = 0.01;    // random pitch deviation (share)
    double vibrato_hz = 0;
    double vibrato_depth = 0;
    double attack = 0.03;
    double release = 0.15;
    double direct = 0.0;     // share of the source heard past the formants
    double top_hz = 6000.0;  // nothing of the voice above this
};
Signal Voice(const VoiceSpec& spec, Rng& rng);

// Vowels for the voices.
constexpr Formants kVowelA = {750, 1200, 2500};
constexpr Formants kVowelO = {500, 850, 2500};
constexpr Formants kVowelU = {320, 800, 2300};
constexpr Formants kVowelE = {500, 1800, 2500};
constexpr Formants kVowelI = {300, 2200, 3000};
constexpr Formants kVowelM = {250, 900, 2200};  // a hum through the nose

// A pitch curve through (seconds, Hz) points.
Signal PitchCurve(double seconds, std::initializer_list<std::pair<double, double>> points);

// Filtered noise under an attack and an exponential fall.
Signal NoiseHit(double seconds, double low_hz, double high_hz, double attack, double decay,
                Rng& rng);
// A falling sine thump (a drum's skin, a body on the ground).
Signal Thump(double seconds, double from_hz, double to_hz, double decay);
// Struck metal or glass: partials (ratio to base, level, decay seconds).
struct Partial {
    double ratio;
    double level;
    double decay;
};
Signal Ring(double base_hz, const std::vector<Partial>& partials, double seconds, Rng& rng);
// A church bell of the given strike note.
Signal Bell(double strike_hz, double seconds, Rng& rng);
// A knock on wood: two short resonances and a click.
Signal Knock(double hz, double seconds, Rng& rng);
// A wooden creak: stick-slip pulses sweeping through a resonance.
Signal Creak(double seconds, double from_hz, double to_hz, Rng& rng);
// A water bubble: a rising, fast-fading tone.
Signal Bubble(double hz, double seconds);
// Drums: a skin (tom, frame drum, bass drum) and a snare.
Signal SkinDrum(double hz, double decay, double noise, Rng& rng);
Signal Snare(double decay, Rng& rng);
// A rattle shaken once: a swarm of tiny clicks.
Signal Shake(double seconds, double brightness_hz, Rng& rng);
// A breathy wooden flute note with a late vibrato.
Signal FluteNote(double hz, double seconds, Rng& rng);
// A musket shot, a cannon, an explosion.
Signal Gunshot(Rng& rng);
Signal CannonShot(Rng& rng);
Signal Explosion(double seconds, Rng& rng);

// Beds (mono) of a given length; periodic ones loop without a seam.
// Wind: gusts (per second), the band it blows in, and a whistle's share.
struct WindSpec {
    double gusts = 0.25;
    double low_hz = 250;
    double high_hz = 1400;
    double whistle = 0.0;
    double whistle_hz = 700;
    double floor = 0.25;  // the calmest share of a gust
};
Signal WindBed(double seconds, const WindSpec& spec, Rng& rng, bool periodic);
// Flowing water: a rush of noise and a babble of bubbles (per second).
Signal WaterBed(double seconds, double bubbles, double low_hz, double high_hz, Rng& rng,
                bool periodic);
// Surf: waves every `period` seconds, each a swell, a break and a wash.
Signal SurfBed(double seconds, double period, double size, Rng& rng, bool periodic);
// A fire: low roar and crackles.
Signal FireBed(double seconds, double crackles, Rng& rng, bool periodic);
// A crowd talking at a distance (voices at once).
Signal Murmur(double seconds, int voices, double excitement, Rng& rng, bool periodic);
// Insects: a cicada's pulsing buzz and crickets' chirps.
Signal InsectBed(double seconds, Rng& rng, bool periodic);

}  // namespace vantor::mkdata
