// The music's scores: note sequences authored as text (data/sound/music/),
// one file a piece, read into the notes and controller changes the
// renderer plays. The format is described in data/README.md; in short:
//
//   tempo 112             quarter notes a minute
//   meter 6/8             beats a bar / beat unit
//   bars 24               the loop's length: every voice fills it exactly
//   tail 4                seconds rendered past the end, wrapped to the start
//   voice fiddle program 40 volume 100 pan 48 reverb 40
//   voice kit drums volume 90
//   phrase a: o5 l8 d e f# | a4 ...
//   fiddle: $a $a (b4 a g)2 | ...
//
// Notes are MML-like: a letter a-g, '#' or '+' sharp, '-' flat, a length
// (1 2 4 8 16 32, or 3 6 12 24 48 for triplets) and dots; r a rest; o4 the
// octave (c4 is middle C), '>' and '<' an octave up and down; l8 the
// default length; v90 the velocity; q90 the sounding share of a note in
// per cent; x100 the expression controller; '&' ties the next note on;
// [c e g]2 a chord; (...)3 a repeat; $name a phrase; '|' checks that a bar
// ends there.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "mkdata/diagnostics.hpp"

namespace vantor::mkdata {

constexpr int kWholeTicks = 384;

struct ScoreVoice {
    std::string name;
    int program = 0;
    int bank = 0;
    bool drums = false;
    int volume = 100;
    int pan = 64;
    int reverb = 40;
    int chorus = 0;
    int gate = 90;        // per cent of a note's length that sounds
    int humanize = 0;     // velocity spread
    double timing = 0.0;  // milliseconds of timing spread
    int channel = 0;      // MIDI channel 0..15 (9 for drums)
};

struct ScoreNote {
    int voice = 0;
    int64_t start = 0;   // ticks
    int64_t length = 0;  // sounding ticks
    int key = 60;
    int velocity = 90;
};

struct ScoreControl {
    int voice = 0;
    int64_t tick = 0;
    int controller = 0;
    int value = 0;
};

struct Score {
    double tempo = 120.0;
    int beats = 4;
    int beat_unit = 4;
    int bars = 0;
    double tail = 4.0;
    std::vector<ScoreVoice> voices;
    std::vector<ScoreNote> notes;
    std::vector<ScoreControl> controls;

    int64_t BarTicks() const { return static_cast<int64_t>(beats) * kWholeTicks / beat_unit; }
    int64_t LengthTicks() const { return BarTicks() * bars; }
    double TickSeconds() const { return 60.0 / tempo / (kWholeTicks / 4.0); }
    double LengthSeconds() const { return static_cast<double>(LengthTicks()) * TickSeconds(); }
};

// Reads a score; faults go to diagnostics as "file:line: message" and give
// nothing.
std::optional<Score> ParseScore(std::string_view text, const std::string& file,
                                Diagnostics& diagnostics);

}  // namespace vantor::mkdata
