// The game-data object for a benchmark: made in a temporary directory that
// holds the data set's type files, with the settings of a standard map;
// removed again, with the directory, when the benchmark ends.
#pragma once

#include <cstdint>
#include <filesystem>

#include "base/buffered_file.hpp"
#include "base/random.hpp"
#include "objects/game_data.hpp"
#include "objects/map_generation.hpp"
#include "objects/type_tables.hpp"
#include "rules/game_header.hpp"

namespace vantor {

class BenchGameScope {
  public:
    explicit BenchGameScope(const char* directory_name) {
        old_dir_ = std::filesystem::current_path();
        dir_ = std::filesystem::temp_directory_path() / directory_name;
        std::filesystem::remove_all(dir_);
        std::filesystem::create_directories(dir_);
        const auto tables =
            std::filesystem::path(__FILE__).parent_path().parent_path() / "data" / "tables";
        for (const char* name : kTypeTableFiles)
            std::filesystem::copy_file(tables / name, dir_ / name);
        std::filesystem::current_path(dir_);
        game_ = CreateGameData();
        GameSettings& settings = GetGameSettings();
        settings.game_type = 0;
        settings.sea_seeds = 30;
        settings.land_seeds = 40;
    }
    ~BenchGameScope() {
        CloseAllFiles();
        DestroyGameData();
        ResetMapGeneration();
        std::filesystem::current_path(old_dir_);
        std::filesystem::remove_all(dir_);
    }
    BenchGameScope(const BenchGameScope&) = delete;
    BenchGameScope& operator=(const BenchGameScope&) = delete;

    GameData* game() { return game_; }

    // A whole map generated from the seed.
    void GenerateMap(uint32_t seed) {
        SeedRandom(GetGameRandom(), seed);
        game_->ClearMap();
        game_->StartMapGeneration();
        for (int steps = 0; steps < 100000 && game_->StepMapGeneration() == 0; ++steps) {
        }
    }

  private:
    std::filesystem::path old_dir_;
    std::filesystem::path dir_;
    GameData* game_ = nullptr;
};

}  // namespace vantor
