// The game-data object for a benchmark: made in a temporary directory that
// holds the data set's type files, with the settings of a standard map;
// removed again, with the directory, when the benchmark ends.
#pragma once

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <vector>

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

// Pieces of work measured side by side in one run: each round runs every
// piece in turn, repeats times in a row, so that whatever slows the machine
// down for a while slows them all alike; the median over the rounds of each
// piece's time per run, in microseconds.
inline std::vector<double> InterleavedMedians(const std::vector<std::function<void()>>& pieces,
                                              int rounds, int repeats = 1) {
    std::vector<std::vector<double>> times(pieces.size());
    for (int round = 0; round < rounds; ++round) {
        for (size_t k = 0; k < pieces.size(); ++k) {
            const auto start = std::chrono::steady_clock::now();
            for (int r = 0; r < repeats; ++r)
                pieces[k]();
            const std::chrono::duration<double, std::micro> took =
                std::chrono::steady_clock::now() - start;
            times[k].push_back(took.count() / repeats);
        }
    }
    std::vector<double> medians;
    for (auto& piece : times) {
        std::nth_element(piece.begin(), piece.begin() + static_cast<ptrdiff_t>(piece.size() / 2),
                         piece.end());
        medians.push_back(piece.empty() ? 0.0 : piece[piece.size() / 2]);
    }
    return medians;
}

}  // namespace vantor
