// The sound streams. Every sound the game plays (music beds, ambient loops,
// building and animal sounds, battle effects) is a SoundStream: a
// delta-coded file (".SCP" stereo, ".MCP" mono) read in pieces into a ring
// of six 32 KB buffers and played through the mixer. The service pass (from
// the keep-alive, the saved-game reader and the battle engine) takes the
// mixer's events, refills and hands over the emptied buffers, advances the
// fades and deletes the streams that have ended. Callers find their streams
// again by tag, never by keeping a pointer across a service pass.
//
// The routines answer 0 for success and small positive codes for refusals;
// 1 means there is no driver.
#pragma once

#include <cstdint>

namespace vantor {

constexpr int kStreamBuffers = 6;
constexpr int32_t kStreamBufferBytes = 0x8000;
constexpr int32_t kStreamReadBytes = 0x4000;  // code bytes read per buffer
constexpr int kMaxSoundStreams = 8;
constexpr int kStreamStereo = 1;
constexpr int kStreamMono = 2;
constexpr int32_t kStreamVolumeMax = 0x7FFF;
constexpr int32_t kStreamPanCentre = 0x8000;
constexpr int32_t kStreamRateNormal = 0x10000;

// Flags of a buffer's descriptor.
constexpr uint32_t kDescriptor16Bit = 0x80;
constexpr uint32_t kDescriptorVolumeSet = 0x100;
constexpr uint32_t kDescriptorPanSet = 0x200;
constexpr uint32_t kDescriptorRateSet = 0x400;

// One buffer of the ring and how it is to be played.
struct SampleDescriptor {
    uint8_t* buffer = nullptr;
    uint32_t length = 0;  // bytes filled; 0 = empty
    uint32_t format = 0;  // 2 mono, 3 stereo
    int32_t volume = kStreamVolumeMax;
    uint32_t flags = 0;
    int32_t rate = kStreamRateNormal;
    int32_t pan = kStreamPanCentre;
};

class SoundStream {
  public:
    SoundStream();
    ~SoundStream();
    SoundStream(const SoundStream&) = delete;
    SoundStream& operator=(const SoundStream&) = delete;

    // 1 stereo, 2 mono: 1 when the driver is absent, else 0. Set it before
    // Open, which picks the extension from it.
    int SetChannelMode(int mode);
    int GetChannelMode() const { return channelMode; }
    void SetTag(int32_t value) { tag = value; }
    int32_t GetTag() const { return tag; }
    // Further plays after the file's end (-1 for ever). 0.
    int SetLoops(int32_t count);
    int32_t GetLoops() const { return loopsLeft; }
    // 0..0x7FFF. 1 when the driver is absent.
    int SetVolume(int32_t value);
    int32_t GetVolume() const { return volume; }
    // Fades to target over ms milliseconds (a fade to 0 stops the stream
    // when it ends); at the target already, a running fade ends. 0.
    int FadeTo(int32_t target, int32_t ms);
    int32_t GetFadeRate() const { return fadeRate; }
    // 0..0x10000 (0x8000 centre), mirrored when StereoReverse is set;
    // refused for stereo. 1 when the driver is absent.
    int SetPan(int32_t value);
    // Rate factor 16.16. 1 when the driver is absent.
    int SetPitch(int32_t factor);
    // Opens name + ".SCP" (stereo) or ".MCP" (mono) and fills the buffers.
    // 1 when a file is already open or the file is missing.
    int Open(const char* name);
    // 0; 1 no driver or already playing; 2 no buffers; 3 first buffer empty.
    int Start();
    // 0; 1 no driver or not playing.
    int Stop();
    bool IsPlaying() const { return sampleHandle != -1; }

    // Fills the empty buffers ahead of the player. 0; 2 without a block or a
    // file; 3 a descriptor without its buffer.
    int Refill();
    // One service step: refill, hand the filled buffers over, advance the
    // fade.
    void Update();
    // A mixer event for this stream's sample (0 a buffer played, 2 ended).
    void OnSampleEvent(int code, const void* buffer);

    // For tests and the service pass.
    const SampleDescriptor& Descriptor(int index) const { return descriptors[index]; }
    int GetFillIndex() const { return fillIndex; }
    int GetPlayIndex() const { return playIndex; }
    int GetSampleHandle() const { return sampleHandle; }
    bool HasOpenFile() const { return file != nullptr; }
    int32_t GetFadeTarget() const { return fadeTarget; }
    SoundStream* next = nullptr;  // the stream list, newest first
    bool linked = false;

  private:
    void HandOverFilled();
    void ApplyToDescriptors(uint32_t flag);
    void CloseFile();
    int FillOne(SampleDescriptor& descriptor);
    bool Rewind();

    uint8_t* block = nullptr;
    SampleDescriptor* descriptors = nullptr;
    int32_t bufferCount = 0;
    int32_t fillIndex = 0;
    int32_t playIndex = 0;
    int32_t queuedCount = 0;  // buffers handed to the mixer, from playIndex on
    int32_t sampleHandle = -1;
    struct DataStream* file = nullptr;
    int32_t loopsLeft = 0;
    int32_t channelMode = 0;
    int32_t volume = kStreamVolumeMax;
    uint32_t fadeLastTick = 0;
    int32_t fadeRate = 0;
    int32_t fadeTarget = 0;
    uint16_t compressed = 0;
    int16_t runLeft = 0;
    int16_t runRight = 0;
    int32_t tag = 0;
    int32_t pitch = kStreamRateNormal;
    int32_t pan = kStreamPanCentre;
    bool endSent = false;
    int32_t bytesSinceRewind = 0;
    uint64_t releaseTicket = 0;
};

// A new stream at the head of the list, or null: no driver, eight streams
// already, sound not enabled, the machine busy on the map, or short of memory.
SoundStream* NewSoundStream();
// Takes the mixer's events, then updates every playing stream and deletes
// every stream that does not play. 0.
int ServiceSoundStreams();
// Fades every stream to volume 0 over 2,000 ms. 0.
int FadeOutAllStreams();
// The stream list, newest first (follow next); null when empty.
SoundStream* FirstSoundStream();
// The newest stream with the tag, or null.
SoundStream* FindSoundStream(int32_t tag);
int CountSoundStreams();
// A new stream playing name in the channel mode with loops and volume (from
// 0 it fades up to full over 1,000 ms); null when refused.
SoundStream* PlaySound(const char* name, int mode, int32_t loops, int32_t volume);
// The Sound option: 0 off, 1 only on the map screen, 2 always.
bool IsSoundEnabled();

// The sound-tick count (100 a second while the sound driver runs).
uint32_t GetSoundTicks();
// The mixer's events: each goes to the stream whose sample it names.
void SoundBufferCallback(int code, int handle, const void* buffer);
// Deletes every stream at once (the driver's stop, after its wait): the
// number deleted.
int DeleteAllSoundStreams();

// The sound test: button 0..5 with the shift keys held (bit 0/1 shift, bit 2
// Ctrl), or as the keyboard has them now. 0.
int StepSoundBrowser(int button, int shift_flags);
int StepSoundBrowser(int button);
// Back to the start (every button's index 0).
void ResetSoundBrowser();
struct SoundTableEntry {
    const char* name;
    int mode;     // 1 stereo, 2 mono
    int channel;  // 1..4
};
constexpr int kSoundTableSize = 121;
const SoundTableEntry* GetSoundTable();
int GetSoundBrowserIndex(int button);

}  // namespace vantor
