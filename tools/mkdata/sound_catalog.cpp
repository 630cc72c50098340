/*
 * Holds the table that decides which sounds get built, with the loudness for each kind and the
 * file names for each row. The build goes through SoundCatalog row by row, runs the row's recipe
 * or, where that is null, renders the score of the same name, then asks LoudnessTarget for the
 * level and SoundMemberNames for the output names. A row's name does more than label it: it picks
 * the score file, seeds the recipe's random draws, and its last digit selects the variant in some
 * battle recipes. Renaming a row can therefore change its sound as well as its files.
 */
#include "mkdata/sound_catalog.hpp"

#include <cctype>

#include "mkdata/sound_recipes.hpp"

namespace vantor::mkdata {
namespace {

// S and M are both true and differ only for the reader; the column decides the meaning. An M
// written in the stereo column would ask for a stereo file, so keep S in the second column and M
// in the third. A sound needed in one mode only has no in the other, as with froggrey and
// greyfrog, which share a recipe but are seeded from different names.
constexpr bool S = true;  // a stereo file
constexpr bool M = true;  // a mono file
constexpr bool no = false;
using K = SoundKind;

// name, stereo, mono, kind, loop, seconds, recipe (null: a score).
const std::vector<SoundSpec> kCatalog = {
    // Music: the background tracks, then the sound test's pieces.
    {"country", S, no, K::kMusic, true, 0, nullptr},
    {"battle", S, no, K::kMusic, true, 0, nullptr},
    {"bagpipe", S, no, K::kMusic, true, 0, nullptr},
    {"indian", S, no, K::kMusic, true, 0, nullptr},
    {"menu", S, no, K::kMusic, true, 0, nullptr},
    {"end", S, no, K::kMusic, true, 0, nullptr},
    {"hostile", S, no, K::kMusic, true, 0, nullptr},
    {"indiahpy", S, no, K::kMusic, true, 0, nullptr},
    {"marching", S, M, K::kMusic, true, 0, nullptr},
    {"victory", S, no, K::kMusic, true, 0, nullptr},
    {"drums", S, no, K::kMusic, true, 0, nullptr},
    // The wind tracks.
    {"windgust", S, no, K::kBed, true, 40, MakeWindGust},
    {"windws", S, no, K::kBed, true, 40, MakeWindWaves},
    {"windmt", S, no, K::kBed, true, 40, MakeWindMountains},
    {"windj", S, no, K::kBed, true, 40, MakeWindJungle},
    {"windonly", S, no, K::kBed, true, 40, MakeWindOnly},
    {"windbrds", S, no, K::kBed, true, 16, MakeWindBirds},
    {"windfor", S, no, K::kBed, true, 16, MakeWindForest},
    {"windrivr", S, no, K::kBed, true, 16, MakeWindRiver},
    {"windwave", S, no, K::kBed, true, 16, MakeWindOverWaves},
    // Water and towns under the music.
    {"rivermed", S, no, K::kAmbient, true, 12, MakeRiverMedium},
    {"riversm", S, no, K::kAmbient, true, 12, MakeRiverSmall},
    {"coast", S, no, K::kAmbient, true, 14, MakeCoast},
    {"waves1", S, no, K::kAmbient, true, 12, MakeWaves},
    {"wavesbbe", S, no, K::kAmbient, true, 12, MakeBeachWaves},
    {"boatsail", S, no, K::kAmbient, true, 12, MakeBoatSailing},
    {"city", S, no, K::kAmbient, true, 14, MakeTown},
    {"badcity", S, no, K::kAmbient, true, 12, MakeRestlessTown},
    // Buildings: European, then the native nations'.
    {"building", S, no, K::kBuilding, true, 8, MakeBuildingSite},
    {"dock", S, no, K::kBuilding, true, 6, MakeDock},
    {"farm", S, no, K::kBuilding, true, 8, MakeFarm},
    {"mine", S, no, K::kBuilding, true, 6, MakeMine},
    {"sawmill", S, no, K::kBuilding, true, 6, MakeSawmill},
    {"commerce", S, no, K::kBuilding, true, 6, MakeCommerce},
    {"fort", S, no, K::kBuilding, true, 6, MakeFort},
    {"tavern", S, no, K::kBuilding, true, 8, MakeTavern},
    {"church", S, no, K::kBuilding, true, 8, MakeChurch},
    {"euroacad", S, no, K::kBuilding, true, 6, MakeAcademy},
    {"ind_ctr", S, no, K::kBuilding, true, 6, MakeVillageCentre},
    {"inddock", S, no, K::kBuilding, true, 6, MakeCanoeLanding},
    {"indfarm", S, no, K::kBuilding, true, 6, MakeCornField},
    {"indmine", S, no, K::kBuilding, true, 6, MakeStoneQuarry},
    {"indmill", S, no, K::kBuilding, true, 6, MakeWoodCutting},
    {"indcomm", S, no, K::kBuilding, true, 6, MakeTradingPlace},
    {"indfort", S, no, K::kBuilding, true, 6, MakeWarDrums},
    {"ind_tav2", S, no, K::kBuilding, true, 8, MakeFireside},
    {"ind_chur", S, no, K::kBuilding, true, 8, MakeChant},
    {"ind_acad", S, no, K::kBuilding, true, 8, MakeStoryteller},
    // Animals.
    {"bear", S, M, K::kCall, false, 2.4, MakeBear},
    {"birdfly", S, M, K::kCall, false, 1.6, MakeBirdFlying},
    {"canary", S, M, K::kCall, false, 2.6, MakeCanary},
    {"catwren", S, M, K::kCall, false, 2.2, MakeCatWren},
    {"cow", S, M, K::kCall, false, 2.8, MakeCow},
    {"dogbark", S, M, K::kCall, false, 1.2, MakeDogBark},
    {"forstbrd", S, M, K::kCall, false, 2.6, MakeForestBird},
    {"frog1", S, M, K::kCall, false, 1.6, MakeBullFrog},
    {"frog2", S, M, K::kCall, false, 1.0, MakeRibbitFrog},
    {"froggrey", S, no, K::kCall, false, 1.8, MakeGreyFrog},
    {"greyfrog", no, M, K::kCall, false, 1.8, MakeGreyFrog},
    {"goat", S, M, K::kCall, false, 1.6, MakeGoat},
    {"hawk1", S, M, K::kCall, false, 1.8, MakeHawkScream},
    {"hawk2", S, M, K::kCall, false, 1.6, MakeHawkCalls},
    {"mtlion", S, M, K::kCall, false, 2.0, MakeMountainLion},
    {"owl1", S, M, K::kCall, false, 2.6, MakeHornedOwl},
    {"owl2", S, M, K::kCall, false, 2.0, MakeWhinnyOwl},
    {"ratsnake", S, M, K::kCall, false, 1.8, MakeRatSnake},
    {"seagull", S, M, K::kCall, false, 1.8, MakeSeagull},
    {"sheep", S, M, K::kCall, false, 1.6, MakeSheep},
    {"wolfhwl1", S, M, K::kCall, false, 4.2, MakeWolfHowl},
    {"wolfhwl2", S, M, K::kCall, false, 4.6, MakeWolfPack},
    {"horsfall", S, M, K::kCall, false, 2.4, MakeHorseFall},
    // Battle and interface effects.
    {"bdyfall1", S, M, K::kEffect, false, 1.0, MakeBodyFall},
    {"bdyfall2", S, M, K::kEffect, false, 1.2, MakeHeavyBodyFall},
    {"canon1", S, no, K::kEffect, false, 3.0, MakeCannon},
    {"canon2", S, no, K::kEffect, false, 3.4, MakeCannonEcho},
    {"click1", S, M, K::kEffect, false, 0.3, MakeCockingClick},
    {"click2", S, M, K::kEffect, false, 0.2, MakeTriggerClick},
    {"die1a", S, M, K::kEffect, false, 1.6, MakeDeathGroan},
    {"die2a", S, M, K::kEffect, false, 1.3, MakeDeathCry},
    {"explos1", S, no, K::kEffect, false, 2.6, MakeExplosion},
    {"explos2", S, no, K::kEffect, false, 3.0, MakeExplosion},
    {"explos3", S, no, K::kEffect, false, 3.4, MakeExplosion},
    {"explos4", S, no, K::kEffect, false, 2.2, MakeExplosion},
    {"gethit3a", S, M, K::kEffect, false, 0.6, MakeHitGrunt},
    {"gethit4a", S, M, K::kEffect, false, 0.6, MakeHitGrunt},
    {"gethit5a", S, M, K::kEffect, false, 0.7, MakeHitGrunt},
    {"grpfire1", S, M, K::kEffect, false, 2.2, MakeVolley},
    {"grpfire2", S, M, K::kEffect, false, 2.6, MakeVolley},
    {"grpfire3", S, M, K::kEffect, false, 3.0, MakeVolley},
    {"sine", S, no, K::kEffect, false, 2.0, MakeTestTone},
};

}  // namespace

// Returns the table itself, not a copy, so references to its rows stay valid for the whole run and
// several threads can read it at once. The table is filled during static initialisation, so code
// in another source file must not call this from the initialiser of its own global. Row order is
// also the order in which the build writes files and reports faults. The music rows have 0 seconds
// because their length comes from the score.
const std::vector<SoundSpec>& SoundCatalog() {
    return kCatalog;
}

// The kinds are set apart by fixed steps: an ambient loop at -23 sits 5 dB under the music at -18,
// so it stays in the background when both play. MakeSoundSignal uses the value for the finished
// signal and BuildSoundFiles uses it again for the mono version, so both files of a row aim at the
// same loudness. A change here alters the level of every sound of that kind at the next build.
double LoudnessTarget(SoundKind kind) {
    switch (kind) {
        case SoundKind::kMusic:
        // The wind tracks take turns with the music as background tracks, so they share its level.
        case SoundKind::kBed:
            return -18.0;
        case SoundKind::kAmbient:
            return -23.0;
        case SoundKind::kBuilding:
            return -22.0;
        case SoundKind::kCall:
            return -20.0;
        case SoundKind::kEffect:
            return -18.0;
    }
    // Reached only by a value outside the enumeration. The switch has no default, so a compiler
    // that checks for it can warn when a new kind lacks a case; without one, the new kind would
    // silently get -20.
    return -20.0;
}

std::vector<std::string> SoundMemberNames(const SoundSpec& spec) {
    std::string upper = spec.name;
    // Only letters change, so "ind_tav2" gives "IND_TAV2.SCP". The cast to unsigned char is needed
    // because std::toupper is undefined for negative values other than EOF, which a plain char can
    // hold.
    for (char& c : upper)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    std::vector<std::string> names;
    // Stereo comes before mono, and BuildSoundFiles relies on that order when it pairs names with
    // encoded data. The row "marching" gives MARCHING.SCP and then MARCHING.MCP, "greyfrog" only
    // GREYFROG.MCP. A row with neither flag would give an empty list and no file.
    if (spec.stereo) names.push_back(upper + ".SCP");
    if (spec.mono) names.push_back(upper + ".MCP");
    return names;
}

}  // namespace vantor::mkdata
