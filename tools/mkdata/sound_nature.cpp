// Recipes: wind, water and the animals.
#include <algorithm>
#include <cmath>

#include "mkdata/sound_recipes.hpp"
#include "mkdata/sound_voices.hpp"

namespace vantor::mkdata {
namespace {

// The rooms are shared by many recipes, so changing one value here alters every sound finished
// with that room.
constexpr Room kOpenAir = {0.35, 0.6, 0.12};
constexpr Room kWoods = {0.55, 0.5, 0.22};
constexpr Room kValley = {0.85, 0.45, 0.3};

// A songbird's phrase: a few whistled notes with glides.
Signal SongPhrase(Rng& rng, double base) {
    Signal out;
    const int notes = 3 + rng.Below(5);
    for (int i = 0; i < notes; ++i) {
        const double seconds = rng.Range(0.06, 0.18);
        // Each note starts at 0.8 to 1.5 times the base and ends at 0.7 to 1.35 times its own
        // start. With a base of 3000 the starts lie between 2400 and 4500.
        const double from = base * rng.Range(0.8, 1.5);
        const ChirpSpec spec = {.seconds = seconds,
                                .from = from,
                                .to = from * rng.Range(0.7, 1.35),
                                .shape = rng.Range(0.5, 2.0),
                                .vibrato_hz = rng.Chance(0.3) ? rng.Range(25, 45) : 0,
                                .vibrato_depth = 0.04,
                                .attack = 0.008,
                                .release = 0.03};
        out = Concat(out, Chirp(spec));
        // Appends silence after each note, the last one included, so a phrase ends in a short gap
        // and its size counts that gap.
        out.resize(out.size() + Frames(rng.Range(0.02, 0.07)), 0.0f);
    }
    return out;
}

// A gull's "kyow": a bright voice falling through each note.
Signal GullCall(Rng& rng, int notes) {
    Signal out;
    for (int i = 0; i < notes; ++i) {
        const double seconds = rng.Range(0.18, 0.26);
        const double f = rng.Range(820, 980);
        // The pitch jumps up within 0.04 s and then falls for the rest of the note: for f = 900 it
        // goes 810, 990, 630.
        const VoiceSpec spec = {
            .seconds = seconds,
            .pitch = PitchCurve(seconds, {{0.0, f * 0.9}, {0.04, f * 1.1}, {seconds, f * 0.7}}),
            .from = kVowelE,
            .to = kVowelA,
            .q = 4.0,
            .tilt = 0.55,
            .breath = 0.12,
            .roughness = 0.2,
            .attack = 0.01,
            .release = 0.08};
        out = Concat(out, Voice(spec, rng));
        // The gap also follows the last note, which makes the returned signal slightly longer than
        // the audible call.
        out.resize(out.size() + Frames(rng.Range(0.06, 0.12)), 0.0f);
    }
    return out;
}

// A bullfrog's "rrrum": a low voice cut into fast pulses.
Signal Croak(Rng& rng, double seconds, double pitch) {
    const VoiceSpec spec = {.seconds = seconds,
                            .pitch = PitchCurve(seconds, {{0.0, pitch}, {seconds, pitch * 0.9}}),
                            .from = kVowelU,
                            .to = kVowelO,
                            .q = 7.0,
                            .tilt = 0.7,
                            .breath = 0.05,
                            .roughness = 0.5,
                            .attack = 0.02,
                            .release = 0.08};
    // The voice is made whole first and cut into pulses afterwards, so its pitch glide runs on
    // unbroken beneath them.
    Signal croak = Voice(spec, rng);
    const double pulses = rng.Range(22, 30);
    for (size_t i = 0; i < croak.size(); ++i) {
        // Swings between 0 and 1, starting at 0.5, so the voice falls fully silent once in each
        // pulse. At 26 pulses a second a croak of 0.5 s has 13 of them.
        const double am = 0.5 + 0.5 * std::sin(2 * 3.14159265358979 * pulses * Seconds(i));
        croak[i] = static_cast<float>(croak[i] * am);
    }
    return croak;
}

// Leaves in the wind: bright noise that flutters with the gusts.
Signal Rustle(double seconds, Rng& rng, bool periodic) {
    const size_t n = Frames(seconds);
    // Two curves shape the noise: a slow one for the gusts and a much faster one for the flutter
    // of the leaves. Both have n values, as the loop below reads them frame by frame.
    const Signal gust = SmoothCurve(n, 0.3, 0.0, 1.0, rng, periodic);
    const Signal flutter = SmoothCurve(n, 22.0, 0.1, 1.0, rng, periodic);
    // Kept as a function because Periodic takes the filter itself along with the noise, while the
    // one-shot case simply calls it.
    const auto band = [](const Signal& s) { return LowPassed(HighPassed(s, 1800), 7500); };
    const Signal noise = WhiteNoise(n, rng);
    Signal out = periodic ? Periodic(noise, band) : band(noise);
    for (size_t i = 0; i < n; ++i) {
        // Gusts below 0.2 give silence, and the rest is stretched back to 0..1 and then squared,
        // so that weak gusts nearly vanish: 0.6 becomes 0.5 and then 0.25, while 1.0 stays 1.0.
        const double g = std::max(0.0, gust[i] - 0.2) / 0.8;
        out[i] = static_cast<float>(out[i] * g * g * flutter[i]);
    }
    return out;
}

// Makes two beds from the same spec but successive random draws, so the sides match in character
// and differ in detail. The right one is drawn first and goes out through the pointer, which must
// not be null; the left one is returned.
Signal WindPair(Rng& rng, double seconds, const WindSpec& spec, Signal* right) {
    *right = WindBed(seconds, spec, rng, true);
    return WindBed(seconds, spec, rng, true);
}

// Birds singing here and there over a loop.
void AddSongbirds(Scene& scene, Rng& rng, double per_second, double gain) {
    // Works on the scene's own length, so birds start singing only while t lies inside it.
    const double seconds = Seconds(scene.frames());
    double t = rng.Range(0.5, 2.0);
    while (t < seconds) {
        const double base = rng.Range(2200, 4200);
        const double pan = rng.Range(-0.8, 0.8);
        // The bound is drawn again at every test, and each test uses up a random number. Drawing
        // it once before the loop would change every later sound made from this generator.
        for (int repeat = 0; repeat < 1 + rng.Below(2); ++repeat) {
            const Signal phrase = SongPhrase(rng, base);
            scene.Place(phrase, t, gain * rng.Range(0.5, 1.0), pan);
            // Moves on by the phrase's full length plus a pause, so the phrases of one call never
            // overlap. All repeats of one bird share its base pitch and its place.
            t += Seconds(phrase.size()) + rng.Range(0.3, 0.8);
        }
        // A higher per_second means shorter pauses: 0.5 gives 1 to 4 s between birds and 0.25
        // gives 2 to 8 s. It must be above zero, or t would not move forward properly.
        t += rng.Range(0.5, 2.0) / per_second;
    }
}

// The stereo wind under most of the loops here; only the length is read from spec, and the
// character comes from wind.
Stereo Bedded(Rng& rng, const SoundSpec& spec, const WindSpec& wind) {
    Signal right;
    const Signal left = WindPair(rng, spec.seconds, wind, &right);
    return Wide(left, right);
}

}  // namespace

// Puts a mono sound in the middle of a room. The scene is as long as the signal, not as
// spec.seconds, which is why the animal recipes shorten their own buffers before they call this.
Stereo Centred(const Signal& mono, const Room& room) {
    Scene scene(Seconds(mono.size()), false);
    scene.Place(mono, 0.0, 1.0, 0.0);
    return scene.Finish(room);
}

// Mixes a share of each side into the other. With a blend of 0.3, a sound only on the left comes
// out as 0.7 left and 0.3 right; 0 keeps the sides apart and 0.5 makes them equal. The result is
// as long as the shorter input.
Stereo Wide(const Signal& left, const Signal& right, double blend) {
    Stereo out = MakeStereo(std::min(left.size(), right.size()));
    for (size_t i = 0; i < out.size(); ++i) {
        out.left[i] = static_cast<float>(left[i] * (1 - blend) + right[i] * blend);
        out.right[i] = static_cast<float>(right[i] * (1 - blend) + left[i] * blend);
    }
    return out;
}

// ---- wind ----

Stereo MakeWindGust(Rng& rng, const SoundSpec& spec) {
    Scene scene(spec.seconds, true);
    scene.Bed(Bedded(rng, spec, {0.32, 180, 1700, 0.18, 640, 0.18}), 1.0);
    const Signal surf = SurfBed(spec.seconds, 9.0, 0.5, rng, true);
    // Only the part of the surf below 700 is kept and it is the same on both sides, so it adds a
    // deep swell to the wind rather than an audible sea.
    scene.Bed(FromMono(LowPassed(surf, 700)), 0.25);
    return scene.Dry();
}

Stereo MakeWindWaves(Rng& rng, const SoundSpec& spec) {
    Scene scene(spec.seconds, true);
    scene.Bed(Bedded(rng, spec, {0.2, 240, 1200, 0.05, 700, 0.3}), 0.7);
    const Signal left = SurfBed(spec.seconds, 7.5, 1.0, rng, true);
    const Signal right = SurfBed(spec.seconds, 7.5, 1.0, rng, true);
    // The two surf beds are separate draws with equal settings, and a blend of 0.35 ties them
    // together so the sea does not split into two.
    scene.Bed(Wide(left, right, 0.35), 0.8);
    for (double t : {9.0, 27.0})
        scene.Place(GullCall(rng, 2 + rng.Below(2)), t, 0.12, rng.Range(-0.7, 0.7));
    return scene.Finish(kOpenAir);
}

Stereo MakeWindMountains(Rng& rng, const SoundSpec& spec) {
    Scene scene(spec.seconds, true);
    scene.Bed(Bedded(rng, spec, {0.18, 170, 900, 0.6, 520, 0.12}), 1.0);
    // A thin high layer for each side: the two specs differ only in 1150 against 1250, which keeps
    // the sides from sounding alike.
    const Signal high = WindBed(spec.seconds, {0.12, 600, 1400, 0.9, 1150, 0.0}, rng, true);
    scene.Bed(Wide(high, WindBed(spec.seconds, {0.12, 600, 1400, 0.9, 1250, 0.0}, rng, true), 0.2),
              0.25);
    return scene.Finish(kValley);
}

Stereo MakeWindJungle(Rng& rng, const SoundSpec& spec) {
    Scene scene(spec.seconds, true);
    scene.Bed(Bedded(rng, spec, {0.15, 300, 1000, 0.0, 700, 0.4}), 0.55);
    scene.Bed(Wide(InsectBed(spec.seconds, rng, true), InsectBed(spec.seconds, rng, true), 0.2),
              0.45);
    // Sparse and quiet, with 2 to 8 s between birds, so that they stay behind the insects.
    AddSongbirds(scene, rng, 0.25, 0.12);
    for (double t = 3.0; t < spec.seconds; t += rng.Range(5.0, 9.0))
        scene.Place(Croak(rng, 0.35, rng.Range(110, 150)), t, 0.15, rng.Range(-0.6, 0.6));
    return scene.Finish(kWoods);
}

Stereo MakeWindOnly(Rng& rng, const SoundSpec& spec) {
    // The bare bed, returned without a scene or a room.
    return Bedded(rng, spec, {0.12, 300, 1300, 0.08, 800, 0.45});
}

Stereo MakeWindBirds(Rng& rng, const SoundSpec& spec) {
    Scene scene(spec.seconds, true);
    scene.Bed(Bedded(rng, spec, {0.15, 260, 1100, 0.05, 700, 0.35}), 0.6);
    // Twice as dense as in the jungle and much louder, since here the birds are the main sound
    // over the wind.
    AddSongbirds(scene, rng, 0.5, 0.3);
    return scene.Finish(kOpenAir);
}

Stereo MakeWindForest(Rng& rng, const SoundSpec& spec) {
    Scene scene(spec.seconds, true);
    scene.Bed(Bedded(rng, spec, {0.2, 220, 900, 0.0, 700, 0.3}), 0.6);
    // The rustling is made periodic, to suit a loop, and drawn once for each side.
    scene.Bed(Wide(Rustle(spec.seconds, rng, true), Rustle(spec.seconds, rng, true), 0.3), 0.35);
    for (double t = 2.0; t < spec.seconds; t += rng.Range(4.0, 8.0))
        scene.Place(Creak(rng.Range(0.4, 0.9), 40, 110, rng), t, 0.12, rng.Range(-0.7, 0.7));
    // The sparsest birds of the three loops that have them: 0.15 leaves about 3.3 to 13.3 s
    // between one and the next.
    AddSongbirds(scene, rng, 0.15, 0.1);
    return scene.Finish(kWoods);
}

Stereo MakeWindRiver(Rng& rng, const SoundSpec& spec) {
    Scene scene(spec.seconds, true);
    scene.Bed(Bedded(rng, spec, {0.18, 250, 1100, 0.05, 700, 0.3}), 0.6);
    scene.Bed(Wide(WaterBed(spec.seconds, 60, 300, 1800, rng, true),
                   WaterBed(spec.seconds, 60, 300, 1800, rng, true), 0.3),
              0.45);
    return scene.Finish(kOpenAir);
}

Stereo MakeWindOverWaves(Rng& rng, const SoundSpec& spec) {
    Scene scene(spec.seconds, true);
    scene.Bed(Bedded(rng, spec, {0.25, 220, 1500, 0.12, 650, 0.25}), 0.8);
    scene.Bed(Wide(SurfBed(spec.seconds, 6.7, 1.0, rng, true),
                   SurfBed(spec.seconds, 6.7, 1.0, rng, true), 0.35),
              0.55);
    return scene.Finish(kOpenAir);
}

// ---- water ----

Stereo MakeRiverMedium(Rng& rng, const SoundSpec& spec) {
    Scene scene(spec.seconds, true);
    scene.Bed(Wide(WaterBed(spec.seconds, 70, 250, 1800, rng, true),
                   WaterBed(spec.seconds, 70, 250, 1800, rng, true), 0.3),
              1.0);
    // A third, lower layer, equal on both sides, gives the river weight in the middle beneath the
    // two brighter side beds.
    scene.Bed(FromMono(WaterBed(spec.seconds, 25, 140, 480, rng, true)), 0.45);
    return scene.Finish(kOpenAir);
}

Stereo MakeRiverSmall(Rng& rng, const SoundSpec& spec) {
    Scene scene(spec.seconds, true);
    // Higher figures than the medium river's and no low layer below, which makes the stream sound
    // small.
    scene.Bed(Wide(WaterBed(spec.seconds, 90, 600, 3600, rng, true),
                   WaterBed(spec.seconds, 90, 600, 3600, rng, true), 0.25),
              1.0);
    return scene.Finish(kOpenAir);
}

Stereo MakeCoast(Rng& rng, const SoundSpec& spec) {
    Scene scene(spec.seconds, true);
    scene.Bed(Wide(SurfBed(spec.seconds, 8.0, 1.0, rng, true),
                   SurfBed(spec.seconds, 8.0, 1.0, rng, true), 0.35),
              1.0);
    scene.Bed(FromMono(WindBed(spec.seconds, {0.2, 300, 1100, 0.0, 700, 0.4}, rng, true)), 0.2);
    // The gulls call at fixed times on opposite sides, so the loop has to be longer than 12.5 s
    // for both to start within it.
    scene.Place(GullCall(rng, 3), 5.0, 0.22, -0.5);
    scene.Place(GullCall(rng, 2), 12.5, 0.16, 0.6);
    return scene.Finish(kOpenAir);
}

Stereo MakeWaves(Rng& rng, const SoundSpec& spec) {
    return Wide(SurfBed(spec.seconds, 7.0, 1.0, rng, true),
                SurfBed(spec.seconds, 7.0, 1.0, rng, true), 0.3);
}

Stereo MakeBeachWaves(Rng& rng, const SoundSpec& spec) {
    Scene scene(spec.seconds, true);
    // Unlike the other surf recipes here, the sides get different settings, so their waves do not
    // rise and fall together.
    scene.Bed(Wide(SurfBed(spec.seconds, 5.3, 0.7, rng, true),
                   SurfBed(spec.seconds, 8.0, 0.5, rng, true), 0.3),
              1.0);
    // Small waves lapping at the sand.
    for (double t = 0.5; t < spec.seconds; t += rng.Range(1.2, 2.2)) {
        Signal lap = NoiseHit(0.9, 300, 4500, 0.15, 0.6, rng);
        scene.Place(lap, t, 0.2, rng.Range(-0.5, 0.5));
    }
    return scene.Finish(kOpenAir);
}

Stereo MakeBoatSailing(Rng& rng, const SoundSpec& spec) {
    Scene scene(spec.seconds, true);
    scene.Bed(FromMono(WindBed(spec.seconds, {0.22, 250, 1200, 0.1, 800, 0.3}, rng, true)), 0.35);
    scene.Bed(FromMono(WaterBed(spec.seconds, 30, 200, 900, rng, true)), 0.35);
    // The hull slaps the water, the timbers and the ropes creak.
    for (double t = 0.3; t < spec.seconds; t += rng.Range(1.3, 1.8)) {
        // The gaps vary only between 1.3 and 1.8 s, so the slaps keep an uneven but steady rhythm,
        // as of a hull meeting one wave after another.
        scene.Place(NoiseHit(0.5, 120, 1400, 0.02, 0.3, rng), t, 0.45, rng.Range(-0.3, 0.3));
    }
    for (double t = 1.0; t < spec.seconds; t += rng.Range(1.8, 3.0)) {
        // Length and both pitch figures are drawn for each creak, so no two sound like the same
        // timber.
        scene.Place(Creak(rng.Range(0.4, 1.1), rng.Range(30, 60), rng.Range(80, 160), rng), t, 0.3,
                    rng.Range(-0.8, 0.8));
    }
    // The sail flaps.
    for (double t = 2.5; t < spec.seconds; t += rng.Range(3.5, 5.0)) {
        Signal flap = LowPassed(WhiteNoise(Frames(0.6), rng), 700);
        // Made to the size of the flap, because the curve is multiplied into the noise frame by
        // frame.
        const Signal flutter = SmoothCurve(flap.size(), 24.0, 0.0, 1.0, rng, false);
        Multiply(flap, flutter);
        Multiply(flap, Swell(flap.size()));
        scene.Place(flap, t, 0.5, rng.Range(-0.4, 0.4));
    }
    return scene.Finish({0.4, 0.5, 0.12});
}

// ---- animals ----

Stereo MakeBear(Rng& rng, const SoundSpec& spec) {
    // The huff takes 0.35 s and the growl runs from 0.45 to 1.55 s, so spec.seconds has to be at
    // least 2.35 to hold both.
    Signal out(Frames(spec.seconds - 0.8), 0.0f);
    VoiceSpec huff = {.seconds = 0.35,
                      .pitch = PitchCurve(0.35, {{0.0, 90}, {0.35, 80}}),
                      .from = kVowelA,
                      .to = kVowelO,
                      .q = 4.0,
                      .tilt = 0.8,
                      .breath = 0.6,
                      .roughness = 0.8,
                      .attack = 0.02,
                      .release = 0.12,
                      .top_hz = 2500};
    AddAt(out, Voice(huff, rng), 0, 0.7, false);
    // Starts as a copy, so whatever is not set again below, such as q, tilt and attack, follows
    // the huff: tuning the huff there tunes the growl too.
    VoiceSpec growl = huff;
    growl.seconds = 1.1;
    growl.pitch = PitchCurve(1.1, {{0.0, 70}, {0.4, 95}, {1.1, 65}});
    growl.from = kVowelO;
    growl.to = kVowelU;
    growl.breath = 0.45;
    growl.roughness = 0.95;
    growl.jitter = 0.04;
    growl.release = 0.4;
    growl.top_hz = 2500;
    AddAt(out, Voice(growl, rng), static_cast<int64_t>(Frames(0.45)), 1.0, false);
    // Applied to the finished mix, so huff and growl pass through the same distortion. Doing it
    // before the growl is added would leave the growl clean.
    Saturate(out, 1.8);
    return Centred(out, kWoods);
}

Stereo MakeBirdFlying(Rng& rng, const SoundSpec& spec) {
    Scene scene(spec.seconds, false);
    double t = 0.02, gain = 1.0;
    const int flaps = 7 + rng.Below(3);
    for (int i = 0; i < flaps; ++i) {
        Signal flap = NoiseHit(0.09, 150, 1600, 0.012, 0.05, rng);
        // The bird crosses from left to right. With 8 flaps the pan goes from -0.6 to 0.45, and
        // the product with 1.2 comes first, so the division is not an integer one.
        scene.Place(flap, t, gain, -0.6 + 1.2 * i / flaps);
        t += rng.Range(0.085, 0.11);
        // Each flap is 12 % weaker than the one before, as the bird flies off: the eighth plays at
        // about 0.41.
        gain *= 0.88;
    }
    return scene.Finish(kOpenAir);
}

Stereo MakeCanary(Rng& rng, const SoundSpec& spec) {
    Signal out(Frames(spec.seconds - 0.4), 0.0f);
    double t = 0.02;
    // No new trill starts in the last 0.3 s of the buffer.
    while (t < Seconds(out.size()) - 0.3) {
        // A trill: one note repeated fast, then another.
        const double hz = rng.Range(2600, 4600);
        const int repeats = 5 + rng.Below(8);
        const double gap = rng.Range(0.04, 0.065);
        for (int i = 0; i < repeats; ++i) {
            // Each note fills three quarters of its gap: at 0.06 s it sounds for 0.045 s and rests
            // for 0.015 s, which keeps the trill crisp.
            const ChirpSpec spec_note = {.seconds = gap * 0.75,
                                         .from = hz * 1.12,
                                         .to = hz * 0.92,
                                         .attack = 0.004,
                                         .release = 0.012};
            AddAt(out, Chirp(spec_note), static_cast<int64_t>(Frames(t)), 0.8, false);
            t += gap;
        }
        t += rng.Range(0.02, 0.08);
    }
    return Centred(out, kOpenAir);
}

Stereo MakeCatWren(Rng& rng, const SoundSpec& spec) {
    Signal out(Frames(spec.seconds - 0.4), 0.0f);
    // A tumbling run of bright notes that falls and slows, then a trill.
    double t = 0.02, hz = rng.Range(5200, 6000);
    for (int i = 0; i < 14; ++i) {
        ChirpSpec note = {.seconds = rng.Range(0.045, 0.07),
                          .from = hz * 1.15,
                          .to = hz * 0.85,
                          .shape = 0.6,
                          .attack = 0.004,
                          .release = 0.015};
        AddAt(out, Chirp(note), static_cast<int64_t>(Frames(t)), rng.Range(0.6, 1.0), false);
        // The rest after each note grows from 0.03 s to 0.082 s over the run, which makes it slow
        // down.
        t += note.seconds + 0.03 + i * 0.004;
        // Lowers each note by 4.5 %, so the run ends at a little over half its starting pitch.
        hz *= 0.955;
    }
    for (int i = 0; i < 10; ++i) {
        const ChirpSpec note = {
            .seconds = 0.03, .from = 3600, .to = 3000, .attack = 0.003, .release = 0.01};
        // t stays at the end of the run, and the trill is placed relative to it: it starts 0.08 s
        // later with notes 0.045 s apart.
        AddAt(out, Chirp(note), static_cast<int64_t>(Frames(t + 0.08 + i * 0.045)), 0.7, false);
    }
    return Centred(out, kWoods);
}

Stereo MakeCow(Rng& rng, const SoundSpec& spec) {
    // The pitch curve has a fixed point at 1.4 s and ends at spec.seconds - 0.8, so its times stay
    // in rising order only if spec.seconds is above 2.2.
    const VoiceSpec moo = {
        .seconds = spec.seconds - 0.8,
        .pitch = PitchCurve((spec.seconds - 0.8),
                            {{0.0, 105}, {0.5, 140}, {1.4, 130}, {(spec.seconds - 0.8), 90}}),
        .from = kVowelM,
        .to = kVowelU,
        .q = 5.0,
        .tilt = 1.1,
        .breath = 0.12,
        .roughness = 0.15,
        .vibrato_hz = 4.5,
        .vibrato_depth = 0.01,
        .attack = 0.15,
        .release = 0.5,
        .top_hz = 3500};
    Signal voice = Voice(moo, rng);
    // The mouth opens through the call: a brighter middle.
    const Signal open = Segments(voice.size(), {{0.0, 0.0}, {0.6, 1.0}, {moo.seconds, 0.2}});
    // Filtered from the voice itself, so the brighter layer keeps the same pitch and timing and
    // merges with the call instead of sounding like a second animal.
    Signal bright = BandPassed(voice, 700, 2.0);
    Multiply(bright, open);
    Add(voice, bright, 0.8);
    return Centred(voice, kOpenAir);
}

Stereo MakeDogBark(Rng& rng, const SoundSpec& spec) {
    Signal out(Frames(spec.seconds - 0.5), 0.0f);
    for (int i = 0; i < 2; ++i) {
        // The second bark is lower and, below, a little quieter, so the pair does not sound like
        // one sample played twice.
        const double f = i == 0 ? 470 : 430;
        const VoiceSpec bark = {
            .seconds = 0.17,
            .pitch = PitchCurve(0.17, {{0.0, f * 0.8}, {0.03, f}, {0.17, f * 0.6}}),
            .from = kVowelA,
            .to = kVowelU,
            .q = 3.5,
            .tilt = 0.7,
            .breath = 0.4,
            .roughness = 0.45,
            .attack = 0.006,
            .release = 0.07,
            .top_hz = 4500};
        // The barks start 0.32 s apart and the second ends at 0.5 s, so spec.seconds has to be at
        // least 1.0.
        AddAt(out, Voice(bark, rng), static_cast<int64_t>(Frames(0.01 + i * 0.32)),
              i == 0 ? 1.0 : 0.85, false);
    }
    Saturate(out, 1.5);
    return Centred(out, kOpenAir);
}

Stereo MakeForestBird(Rng& rng, const SoundSpec& spec) {
    Signal out(Frames(spec.seconds - 0.5), 0.0f);
    // A thrush-like phrase, sung twice with a different ending.
    const double base = rng.Range(1900, 2400);
    double t = 0.02;
    for (int round = 0; round < 2; ++round) {
        // Each row holds the start and end pitch as multiples of base and the length in seconds.
        // The table sits inside the loop because its last row depends on the round: the phrase
        // first ends falling from 1.9 to 1.3, then rising from 1.6 to 2.1.
        const double notes[][3] = {{1.0, 1.0, 0.22},
                                   {1.25, 1.2, 0.12},
                                   {1.5, 1.1, 0.12},
                                   {round == 0 ? 1.9 : 1.6, round == 0 ? 1.3 : 2.1, 0.25}};
        for (const auto& n : notes) {
            const ChirpSpec note = {.seconds = n[2],
                                    .from = base * n[0],
                                    .to = base * n[1],
                                    .vibrato_hz = 30,
                                    .vibrato_depth = n[2] > 0.2 ? 0.03 : 0.0,
                                    .attack = 0.01,
                                    .release = 0.04};
            AddAt(out, Chirp(note), static_cast<int64_t>(Frames(t)), 0.9, false);
            t += n[2] + 0.05;
        }
        // One round takes 0.91 s plus this rest, so the second starts at 1.23 s and its last note
        // ends at 2.09 s; spec.seconds has to be about 2.6 or more.
        t += 0.3;
    }
    return Centred(out, kWoods);
}

Stereo MakeBullFrog(Rng& rng, const SoundSpec& spec) {
    Signal out(Frames(spec.seconds - 0.4), 0.0f);
    AddAt(out, Croak(rng, 0.45, 92), 0, 1.0, false);
    // Slightly longer, lower and softer than the first croak, and with its own pulse rate, since
    // Croak draws a new one on each call. It ends at 1.17 s.
    AddAt(out, Croak(rng, 0.55, 86), static_cast<int64_t>(Frames(0.62)), 0.9, false);
    return Centred(out, kOpenAir);
}

Stereo MakeRibbitFrog(Rng& rng, const SoundSpec& spec) {
    Signal out(Frames(spec.seconds - 0.4), 0.0f);
    for (int i = 0; i < 2; ++i) {
        // The pitch rises from 520 to 760 within 0.07 s, and the second syllable follows after
        // only 0.04 s of silence, so the two are heard as one call.
        const VoiceSpec rib = {.seconds = 0.07,
                               .pitch = PitchCurve(0.07, {{0.0, 520}, {0.07, 760}}),
                               .from = kVowelI,
                               .to = kVowelE,
                               .q = 6,
                               .tilt = 0.8,
                               .roughness = 0.6,
                               .attack = 0.005,
                               .release = 0.02};
        AddAt(out, Voice(rib, rng), static_cast<int64_t>(Frames(0.01 + i * 0.11)), 1.0, false);
    }
    return Centred(out, kOpenAir);
}

Stereo MakeGreyFrog(Rng& rng, const SoundSpec& spec) {
    // A grey tree frog's trill: a tone pulsed about 45 times a second.
    Signal out(Frames(spec.seconds - 0.4), 0.0f);
    const double hz = rng.Range(2100, 2300);
    // The trill has a fixed length whatever spec.seconds is: 51 pulses, each sounding for 0.012 s
    // of its 0.022 s period. The last ends at about 1.14 s, so the buffer has to be at least that
    // long.
    for (double t = 0.02; t < 1.15; t += 1.0 / 45) {
        const ChirpSpec pulse = {.seconds = 0.012,
                                 .from = hz,
                                 .to = hz * 0.97,
                                 .attack = 0.002,
                                 .release = 0.006,
                                 .harmonics = {1.0, 0.3, 0.1}};
        AddAt(out, Chirp(pulse), static_cast<int64_t>(Frames(t)), 1.0, false);
    }
    return Centred(out, kWoods);
}

Stereo MakeGoat(Rng& rng, const SoundSpec& spec) {
    // A fairly strong vibrato, 7 % deep at 7.5 a second, makes the bleat shake. The pitch peaks at
    // 0.2 s, so spec.seconds has to be above 0.7.
    const VoiceSpec bleat = {
        .seconds = spec.seconds - 0.5,
        .pitch =
            PitchCurve((spec.seconds - 0.5), {{0.0, 330}, {0.2, 360}, {(spec.seconds - 0.5), 300}}),
        .from = kVowelE,
        .to = kVowelA,
        .q = 5,
        .tilt = 0.9,
        .breath = 0.2,
        .roughness = 0.35,
        .vibrato_hz = 7.5,
        .vibrato_depth = 0.07,
        .attack = 0.04,
        .release = 0.3,
        .top_hz = 5000};
    return Centred(Voice(bleat, rng), kOpenAir);
}

Stereo MakeHawkScream(Rng& rng, const SoundSpec& spec) {
    // "Keee-arrr": a hoarse whistle that falls away.
    ChirpSpec scream = {.seconds = spec.seconds - 0.5,
                        .from = 3300,
                        .to = 1700,
                        .shape = 1.6,
                        .attack = 0.03,
                        .release = 0.35,
                        .harmonics = {1.0, 0.45, 0.2, 0.1}};
    Signal out = Chirp(scream);
    Signal rasp = BandPassed(WhiteNoise(out.size(), rng), 2600, 1.5);
    // Gives the noise an envelope tied to the length of the whistle, so the hoarseness belongs to
    // the scream instead of hissing evenly.
    Multiply(rasp, Pluck(out.size(), 0.05, scream.seconds));
    Add(out, rasp, 0.35);
    // Multiplied in after the rasp is added, so whistle and noise waver together as one voice.
    const Signal flutter = SmoothCurve(out.size(), 60, 0.6, 1.0, rng, false);
    Multiply(out, flutter);
    return Centred(out, kValley);
}

Stereo MakeHawkCalls(Rng& rng, const SoundSpec& spec) {
    Signal out(Frames(spec.seconds - 0.5), 0.0f);
    for (int i = 0; i < 3; ++i) {
        const ChirpSpec kee = {.seconds = 0.22,
                               .from = 3000,
                               .to = 2400,
                               .attack = 0.01,
                               .release = 0.08,
                               .harmonics = {1.0, 0.4, 0.15}};
        // Three calls 0.33 s apart at gains 1.0, 0.9 and 0.8; the last ends at 0.9 s, so
        // spec.seconds has to be at least 1.4.
        AddAt(out, Chirp(kee), static_cast<int64_t>(Frames(0.02 + i * 0.33)), 1.0 - 0.1 * i, false);
    }
    // This noise has no envelope: it lies faintly under the whole buffer, including the gaps
    // between the calls.
    Add(out, BandPassed(WhiteNoise(out.size(), rng), 2700, 2.0), 0.05);
    return Centred(out, kValley);
}

Stereo MakeMountainLion(Rng& rng, const SoundSpec& spec) {
    const VoiceSpec scream = {
        .seconds = spec.seconds - 0.6,
        .pitch =
            PitchCurve((spec.seconds - 0.6), {{0.0, 650}, {0.3, 880}, {(spec.seconds - 0.6), 480}}),
        .from = kVowelA,
        .to = kVowelE,
        .q = 3.0,
        .tilt = 0.6,
        .breath = 0.55,
        .roughness = 0.7,
        .jitter = 0.03,
        .attack = 0.05,
        .release = 0.5};
    Signal out = Voice(scream, rng);
    // Distorts the finished voice, which adds harshness beyond the roughness and breath in the
    // spec.
    Saturate(out, 2.0);
    return Centred(out, kValley);
}

Stereo MakeHornedOwl(Rng& rng, const SoundSpec& spec) {
    // "Hoo, hoo-hoo, hoo, hoo": soft low hoots.
    Signal out(Frames(spec.seconds - 0.4), 0.0f);
    // Each pair is a hoot's start and length in seconds. The last hoot ends at 1.97 s, so
    // spec.seconds has to be at least 2.37.
    const double pattern[][2] = {{0.0, 0.35}, {0.55, 0.15}, {0.75, 0.15}, {1.1, 0.35}, {1.6, 0.35}};
    for (const auto& hoot : pattern) {
        const VoiceSpec spec_hoot = {.seconds = hoot[1],
                                     .pitch = PitchCurve(hoot[1], {{0.0, 330}, {hoot[1], 305}}),
                                     .from = kVowelU,
                                     .to = kVowelU,
                                     .q = 8,
                                     .tilt = 2.4,
                                     .breath = 0.2,
                                     .attack = 0.05,
                                     .release = 0.1,
                                     .direct = 0.5,
                                     .top_hz = 1500};
        AddAt(out, Voice(spec_hoot, rng), static_cast<int64_t>(Frames(0.02 + hoot[0])), 1.0, false);
    }
    return Centred(out, kWoods);
}

Stereo MakeWhinnyOwl(Rng& rng, const SoundSpec& spec) {
    // A screech owl's whinny: a trembling whistle falling away.
    const ChirpSpec whinny = {.seconds = spec.seconds - 0.5,
                              .from = 820,
                              .to = 540,
                              .vibrato_hz = 14,
                              .vibrato_depth = 0.04,
                              .attack = 0.05,
                              .release = 0.4,
                              .harmonics = {1.0, 0.1}};
    Signal out = Chirp(whinny);
    // Shakes the loudness on top of the regular vibrato in the pitch; being irregular, it keeps
    // the whinny from sounding mechanical.
    const Signal tremble = SmoothCurve(out.size(), 28, 0.4, 1.0, rng, false);
    Multiply(out, tremble);
    return Centred(out, kWoods);
}

Stereo MakeRatSnake(Rng& rng, const SoundSpec& spec) {
    Signal out(Frames(spec.seconds - 0.3), 0.0f);
    for (int i = 0; i < 2; ++i) {
        // The second hiss is longer than the first and starts 0.17 s after it ends. It lasts until
        // 1.44 s, so spec.seconds has to be at least 1.74.
        const size_t n = Frames(i == 0 ? 0.55 : 0.7);
        Signal hiss = BandPassed(WhiteNoise(n, rng), 5200, 0.9);
        // A band filter falls off gradually, so this second filter clears the low noise it lets
        // through.
        hiss = HighPassed(hiss, 2200);
        Multiply(hiss, Swell(n));
        AddAt(out, hiss, static_cast<int64_t>(Frames(0.02 + i * 0.72)), 1.0, false);
    }
    return Centred(out, {0.3, 0.5, 0.08});
}

// Ignores the wanted length: three notes with their gaps make 0.72 to 1.14 s, depending on the
// draws.
Stereo MakeSeagull(Rng& rng, const SoundSpec&) {
    return Centred(GullCall(rng, 3), kOpenAir);
}

Stereo MakeSheep(Rng& rng, const SoundSpec& spec) {
    // Deeper than the goat, with a faster but shallower vibrato of 9 a second and 5 %, which keeps
    // the two bleats apart.
    const VoiceSpec baa = {
        .seconds = spec.seconds - 0.5,
        .pitch = PitchCurve((spec.seconds - 0.5),
                            {{0.0, 245}, {0.25, 255}, {(spec.seconds - 0.5), 215}}),
        .from = kVowelA,
        .to = kVowelE,
        .q = 5,
        .tilt = 1.0,
        .breath = 0.08,
        .roughness = 0.3,
        .vibrato_hz = 9,
        .vibrato_depth = 0.05,
        .attack = 0.05,
        .release = 0.3,
        .top_hz = 4500};
    return Centred(Voice(baa, rng), kOpenAir);
}

Stereo MakeWolfHowl(Rng& rng, const SoundSpec& spec) {
    // The pitch curve below has a fixed point at 2.0 s, so spec.seconds has to be above 3.0 to
    // keep its times in order.
    const double seconds = spec.seconds - 1.0;
    const VoiceSpec howl = {
        .seconds = seconds,
        .pitch = PitchCurve(seconds, {{0.0, 360}, {0.7, 610}, {2.0, 580}, {seconds, 420}}),
        .from = kVowelU,
        .to = kVowelO,
        .q = 6,
        .tilt = 1.8,
        .breath = 0.1,
        .jitter = 0.004,
        .vibrato_hz = 5,
        .vibrato_depth = 0.008,
        .attack = 0.3,
        .release = 0.9,
        .direct = 0.6,
        .top_hz = 3500};
    return Centred(Voice(howl, rng), kValley);
}

Stereo MakeWolfPack(Rng& rng, const SoundSpec& spec) {
    Scene scene(spec.seconds, false);
    // Each howl lasts 3 s and the second starts at 0.9 s, so the pack needs a scene of 3.9 s to
    // sound in full.
    const double starts[] = {0.0, 0.9};
    const double pitches[] = {540, 700};
    for (int i = 0; i < 2; ++i) {
        // The whole pitch curve scales with p, so both wolves sing the same shape: 540 gives 324,
        // 540, 518 and 378.
        const double p = pitches[i];
        const VoiceSpec howl = {
            .seconds = 3.0,
            .pitch = PitchCurve(3.0, {{0.0, p * 0.6}, {0.6, p}, {2.0, p * 0.96}, {3.0, p * 0.7}}),
            .from = kVowelU,
            .to = kVowelO,
            .q = 6,
            .tilt = 1.8,
            .breath = 0.1,
            .vibrato_hz = 5.5,
            .vibrato_depth = 0.01,
            .attack = 0.3,
            .release = 0.9,
            .direct = 0.6,
            .top_hz = 3500};
        scene.Place(Voice(howl, rng), starts[i], i == 0 ? 0.9 : 0.7, i == 0 ? -0.4 : 0.45);
    }
    return scene.Finish(kValley);
}

Stereo MakeHorseFall(Rng& rng, const SoundSpec& spec) {
    // The thump starts at 0.85 s and lasts 0.6 s, so spec.seconds has to be at least 2.25 to hold
    // it.
    Scene scene(spec.seconds - 0.8, false);
    const VoiceSpec neigh = {.seconds = 0.9,
                             .pitch = PitchCurve(0.9, {{0.0, 850}, {0.15, 1150}, {0.9, 620}}),
                             .from = kVowelE,
                             .to = kVowelA,
                             .q = 4,
                             .tilt = 0.8,
                             .breath = 0.35,
                             .roughness = 0.4,
                             .vibrato_hz = 11,
                             .vibrato_depth = 0.07,
                             .attack = 0.03,
                             .release = 0.25};
    scene.Place(Voice(neigh, rng), 0.0, 0.8, 0.0);
    // The fall: a heavy thud, the ground, and the tack rattling.
    scene.Place(Thump(0.6, 70, 38, 0.35), 0.85, 1.0, 0.0);
    // Starts together with the thump so that both are heard as one impact; the neigh is still
    // fading for another 0.05 s.
    scene.Place(NoiseHit(0.5, 80, 1200, 0.004, 0.2, rng), 0.85, 0.7, 0.0);
    for (int i = 0; i < 5; ++i) {
        // The rattles start after the impact, 0.05 s apart with up to 0.03 s of random delay, so
        // they sound loose but never change order.
        scene.Place(Ring(rng.Range(2200, 3200), {{1, 1, 0.08}, {2.7, 0.5, 0.05}}, 0.1, rng),
                    0.88 + 0.05 * i + rng.Range(0, 0.03), 0.12, rng.Range(-0.3, 0.3));
    }
    return scene.Finish(kOpenAir);
}

}  // namespace vantor::mkdata
