// Recipes: wind, water and the animals.
#include <algorithm>
#include <cmath>

#include "mkdata/sound_recipes.hpp"
#include "mkdata/sound_voices.hpp"

namespace vantor::mkdata {
namespace {

constexpr Room kOpenAir = {0.35, 0.6, 0.12};
constexpr Room kWoods = {0.55, 0.5, 0.22};
constexpr Room kValley = {0.85, 0.45, 0.3};

// A songbird's phrase: a few whistled notes with glides.
Signal SongPhrase(Rng& rng, double base) {
    Signal out;
    const int notes = 3 + rng.Below(5);
    for (int i = 0; i < notes; ++i) {
        ChirpSpec spec;
        spec.seconds = rng.Range(0.06, 0.18);
        spec.from = base * rng.Range(0.8, 1.5);
        spec.to = spec.from * rng.Range(0.7, 1.35);
        spec.shape = rng.Range(0.5, 2.0);
        spec.vibrato_hz = rng.Chance(0.3) ? rng.Range(25, 45) : 0;
        spec.vibrato_depth = 0.04;
        spec.attack = 0.008;
        spec.release = 0.03;
        out = Concat(out, Chirp(spec));
        out.resize(out.size() + Frames(rng.Range(0.02, 0.07)), 0.0f);
    }
    return out;
}

// A gull's "kyow": a bright voice falling through each note.
Signal GullCall(Rng& rng, int notes) {
    Signal out;
    for (int i = 0; i < notes; ++i) {
        VoiceSpec spec;
        spec.seconds = rng.Range(0.18, 0.26);
        const double f = rng.Range(820, 980);
        spec.pitch =
            PitchCurve(spec.seconds, {{0.0, f * 0.9}, {0.04, f * 1.1}, {spec.seconds, f * 0.7}});
        spec.from = kVowelE;
        spec.to = kVowelA;
        spec.q = 4.0;
        spec.tilt = 0.55;
        spec.breath = 0.12;
        spec.roughness = 0.2;
        spec.attack = 0.01;
        spec.release = 0.08;
        out = Concat(out, Voice(spec, rng));
        out.resize(out.size() + Frames(rng.Range(0.06, 0.12)), 0.0f);
    }
    return out;
}

// A bullfrog's "rrrum": a low voice cut into fast pulses.
Signal Croak(Rng& rng, double seconds, double pitch) {
    VoiceSpec spec;
    spec.seconds = seconds;
    spec.pitch = PitchCurve(seconds, {{0.0, pitch}, {seconds, pitch * 0.9}});
    spec.from = kVowelU;
    spec.to = kVowelO;
    spec.q = 7.0;
    spec.tilt = 0.7;
    spec.breath = 0.05;
    spec.roughness = 0.5;
    spec.attack = 0.02;
    spec.release = 0.08;
    Signal croak = Voice(spec, rng);
    const double pulses = rng.Range(22, 30);
    for (size_t i = 0; i < croak.size(); ++i) {
        const double am = 0.5 + 0.5 * std::sin(2 * 3.14159265358979 * pulses * Seconds(i));
        croak[i] = static_cast<float>(croak[i] * am);
    }
    return croak;
}

// Leaves in the wind: bright noise that flutters with the gusts.
Signal Rustle(double seconds, Rng& rng, bool periodic) {
    const size_t n = Frames(seconds);
    const Signal gust = SmoothCurve(n, 0.3, 0.0, 1.0, rng, periodic);
    const Signal flutter = SmoothCurve(n, 22.0, 0.1, 1.0, rng, periodic);
    const auto band = [](const Signal& s) { return LowPassed(HighPassed(s, 1800), 7500); };
    const Signal noise = WhiteNoise(n, rng);
    Signal out = periodic ? Periodic(noise, band) : band(noise);
    for (size_t i = 0; i < n; ++i) {
        const double g = std::max(0.0, gust[i] - 0.2) / 0.8;
        out[i] = static_cast<float>(out[i] * g * g * flutter[i]);
    }
    return out;
}

Signal WindPair(Rng& rng, double seconds, const WindSpec& spec, Signal* right) {
    *right = WindBed(seconds, spec, rng, true);
    return WindBed(seconds, spec, rng, true);
}

// Birds singing here and there over a loop.
void AddSongbirds(Scene& scene, Rng& rng, double per_second, double gain) {
    const double seconds = Seconds(scene.frames());
    double t = rng.Range(0.5, 2.0);
    while (t < seconds) {
        const double base = rng.Range(2200, 4200);
        const double pan = rng.Range(-0.8, 0.8);
        for (int repeat = 0; repeat < 1 + rng.Below(2); ++repeat) {
            const Signal phrase = SongPhrase(rng, base);
            scene.Place(phrase, t, gain * rng.Range(0.5, 1.0), pan);
            t += Seconds(phrase.size()) + rng.Range(0.3, 0.8);
        }
        t += rng.Range(0.5, 2.0) / per_second;
    }
}

Stereo Bedded(Rng& rng, const SoundSpec& spec, const WindSpec& wind) {
    Signal right;
    const Signal left = WindPair(rng, spec.seconds, wind, &right);
    return Wide(left, right);
}

}  // namespace

Stereo Centred(const Signal& mono, const Room& room) {
    Scene scene(Seconds(mono.size()), false);
    scene.Place(mono, 0.0, 1.0, 0.0);
    return scene.Finish(room);
}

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
    scene.Bed(FromMono(LowPassed(surf, 700)), 0.25);
    return scene.Dry();
}

