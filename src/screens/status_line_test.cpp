/*
 * Checks that the status line keeps its text on any screen, draws on the map screen, and does no
 * work for a repeated text. The tests change the screen state, show a text, run UpdateObjs to
 * deliver the posted list, and then count draw commands or waiting messages.
 */
#include "screens/status_line.hpp"

#include <gtest/gtest.h>

#include "base/display_objects.hpp"
#include "base/pool.hpp"
#include "gameflow/screen_states.hpp"

namespace vantor {
namespace {

int CountCommands(const DisplayObject* object, uint8_t kind) {
    int count = 0;
    for (const DrawCmd* cmd = object->draw_list; cmd != nullptr; cmd = cmd->next)
        count += cmd->kind == kind ? 1 : 0;
    return count;
}

// Counts messages not yet delivered; this is how a test sees whether ShowStatusLine posted
// anything.
int QueuedMessages(const DisplayObject* object) {
    int count = 0;
    for (const ObjMsg* msg = object->msg_head; msg != nullptr; msg = msg->next)
        ++count;
    return count;
}

class StatusLineTest : public ::testing::Test {
  protected:
    // The pool and the object list must exist before a status line can be made. Empty routines
    // stand behind both screen states, so entering them does nothing else.
    void SetUp() override {
        PoolInit();
        ASSERT_EQ(ObjectsInit(), 0);
        SetScreenStateRoutines(kStateMap, {[](int) {}, [] {}});
        SetScreenStateRoutines(kStateStart, {[](int) {}, [] {}});
        ForgetStatusLine();
    }
    // The stored text survives between tests, so it is cleared last; by then the state is
    // kStateNone and ShowStatusLine returns before it touches the objects that were shut down.
    void TearDown() override {
        ForgetStatusLine();
        SetScreenState(kStateNone, 0);
        ResetScreenStateRoutines();
        ObjectsShutdown();
        PoolShutdown();
        ShowStatusLine(nullptr);
    }
};

TEST_F(StatusLineTest, OutsideTheMapOnlyTheTextIsKept) {
    SetScreenState(kStateStart, 0);
    EXPECT_EQ(ShowStatusLine("hello"), nullptr);
    EXPECT_STREQ(GetStatusLineText(), "hello");
    EXPECT_EQ(ActiveObjs(), nullptr);
}

TEST_F(StatusLineTest, TheSameTextBuildsOnceAndNullLeavesTheBox) {
    SetScreenState(kStateMap, 0);
    DisplayObject* line = ShowStatusLine("Too close to the coast");
    ASSERT_NE(line, nullptr);
    EXPECT_TRUE(line->screen_anchored);
    // The draw list arrives as a message, so the commands can be counted after UpdateObjs and not
    // before.
    UpdateObjs();
    EXPECT_EQ(CountCommands(line, kCmdBox), 1);
    EXPECT_EQ(CountCommands(line, kCmdText), 1);
    EXPECT_EQ(ShowStatusLine("Too close to the coast"), line);
    EXPECT_EQ(QueuedMessages(line), 0) << "the same text posts nothing";
    ShowStatusLine(nullptr);
    UpdateObjs();
    EXPECT_EQ(CountCommands(line, kCmdBox), 1);
    EXPECT_EQ(CountCommands(line, kCmdText), 0);
    EXPECT_STREQ(GetStatusLineText(), "");
    ShowStatusLine(nullptr);
    EXPECT_EQ(QueuedMessages(line), 0) << "a second clear does nothing";
}

TEST_F(StatusLineTest, ALongTextIsCutToTheBuffer) {
    SetScreenState(kStateMap, 0);
    const std::string text(2000, 'x');
    ASSERT_NE(ShowStatusLine(text.c_str()), nullptr);
    // 2000 characters are cut to 511, leaving one byte of the 512 for the terminator.
    EXPECT_EQ(std::string(GetStatusLineText()).size(), kStatusLineTextBytes - 1);
}

}  // namespace
}  // namespace vantor
