/*
 * Checks the delta decoder and the sound streams by writing tiny code files, playing them and
 * comparing the exact samples, buffer lengths, volumes and return codes. On the null device
 * nothing moves by itself: Mix plays frames, AdvanceTicks moves the clock, and Service takes
 * events, refills buffers and deletes streams. The natural end of a stream therefore shows in
 * CountSoundStreams only after a Mix past its last sample and then a Service, which may leave the
 * test's pointer dangling. Some refusals show only as a rise in AnomalyCount. The last fixture
 * uses real time and a device thread instead.
 */
#include "media/sound/sound_streams.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <numeric>
#include <optional>
#include <vector>

#include "base/guard.hpp"
#include "base/options.hpp"
#include "media/sound/sound_codec.hpp"
#include "media/sound/sound_test_support.hpp"
#include "platform/test_directory_support.hpp"

namespace vantor {
namespace {

// Code byte 1 adds 1: a file of n ones decodes to 1, 2, ..., n.
std::vector<uint8_t> Ones(size_t n) {
    return std::vector<uint8_t>(n, 1);
}

// The samples a mono file of Ones(n) must decode to. They are 16-bit, so n has to stay at or below
// 32767.
std::vector<int16_t> Ramp(int n) {
    std::vector<int16_t> ramp(static_cast<size_t>(n));
    std::iota(ramp.begin(), ramp.end(), int16_t{1});
    return ramp;
}

// Builds the expected output of a looped sound: the part played the given number of times, then
// the given number of zero samples for the time after its end.
std::vector<int16_t> Repeat(const std::vector<int16_t>& part, int times, size_t silence) {
    std::vector<int16_t> all;
    for (int i = 0; i < times; ++i)
        all.insert(all.end(), part.begin(), part.end());
    all.insert(all.end(), silence, 0);
    return all;
}

// Takes the mixer's events and runs the service pass.
void Service() {
    ServiceSoundStreams();
}

// Channel mode and loops are set before Open because Open picks the extension from the mode and
// already fills the ring, using up loops as it rewinds. The checks are EXPECT, since ASSERT cannot
// be used in a function that returns a value; callers test for null themselves.
SoundStream* OpenStarted(const char* name, int mode, int32_t loops) {
    SoundStream* stream = NewSoundStream();
    EXPECT_NE(stream, nullptr);
    if (stream == nullptr) return nullptr;
    stream->SetChannelMode(mode);
    stream->SetLoops(loops);
    EXPECT_EQ(stream->Open(name), 0);
    EXPECT_EQ(stream->Start(), 0);
    return stream;
}

TEST(SoundCodecTest, TheDeltaTable) {
    const auto& table = SoundDeltaTable();
    EXPECT_EQ(table[0], 0);
    EXPECT_EQ(table[43], 43);
    EXPECT_EQ(table[44], 47);
    EXPECT_EQ(table[127], 65535);
    EXPECT_EQ(table[128], 1);
    EXPECT_EQ(table[129], 1);
    EXPECT_EQ(table[130], 5481);
    EXPECT_EQ(table[255], 65535);
    // Codes 129 to 255 mirror 127 to 1 with the sign reversed, modulo 65536: table[129] +
    // table[127] = 1 + 65535, which wraps to 0. Code 128 would be its own mirror and holds 1, so
    // it stays outside the loop.
    for (int i = 129; i < 256; ++i)
        EXPECT_EQ(static_cast<uint16_t>(table[i] + table[256 - i]), 0) << i;
}

TEST(SoundCodecTest, SumsWrapAndStereoKeepsTwoRunningSamples) {
    const uint8_t codes[] = {127, 127, 1, 120};  // -1, -1, +1, +35563 (wraps)
    int16_t out[4];
    int16_t left = 0, right = 0;
    DecodeSoundDeltas(codes, 4, out, true, &left, &right);
    EXPECT_EQ(out[0], -1);
    EXPECT_EQ(out[1], -1);
    EXPECT_EQ(out[2], 0);
    // The right channel stands at -1, so the sum is 35562, which wraps to -29974 in 16 bits. The
    // left channel has gone -1, then 0, untouched by the right channel's codes.
    EXPECT_EQ(out[3], static_cast<int16_t>(-1 + 35563 - 65536));
    EXPECT_EQ(left, 0);
    EXPECT_EQ(right, out[3]);
}

class SoundStreamTest : public SoundTest {};

// Every pass must begin at 1 again; a running sample carried over the rewind would make the second
// pass start at 11.
TEST_F(SoundStreamTest, LoopsReplayTheFileEachTimeFromRunningSampleZero) {
    WriteFile("RAMP.MCP", Ones(10));
    struct Case {
        int32_t loops;
        int plays;
        bool file_stays_open;
    };
    for (const Case c : {Case{0, 1, false}, Case{2, 3, false}, Case{-1, 6, true}}) {
        SoundStream* stream = OpenStarted("RAMP", kStreamMono, c.loops);
        ASSERT_NE(stream, nullptr);
        // With 0 or 2 further plays, all passes fit in the six buffers, so the file is read out
        // and closed before any mixing. An endless loop fills all six and keeps the file for the
        // next refill.
        EXPECT_EQ(stream->HasOpenFile(), c.file_stays_open) << c.loops;
        // Each pass of ten bytes fills a buffer of its own.
        EXPECT_EQ(MixLeft(70), Repeat(Ramp(10), c.plays, 70 - 10 * c.plays)) << c.loops;
        Service();
        if (c.loops == -1) {
            ASSERT_EQ(CountSoundStreams(), 1);
            EXPECT_TRUE(stream->IsPlaying());
            // The endless stream ran dry after six passes, 60 of the 70 frames. The service pass
            // has refilled it, so it resumes with a whole ramp.
            EXPECT_EQ(MixLeft(10), Ramp(10));
            EXPECT_TRUE(stream->HasOpenFile());
            stream->Stop();
            // Mixing one frame after Stop lets the mixer drop the sample, so that the next service
            // pass can delete the stream.
            Mix(1);
            Service();
        }
        // Ended streams go with the service pass that learns of the end.
        EXPECT_EQ(CountSoundStreams(), 0) << c.loops;
    }
}

// One buffer takes 0x4000 code bytes and each becomes a 16-bit sample: the first buffer is full at
// 0x8000 bytes and the one code left over gives 2 bytes in the second.
TEST_F(SoundStreamTest, AFileOf4001HexBytesFillsTwoBuffers) {
    WriteFile("LONG.MCP", Ones(0x4001));
    SoundStream* stream = NewSoundStream();
    ASSERT_NE(stream, nullptr);
    ASSERT_EQ(stream->Open("LONG"), 0);
    EXPECT_EQ(stream->Descriptor(0).length, 0x8000u);
    EXPECT_EQ(stream->Descriptor(1).length, 2u);
    EXPECT_EQ(stream->Descriptor(2).length, 0u);
    EXPECT_EQ(stream->GetFillIndex(), 2);
    EXPECT_FALSE(stream->HasOpenFile());
    // The second buffer continues the running sample.
    int16_t last;
    std::memcpy(&last, stream->Descriptor(1).buffer, 2);
    // 0x4000 from the first buffer plus 1. A running sample reset between buffers would give 1
    // here.
    EXPECT_EQ(last, 0x4001);
}

TEST_F(SoundStreamTest, AStereoFileKeepsWholePairsAndDropsAnOddLastByte) {
    // Left adds 1, right takes 1 away; the fifth byte has no partner.
    WriteFile("PAIRS.SCP", {1, 127, 1, 127, 1});
    WriteFile("EVEN.SCP", {1, 127, 1, 127});
    uint32_t anomalies = AnomalyCount;
    ASSERT_NE(OpenStarted("EVEN", kStreamStereo, 1), nullptr);
    // What opening and starting a well-formed stereo file adds to the count by itself, so that the
    // odd byte's share can be told apart below.
    const uint32_t even_anomalies = AnomalyCount - anomalies;
    // Two passes of two frames, then one frame past the end. Without this the first stream would
    // still sound in the mix compared below.
    Mix(5);
    anomalies = AnomalyCount;
    ASSERT_NE(OpenStarted("PAIRS", kStreamStereo, 1), nullptr);
    EXPECT_EQ(AnomalyCount - anomalies, even_anomalies + 2);  // one per pass
    EXPECT_EQ(Mix(5), (std::vector<int16_t>{1, -1, 2, -2, 1, -1, 2, -2, 0, 0}));
}

TEST_F(SoundStreamTest, AnUnderrunWaitsInsteadOfEndingTheStream) {
    // Nine buffers' worth: the ring holds six, the rest comes by service.
    WriteFile("LONG.MCP", std::vector<uint8_t>(9 * 0x4000, 0));
    SoundStream* stream = OpenStarted("LONG", kStreamMono, 0);
    ASSERT_NE(stream, nullptr);
    Mix(7 * 0x4000);  // the six buffers play out, then silence
    EXPECT_TRUE(stream->IsPlaying());
    Service();
    EXPECT_TRUE(stream->IsPlaying());
    // The pass has read the last three of the nine buffers' worth, and with no loops left the file
    // is closed.
    EXPECT_FALSE(stream->HasOpenFile());
    // The extra frame carries the mixer past the last sample, so the end event is there for the
    // service pass to take.
    Mix(3 * 0x4000 + 1);
    Service();
    EXPECT_EQ(CountSoundStreams(), 0);
}

// The rate is volume per tick, truncated: 2000 ms are 200 ticks and -32767 / 200 gives -163. After
// 13 counted ticks the volume is 32767 - 2119 = 30648.
TEST_F(SoundStreamTest, FadesStepByTheTickAndAFadeToZeroEndsTheStream) {
    WriteFile("HUM.MCP", Ones(100));
    SoundStream* stream = OpenStarted("HUM", kStreamMono, -1);
    ASSERT_NE(stream, nullptr);
    ASSERT_EQ(stream->FadeTo(0, 2000), 0);
    EXPECT_EQ(stream->GetFadeRate(), -163);
    AdvanceTicks(3);
    Service();
    EXPECT_EQ(stream->GetVolume(), 0x7FFF - 3 * 163);
    AdvanceTicks(50);  // a late pass steps at most ten ticks
    Service();
    EXPECT_EQ(stream->GetVolume(), 0x7FFF - 13 * 163);
    // Each round takes off 10 * 163 = 1630, so 30648 is gone in 19 rounds. The limit of 30 makes a
    // fade that does not end fail the test instead of hanging it.
    for (int i = 0; i < 30 && stream->IsPlaying(); ++i) {
        AdvanceTicks(10);
        Service();
    }
    EXPECT_FALSE(stream->IsPlaying());
    EXPECT_EQ(stream->GetVolume(), 0);
    EXPECT_EQ(stream->GetFadeRate(), 0);
    Mix(1);
    Service();
    EXPECT_EQ(CountSoundStreams(), 0);
}

// The cases run in order on one stream, each starting from the volume the last one left. In the
// second, 0x7FC0 - 0x7FFF is -63, and over 100 ticks that truncates to a rate of 0, which could
// not reach the target by steps.
TEST_F(SoundStreamTest, FadesThatNeedNoSteps) {
    WriteFile("HUM.MCP", Ones(100));
    SoundStream* stream = OpenStarted("HUM", kStreamMono, -1);
    ASSERT_NE(stream, nullptr);
    struct Case {
        int32_t target;
        int32_t ms;
        int32_t volume_after;
        bool playing_after;
    };
    const Case cases[] = {
        {0x7FFF, 1000, 0x7FFF, true},  // the current volume: nothing changes
        {0x7FC0, 1000, 0x7FC0, true},  // the rate truncates to 0: at once
        {0x1000, 0, 0x1000, true},     // no time: at once
        {0, 0, 0, false},              // at once to silence: the sound ends
    };
    for (const Case& c : cases) {
        EXPECT_EQ(stream->FadeTo(c.target, c.ms), 0);
        EXPECT_EQ(stream->GetFadeRate(), 0) << c.target;
        EXPECT_EQ(stream->GetVolume(), c.volume_after) << c.target;
        EXPECT_EQ(stream->IsPlaying(), c.playing_after) << c.target;
    }
}

// The fade target 0 equals the current volume, yet the call must still cancel the rise and stop
// the stream; otherwise the sound would grow louder after everything was told to fade out.
TEST_F(SoundStreamTest, AFadeOutEndsAFadeUpThatHasNotBegun) {
    WriteFile("HUM.MCP", Ones(100));
    SoundStream* stream = PlaySound("HUM", kStreamMono, -1, 0);
    ASSERT_NE(stream, nullptr);
    EXPECT_EQ(stream->GetFadeRate(), 327);
    FadeOutAllStreams();  // in the same tick: the volume is still 0
    EXPECT_EQ(stream->GetFadeRate(), 0);
    EXPECT_FALSE(stream->IsPlaying());
    Mix(1);
    Service();
    EXPECT_EQ(CountSoundStreams(), 0);
}

TEST_F(SoundStreamTest, TheNinthStreamIsRefused) {
    for (int i = 0; i < kMaxSoundStreams; ++i)
        ASSERT_NE(NewSoundStream(), nullptr) << i;
    const uint32_t anomalies = AnomalyCount;
    EXPECT_EQ(NewSoundStream(), nullptr);
    EXPECT_EQ(AnomalyCount, anomalies + 1);
    EXPECT_EQ(CountSoundStreams(), kMaxSoundStreams);
    // Streams that never started go with the next service pass.
    Service();
    EXPECT_EQ(CountSoundStreams(), 0);
}

// The limit lies between the two values: 5 busy frames still allow a stream, 6 do not.
TEST_F(SoundStreamTest, ABusyMachineGetsNoNewStreams) {
    hooks_.busy = 6;
    EXPECT_EQ(NewSoundStream(), nullptr);
    hooks_.busy = 5;
    EXPECT_NE(NewSoundStream(), nullptr);
}

// State 4 is the map screen, the one state where option 1 gives sound. Option 3 is outside the
// range 0 to 2: it counts as off and raises one anomaly.
TEST_F(SoundStreamTest, SoundIsEnabledByTheOptionAndTheScreen) {
    struct Case {
        int option;
        int state;
        bool enabled;
        uint32_t anomalies;
    };
    const Case cases[] = {
        {0, 4, false, 0}, {1, 4, true, 0}, {1, 2, false, 0},
        {2, 2, true, 0},  {2, 5, true, 0}, {3, 4, false, 1},
    };
    for (const Case& c : cases) {
        SetOption(kOptSound, c.option);
        hooks_.state = c.state;
        const uint32_t anomalies = AnomalyCount;
        EXPECT_EQ(IsSoundEnabled(), c.enabled) << c.option << " " << c.state;
        EXPECT_EQ(AnomalyCount, anomalies + c.anomalies);
        SoundStream* stream = NewSoundStream();
        EXPECT_EQ(stream != nullptr, c.enabled);
        // Deletes the stream that was created but not started, so the cases do not pile up towards
        // the limit of eight.
        Service();
    }
}

// Setting the option acts on the streams at once, without a service pass. Option 1 leaves them
// alone because the hooks report the map screen by default; option 0 starts the 2,000 ms fade on
// both.
TEST_F(SoundStreamTest, TurningSoundOffFadesEveryStreamOut) {
    WriteFile("HUM.MCP", Ones(100));
    SoundStream* first = OpenStarted("HUM", kStreamMono, -1);
    SoundStream* second = OpenStarted("HUM", kStreamMono, -1);
    SetOption(kOptSound, 1);  // still enabled on the map
    EXPECT_EQ(first->GetFadeRate(), 0);
    SetOption(kOptSound, 0);
    EXPECT_EQ(first->GetFadeRate(), -163);
    EXPECT_EQ(second->GetFadeRate(), -163);
}

TEST_F(SoundStreamTest, PanIsMirroredWithStereoReverseAndRefusedForStereo) {
    WriteFile("HUM.MCP", std::vector<uint8_t>(100, 0));
    WriteFile("HUM.SCP", std::vector<uint8_t>(100, 0));
    SoundStream* mono = OpenStarted("HUM", kStreamMono, 0);
    EXPECT_EQ(mono->SetPan(0x4000), 0);
    EXPECT_EQ(mono->Descriptor(0).pan, 0x4000);
    EXPECT_NE(mono->Descriptor(0).flags & kDescriptorPanSet, 0u);

    SetOption(kOptStereoReverse, 1);
    ReadSoundConfig();
    EXPECT_EQ(mono->SetPan(0x4000), 0);
    // Mirrored around the centre: 0x10000 - 0x4000 = 0xC000.
    EXPECT_EQ(mono->Descriptor(0).pan, 0xC000);

    SoundStream* stereo = OpenStarted("HUM", kStreamStereo, 0);
    const uint32_t anomalies = AnomalyCount;
    // The refusal still returns 0. It shows only in the anomaly count and in the descriptor, whose
    // pan and flag stay as they were.
    EXPECT_EQ(stereo->SetPan(0x4000), 0);
    EXPECT_EQ(AnomalyCount, anomalies + 1);
    EXPECT_EQ(stereo->Descriptor(0).pan, kStreamPanCentre);
    EXPECT_EQ(stereo->Descriptor(0).flags & kDescriptorPanSet, 0u);
}

// Pan 0 puts the sound wholly on the left. The code 120 adds 35563, which wraps to -29973, and the
// zero codes hold that level, so later changes in the output come from pitch and volume alone.
TEST_F(SoundStreamTest, PanAndPitchReachThePlayingSample) {
    WriteFile("STEP.MCP", {120, 0, 0, 0, 0, 0, 0, 0});  // 35563: -29973 and held
    SoundStream* stream = OpenStarted("STEP", kStreamMono, 0);
    ASSERT_EQ(stream->SetPan(0), 0);
    EXPECT_EQ(Mix(1), (std::vector<int16_t>{-29973, 0}));
    ASSERT_EQ(stream->SetPitch(0x20000), 0);
    ASSERT_EQ(stream->SetVolume(0x4000), 0);
    // Frames 1, 3, 5 and 7 at half volume, then the end.
    EXPECT_EQ(Mix(5), (std::vector<int16_t>{-14987, 0, -14987, 0, -14987, 0, -14987, 0, 0, 0}));
}

TEST_F(SoundStreamTest, StartAndStopCodes) {
    WriteFile("HUM.MCP", Ones(10));
    SoundStream* stream = NewSoundStream();
    EXPECT_EQ(stream->Start(), 3);  // nothing buffered
    EXPECT_EQ(stream->Stop(), 1);   // not playing
    EXPECT_EQ(stream->Open("MISSING"), 1);
    // An endless loop keeps the file open after the ring is filled. With no loops, ten bytes would
    // be read out and the file closed, and the second Open below would not find one open.
    stream->SetLoops(-1);
    EXPECT_EQ(stream->Open("HUM"), 0);
    EXPECT_EQ(stream->Open("HUM"), 1);  // one file at a time
    EXPECT_EQ(stream->Start(), 0);
    EXPECT_EQ(stream->Start(), 1);  // already playing
    EXPECT_EQ(stream->Stop(), 0);
    EXPECT_FALSE(stream->IsPlaying());
}

// Rewinding an empty file yields no bytes, so endless loops must not keep Open trying. Open
// succeeds, closes the file and leaves the ring empty, which Start reports as 3.
TEST_F(SoundStreamTest, AnEmptyFileDoesNotLoopForEver) {
    WriteFile("EMPTY.MCP", {});
    SoundStream* stream = NewSoundStream();
    stream->SetLoops(-1);
    EXPECT_EQ(stream->Open("EMPTY"), 0);
    EXPECT_FALSE(stream->HasOpenFile());
    EXPECT_EQ(stream->Start(), 3);
}

TEST_F(SoundStreamTest, PlaySoundFromSilenceFadesUp) {
    WriteFile("HUM.SCP", Ones(100));
    SoundStream* stream = PlaySound("HUM", kStreamStereo, 0, 0);
    ASSERT_NE(stream, nullptr);
    EXPECT_TRUE(stream->IsPlaying());
    // Full volume over 1,000 ms is 32767 / 100 ticks, truncated to 327.
    EXPECT_EQ(stream->GetFadeRate(), 327);
    EXPECT_EQ(FindSoundStream(0), stream);
    stream->SetTag(0x1301);
    EXPECT_EQ(FindSoundStream(0x1301), stream);
    EXPECT_EQ(FindSoundStream(0x1302), nullptr);
}

TEST_F(SoundStreamTest, PlaySoundLoopsAShortFile) {
    WriteFile("CLICK.SCP", Ones(20));
    SoundStream* stream = PlaySound("CLICK", kStreamStereo, -1, kStreamVolumeMax);
    ASSERT_NE(stream, nullptr);
    EXPECT_TRUE(stream->HasOpenFile());
    // A pass does not share its buffer with the next: 20 codes give 40 bytes, and the ring holds
    // six such short buffers.
    EXPECT_EQ(stream->Descriptor(5).length, 40u);  // the sixth pass
}

// The list is searched from its head, where new streams go in. No service pass may run here, as it
// would delete both streams, which are not playing.
TEST_F(SoundStreamTest, FindsTheNewestStreamOfATag) {
    SoundStream* older = NewSoundStream();
    SoundStream* newer = NewSoundStream();
    older->SetTag(7);
    newer->SetTag(7);
    EXPECT_EQ(FindSoundStream(7), newer);
    EXPECT_EQ(CountSoundStreams(), 2);
}

class SoundStreamWithoutDriverTest : public SoundTest {
  protected:
    // The flag is set in the constructor because the base fixture's SetUp, which runs afterwards,
    // reads it to decide on the sound start-up.
    SoundStreamWithoutDriverTest() { start_driver_ = false; }
};

TEST_F(SoundStreamWithoutDriverTest, EveryOperationRefuses) {
    EXPECT_EQ(NewSoundStream(), nullptr);
    EXPECT_EQ(PlaySound("HUM", kStreamStereo, 0, 0), nullptr);
    // Made directly, since NewSoundStream gives null without a driver. It is not in the list, so
    // the service pass below does not delete it.
    SoundStream stream;
    EXPECT_EQ(stream.SetChannelMode(kStreamStereo), 1);
    EXPECT_EQ(stream.SetVolume(100), 1);
    EXPECT_EQ(stream.SetPan(100), 1);
    EXPECT_EQ(stream.SetPitch(100), 1);
    EXPECT_EQ(stream.Start(), 1);
    EXPECT_EQ(stream.Stop(), 1);
    EXPECT_EQ(ServiceSoundStreams(), 0);
}

}  // namespace
}  // namespace vantor

