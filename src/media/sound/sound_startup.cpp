#include "media/sound/sound_startup.hpp"

#include "base/clock.hpp"
#include "base/guard.hpp"
#include "base/options.hpp"
#include "media/movie/movie_driver.hpp"
#include "media/sound/sound_streams.hpp"
#include "platform/audio.hpp"
#include "platform/clock.hpp"
#include "platform/console.hpp"

namespace vantor {
namespace {

constexpr uint32_t kSoundTickRate = 100;
constexpr uint32_t kShutdownWaitSeconds = 3;
constexpr uint32_t kShutdownPassSleepMs = 10;

DigitalSettings g_settings;
int g_driver = -1;
bool g_audio_system = false;
bool g_tick_running = false;

}  // namespace

const DigitalSettings& GetDigitalSettings() {
    return g_settings;
}

int GetSoundDriver() {
    return g_driver;
}

int ReadSoundConfig() {
    // One parser reads "vantor.cfg": these are the options the "Options" row
    // read, each at its default when the file did not name it.
    g_settings.deviceId = GetOption(kOptDigiDeviceId);
    g_settings.port = GetOption(kOptDigiPort);
    g_settings.irq = GetOption(kOptDigiIrq);
    g_settings.dma = GetOption(kOptDigiDma);
    g_settings.stereoReverse = GetOption(kOptStereoReverse);
    return 0;
}

int StartSoundDriver() {
    if (!platform::StartAudioSystem()) {
        platform::ConsoleWrite("No Sound Drivers Found ... ");
        return 1;
    }
    g_audio_system = true;
    if (g_settings.deviceId == 0) {
        CountAnomaly();
        g_driver = -1;
    } else if (platform::OpenAudioDevice()) {
        g_driver = 0;
    } else {
        CountAnomaly();
        g_driver = -1;
    }
    // The sound tick becomes the game clock, continuing from the value it
    // had: the switch brings the clock up to date and restarts its
    // accumulation on the new source.
    SetTimerTickRate(kSoundTickRate);
    g_tick_running = true;
    return 0;
}

int StopSoundDriver() {
    if (g_tick_running) {
        SetTimerTickRate(0);
        g_tick_running = false;
    }
    if (g_driver != -1) {
        platform::CloseAudioDevice();
        g_driver = -1;
    }
    if (g_audio_system) {
        platform::StopAudioSystem();
        g_audio_system = false;
    }
    return 0;
}

int SoundInit() {
    g_driver = -1;
    g_settings.deviceId = 0;
    if (ReadSoundConfig() != 0) CountAnomaly();
    if (StartSoundDriver() != 0) CountAnomaly();
    SetMovieSoundDriver(g_driver);
    return g_driver == -1 ? 1 : 0;
}

int SoundShutdown() {
    FadeOutAllStreams();
    const uint32_t deadline = GetBiosTicks() + kShutdownWaitSeconds * GetBiosTickRate();
    while (CountSoundStreams() > 0) {
        if (static_cast<int32_t>(GetBiosTicks() - deadline) >= 0) {
            CountAnomaly(static_cast<uint32_t>(CountSoundStreams()));
            break;
        }
        ServiceSoundStreams();
        if (CountSoundStreams() > 0) platform::SleepMillis(kShutdownPassSleepMs);
    }
    const int result = StopSoundDriver();
    // With the device closed nothing reads their buffers: what outlived the
    // wait is deleted, so a later start begins clean.
    DeleteAllSoundStreams();
    SetMovieSoundDriver(-1);
    if (result != 0) CountAnomaly();
    return result;
}

}  // namespace vantor
