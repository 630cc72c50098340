/*
 * Checks the mixed samples value by value and the way buffers and handles come back through
 * events. In the fixture's tests the null device has no thread, so the test thread plays both
 * sides: commands wait in their ring until Mix, PumpAudio or WaitForAudioRelease drains them, and
 * events wait until TakeEvents polls them. A handle or queue place therefore becomes free only
 * after the sequence command, mix, take events. The last test runs SDL's dummy driver instead,
 * where the device's thread mixes, so it polls with a time limit rather than counting frames.
 */
#include "platform/audio.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform/clock.hpp"

namespace vantor::platform {
namespace {

// Time reported to the clock code. SetUp resets it before each fixture test, and it moves only
// when a test adds to it.
uint64_t g_fake_nanos = 0;
uint64_t FakeNanos() {
    return g_fake_nanos;
}

// Copies in native byte order, which is also how the mixer reads 16-bit values. Each value takes
// two bytes, so the byte lengths passed to StartSample are twice the number of values.
std::vector<uint8_t> Pcm16(const std::vector<int16_t>& values) {
    std::vector<uint8_t> bytes(values.size() * 2);
    std::memcpy(bytes.data(), values.data(), bytes.size());
    return bytes;
}

// Draining has side effects: polling a played event gives back a queue place, and polling an ended
// event frees the handle. Tests call it for that even when they ignore the result.
std::vector<AudioEvent> TakeEvents() {
    std::vector<AudioEvent> events;
    AudioEvent event;
    while (PollAudioEvent(&event))
        events.push_back(event);
    return events;
}

// The null device on a clock that stands still, so only MixNullAudio mixes.
class NullAudioTest : public ::testing::Test {
  protected:
    // The clock is set before the device opens, because opening records the frames already due as
    // the null device's starting point. The null device is chosen before StartAudioSystem, which
    // would otherwise start SDL's audio.
    void SetUp() override {
        g_fake_nanos = 5'000'000'000ull;
        SetClockSource(FakeNanos);
        UseNullAudioDevice(true);
        ASSERT_TRUE(StartAudioSystem());
        ASSERT_TRUE(OpenAudioDevice());
        ASSERT_TRUE(IsNullAudioDevice());
    }
    // The null device choice is a process-wide flag that closing does not clear, so it is reset
    // here for whichever test runs next.
    void TearDown() override {
        CloseAudioDevice();
        StopAudioSystem();
        UseNullAudioDevice(false);
        SetClockSource(nullptr);
    }