namespace vantor {
namespace {

// The streams on the host's device path (SDL's dummy driver): its own
// thread plays the buffers the service pass hands over and gives back.
class SoundStreamOnDeviceTest : public ::testing::Test {
  protected:
    void SetUp() override {
        dir_.emplace("vantor_sound_device_");
        // Set before SoundInit, because SDL reads the variable when its audio starts. The 1
        // replaces a value already in the environment.
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        platform::UseNullAudioDevice(false);
        ResetOptions();
        SetFrameHooks(&hooks_);
        ASSERT_EQ(SoundInit(), 0);
    }
    void TearDown() override {
        // Sound stops first, while the hooks and the directory with the sound files still exist.
        // The hooks are then unset because they are a member of this fixture and go away with it.
        SoundShutdown();
        SetFrameHooks(nullptr);
        ResetOptions();
        ResetGameClock();
        dir_.reset();
    }
    // Services the streams until none is left (at most five seconds).
    static bool ServiceUntilGone() {
        // Calling the service pass in the loop is what lets the streams end: it takes the device's
        // events and deletes. The sleep gives the device's thread time to play.
        for (int i = 0; i < 500 && CountSoundStreams() > 0; ++i) {
            ServiceSoundStreams();
            platform::SleepMillis(10);
        }
        return CountSoundStreams() == 0;
    }

