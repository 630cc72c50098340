// A game of seven computer players played for 100 turns: the milliseconds
// of a whole-game turn at turn 1, at turns 41 to 60 (mean, in wall and in
// CPU time) and at turn 100, the computer players' share of the time (their driver's steps), and
// the peak resident memory.
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <ctime>

#include "ai/ai_turn.hpp"
#include "bench_support.hpp"
#include "rules/players.hpp"
#include "session/known_games.hpp"
#include "session/presets.hpp"
#include "session/setup_record.hpp"
#include "session/turn_machine.hpp"

namespace vantor {
namespace {

constexpr int32_t kBenchGameId = 0x00A1C0DE;
constexpr int kMostSteps = 10000000;
constexpr int kTurns = 100;

using Clock = std::chrono::steady_clock;

// The process's CPU time in milliseconds: the figure for "on one core",
// which the disk's syncing of each turn's files and a busy machine leave out.
double CpuMs() {
    timespec t = {};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) * 1000.0 + static_cast<double>(t.tv_nsec) / 1e6;
}

Clock::time_point g_step_start;
double g_driver_ms = 0;

void TimeStep(int begin) {
    const Clock::time_point now = Clock::now();
    if (begin != 0) {
        g_step_start = now;
    } else {
        g_driver_ms += std::chrono::duration<double, std::milli>(now - g_step_start).count();
    }
}

GameSetupRecord SevenComputers() {
    GameSetupRecord record = *GetGamePreset(0);
    record.gameId = kBenchGameId;
    record.settings.map_seed = 1996;
    record.playerCount = 7;
    for (int i = 0; i < 7; ++i) {
        PlayerSlot& slot = record.slots[i];
        slot = PlayerSlot{};
        std::snprintf(slot.name, sizeof slot.name, "Computer %d", i + 1);
        slot.slotIndex = static_cast<uint8_t>(i);
        slot.turnState = kTurnStateOrdersIn;
        slot.nationality = static_cast<uint8_t>(i % 6);
        slot.controller = kControllerComputer;
        MakeDefaultLeader(&slot, i % 6);
        slot.mapZoom = -1;
    }
    return record;
}

void BM_SevenComputerGame(benchmark::State& state) {
    for (auto _ : state) {
        BenchGameScope scope("vantor_computer_bench");
        SetUpGamePresets();
        ResetTurnMachine();
        ClearKnownGames();
        GameSetupRecord record = SevenComputers();
        SetCurrentGame(&record);
        MergeKnownGame(record);
        if (ProcessCurrentGame(kMostSteps) != 0) {
            state.SkipWithError("the game could not be built");
            return;
        }
        SetAIStepHook(TimeStep);
        g_driver_ms = 0;
        double total_ms = 0, first_ms = 0, middle_ms = 0, last_ms = 0, middle_cpu_ms = 0;
        for (int turn = 1; turn <= kTurns; ++turn) {
            const Clock::time_point start = Clock::now();
            const double cpu_start = CpuMs();
            if (EndHumanTurnsAtOnce(nullptr) != 0 || ProcessCurrentGame(kMostSteps) != 0) {
                state.SkipWithError("a turn could not be played");
                break;
            }
            const double ms =
                std::chrono::duration<double, std::milli>(Clock::now() - start).count();
            total_ms += ms;
            if (turn == 1) first_ms = ms;
            if (turn >= 41 && turn <= 60) {
                middle_ms += ms / 20;
                middle_cpu_ms += (CpuMs() - cpu_start) / 20;
            }
            if (turn == kTurns) last_ms = ms;
        }
        SetAIStepHook(nullptr);
        struct rusage usage = {};
        getrusage(RUSAGE_SELF, &usage);
        state.counters["turn1_ms"] = first_ms;
        state.counters["turn41_60_ms"] = middle_ms;
        state.counters["turn41_60_cpu_ms"] = middle_cpu_ms;
        state.counters["turn100_ms"] = last_ms;
        state.counters["computer_share_pct"] = total_ms > 0 ? 100 * g_driver_ms / total_ms : 0;
        state.counters["peak_rss_kib"] = static_cast<double>(usage.ru_maxrss);
        SetCurrentGame(nullptr);
        ClearKnownGames();
        ResetTurnMachine();
    }
}
BENCHMARK(BM_SevenComputerGame)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace vantor
