// The sound output: our own mixer of ten samples into 22,050 Hz 16-bit
// stereo, played on the host's default audio device (SDL) or mixed on demand
// by a null device whose clock is the program's clock (tests).
//
// A sample is started on one buffer and continued buffer by buffer: each
// ContinueSample queues the next buffer, which plays on without a gap. The
// caller's buffers belong to the mixer from the moment they are handed over
// until their "played" event has been taken with PollAudioEvent; the mixer
// never reads a buffer after reporting it played. When the queue runs dry the
// sample plays silence and waits for more, unless EndSampleAfterQueue said no
// more will come: then it ends. A sample's end (or its stop) is reported by a
// "sample ended" event; its handle is free again once that event was taken.
//
// Threads: every routine here is for the main thread. The mixer runs on the
// audio device's own thread; commands reach it and events come back through
// two single-producer, single-consumer rings (acquire/release, no locks), and
// the mixer neither locks nor allocates.
#pragma once

#include <cstdint>

namespace vantor::platform {

constexpr int kAudioRate = 22050;
constexpr int kAudioSampleHandles = 10;
// Buffers one sample holds at a time, the playing one included.
constexpr int kAudioSampleQueue = 16;

// Sample formats: 16-bit signed (native byte order) or 8-bit unsigned (the
// movie audio), mono or stereo (left then right).
constexpr uint32_t kAudio16Bit = 0x01;
constexpr uint32_t kAudioStereo = 0x02;

constexpr int32_t kAudioVolumeMax = 0x7FFF;  // plays the samples as they are
constexpr int32_t kAudioPanCentre = 0x8000;  // 0 left .. 0x10000 right
constexpr int32_t kAudioPanMax = 0x10000;
constexpr uint32_t kAudioRateNormal = 0x10000;  // 16.16 rate factor
constexpr uint32_t kAudioRateMax = 0x100000;    // faster factors are held at 16

struct SampleSettings {
    uint32_t format = kAudio16Bit;
    int32_t volume = kAudioVolumeMax;  // 0 .. 0x7FFF
    int32_t pan = kAudioPanCentre;     // mono samples only
    uint32_t rate = kAudioRateNormal;
};

enum AudioEventCode : int {
    kAudioBufferPlayed = 0,
    kAudioSampleEnded = 2,
};

struct AudioEvent {
    int code = 0;
    int handle = -1;
    const void* buffer = nullptr;  // the buffer played (kAudioBufferPlayed)
};

// SDL's audio system: false when it cannot start (no sound system at all).
bool StartAudioSystem();
void StopAudioSystem();

// Opens the output: the host's default device, or the null device while it
// is selected. False when no device opens. Closing stops every sample and
// returns when the mixer has let go of every buffer; events not yet taken
// are dropped.
bool OpenAudioDevice();
void CloseAudioDevice();
bool IsAudioDeviceOpen();
// True while the open device is the null device.
bool IsNullAudioDevice();

// Tests: while set, OpenAudioDevice opens the null device (and
// StartAudioSystem always succeeds).
void UseNullAudioDevice(bool on);

// Starts a sample on its first buffer: the handle 0 .. 9, or -1 when the
// device is closed, every handle is taken or the buffer is empty. A buffer's
// length is taken in whole frames; a partial frame at its end is not played.
int StartSample(const void* data, uint32_t bytes, const SampleSettings& settings);
// Queues the sample's next buffer; false when the handle does not play, its
// queue is full or the buffer is empty.
bool ContinueSample(int handle, const void* data, uint32_t bytes);
// No more buffers will come: the sample ends once its queue has played.
bool EndSampleAfterQueue(int handle);
// Stops the sample. Its buffers may still be read until the mixer has seen
// the stop: wait with WaitForAudioRelease before reusing or freeing them.
// Returns a release ticket, or 0 when the handle does not play.
uint64_t StopSample(int handle);
// Returns once the mixer has seen the command with this ticket (at once for
// 0 or with the device closed).
void WaitForAudioRelease(uint64_t ticket);

// Settings of a playing sample; false when the handle does not play. Values
// are limited to their ranges.
bool SetSampleVolume(int handle, int32_t volume);
bool SetSamplePan(int handle, int32_t pan);
bool SetSampleRate(int handle, uint32_t rate);
bool SetSampleFormat(int handle, uint32_t format);
// Bytes of the sample's buffers played so far (0 for a free handle).
uint64_t PlayedBytes(int handle);
// True from StartSample until the handle's end event has been taken.
bool IsSampleHandleBusy(int handle);

// Lets the null device catch up with the clock (it mixes the frames the
// program's clock says have passed, at most ten seconds at once); nothing for
// a real device.
void PumpAudio();
// The next event of the mixer, oldest first; false when none waits.
bool PollAudioEvent(AudioEvent* event);

// The null device: mixes frames on demand into out (left, right, ...). out
// may be null to discard them. Returns false when the null device is not
// open.
bool MixNullAudio(int16_t* out, uint32_t frames);

}  // namespace vantor::platform