    SoundTestHooks hooks_;
    std::optional<TestDirectory> dir_;
};

TEST_F(SoundStreamOnDeviceTest, StreamsPlayOutAndStopOnTheDevicesThread) {
    // 0.4 s of mono a pass, twice: more than the ring holds, so it refills.
    SoundTest::WriteFile("HUM.MCP", std::vector<uint8_t>(8820, 1));
    // Loops for ever and is longer than the ring's 6 * 0x4000 = 98304 codes, so it is still
    // playing when the test stops it.
    SoundTest::WriteFile("LONG.SCP", std::vector<uint8_t>(400000, 1));
    ASSERT_NE(PlaySound("HUM", kStreamMono, 1, kStreamVolumeMax), nullptr);
    SoundStream* long_one = PlaySound("LONG", kStreamStereo, -1, kStreamVolumeMax);
    ASSERT_NE(long_one, nullptr);
    long_one->SetTag(5);
    for (int i = 0; i < 30; ++i) {
        ServiceSoundStreams();
        platform::SleepMillis(10);
    }
    // Stopped while the device plays it: deleted once the mixer let go.
    ASSERT_NE(FindSoundStream(5), nullptr);
    FindSoundStream(5)->SetVolume(0);
    // Looked up by tag again, not through long_one, because service passes have run since it was
    // created.
    FindSoundStream(5)->Stop();
    // Waits for two different ends: the mono sound playing out by itself and the stopped one being
    // released by the device.
    EXPECT_TRUE(ServiceUntilGone());
}

}  // namespace
}  // namespace vantor
