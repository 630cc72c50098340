// The sound's two hot paths: the mixer's work for 10 ms of output with all
// ten samples playing (mono and stereo, panned, some at another rate), and
// a stream's refill, which decodes the file into its buffers (MB of file a
// second).
#include <benchmark/benchmark.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "base/options.hpp"
#include "media/sound/sound_startup.hpp"
#include "media/sound/sound_streams.hpp"
#include "platform/audio.hpp"

namespace {

namespace platform = vantor::platform;

// 10 ms of output at 22,050 frames a second.
constexpr uint32_t kFramesPer10Ms = 221;

void BM_MixTenSamples(benchmark::State& state) {
    platform::UseNullAudioDevice(true);
    platform::StartAudioSystem();
    platform::OpenAudioDevice();
    // One second of a tone per buffer, handed back as soon as it has played.
    std::vector<int16_t> tone(2 * 22050);
    for (size_t i = 0; i < tone.size(); ++i)
        tone[i] = static_cast<int16_t>(12000 * std::sin(static_cast<double>(i) * 0.05));
    const uint32_t bytes = static_cast<uint32_t>(tone.size() * 2);
    for (int i = 0; i < platform::kAudioSampleHandles; ++i) {
        platform::SampleSettings settings;
        settings.format = platform::kAudio16Bit | (i % 2 == 0 ? platform::kAudioStereo : 0u);
        settings.volume = 0x5000 + i * 0x200;
        settings.pan = i * 0x1800;
        settings.rate = i % 3 == 0 ? 0x12000 : 0x10000;
        const int handle = platform::StartSample(tone.data(), bytes, settings);
        for (int k = 0; k < 3; ++k)
            platform::ContinueSample(handle, tone.data(), bytes);
    }
    std::vector<int16_t> out(2 * kFramesPer10Ms);
    for (auto _ : state) {
        platform::MixNullAudio(out.data(), kFramesPer10Ms);
        platform::AudioEvent event;
        while (platform::PollAudioEvent(&event)) {
            if (event.code == platform::kAudioBufferPlayed)
                platform::ContinueSample(event.handle, tone.data(), bytes);
        }
        benchmark::DoNotOptimize(out.data());
    }
    platform::CloseAudioDevice();
    platform::UseNullAudioDevice(false);
}
BENCHMARK(BM_MixTenSamples)->Unit(benchmark::kMicrosecond);

void BM_StreamRefill(benchmark::State& state) {
    const std::filesystem::path old_dir = std::filesystem::current_path();
    const std::filesystem::path dir = std::filesystem::temp_directory_path() / "vantor_sound_bench";
    std::filesystem::create_directories(dir);
    std::filesystem::current_path(dir);
    {
        std::ofstream file("BENCH.SCP", std::ios::binary | std::ios::trunc);
        for (int i = 0; i < 4 * 1024 * 1024; ++i)
            file.put(static_cast<char>((i * 37) & 0xFF));
    }
    platform::UseNullAudioDevice(true);
    vantor::ResetOptions();
    vantor::SoundInit();
    vantor::SoundStream* stream = vantor::NewSoundStream();
    stream->SetChannelMode(vantor::kStreamStereo);
    stream->SetLoops(-1);
    stream->Open("BENCH");
    int64_t bytes = 0;
    for (auto _ : state) {
        // As if the mixer had played the whole ring: every buffer refilled.
        for (int i = 0; i < vantor::kStreamBuffers; ++i) {
            const int index = stream->GetPlayIndex();
            stream->OnSampleEvent(platform::kAudioBufferPlayed, stream->Descriptor(index).buffer);
        }
        stream->Refill();
        bytes += vantor::kStreamBuffers * vantor::kStreamReadBytes;
    }
    state.SetBytesProcessed(bytes);
    stream->SetVolume(0);
    vantor::DeleteAllSoundStreams();
    vantor::SoundShutdown();
    platform::UseNullAudioDevice(false);
    std::filesystem::current_path(old_dir);
    std::filesystem::remove_all(dir);
}
BENCHMARK(BM_StreamRefill);

}  // namespace
