/*
 * Checks the passive controls by their numbers, by pixels read back after a frame, and by the
 * anomaly counter. Controls that must be seen go into a window at (100, 100), so pixel positions
 * are the control's plus 100. Those made with a null parent are never drawn, and the test deletes
 * them itself.
 */
#include "ui/shapes.hpp"

#include <gtest/gtest.h>

#include <limits>

#include "base/guard.hpp"
#include "ui/ui_test_support.hpp"
#include "ui/window.hpp"

namespace vantor {
namespace {

class ShapesTest : public UiTest {};

TEST_F(ShapesTest, AGaugeFillsInProportionWithoutOverflow) {
    Window* w = NewWindow(100, 100, 300, 100, 215, false, nullptr);
    Gauge* g = NewGauge(w, 10, 10, 200, 10, 52);
    g->SetMaximum(0);
    EXPECT_EQ(g->Maximum(), 1);
    g->SetMaximum(std::numeric_limits<int32_t>::max());
    g->SetValue(std::numeric_limits<int32_t>::max() / 2);
    // 200 x 1073741823 / 2147483647 is just under 100 and rounds down; the product needs 64 bits.
    EXPECT_EQ(g->FilledWidth(), 99);
    g->SetValue(-5);
    EXPECT_EQ(g->Value(), 0);
    // A value above the maximum is held to it; a maximum below the value is
    // raised to it.
    g->SetValue(std::numeric_limits<int32_t>::max());
    EXPECT_EQ(g->FilledWidth(), 200);
    g->SetMaximum(5);
    EXPECT_EQ(g->Maximum(), std::numeric_limits<int32_t>::max());
    Frame();
    EXPECT_EQ(ScreenGetPixel(150, 115), 52);
}

TEST_F(ShapesTest, AGaugeIsRepaintedOnlyWhenItsFilledWidthChanges) {
    Gauge* g = NewGauge(nullptr, 0, 0, 10, 10, 52);
    g->SetMaximum(1000);
    // Cleared so that only the calls below can set it: 50 of 1000 still fills 0 of 10 pixels, 150
    // fills 1.
    g->ClearDirty();
    g->SetValue(50);
    EXPECT_FALSE(g->IsDirty());
    g->SetValue(150);
    EXPECT_TRUE(g->IsDirty());
    DeleteElement(g);
}

TEST_F(ShapesTest, BoxStylesDrawOutlineFillOrBevelAndABadStyleCounts) {
    Window* w = NewWindow(100, 100, 300, 100, 215, false, nullptr);
    NewBox(w, MakeRect(10, 10, 40, 40), 52, kBoxOutline);
    NewBox(w, MakeRect(50, 10, 80, 40), 52, kBoxFilled);
    NewBox(w, MakeRect(90, 10, 120, 40), 211, kBoxSunken);
    // The low three bits are 2, not 1, so this box draws nothing and counts once in the single
    // frame.
    NewBox(w, MakeRect(130, 10, 160, 40), 52, 0x42);
    const uint32_t before = AnomalyCount;
    Frame();
    EXPECT_EQ(AnomalyCount, before + 1);
    // The outline box is hit at its corner, then inside, where it must be empty; the other three
    // are hit inside.
    EXPECT_EQ(ScreenGetPixel(110, 110), 52);
    EXPECT_NE(ScreenGetPixel(125, 125), 52);
    EXPECT_EQ(ScreenGetPixel(165, 125), 52);
    EXPECT_EQ(ScreenGetPixel(205, 125), 211);
    EXPECT_NE(ScreenGetPixel(245, 125), 52);
}

TEST_F(ShapesTest, ALineCoversItsBoundingBoxAtLeastOnePixelHigh) {
    Line* line = NewLine(nullptr, 10, 5, 50, 5, 239);
    EXPECT_EQ(line->GetRect(), MakeRect(10, 5, 50, 6));
    Line* vertical = NewLine(nullptr, 7, 30, 7, 10, 239);
    // Given from bottom to top, yet the rectangle is ordered and one pixel wide.
    EXPECT_EQ(vertical->GetRect(), MakeRect(7, 10, 8, 30));
    DeleteElement(line);
    DeleteElement(vertical);
}

TEST_F(ShapesTest, AnIconDrawsItsSpriteAndReleasesIt) {
    Window* w = NewWindow(100, 100, 100, 100, 215, false, nullptr);
    Icon* icon = NewIcon(w, 20, 20, kSpriteCheckMark);
    EXPECT_EQ(icon->GetRect(), MakeRect(20, 20, 30, 40));
    const uint32_t before = AnomalyCount;
    Frame();
    EXPECT_EQ(AnomalyCount, before);
    // The icon goes with its window, and releasing its sprite must not count an anomaly.
    DeleteElement(w);
    EXPECT_EQ(AnomalyCount, before);
}

}  // namespace
}  // namespace vantor
