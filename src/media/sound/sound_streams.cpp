/*
 * Plays compressed sound files through the platform's mixer, with volume, pan and fades. Each
 * SoundStream has one memory block with a ring of buffers: Refill decodes the file into empty
 * ones, HandOverFilled queues them, and OnSampleEvent marks them empty once played. The streams
 * form one linked list, and a second table leads from a mixer handle to its stream. A new stream
 * must get its mode and loops, then be opened and started before the next ServiceSoundStreams,
 * which deletes streams that are not playing. That pass also drives refills and fades, so it must
 * run regularly.
 */
#include "media/sound/sound_streams.hpp"

#include <algorithm>
#include <array>
#include <cstring>
#include <new>
#include <string>

#include "base/clock.hpp"
#include "base/data_stream.hpp"
#include "base/frame_hooks.hpp"
#include "base/guard.hpp"
#include "base/memory.hpp"
#include "base/options.hpp"
#include "media/sound/sound_codec.hpp"
#include "media/sound/sound_options.hpp"
#include "media/sound/sound_startup.hpp"
#include "platform/audio.hpp"

namespace vantor {
namespace {

constexpr uint32_t kBlockTag = 0x42444E53u;  // "SNDB"
// The block: the six descriptors, then the six buffers.
constexpr size_t kDescriptorArea = 256;
static_assert(kStreamBuffers * sizeof(SampleDescriptor) <= kDescriptorArea);
constexpr size_t kBlockBytes =
    kDescriptorArea + static_cast<size_t>(kStreamBuffers) * kStreamBufferBytes;
constexpr int32_t kLeastFreeMemory = 149999;
constexpr int kBusyFramesRefused = 6;
constexpr int kMapScreenState = 4;
constexpr int32_t kFadeOutAllMs = 2000;
constexpr uint32_t kFadeTickCap = 10;
constexpr uint32_t kFormatMono = 2;
constexpr uint32_t kFormatStereo = 3;

// Head of the list, newest stream first. The list owns its streams, and each is unlinked before it
// is deleted.
SoundStream* g_streams = nullptr;
int g_stream_count = 0;
// An entry is set while its handle plays a stream and null otherwise, so a late event for a
// stopped sample finds no stream.
std::array<SoundStream*, platform::kAudioSampleHandles> g_streams_by_handle{};

bool DriverAbsent() {
    return GetSoundDriver() == -1;
}

// The four file operations of a stream: read-only, unbuffered, quiet when
// the file is missing.
DataStream* SoundFileOpen(const std::string& path, const char* mode) {
    if (std::strcmp(mode, "rb") != 0) {
        CountAnomaly();
        return nullptr;
    }
    return OpenStream(path.c_str(), "rb", 0, 1);
}

// Asks for no more than the file still holds: at position 996 of 1000 a read of 8 becomes 4, and
// at the end the result is 0 without a read.
int32_t SoundFileRead(DataStream* file, uint8_t* buffer, int32_t n) {
    const int32_t left = std::max(0, file->length - std::max(0, file->position));
    const int32_t count = std::min(n, left);
    if (count <= 0) return 0;
    return ReadStream(file, buffer, count, nullptr);
}

int32_t SoundFileSeek(DataStream* file, int32_t offset, int origin) {
    return SeekStream(file, offset, origin);
}

void SoundFileClose(DataStream* file) {
    CloseStream(file);
}

uint32_t MixerFormat(int mode) {
    return platform::kAudio16Bit | (mode == kStreamStereo ? platform::kAudioStereo : 0u);
}

int32_t ClampCounted(int32_t value, int32_t low, int32_t high) {
    if (value >= low && value <= high) return value;
    CountAnomaly();
    return std::clamp(value, low, high);
}

}  // namespace

uint32_t GetSoundTicks() {
    return GetTimerTicks();
}

// ---- one stream ----

SoundStream::SoundStream() {
    // When this fails the stream still exists, but without buffers: bufferCount is not set here,
    // and Refill and Start answer 2.
    block = static_cast<uint8_t*>(AllocMem(kBlockBytes, kBlockTag));
    if (block != nullptr) {
        LockRegion(block, kBlockBytes);
        descriptors = reinterpret_cast<SampleDescriptor*>(block);
        for (int i = 0; i < kStreamBuffers; ++i) {
            SampleDescriptor* descriptor =
                new (block + i * sizeof(SampleDescriptor)) SampleDescriptor{};
            descriptor->buffer =
                block + kDescriptorArea + static_cast<size_t>(i) * kStreamBufferBytes;
            descriptor->flags = kDescriptor16Bit;
        }
        bufferCount = kStreamBuffers;
    }
    SetChannelMode(kStreamMono);
}

SoundStream::~SoundStream() {
    if (IsPlaying()) {
        // Only the driver's stop deletes streams that still play.
        g_streams_by_handle[sampleHandle] = nullptr;
        releaseTicket = platform::StopSample(sampleHandle);
        sampleHandle = -1;
    }
    // The mixer may still be reading a buffer of a stopped sample.
    platform::WaitForAudioRelease(releaseTicket);
    // A stream should be unlinked when deleted, and either silent or read to its end. A finished
    // fade-out qualifies with its file still open, because it leaves the volume at 0.
    if ((file != nullptr && volume != 0) || linked) CountAnomaly();
    CloseFile();
    if (block == nullptr) return;
    for (int i = 0; i < kStreamBuffers; ++i)
        descriptors[i].buffer = nullptr;
    UnlockRegion(block, kBlockBytes);
    FreeMem(block);
    block = nullptr;
    descriptors = nullptr;
}

// Takes one flag at a time: a value is copied only when the flag equals a single setting, so two
// combined would mark both and copy neither.
void SoundStream::ApplyToDescriptors(uint32_t flag) {
    for (int i = 0; i < bufferCount; ++i) {
        SampleDescriptor& descriptor = descriptors[i];
        descriptor.flags |= flag;
        if (flag == kDescriptorVolumeSet) descriptor.volume = volume;
        if (flag == kDescriptorPanSet) descriptor.pan = pan;
        if (flag == kDescriptorRateSet) descriptor.rate = pitch;
    }
}

int SoundStream::SetChannelMode(int mode) {
    if (DriverAbsent()) return 1;
    if (mode != kStreamStereo && mode != kStreamMono) {
        CountAnomaly();
        return 0;
    }
    channelMode = mode;
    for (int i = 0; i < bufferCount; ++i) {
        descriptors[i].format = mode == kStreamStereo ? kFormatStereo : kFormatMono;
        if (mode == kStreamStereo) descriptors[i].flags &= ~kDescriptorPanSet;
    }
    if (IsPlaying()) platform::SetSampleFormat(sampleHandle, MixerFormat(mode));
    return 0;
}

// Counts the passes after the first: 0 plays once, 2 plays three times. Rewind uses them up.
int SoundStream::SetLoops(int32_t count) {
    // Any negative count plays for ever, as -1 does.
    loopsLeft = ClampCounted(count, -1, INT32_MAX);
    return 0;
}

int SoundStream::SetVolume(int32_t value) {
    if (DriverAbsent()) return 1;
    volume = ClampCounted(value, 0, kStreamVolumeMax);
    ApplyToDescriptors(kDescriptorVolumeSet);
    if (IsPlaying()) platform::SetSampleVolume(sampleHandle, volume);
    return 0;
}

int SoundStream::FadeTo(int32_t target, int32_t ms) {
    target = ClampCounted(target, 0, kStreamVolumeMax);
    if (target == volume) {
        // Already there: nothing changes, but a fade running elsewhere ends
        // here (a fade-out asked of a stream still at 0 must not let it
        // fade up), and silence ends the sound as a finished fade does.
        if (fadeRate != 0) {
            fadeRate = 0;
            if (target == 0 && IsPlaying()) Stop();
        }
        return 0;
    }
    if (ms < 0) {
        CountAnomaly();
        ms = 0;
    }
    fadeLastTick = GetSoundTicks();
    fadeTarget = target;
    const int64_t ticks = int64_t{ms} * GetTimerTickRate();
    // Volume units per tick: from 6550 to 0 over 500 ms at 100 ticks a second is -6550 * 1000 /
    // 50000 = -131. The division drops the fraction, so a change of 30 over the same time gives 0
    // and is made at once.
    fadeRate = ticks == 0 ? 0 : static_cast<int32_t>(int64_t{target - volume} * 1000 / ticks);
    if (fadeRate != 0) return 0;
    // Too short or too small a change to step: the target at once, and a
    // fade to silence ends the sound as a stepped one does.
    if (target == 0 && IsPlaying()) Stop();
    SetVolume(target);
    return 0;
}

int SoundStream::SetPan(int32_t value) {
    if (DriverAbsent()) return 1;
    if (channelMode == kStreamStereo) {
        CountAnomaly();
        return 0;
    }
    value = ClampCounted(value, 0, platform::kAudioPanMax);
    // Mirrored before it is stored, so 0 becomes the maximum and pan already holds the value the
    // mixer gets.
    if (GetDigitalSettings().stereoReverse != 0) value = platform::kAudioPanMax - value;
    pan = value;
    ApplyToDescriptors(kDescriptorPanSet);
    if (IsPlaying()) platform::SetSamplePan(sampleHandle, pan);
    return 0;
}

int SoundStream::SetPitch(int32_t factor) {
    if (DriverAbsent()) return 1;
    pitch = ClampCounted(factor, 0, INT32_MAX);
    ApplyToDescriptors(kDescriptorRateSet);
    if (IsPlaying()) platform::SetSampleRate(sampleHandle, static_cast<uint32_t>(pitch));
    return 0;
}

// The name comes without its ending, which the channel mode decides. Buffers are filled here so
// that Start has something to play; an empty file still opens with 0, and Start then returns 3.
int SoundStream::Open(const char* name) {
    if (file != nullptr || name == nullptr) {
        CountAnomaly();
        return 1;
    }
    const std::string path = std::string(name) + (channelMode == kStreamStereo ? ".SCP" : ".MCP");
    file = SoundFileOpen(path, "rb");
    if (file == nullptr) return 1;
    compressed = 1;
    runLeft = 0;
    runRight = 0;
    bytesSinceRewind = 0;
    Refill();
    return 0;
}

void SoundStream::CloseFile() {
    if (file == nullptr) return;
    SoundFileClose(file);
    file = nullptr;
}

int SoundStream::FillOne(SampleDescriptor& descriptor) {
    // The codes go into the buffer's upper half, so the wider samples can be written from its
    // start without a second buffer.
    uint8_t* codes = descriptor.buffer + kStreamReadBytes;
    int32_t got = SoundFileRead(file, codes, kStreamReadBytes);
    const bool stereo = channelMode == kStreamStereo;
    // A stereo buffer holds whole left-right pairs: a trailing odd byte of
    // the file is dropped, so the channels never swap.
    if (stereo && (got & 1) != 0) {
        CountAnomaly();
        --got;
    }
    if (got <= 0) return 0;
    DecodeSoundDeltas(codes, static_cast<size_t>(got),
                      reinterpret_cast<int16_t*>(descriptor.buffer), stereo, &runLeft, &runRight);
    // Each code byte becomes two sample bytes, so 100 codes make a length of 200. A length other
    // than 0 marks the buffer as filled.
    descriptor.length = static_cast<uint32_t>(2 * got);
    bytesSinceRewind += got;
    return got;
}

// Back to the file's start for another pass; false when the pass just
// played gave nothing (an empty file would loop without end).
bool SoundStream::Rewind() {
    if (loopsLeft == 0) return false;
    if (bytesSinceRewind == 0) {
        CountAnomaly();
        return false;
    }
    SoundFileSeek(file, 0, 0);
    // The first pass started from zero; keeping the last sample instead would shift the whole next
    // pass by it.
    runLeft = 0;
    runRight = 0;
    bytesSinceRewind = 0;
    if (loopsLeft != -1) --loopsLeft;
    return true;
}

// Fills empty buffers in ring order until it meets a filled one. Returns 2 without a block or
// file, 3 without a buffer and otherwise 0, also when the file ends. fillIndex moves only after a
// success, so after a rewind the same buffer is tried again.
int SoundStream::Refill() {
    if (block == nullptr || file == nullptr) {
        CountAnomaly();
        return 2;
    }
    for (;;) {
        SampleDescriptor& descriptor = descriptors[fillIndex];
        if (descriptor.length != 0) return 0;
        if (descriptor.buffer == nullptr) return 3;
        if (FillOne(descriptor) > 0) {
            fillIndex = (fillIndex + 1) % bufferCount;
            continue;
        }
        if (!Rewind()) {
            // The stream plays out what is buffered.
            CloseFile();
            return 0;
        }
    }
}

// Every filled buffer goes to the mixer at once, so a late service pass
// does not starve the sample; once the file is closed and all are handed
// over, the sample ends when they have played.
void SoundStream::HandOverFilled() {
    if (!IsPlaying()) return;
    while (queuedCount < bufferCount) {
        // The mixer holds queuedCount buffers from playIndex on: with playIndex 4 and three
        // queued, the next is 7 % 6 = 1.
        const SampleDescriptor& descriptor = descriptors[(playIndex + queuedCount) % bufferCount];
        if (descriptor.length == 0) break;
        if (!platform::ContinueSample(sampleHandle, descriptor.buffer, descriptor.length)) break;
        ++queuedCount;
    }
    // The end must wait while a filled buffer is still here, as happens when the mixer has refused
    // one.
    const bool all_handed = queuedCount == bufferCount ||
                            descriptors[(playIndex + queuedCount) % bufferCount].length == 0;
    if (file == nullptr && !endSent && all_handed) {
        endSent = platform::EndSampleAfterQueue(sampleHandle);
    }
}

// Returns 1 without a driver, when already playing or when the mixer gives no handle, 2 without a
// block and 3 with nothing buffered.
int SoundStream::Start() {
    if (DriverAbsent()) return 1;
    if (IsPlaying()) {
        CountAnomaly();
        return 1;
    }
    if (block == nullptr) {
        CountAnomaly();
        return 2;
    }
    const SampleDescriptor& first = descriptors[playIndex];
    if (first.length == 0) return 3;
    platform::WaitForAudioRelease(releaseTicket);
    releaseTicket = 0;
    platform::SampleSettings settings;
    settings.format = MixerFormat(channelMode);
    settings.volume = volume;
    settings.pan = pan;
    settings.rate = static_cast<uint32_t>(pitch);
    const int handle = platform::StartSample(first.buffer, first.length, settings);
    if (handle < 0) {
        CountAnomaly();
        return 1;
    }
    sampleHandle = handle;
    g_streams_by_handle[handle] = this;
    queuedCount = 1;
    endSent = false;
    HandOverFilled();
    return 0;
}

// The filled buffers and playIndex stay, so a later Start begins again at the front of the buffer
// that was playing. The ticket lets Start and the destructor wait until the mixer has let go of
// it.
int SoundStream::Stop() {
    if (DriverAbsent()) return 1;
    if (!IsPlaying()) {
        CountAnomaly();
        return 1;
    }
    g_streams_by_handle[sampleHandle] = nullptr;
    releaseTicket = platform::StopSample(sampleHandle);
    sampleHandle = -1;
    queuedCount = 0;
    return 0;
}

void SoundStream::OnSampleEvent(int code, const void* buffer) {
    if (code == platform::kAudioBufferPlayed) {
        SampleDescriptor& descriptor = descriptors[playIndex];
        if (descriptor.buffer != buffer) CountAnomaly();
        // Length 0 gives the buffer back to Refill. playIndex goes up as queuedCount goes down, so
        // their sum still leads to the next buffer to queue.
        descriptor.length = 0;
        playIndex = (playIndex + 1) % bufferCount;
        if (queuedCount > 0) --queuedCount;
        return;
    }
    if (code == platform::kAudioSampleEnded) {
        // The mixer ended the sample itself, so there is nothing to stop here.
        if (IsPlaying()) g_streams_by_handle[sampleHandle] = nullptr;
        sampleHandle = -1;
        queuedCount = 0;
    }
}

void SoundStream::Update() {
    const uint32_t now = GetSoundTicks();
    // Refilling comes first, so buffers emptied since the last pass are queued in this one.
    if (file != nullptr) Refill();
    HandOverFilled();
    if (fadeRate == 0 || now == fadeLastTick) return;
    // The unsigned difference stays right when the tick counter wraps. Ticks beyond the cap are
    // dropped: after 20 ticks a rate of 655 adds 6550, so a late pass makes no large jump and the
    // fade just lasts longer.
    const uint32_t ticks = std::min(now - fadeLastTick, kFadeTickCap);
    const int64_t stepped = int64_t{volume} + int64_t{fadeRate} * ticks;
    fadeLastTick = now;
    // Ended once the volume has reached or passed the target in the fade's
    // direction.
    const bool ended =
        (fadeRate > 0 && stepped >= fadeTarget) || (fadeRate < 0 && stepped <= fadeTarget);
    if (!ended) {
        SetVolume(static_cast<int32_t>(stepped));
        return;
    }
    fadeRate = 0;
    // Stopping first means the new volume is only stored and not sent to the mixer.
    if (fadeTarget == 0 && IsPlaying()) Stop();
    SetVolume(fadeTarget);
}

// ---- the stream list ----

void SoundBufferCallback(int code, int handle, const void* buffer) {
    if (DriverAbsent() || handle < 0 || handle >= platform::kAudioSampleHandles) return;
    SoundStream* stream = g_streams_by_handle[handle];
    if (stream == nullptr) return;
    stream->OnSampleEvent(code, buffer);
}

// Option 1 allows sound only in screen state 4, option 2 on every screen; an unknown value is
// counted and means off.
bool IsSoundEnabled() {
    switch (GetOption(kOptSound)) {
        case 0:
            return false;
        case 1:
            return GetFrameHooks().ScreenState() == kMapScreenState;
        case 2:
            return true;
        default:
            CountAnomaly();
            return false;
    }
}

// Returns null when a stream is refused: quietly without a driver, with sound disabled or with
// little memory, and counted when the list is full or too many frames were busy.
SoundStream* NewSoundStream() {
    if (DriverAbsent()) return nullptr;
    if (g_stream_count >= kMaxSoundStreams) {
        CountAnomaly();
        return nullptr;
    }
    if (!IsSoundEnabled()) return nullptr;
    if (GetFrameHooks().BusyFrameCount() >= kBusyFramesRefused) {
        CountAnomaly();
        return nullptr;
    }
    if (GetFreeMemory() <= kLeastFreeMemory) return nullptr;
    SoundStream* stream = new SoundStream;
    stream->next = g_streams;
    stream->linked = true;
    g_streams = stream;
    ++g_stream_count;
    return stream;
}

int ServiceSoundStreams() {
    // Events come first: they empty played buffers for Update to fill, and a stream whose sample
    // has ended is removed in the same pass.
    if (!DriverAbsent()) {
        platform::PumpAudio();
        platform::AudioEvent event;
        while (platform::PollAudioEvent(&event))
            SoundBufferCallback(event.code, event.handle, event.buffer);
    }
    // Points at the link that leads to the current stream, so the head and later streams are
    // unlinked alike.
    SoundStream** link = &g_streams;
    while (*link != nullptr) {
        SoundStream* stream = *link;
        if (stream->IsPlaying()) {
            stream->Update();
            link = &stream->next;
            continue;
        }
        *link = stream->next;
        stream->linked = false;
        --g_stream_count;
        delete stream;
    }
    return 0;
}

int DeleteAllSoundStreams() {
    int deleted = 0;
    while (g_streams != nullptr) {
        SoundStream* stream = g_streams;
        g_streams = stream->next;
        stream->linked = false;
        // After StopSoundDriver the driver is absent and Stop returns at once; the destructor then
        // releases the sample itself.
        if (stream->IsPlaying()) stream->Stop();
        delete stream;
        ++deleted;
    }
    g_stream_count = 0;
    g_streams_by_handle.fill(nullptr);
    return deleted;
}

int FadeOutAllStreams() {
    for (SoundStream* stream = g_streams; stream != nullptr; stream = stream->next)
        stream->FadeTo(0, kFadeOutAllMs);
    return 0;
}

SoundStream* FirstSoundStream() {
    return g_streams;
}

// The newest stream with the tag is found, since new ones join at the head.
SoundStream* FindSoundStream(int32_t tag) {
    for (SoundStream* stream = g_streams; stream != nullptr; stream = stream->next) {
        if (stream->GetTag() == tag) return stream;
    }
    return nullptr;
}

int CountSoundStreams() {
    return g_stream_count;
}

// Volume 0 asks for a fade up to full over one second. With a missing file the stream is still
// returned, but it does not play and the next service pass deletes it.
SoundStream* PlaySound(const char* name, int mode, int32_t loops, int32_t volume) {
    SoundStream* stream = NewSoundStream();
    if (stream == nullptr) return nullptr;
    stream->SetChannelMode(mode);
    // The loops first: opening fills the buffers, and a short file would
    // otherwise be read to its end, and closed, before it could loop.
    stream->SetLoops(loops);
    stream->Open(name);
    stream->SetVolume(volume);
    if (volume == 0) stream->FadeTo(kStreamVolumeMax, 1000);
    stream->Start();
    return stream;
}

int OnSoundOptionChanged() {
    // Without streams there is nothing to fade (and no value to judge yet
    // while the configuration file is read).
    if (g_stream_count > 0 && !IsSoundEnabled()) FadeOutAllStreams();
    return 0;
}

}  // namespace vantor
