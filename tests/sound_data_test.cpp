// The sound files of the built data set, read back through the game's own
// data library and decoder: every file a caller names is there in the mode
// it is opened in; nothing clips; levels match the kind's loudness; the
// background tracks last 40 to 90 seconds; loops join without a step.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "base/data_library.hpp"
#include "base/data_stream.hpp"
#include "base/options.hpp"
#include "media/sound/sound_codec.hpp"
#include "media/sound/sound_streams.hpp"
#include "mkdata/sound_catalog.hpp"
#include "mkdata/sound_signal.hpp"
#include "run_program.hpp"
#include "screens/map_sound.hpp"

namespace vantor {
namespace {

namespace fs = std::filesystem;

struct Decoded {
    std::vector<int16_t> left;
    std::vector<int16_t> right;  // empty for mono
};

class SoundDataTest : public ::testing::Test {
  protected:
    void SetUp() override {
        home_ = fs::current_path();
        directory_ = test::MakeTempDirectory("vantor_sound_data_");
        ASSERT_FALSE(directory_.empty());
        fs::current_path(directory_);
        setenv("V6DATA", VANTOR_DATA_DIR, 1);
        ResetOptions();
        ASSERT_EQ(DataLibraryInit(), 0) << "no archive in " << VANTOR_DATA_DIR;
    }
    void TearDown() override {
        DataLibraryShutdown();
        unsetenv("V6DATA");
        fs::current_path(home_);
        fs::remove_all(directory_);
    }

    static std::string FileName(const std::string& name, int mode) {
        return name + (mode == kStreamStereo ? ".SCP" : ".MCP");
    }
    // The file decoded as one pass of a stream plays it; false when missing.
    static bool Decode(const std::string& file, bool stereo, Decoded* out) {
        DataStream* stream = OpenStream(file.c_str(), "rb", 0, 1);
        if (stream == nullptr) return false;
        std::vector<uint8_t> codes(static_cast<size_t>(stream->length));
        ReadStream(stream, codes.data(), stream->length, nullptr);
        CloseStream(stream);
        std::vector<int16_t> samples(codes.size());
        int16_t left = 0, right = 0;
        DecodeSoundDeltas(codes.data(), codes.size(), samples.data(), stereo, &left, &right);
        for (size_t i = 0; i < samples.size(); i += stereo ? 2 : 1) {
            out->left.push_back(samples[i]);
            if (stereo && i + 1 < samples.size()) out->right.push_back(samples[i + 1]);
        }
        return true;
    }

    // Every file of the catalog: its spec and the mode it is made in.
    static std::vector<std::pair<const mkdata::SoundSpec*, int>> CatalogFiles() {
        std::vector<std::pair<const mkdata::SoundSpec*, int>> files;
        for (const mkdata::SoundSpec& spec : mkdata::SoundCatalog()) {
            if (spec.stereo) files.emplace_back(&spec, kStreamStereo);
            if (spec.mono) files.emplace_back(&spec, kStreamMono);
        }
        return files;
    }

    fs::path home_;
    std::string directory_;
};

TEST_F(SoundDataTest, EveryFileACallerNamesIsThere) {
    std::vector<std::pair<std::string, int>> wanted;
    for (int i = 0; i < kSoundTableSize; ++i)
        wanted.emplace_back(GetSoundTable()[i].name, GetSoundTable()[i].mode);
    for (const MapSoundFile& file : MapSoundFiles())
        wanted.emplace_back(file.name, file.mode);
    for (const auto& [name, mode] : wanted)
        EXPECT_EQ(DataFileExists(FileName(name, mode).c_str()), 1) << FileName(name, mode);
}

TEST_F(SoundDataTest, LevelsAreMatchedAndNothingClips) {
    for (const auto& [spec, mode] : CatalogFiles()) {
        const std::string file = FileName(spec->name, mode);
        Decoded d;
        ASSERT_TRUE(Decode(file, mode == kStreamStereo, &d)) << file;
        ASSERT_FALSE(d.left.empty()) << file;
        mkdata::Stereo s = mkdata::MakeStereo(d.left.size());
        int peak = 0;
        for (size_t i = 0; i < d.left.size(); ++i) {
            const int16_t r = d.right.empty() ? d.left[i] : d.right[i];
            s.left[i] = static_cast<float>(d.left[i] / 32768.0);
            s.right[i] = static_cast<float>(r / 32768.0);
            peak = std::max({peak, std::abs(int{d.left[i]}), std::abs(int{r})});
        }
        // Held below the peak limit (-1 dBFS, 29,163) but for the codec's
        // overshoot on a large step: never at the 16-bit ends.
        EXPECT_LT(peak, 31500) << file;
        const double loudness = mkdata::LoudnessOf(s, mkdata::kSoundRate);
        const double target = mkdata::LoudnessTarget(spec->kind);
        if (peak < 27500) {
            EXPECT_NEAR(loudness, target, 1.0) << file << " peak " << peak;
        } else {
            EXPECT_LE(loudness, target + 1.0) << file;  // the peak limit held it back
        }
    }
}

TEST_F(SoundDataTest, BackgroundTracksLastFortyToNinetySeconds) {
    for (const MapSoundFile& file : MapSoundFiles()) {
        const std::string name = file.name;
        const bool track = name == "country" || name == "battle" || name == "bagpipe" ||
                           name == "indian" || name == "menu" || name == "end" ||
                           name.rfind("wind", 0) == 0;
        if (!track) continue;
        Decoded d;
        ASSERT_TRUE(Decode(FileName(name, file.mode), true, &d)) << name;
        const double seconds = static_cast<double>(d.left.size()) / mkdata::kSoundRate;
        EXPECT_GE(seconds, 40.0) << name;
        EXPECT_LE(seconds, 90.0) << name;
    }
}

// Played again, a loop starts from a running sample of 0: the step from its
// last sample to its first is no larger than the steps around the join.
TEST_F(SoundDataTest, LoopsJoinWithoutAClick) {
    for (const auto& [spec, mode] : CatalogFiles()) {
        if (!spec->loop) continue;
        const std::string file = FileName(spec->name, mode);
        Decoded d;
        ASSERT_TRUE(Decode(file, mode == kStreamStereo, &d)) << file;
        for (const std::vector<int16_t>* side : {&d.left, &d.right}) {
            if (side->size() < 2000) continue;
            const std::vector<int16_t>& v = *side;
            const size_t n = v.size();
            int around = 0;
            for (size_t i = 1; i < 441; ++i) {
                around = std::max(around, std::abs(v[i] - v[i - 1]));
                around = std::max(around, std::abs(v[n - i] - v[n - i - 1]));
            }
            const int join = std::abs(v[0] - v[n - 1]);
            EXPECT_LE(join, std::max(64, around + around / 2)) << file;
        }
    }
}

}  // namespace
}  // namespace vantor
