// A fixture for the game flow's tests: a headless screen, the pointer and
// the display objects up, a clock that moves only when told to, and every
// screen state, hook, keep-alive and replay back at its start. Header-only,
// for the unit tests.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "base/clock.hpp"
#include "base/cursor.hpp"
#include "base/display_objects.hpp"
#include "base/heartbeat.hpp"
#include "base/input.hpp"
#include "base/pool.hpp"
#include "base/redraw.hpp"
#include "base/screen.hpp"
#include "base/startup.hpp"
#include "gameflow/dispatch.hpp"
#include "gameflow/heartbeat.hpp"
#include "gameflow/replay.hpp"
#include "gameflow/screen_states.hpp"
#include "platform/clock.hpp"
#include "platform/events.hpp"
#include "platform/test_directory_support.hpp"

namespace vantor {

// The test's clock: nanoseconds that pass only through Advance (and the
// governor's sleeps).
class TestClock {
  public:
    static uint64_t Now() { return nanos_; }
    static void Advance(uint64_t nanos) { nanos_ += nanos; }
    static void AdvanceMillis(uint32_t ms) { Advance(uint64_t{ms} * 1000000); }
    static void Reset() { nanos_ = 1000000000; }
    // The BIOS tick period: about 54.9 ms.
    static constexpr uint64_t kTickNanos = 54925494;

  private:
    static inline uint64_t nanos_ = 0;
};

class GameFlowTest : public ::testing::Test {
  protected:
    void SetUp() override {
        setenv("SDL_VIDEODRIVER", "offscreen", 1);
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        setenv("VANTOR_SCALE", "1", 1);
        dir_.emplace("vantor_gameflow_");
        TestClock::Reset();
        platform::SetClockSource(TestClock::Now);
        ResetGameClock();
        ResetScreenStates();
        ResetHeartbeat();
        InstallGameHeartbeat();
        StopReplay();
        ResetCursor();
        ResetInput();
        ResetRedraw();
        platform::StopInput();
        ASSERT_EQ(MouseInit(), 0);
        PoolInit();
        ASSERT_EQ(ObjectsInit(), 0);
        ASSERT_EQ(ScreenInit(), 0);
        SetInputSink(DispatchKey, DispatchMouse);
        SetFrameSleep([](uint32_t ms) { TestClock::AdvanceMillis(ms); });
        QuitRequested = 0;
    }
    void TearDown() override {
        SetInputSink(nullptr, nullptr);
        ScreenShutdown();
        ObjectsShutdown();
        PoolShutdown();
        MouseShutdown();
        platform::StopInput();
        ResetScreenStates();
        SetFrameSleep(nullptr);
        SetHeartbeatServiceHook(nullptr);
        SetHeartbeatRoutine(nullptr);
        ResetHeartbeat();
        StopReplay();
        KeepHeadlessRunsGoing(false);
        ResetCursor();
        ResetInput();
        ResetRedraw();
        platform::SetClockSource(nullptr);
        ResetGameClock();
        QuitRequested = 0;
        dir_.reset();
    }

    // Fades and waits take their time from the clock: each keep-alive call
    // moves it on by 100 ms, so they end after a few passes.
    static void MoveTheClockWithEveryHeartbeat() {
        SetHeartbeatRoutine([](const char* label) {
            TestClock::AdvanceMillis(100);
            return GameHeartbeat(label);
        });
    }

    std::optional<TestDirectory> dir_;
};

}  // namespace vantor
