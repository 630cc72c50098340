// Every sound file of the data set: its name (as the game opens it), the
// modes it is needed in (".SCP" stereo, ".MCP" mono), its kind, which sets
// the loudness it is matched to, and where it comes from: a score under
// data/sound/music/ rendered with FluidSynth, or a recipe of our own
// synthesiser.
#pragma once

#include <string>
#include <vector>

#include "mkdata/sound_synth.hpp"

namespace vantor::mkdata {

enum class SoundKind {
    kMusic,     // the background tracks, fanfares and the music of the sound test
    kBed,       // the wind tracks: background tracks too
    kAmbient,   // river, town and sea loops under the music
    kBuilding,  // the loop of a building's dialog
    kCall,      // animal calls
    kEffect,    // battle and interface effects
};

struct SoundSpec;
using SoundRecipe = Stereo (*)(Rng& rng, const SoundSpec& spec);

struct SoundSpec {
    const char* name;
    bool stereo;
    bool mono;
    SoundKind kind;
    bool loop;
    double seconds;      // a recipe's length (a loop's lap)
    SoundRecipe recipe;  // null: the score data/sound/music/<name>.txt
};

const std::vector<SoundSpec>& SoundCatalog();

// Integrated loudness (LUFS) a kind is matched to; every file also stays
// below the peak limit (full scale 1).
double LoudnessTarget(SoundKind kind);
constexpr double kSoundPeakLimit = 0.89;

// The member names of a spec: NAME.SCP and/or NAME.MCP, upper case.
std::vector<std::string> SoundMemberNames(const SoundSpec& spec);

}  // namespace vantor::mkdata