    // Mixes frames and returns them as left, right pairs.
    static std::vector<int16_t> Mix(uint32_t frames) {
        // Filled with a nonzero marker, so a frame the mixer failed to write cannot pass for
        // silence.
        std::vector<int16_t> out(2 * frames, 12345);
        EXPECT_TRUE(MixNullAudio(out.data(), frames));
        return out;
    }
};

TEST_F(NullAudioTest, SettingsShapeTheOutput) {
    const std::vector<uint8_t> mono = Pcm16({1000, -2000, 30000, -32768});
    const std::vector<uint8_t> stereo = Pcm16({1000, -1000, 2000, -2000});
    const std::vector<uint8_t> bytes8 = {0x80, 0xFF, 0x00, 0x90};
    struct Case {
        const char* name;
        const std::vector<uint8_t>* data;
        SampleSettings settings;
        std::vector<int16_t> expected;  // left, right per frame
    };
    // Settings are format, volume, pan, rate. Volume 0x7FFF counts as a gain of 0x8000, so 1000
    // stays 1000 instead of becoming 999. Pan 0x4000 leaves the left side full and gives the right
    // 2 * 0x4000 of 0x10000, half: 1000 becomes 500. An 8-bit 0xFF is (255 - 128) * 256 = 32512.
    // At half rate the second output frame lies midway between 1000 and -2000, at -500. Samples
    // shorter than four output frames are followed by zeros.
    const Case cases[] = {
        {"full volume plays as it is",
         &mono,
         {kAudio16Bit, 0x7FFF, 0x8000, 0x10000},
         {1000, 1000, -2000, -2000, 30000, 30000, -32768, -32768}},
        {"half volume",
         &mono,
         {kAudio16Bit, 0x4000, 0x8000, 0x10000},
         {500, 500, -1000, -1000, 15000, 15000, -16384, -16384}},
        {"silent", &mono, {kAudio16Bit, 0, 0x8000, 0x10000}, {0, 0, 0, 0, 0, 0, 0, 0}},
        {"pan hard left",
         &mono,
         {kAudio16Bit, 0x7FFF, 0, 0x10000},
         {1000, 0, -2000, 0, 30000, 0, -32768, 0}},
        {"pan a quarter",
         &mono,
         {kAudio16Bit, 0x7FFF, 0x4000, 0x10000},
         {1000, 500, -2000, -1000, 30000, 15000, -32768, -16384}},
        {"pan hard right",
         &mono,
         {kAudio16Bit, 0x7FFF, 0x10000, 0x10000},
         {0, 1000, 0, -2000, 0, 30000, 0, -32768}},
        {"stereo keeps its sides and ignores the pan",
         &stereo,
         {kAudio16Bit | kAudioStereo, 0x7FFF, 0, 0x10000},
         {1000, -1000, 2000, -2000, 0, 0, 0, 0}},
        {"8-bit unsigned",
         &bytes8,
         {0, 0x7FFF, 0x8000, 0x10000},
         {0, 0, 32512, 32512, -32768, -32768, 4096, 4096}},
        {"8-bit stereo",
         &bytes8,
         {kAudioStereo, 0x7FFF, 0x8000, 0x10000},
         {0, 32512, -32768, 4096, 0, 0, 0, 0}},
        {"half rate interpolates",
         &mono,
         {kAudio16Bit, 0x7FFF, 0x8000, 0x8000},
         {1000, 1000, -500, -500, -2000, -2000, 14000, 14000}},
        {"double rate skips",
         &mono,
         {kAudio16Bit, 0x7FFF, 0x8000, 0x20000},
         {1000, 1000, 30000, 30000, 0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        const int handle =
            StartSample(c.data->data(), static_cast<uint32_t>(c.data->size()), c.settings);
        ASSERT_GE(handle, 0) << c.name;
        EXPECT_EQ(Mix(4), c.expected) << c.name;
        ASSERT_TRUE(StopSample(handle) != 0) << c.name;
        // StopSample only queues the command. This mix carries it out and posts the ended event,
        // and taking that event frees the handle for the next case.
        Mix(1);
        TakeEvents();
        EXPECT_FALSE(IsSampleHandleBusy(handle)) << c.name;
    }
}

TEST_F(NullAudioTest, AQueueRunDryWaitsInSilenceAndResumes) {
    const std::vector<uint8_t> first = Pcm16({100, 200});
    const std::vector<uint8_t> second = Pcm16({300, 400, 500});
    SampleSettings settings;
    const int handle = StartSample(first.data(), 4, settings);
    ASSERT_GE(handle, 0);
    // The buffer is retired as soon as its second frame is mixed. Without EndSampleAfterQueue the
    // voice stays active on an empty queue.
    EXPECT_EQ(Mix(4), (std::vector<int16_t>{100, 100, 200, 200, 0, 0, 0, 0}));
    std::vector<AudioEvent> events = TakeEvents();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].code, kAudioBufferPlayed);
    EXPECT_EQ(events[0].buffer, first.data());
    EXPECT_TRUE(IsSampleHandleBusy(handle));
    EXPECT_EQ(Mix(3), (std::vector<int16_t>(6, 0)));  // still waiting, not ended
    EXPECT_TRUE(TakeEvents().empty());

    ASSERT_TRUE(ContinueSample(handle, second.data(), 6));
    ASSERT_TRUE(EndSampleAfterQueue(handle));
    // The fourth frame matters: a voice ends only when a frame finds the queue empty, so mixing
    // just three would report the buffer played but not yet the end.
    EXPECT_EQ(Mix(4), (std::vector<int16_t>{300, 300, 400, 400, 500, 500, 0, 0}));
    events = TakeEvents();
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0].code, kAudioBufferPlayed);
    EXPECT_EQ(events[0].buffer, second.data());
    EXPECT_EQ(events[1].code, kAudioSampleEnded);
    EXPECT_EQ(events[1].handle, handle);
    EXPECT_FALSE(IsSampleHandleBusy(handle));
}

TEST_F(NullAudioTest, BuffersFollowOneAnotherWithoutAGap) {
    const std::vector<uint8_t> a = Pcm16({1, 2, 3});
    const std::vector<uint8_t> b = Pcm16({4, 5});
    const int handle = StartSample(a.data(), 6, SampleSettings{});
    ASSERT_TRUE(ContinueSample(handle, b.data(), 4));
    EXPECT_EQ(Mix(5), (std::vector<int16_t>{1, 1, 2, 2, 3, 3, 4, 4, 5, 5}));
    // The count runs on across buffers: five frames of two bytes.
    EXPECT_EQ(PlayedBytes(handle), 10u);
    // The interpolation reaches into the next buffer.
    const std::vector<uint8_t> c = Pcm16({0, 1000});
    const std::vector<uint8_t> d = Pcm16({2000});
    SampleSettings slow;
    slow.rate = 0x8000;
    const int other = StartSample(c.data(), 4, slow);
    ASSERT_TRUE(ContinueSample(other, d.data(), 2));
    // The first sample is still active but dry, so it adds only silence. At half rate the fourth
    // output frame is midway between 1000, the last value of c, and 2000 in d: 1500. Left values
    // sit at the even indices.
    const std::vector<int16_t> out = Mix(4);
    EXPECT_EQ(out[2], 500);
    EXPECT_EQ(out[4], 1000);
    EXPECT_EQ(out[6], 1500);
}

