/*
 * Plays a score through FluidSynth and collects the result as two float channels. Events flattens
 * the score's controls and notes into one list sorted by frame, and RenderScore walks it, letting
 * Write render up to each event before applying it. The synthesiser holds all the playing state,
 * so the order is fixed: load the soundfont, set up the channels, then alternate between rendering
 * and events until the full length is filled.
 */
#include "mkdata/sound_music.hpp"

#include <fluidsynth.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <mutex>
#include <vector>

#include "mkdata/sound_synth.hpp"

namespace vantor::mkdata {
namespace {

// One thing for the synthesiser to do at a frame.
struct Event {
    int64_t frame = 0;
    int order = 0;  // at the same frame: controls, then note-offs, then note-ons
    int channel = 0;
    int kind = 0;  // 0 control, 1 off, 2 on
    int a = 0;     // controller or key
    int b = 0;     // value or velocity
};

// Lets unique_ptr free the synthesiser on every way out of RenderScore, including the failed load.
struct SynthDeleter {
    void operator()(fluid_synth_t* synth) const { delete_fluid_synth(synth); }
};
struct SettingsDeleter {
    void operator()(fluid_settings_t* settings) const { delete_fluid_settings(settings); }
};

// The fixed set-up: one thread, the rate, the room and the chorus.
std::unique_ptr<fluid_settings_t, SettingsDeleter> MakeSettings() {
    std::unique_ptr<fluid_settings_t, SettingsDeleter> settings(new_fluid_settings());
    fluid_settings_t* s = settings.get();
    fluid_settings_setint(s, "synth.cpu-cores", 1);
    fluid_settings_setnum(s, "synth.sample-rate", kMusicRate);
    fluid_settings_setnum(s, "synth.gain", 0.5);
    fluid_settings_setint(s, "synth.polyphony", 256);
    fluid_settings_setint(s, "synth.reverb.active", 1);
    fluid_settings_setnum(s, "synth.reverb.room-size", 0.55);
    fluid_settings_setnum(s, "synth.reverb.damp", 0.35);
    fluid_settings_setnum(s, "synth.reverb.width", 0.9);
    fluid_settings_setnum(s, "synth.reverb.level", 0.6);
    fluid_settings_setint(s, "synth.chorus.active", 1);
    fluid_settings_setint(s, "synth.chorus.nr", 3);
    fluid_settings_setnum(s, "synth.chorus.level", 1.2);
    fluid_settings_setnum(s, "synth.chorus.speed", 0.3);
    fluid_settings_setnum(s, "synth.chorus.depth", 8.0);
    // Sample data is loaded when a channel selects a preset, so a large soundfont does not have to
    // be held in memory whole.
    fluid_settings_setint(s, "synth.dynamic-sample-loading", 1);
    return settings;
}

std::vector<Event> Events(const Score& score, const std::string& name) {
    std::vector<Event> events;
    const double frames_per_tick = score.TickSeconds() * kMusicRate;
    const auto frame_of = [&](int64_t tick) {
        // Rounds from the absolute tick each time, so rounding errors do not add up along the
        // piece. With ticks of 0.01 s at 44100 Hz, tick 3 falls on frame 1323.
        return static_cast<int64_t>(std::nearbyint(static_cast<double>(tick) * frames_per_tick));
    };
    for (const ScoreControl& c : score.controls) {
        const ScoreVoice& voice = score.voices[static_cast<size_t>(c.voice)];
        events.push_back({frame_of(c.tick), 0, voice.channel, 0, c.controller, c.value});
    }
    // One generator serves all notes in score order, and a voice with no spread or timing draws
    // nothing. Reordering notes or switching on one voice's humanising therefore changes the notes
    // after it too.
    Rng rng(SoundSeed(name));
    for (const ScoreNote& note : score.notes) {
        const ScoreVoice& voice = score.voices[static_cast<size_t>(note.voice)];
        const int spread = voice.humanize;
        // The floor is 1 because MIDI reads a note-on with velocity 0 as a note-off.
        const int velocity = std::clamp(
            note.velocity + (spread > 0 ? rng.Below(2 * spread + 1) - spread : 0), 1, 127);
        // The timing is in milliseconds: 10 allows a shift of up to 441 frames either way at 44100
        // Hz.
        const int64_t shift =
            voice.timing > 0 ? static_cast<int64_t>(std::nearbyint(
                                   rng.Range(-voice.timing, voice.timing) * kMusicRate / 1000.0))
                             : 0;
        const int64_t on = std::max<int64_t>(0, frame_of(note.start) + shift);
        // Both ends move by the same shift, so the note keeps its length unless its start was held
        // at frame 0. The note-off comes at least one frame after the note-on, even for a note of
        // no length.
        const int64_t off = std::max(on + 1, frame_of(note.start + note.length) + shift);
        events.push_back({on, 2, voice.channel, 2, note.key, velocity});
        events.push_back({off, 1, voice.channel, 1, note.key, 0});
    }
    // When a key is repeated without a gap, its note-off must come before the new note-on on that
    // frame, or it would silence the new note. The stable sort keeps controls on one frame in
    // score order.
    std::stable_sort(events.begin(), events.end(), [](const Event& x, const Event& y) {
        return x.frame != y.frame ? x.frame < y.frame : x.order < y.order;
    });
    return events;
}

void SetUpChannels(fluid_synth_t* synth, const Score& score) {
    for (const ScoreVoice& voice : score.voices) {
        const int ch = voice.channel;
        if (voice.drums) {
            fluid_synth_bank_select(synth, ch, 128);
        } else {
            fluid_synth_bank_select(synth, ch, voice.bank);
        }
        // The program is looked up in the bank chosen just before, so the bank select has to come
        // first.
        fluid_synth_program_change(synth, ch, voice.program);
        fluid_synth_cc(synth, ch, 7, voice.volume);
        fluid_synth_cc(synth, ch, 10, voice.pan);
        fluid_synth_cc(synth, ch, 91, voice.reverb);
        fluid_synth_cc(synth, ch, 93, voice.chorus);
        fluid_synth_cc(synth, ch, 11, 127);
    }
}

void Write(fluid_synth_t* synth, Stereo& out, int64_t from, int64_t to) {
    while (from < to) {
        // Renders in blocks of at most 4096 frames: 10000 frames take calls of 4096, 4096 and
        // 1808. An empty range makes no call, so events on one frame follow each other directly.
        const int count = static_cast<int>(std::min<int64_t>(to - from, 4096));
        fluid_synth_write_float(synth, count, out.left.data(), static_cast<int>(from), 1,
                                out.right.data(), static_cast<int>(from), 1);
        from += count;
    }
}

// FluidSynth's own chatter off (its errors stay on), once for all threads.
void QuietFluidSynth() {
    static std::once_flag once;
    std::call_once(once, [] {
        fluid_set_log_function(FLUID_WARN, nullptr, nullptr);
        fluid_set_log_function(FLUID_INFO, nullptr, nullptr);
        fluid_set_log_function(FLUID_DBG, nullptr, nullptr);
    });
}

}  // namespace

std::optional<Stereo> RenderScore(const Score& score, const std::string& name,
                                  const std::string& soundfont, Diagnostics& diagnostics) {
    QuietFluidSynth();
    // Declared before the synthesiser and so destroyed after it, as FluidSynth needs the settings
    // to outlive the synth made from them.
    auto settings = MakeSettings();
    std::unique_ptr<fluid_synth_t, SynthDeleter> synth(new_fluid_synth(settings.get()));
    if (!synth || fluid_synth_sfload(synth.get(), soundfont.c_str(), 1) == FLUID_FAILED) {
        diagnostics.Error(soundfont, 0, "the soundfont does not load (Debian fluid-soundfont-gm)");
        return std::nullopt;
    }
    // Has to follow the load, since the presets it selects come from the soundfont.
    SetUpChannels(synth.get(), score);
    // The tail is in seconds: a piece of 60 s with a tail of 4 s makes 2822400 frames at 44100 Hz.
    const int64_t length = static_cast<int64_t>(std::nearbyint(score.LengthSeconds() * kMusicRate) +
                                                score.tail * kMusicRate);
    Stereo out = MakeStereo(static_cast<size_t>(length));
    int64_t at = 0;
    for (const Event& e : Events(score, name)) {
        // Shifted or late events may lie past the end; holding them at length keeps Write inside
        // the buffers.
        const int64_t frame = std::min(e.frame, length);
        Write(synth.get(), out, at, frame);
        at = frame;
        if (e.kind == 0) fluid_synth_cc(synth.get(), e.channel, e.a, e.b);
        if (e.kind == 1) fluid_synth_noteoff(synth.get(), e.channel, e.a);
        if (e.kind == 2) fluid_synth_noteon(synth.get(), e.channel, e.a, e.b);
    }
    // Renders what is left after the last event, where the notes and the reverb die away.
    Write(synth.get(), out, at, length);
    return out;
}

}  // namespace vantor::mkdata
