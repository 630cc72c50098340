// The map's music and ambient sound: the background track chosen from the
// terrain in view, looping river and settlement sounds, animal calls when
// zoomed in, the sound of the building whose dialog is open and the two
// fanfare-like loops of the advisor and the landmark window. Every sound is
// a sound stream found again by its tag, whose high byte names the family.
#pragma once

#include <cstdint>
#include <vector>

namespace vantor {

constexpr int32_t kMusicTagBase = 0x1200;     // + track
constexpr int32_t kAmbientTagBase = 0x1300;   // the four loops below
constexpr int32_t kAnimalTagBase = 0x1400;    // 0x1401 .. 0x1406
constexpr int32_t kBuildingTagBase = 0x1600;  // + building type
constexpr int32_t kRiverLoopTag = 0x1301;
constexpr int32_t kSettlementLoopTag = 0x1302;
constexpr int32_t kVictoryLoopTag = 0x1303;
constexpr int32_t kMarchingLoopTag = 0x1304;
constexpr int kMusicTracks = 12;  // 0 (silence) .. 11
constexpr int kSoundBuildingTypes = 12;

// Cross-fades to background track n (0 = silence); only while sound is
// enabled. The start screen keeps asking for 10.
void PlayMusicTrack(int track);
// Starts, re-levels (by the zoom) or fades out one of the four loops.
void SetAmbientLoop(int32_t tag, int on);
// The building dialog's loop: the European or native sound of the type
// (-1 plays nothing).
void StartBuildingSound(int type, int native);
bool IsBuildingSoundPlaying();
void FadeBuildingSounds();
// One animal call 0x1401 .. 0x1406, only at zoom 6 to 8.
void PlayAnimalSound(int32_t tag);
// The survey of the tiles in view: with 1 on entering the map screen, with
// 0 every frame. Three map rows a frame; at the end of each pass it picks
// the track, the loops and an animal call.
void StepAmbientSurvey(int restart);

// Every sound file the map's sound may open: its name and the channel mode
// it opens it in (1 stereo, 2 mono).
struct MapSoundFile {
    const char* name;
    int mode;
};
std::vector<MapSoundFile> MapSoundFiles();

// What the survey has counted so far (for tests).
struct AmbientSurvey {
    int32_t row = 0;  // the next row to scan, 0 .. 256
    int32_t terrain[6] = {};
    int32_t river = 0;
    int32_t settlements = 0;
    uint32_t victoryStart = 0;  // game ticks; 0 = not playing
};
const AmbientSurvey& GetAmbientSurvey();
void ResetAmbientSurvey();

}  // namespace vantor
