/*
 * Tests the sound browser by pressing its buttons through StepSoundBrowser and reading back the
 * button's place and the resulting streams. The fixture resets the places and writes a small file
 * for each table entry, so that a step can open its sound. Streams are looked up by tag, which is
 * the button number for looping sounds and 0 for single ones. Fade rates are checked as volume
 * units per tick.
 */
#include <gtest/gtest.h>

#include <string>

#include "base/guard.hpp"
#include "media/sound/sound_streams.hpp"
#include "media/sound/sound_test_support.hpp"
#include "platform/events.hpp"

namespace vantor {
namespace {

constexpr int kShift = platform::kShiftLeft;
constexpr int kCtrl = platform::kShiftCtrl;

class SoundBrowserTest : public SoundTest {
  protected:
    void SetUp() override {
        SoundTest::SetUp();
        // The places are shared state that outlives a test, so they go back to 0 first.
        ResetSoundBrowser();
        // A short sound for every name of the table.
        for (int i = 0; i < kSoundTableSize; ++i) {
            const SoundTableEntry& entry = GetSoundTable()[i];
            // The ending must match the one SoundStream::Open appends for the mode; a name listed
            // in both modes gets both files.
            WriteFile(std::string(entry.name) + (entry.mode == kStreamStereo ? ".SCP" : ".MCP"),
                      std::vector<uint8_t>(64, 1));
        }
    }
};

TEST_F(SoundBrowserTest, TheTableHoldsTheGamesSounds) {
    const SoundTableEntry* table = GetSoundTable();
    EXPECT_STREQ(table[0].name, "church");
    EXPECT_STREQ(table[40].name, "COUNTRY");
    EXPECT_EQ(table[40].channel, 1);
    EXPECT_EQ(table[16].mode, kStreamMono);
    EXPECT_STREQ(table[120].name, "WOLFHWL2");
    EXPECT_EQ(table[120].mode, kStreamStereo);
    for (int i = 0; i < kSoundTableSize; ++i) {
        EXPECT_GE(table[i].channel, 1) << i;
        EXPECT_LE(table[i].channel, 4) << i;
    }
}

TEST_F(SoundBrowserTest, EachButtonStepsToItsNextEntry) {
    struct Step {
        int button;
        int keys;
        int index;
    };
    // The rows run in order on the same places, so an expected index depends on the earlier rows
    // with that button.
    const Step steps[] = {
        {4, 0, 16},                // the first entry of channel 4
        {4, 0, 17},                //
        {4, kShift, 16},           // back
        {4, kCtrl, 16},            // Ctrl keeps an entry that fits
        {4, kShift | kCtrl, 119},  // back by two, round the end
        {1, 0, 40},                // the buttons keep places of their own
        {1, 0, 109},               //
        {2, kCtrl, 15},            // Ctrl on an entry that does not fit: forward
        {3, 0, 1},                 //
        {0, 0, 1},                 // button 0 takes any entry
        {0, kShift, 0},            //
        {0, kShift, 120},          //
    };
    for (const Step& step : steps) {
        EXPECT_EQ(StepSoundBrowser(step.button, step.keys), 0);
        EXPECT_EQ(GetSoundBrowserIndex(step.button), step.index) << step.button << " " << step.keys;
        // No service pass runs here to remove streams, so they are deleted after each step.
        DeleteAllSoundStreams();
    }
}

TEST_F(SoundBrowserTest, AButtonOutsideTheSixDoesNothing) {
    for (int button : {-1, 6, 100}) {
        const uint32_t anomalies = AnomalyCount;
        EXPECT_EQ(StepSoundBrowser(button, 0), 0);
        EXPECT_EQ(AnomalyCount, anomalies + 1);
        EXPECT_EQ(CountSoundStreams(), 0);
    }
    for (int button = 0; button < 5; ++button)
        EXPECT_EQ(GetSoundBrowserIndex(button), 0);
}

TEST_F(SoundBrowserTest, LoopButtonsCrossFadeAndTheLastButtonFadesAll) {
    StepSoundBrowser(2, 0);
    SoundStream* first = FindSoundStream(2);
    ASSERT_NE(first, nullptr);
    EXPECT_TRUE(first->IsPlaying());
    EXPECT_EQ(first->GetLoops(), -1);
    EXPECT_EQ(first->GetVolume(), 0);
    EXPECT_EQ(first->GetFadeRate(), 655);  // up to full over 500 ms
    AdvanceTicks(20);
    ServiceSoundStreams();
    const int32_t reached = first->GetVolume();
    // Twenty ticks have passed, but one service pass fades by at most ten: 10 * 655 = 6550.
    EXPECT_EQ(reached, 10 * 655);
    StepSoundBrowser(2, 0);
    SoundStream* second = FindSoundStream(2);
    ASSERT_NE(second, first);
    EXPECT_EQ(second->GetFadeRate(), 655);
    EXPECT_EQ(first->GetFadeTarget(), 0);
    // 500 ms at 100 ticks a second give the divisor 50000, so the rate is -6550 * 1000 / 50000 =
    // -131.
    EXPECT_EQ(first->GetFadeRate(), -reached * 1000 / 50000);

    StepSoundBrowser(4, 0);  // single sounds: untagged, full volume, once
    SoundStream* single = FindSoundStream(0);
    ASSERT_NE(single, nullptr);
    EXPECT_EQ(single->GetVolume(), kStreamVolumeMax);
    EXPECT_EQ(single->GetLoops(), 0);
    EXPECT_EQ(single->GetChannelMode(), kStreamMono);

    StepSoundBrowser(5, 0);
    // Fading all streams takes 2000 ms, so the divisor is 200000 here, and the division drops the
    // fraction.
    EXPECT_EQ(single->GetFadeRate(), -163);
    EXPECT_EQ(GetSoundBrowserIndex(4), 16);
}

}  // namespace
}  // namespace vantor
