/*
 * Runs the ambient survey and the sound calls against a small made-up view and dummy sound files,
 * and checks which streams exist and where their fades are heading. Tests paint terrain, step the
 * survey through whole passes and then look streams up by tag. Time moves only when a test
 * advances the ticks, at 100 to the second, so fades and the victory loop's three seconds can be
 * placed exactly. Zoom, survey and the side random generator are global and are set afresh before
 * each test.
 */
#include "screens/map_sound.hpp"

#include <gtest/gtest.h>

#include <string>

#include "base/guard.hpp"
#include "base/random.hpp"
#include "media/sound/sound_streams.hpp"
#include "media/sound/sound_test_support.hpp"
#include "objects/building.hpp"
#include "objects/current_player.hpp"
#include "objects/game_data.hpp"
#include "objects/thing.hpp"
#include "objects/thing_test_support.hpp"
#include "objects/tile_map.hpp"
#include "objects/type_tables.hpp"
#include "screens/map_view.hpp"

namespace vantor {
namespace {

// A scripted view: the tiles of a rectangle have their centres on the
// 640 x 480 screen, every other tile lies off it.
class ScriptedView : public SoundTestHooks {
  public:
    // Scales the rectangle onto the screen. With left 100 and width 10, the centre of tile 100
    // lands at x = 32 and that of tile 109 at 608, while tiles 99 and 110 come out at -32 and 672,
    // off the screen.
    int MapToScreen(int* x, int* y) override {
        *x = (*x - kTileUnits * left) * 640 / (kTileUnits * width);
        *y = (*y - kTileUnits * top) * 480 / (kTileUnits * height);
        return 0;
    }
    int left = 100;
    int top = 100;
    int width = 10;
    int height = 10;
};

// Packs the class into the low bits and the sub-type from bit 3 up, the layout that CountTerrain
// takes apart.
constexpr int Terrain(int terrain_class, int sub_type) {
    return terrain_class | (sub_type << 3);
}

// Joins the game objects with a sound session whose hooks are the scripted view, so the survey
// sees exactly the tiles a test paints into it.
class MapSoundTest : public GameDataThingTest, public SoundTestSession {
  protected:
    void SetUp() override {
        GameDataThingTest::SetUp();
        Begin(&view_, true);
        GetGameData()->ClearMap();
        GetGameData()->SetGameOver(0);
        SetCurrentPlayer(0);
        // The nearest zoom gives the full ambient volume and allows animal calls.
        MapZoomLevel = 8;
        ResetAmbientSurvey();
        // A fixed seed makes the draws, and so the animal calls, the same on every run.
        SeedRandom(GetSideRandom(), 1);
        // Small dummy files for the sounds the tests start, .SCP for stereo and .MCP for mono. Few
        // building sounds are among them, so a test that plays another type has to add its name
        // here.
        for (const char* name : {"windgust", "windws",  "country", "windmt",   "windj", "windonly",
                                 "battle",   "bagpipe", "indian",  "menu",     "end",   "rivermed",
                                 "city",     "victory", "catwren", "frog1",    "bear",  "hawk1",
                                 "wolfhwl1", "owl1",    "tavern",  "ind_tav2", "church"})
            WriteFile(std::string(name) + ".SCP", std::vector<uint8_t>(200, 1));
        WriteFile("marching.MCP", std::vector<uint8_t>(200, 1));
    }
    void TearDown() override {
        End();
        // Zoom is a global that the next fixture would otherwise inherit.
        MapZoomLevel = -1;
        ResetAmbientSurvey();
        GameDataThingTest::TearDown();
    }

    // Terrain over a rectangle of tiles, explored by player 0 unless told.
    static void Paint(int x0, int y0, int w, int h, int terrain, bool explored = true) {
        for (int y = y0; y < y0 + h; ++y) {
            for (int x = x0; x < x0 + w; ++x) {
                MapTile& tile = GetMapTiles()[y * kMapSide + x];
                tile.terrain = static_cast<uint8_t>(terrain);
                // The value 1 is the bit of player 0, the current player in these tests.
                tile.explored = explored ? 1 : 0;
            }
        }
    }
    // One whole pass of the survey: the clearing step, then 86 scanning
    // steps, a frame of 50 ms each.
    static void RunPass() {
        // The restart only clears, so 86 scanning steps must follow. At 5 ticks each they take 430
        // ticks, or 4.3 seconds, long enough for any fade begun in the pass before to end, and
        // longer than the three seconds of the victory loop.
        StepAmbientSurvey(1);
        for (int i = 0; i < 86; ++i) {
            AdvanceTicks(5);
            ServiceSoundStreams();
            StepAmbientSurvey(0);
        }
    }
    // The newest music stream, or null.
    static SoundStream* Music() {
        // New streams come first in the list, so the first one with the music family's tag is the
        // newest.
        for (SoundStream* s = FirstSoundStream(); s != nullptr; s = s->next) {
            if ((s->GetTag() & 0xFF00) == kMusicTagBase) return s;
        }
        return nullptr;
    }
    Building* MakeBuilding(uint8_t owner, int x, int y) {
        Building* building = Make<Building>(kKindBuilding, owner, x * kTileUnits, y * kTileUnits);
        building->buildingType = kCityCenter;
        building->level = 1;
        // The survey looks for a building only where the tile is flagged as occupied; without this
        // the building would not be counted.
        SetTileOccupied(x, y);
        return building;
    }