Stereo MakeWindWaves(Rng& rng, const SoundSpec& spec) {
    Scene scene(spec.seconds, true);
    scene.Bed(Bedded(rng, spec, {0.2, 240, 1200, 0.05, 700, 0.3}), 0.7);
    const Signal left = SurfBed(spec.seconds, 7.5, 1.0, rng, true);
    const Signal right = SurfBed(spec.seconds, 7.5, 1.0, rng, true);
    scene.Bed(Wide(left, right, 0.35), 0.8);
    for (double t : {9.0, 27.0})
        scene.Place(GullCall(rng, 2 + rng.Below(2)), t, 0.12, rng.Range(-0.7, 0.7));
    return scene.Finish(kOpenAir);
}

Stereo MakeWindMountains(Rng& rng, const SoundSpec& spec) {
    Scene scene(spec.seconds, true);
    scene.Bed(Bedded(rng, spec, {0.18, 170, 900, 0.6, 520, 0.12}), 1.0);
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
    AddSongbirds(scene, rng, 0.25, 0.12);
    for (double t = 3.0; t < spec.seconds; t += rng.Range(5.0, 9.0))
        scene.Place(Croak(rng, 0.35, rng.Range(110, 150)), t, 0.15, rng.Range(-0.6, 0.6));
    return scene.Finish(kWoods);
}

Stereo MakeWindOnly(Rng& rng, const SoundSpec& spec) {
    return Bedded(rng, spec, {0.12, 300, 1300, 0.08, 800, 0.45});
}

Stereo MakeWindBirds(Rng& rng, const SoundSpec& spec) {
    Scene scene(spec.seconds, true);
    scene.Bed(Bedded(rng, spec, {0.15, 260, 1100, 0.05, 700, 0.35}), 0.6);
    AddSongbirds(scene, rng, 0.5, 0.3);
    return scene.Finish(kOpenAir);
}

