/*
 * Checks the step table at its edges, the choice of the nearest code, and the interleaving of two
 * channels. Decode plays the part of the game's decoder, so the expected values are the samples a
 * listener would get rather than the codes themselves.
 */
#include "mkdata/sound_encoder.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <vector>

namespace vantor::mkdata {
namespace {

// Adds in unsigned arithmetic and narrows back, so a sum past the 16-bit range wraps as it does in
// the decoder.
int16_t Decode(int16_t running, uint8_t code) {
    return static_cast<int16_t>(static_cast<uint16_t>(running) + SoundStep(code));
}

TEST(SoundEncoderTest, TheStepTable) {
    EXPECT_EQ(SoundStep(0), 0);
    EXPECT_EQ(SoundStep(43), 43);
    EXPECT_EQ(SoundStep(44), 47);
    EXPECT_EQ(SoundStep(119), 32589);
    EXPECT_EQ(SoundStep(127), 65535);
    EXPECT_EQ(SoundStep(128), 1);
    // Code 130 negates code 126: 65536 - 60055 = 5481.
    EXPECT_EQ(SoundStep(130), 5481);
    EXPECT_EQ(SoundStep(255), 65535);
}

TEST(SoundEncoderTest, TheNearestCodeNeverWraps) {
    struct Case {
        int16_t running;
        int16_t target;
        int16_t decoded;
    };
    const Case cases[] = {
        {0, 0, 0},
        {0, 43, 43},
        {0, 45, 43},  // 43 and 47 are as near: the smaller step
        {0, 46, 47},
        {0, 30000, 29973},
        {-32768, 32767, -179},  // the largest step up, 32589
        {32000, -32768, -589},  // and down
        {32700, 32767, 32766},  // 66 fits, 72 would wrap
        {-32700, -32768, -32766},
        {30000, -30000, -2589},  // wrapping up by 5536 would land exactly: never
    };
    for (const Case& c : cases) {
        const uint8_t code = NearestSoundCode(c.running, c.target);
        EXPECT_EQ(Decode(c.running, code), c.decoded) << c.running << " -> " << c.target;
        // Summed in 32 bits without narrowing, so a step that wraps shows up here even if Decode
        // lands on the right value.
        const int32_t sum = c.running + static_cast<int16_t>(SoundStep(code));
        EXPECT_GE(sum, -32768);
        EXPECT_LE(sum, 32767);
    }
}

TEST(SoundEncoderTest, StereoInterleavesWithARunningSampleEach) {
    const std::vector<int16_t> left = {10, 20};
    const std::vector<int16_t> right = {-10, -20};
    const std::vector<uint8_t> codes = EncodeStereoSound(left, right);
    ASSERT_EQ(codes.size(), 4u);
    EXPECT_EQ(SoundStep(codes[0]), 10);
    EXPECT_EQ(static_cast<int16_t>(SoundStep(codes[1])), -10);
    // The second left sample is 20 and the left channel already stands at 10, so the step is 10
    // again; a running value shared with the right channel would give 20.
    EXPECT_EQ(SoundStep(codes[2]), 10);
    EXPECT_EQ(static_cast<int16_t>(SoundStep(codes[3])), -10);
    EXPECT_EQ(EncodeMonoSound(std::vector<int16_t>(5, 0)), std::vector<uint8_t>(5, 0));
}

}  // namespace
}  // namespace vantor::mkdata
