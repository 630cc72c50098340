// sound-to-wav <file.SCP|file.MCP> <out.wav> [<passes>]: decodes a sound
// file with the game's own decoder into a 22,050 Hz 16-bit WAV file, played
// `passes` times over (each pass from running samples of 0, as a looping
// stream plays it), and prints its peak, its RMS level and the largest
// step at a loop's join against the largest inside the file.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "media/sound/sound_codec.hpp"

namespace {

// Written byte by byte, lowest first, as WAV demands whatever the machine's own order.
void PutU32(std::ofstream& out, uint32_t v) {
    const char bytes[4] = {static_cast<char>(v), static_cast<char>(v >> 8),
                           static_cast<char>(v >> 16), static_cast<char>(v >> 24)};
    out.write(bytes, 4);
}

void PutU16(std::ofstream& out, uint16_t v) {
    const char bytes[2] = {static_cast<char>(v), static_cast<char>(v >> 8)};
    out.write(bytes, 2);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3 || argc > 4) {
        std::fprintf(stderr, "usage: sound-to-wav <file.SCP|file.MCP> <out.wav> [<passes>]\n");
        return 2;
    }
    const std::string in_name = argv[1];
    // Only the extension tells stereo from mono; any other ending, mixed case included, is taken
    // as mono.
    const bool stereo = in_name.size() >= 4 && (in_name.substr(in_name.size() - 4) == ".SCP" ||
                                                in_name.substr(in_name.size() - 4) == ".scp");
    // Text that is no number reads as 0 and is raised to one pass.
    const int passes = argc == 4 ? std::max(1, std::atoi(argv[3])) : 1;
    std::ifstream in(in_name, std::ios::binary);
    std::vector<uint8_t> codes((std::istreambuf_iterator<char>(in)),
                               std::istreambuf_iterator<char>());
    // The iterators read the buffer directly and leave the stream's state alone, so what shows
    // here is a failed open.
    if (!in.good() && !in.eof()) {
        std::fprintf(stderr, "%s cannot be read\n", in_name.c_str());
        return 1;
    }
    // A stereo file needs one code for each channel, so an odd last byte is dropped.
    if (stereo && codes.size() % 2 != 0) codes.pop_back();
    std::vector<int16_t> one(codes.size());
    int16_t left = 0, right = 0;
    vantor::DecodeSoundDeltas(codes.data(), codes.size(), one.data(), stereo, &left, &right);
    const size_t channels = stereo ? 2 : 1;
    double sum = 0;
    int peak = 0;
    int inner_step = 0;
    for (size_t i = 0; i < one.size(); ++i) {
        peak = std::max(peak, std::abs(int{one[i]}));
        sum += static_cast<double>(one[i]) * one[i];
        // Stereo samples alternate, so the previous sample of the same channel lies two back.
        if (i >= channels) inner_step = std::max(inner_step, std::abs(one[i] - one[i - channels]));
    }
    int join_step = 0;
    // Compares the last sample of each channel with its first, the jump heard when the sound
    // repeats.
    for (size_t c = 0; c < channels && one.size() >= 2 * channels; ++c)
        join_step = std::max(join_step, std::abs(one[c] - one[one.size() - channels + c]));
    const double rms = one.empty() ? 0.0 : std::sqrt(sum / static_cast<double>(one.size()));
    // The floors keep the logarithm away from 0: a silent file shows a peak of -90.3 dBFS.
    std::printf(
        "%s: %.2f s %s, peak %d (%.1f dBFS), RMS %.1f dBFS, join step %d, largest step %d\n",
        in_name.c_str(), static_cast<double>(one.size() / channels) / 22050.0,
        stereo ? "stereo" : "mono", peak, 20 * std::log10(std::max(peak, 1) / 32768.0),
        20 * std::log10(std::max(rms, 1e-9) / 32768.0), join_step, inner_step);
    std::ofstream out(argv[2], std::ios::binary | std::ios::trunc);
    // The same decoded samples are written for each pass, at two bytes a sample.
    const uint32_t data_bytes = static_cast<uint32_t>(one.size() * 2 * static_cast<size_t>(passes));
    out.write("RIFF", 4);
    // The 36 bytes are what follows this field before the samples: 4 for WAVE, 24 for the format
    // chunk and 8 for the data chunk's head.
    PutU32(out, 36 + data_bytes);
    out.write("WAVEfmt ", 8);
    PutU32(out, 16);
    // Format 1 is plain PCM.
    PutU16(out, 1);
    PutU16(out, static_cast<uint16_t>(channels));
    PutU32(out, 22050);
    // Bytes per second: 44,100 for mono, 88,200 for stereo.
    PutU32(out, static_cast<uint32_t>(22050 * 2 * channels));
    PutU16(out, static_cast<uint16_t>(2 * channels));
    PutU16(out, 16);
    out.write("data", 4);
    PutU32(out, data_bytes);
    for (int p = 0; p < passes; ++p) {
        for (const int16_t v : one)
            PutU16(out, static_cast<uint16_t>(v));
    }
    // The stream remembers an earlier failure, so this one test also covers a failed open.
    return out ? 0 : 1;
}
