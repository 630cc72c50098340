#include "gameflow/heartbeat.hpp"

#include <gtest/gtest.h>

#include "base/guard.hpp"
#include "gameflow/gameflow_test_support.hpp"

namespace vantor {
namespace {

int g_nested_result = -1;

using HeartbeatTest = GameFlowTest;

TEST_F(HeartbeatTest, ServicesOncePerSixTicksUnlessForced) {
    struct Step {
        uint64_t advance_ticks;
        bool force;
        int result;
    };
    // The first call services; then only a new period of 6 ticks or the
    // force flag does.
    const Step steps[] = {
        {0, false, 1}, {0, false, 0}, {2, false, 0}, {0, true, 1},
        {0, false, 0}, {6, false, 1}, {1, false, 0}, {6, false, 1},
    };
    int i = 0;
    for (const Step& step : steps) {
        SCOPED_TRACE(i++);
        TestClock::Advance(step.advance_ticks * TestClock::kTickNanos);
        if (step.force) ForceHeartbeat();
        EXPECT_EQ(GameHeartbeat("test"), step.result);
    }
}

TEST_F(HeartbeatTest, ACallWhileOneServicesReturnsAtOnce) {
    SetHeartbeatServiceHook([] {
        ForceHeartbeat();
        g_nested_result = GameHeartbeat("nested");
    });
    const uint32_t before = HeartbeatServiceCount();
    EXPECT_EQ(GameHeartbeat("outer"), 1);
    EXPECT_EQ(g_nested_result, 0);
    EXPECT_EQ(HeartbeatServiceCount() - before, 1u);
    SetHeartbeatServiceHook(nullptr);
    // The force asked for during the service still holds.
    EXPECT_EQ(GameHeartbeat("after"), 1);
}

TEST_F(HeartbeatTest, TheTimeIsNotedBeforeTheServiceAndLongGapsCount) {
    // A service that takes 7 ticks: the next call is due by the period noted
    // before it, not after.
    SetHeartbeatServiceHook([] { TestClock::Advance(7 * TestClock::kTickNanos); });
    EXPECT_EQ(GameHeartbeat("slow"), 1);
    SetHeartbeatServiceHook(nullptr);
    EXPECT_EQ(GameHeartbeat("next"), 1);
    TestClock::Advance(101 * TestClock::kTickNanos);
    const uint32_t before = AnomalyCount;
    EXPECT_EQ(GameHeartbeat("late"), 1);
    EXPECT_EQ(AnomalyCount - before, 1u);
}

}  // namespace
}  // namespace vantor
