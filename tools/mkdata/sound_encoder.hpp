// Writes the game's sound files: ".SCP" (stereo) and ".MCP" (mono) hold
// one code byte per sample and channel, no header. A code indexes a table
// of 256 16-bit steps; the game adds the step to the channel's running
// sample (which starts at 0) modulo 2^16. A stereo file interleaves the
// channels byte by byte, left first.
//
// The encoder follows the decoded signal, so errors never add up: for each
// sample it picks the step whose sum with the running sample comes nearest
// the target, and never one whose sum would wrap past the 16-bit range.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace vantor::mkdata {

// The step of each code, as the game's table holds it (unsigned 16-bit).
uint16_t SoundStep(uint8_t code);

// The code whose step takes running nearest target without wrapping; ties
// go to the smaller step.
uint8_t NearestSoundCode(int16_t running, int16_t target);

std::vector<uint8_t> EncodeMonoSound(std::span<const int16_t> samples);
// left and right of equal length.
std::vector<uint8_t> EncodeStereoSound(std::span<const int16_t> left,
                                       std::span<const int16_t> right);

}  // namespace vantor::mkdata