Stereo MakeWindForest(Rng& rng, const SoundSpec& spec) {
    Scene scene(spec.seconds, true);
    scene.Bed(Bedded(rng, spec, {0.2, 220, 900, 0.0, 700, 0.3}), 0.6);
    scene.Bed(Wide(Rustle(spec.seconds, rng, true), Rustle(spec.seconds, rng, true), 0.3), 0.35);
    for (double t = 2.0; t < spec.seconds; t += rng.Range(4.0, 8.0))
        scene.Place(Creak(rng.Range(0.4, 0.9), 40, 110, rng), t, 0.12, rng.Range(-0.7, 0.7));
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
    scene.Bed(FromMono(WaterBed(spec.seconds, 25, 140, 480, rng, true)), 0.45);
    return scene.Finish(kOpenAir);
}

Stereo MakeRiverSmall(Rng& rng, const SoundSpec& spec) {
    Scene scene(spec.seconds, true);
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
        scene.Place(NoiseHit(0.5, 120, 1400, 0.02, 0.3, rng), t, 0.45, rng.Range(-0.3, 0.3));
    }
    for (double t = 1.0; t < spec.seconds; t += rng.Range(1.8, 3.0)) {
        scene.Place(Creak(rng.Range(0.4, 1.1), rng.Range(30, 60), rng.Range(80, 160), rng), t, 0.3,
                    rng.Range(-0.8, 0.8));
    }
    // The sail flaps.
    for (double t = 2.5; t < spec.seconds; t += rng.Range(3.5, 5.0)) {
        Signal flap = LowPassed(WhiteNoise(Frames(0.6), rng), 700);
        const Signal flutter = SmoothCurve(flap.size(), 24.0, 0.0, 1.0, rng, false);
        Multiply(flap, flutter);
        Multiply(flap, Swell(flap.size()));
        scene.Place(flap, t, 0.5, rng.Range(-0.4, 0.4));
    }
    return scene.Finish({0.4, 0.5, 0.12});
}

// ---- animals ----

Stereo MakeBear(Rng& rng, const SoundSpec& spec) {
    Signal out(Frames(spec.seconds - 0.8), 0.0f);
    VoiceSpec huff;
    huff.seconds = 0.35;
    huff.pitch = PitchCurve(0.35, {{0.0, 90}, {0.35, 80}});
    huff.from = kVowelA;
    huff.to = kVowelO;
    huff.q = 4.0;
    huff.tilt = 0.8;
    huff.breath = 0.6;
    huff.roughness = 0.8;
    huff.attack = 0.02;
    huff.release = 0.12;
    huff.top_hz = 2500;
    AddAt(out, Voice(huff, rng), 0, 0.7, false);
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
    Saturate(out, 1.8);
    return Centred(out, kWoods);
}

Stereo MakeBirdFlying(Rng& rng, const SoundSpec& spec) {
    Scene scene(spec.seconds, false);
    double t = 0.02, gain = 1.0;
    const int flaps = 7 + rng.Below(3);
    for (int i = 0; i < flaps; ++i) {
        Signal flap = NoiseHit(0.09, 150, 1600, 0.012, 0.05, rng);
        scene.Place(flap, t, gain, -0.6 + 1.2 * i / flaps);
        t += rng.Range(0.085, 0.11);
        gain *= 0.88;
    }
    return scene.Finish(kOpenAir);
}