TEST_F(NullAudioTest, APartialFrameIsNotPlayed) {
    const std::vector<uint8_t> stereo = {0x10, 0x00, 0x20, 0x00, 0x30};  // one frame and a byte
    const int handle = StartSample(stereo.data(), 5, {kAudio16Bit | kAudioStereo});
    ASSERT_TRUE(EndSampleAfterQueue(handle));
    // After the first frame the position is 4, and 4 + 4 exceeds the 5 bytes, so the buffer is
    // retired with its last byte unread. The second frame finds the queue empty and ends the
    // sample.
    EXPECT_EQ(Mix(2), (std::vector<int16_t>{0x10, 0x20, 0, 0}));
    const std::vector<AudioEvent> events = TakeEvents();
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[1].code, kAudioSampleEnded);
}

TEST_F(NullAudioTest, AStoppedSampleIsNeverReadAgain) {
    std::vector<uint8_t> data = Pcm16({7, 7, 7, 7, 7, 7, 7, 7});
    const int handle = StartSample(data.data(), static_cast<uint32_t>(data.size()), {});
    Mix(2);
    const uint64_t ticket = StopSample(handle);
    ASSERT_NE(ticket, 0u);
    // On the null device this drains the commands itself, so the stop takes effect without any
    // frame being mixed.
    WaitForAudioRelease(ticket);
    std::fill(data.begin(), data.end(), 0x55);
    EXPECT_EQ(Mix(3), (std::vector<int16_t>(6, 0)));
    const std::vector<AudioEvent> events = TakeEvents();
    // A stop discards the queue without played events. The caller gets the buffer back through the
    // release ticket, and only the end is reported.
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].code, kAudioSampleEnded);
    EXPECT_FALSE(SetSampleVolume(handle, 100));
    EXPECT_EQ(StopSample(handle), 0u);
}

TEST_F(NullAudioTest, TenHandlesAndTheyMixWithoutWrapping) {
    const std::vector<uint8_t> loud = Pcm16({30000, -30000});
    std::vector<int> started;
    for (int i = 0; i < kAudioSampleHandles; ++i) {
        const int handle = StartSample(loud.data(), 4, {});
        ASSERT_GE(handle, 0);
        started.push_back(handle);
    }
    EXPECT_EQ(StartSample(loud.data(), 4, {}), -1);
    // The sums are 300000 and -300000, held in 32 bits and clamped to the 16-bit limits only when
    // written out.
    EXPECT_EQ(Mix(2), (std::vector<int16_t>{32767, 32767, -32768, -32768}));
    for (int handle : started)
        StopSample(handle);
    Mix(1);
    TakeEvents();
    EXPECT_GE(StartSample(loud.data(), 4, {}), 0);
}

TEST_F(NullAudioTest, TheQueueHoldsSixteenBuffers) {
    const std::vector<uint8_t> data = Pcm16({1});
    const int handle = StartSample(data.data(), 2, {});
    for (int i = 1; i < kAudioSampleQueue; ++i)
        EXPECT_TRUE(ContinueSample(handle, data.data(), 2)) << i;
    EXPECT_FALSE(ContinueSample(handle, data.data(), 2));
    // One frame uses up one buffer, but its place counts as taken until the played event is
    // polled, so both calls are needed before the next ContinueSample.
    Mix(1);
    TakeEvents();
    EXPECT_TRUE(ContinueSample(handle, data.data(), 2));
}

