/*
 * Builds the whole art set from the real fonts and reads it back with the decoders of the test
 * support header. The fixture's tests share one build, made before the first of them runs, and
 * look members up by name. They check pictures pixel by pixel, follow the sprite bank through its
 * group index, and compare tables with the generators' own output. Two further tests run builds of
 * their own, to check repeatability and the report of missing fonts.
 */
#include "mkdata/art_set.hpp"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "mkdata/art_test_support.hpp"
#include "mkdata/cursor_sprites.hpp"
#include "mkdata/map_sprites.hpp"
#include "mkdata/newspaper_art.hpp"
#include "mkdata/palette.hpp"
#include "mkdata/terrain_textures.hpp"

namespace vantor::mkdata {
namespace {

class ArtSet : public testing::Test {
  protected:
    // Runs once for the suite, so the tests must treat the shared members as read-only. Each
    // diagnostic is turned into a failure with its own text, so a faulty build is explained even
    // if later tests fail for the same cause.
    static void SetUpTestSuite() {
        Diagnostics diagnostics;
        members_ = new std::vector<Member>(BuildArtMembers(DefaultFontDir(), diagnostics));
        for (const std::string& message : diagnostics.Messages())
            ADD_FAILURE() << message;
    }
    static void TearDownTestSuite() {
        delete members_;
        members_ = nullptr;
    }
    static const std::vector<uint8_t>& Bytes(const std::string& name) {
        const Member* member = FindMember(*members_, name);
        EXPECT_NE(member, nullptr) << name;
        // Static, because the function returns a reference that must outlive the call when the
        // member is not found.
        static const std::vector<uint8_t> none;
        return member != nullptr ? member->bytes : none;
    }
    static std::vector<Member>* members_;
};

std::vector<Member>* ArtSet::members_ = nullptr;

TEST_F(ArtSet, HoldsEveryArtFile) {
    std::set<std::string> names;
    for (const Member& member : *members_)
        names.insert(member.name);
    const std::set<std::string> expected = {
        "fntA.fnt",    "fntB.fnt",    "fntC.fnt",    "fntD.fnt",     "fntE.fnt", "fntF.fnt",
        "fntG.fnt",    "fntH.fnt",    "fntI.fnt",    "fntJ.fnt",     "fntK.fnt", "SSTARTUP.LBM",
        "SSTART2.LBM", "HVLOGO.LBM",  "TWILOGO.LBM", "STexture.LBM", "V6.DS",    "GROUP.IFO",
        "SEQ.IFO",     "Nearest.dat", "MAPTILES.DAT"};
    EXPECT_EQ(names, expected);
    // The set would swallow a repeated name; equal sizes prove that no member was added twice.
    EXPECT_EQ(names.size(), members_->size());
}

TEST_F(ArtSet, PicturesFitTheLoader) {
    for (const char* name :
         {"SSTARTUP.LBM", "SSTART2.LBM", "HVLOGO.LBM", "TWILOGO.LBM", "STexture.LBM"}) {
        SCOPED_TRACE(name);
        const std::optional<DecodedPicture> picture = DecodePicture(Bytes(name));
        ASSERT_TRUE(picture.has_value());
        EXPECT_EQ(picture->width, 640);
        EXPECT_EQ(picture->height, 480);
        EXPECT_EQ(picture->colours, PaletteBytes(MasterPalette()));
        // 640 * 480 = 307,200, so packing may not make the body larger than the raw pixels.
        EXPECT_LE(picture->body_length, 307200u);
        // A body of literal runs alone would unpack correctly too; this count shows that repeats
        // are really packed.
        EXPECT_GT(picture->repeat_runs, 100);
        // The drawn pictures use art colours only (and the cycled water,
        // in the textures).
        if (std::string(name) != "STexture.LBM") {
            for (const uint8_t c : picture->pixels) {
                ASSERT_GE(c, kArtFirst);
                ASSERT_LE(c, kArtLast);
            }
        }
    }
}

TEST_F(ArtSet, StartPicturesShowTheirHotSpots) {
    // Each hot spot covers a detail that differs from the sky or sea around
    // it (a star, a sail, a cask, the title's rim).
    const std::optional<DecodedPicture> picture = DecodePicture(Bytes("SSTARTUP.LBM"));
    ASSERT_TRUE(picture.has_value());
    const Palette& p = MasterPalette();
    auto brightness = [&](int x, int y) {
        const Rgb c = p[picture->pixels[static_cast<size_t>(y) * 640 + x]];
        return c.r + c.g + c.b;
    };
    // Each pair is the top left corner of a square of 5 by 5 pixels.
    const struct { int x0, y0; } spots[] = {{320, 295}, {260, 14}, {384, 14}, {428, 473}, {322, 5}};
    for (const auto& spot : spots) {
        int lowest = 1000;
        int highest = 0;
        for (int y = spot.y0; y < spot.y0 + 5; ++y) {
            for (int x = spot.x0; x < spot.x0 + 5; ++x) {
                lowest = std::min(lowest, brightness(x, y));
                highest = std::max(highest, brightness(x, y));
            }
        }
        // A flat patch would give a difference near 0, so moving a detail off its hot spot fails
        // here.
        EXPECT_GT(highest - lowest, 90) << spot.x0 << ", " << spot.y0;
    }
    // The sixth lies on the title's gold letters.
    for (int y = 98; y < 103; ++y) {
        for (int x = 320; x < 325; ++x) {
            // Gold is recognised by red exceeding blue by more than 60, which must hold for all 25
            // pixels.
            const Rgb c = p[picture->pixels[static_cast<size_t>(y) * 640 + x]];
            EXPECT_GT(c.r, c.b + 60) << x << ", " << y;
        }
    }
}

TEST_F(ArtSet, TexturePictureAsTheRendererCutsIt) {
    const std::optional<DecodedPicture> picture = DecodePicture(Bytes("STexture.LBM"));
    ASSERT_TRUE(picture.has_value());
    auto at = [&](int x, int y) { return picture->pixels[static_cast<size_t>(y) * 640 + x]; };
    // Textures lie in rows of eight, each 64 pixels square. Texture 10, for example, starts at x =
    // 64 * 2 = 128 and y = 64 * 1 = 64.
    for (int n = 0; n < kTextureCount; ++n) {
        const IndexedImage texture = MakeTerrainTexture(n);
        for (int y = 0; y < 64; ++y) {
            for (int x = 0; x < 64; ++x)
                ASSERT_EQ(at(64 * (n % 8) + x, 64 * (n / 8) + y), texture.At(x, y)) << n;
        }
    }
    const auto tables = MakeShadeTables(MasterPalette());
    // Each shade table is one pixel row of 256 entries, from row 256 down to row 287.
    for (int i = 0; i < 32; ++i) {
        for (int c = 0; c < 256; ++c)
            ASSERT_EQ(at(c, 256 + i), tables[i][c]);
    }
    // The patterns are 32 pixels square on a grid of 40, starting at (8, 336); j = 1, l = 2 starts
    // at (88, 376). Only zero against non-zero is compared, so the colour used for the mask is
    // free.
    for (int j = 0; j < 3; ++j) {
        for (int l = 0; l < 6; ++l) {
            const IndexedImage mask = MakeEdgePattern(j, l);
            for (int r = 0; r < 32; ++r) {
                for (int c = 0; c < 32; ++c)
                    ASSERT_EQ(at(8 + 40 * l + c, 336 + 40 * j + r) != 0, mask.At(c, r) != 0);
            }
        }
    }
}

TEST_F(ArtSet, SpriteBankHoldsGroupOne) {
    const std::vector<uint8_t>& bank = Bytes("V6.DS");
    const std::vector<uint8_t>& groups = Bytes("GROUP.IFO");
    const std::vector<uint8_t>& sequences = Bytes("SEQ.IFO");
    ASSERT_EQ(LittleU16At(bank, 51), 6842);
    // The loop over the groups reads entries up to 4 * 173, whose last byte is 695, so 696 bytes
    // are the least it needs.
    ASSERT_GE(groups.size(), 696u);
    // Entry g of the index, at byte 4 * g, holds where the offsets of group g start in this same
    // file. Each offset takes four bytes, so the distance to the next entry divided by 4 is the
    // number of sprites.
    const uint32_t first = LittleU32At(groups, 4);
    const uint32_t end = LittleU32At(groups, 8);
    EXPECT_EQ((end - first) / 4, 25u);
    // The map's groups at their size levels and the newspaper's engraving;
    // every other group is empty.
    std::map<int, uint32_t> map_groups;
    map_groups[kNewspaperGroup] = 1;
    for (int level = 0; level < 3; ++level) {
        map_groups[kBuildingGroup + kLevelStep * level] = kBuildingSprites;
        map_groups[kShipGroup + kLevelStep * level] = kShipSprites;
        map_groups[kFlagGroup + kLevelStep * level] = kFlagColours * kFlagFrames;
    }
    // These groups have two size levels, not three as the buildings, ships and flags above do.
    for (int level = 0; level < 2; ++level) {
        map_groups[kUnitGroup + kLevelStep * level] = kUnitFamilies * kFramesPerFamily;
        map_groups[kNativeUnitGroup + kLevelStep * level] = kUnitFamilies * kFramesPerFamily;
        map_groups[kAnimationGroup + kLevelStep * level] = 19;
    }
    // The advisor's pictures: one each in groups 3 to 6.
    for (int g = 3; g <= 6; ++g)
        map_groups[g] = 1;
    for (int g = 2; g <= 172; ++g) {
        const uint32_t count = (LittleU32At(groups, 4 * (g + 1)) - LittleU32At(groups, 4 * g)) / 4;
        // The count is asked for first because operator[] would insert an entry for a group that
        // should be empty.
        EXPECT_EQ(count, map_groups.count(g) != 0 ? map_groups[g] : 0u) << "group " << g;
    }
    // Every record of group 1: in order, format 2, rows that add up.
    uint32_t expected_offset = 53;
    for (uint32_t i = 0; i < 25; ++i) {
        const uint32_t offset = LittleU32At(groups, first + 4 * i);
        EXPECT_EQ(offset, expected_offset);
        // A record has a 16-byte head, with width at 0, height at 2, format at 10 and data length
        // at 12; the data follows it.
        const int width = LittleU16At(bank, offset);
        const int height = LittleU16At(bank, offset + 2);
        EXPECT_EQ(LittleU16At(bank, offset + 10), 2);
        const uint32_t length = LittleU32At(bank, offset + 12);
        const size_t data = offset + 16;
        ASSERT_LE(data + length, bank.size());
        if (i + 1 <= 19) {
            EXPECT_LE(width * height, kPointerPixelLimit) << "sprite " << i + 1;
        }
        for (int y = 0; y < height; ++y) {
            // The data opens with one 32-bit offset for each row, counted from the start of the
            // data and not of the file.
            size_t p = data + LittleU32At(bank, data + 4 * y);
            int x = 0;
            while (x < width) {
                // With the top bit set, the low seven bits count pixels stored after the control
                // byte; otherwise the byte counts skipped pixels that have no data. A row of 10
                // could be 0x03, 0x87 and seven pixel bytes: 3 + 7 = 10.
                const uint8_t control = bank[p++];
                // A zero would skip nothing and leave x where it is.
                ASSERT_NE(control, 0) << "sprite " << i + 1;
                if (control & 0x80) {
                    // Stored pixels may not be 0, so empty pixels have to be coded as skips.
                    for (int k = 0; k < (control & 0x7F); ++k)
                        ASSERT_NE(bank[p++], 0);
                    x += control & 0x7F;
                } else {
                    x += control;
                }
            }
            // A run that crosses the right edge ends the loop with x above width and is caught
            // here.
            ASSERT_EQ(x, width) << "sprite " << i + 1 << " row " << y;
            ASSERT_LE(p, data + length);
        }
        // Records lie without gaps, so the next one must begin where this data ends.
        expected_offset = static_cast<uint32_t>(data + length);
    }
    // The map's groups follow group 1.
    EXPECT_LT(expected_offset, bank.size());
    // 610 sequences, the map's with frames.
    EXPECT_GT(sequences.size(), 4u + 611 * 4 + 610 * 12);
}

TEST_F(ArtSet, NearestTableIsThePalettes) {
    EXPECT_EQ(Bytes("Nearest.dat"), MakeNearestTable(MasterPalette()));
}

TEST(ArtSetBuild, TwoBuildsAreIdentical) {
    Diagnostics a;
    Diagnostics b;
    const std::vector<Member> first = BuildArtMembers(DefaultFontDir(), a);
    const std::vector<Member> second = BuildArtMembers(DefaultFontDir(), b);
    ASSERT_TRUE(a.Ok());
    ASSERT_EQ(first.size(), second.size());
    for (size_t i = 0; i < first.size(); ++i) {
        EXPECT_EQ(first[i].name, second[i].name);
        // Compared inside EXPECT_TRUE so that a mismatch prints the member's name instead of two
        // long byte lists.
        EXPECT_TRUE(first[i].bytes == second[i].bytes) << first[i].name;
    }
}

TEST(ArtSetBuild, MissingFontsAreReported) {
    Diagnostics diagnostics;
    BuildArtMembers("/nonexistent-fonts", diagnostics);
    EXPECT_FALSE(diagnostics.Ok());
    // The report must carry the full path of the face, directory included, so that a wrong font
    // directory can be recognised from the message.
    EXPECT_TRUE(diagnostics.Mentions("/nonexistent-fonts/DejaVuSerif-Bold.ttf"));
}

}  // namespace
}  // namespace vantor::mkdata
