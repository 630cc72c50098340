/*
 * Expands one-byte codes into 16-bit samples by adding a table step for each byte to a running
 * sample. The table is built once from its rising half, and DecodeSoundDeltas looks up each code
 * in it. The caller keeps the running samples between calls, so a file can be decoded in pieces.
 */
#include "media/sound/sound_codec.hpp"

#include <cstring>

namespace vantor {
namespace {

constexpr std::array<uint16_t, 128> kRisingSteps = {
    0,     1,     2,     3,     4,     5,     6,     7,     8,     9,     10,    11,    12,
    13,    14,    15,    16,    17,    18,    19,    20,    21,    22,    23,    24,    25,
    26,    27,    28,    29,    30,    31,    32,    33,    34,    35,    36,    37,    38,
    39,    40,    41,    42,    43,    47,    51,    56,    61,    66,    72,    79,    86,
    94,    102,   112,   122,   133,   145,   158,   173,   189,   206,   225,   245,   267,
    292,   318,   348,   379,   414,   452,   493,   538,   587,   640,   699,   763,   832,
    908,   991,   1081,  1180,  1288,  1405,  1534,  1673,  1826,  1993,  2175,  2373,  2590,
    2826,  3084,  3365,  3672,  4008,  4373,  4772,  5208,  5683,  6202,  6767,  7385,  8059,
    8794,  9597,  10472, 11428, 12471, 13609, 14851, 16206, 17685, 19298, 21060, 22981, 25078,
    27367, 29864, 32589, 35563, 38808, 42350, 46214, 50431, 55033, 60055, 65535};

std::array<uint16_t, 256> BuildTable() {
    std::array<uint16_t, 256> table{};
    for (size_t i = 0; i < 128; ++i)
        table[i] = kRisingSteps[i];
    // Set by hand, since 256 - 128 is 128 again and the mirror rule would refer the entry to
    // itself.
    table[128] = 1;
    // Entry 255 becomes 65536 - 1 = 65535, which modulo 2^16 is a step of -1; entry 129 becomes
    // 65536 - 65535 = 1.
    for (size_t i = 129; i < 256; ++i)
        table[i] = static_cast<uint16_t>(0x10000u - table[256 - i]);
    return table;
}

const std::array<uint16_t, 256> kTable = BuildTable();

}  // namespace

const std::array<uint16_t, 256>& SoundDeltaTable() {
    return kTable;
}

void DecodeSoundDeltas(const uint8_t* in, size_t count, int16_t* out, bool stereo,
                       int16_t* run_left, int16_t* run_right) {
    uint16_t left = static_cast<uint16_t>(*run_left);
    uint16_t right = static_cast<uint16_t>(*run_right);
    for (size_t i = 0; i < count; ++i) {
        const uint8_t code = in[i];
        // The channel follows from the position within this call, so a stereo call must begin on a
        // left byte.
        uint16_t& run = (stereo && (i & 1) != 0) ? right : left;
        run = static_cast<uint16_t>(run + kTable[code]);
        const int16_t sample = static_cast<int16_t>(run);
        std::memcpy(out + i, &sample, sizeof(sample));
    }
    *run_left = static_cast<int16_t>(left);
    *run_right = static_cast<int16_t>(right);
}

}  // namespace vantor
