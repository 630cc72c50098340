#include "platform/audio.hpp"

#include <SDL.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cstring>

#include "platform/clock.hpp"

namespace vantor::platform {
namespace {

// A ring of fixed size between one producer thread and one consumer thread.
// The producer publishes an item with a release store of the tail, the
// consumer frees its slot with a release store of the head.
template <typename T, uint32_t N>
class SpscRing {
  public:
    bool Push(const T& item) {
        const uint32_t tail = tail_.load(std::memory_order_relaxed);
        if (tail - head_.load(std::memory_order_acquire) == N) return false;
        items_[tail % N] = item;
        tail_.store(tail + 1, std::memory_order_release);
        return true;
    }
    bool Pop(T* item) {
        const uint32_t head = head_.load(std::memory_order_relaxed);
        if (head == tail_.load(std::memory_order_acquire)) return false;
        *item = items_[head % N];
        head_.store(head + 1, std::memory_order_release);
        return true;
    }
    // Only while neither side runs.
    void Clear() {
        head_.store(0, std::memory_order_relaxed);
        tail_.store(0, std::memory_order_relaxed);
    }

  private:
    std::array<T, N> items_{};
    std::atomic<uint32_t> head_{0};
    std::atomic<uint32_t> tail_{0};
};

enum class Op : uint8_t { kStart, kContinue, kEnd, kStop };

struct Command {
    Op op = Op::kStart;
    uint8_t handle = 0;
    uint16_t serial = 0;
    uint32_t bytes = 0;
    const uint8_t* data = nullptr;
    uint64_t ticket = 0;
};

// Commands in flight are bounded by the main side's bookkeeping: per handle
// one start, one buffer per queue place, one end and one stop.
constexpr uint32_t kCommandRing = 512;
constexpr uint32_t kEventRing = 512;
constexpr uint32_t kMixChunk = 256;  // frames mixed at a time
constexpr uint64_t kPlayedMask = (uint64_t{1} << 48) - 1;

// The mixer's own state, touched only by whoever consumes the command ring
// (the device's thread, or the main thread for the null device).
struct Voice {
    bool active = false;
    bool ending = false;       // no more buffers will come
    bool end_pending = false;  // ended, its event not yet delivered
    uint16_t serial = 0;
    std::array<const uint8_t*, kAudioSampleQueue> data{};
    std::array<uint32_t, kAudioSampleQueue> bytes{};
    int head = 0;
    int count = 0;
    uint32_t position = 0;  // byte offset of the current frame in data[head]
    uint32_t fraction = 0;  // 16-bit fraction of a frame
    uint64_t played = 0;
};

// Settings the main thread writes and the mixer reads once per chunk.
struct SharedSettings {
    std::atomic<uint32_t> format{kAudio16Bit};
    std::atomic<int32_t> volume{kAudioVolumeMax};
    std::atomic<int32_t> pan{kAudioPanCentre};
    std::atomic<uint32_t> rate{kAudioRateNormal};
};

// The main thread's view of a handle.
struct HandleState {
    bool busy = false;
    bool stopped = false;
    bool end_sent = false;
    int outstanding = 0;  // buffers handed over and not yet reported played
    uint16_t serial = 0;
};

struct Mixer {
    SpscRing<Command, kCommandRing> commands;
    SpscRing<AudioEvent, kEventRing> events;
    std::array<Voice, kAudioSampleHandles> voices{};
    std::array<SharedSettings, kAudioSampleHandles> settings{};
    std::array<std::atomic<uint64_t>, kAudioSampleHandles> played{};
    std::atomic<uint64_t> processed_ticket{0};
};

Mixer mixer;
std::array<HandleState, kAudioSampleHandles> handles{};
uint64_t next_ticket = 0;

bool use_null_device = false;
bool sdl_audio_started = false;
bool device_open = false;
bool null_device = false;
SDL_AudioDeviceID sdl_device = 0;
uint64_t null_frames_mixed = 0;

// ---- the mixer (device thread) ----

uint32_t FrameBytes(uint32_t format) {
    return ((format & kAudio16Bit) ? 2u : 1u) * ((format & kAudioStereo) ? 2u : 1u);
}

int32_t ReadValue(const uint8_t* at, bool wide) {
    if (!wide) return (static_cast<int32_t>(at[0]) - 128) * 256;
    int16_t value;
    std::memcpy(&value, at, sizeof(value));
    return value;
}

void ReadFrame(const uint8_t* at, uint32_t format, int32_t* left, int32_t* right) {
    const bool wide = (format & kAudio16Bit) != 0;
    *left = ReadValue(at, wide);
    *right = (format & kAudioStereo) ? ReadValue(at + (wide ? 2 : 1), wide) : *left;
}

void ProcessCommand(const Command& command) {
    if (command.handle >= kAudioSampleHandles) return;
    Voice& voice = mixer.voices[command.handle];
    switch (command.op) {
        case Op::kStart:
            voice = Voice{};
            voice.active = true;
            voice.serial = command.serial;
            voice.data[0] = command.data;
            voice.bytes[0] = command.bytes;
            voice.count = 1;
            break;
        case Op::kContinue:
            if (!voice.active || voice.ending || voice.count == kAudioSampleQueue) break;
            voice.data[(voice.head + voice.count) % kAudioSampleQueue] = command.data;
            voice.bytes[(voice.head + voice.count) % kAudioSampleQueue] = command.bytes;
            ++voice.count;
            break;
        case Op::kEnd:
            if (voice.active) voice.ending = true;
            break;
        case Op::kStop:
            if (!voice.active) break;
            // From here on its buffers are not read again.
            voice.count = 0;
            voice.ending = true;
            voice.end_pending = true;
            break;
    }
}

void DrainCommands() {
    Command command;
    uint64_t last = 0;
    while (mixer.commands.Pop(&command)) {
        ProcessCommand(command);
        last = command.ticket;
    }
    if (last != 0) mixer.processed_ticket.store(last, std::memory_order_release);
}

// Ends a voice once its event is delivered; the ring is sized so this does
// not fail, but a full ring only delays the end.
void FinishVoice(Voice& voice, int handle) {
    voice.end_pending = true;
    AudioEvent event;
    event.code = kAudioSampleEnded;
    event.handle = handle;
    if (!mixer.events.Push(event)) return;
    voice.active = false;
    voice.end_pending = false;
    voice.count = 0;
}

// Reports the current buffer played and moves to the next one; false when
// the event cannot be delivered yet (the voice then holds its place).
bool RetireBuffer(Voice& voice, int handle) {
    AudioEvent event;
    event.code = kAudioBufferPlayed;
    event.handle = handle;
    event.buffer = voice.data[voice.head];
    if (!mixer.events.Push(event)) return false;
    voice.head = (voice.head + 1) % kAudioSampleQueue;
    --voice.count;
    voice.position = 0;
    return true;
}

// Gains in 1/32768: full volume plays the samples unchanged; a mono sample
// is panned by balance (the centre leaves both sides at full level).
void VoiceGains(int handle, uint32_t format, int32_t* left, int32_t* right) {
    const SharedSettings& shared = mixer.settings[handle];
    int32_t volume = shared.volume.load(std::memory_order_relaxed);
    volume = volume >= kAudioVolumeMax ? 0x8000 : std::max(volume, 0);
    if (format & kAudioStereo) {
        *left = *right = volume;
        return;
    }
    const int64_t pan = std::clamp(shared.pan.load(std::memory_order_relaxed), 0, kAudioPanMax);
    const int64_t left_share = std::min<int64_t>(kAudioPanMax, 2 * (kAudioPanMax - pan));
    const int64_t right_share = std::min<int64_t>(kAudioPanMax, 2 * pan);
    *left = static_cast<int32_t>(volume * left_share / kAudioPanMax);
    *right = static_cast<int32_t>(volume * right_share / kAudioPanMax);
}

// The frame after the current one, for interpolation: the next in the same
// buffer, else the first of the next queued buffer, else the current one.
const uint8_t* NextFrame(const Voice& voice, const uint8_t* at, uint32_t frame_bytes) {
    if (voice.position + 2 * frame_bytes <= voice.bytes[voice.head]) return at + frame_bytes;
    if (voice.count > 1) {
        const int next = (voice.head + 1) % kAudioSampleQueue;
        if (voice.bytes[next] >= frame_bytes) return voice.data[next];
    }
    return at;
}

void MixVoice(Voice& voice, int handle, int32_t* accumulator, uint32_t frames) {
    const SharedSettings& shared = mixer.settings[handle];
    const uint32_t format = shared.format.load(std::memory_order_relaxed);
    const uint32_t rate = std::min(shared.rate.load(std::memory_order_relaxed), kAudioRateMax);
    const uint32_t frame_bytes = FrameBytes(format);
    int32_t gain_left, gain_right;
    VoiceGains(handle, format, &gain_left, &gain_right);
    for (uint32_t i = 0; i < frames; ++i) {
        // A buffer is played once no whole frame is left in it.
        while (voice.count > 0 && voice.position + frame_bytes > voice.bytes[voice.head]) {
            if (!RetireBuffer(voice, handle)) return;
        }
        if (voice.count == 0) {
            // Dry: silence until the next buffer comes, or the end.
            voice.fraction = 0;
            if (voice.ending) FinishVoice(voice, handle);
            return;
        }
        const uint8_t* at = voice.data[voice.head] + voice.position;
        int32_t left, right;
        ReadFrame(at, format, &left, &right);
        if (voice.fraction != 0) {
            int32_t next_left, next_right;
            ReadFrame(NextFrame(voice, at, frame_bytes), format, &next_left, &next_right);
            left += static_cast<int32_t>((int64_t{next_left - left} * voice.fraction) >> 16);
            right += static_cast<int32_t>((int64_t{next_right - right} * voice.fraction) >> 16);
        }
        accumulator[2 * i] += (left * gain_left) >> 15;
        accumulator[2 * i + 1] += (right * gain_right) >> 15;
        voice.fraction += rate;
        while (voice.fraction >= 0x10000) {
            voice.fraction -= 0x10000;
            voice.position += frame_bytes;
            voice.played += frame_bytes;
            if (voice.position + frame_bytes > voice.bytes[voice.head]) {
                if (!RetireBuffer(voice, handle) || voice.count == 0) break;
            }
        }
    }
}

void MixChunk(int16_t* out, uint32_t frames) {
    std::array<int32_t, 2 * kMixChunk> accumulator{};
    for (int handle = 0; handle < kAudioSampleHandles; ++handle) {
        Voice& voice = mixer.voices[handle];
        if (voice.end_pending) {
            FinishVoice(voice, handle);
            continue;
        }
        if (!voice.active) continue;
        MixVoice(voice, handle, accumulator.data(), frames);
        mixer.played[handle].store((uint64_t{voice.serial} << 48) | (voice.played & kPlayedMask),
                                   std::memory_order_release);
    }
    if (out == nullptr) return;
    for (uint32_t i = 0; i < 2 * frames; ++i)
        out[i] = static_cast<int16_t>(std::clamp(accumulator[i], -32768, 32767));
}

void Mix(int16_t* out, uint32_t frames) {
    while (frames > 0) {
        DrainCommands();
        const uint32_t chunk = std::min(frames, kMixChunk);
        MixChunk(out, chunk);
        if (out != nullptr) out += 2 * chunk;
        frames -= chunk;
    }
}

void SdlCallback(void*, Uint8* stream, int length) {
    Mix(reinterpret_cast<int16_t*>(stream), static_cast<uint32_t>(length) / 4u);
}

// ---- the main thread's side ----

void ResetMixer() {
    mixer.commands.Clear();
    mixer.events.Clear();
    for (int handle = 0; handle < kAudioSampleHandles; ++handle) {
        mixer.voices[handle] = Voice{};
        mixer.played[handle].store(0, std::memory_order_relaxed);
        handles[handle].busy = false;
        handles[handle].outstanding = 0;
    }
    mixer.processed_ticket.store(next_ticket, std::memory_order_relaxed);
}

bool Send(Command command) {
    command.ticket = ++next_ticket;
    if (mixer.commands.Push(command)) return true;
    --next_ticket;
    return false;
}

bool Playing(int handle) {
    return device_open && handle >= 0 && handle < kAudioSampleHandles && handles[handle].busy &&
           !handles[handle].stopped;
}

uint64_t NullFramesDue() {
    return static_cast<uint64_t>((static_cast<unsigned __int128>(ElapsedNanos()) * kAudioRate) /
                                 1000000000u);
}

}  // namespace

bool StartAudioSystem() {
    if (use_null_device) return true;
    if (sdl_audio_started) return true;
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return false;
    sdl_audio_started = true;
    return true;
}

void StopAudioSystem() {
    CloseAudioDevice();
    if (!sdl_audio_started) return;
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    sdl_audio_started = false;
}

bool OpenAudioDevice() {
    if (device_open) return true;
    ResetMixer();
    if (use_null_device) {
        null_device = true;
        device_open = true;
        null_frames_mixed = NullFramesDue();
        return true;
    }
    if (!sdl_audio_started) return false;
    SDL_AudioSpec want{};
    want.freq = kAudioRate;
    want.format = AUDIO_S16SYS;
    want.channels = 2;
    want.samples = 512;
    want.callback = SdlCallback;
    SDL_AudioSpec have{};
    sdl_device = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
    if (sdl_device == 0) return false;
    null_device = false;
    device_open = true;
    SDL_PauseAudioDevice(sdl_device, 0);
    return true;
}

void CloseAudioDevice() {
    if (!device_open) return;
    if (!null_device) {
        // Returns once the callback has finished: nothing reads a buffer
        // afterwards.
        SDL_CloseAudioDevice(sdl_device);
        sdl_device = 0;
    }
    device_open = false;
    null_device = false;
    ResetMixer();
}

bool IsAudioDeviceOpen() {
    return device_open;
}

bool IsNullAudioDevice() {
    return device_open && null_device;
}

void UseNullAudioDevice(bool on) {
    use_null_device = on;
}

int StartSample(const void* data, uint32_t bytes, const SampleSettings& settings) {
    if (!device_open || data == nullptr || bytes == 0) return -1;
    for (int handle = 0; handle < kAudioSampleHandles; ++handle) {
        HandleState& state = handles[handle];
        if (state.busy) continue;
        SharedSettings& shared = mixer.settings[handle];
        shared.format.store(settings.format & (kAudio16Bit | kAudioStereo),
                            std::memory_order_relaxed);
        shared.volume.store(std::clamp(settings.volume, 0, kAudioVolumeMax),
                            std::memory_order_relaxed);
        shared.pan.store(std::clamp(settings.pan, 0, kAudioPanMax), std::memory_order_relaxed);
        shared.rate.store(std::min(settings.rate, kAudioRateMax), std::memory_order_relaxed);
        const uint16_t serial = static_cast<uint16_t>(state.serial + 1);
        Command command;
        command.op = Op::kStart;
        command.handle = static_cast<uint8_t>(handle);
        command.serial = serial;
        command.data = static_cast<const uint8_t*>(data);
        command.bytes = bytes;
        if (!Send(command)) return -1;
        state = HandleState{};
        state.busy = true;
        state.outstanding = 1;
        state.serial = serial;
        return handle;
    }
    return -1;
}

bool ContinueSample(int handle, const void* data, uint32_t bytes) {
    if (!Playing(handle) || data == nullptr || bytes == 0) return false;
    HandleState& state = handles[handle];
    if (state.end_sent || state.outstanding >= kAudioSampleQueue) return false;
    Command command;
    command.op = Op::kContinue;
    command.handle = static_cast<uint8_t>(handle);
    command.data = static_cast<const uint8_t*>(data);
    command.bytes = bytes;
    if (!Send(command)) return false;
    ++state.outstanding;
    return true;
}

bool EndSampleAfterQueue(int handle) {
    if (!Playing(handle)) return false;
    HandleState& state = handles[handle];
    if (state.end_sent) return true;
    Command command;
    command.op = Op::kEnd;
    command.handle = static_cast<uint8_t>(handle);
    if (!Send(command)) return false;
    state.end_sent = true;
    return true;
}

uint64_t StopSample(int handle) {
    if (!Playing(handle)) return 0;
    Command command;
    command.op = Op::kStop;
    command.handle = static_cast<uint8_t>(handle);
    // The ring has room for every handle's stop (see kCommandRing); should it
    // not, the mixer is stuck and closing the device is what releases.
    if (!Send(command)) return 0;
    handles[handle].stopped = true;
    return next_ticket;
}

void WaitForAudioRelease(uint64_t ticket) {
    if (ticket == 0) return;
    for (int waited = 0; device_open; ++waited) {
        if (mixer.processed_ticket.load(std::memory_order_acquire) >= ticket) return;
        if (null_device) {
            DrainCommands();
            continue;
        }
        if (waited >= 500) {
            // The device has not called back for half a second: take the
            // mixer's place while its callback is held off.
            SDL_LockAudioDevice(sdl_device);
            DrainCommands();
            SDL_UnlockAudioDevice(sdl_device);
            return;
        }
        SleepMillis(1);
    }
}

bool SetSampleVolume(int handle, int32_t volume) {
    if (!Playing(handle)) return false;
    mixer.settings[handle].volume.store(std::clamp(volume, 0, kAudioVolumeMax),
                                        std::memory_order_relaxed);
    return true;
}

bool SetSamplePan(int handle, int32_t pan) {
    if (!Playing(handle)) return false;
    mixer.settings[handle].pan.store(std::clamp(pan, 0, kAudioPanMax), std::memory_order_relaxed);
    return true;
}

bool SetSampleRate(int handle, uint32_t rate) {
    if (!Playing(handle)) return false;
    mixer.settings[handle].rate.store(std::min(rate, kAudioRateMax), std::memory_order_relaxed);
    return true;
}

bool SetSampleFormat(int handle, uint32_t format) {
    if (!Playing(handle)) return false;
    mixer.settings[handle].format.store(format & (kAudio16Bit | kAudioStereo),
                                        std::memory_order_relaxed);
    return true;
}

uint64_t PlayedBytes(int handle) {
    if (handle < 0 || handle >= kAudioSampleHandles || !handles[handle].busy) return 0;
    const uint64_t value = mixer.played[handle].load(std::memory_order_acquire);
    if ((value >> 48) != handles[handle].serial) return 0;
    return value & kPlayedMask;
}

bool IsSampleHandleBusy(int handle) {
    return handle >= 0 && handle < kAudioSampleHandles && handles[handle].busy;
}

void PumpAudio() {
    if (!IsNullAudioDevice()) return;
    const uint64_t due = NullFramesDue();
    if (due <= null_frames_mixed) return;
    constexpr uint64_t kMostAtOnce = 10u * kAudioRate;
    if (due - null_frames_mixed > kMostAtOnce) null_frames_mixed = due - kMostAtOnce;
    const uint64_t frames = due - null_frames_mixed;
    null_frames_mixed = due;
    Mix(nullptr, static_cast<uint32_t>(frames));
}

bool PollAudioEvent(AudioEvent* event) {
    if (!device_open || event == nullptr) return false;
    if (!mixer.events.Pop(event)) return false;
    if (event->handle < 0 || event->handle >= kAudioSampleHandles) return true;
    HandleState& state = handles[event->handle];
    if (event->code == kAudioBufferPlayed && state.outstanding > 0) --state.outstanding;
    if (event->code == kAudioSampleEnded) {
        state.busy = false;
        state.outstanding = 0;
    }
    return true;
}

bool MixNullAudio(int16_t* out, uint32_t frames) {
    if (!IsNullAudioDevice()) return false;
    null_frames_mixed += frames;
    Mix(out, frames);
    return true;
}

}  // namespace vantor::platform
