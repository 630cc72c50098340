/*
 * Feeds short scores to the parser and compares keys, starts and sounding lengths with values
 * worked out by hand, then checks that broken scores give no result and a message that names the
 * trouble. The last test reads the real scores from the source tree.
 */
#include "mkdata/sound_score.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "mkdata/source_file.hpp"

namespace vantor::mkdata {
namespace {

std::optional<Score> Parse(const std::string& text, Diagnostics& diagnostics) {
    return ParseScore(text, "t.txt", diagnostics);
}

TEST(SoundScoreTest, NotesLengthsDotsAndOctaves) {
    Diagnostics diagnostics;
    // Gate 100 makes the sounding lengths equal the written ones. "f#8." is 48 + 24 = 72 ticks,
    // and f sharp and g flat must both come out as key 66.
    const auto score = Parse(
        "tempo 120\nmeter 4/4\nbars 1\n"
        "voice v program 40 gate 100\n"
        "v: o4 c4 d8 e8 f#8. g-16 > c4 | # a comment\n",
        diagnostics);
    // The message is only fetched when the assertion fails; after a success the list may be empty.
    ASSERT_TRUE(score) << diagnostics.Messages()[0];
    ASSERT_EQ(score->notes.size(), 6u);
    const int keys[] = {60, 62, 64, 66, 66, 72};
    const int64_t starts[] = {0, 96, 144, 192, 264, 288};
    const int64_t lengths[] = {96, 48, 48, 72, 24, 96};
    for (size_t i = 0; i < 6; ++i) {
        EXPECT_EQ(score->notes[i].key, keys[i]) << i;
        EXPECT_EQ(score->notes[i].start, starts[i]) << i;
        EXPECT_EQ(score->notes[i].length, lengths[i]) << i;
    }
    // 384 ticks are four quarter notes, half a second each at tempo 120.
    EXPECT_DOUBLE_EQ(score->LengthSeconds(), 2.0);
    EXPECT_EQ(score->voices[0].program, 40);
}

TEST(SoundScoreTest, ChordsTiesRepeatsPhrasesAndControls) {
    Diagnostics diagnostics;
    // A 3/4 bar has 288 ticks. The kit's six quarter notes make 576, the two bars that the voice
    // must fill too.
    const auto score = Parse(
        "bars 2\nmeter 3/4\n"
        "voice v\nvoice kit drums\n"
        "phrase p: l8 c d\n"
        "v: q50 [o3 c e g]2 (e8)2 | v100 c4&c4 x64 $p |\n"
        "kit: o2 (c4)6\n",
        diagnostics);
    ASSERT_TRUE(score) << diagnostics.Messages()[0];
    EXPECT_EQ(score->voices[1].channel, 9);
    EXPECT_EQ(score->voices[0].channel, 0);
    // A chord of three, two quavers, one tied note, the phrase's two.
    int voice0 = 0;
    for (const ScoreNote& n : score->notes)
        voice0 += n.voice == 0 ? 1 : 0;
    EXPECT_EQ(voice0, 3 + 2 + 1 + 2);
    const ScoreNote& chord_top = score->notes[2];
    // The g of octave 3: 12 * 4 + 7.
    EXPECT_EQ(chord_top.key, 55);
    EXPECT_EQ(chord_top.length, 96);  // half of a minim (gate 50)
    const ScoreNote& tied = score->notes[5];
    // The chord takes 192 ticks and the two quavers 96, so the tie opens the second bar.
    EXPECT_EQ(tied.start, 288);
    EXPECT_EQ(tied.length, 96);  // two crotchets at gate 50
    EXPECT_EQ(tied.velocity, 100);
    ASSERT_EQ(score->controls.size(), 1u);
    // Behind the tied note: 288 + 192.
    EXPECT_EQ(score->controls[0].tick, 480);
    EXPECT_EQ(score->controls[0].controller, 11);
}

// Each case holds one mistake; the expected text is only a part of the message, in some with file
// and line.
TEST(SoundScoreTest, FaultsNameTheirLine) {
    struct Case {
        const char* text;
        const char* mentions;
    };
    const Case cases[] = {
        {"bars 1\nvoice v\nv: c4 c4 c4 |\n", "t.txt:3: a bar line at 288"},
        {"bars 1\nvoice v\nv: c2\n", "lasts 192 ticks, the piece 384"},
        {"bars 1\nvoice v\nv: c5 c1\n", "length 5 does not divide"},
        {"bars 1\nvoice v\nv: c2 & d2\n", "ties a note to a different"},
        {"bars 1\nvoice v\nw: c1\n", "no voice \"w\""},
        {"bars 1\nvoice v\nv: $nothing\n", "no phrase"},
        {"bars 1\nphrase p: $p\nvoice v\nv: $p\n", "nested too deep"},
        {"bars 1\nvoice v volume 200\n", "unknown or out of range"},
        {"bars 1\nvoice v\nv: [c e g 1\n", "'[' without ']'"},
        {"bars 1\nvoice v\nv: c1 %\n", "'%' is not a note"},
        {"voice v\nv: c1\n", "no \"bars\" line"},
        {"bars 1\ntempo 5\nvoice v\nv: c1\n", "tempo 20..300"},
    };
    for (const Case& c : cases) {
        Diagnostics diagnostics;
        EXPECT_FALSE(Parse(c.text, diagnostics)) << c.text;
        // The guard is for a failure with no message at all, where there is no first one to print.
        EXPECT_TRUE(diagnostics.Mentions(c.mentions))
            << c.text << " -> " << (diagnostics.Ok() ? "" : diagnostics.Messages()[0]);
    }
}

TEST(SoundScoreTest, EveryScoreOfTheDataSetReads) {
    const std::filesystem::path dir =
        std::filesystem::path(MKDATA_SOURCE_DATA_DIR) / "sound" / "music";
    const auto files = ListSourceFiles(dir, ".txt");
    // Keep this in step with the folder. The count also stops the test from passing when no files
    // are found.
    EXPECT_EQ(files.size(), 11u);
    for (const auto& path : files) {
        Diagnostics diagnostics;
        const auto text = ReadSourceFile(path, diagnostics);
        ASSERT_TRUE(text);
        const auto score = ParseScore(*text, path.string(), diagnostics);
        EXPECT_TRUE(score) << (diagnostics.Ok() ? path.string() : diagnostics.Messages()[0]);
    }
}

}  // namespace
}  // namespace vantor::mkdata
