#include "gameflow/start_screen.hpp"

#include <gtest/gtest.h>

#include <filesystem>

#include "gameflow/gameflow_test_support.hpp"

namespace vantor {
namespace {

class StartScreenTest : public GameFlowTest {
  protected:
    void SetUp() override {
        GameFlowTest::SetUp();
        // The dusk picture: any picture will do.
        ASSERT_EQ(SaveScreenshot(), 0);
        std::filesystem::rename("SCREEN01.LBM", "SSTART2.LBM");
    }
    // Frames until the newest caption has risen above y 400.
    static void LetTheCaptionRise() {
        for (int frame = 0; frame < 41; ++frame)
            UpdateObjs();
    }
};

TEST_F(StartScreenTest, EachHotSpotRaisesItsCaptionOneAtATime) {
    for (int i = 0; i < kHotSpots; ++i) {
        SCOPED_TRACE(i);
        const Rect& area = kStartHotSpots[i].area;
        EXPECT_EQ(ClickStartScreen(Point{area.x0, area.y0}), i);
        // Until the caption has risen above y 400 no other one rises.
        EXPECT_EQ(ClickStartScreen(Point{area.x0, area.y0}), -1);
        LetTheCaptionRise();
        // The far edges are outside.
        EXPECT_EQ(ClickStartScreen(Point{area.x1, area.y0}), -1);
        EXPECT_EQ(ClickStartScreen(Point{area.x0, area.y1}), -1);
    }
    EXPECT_EQ(ClickStartScreen(Point{0, 0}), -1);
}

TEST_F(StartScreenTest, TheThirdClickInARowOnTheSailShowsTheDusk) {
    const Point sail{322, 297};
    const Point star{262, 16};
    for (int click = 1; click <= 2; ++click) {
        EXPECT_EQ(ClickStartScreen(sail), 0);
        LetTheCaptionRise();
    }
    EXPECT_EQ(GetHotSpotZeroClicks(), 2);
    EXPECT_EQ(ClickStartScreen(star), 1);  // another hot spot starts the count again
    LetTheCaptionRise();
    EXPECT_EQ(GetHotSpotZeroClicks(), 0);
    for (int click = 1; click <= 3; ++click) {
        EXPECT_EQ(ClickStartScreen(sail), 0);
        LetTheCaptionRise();
    }
    EXPECT_EQ(GetHotSpotZeroClicks(), 3);
}

}  // namespace
}  // namespace vantor
