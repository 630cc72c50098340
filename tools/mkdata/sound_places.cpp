// Recipes: towns and the buildings' loops, European and native.
#include <algorithm>
#include <cmath>

#include "mkdata/sound_recipes.hpp"
#include "mkdata/sound_voices.hpp"

namespace vantor::mkdata {
namespace {

// Room settings that the recipes hand to Finish as their last step. Wood cutting, the fireside,
// the chant and the storyteller pass their own three numbers instead, so a change here does not
// reach them.
constexpr Room kStreet = {0.45, 0.5, 0.18};
constexpr Room kHall = {0.7, 0.4, 0.3};
constexpr Room kNave = {0.95, 0.3, 0.42};
constexpr Room kCave = {0.9, 0.25, 0.45};
constexpr Room kOutdoors = {0.35, 0.6, 0.12};

// A person's short utterance.
Signal Utterance(Rng& rng, double seconds, double from_hz, double to_hz, Formants a, Formants b,
                 double roughness) {
    // The release shrinks with the sound so that it still fits behind the fixed 0.02 s attack. A
    // 0.07 s cluck gets about 0.023 s, while anything from 0.24 s up gets the full 0.08 s. The
    // pitch curve takes the same length as the voice, and the named fields must stay in the order
    // VoiceSpec declares them.
    const VoiceSpec spec = {.seconds = seconds,
                            .pitch = PitchCurve(seconds, {{0.0, from_hz}, {seconds, to_hz}}),
                            .from = a,
                            .to = b,
                            .q = 5,
                            .tilt = 1.1,
                            .breath = 0.15,
                            .roughness = roughness,
                            .attack = 0.02,
                            .release = std::min(0.08, seconds / 3)};
    return Voice(spec, rng);
}

Signal Laugh(Rng& rng) {
    Signal out;
    // One base pitch is drawn for the whole laugh, so it sounds like one person. Each syllable
    // drops by a tenth of it and the next starts a twentieth lower than the last one did. With f
    // at 200 the first goes from 220 to 200 Hz and the fourth from 190 to 170.
    const double f = rng.Range(170, 260);
    const int syllables = 4 + rng.Below(3);
    for (int i = 0; i < syllables; ++i) {
        Signal ha =
            Utterance(rng, 0.11, f * (1.1 - 0.05 * i), f * (1.0 - 0.05 * i), kVowelA, kVowelA, 0.2);
        out = Concat(out, ha);
        // Growing the signal with zeros leaves a 0.06 s silence after each syllable, the last one
        // included.
        out.resize(out.size() + Frames(0.06), 0.0f);
    }
    return out;
}

// A hen's "buk buk buk-aak".
Signal Cluck(Rng& rng) {
    Signal out;
    const int clucks = 2 + rng.Below(3);
    for (int i = 0; i < clucks; ++i) {
        out = Concat(out, Utterance(rng, 0.07, 420, 360, kVowelU, kVowelA, 0.3));
        // The gap is drawn anew each time, so the clucks come unevenly. It also follows the last
        // one, which parts it from the long cry below.
        out.resize(out.size() + Frames(rng.Range(0.08, 0.16)), 0.0f);
    }
    // The closing cry is optional. It rises from 520 to 620 Hz where the clucks fall, and lasts
    // 0.3 s against their 0.07.
    if (rng.Chance(0.5)) out = Concat(out, Utterance(rng, 0.3, 520, 620, kVowelA, kVowelE, 0.4));
    return out;
}

Signal Anvil(Rng& rng) {
    // The base pitch is drawn on every call, so the blows of one round differ slightly when the
    // caller asks for a new ring each time.
    return Ring(rng.Range(1050, 1150),
                {{1.0, 1.0, 0.9}, {2.76, 0.55, 0.6}, {5.4, 0.3, 0.35}, {8.9, 0.12, 0.2}}, 1.0, rng);
}

Signal Coin(Rng& rng) {
    return Ring(rng.Range(2800, 4800), {{1.0, 1.0, 0.3}, {2.41, 0.6, 0.2}, {4.1, 0.35, 0.12}}, 0.35,
                rng);
}

Signal Clink(Rng& rng) {
    return Ring(rng.Range(1400, 2600), {{1.0, 1.0, 0.25}, {2.3, 0.4, 0.15}, {3.9, 0.2, 0.1}}, 0.3,
                rng);
}

// A saw's stroke: the teeth catch in a fast buzz through the wood's ring.
Signal SawStroke(Rng& rng, double seconds, double teeth_hz) {
    // Each tooth is a single non-zero sample, and the filters below turn these clicks into sound.
    // At 110 teeth a second the clicks lie about 9.1 ms apart, give or take a tenth, so a 0.6 s
    // stroke holds around 66 of them.
    const size_t n = Frames(seconds);
    Signal teeth(n, 0.0f);
    for (double t = 0; t < seconds; t += (1.0 / teeth_hz) * rng.Range(0.9, 1.1)) {
        const size_t i = Frames(t);
        // The check keeps the write inside the buffer should a time just short of the end convert
        // to frame n.
        if (i < n) teeth[i] = static_cast<float>(rng.Range(0.4, 1.0));
    }
    // The same clicks pass through a high and a low band, so both sound in step. The swell comes
    // last because it has to shape the two bands and the added hiss together.
    Signal out = BandPassed(teeth, 2600, 3.0);
    Add(out, BandPassed(teeth, 900, 4.0), 0.5);
    Add(out, HighPassed(WhiteNoise(n, rng), 3000), 0.15);
    Multiply(out, Swell(n));
    return out;
}

// Steps or hooves: knocks at a steady pace with a little swing.
void Steps(Scene& scene, Rng& rng, double from, double to, double every, double hz, double gain,
           double pan_from, double pan_to) {
    // Long and short gaps alternate at 0.9 and 1.1 of the pace, so a pair still takes exactly two
    // paces. At 0.26 s the gaps are 0.234 and 0.286 s. The pace must be above zero or the loop
    // never ends.
    int i = 0;
    for (double t = from; t < to; t += every * (i % 2 == 0 ? 0.9 : 1.1), ++i) {
        // The share of the way covered, from 0 up to just under 1, moves the pan in a straight
        // line between its two ends. The floor of 0.01 only matters for spans shorter than that.
        const double f = (t - from) / std::max(0.01, to - from);
        scene.Place(Knock(hz * rng.Range(0.9, 1.1), 0.08, rng), t, gain * rng.Range(0.7, 1.0),
                    pan_from + (pan_to - pan_from) * f);
    }
}

// A bird's call now and then: a single glide (by `glide`) from a pitch
// between the call's from and to, about every `every` seconds.
void BirdCalls(Scene& scene, Rng& rng, double first, double every, const ChirpSpec& call,
               double glide, double gain) {
    for (double t = first; t < Seconds(scene.frames()); t += every * rng.Range(0.8, 1.2)) {
        // Working on a copy keeps the caller's from and to as the bounds for the next draw.
        // Between 2500 and 3500 Hz with a glide of 1.3, a draw of 3000 gives a call rising to
        // 3900; a glide below 1 makes it fall.
        ChirpSpec note = call;
        note.from = rng.Range(call.from, call.to);
        note.to = note.from * glide;
        scene.Place(Chirp(note), t, gain, rng.Range(-0.8, 0.8));
    }
}

// A drum pattern: hits[k] is the level of step k (0 = rest), every step
// `step` seconds, repeated over the whole loop.
void DrumPattern(Scene& scene, Rng& rng, const Signal& drum, const std::vector<double>& hits,
                 double step, double gain, double pan) {
    // The pattern joins up at the loop's end only if the loop holds a whole number of patterns.
    // Eight steps of 0.25 s, for instance, need a multiple of 2 s. The list of hits must not be
    // empty, since its size is the divisor below.
    const double seconds = Seconds(scene.frames());
    size_t k = 0;
    // The small margin stops rounding in the summed times from adding one more hit right at the
    // end, where it would double the one at time zero.
    for (double t = 0; t < seconds - 1e-6; t += step, ++k) {
        const double level = hits[k % hits.size()];
        // A rest places nothing and draws nothing from rng. Hits vary by up to a tenth in level
        // but share the same drum signal.
        if (level > 0) scene.Place(drum, t, gain * level * rng.Range(0.9, 1.0), pan);
    }
}

Stereo MurmurBed(Rng& rng, double seconds, int voices, double excitement) {
    // The two murmurs have the same settings but are drawn one after the other from rng, so the
    // two sides get different voices.
    return Wide(Murmur(seconds, voices, excitement, rng, true),
                Murmur(seconds, voices, excitement, rng, true), 0.3);
}

// A short wooden flute phrase on the pentatonic scale of the base note.
Signal FlutePhrase(Rng& rng, double base_hz, int notes, double pace) {
    // Semitones above the base note: five notes of a minor pentatonic scale, then the first two
    // again an octave up. The clamp below ends at 6, the last index here, and must follow any
    // change in the table's length.
    const double steps[] = {0, 3, 5, 7, 10, 12, 15};
    Signal out;
    int degree = rng.Below(4);
    for (int i = 0; i < notes; ++i) {
        // The tune mostly stays or moves one place up or down, with an extra leap of two places
        // upward one time in five. The clamp holds it at the ends of the table.
        degree = std::clamp(degree + rng.Below(3) - 1 + (rng.Chance(0.2) ? 2 : 0), 0, 6);
        // Twelve semitones double the pitch. From a base of 440 Hz, degree 3 is 7 semitones up,
        // about 659 Hz.
        const double hz = base_hz * std::pow(2.0, steps[degree] / 12.0);
        // Some notes are doubled and the last is stretched 2.5 times to close the phrase. At a
        // pace of 0.42 s, six notes ask for between 3.15 and 6.3 s, which matters when two phrases
        // share a loop.
        const double length = pace * (rng.Chance(0.3) ? 2.0 : 1.0) * (i == notes - 1 ? 2.5 : 1.0);
        out = Concat(out, FluteNote(hz, length, rng));
    }
    return out;
}

}  // namespace

// ---- towns ----

Stereo MakeTown(Rng& rng, const SoundSpec& spec) {
    Scene scene(spec.seconds, true);
    scene.Bed(MurmurBed(rng, spec.seconds, 7, 0.2), 0.55);
    // The smith at his anvil, a few blows and a pause.
    for (double t = 1.0; t < spec.seconds; t += rng.Range(3.5, 5.0)) {
        // The first blow is the loudest. Blows fall 0.42 s apart while rounds start at least 3.5 s
        // apart, so a round of five, whose last blow starts 1.68 s in, is over before the next
        // begins.
        const int blows = 3 + rng.Below(3);
        for (int b = 0; b < blows; ++b)
            scene.Place(Anvil(rng), t + b * 0.42, b == 0 ? 0.3 : 0.2, -0.6);
    }
    // A cart goes by, its horse's hooves and wheels.
    const double cart = 0.4 * spec.seconds;
    // The hooves cross from right to left in 5 s while the wheels stay near the middle. The
    // wheels' length is the same 5 s and must change along with this one. A loop shorter than
    // about 8.4 s would end before the cart has passed.
    Steps(scene, rng, cart, cart + 5.0, 0.26, 380, 0.25, 0.8, -0.5);
    Signal wheels = LowPassed(BrownNoise(Frames(5.0), rng), 260);
    Multiply(wheels, Swell(wheels.size()));
    scene.Place(wheels, cart, 0.3, 0.1);
    scene.Place(Creak(0.8, 40, 70, rng), cart + 2.0, 0.12, 0.2);
    Signal bark = Utterance(rng, 0.16, 460, 300, kVowelA, kVowelU, 0.45);
    // One bark is placed twice, the second a little softer, so it is plainly the same dog. The
    // bark lasts 0.16 s, which leaves 0.19 s of quiet between them.
    scene.Place(bark, 0.1 * spec.seconds, 0.12, 0.7);
    scene.Place(bark, 0.1 * spec.seconds + 0.35, 0.1, 0.7);
    return scene.Finish(kStreet);
}

Stereo MakeRestlessTown(Rng& rng, const SoundSpec& spec) {
    Scene scene(spec.seconds, true);
    scene.Bed(MurmurBed(rng, spec.seconds, 12, 0.9), 0.7);
    for (double t = 0.7; t < spec.seconds; t += rng.Range(1.2, 2.4)) {
        // Each shout climbs by 30 percent, say from 200 to 260 Hz. Shouts last 0.45 s at most and
        // start at least 1.2 s apart, so they do not run into each other; the murmur fills the
        // space between.
        const double f = rng.Range(170, 280);
        scene.Place(Utterance(rng, rng.Range(0.25, 0.45), f, f * 1.3, kVowelE, kVowelA, 0.5), t,
                    0.35, rng.Range(-0.8, 0.8));
    }
    for (double t = 2.0; t < spec.seconds; t += rng.Range(3.0, 4.5)) {
        scene.Place(Knock(rng.Range(200, 400), 0.12, rng), t, 0.25, rng.Range(-0.6, 0.6));
    }
    return scene.Finish(kStreet);
}

Stereo MakeBuildingSite(Rng& rng, const SoundSpec& spec) {
    Scene scene(spec.seconds, true);
    scene.Bed(MurmurBed(rng, spec.seconds, 3, 0.2), 0.2);
    // Nails driven home, a few blows at a time, on either side.
    for (double t = 0.2; t < spec.seconds; t += rng.Range(1.6, 2.6)) {
        // The pan is drawn once for the round, so all its blows come from one spot. Up to five
        // blows take 1.32 s from first to last, just inside the shortest gap of 1.6 s between
        // rounds.
        const double pan = rng.Range(-0.7, 0.7);
        const int blows = 3 + rng.Below(3);
        for (int b = 0; b < blows; ++b) {
            scene.Place(Knock(rng.Range(650, 850), 0.12, rng), t + b * 0.33, 0.6, pan);
            // A short metal ring starts together with the wooden knock, at the same time and pan,
            // so the two are heard as one hammer blow.
            scene.Place(Ring(2600, {{1, 1, 0.05}, {2.2, 0.5, 0.04}}, 0.06, rng), t + b * 0.33, 0.15,
                        pan);
        }
    }
    // A saw at work.
    for (double t = 0.35 * spec.seconds; t < 0.85 * spec.seconds; t += 0.75)
        scene.Place(SawStroke(rng, 0.6, 110), t, 0.35, 0.4);
    scene.Place(Knock(180, 0.25, rng), 0.95 * spec.seconds, 0.5, -0.3);  // a plank laid down
    return scene.Finish(kOutdoors);
}

// ---- European buildings ----

Stereo MakeDock(Rng& rng, const SoundSpec& spec) {
    Scene scene(spec.seconds, true);
    // These two beds are mono and Bed is given stereo, hence FromMono; MurmurBed is stereo
    // already.
    scene.Bed(FromMono(SurfBed(spec.seconds, 4.0, 0.35, rng, true)), 0.5);
    scene.Bed(FromMono(WaterBed(spec.seconds, 20, 200, 900, rng, true)), 0.3);
    for (double t = 0.5; t < spec.seconds; t += rng.Range(1.8, 2.8))
        scene.Place(Creak(rng.Range(0.5, 1.0), 35, 90, rng), t, 0.3, rng.Range(-0.8, 0.8));
    // Barrels rolled and set down on the planks.
    for (double t = 1.4; t < spec.seconds; t += rng.Range(2.5, 3.5))
        scene.Place(Knock(rng.Range(140, 220), 0.3, rng), t, 0.45, rng.Range(-0.5, 0.5));
    scene.Bed(MurmurBed(rng, spec.seconds, 2, 0.3), 0.15);
    return scene.Finish(kOutdoors);
}

Stereo MakeFarm(Rng& rng, const SoundSpec& spec) {
    Scene scene(spec.seconds, true);
    scene.Bed(FromMono(WindBed(spec.seconds, {0.15, 300, 900, 0.0, 700, 0.5}, rng, true)), 0.12);
    for (double t = 0.3; t < spec.seconds; t += rng.Range(0.9, 1.6))
        scene.Place(Cluck(rng), t, 0.4, rng.Range(-0.7, 0.7));
    // The pitch climbs from 100 to 135 Hz in the first 0.4 s and then sinks to 90. The curve's
    // length and last point must match the voice's 1.6 s. Fields not named here keep VoiceSpec's
    // defaults.
    const VoiceSpec moo = {.seconds = 1.6,
                           .pitch = PitchCurve(1.6, {{0.0, 100}, {0.4, 135}, {1.6, 90}}),
                           .from = kVowelM,
                           .to = kVowelU,
                           .tilt = 1.1,
                           .attack = 0.15,
                           .release = 0.4};
    scene.Place(Voice(moo, rng), 0.45 * spec.seconds, 0.25, 0.6);
    // The fast vibrato makes the bleat: 9 wobbles a second for 0.8 s gives about seven.
    const VoiceSpec baa = {.seconds = 0.8,
                           .pitch = PitchCurve(0.8, {{0.0, 250}, {0.8, 220}}),
                           .from = kVowelA,
                           .to = kVowelE,
                           .roughness = 0.3,
                           .vibrato_hz = 9,
                           .vibrato_depth = 0.05};
    scene.Place(Voice(baa, rng), 0.82 * spec.seconds, 0.15, -0.7);
    return scene.Finish(kOutdoors);
}

Stereo MakeMine(Rng& rng, const SoundSpec& spec) {
    Scene scene(spec.seconds, true);
    // Two miners' picks on rock, out of step with each other.
    for (int miner = 0; miner < 2; ++miner) {
        // Different paces, a late start for the second miner and a little jitter keep the picks
        // from settling into one rhythm. Each miner keeps his own side.
        const double every = miner == 0 ? 0.9 : 1.15;
        const double pan = miner == 0 ? -0.45 : 0.5;
        for (double t = miner * 0.4; t < spec.seconds; t += every * rng.Range(0.95, 1.05)) {
            Signal strike = Ring(rng.Range(1700, 2100),
                                 {{1, 1, 0.12}, {2.9, 0.5, 0.08}, {5.1, 0.3, 0.05}}, 0.2, rng);
            // The ring and the burst of noise are mixed into one signal so that they strike
            // together. A softer, slower noise follows 0.05 s later from the same side.
            Add(strike, NoiseHit(0.2, 600, 6000, 0.0005, 0.06, rng), 0.9);
            scene.Place(strike, t, 0.5, pan);
            scene.Place(NoiseHit(0.4, 200, 3000, 0.01, 0.2, rng), t + 0.05, 0.12, pan);
        }
    }
    // Rubble now and then.
    for (double t = 2.3; t < spec.seconds; t += rng.Range(3.0, 4.0)) {
        // The spacing is drawn for each stone and multiplied by its number, so the first falls at
        // t and the fifth 0.2 to 0.48 s later. The stones may land out of order, which keeps the
        // fall ragged.
        for (int i = 0; i < 5; ++i)
            scene.Place(Knock(rng.Range(250, 600), 0.08, rng), t + i * rng.Range(0.05, 0.12), 0.2,
                        0.1);
    }
    return scene.Finish(kCave);
}

Stereo MakeSawmill(Rng& rng, const SoundSpec& spec) {
    Scene scene(spec.seconds, true);
    // The water wheel: splashing and a wooden clunk each turn.
    scene.Bed(FromMono(WaterBed(spec.seconds, 40, 250, 1500, rng, true)), 0.5);
    // A seventh of the loop per clunk keeps the wheel even across the join, whatever the length.
    // The margin prevents an eighth clunk at the very end when the seven sums come out slightly
    // short.
    for (double t = 0.0; t < spec.seconds - 1e-6; t += spec.seconds / 7)
        scene.Place(Knock(120, 0.3, rng), t, 0.45, -0.5);
    // The big saw, back and forth.
    for (double t = 0.2; t < spec.seconds; t += 0.8)
        scene.Place(SawStroke(rng, 0.7, rng.Range(85, 100)), t, 0.8, 0.3);
    return scene.Finish(kHall);
}

Stereo MakeCommerce(Rng& rng, const SoundSpec& spec) {
    Scene scene(spec.seconds, true);
    scene.Bed(MurmurBed(rng, spec.seconds, 4, 0.3), 0.45);
    // Coins counted out onto the counter.
    for (double t = 0.4; t < spec.seconds; t += rng.Range(1.5, 2.3)) {
        // The coins use the same multiplied spacing as the mine's rubble, so two may land almost
        // together. Even a seventh coin falls within 0.84 s, before the next count can start.
        const int coins = 3 + rng.Below(5);
        for (int c = 0; c < coins; ++c)
            scene.Place(Coin(rng), t + c * rng.Range(0.06, 0.14), 0.35, 0.2);
    }
    for (double t = 1.1; t < spec.seconds; t += rng.Range(2.5, 3.5))
        scene.Place(Knock(rng.Range(300, 450), 0.12, rng), t, 0.3, -0.3);
    return scene.Finish(kHall);
}

Stereo MakeFort(Rng& rng, const SoundSpec& spec) {
    Scene scene(spec.seconds, true);
    // A drum beating the drill, the men marching, orders and a musket's lock.
    const Signal snare = Snare(0.18, rng);
    const Signal bass = SkinDrum(65, 0.4, 0.2, rng);
    // Snare and bass share a step of 0.25 s and a pattern of eight, so they stay locked over 2 s.
    // The marching pace of 0.5 s swings to steps at 0, 0.45, 1.0 and 1.45 s, which puts every
    // other foot on a bass beat.
    DrumPattern(scene, rng, snare, {1.0, 0.0, 0.5, 0.4, 1.0, 0.0, 0.5, 0.0}, 0.25, 0.45, 0.2);
    DrumPattern(scene, rng, bass, {1.0, 0.0, 0.0, 0.0, 0.7, 0.0, 0.0, 0.0}, 0.25, 0.6, 0.0);
    Steps(scene, rng, 0.0, spec.seconds, 0.5, 220, 0.2, -0.3, -0.3);
    scene.Place(Utterance(rng, 0.5, 160, 120, kVowelA, kVowelO, 0.4), 0.4 * spec.seconds, 0.35,
                -0.6);
    const double lock = 0.8 * spec.seconds;
    // The lock is two clicks 0.08 s apart, the second slightly lower.
    scene.Place(Ring(3200, {{1, 1, 0.05}, {2.3, 0.5, 0.03}}, 0.08, rng), lock, 0.2, 0.6);
    scene.Place(Ring(2900, {{1, 1, 0.05}, {2.3, 0.5, 0.03}}, 0.08, rng), lock + 0.08, 0.2, 0.6);
    return scene.Finish(kOutdoors);
}

Stereo MakeTavern(Rng& rng, const SoundSpec& spec) {
    Scene scene(spec.seconds, true);
    scene.Bed(MurmurBed(rng, spec.seconds, 9, 0.6), 0.6);
    scene.Bed(FromMono(FireBed(spec.seconds, 6, rng, true)), 0.12);
    for (double t = 1.5; t < spec.seconds; t += rng.Range(2.5, 4.0))
        scene.Place(Laugh(rng), t, 0.35, rng.Range(-0.7, 0.7));
    for (double t = 0.6; t < spec.seconds; t += rng.Range(1.2, 2.2)) {
        scene.Place(Clink(rng), t, 0.25, rng.Range(-0.6, 0.6));
        // About half the time a second cup answers 0.05 s later, with a pitch and place of its
        // own.
        if (rng.Chance(0.5)) scene.Place(Clink(rng), t + 0.05, 0.2, rng.Range(-0.6, 0.6));
    }
    for (double t = 3.3; t < spec.seconds; t += rng.Range(3.0, 5.0))
        scene.Place(Knock(rng.Range(160, 260), 0.2, rng), t, 0.25, rng.Range(-0.5, 0.5));
    return scene.Finish(kHall);
}

Stereo MakeChurch(Rng& rng, const SoundSpec& spec) {
    Scene scene(spec.seconds, true);
    // A low chord hummed by the choir, and the bell twice a lap.
    const double chord[] = {130.8, 196.0, 261.6, 329.6};
    for (const double hz : chord) {
        // A little longer than the lap: its fade-out overlaps its fade-in
        // where the loop joins.
        const VoiceSpec hum = {.seconds = spec.seconds + 1.5,
                               .pitch = Constant(Frames((spec.seconds + 1.5)), hz),
                               .from = kVowelO,
                               .to = kVowelO,
                               .tilt = 1.6,
                               .breath = 0.05,
                               .jitter = 0.002,
                               .vibrato_hz = 4.8,
                               .vibrato_depth = 0.004,
                               .attack = 1.5,
                               .release = 1.5};
        // The extra 1.5 s of hum, its attack and its release belong together. In a 16 s loop the
        // voice runs to 17.5 s and fades out over just the stretch in which its own start fades
        // in. Changing one of them alone would leave a dip or a bump at the join.
        scene.Place(Voice(hum, rng), 0.0, 0.06, rng.Range(-0.4, 0.4));
    }
    scene.Place(Bell(392, 5.0, rng), 0.2, 0.5, -0.15);
    // Half a lap after the first stroke, so the wait is the same across the join as within the
    // loop. The bell's 392 Hz is an octave above the chord's 196.
    scene.Place(Bell(392, 5.0, rng), 0.2 + spec.seconds / 2, 0.45, -0.15);
    return scene.Finish(kNave);
}

Stereo MakeAcademy(Rng& rng, const SoundSpec& spec) {
    Scene scene(spec.seconds, true);
    // The clock's tick and tock.
    for (int i = 0; i < static_cast<int>(spec.seconds * 2); ++i)
        scene.Place(Knock(i % 2 == 0 ? 2400 : 2000, 0.04, rng), 0.5 * i, 0.12, 0.6);
    // Quills scratching and pages turned.
    for (double t = 0.3; t < spec.seconds; t += rng.Range(0.4, 0.9)) {
        const size_t n = Frames(rng.Range(0.12, 0.3));
        Signal scratch = BandPassed(WhiteNoise(n, rng), rng.Range(4000, 5500), 2.5);
        // The first curve varies the level within the stroke between 0.1 and 1.0, which makes the
        // nib catch and slip; the swell then shapes the stroke as a whole. Both are made with the
        // noise's own n frames.
        Multiply(scratch, SmoothCurve(n, 30, 0.1, 1.0, rng, false));
        Multiply(scratch, Swell(n));
        scene.Place(scratch, t, 0.3, rng.Range(-0.5, 0.2));
    }
    for (double t : {0.3 * spec.seconds, 0.75 * spec.seconds}) {
        Signal page = LowPassed(WhiteNoise(Frames(0.35), rng), 3500);
        Multiply(page, Swell(page.size()));
        scene.Place(page, t, 0.3, -0.2);
    }
    scene.Bed(MurmurBed(rng, spec.seconds, 1, 0.0), 0.12);
    return scene.Finish(kHall);
}

// ---- native buildings ----

Stereo MakeVillageCentre(Rng& rng, const SoundSpec& spec) {
    Scene scene(spec.seconds, true);
    const Signal drum = SkinDrum(95, 0.45, 0.25, rng);
    // The four steps take 1 s and sound at 0 and 0.5 s. The shaker starts at 0.125 s and repeats
    // every 0.5, so it answers each drum hit half a step later.
    DrumPattern(scene, rng, drum, {1.0, 0.0, 0.6, 0.0}, 0.25, 0.5, -0.1);
    for (double t = 0.125; t < spec.seconds; t += 0.5)
        scene.Place(Shake(0.12, 3500, rng), t, 0.18, 0.4);
    scene.Bed(FromMono(FireBed(spec.seconds, 8, rng, true)), 0.2);
    scene.Bed(MurmurBed(rng, spec.seconds, 4, 0.3), 0.25);
    return scene.Finish(kOutdoors);
}

Stereo MakeCanoeLanding(Rng& rng, const SoundSpec& spec) {
    Scene scene(spec.seconds, true);
    scene.Bed(FromMono(WaterBed(spec.seconds, 25, 250, 1200, rng, true)), 0.35);
    // Paddle strokes on alternate sides, with the drips after.
    int side = 0;
    // Flipping side between 0 and 1 moves each stroke to the other hand. The last of the six drips
    // falls at most 0.95 s after its stroke, before the next one at 1.3 s.
    for (double t = 0.2; t < spec.seconds; t += 1.3, side ^= 1) {
        const double pan = side == 0 ? -0.5 : 0.5;
        scene.Place(NoiseHit(0.45, 200, 2500, 0.04, 0.25, rng), t, 0.6, pan);
        for (int d = 0; d < 6; ++d)
            scene.Place(Bubble(rng.Range(800, 2200), 0.03), t + 0.35 + d * rng.Range(0.05, 0.12),
                        0.2, pan);
    }
    return scene.Finish(kOutdoors);
}

Stereo MakeCornField(Rng& rng, const SoundSpec& spec) {
    Scene scene(spec.seconds, true);
    // The grinding stone pushed forth and drawn back.
    for (double t = 0.0; t < spec.seconds - 1e-6; t += 0.8) {
        // Each 0.6 s push starts 0.8 s after the last, leaving 0.2 s of quiet. The band is drawn
        // anew each time, so the strokes differ in tone.
        const size_t n = Frames(0.6);
        Signal grind = BandPassed(WhiteNoise(n, rng), rng.Range(900, 1300), 1.8);
        Multiply(grind, SmoothCurve(n, 40, 0.3, 1.0, rng, false));
        Multiply(grind, Swell(n));
        scene.Place(grind, t, 0.5, -0.2);
    }
    BirdCalls(scene, rng, 2.0, 3.0, {.seconds = 0.25, .from = 2500, .to = 3500}, 1.3, 0.15);
    scene.Bed(FromMono(WindBed(spec.seconds, {0.15, 300, 900, 0.0, 700, 0.5}, rng, true)), 0.1);
    return scene.Finish(kOutdoors);
}

Stereo MakeStoneQuarry(Rng& rng, const SoundSpec& spec) {
    Scene scene(spec.seconds, true);
    // Flint knapped to an edge, and a stone maul on rock.
    for (double t = 0.1; t < spec.seconds; t += rng.Range(0.25, 0.6)) {
        Signal chip = Ring(rng.Range(2500, 3500), {{1, 1, 0.05}, {1.7, 0.6, 0.04}}, 0.08, rng);
        // The knock is mixed into the ring so that stone and edge sound as one chip.
        Add(chip, Knock(rng.Range(1500, 2200), 0.08, rng), 0.8);
        scene.Place(chip, t, 0.35, 0.3);
    }
    for (double t = 0.6; t < spec.seconds; t += 1.4) {
        scene.Place(Knock(rng.Range(220, 300), 0.2, rng), t, 0.5, -0.4);
        scene.Place(NoiseHit(0.2, 300, 3000, 0.001, 0.06, rng), t, 0.25, -0.4);
    }
    return scene.Finish(kOutdoors);
}

Stereo MakeWoodCutting(Rng& rng, const SoundSpec& spec) {
    Scene scene(spec.seconds, true);
    for (double t = 0.3; t < spec.seconds; t += 1.6) {
        Signal chop = Knock(rng.Range(240, 300), 0.25, rng);
        // The low thump gives the chop its weight under the knock. A lighter, higher knock comes
        // 0.25 s later and further to the right.
        Add(chop, Thump(0.25, 160, 90, 0.12), 0.6);
        scene.Place(chop, t, 0.7, 0.2);
        scene.Place(Knock(rng.Range(700, 1000), 0.06, rng), t + 0.25, 0.15, 0.5);  // a chip
    }
    // A glide of 0.8 makes these calls fall, for example from 3500 to 2800 Hz, unlike the rising
    // ones in the corn field.
    BirdCalls(scene, rng, 1.0, 2.5, {.seconds = 0.18, .from = 3000, .to = 4000}, 0.8, 0.12);
    scene.Bed(FromMono(WindBed(spec.seconds, {0.15, 250, 900, 0.0, 700, 0.4}, rng, true)), 0.1);
    return scene.Finish({0.5, 0.5, 0.2});
}

Stereo MakeTradingPlace(Rng& rng, const SoundSpec& spec) {
    Scene scene(spec.seconds, true);
    scene.Bed(MurmurBed(rng, spec.seconds, 4, 0.4), 0.45);
    for (double t = 0.5; t < spec.seconds; t += rng.Range(1.4, 2.2)) {
        for (int b = 0; b < 4; ++b)
            scene.Place(Ring(rng.Range(3500, 5500), {{1, 1, 0.06}, {2.1, 0.4, 0.04}}, 0.08, rng),
                        t + b * rng.Range(0.03, 0.07), 0.2, 0.3);
    }
    for (double t = 1.2; t < spec.seconds; t += rng.Range(2.5, 3.5))
        scene.Place(Shake(0.3, 3000, rng), t, 0.3, -0.4);
    return scene.Finish(kOutdoors);
}

Stereo MakeWarDrums(Rng& rng, const SoundSpec& spec) {
    Scene scene(spec.seconds, true);
    const Signal big = SkinDrum(72, 0.6, 0.3, rng);
    const Signal small = SkinDrum(140, 0.25, 0.3, rng);
    // The two drums interlock: the big one sounds on steps 0, 3 and 6, the small one on the other
    // five, so they never strike together. Eight steps of 0.1875 s make 1.5 s, and a shake falls
    // on every second step.
    DrumPattern(scene, rng, big, {1.0, 0.0, 0.0, 0.7, 0.0, 0.0, 0.9, 0.0}, 0.1875, 0.7, -0.2);
    DrumPattern(scene, rng, small, {0.0, 0.5, 0.6, 0.0, 0.5, 0.6, 0.0, 0.7}, 0.1875, 0.4, 0.3);
    for (double t = 0.0; t < spec.seconds - 1e-6; t += 0.375)
        scene.Place(Shake(0.1, 4000, rng), t, 0.15, 0.5);
    // These times are plain seconds, not shares of the loop. The second cry needs a loop of at
    // least 6.1 s to end inside it.
    for (double t : {2.1, 5.6}) {
        Signal cry;
        // Four calls of 0.12 s are joined without gaps, and the pitch jumps back from 520 to 420
        // Hz at each joint.
        for (int i = 0; i < 4; ++i)
            cry = Concat(cry, Utterance(rng, 0.12, 420, 520, kVowelI, kVowelA, 0.3));
        scene.Place(cry, t, 0.25, rng.Range(-0.6, 0.6));
    }
    return scene.Finish(kOutdoors);
}

Stereo MakeFireside(Rng& rng, const SoundSpec& spec) {
    Scene scene(spec.seconds, true);
    scene.Bed(Wide(FireBed(spec.seconds, 10, rng, true), FireBed(spec.seconds, 10, rng, true), 0.3),
              0.5);
    scene.Place(FlutePhrase(rng, 440, 6, 0.42), 0.5, 0.45, 0.2);
    // The second phrase starts half a loop after the first, shorter and a little softer. It is
    // drawn afresh, so it answers the first one instead of repeating it.
    scene.Place(FlutePhrase(rng, 440, 4, 0.42), 0.5 + spec.seconds / 2, 0.4, 0.2);
    const Signal drum = SkinDrum(110, 0.35, 0.2, rng);
    DrumPattern(scene, rng, drum, {0.6, 0.0, 0.0, 0.0, 0.4, 0.0, 0.0, 0.0}, 0.25, 0.4, -0.3);
    return scene.Finish({0.4, 0.5, 0.18});
}

Stereo MakeChant(Rng& rng, const SoundSpec& spec) {
    Scene scene(spec.seconds, true);
    // Voices holding a low chant that moves between vowels, with rattles.
    const double pitches[] = {110.0, 110.0 * 1.5, 220.0};
    // The three voices hold a root, its fifth and its octave: 110, 165 and 220 Hz.
    for (const double hz : pitches) {
        for (double t = 0.0; t < spec.seconds - 1e-6; t += 2.5) {
            // A phrase lasts 2.6 s but the next starts after 2.5, so the release runs slightly
            // into the next attack. The pitch holds for 2 s, then sags by 6 percent, from 110 to
            // about 103 Hz for the lowest voice. The vowels are drawn for each voice and phrase.
            const VoiceSpec chant = {
                .seconds = 2.6,
                .pitch = PitchCurve(2.6, {{0.0, hz}, {2.0, hz}, {2.6, hz * 0.94}}),
                .from = rng.Chance(0.5) ? kVowelO : kVowelA,
                .to = rng.Chance(0.5) ? kVowelU : kVowelE,
                .tilt = 1.2,
                .breath = 0.08,
                .vibrato_hz = 5,
                .vibrato_depth = 0.006,
                .attack = 0.25,
                .release = 0.5};
            scene.Place(Voice(chant, rng), t, 0.22, rng.Range(-0.4, 0.4));
        }
    }
    for (double t = 0.0; t < spec.seconds - 1e-6; t += 0.625)
        scene.Place(Shake(0.15, 3200, rng), t, 0.25, 0.3);
    const Signal drum = SkinDrum(85, 0.5, 0.2, rng);
    // Four steps of 0.625 s equal one 2.5 s phrase, so the drum marks the start of each phrase and
    // the rattle shakes four times within it. The loop should stay a multiple of 2.5 s.
    DrumPattern(scene, rng, drum, {1.0, 0.0, 0.0, 0.0}, 0.625, 0.35, -0.2);
    return scene.Finish({0.7, 0.45, 0.3});
}

Stereo MakeStoryteller(Rng& rng, const SoundSpec& spec) {
    Scene scene(spec.seconds, true);
    scene.Bed(FromMono(FireBed(spec.seconds, 7, rng, true)), 0.35);
    // The slower pace stretches these phrases: four notes ask for 3.3 to 6.6 s and the three below
    // for 2.7 to 5.4.
    scene.Place(FlutePhrase(rng, 293.7, 4, 0.6), 0.5, 0.45, -0.2);
    scene.Place(FlutePhrase(rng, 293.7, 3, 0.6), 0.5 + spec.seconds / 2, 0.4, -0.2);
    scene.Bed(MurmurBed(rng, spec.seconds, 1, 0.0), 0.2);
    return scene.Finish({0.4, 0.5, 0.18});
}

}  // namespace vantor::mkdata
