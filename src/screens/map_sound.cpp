/*
 * Turns the explored terrain in view into music and ambient sound. Each StepAmbientSurvey call
 * scans up to three map rows into one shared set of counters; the call that reaches the last row
 * picks the track, the river and settlement loops and perhaps an animal call from them, and the
 * next call clears them for a new pass. No stream pointer is kept: streams are found again by tag,
 * so asking for the same track or loop on every pass re-levels what is there and adds nothing. The
 * time the victory loop started shares the counters' struct but survives the clearing.
 */
#include "screens/map_sound.hpp"

#include <algorithm>
#include <array>

#include "base/clock.hpp"
#include "base/frame_hooks.hpp"
#include "base/guard.hpp"
#include "base/random.hpp"
#include "media/sound/sound_streams.hpp"
#include "objects/building_placement.hpp"
#include "objects/current_player.hpp"
#include "objects/game_data.hpp"
#include "objects/thing.hpp"
#include "objects/tile_map.hpp"
#include "screens/map_view.hpp"

namespace vantor {
namespace {

// Indexed by track number. Entry 0 stands for silence and is not opened: PlayMusicTrack returns
// before using it and MapSoundFiles starts at 1.
constexpr const char* kTrackNames[kMusicTracks] = {"",        "windgust", "windws",   "country",
                                                   "windmt",  "windj",    "windonly", "battle",
                                                   "bagpipe", "indian",   "menu",     "end"};
// Indexed by the low byte of the tag less one, so 0x1401 is catwren and 0x1406 is owl1.
constexpr const char* kAnimalNames[6] = {"catwren", "frog1", "bear", "hawk1", "wolfhwl1", "owl1"};
// Indexed by building type, like the native table below. Types 3 and 4 share a sound, as do 6 and
// 8.
constexpr const char* kEuropeanBuildings[kSoundBuildingTypes] = {
    "city",     "dock", "farm",     "mine",   "mine",   "sawmill",
    "commerce", "fort", "commerce", "tavern", "church", "euroacad"};
constexpr const char* kNativeBuildings[kSoundBuildingTypes] = {
    "ind_ctr", "inddock", "indfarm", "indmine",  "indmine",  "indmill",
    "indcomm", "indfort", "indcomm", "ind_tav2", "ind_chur", "ind_acad"};

constexpr int32_t kTrackVolume = 0x3FFF;
constexpr int32_t kLoudTrackVolume = 0x5FFF;  // tracks 7 and above
constexpr int kFirstLoudTrack = 7;
constexpr int32_t kTrackFadeMs = 2000;
constexpr int32_t kExtraTrackFadeMs = 500;
constexpr int32_t kLoopFadeMs = 1000;
constexpr int32_t kVictoryFadeMs = 2000;
constexpr uint32_t kVictorySeconds = 3;
// With 256 rows this makes 86 steps a pass: 85 of three rows and a last one of a single row.
constexpr int kRowsPerStep = 3;
constexpr int kReviewTrack = 11;
constexpr uint8_t kNativeOwner = 10;
// One past the last terrain counter, so it can't be taken for a real one; ChooseTrack answers it
// with track 0.
constexpr int kNoDominant = 6;
constexpr int kScreenWidth = 640;
constexpr int kScreenHeight = 480;

AmbientSurvey g_survey;

// Keeps the high byte, the sound's family: 0x1303 gives 0x1300.
int32_t Family(int32_t tag) {
    return tag & 0xFF00;
}

int32_t TrackVolume(int track) {
    return track >= kFirstLoudTrack ? kLoudTrackVolume : kTrackVolume;
}

// The volume of a sound at the map's zoom: an eighth per level.
int32_t ZoomVolume() {
    // Zoom 4 gives 4 * 0x7FFF / 8 = 16383. The clamp turns a zoom below 0 into silence.
    return std::clamp(MapZoomLevel * kStreamVolumeMax / 8, 0, kStreamVolumeMax);
}

// A new looping stream that fades from silence up to volume.
void StartLoop(int32_t tag, int mode, const char* name, int32_t volume, int32_t fade_ms) {
    SoundStream* stream = NewSoundStream();
    // When no stream is to be had, the sound is simply left out.
    if (stream == nullptr) return;
    stream->SetTag(tag);
    stream->SetChannelMode(mode);
    stream->SetLoops(-1);
    // The volume is 0 and the fade is set before Start, so the loop rises from silence and doesn't
    // burst in at full level. Loops of -1 repeat without end.
    stream->SetVolume(0);
    stream->FadeTo(volume, fade_ms);
    stream->Open(name);
    stream->Start();
}

// ---- the survey ----

void CountTerrain(int terrain) {
    const int terrain_class = TerrainClass(terrain);
    if (terrain_class == kTerrainFlowing) {
        // River tiles have their own counter and take no part in the choice of the dominant
        // terrain. A class not named here, such as lakes, counts nowhere.
        ++g_survey.river;
    } else if (terrain_class == kTerrainSea) {
        ++g_survey.terrain[0];
    } else if (terrain_class == kTerrainMountains) {
        ++g_survey.terrain[3];
    } else if (terrain_class == kTerrainLand) {
        // Sub-type 1 and 0, 4, 7 open land, 2 woods, 3 wet land, 5 and 6 cold
        // or dry land.
        constexpr int kBySubType[8] = {1, 1, 2, 5, 1, 4, 4, 1};
        // The sub-type sits in bits 3 to 5. Sub-type 3 goes to counter 5 and sub-types 5 and 6 to
        // counter 4; the index can't leave the table because of the mask.
        ++g_survey.terrain[kBySubType[(terrain >> 3) & 7]];
    }
}

bool CentreInView(int x, int y) {
    int screen_x = x * kTileUnits + kTileUnits / 2;
    int screen_y = y * kTileUnits + kTileUnits / 2;
    // The hook converts in place, from the centre of the tile in map units to screen pixels.
    GetFrameHooks().MapToScreen(&screen_x, &screen_y);
    return screen_x >= 0 && screen_x < kScreenWidth && screen_y >= 0 && screen_y < kScreenHeight;
}

void ScanRow(int y, const MapTile* tiles, int player) {
    // The explored mask is tested for players 0 to 7. For anyone else the row adds nothing, but
    // the caller still counts it as scanned, so the pass ends as usual.
    if (tiles == nullptr || player < 0 || player > 7) return;
    for (int x = 0; x < kMapSide; ++x) {
        const MapTile& tile = tiles[y * kMapSide + x];
        if ((tile.explored & (1u << player)) == 0 || !CentreInView(x, y)) continue;
        if ((tile.slope & kTileOccupied) != 0) {
            // The building is looked up only on tiles flagged as occupied, and the flag alone
            // isn't enough: without a building, or with a native one, nothing is counted.
            const Building* building = FindBuildingAt(x, y);
            if (building != nullptr && building->owner != kNativeOwner) ++g_survey.settlements;
        }
        CountTerrain(tile.terrain);
    }
}

// The counter with the largest value, the higher index winning ties;
// kNoDominant when all are 0.
int DominantTerrain() {
    int dominant = kNoDominant;
    int32_t best = 0;
    for (int i = 0; i < 6; ++i) {
        // With 50 sea and 50 mountain tiles, index 0 takes the lead and index 3 then equals it and
        // wins. The test against 0 keeps empty counters from winning that way.
        if (g_survey.terrain[i] > 0 && g_survey.terrain[i] >= best) {
            dominant = i;
            best = g_survey.terrain[i];
        }
    }
    return dominant;
}

// The track for the dominant terrain and an animal call (0 none) from r.
int ChooseTrack(int dominant, uint32_t r, int32_t* animal) {
    *animal = 0;
    switch (dominant) {
        case 0:
            // One open-land tile in view is enough to turn the open-sea track into the coastal
            // one; other kinds of land don't count here.
            return g_survey.terrain[1] != 0 ? 2 : 1;
        case 1: {
            // A 0 in these tables means no call. Here one remainder in three gives a call, among
            // the woods three in four, in the mountains two in three.
            constexpr int32_t kCalls[3] = {0, 0, 0x1401};
            *animal = kCalls[r % 3];
            return 3;
        }
        case 2: {
            constexpr int32_t kCalls[4] = {0x1401, 0x1403, 0x1406, 0};
            *animal = kCalls[r % 4];
            return 3;
        }
        case 3: {
            constexpr int32_t kCalls[3] = {0, 0x1404, 0x1405};
            *animal = kCalls[r % 3];
            return 4;
        }
        case 4:
            return 6;
        case 5:
            return 5;
        default:
            return 0;
    }
}

bool InReview() {
    GameData* game = GetGameData();
    return game != nullptr && game->IsGameOver() != 0;
}

void FinishPass() {
    RandomState* side = GetSideRandom();
    // The order of the draws matters to anyone replaying the generator: first this one, then the
    // river draw if no animal was chosen, then the one that may cancel the call.
    const uint32_t r = NextRandom(side) & 4095;
    int32_t animal = 0;
    int track;
    if (InReview()) {
        GetFrameHooks().ResetBusyFrameCount();
        track = kReviewTrack;
    } else {
        track = ChooseTrack(DominantTerrain(), r, &animal);
    }
    PlayMusicTrack(track);
    // An open building's sound replaces the settlement loop. The counter is zeroed before
    // SetAmbientLoop looks at it, so the loop fades out.
    if (IsBuildingSoundPlaying()) g_survey.settlements = 0;
    SetAmbientLoop(kRiverLoopTag, g_survey.river != 0);
    SetAmbientLoop(kSettlementLoopTag, g_survey.settlements != 0);
    // When an animal is already chosen the && stops early and no number is drawn, so a pass uses
    // two or three draws.
    if (animal == 0 && (NextRandom(side) & 1) != 0 && g_survey.river != 0) animal = 0x1402;
    // One bit of a fresh draw silences about half of the chosen calls.
    if ((NextRandom(side) & 0x10) != 0) animal = 0;
    if (animal != 0) PlayAnimalSound(animal);
    // The unsigned difference stays right when the tick counter wraps round.
    if (g_survey.victoryStart != 0 &&
        GetGameTicks() - g_survey.victoryStart > kVictorySeconds * GetTickRate()) {
        if (SoundStream* victory = FindSoundStream(kVictoryLoopTag))
            victory->FadeTo(0, kVictoryFadeMs);
        // Cleared even if the stream has already gone, so the fade is asked for once.
        g_survey.victoryStart = 0;
    }
}

}  // namespace

void PlayMusicTrack(int track) {
    if (!IsSoundEnabled()) return;
    if (track < 0 || track >= kMusicTracks) {
        CountAnomaly();
        return;
    }
    SoundStream* current = nullptr;
    // The first music stream in the list counts as the current one. Any further ones are leftovers
    // of earlier changes and get the short fade.
    for (SoundStream* stream = FirstSoundStream(); stream != nullptr; stream = stream->next) {
        if (Family(stream->GetTag()) != kMusicTagBase) continue;
        if (current == nullptr) {
            current = stream;
        } else {
            stream->FadeTo(0, kExtraTrackFadeMs);
        }
    }
    if (current != nullptr && current->GetTag() == kMusicTagBase + track) {
        // Asked again: back to the track's own level.
        current->FadeTo(TrackVolume(track), kTrackFadeMs);
        return;
    }
    // The old track sinks over the same 2000 ms in which the new one rises. For track 0 only the
    // sinking is left.
    if (current != nullptr) current->FadeTo(0, kTrackFadeMs);
    if (track == 0) return;
    StartLoop(kMusicTagBase + track, kStreamStereo, kTrackNames[track], TrackVolume(track),
              kTrackFadeMs);
}

void SetAmbientLoop(int32_t tag, int on) {
    const int32_t volume = tag == kVictoryLoopTag ? kStreamVolumeMax : ZoomVolume();
    SoundStream* existing = FindSoundStream(tag);
    // Switching off, or a zoom with no volume, ends here, before the tag is checked.
    if (on == 0 || volume == 0) {
        if (existing != nullptr) existing->FadeTo(0, kLoopFadeMs);
        return;
    }
    int mode = kStreamStereo;
    int32_t level = volume;
    const char* name = nullptr;
    switch (tag) {
        case kRiverLoopTag:
            name = "rivermed";
            break;
        case kSettlementLoopTag:
            name = "city";
            break;
        case kVictoryLoopTag:
            name = "victory";
            // 0 means not playing, so a start at tick 0 is stored as 1. Asking again starts the
            // three seconds afresh.
            g_survey.victoryStart = std::max(GetGameTicks(), 1u);
            break;
        case kMarchingLoopTag:
            name = "marching";
            mode = kStreamMono;
            level = kStreamVolumeMax;
            break;
        default:
            CountAnomaly();
            return;
    }
    // A loop that is still fading out is brought back up, so the tag doesn't get a second stream.
    if (existing != nullptr) {
        existing->FadeTo(level, kLoopFadeMs);
        return;
    }
    StartLoop(tag, mode, name, level, kLoopFadeMs);
}

void StartBuildingSound(int type, int native) {
    if (type == -1) return;
    if (type < 0 || type >= kSoundBuildingTypes) {
        CountAnomaly();
        return;
    }
    // Unlike the ambient loops, this does not look for a stream already there; a second call for a
    // type adds another one with the same tag.
    StartLoop(kBuildingTagBase + type, kStreamStereo,
              native != 0 ? kNativeBuildings[type] : kEuropeanBuildings[type], kStreamVolumeMax,
              kLoopFadeMs);
}

bool IsBuildingSoundPlaying() {
    for (SoundStream* stream = FirstSoundStream(); stream != nullptr; stream = stream->next) {
        // A stream can still be listed after it has stopped, hence the second test.
        if (Family(stream->GetTag()) == kBuildingTagBase && stream->IsPlaying()) return true;
    }
    return false;
}

void FadeBuildingSounds() {
    for (SoundStream* stream = FirstSoundStream(); stream != nullptr; stream = stream->next) {
        if (Family(stream->GetTag()) == kBuildingTagBase) stream->FadeTo(0, kLoopFadeMs);
    }
}

void PlayAnimalSound(int32_t tag) {
    // The zoom is tested before the tag, so a bad tag goes uncounted while zoomed out.
    if (MapZoomLevel < 6 || MapZoomLevel > 8) return;
    if (tag < kAnimalTagBase + 1 || tag > kAnimalTagBase + 6) {
        CountAnomaly();
        return;
    }
    SoundStream* stream = NewSoundStream();
    if (stream == nullptr) return;
    stream->SetTag(tag);
    stream->SetChannelMode(kStreamStereo);
    // No loop count and no fade are set: the call starts at its full level.
    stream->SetVolume(ZoomVolume());
    stream->Open(kAnimalNames[tag - kAnimalTagBase - 1]);
    stream->Start();
}

void StepAmbientSurvey(int restart) {
    if (restart != 0 || g_survey.row >= kMapSide) {
        // The start time is carried over because the victory loop may outlast a pass.
        const uint32_t victory = g_survey.victoryStart;
        g_survey = AmbientSurvey{};
        g_survey.victoryStart = victory;
        return;
    }
    const MapTile* tiles = GetMapTiles();
    const int player = GetCurrentPlayer();
    // The second condition stops the last step at row 256 after a single row.
    for (int i = 0; i < kRowsPerStep && g_survey.row < kMapSide; ++i, ++g_survey.row)
        ScanRow(g_survey.row, tiles, player);
    if (g_survey.row < kMapSide) return;
    // The counters stay readable until the next call, which finds the row at the end and clears
    // them.
    FinishPass();
}

std::vector<MapSoundFile> MapSoundFiles() {
    std::vector<MapSoundFile> files;
    for (int track = 1; track < kMusicTracks; ++track)
        files.push_back({kTrackNames[track], kStreamStereo});
    // These names repeat the ones in SetAmbientLoop; a loop added there has to be added here too.
    for (const char* name : {"rivermed", "city", "victory"})
        files.push_back({name, kStreamStereo});
    files.push_back({"marching", kStreamMono});
    for (const char* name : kAnimalNames)
        files.push_back({name, kStreamStereo});
    for (int type = 0; type < kSoundBuildingTypes; ++type) {
        // Shared names are added once per type, so the result holds duplicates.
        files.push_back({kEuropeanBuildings[type], kStreamStereo});
        files.push_back({kNativeBuildings[type], kStreamStereo});
    }
    return files;
}

const AmbientSurvey& GetAmbientSurvey() {
    return g_survey;
}

void ResetAmbientSurvey() {
    // Unlike a restart of the survey, this forgets the victory loop's start time too.
    g_survey = AmbientSurvey{};
}

}  // namespace vantor
