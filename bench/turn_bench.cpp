// One whole turn of preset 5 (six players, five of them computer-run): the
// human ends at once, the turn machine plays the computers, rebuilds the
// game from the saved game and the orders, runs the end of the turn and
// saves the next one. Measured at turn 1 and at turn 30.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <filesystem>
#include <string>

#include "bench_support.hpp"
#include "objects/current_player.hpp"
#include "session/game_files.hpp"
#include "session/known_games.hpp"
#include "session/presets.hpp"
#include "session/setup_record.hpp"
#include "session/turn_machine.hpp"

namespace vantor {
namespace {

constexpr int32_t kBenchGameId = 0x0075A4B5;

constexpr int kMostSteps = 10000000;

// One turn: every human ends at once, then the machine runs.
bool PlayTurn() {
    return EndHumanTurnsAtOnce(nullptr) == 0 && ProcessCurrentGame(kMostSteps) == 0;
}

// The preset-5 game brought to the turn, its two files kept aside.
class TurnScope {
  public:
    explicit TurnScope(int turn) : scope_("vantor_turn_bench") {
        SetUpGamePresets();
        ResetTurnMachine();
        ClearKnownGames();
        GameSetupRecord record = *GetGamePreset(5);
        record.gameId = kBenchGameId;
        record.settings.map_seed = 1996;
        SetCurrentGame(&record);
        MergeKnownGame(record);
        ok_ = ProcessCurrentGame(kMostSteps) == 0;
        while (ok_ && GetCurrentGame()->turn < turn)
            ok_ = PlayTurn();
        for (const char* extension : {".GV6", ".TV6"}) {
            const std::string name = MakeGameFileName(extension, kBenchGameId);
            std::filesystem::copy_file(name, name + ".kept");
        }
    }
    ~TurnScope() {
        SetCurrentGame(nullptr);
        ClearKnownGames();
        ResetTurnMachine();
    }
    bool ok() const { return ok_; }
    // The files and the record as they were at the turn.
    void Restore() {
        for (const char* extension : {".GV6", ".TV6"}) {
            const std::string name = MakeGameFileName(extension, kBenchGameId);
            std::filesystem::copy_file(name + ".kept", name,
                                       std::filesystem::copy_options::overwrite_existing);
        }
        ReadTurnFile(kBenchGameId, 0);
        RebuildCurrentRecord();
    }

  private:
    BenchGameScope scope_;
    bool ok_ = false;
};

void BM_PresetFiveTurn(benchmark::State& state) {
    TurnScope scope(static_cast<int>(state.range(0)));
    if (!scope.ok()) {
        state.SkipWithError("the game could not be brought to the turn");
        return;
    }
    for (auto _ : state) {
        state.PauseTiming();
        scope.Restore();
        state.ResumeTiming();
        if (!PlayTurn()) {
            state.SkipWithError("the turn could not be played");
            return;
        }
    }
}
BENCHMARK(BM_PresetFiveTurn)->Arg(1)->Arg(30)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace vantor