    ScriptedView view_;
};

TEST_F(MapSoundTest, ThePassTakesEightySixStepsAndOneToClear) {
    Paint(100, 100, 10, 10, Terrain(kTerrainLand, 1));
    StepAmbientSurvey(1);
    for (int i = 1; i <= 85; ++i) {
        StepAmbientSurvey(0);
        // After 85 steps of three rows the survey stands at row 255, with one row still to scan.
        EXPECT_EQ(GetAmbientSurvey().row, 3 * i);
    }
    EXPECT_EQ(Music(), nullptr);
    StepAmbientSurvey(0);  // rows 255 and the pass's end
    // The 86th step scans that single row and finishes the pass, so the counters and the music can
    // be seen together before the next step clears them.
    EXPECT_EQ(GetAmbientSurvey().row, 256);
    // The view holds 10 by 10 tiles, and each of them is counted once.
    EXPECT_EQ(GetAmbientSurvey().terrain[1], 100);
    ASSERT_NE(Music(), nullptr);
    StepAmbientSurvey(0);  // clears
    EXPECT_EQ(GetAmbientSurvey().row, 0);
    EXPECT_EQ(GetAmbientSurvey().terrain[1], 0);
}

TEST_F(MapSoundTest, TheTerrainInViewPicksTheTrack) {
    struct Case {
        const char* view;
        int main_terrain;
        // Its 10 tiles stand against 90 of the main terrain, so they can't become dominant; they
        // show whether a few tiles change the track, as a coast does for the sea.
        int other_terrain;  // on the view's last row (10 tiles)
        int track;          // 0: no music
    };
    const Case cases[] = {
        {"open sea", Terrain(kTerrainSea, 0), Terrain(kTerrainSea, 0), 1},
        {"sea by the coast", Terrain(kTerrainSea, 0), Terrain(kTerrainLand, 1), 2},
        {"grassland", Terrain(kTerrainLand, 1), Terrain(kTerrainLand, 0), 3},
        {"forest", Terrain(kTerrainLand, 2), Terrain(kTerrainSea, 0), 3},
        {"mountains", Terrain(kTerrainMountains, 0), Terrain(kTerrainLand, 2), 4},
        {"wet land", Terrain(kTerrainLand, 3), Terrain(kTerrainLand, 1), 5},
        {"tundra", Terrain(kTerrainLand, 5), Terrain(kTerrainLand, 6), 6},
        {"lakes count nothing", Terrain(kTerrainLake, 0), Terrain(kTerrainLake, 0), 0},
    };
    for (const Case& c : cases) {
        // Without this the track of the case before would still be in the list and could pass for
        // this one's.
        DeleteAllSoundStreams();
        Paint(100, 100, 10, 9, c.main_terrain);
        Paint(100, 109, 10, 1, c.other_terrain);
        // These are 100 mountain tiles against at most 100 in view. If they were counted, they
        // would beat 90 tiles of the main terrain or win a tie, and the wrong track would play.
        Paint(60, 60, 10, 10, Terrain(kTerrainMountains, 0));  // out of view
        RunPass();
        SoundStream* music = Music();
        if (c.track == 0) {
            EXPECT_EQ(music, nullptr) << c.view;
            continue;
        }
        ASSERT_NE(music, nullptr) << c.view;
        EXPECT_EQ(music->GetTag(), kMusicTagBase + c.track) << c.view;
        // All the terrain tracks are below 7 and so have the lower of the two levels.
        EXPECT_EQ(music->GetFadeTarget(), 0x3FFF) << c.view;
        EXPECT_EQ(music->GetLoops(), -1) << c.view;
        EXPECT_EQ(music->GetChannelMode(), kStreamStereo) << c.view;
    }
}

TEST_F(MapSoundTest, UnexploredTilesAndTiesCountAsTheSpecSays) {
    // Half sea, half mountains: the higher counter wins the tie.
    Paint(100, 100, 5, 10, Terrain(kTerrainSea, 0));
    // Now 50 tiles stand in counter 0 and 50 in counter 3, so the mountains' track 4 is expected.
    Paint(105, 100, 5, 10, Terrain(kTerrainMountains, 0));
    RunPass();
    ASSERT_NE(Music(), nullptr);
    EXPECT_EQ(Music()->GetTag(), kMusicTagBase + 4);
    // Unexplored, the same view is silent: the music fades out.
    Paint(100, 100, 10, 10, Terrain(kTerrainSea, 0), false);
    RunPass();
    ASSERT_NE(Music(), nullptr);
    // The fade is first asked for in the pass's last step, after the streams were last serviced,
    // so the stream is still in the list with its target at 0.
    EXPECT_EQ(Music()->GetFadeTarget(), 0);
    EXPECT_EQ(GetAmbientSurvey().terrain[0], 0);
}

TEST_F(MapSoundTest, RiversAndSettlementsLoopLouderAsOneZoomsIn) {
    Paint(100, 100, 10, 10, Terrain(kTerrainLand, 1));
    // The river replaces one row of land, which makes 10 flowing tiles.
    Paint(100, 105, 10, 1, Terrain(kTerrainFlowing, 0));
    MakeBuilding(0, 102, 102);
    MakeBuilding(10, 107, 102);  // a native village
    // The loops from the first zoom are still there for the next ones, so the later rounds check
    // that they are re-levelled: 0x7FFF, then 16383, then 4095.
    for (int zoom : {8, 4, 1}) {
        MapZoomLevel = zoom;
        RunPass();
        EXPECT_EQ(GetAmbientSurvey().river, 10);
        EXPECT_EQ(GetAmbientSurvey().settlements, 1);  // the native village does not count
        SoundStream* river = FindSoundStream(kRiverLoopTag);
        SoundStream* city = FindSoundStream(kSettlementLoopTag);
        ASSERT_NE(river, nullptr) << zoom;
        ASSERT_NE(city, nullptr) << zoom;
        EXPECT_EQ(river->GetFadeTarget(), zoom * 0x7FFF / 8) << zoom;
        EXPECT_EQ(city->GetFadeTarget(), zoom * 0x7FFF / 8) << zoom;
        EXPECT_EQ(river->GetLoops(), -1);
    }
    // A building's own sound silences the settlement loop.
    StartBuildingSound(9, 0);
    RunPass();
    EXPECT_EQ(FindSoundStream(kSettlementLoopTag)->GetFadeTarget(), 0);
    // The zoom is still 1 from the last round, so the river keeps an eighth of the full volume.
    EXPECT_EQ(FindSoundStream(kRiverLoopTag)->GetFadeTarget(), 0x7FFF / 8);
}

// The side generator's draws decide the call; the test draws the same
// values from a copy of its state.
TEST_F(MapSoundTest, AnimalCallsFollowTheTerrainAndTheDraws) {
    struct Case {
        int terrain;
        int river_rows;
        int zoom;
    };
    const Case cases[] = {
        {Terrain(kTerrainLand, 2), 0, 7},      {Terrain(kTerrainLand, 1), 0, 8},
        {Terrain(kTerrainMountains, 0), 0, 6}, {Terrain(kTerrainLand, 5), 0, 8},
        {Terrain(kTerrainLand, 5), 2, 8},      {Terrain(kTerrainLand, 2), 0, 5},
    };
    for (const Case& c : cases) {
        // The 13 seeds from 1 to 37 are there to reach different entries of the call tables and
        // both outcomes of the later draws.
        for (uint32_t seed = 1; seed < 40; seed += 3) {
            DeleteAllSoundStreams();
            MapZoomLevel = c.zoom;
            Paint(100, 100, 10, 10, c.terrain);
            // The river is painted over the terrain; with 0 rows nothing changes.
            Paint(100, 100, 10, c.river_rows, Terrain(kTerrainFlowing, 0));
            SeedRandom(GetSideRandom(), seed);
            // The state is copied after seeding and before the pass, so both sequences start from
            // the same point.
            RandomState copy = *GetSideRandom();
            const uint32_t r = NextRandom(&copy) & 4095;
            int32_t expected = 0;
            const int sub = (c.terrain >> 3) & 7;
            constexpr int32_t kMountainCalls[3] = {0, 0x1404, 0x1405};
            constexpr int32_t kOpenLandCalls[3] = {0, 0, 0x1401};
            constexpr int32_t kWoodCalls[4] = {0x1401, 0x1403, 0x1406, 0};
            if (TerrainClass(c.terrain) == kTerrainMountains) {
                expected = kMountainCalls[r % 3];
            } else if (sub == 1) {
                expected = kOpenLandCalls[r % 3];
            } else if (sub == 2) {
                expected = kWoodCalls[r % 4];
            }
            // The draw stands behind the first condition, just as in FinishPass. Drawing it every
            // time would shift the numbers that follow and spoil the forecast.
            if (expected == 0 && (NextRandom(&copy) & 1) != 0 && c.river_rows != 0)
                expected = 0x1402;
            if ((NextRandom(&copy) & 0x10) != 0) expected = 0;
            // The zoom uses up no draw; it silences a call that has already been chosen, so it
            // comes last.
            if (c.zoom < 6) expected = 0;
            RunPass();
            // The call starts in the last step of the pass, so its stream is still listed here. If
            // there was none, heard stays 0 and matches an expected silence.
            int32_t heard = 0;
            for (SoundStream* s = FirstSoundStream(); s != nullptr; s = s->next) {
                if ((s->GetTag() & 0xFF00) != kAnimalTagBase) continue;
                heard = s->GetTag();
                // A call has its level from the start, with no fade, so the volume itself is
                // checked and not a target.
                EXPECT_EQ(s->GetVolume(), c.zoom * 0x7FFF / 8);
                EXPECT_EQ(s->GetLoops(), 0);
            }
            EXPECT_EQ(heard, expected) << c.terrain << " seed " << seed;
        }
    }
}

TEST_F(MapSoundTest, TracksCrossFadeAndAskingAgainRestoresTheLevel) {
    PlayMusicTrack(3);
    SoundStream* country = Music();
    ASSERT_NE(country, nullptr);
    // The stream starts silent and has only its target set; no time has passed yet.
    EXPECT_EQ(country->GetVolume(), 0);
    EXPECT_EQ(country->GetFadeTarget(), 0x3FFF);
    PlayMusicTrack(3);
    // The same request finds the stream by its tag and leaves it in place, so there is still one.
    EXPECT_EQ(Music(), country);
    EXPECT_EQ(CountSoundStreams(), 1);

    PlayMusicTrack(10);  // the louder tracks from 7 on
    SoundStream* menu = Music();
    ASSERT_NE(menu, country);
    EXPECT_EQ(menu->GetFadeTarget(), 0x5FFF);
    EXPECT_FALSE(country->IsPlaying());  // still silent: it ends at once
    // Half a second lets the menu track gain some volume. It therefore needs time to fade, and the
    // single stream counted after the request for silence is that one.
    AdvanceTicks(50);
    ServiceSoundStreams();
    PlayMusicTrack(10);
    EXPECT_EQ(menu->GetFadeTarget(), 0x5FFF);

    PlayMusicTrack(0);
    EXPECT_EQ(menu->GetFadeTarget(), 0);
    EXPECT_EQ(CountSoundStreams(), 1);

    // With sound only for the map, the start screen asks in vain.
    SetOption(kOptSound, 1);
    // The hooks now report a different screen state, for which this sound option does not allow
    // sound, so the request ends before any stream is made.
    view_.state = 2;
    DeleteAllSoundStreams();
    PlayMusicTrack(10);
    EXPECT_EQ(CountSoundStreams(), 0);
}

TEST_F(MapSoundTest, OlderTracksFadeQuickly) {
    PlayMusicTrack(3);
    SoundStream* country = Music();
    // One second is half of the 2000 ms fade, so the track is well above silence. At volume 0 the
    // rates compared below would all be 0 and prove nothing.
    AdvanceTicks(100);
    ServiceSoundStreams();
    PlayMusicTrack(4);
    SoundStream* mountains = Music();
    AdvanceTicks(50);
    ServiceSoundStreams();
    PlayMusicTrack(1);
    // 3 is the older one now: it fades over 500 ms; 4 over 2000 ms.
    EXPECT_EQ(country->GetFadeRate(), -country->GetVolume() * 1000 / 50000);
    EXPECT_EQ(mountains->GetFadeRate(), -mountains->GetVolume() * 1000 / 200000);
}

TEST_F(MapSoundTest, BuildingSoundsLoopTheirTypesName) {
    const uint32_t anomalies = AnomalyCount;
    // Type -1 is a quiet request for nothing, while 12 lies one past the last type, so the two
    // calls add one anomaly.
    StartBuildingSound(-1, 0);
    StartBuildingSound(12, 0);
    EXPECT_EQ(AnomalyCount, anomalies + 1);
    EXPECT_FALSE(IsBuildingSoundPlaying());
    StartBuildingSound(9, 0);
    // The second call doesn't replace the first: the European and the native sound now share one
    // tag and run side by side.
    StartBuildingSound(9, 1);
    SoundStream* native = FindSoundStream(kBuildingTagBase + 9);
    ASSERT_NE(native, nullptr);
    EXPECT_TRUE(native->IsPlaying());  // "ind_tav2" exists
    EXPECT_EQ(native->GetFadeTarget(), 0x7FFF);
    EXPECT_TRUE(IsBuildingSoundPlaying());
    // The streams gain a little volume first, so the fade below has something to bring down.
    AdvanceTicks(20);
    ServiceSoundStreams();
    FadeBuildingSounds();
    // Both streams must be fading, not just the first one that carries the tag.
    for (SoundStream* s = FirstSoundStream(); s != nullptr; s = s->next)
        EXPECT_EQ(s->GetFadeTarget(), 0);
}

TEST_F(MapSoundTest, TheFanfareLoops) {
    SetAmbientLoop(kMarchingLoopTag, 1);
    SoundStream* marching = FindSoundStream(kMarchingLoopTag);
    ASSERT_NE(marching, nullptr);
    EXPECT_EQ(marching->GetChannelMode(), kStreamMono);
    EXPECT_EQ(marching->GetFadeTarget(), 0x7FFF);
    const uint32_t anomalies = AnomalyCount;
    // The tag lies in the ambient family but names none of the four loops.
    SetAmbientLoop(0x1305, 1);
    EXPECT_EQ(AnomalyCount, anomalies + 1);

    MapZoomLevel = 2;
    SetAmbientLoop(kVictoryLoopTag, 1);
    SoundStream* victory = FindSoundStream(kVictoryLoopTag);
    ASSERT_NE(victory, nullptr);
    EXPECT_EQ(victory->GetFadeTarget(), 0x7FFF);  // whatever the zoom
    EXPECT_NE(GetAmbientSurvey().victoryStart, 0u);
    // A pass that ends within three seconds leaves it playing.
    AdvanceTicks(100);
    ServiceSoundStreams();
    StepAmbientSurvey(1);
    // The steps are made by hand without advancing the ticks. RunPass would add 430 ticks and
    // carry the loop past its three seconds.
    for (int i = 0; i < 86; ++i)
        StepAmbientSurvey(0);
    EXPECT_EQ(victory->GetFadeTarget(), 0x7FFF);
    // Together with the 100 ticks above this makes 305, just past the 300 that three seconds take.
    AdvanceTicks(205);  // now more than three seconds
    ServiceSoundStreams();
    StepAmbientSurvey(1);
    for (int i = 0; i < 86; ++i)
        StepAmbientSurvey(0);
    EXPECT_EQ(victory->GetFadeTarget(), 0);
    EXPECT_EQ(GetAmbientSurvey().victoryStart, 0u);
}

TEST_F(MapSoundTest, InReviewTheEndTrackPlays) {
    // By its terrain this view would get the forest's track 3, so hearing 11 shows that the review
    // overrides the survey.
    Paint(100, 100, 10, 10, Terrain(kTerrainLand, 2));
    GetGameData()->SetGameOver(1);
    view_.busy = 9;  // the machine was busy: the count is reset first
    RunPass();
    ASSERT_NE(Music(), nullptr);
    EXPECT_EQ(Music()->GetTag(), kMusicTagBase + 11);
    EXPECT_EQ(view_.busy, 0);
}

TEST_F(MapSoundTest, AnimalCallsOnlyWhenZoomedIn) {
    for (int zoom : {5, 6}) {
        MapZoomLevel = zoom;
        PlayAnimalSound(0x1403);
    }
    // Zoom 5 plays nothing and zoom 6 is the first that does, so of the two calls one stream
    // remains.
    EXPECT_EQ(CountSoundStreams(), 1);
    const uint32_t anomalies = AnomalyCount;
    // The zoom is still 6 here, which the check needs: zoomed further out, the call would return
    // before looking at the tag.
    PlayAnimalSound(0x1407);
    EXPECT_EQ(AnomalyCount, anomalies + 1);
}

}  // namespace
}  // namespace vantor
