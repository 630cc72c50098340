// A game built by vantor-sim, loaded into the game's own model with the
// engine started far enough to draw it: the map tests render it, and with
// VANTOR_SHOT_DIR set they also save what they drew as screenshots there.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "base/cursor.hpp"
#include "base/data_library.hpp"
#include "base/display_objects.hpp"
#include "base/memory.hpp"
#include "base/options.hpp"
#include "base/pool.hpp"
#include "base/screen.hpp"
#include "base/sprite_bank.hpp"
#include "base/string_table.hpp"
#include "objects/current_player.hpp"
#include "objects/game_data.hpp"
#include "objects/tile_map.hpp"
#include "run_program.hpp"
#include "screens/map_animations.hpp"
#include "screens/map_view.hpp"
#include "session/game_files.hpp"
#include "session/game_model.hpp"
#include "session/known_games.hpp"
#include "session/setup_record.hpp"

namespace vantor::test {

class MapGameTest : public ::testing::Test {
  protected:
    // The preset and seed of the game vantor-sim builds.
    virtual int Preset() const { return 0; }
    virtual int Seed() const { return 7; }

    void SetUp() override {
        setenv("SDL_VIDEODRIVER", "offscreen", 1);
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        home_ = std::filesystem::current_path();
        directory_ = MakeTempDirectory("vantor_map_");
        ASSERT_FALSE(directory_.empty());
        const ProgramRun built = RunCommand(VANTOR_SIM_BINARY,
                                            {"new", "--preset", std::to_string(Preset()), "--seed",
                                             std::to_string(Seed()), "--dir", directory_},
                                            home_.string(), {{"V6DATA", VANTOR_DATA_DIR}});
        ASSERT_EQ(built.status, 0) << built.errors;
        std::filesystem::current_path(directory_);
        setenv("V6DATA", VANTOR_DATA_DIR, 1);
        ResetOptions();
        ASSERT_EQ(MemoryInit(), 0);
        ASSERT_EQ(DataLibraryInit(), 0);
        ASSERT_EQ(StringsInit(), 0);
        ASSERT_EQ(GameModelInit(), 0);
        ASSERT_EQ(ScreenInit(), 0);
        PoolInit();
        ASSERT_EQ(ObjectsInit(), 0);
        ASSERT_EQ(SpritesInit(), 0);
        ASSERT_TRUE(LoadGame());
        SetCurrentPlayer(0);
        StartMapRenderer();
    }

    void TearDown() override {
        StopMapRenderer();
        ResetMapView();
        ObjectsShutdown();
        SpritesShutdown();
        PoolShutdown();
        ScreenShutdown();
        GameModelShutdown();
        StringsShutdown();
        DataLibraryShutdown();
        MemoryShutdown();
        SetCurrentPlayer(kNoCurrentPlayer);
        unsetenv("V6DATA");
        std::filesystem::current_path(home_);
        std::filesystem::remove_all(directory_);
    }

    // Loads the one game of the directory, as vantor-sim does.
    bool LoadGame() {
        for (const auto& entry : std::filesystem::directory_iterator(".")) {
            const std::string name = entry.path().filename().string();
            if (name.size() != 12 || name.substr(8) != ".TV6") continue;
            const int32_t id = static_cast<int32_t>(std::stoul(name.substr(0, 8), nullptr, 16));
            if (ReadTurnFile(id, 0) != 0) return false;
            GameSetupRecord record;
            BuildSetupRecord(&record);
            SetCurrentGame(&record);
            MergeKnownGame(record);
            return LoadGameFile() == 0;
        }
        return false;
    }

    // Marks every tile explored by the player.
    static void ExploreAll(int player) {
        MapTile* tiles = GetMapTiles();
        for (int i = 0; i < kMapTiles; ++i)
            tiles[i].explored |= static_cast<uint8_t>(1 << player);
    }

    // Copies surface to the screen (-1: takes the screen as it stands) and,
    // with VANTOR_SHOT_DIR set, saves it there as name.LBM.
    static void Shoot(int surface, const std::string& name) {
        FadePalette(0);
        if (surface >= 0) CopyBuffer(kScreenSurface, surface, nullptr);
        const char* dir = std::getenv("VANTOR_SHOT_DIR");
        if (dir == nullptr || *dir == '\0') return;
        // SaveScreenshot writes the next free SCREENnn.LBM here.
        SaveScreenshot();
        char written[32];
        std::snprintf(written, sizeof written, "SCREEN%02d.LBM", ScreenshotCounter());
        std::filesystem::rename(written, std::filesystem::path(dir) / (name + ".LBM"));
    }

    std::filesystem::path home_;
    std::string directory_;
};

}  // namespace vantor::test
