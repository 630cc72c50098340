// Recipes: the battle's effects and the test tone.
#include <cmath>
#include <string>

#include "mkdata/sound_recipes.hpp"
#include "mkdata/sound_voices.hpp"

namespace vantor::mkdata {
namespace {

// The two rooms shared by several recipes: kField for the death cries and volleys, kNear for
// falls, clicks and hits. The cannons and explosions pass values of their own.
constexpr Room kField = {0.6, 0.55, 0.22};
constexpr Room kNear = {0.35, 0.5, 0.1};

// The gear a soldier carries, rattling as he falls.
void Rattle(Scene& scene, Rng& rng, double at, int pieces) {
    // The gap is drawn again for each piece and multiplied by its index, so piece 0 lands exactly
    // at the given time and piece 3 between 0.09 and 0.21 s later.
    for (int i = 0; i < pieces; ++i) {
        scene.Place(Ring(rng.Range(1800, 3200), {{1, 1, 0.07}, {2.6, 0.5, 0.05}}, 0.1, rng),
                    at + i * rng.Range(0.03, 0.07), 0.12, rng.Range(-0.3, 0.3));
    }
}

Signal Cry(Rng& rng, double seconds, std::initializer_list<std::pair<double, double>> pitch,
           Formants from, Formants to, double roughness) {
    // The pitch points pair a time in seconds with a pitch. The release is a share of the length,
    // so a cry of 1.1 s spends its last 0.44 s fading.
    const VoiceSpec spec = {.seconds = seconds,
                            .pitch = PitchCurve(seconds, pitch),
                            .from = from,
                            .to = to,
                            .q = 4.5,
                            .tilt = 0.9,
                            .breath = 0.3,
                            .roughness = roughness,
                            .jitter = 0.02,
                            .attack = 0.02,
                            .release = seconds * 0.4,
                            .top_hz = 4500};
    Signal out = Voice(spec, rng);
    Saturate(out, 1.6);
    return out;
}

// A variant number from a name's last digit (explos3 gives 3).
int Variant(const SoundSpec& spec) {
    const std::string name = spec.name;
    // Searching from the end passes over a trailing letter, so gethit3a gives 3. A name without a
    // digit counts as variant 1.
    for (auto it = name.rbegin(); it != name.rend(); ++it) {
        if (*it >= '0' && *it <= '9') return *it - '0';
    }
    return 1;
}

}  // namespace

// The scene is 0.4 s shorter than the catalog's length, 0.6 s for a 1.0 s entry, so an entry must
// be longer than 0.4 s. The noise and the rattle draw from the same generator, so a draw added or
// moved here changes the ones after it.
Stereo MakeBodyFall(Rng& rng, const SoundSpec& spec) {
    Scene scene(spec.seconds - 0.4, false);
    scene.Place(Thump(0.4, 95, 50, 0.22), 0.01, 1.0, 0.0);
    scene.Place(NoiseHit(0.3, 80, 900, 0.003, 0.12, rng), 0.01, 0.8, 0.0);
    scene.Place(NoiseHit(0.4, 1500, 6000, 0.01, 0.15, rng), 0.03, 0.12, 0.1);  // dust and cloth
    Rattle(scene, rng, 0.03, 4);
    return scene.Finish(kNear);
}

Stereo MakeHeavyBodyFall(Rng& rng, const SoundSpec& spec) {
    Scene scene(spec.seconds - 0.4, false);
    // The knees, then the body.
    scene.Place(Thump(0.3, 110, 60, 0.15), 0.01, 0.6, 0.0);
    // The body's thump and its noise share the start at 0.22 s and have to move together; the gear
    // follows 0.02 s later.
    scene.Place(Thump(0.5, 85, 42, 0.3), 0.22, 1.0, 0.0);
    scene.Place(NoiseHit(0.4, 80, 900, 0.003, 0.16, rng), 0.22, 0.8, 0.0);
    Rattle(scene, rng, 0.24, 6);
    return scene.Finish(kNear);
}

Stereo MakeCannon(Rng& rng, const SoundSpec& spec) {
    Scene scene(spec.seconds - 1.0, false);
    scene.Place(CannonShot(rng), 0.0, 1.0, 0.0);
    return scene.Finish({0.8, 0.5, 0.3});
}

Stereo MakeCannonEcho(Rng& rng, const SoundSpec& spec) {
    Scene scene(spec.seconds - 1.0, false);
    // The shot is made once and placed twice, so the echo is a duller, quieter copy of the very
    // same shot. A second CannonShot call would draw new random values.
    const Signal shot = CannonShot(rng);
    scene.Place(shot, 0.0, 1.0, -0.1);
    scene.Place(LowPassed(shot, 900), 0.55, 0.3, 0.5);  // off the far hills
    return scene.Finish({0.85, 0.5, 0.3});
}

// Two clicks 0.07 s apart, the second louder and each with its own drawn pitch. The scene's length
// is fixed, so the catalog's seconds have no effect here.
Stereo MakeCockingClick(Rng& rng, const SoundSpec&) {
    Scene scene(0.25, false);
    for (int i = 0; i < 2; ++i) {
        Signal click = Ring(rng.Range(3200, 4200),
                            {{1, 1, 0.03}, {1.9, 0.6, 0.02}, {3.3, 0.3, 0.015}}, 0.05, rng);
        Add(click, NoiseHit(0.05, 2500, 9000, 0.0002, 0.004, rng), 0.8);
        scene.Place(click, 0.01 + i * 0.07, i == 0 ? 0.8 : 1.0, 0.0);
    }
    return scene.Finish(kNear);
}

Stereo MakeTriggerClick(Rng& rng, const SoundSpec&) {
    Scene scene(0.15, false);
    Signal click = Ring(rng.Range(2600, 3000), {{1, 1, 0.04}, {2.4, 0.5, 0.02}}, 0.06, rng);
    Add(click, NoiseHit(0.06, 2000, 9000, 0.0002, 0.005, rng), 1.0);
    scene.Place(click, 0.01, 1.0, 0.0);
    return scene.Finish(kNear);
}

Stereo MakeDeathGroan(Rng& rng, const SoundSpec& spec) {
    // The last pitch point lies at s, so s must stay above the 0.25 s of the point before it; a
    // 1.6 s entry gives 1.1 s.
    const double s = spec.seconds - 0.5;
    return Centred(Cry(rng, s, {{0.0, 175}, {0.25, 190}, {s, 105}}, kVowelA, kVowelU, 0.45),
                   kField);
}

Stereo MakeDeathCry(Rng& rng, const SoundSpec& spec) {
    const double s = spec.seconds - 0.5;
    return Centred(Cry(rng, s, {{0.0, 260}, {0.15, 310}, {s, 180}}, kVowelA, kVowelO, 0.55),
                   kField);
}

Stereo MakeExplosion(Rng& rng, const SoundSpec& spec) {
    const int variant = Variant(spec);
    Scene scene(spec.seconds - 0.8, false);
    // Odd and even variants lean to opposite sides. The second blast of variants 3 and 4 lies on
    // the same side as the first but further out: 0.15 then 0.4 for variant 3, -0.15 then -0.4 for
    // variant 4.
    scene.Place(Explosion(spec.seconds - 1.0, rng), 0.0, 1.0, variant % 2 == 0 ? -0.15 : 0.15);
    if (variant >= 3) {
        // A second blast close behind the first.
        scene.Place(Explosion(1.2, rng), 0.35, 0.5, variant == 3 ? 0.4 : -0.4);
    }
    return scene.Finish({0.75, 0.5, 0.28});
}

Stereo MakeHitGrunt(Rng& rng, const SoundSpec& spec) {
    const int variant = Variant(spec);
    Scene scene(spec.seconds - 0.3, false);
    // The blow, then the man's grunt.
    scene.Place(Thump(0.15, 140, 80, 0.07), 0.01, 0.8, 0.0);
    scene.Place(NoiseHit(0.12, 200, 2500, 0.001, 0.04, rng), 0.01, 0.6, 0.0);
    const Formants vowels[] = {kVowelU, kVowelO, kVowelA};
    // A higher variant gives a higher and longer grunt. Variant 3 has f = 215, so the pitch falls
    // from 236.5 to 172 and the cry lasts 0.27 s; variants 3, 4 and 5 start on kVowelU, kVowelO
    // and kVowelA.
    const double f = 140 + 25 * variant;
    scene.Place(Cry(rng, 0.18 + 0.03 * variant, {{0.0, f * 1.1}, {0.18, f * 0.8}},
                    vowels[variant % 3], kVowelU, 0.35),
                0.05, 0.9, 0.0);
    return scene.Finish(kNear);
}

Stereo MakeVolley(Rng& rng, const SoundSpec& spec) {
    const int variant = Variant(spec);
    // Variant 1 fires 10 muskets spread over 0.6 s, variant 3 fires 18 over 1.1 s.
    const int muskets = 6 + 4 * variant;
    const double spread = 0.35 + 0.25 * variant;
    Scene scene(spec.seconds - 1.0, false);
    for (int i = 0; i < muskets; ++i) {
        // The power of 1.5 crowds the shots towards the start: a draw of 0.5 lands at about 0.35
        // of the spread, and stragglers thin out after it.
        const double t = 0.01 + spread * std::pow(rng.Uniform(), 1.5);
        scene.Place(Gunshot(rng), t, rng.Range(0.45, 0.8), rng.Range(-0.8, 0.8));
    }
    return scene.Finish(kField);
}

Stereo MakeTestTone(Rng&, const SoundSpec& spec) {
    const size_t n = Frames(spec.seconds);
    Signal tone = Sine(Constant(n, 440.0));
    // The 0.02 s ramps let the tone start and end at zero instead of being cut off in mid-wave.
    // They need a length above 0.04 s to stay in order.
    Signal env =
        Segments(n, {{0.0, 0.0}, {0.02, 1.0}, {spec.seconds - 0.02, 1.0}, {spec.seconds, 0.0}});
    Multiply(tone, env);
    return FromMono(tone);
}

}  // namespace vantor::mkdata