TEST_F(NullAudioTest, ChangesReachAPlayingSample) {
    const std::vector<uint8_t> data = Pcm16({1000, 1000, 1000, 1000, 1000, 1000});
    const int handle = StartSample(data.data(), 12, {});
    EXPECT_EQ(Mix(1), (std::vector<int16_t>{1000, 1000}));
    ASSERT_TRUE(SetSampleVolume(handle, 0x2000));
    ASSERT_TRUE(SetSamplePan(handle, 0));
    // 0x2000 is a quarter of full gain, so 1000 becomes 250, and pan 0 silences the right side.
    EXPECT_EQ(Mix(1), (std::vector<int16_t>{250, 0}));
    ASSERT_TRUE(SetSampleFormat(handle, kAudio16Bit | kAudioStereo));
    ASSERT_TRUE(SetSampleVolume(handle, 0x7FFF));
    // The two mono frames left the position at byte 4, from where a stereo frame now takes four
    // bytes. Pan is still 0 but does not apply to stereo.
    EXPECT_EQ(Mix(1), (std::vector<int16_t>{1000, 1000}));
    ASSERT_TRUE(SetSampleRate(handle, 0));
    // With rate 0 the position never advances: the frame at byte 8 repeats, and the played count
    // stays at 2 + 2 + 4.
    EXPECT_EQ(Mix(2), (std::vector<int16_t>{1000, 1000, 1000, 1000}));
    EXPECT_EQ(PlayedBytes(handle), 8u);
}

TEST_F(NullAudioTest, TheNullDeviceFollowsTheClock) {
    std::vector<uint8_t> data(2 * kAudioRate, 0);
    const int handle = StartSample(data.data(), static_cast<uint32_t>(data.size()), {});
    // The clock has not moved since the device opened, so nothing is mixed and the start command
    // is still waiting in its ring.
    PumpAudio();
    EXPECT_EQ(PlayedBytes(handle), 0u);
    g_fake_nanos += 500'000'000ull;  // half a second
    PumpAudio();
    // Half a second is 11025 frames of two bytes, which happens to equal the rate in number.
    EXPECT_EQ(PlayedBytes(handle), static_cast<uint64_t>(kAudioRate));
    // This brings the total to 1.1 seconds, past the one-second buffer. No end was requested, so
    // only the played event arrives.
    g_fake_nanos += 600'000'000ull;
    PumpAudio();
    const std::vector<AudioEvent> events = TakeEvents();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].code, kAudioBufferPlayed);
}

TEST_F(NullAudioTest, NothingPlaysOnAClosedDevice) {
    CloseAudioDevice();
    const std::vector<uint8_t> data = Pcm16({1});
    EXPECT_EQ(StartSample(data.data(), 2, {}), -1);
    EXPECT_FALSE(MixNullAudio(nullptr, 4));
    AudioEvent event;
    EXPECT_FALSE(PollAudioEvent(&event));
}

// The host's device path on SDL's headless driver: its own thread mixes.
TEST(SdlAudioTest, TheDeviceThreadPlaysAndHandsBuffersBack) {
    // SDL reads this variable when its audio subsystem starts, so it must be set before
    // StartAudioSystem.
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    UseNullAudioDevice(false);
    ASSERT_TRUE(StartAudioSystem());
    ASSERT_TRUE(OpenAudioDevice());
    EXPECT_FALSE(IsNullAudioDevice());
    // Each buffer holds 1100 mono frames, about 50 ms, so the four last about 200 ms, well inside
    // the polling limit of 5000 sleeps below.
    std::vector<std::vector<uint8_t>> buffers(4, std::vector<uint8_t>(2 * 1100, 0x11));
    const int handle = StartSample(buffers[0].data(), 2200, {});
    ASSERT_GE(handle, 0);
    for (size_t i = 1; i < buffers.size(); ++i)
        ASSERT_TRUE(ContinueSample(handle, buffers[i].data(), 2200));
    ASSERT_TRUE(EndSampleAfterQueue(handle));
    size_t played = 0;
    bool ended = false;
    for (int waited = 0; waited < 5000 && !ended; ++waited) {
        AudioEvent event;
        while (PollAudioEvent(&event)) {
            if (event.code == kAudioBufferPlayed) {
                EXPECT_EQ(event.buffer, buffers[played].data());
                // The buffer is the caller's again.
                std::memset(buffers[played].data(), 0, 2200);
                ++played;
            }
            if (event.code == kAudioSampleEnded) ended = true;
        }
        SleepMillis(1);
    }
    EXPECT_TRUE(ended);
    EXPECT_EQ(played, buffers.size());
    // A stop while playing: once released the buffer is ours at once.
    const int other = StartSample(buffers[0].data(), 2200, {});
    ASSERT_GE(other, 0);
    // The wait returns once the device's thread has drained the stop. If that thread stays silent
    // for about 500 sleeps, the wait drains the ring itself with the callback locked out.
    WaitForAudioRelease(StopSample(other));
    buffers[0].assign(2200, 0x22);
    CloseAudioDevice();
    StopAudioSystem();
}

}  // namespace
}  // namespace vantor::platform
