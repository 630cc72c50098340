/*
 * Drives the advisor through ShowAdvisorMessage and checks which windows result. The rules hand an
 * allowed message to the installed notices object, which records its number and then builds the
 * real window or reports a failure, so each test can tell a message that was refused from one
 * whose window failed. The fixture resets the advisor flags, idle counter and game type shared by
 * the tests before each one. Closing a window takes a request followed by a frame, and chained
 * windows appear through that same path.
 */
#include "screens/dialogs/advisor_window.hpp"

#include <gtest/gtest.h>

#include "base/guard.hpp"
#include "objects/player_notices.hpp"
#include "rules/advisor_flags.hpp"
#include "rules/game_header.hpp"
#include "rules/tutorial.hpp"
#include "screens/dialogs/dialogs_test_support.hpp"
#include "screens/dialogs/unit_dialog.hpp"

namespace vantor {
namespace {

// The screen's notices as the map screen installs them: the advisor's
// windows behind the advisor notice; a window can be made to fail.
class AdvisorNotices : public PlayerNotices {
  public:
    // Records the number before failing, so a request counts in shown even when no window results.
    bool AdvisorMessage(int message) override {
        shown.push_back(message);
        return fail ? false : BuildAdvisorWindow(message);
    }
    uint8_t HeldShiftKeys() override { return keys; }
    std::vector<int> shown;
    bool fail = false;
    uint8_t keys = 0;
};

// Starts each test with the advisor switched on: a tutorial game, flag 0 set and the other flags
// cleared first.
class AdvisorWindowTest : public DialogsTest {
  protected:
    void SetUp() override {
        DialogsTest::SetUp();
        ClearAdvisorFlags();
        ResetIdleHints();
        GetGameSettings().game_type = kGameTypeTutorial;
        // Must follow ClearAdvisorFlags, which would wipe it again.
        SetAdvisorFlag(0, true);
        SetPlayerNotices(&notices_);
    }
    void TearDown() override {
        // Uninstalls the notices before the fixture, which owns them, is destroyed.
        SetPlayerNotices(nullptr);
        ClearAdvisorFlags();
        DialogsTest::TearDown();
    }
    void CloseAdvisor() {
        if (Window* w = FindAdvisorWindow()) w->RequestClose();
        // Runs a frame after the close request so that the window is gone before the test looks
        // again.
        Frame();
    }
    AdvisorNotices notices_;
};

TEST_F(AdvisorWindowTest, LayoutKindPerMessageNumber) {
    struct Case {
        int message;
        AdvisorLayout layout;
    };
    // Picks range ends and the numbers just outside them, such as 410, 411 and 412, where a
    // shifted limit would show up first.
    const Case cases[] = {
        {0, AdvisorLayout::kStandard},       {2, AdvisorLayout::kStandard},
        {4, AdvisorLayout::kFirstReport},    {8, AdvisorLayout::kMissing},
        {17, AdvisorLayout::kFanfare},       {33, AdvisorLayout::kMissing},
        {64, AdvisorLayout::kCloseHelp},     {108, AdvisorLayout::kIdleHint},
        {121, AdvisorLayout::kIdleHint},     {123, AdvisorLayout::kMissing},
        {135, AdvisorLayout::kMissing},      {137, AdvisorLayout::kStandard},
        {149, AdvisorLayout::kWelcome},      {152, AdvisorLayout::kMarch},
        {155, AdvisorLayout::kVictory},      {156, AdvisorLayout::kFinalVictory},
        {162, AdvisorLayout::kTutorialStep}, {164, AdvisorLayout::kClosing},
        {172, AdvisorLayout::kIdleHint},     {174, AdvisorLayout::kStandard},
        {410, AdvisorLayout::kStandard},     {411, AdvisorLayout::kFinalVictory},
        {412, AdvisorLayout::kClosing},      {419, AdvisorLayout::kMissing},
        {421, AdvisorLayout::kClosing},      {422, AdvisorLayout::kMissing},
        {-1, AdvisorLayout::kMissing},
    };
    for (const Case& c : cases)
        EXPECT_EQ(AdvisorLayoutOf(c.message), c.layout) << c.message;
}

TEST_F(AdvisorWindowTest, AFirstShowingCarriesItsHintAForcedRepeatDoesNot) {
    ShowAdvisorMessage(17);
    Window* w = FindAdvisorWindow();
    ASSERT_NE(w, nullptr);
    // Kept for comparison: the hint makes the first window taller, so a repeat without it must
    // come out lower.
    const int first_height = w->Height();
    EXPECT_TRUE(TestAdvisorFlag(17));
    CloseAdvisor();
    ShowAdvisorMessage(17);  // shown already: nothing
    EXPECT_EQ(FindAdvisorWindow(), nullptr);
    // The flag for 17 is already set, so only the force lets the window open again.
    AdvisorOverride() = 1;
    ShowAdvisorMessage(17);
    ASSERT_NE(FindAdvisorWindow(), nullptr);
    EXPECT_LT(FindAdvisorWindow()->Height(), first_height);
    EXPECT_EQ(AdvisorOverride(), 0);
}

TEST_F(AdvisorWindowTest, TheForceFlagServesOneRequestEvenWhenNothingShows) {
    // Message 1 shows nothing and clears the force.
    AdvisorOverride() = 1;
    ShowAdvisorMessage(1);
    EXPECT_EQ(AdvisorOverride(), 0);
    // A window that cannot be made: nothing marked, the force cleared.
    notices_.fail = true;
    // Number 20 is unshown, so the request reaches the notices and fails there; its flag must stay
    // clear for it to be offered later.
    AdvisorOverride() = 1;
    ShowAdvisorMessage(20);
    EXPECT_EQ(AdvisorOverride(), 0);
    EXPECT_FALSE(TestAdvisorFlag(20));
    notices_.fail = false;
    // A right click on a thing without help clears it too.
    auto* colony = MakeAt<Colony>(kKindColony, kLocal, 5, 5);
    AdvisorOverride() = 1;
    EXPECT_EQ(ShowRightClickHelp(colony->GetId()), -1);
    EXPECT_EQ(AdvisorOverride(), 0);
    // A computer player's turn shown on the map.
    struct ComputerTurn : AdvisorNotices {
        bool ShowsComputerTurn() override { return true; }
    } computer;
    // Replaces the fixture's notices for this part; they are put back before the local object goes
    // out of scope.
    SetPlayerNotices(&computer);
    SetPlayerNationType(kLocal, 0);
    SetPlayerName(kLocal, "Sys.Anna");
    AdvisorOverride() = 1;
    ShowAdvisorMessage(21);
    EXPECT_TRUE(computer.shown.empty());
    EXPECT_EQ(AdvisorOverride(), 0);
    SetPlayerNotices(&notices_);
    // Message 64 and the closing windows keep it.
    AdvisorOverride() = 1;
    // CloseHelp skips the shared ending that clears the force, and message 64 is not marked shown
    // either.
    ShowAdvisorMessage(64);
    EXPECT_EQ(AdvisorOverride(), 1);
    EXPECT_FALSE(TestAdvisorFlag(64));
}

TEST_F(AdvisorWindowTest, ANumberWithoutAMessageShowsTheMissingMessageWindow) {
    // Compared as a difference because the anomaly count is global and may already be above zero.
    const uint32_t anomalies = AnomalyCount;
    AdvisorOverride() = 1;
    ShowAdvisorMessage(500);
    EXPECT_GT(AnomalyCount, anomalies);
    EXPECT_NE(FindAdvisorWindow(), nullptr);
    EXPECT_EQ(AdvisorOverride(), 0);
    CloseAdvisor();
    ShowAdvisorMessage(1);  // never shows anything
    EXPECT_EQ(FindAdvisorWindow(), nullptr);
}

TEST_F(AdvisorWindowTest, CtrlAltShiftOrAnotherGameTypeSwitchTheAdvisorOff) {
    notices_.keys = 0x0D;  // Ctrl, Alt, a Shift key
    ShowAdvisorMessage(19);
    EXPECT_TRUE(notices_.shown.empty());
    EXPECT_FALSE(TestAdvisorFlag(0));
    notices_.keys = 0;
    // The key combination cleared flag 0, so it is set again to make the game type the only reason
    // for the next refusal.
    SetAdvisorFlag(0, true);
    GetGameSettings().game_type = 0;
    ShowAdvisorMessage(19);
    EXPECT_TRUE(notices_.shown.empty());
    AdvisorOverride() = 1;  // a help request still shows
    ShowAdvisorMessage(19);
    EXPECT_EQ(notices_.shown.size(), 1u);
}

// Checks the chain from OnLastVictoryWindowClosed: closing 155 requests 152, whose window is then
// the one found.
TEST_F(AdvisorWindowTest, ClosingTheLastVictoryOpensTheMarch) {
    ShowAdvisorMessage(155);
    ASSERT_NE(FindAdvisorWindow(), nullptr);
    CloseAdvisor();
    EXPECT_EQ(notices_.shown.back(), 152);
    EXPECT_NE(FindAdvisorWindow(), nullptr);
}

TEST_F(AdvisorWindowTest, IdleHintsAfter1500QuietFramesAndWaitWhileWindowsOpen) {
    // The counter starts at 1, so 1499 calls bring it to 1500 and only the next call tests that
    // value.
    for (int i = 0; i < 1499; ++i)
        StepIdleHints();
    EXPECT_TRUE(notices_.shown.empty());
    StepIdleHints();
    ASSERT_EQ(notices_.shown.size(), 1u);
    EXPECT_EQ(notices_.shown[0], 172);
    // The hint window and one more: the counter waits at 1000.
    NewWindow(0, 0, 50, 50, 0, false, nullptr);
    // Twice the period, yet nothing shows, because each call sets the counter back to 1000 and
    // leaves it at 1001.
    for (int i = 0; i < 3000; ++i)
        StepIdleHints();
    EXPECT_EQ(notices_.shown.size(), 1u);
    CloseAllWindows();
    // Counting on from 1001, 499 calls test values up to 1499; the next one tests 1500 and offers
    // 112, since 172 is already shown.
    for (int i = 0; i < 499; ++i)
        StepIdleHints();
    EXPECT_EQ(notices_.shown.size(), 1u);
    StepIdleHints();
    ASSERT_EQ(notices_.shown.size(), 2u);
    EXPECT_EQ(notices_.shown[1], 112);
}

TEST_F(AdvisorWindowTest, TheFirstReportOpensTheBriefingOnTurnOneOnly) {
    GetGameData()->SetTurn(2);
    ShowAdvisorMessage(4);
    CloseAdvisor();
    EXPECT_EQ(notices_.shown.size(), 1u);
    // Message 4 was marked shown on turn 2, so the second report has to be forced.
    AdvisorOverride() = 1;
    GetGameData()->SetTurn(1);
    ShowAdvisorMessage(4);
    CloseAdvisor();
    // Three entries: the report twice, then 149, which the briefing asks for on turn 1.
    ASSERT_EQ(notices_.shown.size(), 3u);
    EXPECT_EQ(notices_.shown[2], 149);
}

}  // namespace
}  // namespace vantor
