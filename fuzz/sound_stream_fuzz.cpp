// A sound file is outside input: a stream fed any bytes, in either mode,
// looping or not, at any rate, must play, loop, refill and end without
// reading past its buffers, and leave no stream behind once stopped.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

#include "base/clock.hpp"
#include "base/options.hpp"
#include "media/sound/sound_startup.hpp"
#include "media/sound/sound_streams.hpp"
#include "platform/audio.hpp"
#include "platform/clock.hpp"

namespace {

uint64_t g_nanos = 1'000'000'000ull;
uint64_t FuzzNanos() {
    return g_nanos;
}

bool Started() {
    namespace fs = std::filesystem;
    const fs::path dir =
        fs::temp_directory_path() / ("vantor_sound_stream_fuzz_" + std::to_string(::getpid()));
    fs::create_directories(dir);
    fs::current_path(dir);
    vantor::platform::SetClockSource(FuzzNanos);
    vantor::platform::UseNullAudioDevice(true);
    vantor::ResetOptions();
    return vantor::SoundInit() == 0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool started = Started();
    if (!started || size < 3) return 0;
    const bool stereo = (data[0] & 1) != 0;
    const int32_t loops = static_cast<int32_t>(data[1] % 5) - 1;  // -1 .. 3
    const int32_t rates[4] = {0x10000, 0x8000, 0x28000, 0};
    const int32_t rate = rates[data[2] % 4];
    const std::string name = "FUZZ";
    {
        std::ofstream out(name + (stereo ? ".SCP" : ".MCP"), std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data + 3), static_cast<std::streamsize>(size - 3));
    }
    vantor::SoundStream* stream = vantor::NewSoundStream();
    if (stream == nullptr) __builtin_trap();
    stream->SetChannelMode(stereo ? vantor::kStreamStereo : vantor::kStreamMono);
    stream->SetLoops(loops);
    stream->SetPitch(rate);
    stream->SetTag(7);
    stream->Open(name.c_str());
    stream->Start();
    // Play a while: mix, let the clock run, service.
    for (int pass = 0; pass < 16 && vantor::CountSoundStreams() > 0; ++pass) {
        vantor::platform::MixNullAudio(nullptr, 2500);
        g_nanos += 10'000'000ull;
        vantor::ServiceSoundStreams();
    }
    if (vantor::SoundStream* left = vantor::FindSoundStream(7)) {
        if (left->IsPlaying()) left->Stop();
    }
    vantor::platform::MixNullAudio(nullptr, 1);
    vantor::ServiceSoundStreams();
    if (vantor::CountSoundStreams() != 0) __builtin_trap();
    return 0;
}