Stereo MakeCanary(Rng& rng, const SoundSpec& spec) {
    Signal out(Frames(spec.seconds - 0.4), 0.0f);
    double t = 0.02;
    while (t < Seconds(out.size()) - 0.3) {
        // A trill: one note repeated fast, then another.
        const double hz = rng.Range(2600, 4600);
        const int repeats = 5 + rng.Below(8);
        const double gap = rng.Range(0.04, 0.065);
        for (int i = 0; i < repeats; ++i) {
            ChirpSpec spec_note;
            spec_note.seconds = gap * 0.75;
            spec_note.from = hz * 1.12;
            spec_note.to = hz * 0.92;
            spec_note.attack = 0.004;
            spec_note.release = 0.012;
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
        ChirpSpec note;
        note.seconds = rng.Range(0.045, 0.07);
        note.from = hz * 1.15;
        note.to = hz * 0.85;
        note.shape = 0.6;
        note.attack = 0.004;
        note.release = 0.015;
        AddAt(out, Chirp(note), static_cast<int64_t>(Frames(t)), rng.Range(0.6, 1.0), false);
        t += note.seconds + 0.03 + i * 0.004;
        hz *= 0.955;
    }
    for (int i = 0; i < 10; ++i) {
        ChirpSpec note;
        note.seconds = 0.03;
        note.from = 3600;
        note.to = 3000;
        note.attack = 0.003;
        note.release = 0.01;
        AddAt(out, Chirp(note), static_cast<int64_t>(Frames(t + 0.08 + i * 0.045)), 0.7, false);
    }
    return Centred(out, kWoods);
}

Stereo MakeCow(Rng& rng, const SoundSpec& spec) {
    VoiceSpec moo;
    moo.seconds = spec.seconds - 0.8;
    moo.pitch = PitchCurve(moo.seconds, {{0.0, 105}, {0.5, 140}, {1.4, 130}, {moo.seconds, 90}});
    moo.from = kVowelM;
    moo.to = kVowelU;
    moo.q = 5.0;
    moo.tilt = 1.1;
    moo.breath = 0.12;
    moo.roughness = 0.15;
    moo.vibrato_hz = 4.5;
    moo.vibrato_depth = 0.01;
    moo.attack = 0.15;
    moo.release = 0.5;
    moo.top_hz = 3500;
    Signal voice = Voice(moo, rng);
    // The mouth opens through the call: a brighter middle.
    const Signal open = Segments(voice.size(), {{0.0, 0.0}, {0.6, 1.0}, {moo.seconds, 0.2}});
    Signal bright = BandPassed(voice, 700, 2.0);
    Multiply(bright, open);
    Add(voice, bright, 0.8);
    return Centred(voice, kOpenAir);
}

Stereo MakeDogBark(Rng& rng, const SoundSpec& spec) {
    Signal out(Frames(spec.seconds - 0.5), 0.0f);
    for (int i = 0; i < 2; ++i) {
        VoiceSpec bark;
        bark.seconds = 0.17;
        const double f = i == 0 ? 470 : 430;
        bark.pitch = PitchCurve(0.17, {{0.0, f * 0.8}, {0.03, f}, {0.17, f * 0.6}});
        bark.from = kVowelA;
        bark.to = kVowelU;
        bark.q = 3.5;
        bark.tilt = 0.7;
        bark.breath = 0.4;
        bark.roughness = 0.45;
        bark.attack = 0.006;
        bark.release = 0.07;
        bark.top_hz = 4500;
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
        const double notes[][3] = {{1.0, 1.0, 0.22},
                                   {1.25, 1.2, 0.12},
                                   {1.5, 1.1, 0.12},
                                   {round == 0 ? 1.9 : 1.6, round == 0 ? 1.3 : 2.1, 0.25}};
        for (const auto& n : notes) {
            ChirpSpec note;
            note.seconds = n[2];
            note.from = base * n[0];
            note.to = base * n[1];
            note.vibrato_hz = 30;
            note.vibrato_depth = n[2] > 0.2 ? 0.03 : 0.0;
            note.attack = 0.01;
            note.release = 0.04;
            AddAt(out, Chirp(note), static_cast<int64_t>(Frames(t)), 0.9, false);
            t += n[2] + 0.05;
        }
        t += 0.3;
    }
    return Centred(out, kWoods);
}

Stereo MakeBullFrog(Rng& rng, const SoundSpec& spec) {
    Signal out(Frames(spec.seconds - 0.4), 0.0f);
    AddAt(out, Croak(rng, 0.45, 92), 0, 1.0, false);
    AddAt(out, Croak(rng, 0.55, 86), static_cast<int64_t>(Frames(0.62)), 0.9, false);
    return Centred(out, kOpenAir);
}

Stereo MakeRibbitFrog(Rng& rng, const SoundSpec& spec) {
    Signal out(Frames(spec.seconds - 0.4), 0.0f);
    for (int i = 0; i < 2; ++i) {
        VoiceSpec rib;
        rib.seconds = 0.07;
        rib.pitch = PitchCurve(0.07, {{0.0, 520}, {0.07, 760}});
        rib.from = kVowelI;
        rib.to = kVowelE;
        rib.q = 6;
        rib.tilt = 0.8;
        rib.roughness = 0.6;
        rib.attack = 0.005;
        rib.release = 0.02;
        AddAt(out, Voice(rib, rng), static_cast<int64_t>(Frames(0.01 + i * 0.11)), 1.0, false);
    }
    return Centred(out, kOpenAir);
}

Stereo MakeGreyFrog(Rng& rng, const SoundSpec& spec) {
    // A grey tree frog's trill: a tone pulsed about 45 times a second.
    Signal out(Frames(spec.seconds - 0.4), 0.0f);
    const double hz = rng.Range(2100, 2300);
    for (double t = 0.02; t < 1.15; t += 1.0 / 45) {
        ChirpSpec pulse;
        pulse.seconds = 0.012;
        pulse.from = hz;
        pulse.to = hz * 0.97;
        pulse.attack = 0.002;
        pulse.release = 0.006;
        pulse.harmonics = {1.0, 0.3, 0.1};
        AddAt(out, Chirp(pulse), static_cast<int64_t>(Frames(t)), 1.0, false);
    }
    return Centred(out, kWoods);
}

Stereo MakeGoat(Rng& rng, const SoundSpec& spec) {
    VoiceSpec bleat;
    bleat.seconds = spec.seconds - 0.5;
    bleat.pitch = PitchCurve(bleat.seconds, {{0.0, 330}, {0.2, 360}, {bleat.seconds, 300}});
    bleat.from = kVowelE;
    bleat.to = kVowelA;
    bleat.q = 5;
    bleat.tilt = 0.9;
    bleat.breath = 0.2;
    bleat.roughness = 0.35;
    bleat.vibrato_hz = 7.5;
    bleat.vibrato_depth = 0.07;
    bleat.attack = 0.04;
    bleat.release = 0.3;
    bleat.top_hz = 5000;
    return Centred(Voice(bleat, rng), kOpenAir);
}

Stereo MakeHawkScream(Rng& rng, const SoundSpec& spec) {
    // "Keee-arrr": a hoarse whistle that falls away.
    ChirpSpec scream;
    scream.seconds = spec.seconds - 0.5;
    scream.from = 3300;
    scream.to = 1700;
    scream.shape = 1.6;
    scream.attack = 0.03;
    scream.release = 0.35;
    scream.harmonics = {1.0, 0.45, 0.2, 0.1};
    Signal out = Chirp(scream);
    Signal rasp = BandPassed(WhiteNoise(out.size(), rng), 2600, 1.5);
    Multiply(rasp, Pluck(out.size(), 0.05, scream.seconds));
    Add(out, rasp, 0.35);
    const Signal flutter = SmoothCurve(out.size(), 60, 0.6, 1.0, rng, false);
    Multiply(out, flutter);
    return Centred(out, kValley);
}

Stereo MakeHawkCalls(Rng& rng, const SoundSpec& spec) {
    Signal out(Frames(spec.seconds - 0.5), 0.0f);
    for (int i = 0; i < 3; ++i) {
        ChirpSpec kee;
        kee.seconds = 0.22;
        kee.from = 3000;
        kee.to = 2400;
        kee.attack = 0.01;
        kee.release = 0.08;
        kee.harmonics = {1.0, 0.4, 0.15};
        AddAt(out, Chirp(kee), static_cast<int64_t>(Frames(0.02 + i * 0.33)), 1.0 - 0.1 * i, false);
    }
    Add(out, BandPassed(WhiteNoise(out.size(), rng), 2700, 2.0), 0.05);
    return Centred(out, kValley);
}

Stereo MakeMountainLion(Rng& rng, const SoundSpec& spec) {
    VoiceSpec scream;
    scream.seconds = spec.seconds - 0.6;
    scream.pitch = PitchCurve(scream.seconds, {{0.0, 650}, {0.3, 880}, {scream.seconds, 480}});
    scream.from = kVowelA;
    scream.to = kVowelE;
    scream.q = 3.0;
    scream.tilt = 0.6;
    scream.breath = 0.55;
    scream.roughness = 0.7;
    scream.jitter = 0.03;
    scream.attack = 0.05;
    scream.release = 0.5;
    Signal out = Voice(scream, rng);
    Saturate(out, 2.0);
    return Centred(out, kValley);
}

Stereo MakeHornedOwl(Rng& rng, const SoundSpec& spec) {
    // "Hoo, hoo-hoo, hoo, hoo": soft low hoots.
    Signal out(Frames(spec.seconds - 0.4), 0.0f);
    const double pattern[][2] = {{0.0, 0.35}, {0.55, 0.15}, {0.75, 0.15}, {1.1, 0.35}, {1.6, 0.35}};
    for (const auto& hoot : pattern) {
        VoiceSpec spec_hoot;
        spec_hoot.seconds = hoot[1];
        spec_hoot.pitch = PitchCurve(hoot[1], {{0.0, 330}, {hoot[1], 305}});
        spec_hoot.from = kVowelU;
        spec_hoot.to = kVowelU;
        spec_hoot.q = 8;
        spec_hoot.tilt = 2.4;
        spec_hoot.breath = 0.2;
        spec_hoot.attack = 0.05;
        spec_hoot.release = 0.1;
        spec_hoot.direct = 0.5;
        spec_hoot.top_hz = 1500;
        AddAt(out, Voice(spec_hoot, rng), static_cast<int64_t>(Frames(0.02 + hoot[0])), 1.0, false);
    }
    return Centred(out, kWoods);
}

Stereo MakeWhinnyOwl(Rng& rng, const SoundSpec& spec) {
    // A screech owl's whinny: a trembling whistle falling away.
    ChirpSpec whinny;
    whinny.seconds = spec.seconds - 0.5;
    whinny.from = 820;
    whinny.to = 540;
    whinny.vibrato_hz = 14;
    whinny.vibrato_depth = 0.04;
    whinny.attack = 0.05;
    whinny.release = 0.4;
    whinny.harmonics = {1.0, 0.1};
    Signal out = Chirp(whinny);
    const Signal tremble = SmoothCurve(out.size(), 28, 0.4, 1.0, rng, false);
    Multiply(out, tremble);
    return Centred(out, kWoods);
}

Stereo MakeRatSnake(Rng& rng, const SoundSpec& spec) {
    Signal out(Frames(spec.seconds - 0.3), 0.0f);
    for (int i = 0; i < 2; ++i) {
        const size_t n = Frames(i == 0 ? 0.55 : 0.7);
        Signal hiss = BandPassed(WhiteNoise(n, rng), 5200, 0.9);
        hiss = HighPassed(hiss, 2200);
        Multiply(hiss, Swell(n));
        AddAt(out, hiss, static_cast<int64_t>(Frames(0.02 + i * 0.72)), 1.0, false);
    }
    return Centred(out, {0.3, 0.5, 0.08});
}

Stereo MakeSeagull(Rng& rng, const SoundSpec&) {
    return Centred(GullCall(rng, 3), kOpenAir);
}

Stereo MakeSheep(Rng& rng, const SoundSpec& spec) {
    VoiceSpec baa;
    baa.seconds = spec.seconds - 0.5;
    baa.pitch = PitchCurve(baa.seconds, {{0.0, 245}, {0.25, 255}, {baa.seconds, 215}});
    baa.from = kVowelA;
    baa.to = kVowelE;
    baa.q = 5;
    baa.tilt = 1.0;
    baa.breath = 0.08;
    baa.roughness = 0.3;
    baa.vibrato_hz = 9;
    baa.vibrato_depth = 0.05;
    baa.attack = 0.05;
    baa.release = 0.3;
    baa.top_hz = 4500;
    return Centred(Voice(baa, rng), kOpenAir);
}

Stereo MakeWolfHowl(Rng& rng, const SoundSpec& spec) {
    VoiceSpec howl;
    howl.seconds = spec.seconds - 1.0;
    howl.pitch =
        PitchCurve(howl.seconds, {{0.0, 360}, {0.7, 610}, {2.0, 580}, {howl.seconds, 420}});
    howl.from = kVowelU;
    howl.to = kVowelO;
    howl.q = 6;
    howl.tilt = 1.8;
    howl.breath = 0.1;
    howl.jitter = 0.004;
    howl.vibrato_hz = 5;
    howl.vibrato_depth = 0.008;
    howl.attack = 0.3;
    howl.release = 0.9;
    howl.direct = 0.6;
    howl.top_hz = 3500;
    return Centred(Voice(howl, rng), kValley);
}

Stereo MakeWolfPack(Rng& rng, const SoundSpec& spec) {
    Scene scene(spec.seconds, false);
    const double starts[] = {0.0, 0.9};
    const double pitches[] = {540, 700};
    for (int i = 0; i < 2; ++i) {
        VoiceSpec howl;
        howl.seconds = 3.0;
        const double p = pitches[i];
        howl.pitch = PitchCurve(3.0, {{0.0, p * 0.6}, {0.6, p}, {2.0, p * 0.96}, {3.0, p * 0.7}});
        howl.from = kVowelU;
        howl.to = kVowelO;
        howl.q = 6;
        howl.tilt = 1.8;
        howl.breath = 0.1;
        howl.vibrato_hz = 5.5;
        howl.vibrato_depth = 0.01;
        howl.attack = 0.3;
        howl.release = 0.9;
        howl.direct = 0.6;
        howl.top_hz = 3500;
        scene.Place(Voice(howl, rng), starts[i], i == 0 ? 0.9 : 0.7, i == 0 ? -0.4 : 0.45);
    }
    return scene.Finish(kValley);
}

Stereo MakeHorseFall(Rng& rng, const SoundSpec& spec) {
    Scene scene(spec.seconds - 0.8, false);
    VoiceSpec neigh;
    neigh.seconds = 0.9;
    neigh.pitch = PitchCurve(0.9, {{0.0, 850}, {0.15, 1150}, {0.9, 620}});
    neigh.from = kVowelE;
    neigh.to = kVowelA;
    neigh.q = 4;
    neigh.tilt = 0.8;
    neigh.breath = 0.35;
    neigh.roughness = 0.4;
    neigh.vibrato_hz = 11;
    neigh.vibrato_depth = 0.07;
    neigh.attack = 0.03;
    neigh.release = 0.25;
    scene.Place(Voice(neigh, rng), 0.0, 0.8, 0.0);
    // The fall: a heavy thud, the ground, and the tack rattling.
    scene.Place(Thump(0.6, 70, 38, 0.35), 0.85, 1.0, 0.0);
    scene.Place(NoiseHit(0.5, 80, 1200, 0.004, 0.2, rng), 0.85, 0.7, 0.0);
    for (int i = 0; i < 5; ++i) {
        scene.Place(Ring(rng.Range(2200, 3200), {{1, 1, 0.08}, {2.7, 0.5, 0.05}}, 0.1, rng),
                    0.88 + 0.05 * i + rng.Range(0, 0.03), 0.12, rng.Range(-0.3, 0.3));
    }
    return scene.Finish(kOpenAir);
}

}  // namespace vantor::mkdata
