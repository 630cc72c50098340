/*
 * Tests starting and stopping sound: which device settings give a driver, how the clock's rate
 * follows, and what the shutdown does with streams that still play. The fixture leaves the driver
 * unstarted, so the tests call SoundInit or StartSoundDriver themselves. The shutdown tests let
 * time move on with each clock read, because SoundShutdown loops until the fades end or its
 * deadline passes.
 */
#include "media/sound/sound_startup.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "base/clock.hpp"
#include "base/guard.hpp"
#include "base/memory.hpp"
#include "base/options.hpp"
#include "media/movie/movie_driver.hpp"
#include "media/sound/sound_streams.hpp"
#include "media/sound/sound_test_support.hpp"

namespace vantor {
namespace {

class SoundStartupTest : public SoundTest {
  protected:
    SoundStartupTest() { start_driver_ = false; }
};

TEST_F(SoundStartupTest, TheDeviceSettingDecidesAndTheClockRunsAtHundredEither) {
    struct Case {
        int device;
        int result;
        int driver;
    };
    // Setting 0 opens no device but still starts the tick, hence the rate of 100 in all three
    // cases. Each pass must leave the clock at 18 again, which the next one checks first.
    for (const Case c : {Case{0, 1, -1}, Case{-1, 0, 0}, Case{3, 0, 0}}) {
        SetOption(kOptDigiDeviceId, c.device);
        EXPECT_EQ(GetTickRate(), 18u);
        EXPECT_EQ(SoundInit(), c.result) << c.device;
        EXPECT_EQ(GetSoundDriver(), c.driver) << c.device;
        EXPECT_EQ(GetMovieSoundDriver(), c.driver) << c.device;
        EXPECT_EQ(GetTickRate(), 100u) << c.device;
        EXPECT_EQ(NewSoundStream() != nullptr, c.result == 0) << c.device;
        EXPECT_EQ(SoundShutdown(), 0);
        EXPECT_EQ(GetTickRate(), 18u);
        EXPECT_EQ(GetSoundDriver(), -1);
        EXPECT_EQ(CountSoundStreams(), 0);
    }
}

TEST_F(SoundStartupTest, TheSettingsAreTheOptionsOfTheConfigurationFile) {
    // DigiDma is given something that is not a number and is expected to stay at its default of
    // -1.
    const char text[] = "DigiPort=0x220\r\nDigiIrq=7\r\nDigiDma=x\r\nDigiDeviceID=5\r\n";
    ParseConfigText(text, std::strlen(text));
    EXPECT_EQ(ReadSoundConfig(), 0);
    const DigitalSettings& settings = GetDigitalSettings();
    EXPECT_EQ(settings.deviceId, 5);
    EXPECT_EQ(settings.port, 0x220);
    EXPECT_EQ(settings.irq, 7);
    EXPECT_EQ(settings.dma, -1);
    // Without the key the pan is not mirrored.
    EXPECT_EQ(settings.stereoReverse, 0);
}

TEST_F(SoundStartupTest, WithoutAnAudioSystemTheClockStaysOnBiosTicks) {
    platform::UseNullAudioDevice(false);
    const char* old = std::getenv("SDL_AUDIODRIVER");
    // Copied, because setenv may invalidate the pointer that getenv returned.
    const std::string saved = old != nullptr ? old : "";
    setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
    testing::internal::CaptureStdout();
    EXPECT_EQ(StartSoundDriver(), 1);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "No Sound Drivers Found ... ");
    // The failed start returns before it switches the tick rate.
    EXPECT_EQ(GetTickRate(), 18u);
    EXPECT_EQ(SoundInit(), 1);
    EXPECT_EQ(GetTickRate(), 18u);
    if (old != nullptr) {
        setenv("SDL_AUDIODRIVER", saved.c_str(), 1);
    } else {
        unsetenv("SDL_AUDIODRIVER");
    }
}

TEST_F(SoundStartupTest, TheStopWaitsForTheFadeOut) {
    ASSERT_EQ(SoundInit(), 0);
    WriteFile("HUM.SCP", std::vector<uint8_t>(1000, 0));
    ASSERT_NE(PlaySound("HUM", kStreamStereo, -1, kStreamVolumeMax), nullptr);
    // At 20 ms for each clock read, three seconds allow about 150 reads. The fade moves at most
    // ten ticks per pass and so needs some twenty passes, which fit.
    g_sound_test_nanos_per_read = 20'000'000ull;
    const uint32_t anomalies = AnomalyCount;
    EXPECT_EQ(SoundShutdown(), 0);
    EXPECT_EQ(AnomalyCount, anomalies);
    EXPECT_EQ(CountSoundStreams(), 0);
}

TEST_F(SoundStartupTest, AStreamThatOutlivesTheWaitIsDeleted) {
    ASSERT_EQ(SoundInit(), 0);
    // Taken before the stream exists, so the same number after the shutdown shows that its block
    // was freed.
    const int blocks = AllocationTableUsed();
    WriteFile("HUM.SCP", std::vector<uint8_t>(1000, 0));
    ASSERT_NE(PlaySound("HUM", kStreamStereo, -1, kStreamVolumeMax), nullptr);
    // Time runs so fast that three seconds pass before the fade is done.
    g_sound_test_nanos_per_read = 500'000'000ull;
    const uint32_t anomalies = AnomalyCount;
    EXPECT_EQ(SoundShutdown(), 0);
    // The missed deadline is counted, and deleting a stream that is still audible with its file
    // open counts too.
    EXPECT_GE(AnomalyCount, anomalies + 1);
    EXPECT_EQ(CountSoundStreams(), 0);
    EXPECT_EQ(AllocationTableUsed(), blocks);
    g_sound_test_nanos_per_read = 0;
    // A later start begins clean.
    ASSERT_EQ(SoundInit(), 0);
    EXPECT_NE(PlaySound("HUM", kStreamStereo, -1, kStreamVolumeMax), nullptr);
    EXPECT_EQ(CountSoundStreams(), 1);
}

}  // namespace
}  // namespace vantor
