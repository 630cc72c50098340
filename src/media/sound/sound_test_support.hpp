// Test fixture for the sound streams: a fresh working directory for the
// sound files, the null audio device, a hand-driven clock (the null device
// mixes only what a test asks for), the default options and frame hooks
// whose screen state and busy-frame count a test sets. Header-only, for the
// unit tests.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "base/clock.hpp"
#include "base/frame_hooks.hpp"
#include "base/options.hpp"
#include "media/sound/sound_startup.hpp"
#include "media/sound/sound_streams.hpp"
#include "platform/audio.hpp"
#include "platform/clock.hpp"
#include "platform/test_directory_support.hpp"

namespace vantor {

inline uint64_t g_sound_test_nanos = 0;
inline uint64_t g_sound_test_nanos_per_read = 0;
inline uint64_t SoundTestNanos() {
    g_sound_test_nanos += g_sound_test_nanos_per_read;
    return g_sound_test_nanos;
}

class SoundTestHooks : public FrameHooks {
  public:
    int ScreenState() override { return state; }
    int BusyFrameCount() override { return busy; }
    void ResetBusyFrameCount() override { busy = 0; }
    int state = 4;
    int busy = 0;
};

// The sound side of a test: hand-driven clock, default options, the hooks,
// the null device and (unless told otherwise) the sound start-up. Used by
// SoundTest and by fixtures that bring their own working directory.
class SoundTestSession {
  public:
    void Begin(FrameHooks* hooks, bool start_driver) {
        g_sound_test_nanos = 7'000'000'000ull;
        g_sound_test_nanos_per_read = 0;
        platform::SetClockSource(SoundTestNanos);
        ResetGameClock();
        ResetOptions();
        SetFrameHooks(hooks);
        platform::UseNullAudioDevice(true);
        if (start_driver) {
            ASSERT_EQ(SoundInit(), 0);
        }
    }
    void End() {
        DeleteAllSoundStreams();
        SoundShutdown();
        platform::UseNullAudioDevice(false);
        SetFrameHooks(nullptr);
        ResetOptions();
        ResetGameClock();
        platform::SetClockSource(nullptr);
    }

    // The sound tick (and the clock) moves on by n hundredths of a second.
    static void AdvanceTicks(uint32_t n) { g_sound_test_nanos += uint64_t{n} * 10'000'000ull; }

    static void WriteFile(const std::string& name, const std::vector<uint8_t>& bytes) {
        std::ofstream out(name, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(bytes.data()),
                  static_cast<std::streamsize>(bytes.size()));
    }

    // Mixes frames on the null device: left, right, ...
    static std::vector<int16_t> Mix(uint32_t frames) {
        std::vector<int16_t> out(2 * static_cast<size_t>(frames));
        EXPECT_TRUE(platform::MixNullAudio(out.data(), frames));
        return out;
    }
    // The left channel only.
    static std::vector<int16_t> MixLeft(uint32_t frames) {
        const std::vector<int16_t> both = Mix(frames);
        std::vector<int16_t> left;
        for (size_t i = 0; i < both.size(); i += 2)
            left.push_back(both[i]);
        return left;
    }
};

class SoundTest : public ::testing::Test, public SoundTestSession {
  protected:
    void SetUp() override {
        dir_.emplace("vantor_sound_");
        Begin(&hooks_, start_driver_);
    }
    void TearDown() override {
        End();
        dir_.reset();
    }

    bool start_driver_ = true;
    SoundTestHooks hooks_;
    std::optional<TestDirectory> dir_;
};

}  // namespace vantor
