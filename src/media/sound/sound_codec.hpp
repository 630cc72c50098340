// The delta code of the sound files (".SCP" stereo, ".MCP" mono) and of the
// movies' compressed audio: every byte indexes a table of 256 16-bit steps;
// the step is added to the channel's running sample modulo 2^16, and the sum
// is the next sample. A stereo file interleaves the channels byte by byte,
// left first, each with its own running sample.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace vantor {

// Entries 0..127 rise from 0 to 65535; entry 128 is 1; entry i above 128 is
// the 16-bit negation of entry 256 - i.
const std::array<uint16_t, 256>& SoundDeltaTable();

// Expands count code bytes into count samples. The input may lie in the
// output's upper half (in place: byte i is read before sample i, which never
// reaches past byte i, is written). Stereo takes the bytes in left-right
// pairs; the running samples are updated.
void DecodeSoundDeltas(const uint8_t* in, size_t count, int16_t* out, bool stereo,
                       int16_t* run_left, int16_t* run_right);

}  // namespace vantor
