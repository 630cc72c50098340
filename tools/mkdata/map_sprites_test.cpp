/*
 * Builds one sprite set with AddMapSprites and checks it from six tests. The fixture makes the set
 * once for the whole suite, and the tests only read it through Group and Seq, which turn the
 * 1-based group and sequence numbers into vector indices. Group tests look at sprite counts, sizes
 * and hot spots. Sequence tests unpack the sprite references, with the group in the upper 16 bits
 * and the sprite number in the lower 16, to confirm that they point into the expected group.
 */
#include "mkdata/map_sprites.hpp"

#include <gtest/gtest.h>

#include <set>
#include <vector>

namespace vantor::mkdata {
namespace {

// The set is shared by the tests, so a test that changed it would affect those that run after it.
class MapSprites : public testing::Test {
  protected:
    static void SetUpTestSuite() {
        set_ = new SpriteSet;
        // diagnostics_ is created during static initialisation, so it already exists when the
        // suite is set up.
        AddMapSprites(*set_, *diagnostics_);
    }
    static void TearDownTestSuite() {
        delete set_;
        set_ = nullptr;
    }
    static const std::vector<Sprite>& Group(int group, int level = 0) {
        // Levels lie kLevelStep groups apart and numbering starts at 1: group 38 at level 2 is 38
        // + 86 - 1, index 123. The returned vector counts from 0, so sprite n is element n - 1.
        return set_->groups[static_cast<size_t>(group + kLevelStep * level - 1)];
    }
    static const Sequence& Seq(int number) {
        return set_->sequences[static_cast<size_t>(number - 1)];
    }
    static SpriteSet* set_;
    static Diagnostics* diagnostics_;
};

SpriteSet* MapSprites::set_ = nullptr;
Diagnostics* MapSprites::diagnostics_ = new Diagnostics;

TEST_F(MapSprites, EveryGroupHasItsSpritesAtItsLevels) {
    // Errors reported while the set was built surface here; the other tests do not look at the
    // diagnostics.
    EXPECT_TRUE(diagnostics_->Ok());
    for (int level = 0; level < 3; ++level) {
        // The counts are written out rather than taken from the header's constants, so a changed
        // constant fails here: 63 buildings, 6 ships x 8 facings = 48, 11 colours x 4 frames = 44.
        EXPECT_EQ(Group(kBuildingGroup, level).size(), 63u);
        EXPECT_EQ(Group(kShipGroup, level).size(), 48u);
        EXPECT_EQ(Group(kFlagGroup, level).size(), 44u);
    }
    for (int level = 0; level < 2; ++level) {
        // Four families of 33 frames make 132.
        EXPECT_EQ(Group(kUnitGroup, level).size(), 132u);
        EXPECT_EQ(Group(kNativeUnitGroup, level).size(), 132u);
        EXPECT_EQ(Group(kAnimationGroup, level).size(), 19u);
    }
    // One level past the last must hold nothing. The group still has to exist in the set, since
    // Group indexes without a bounds check.
    EXPECT_TRUE(Group(kBuildingGroup, 3).empty());
    EXPECT_TRUE(Group(kUnitGroup, 2).empty());
    // Each level is drawn at half the size of the one before.
    for (int group : {kBuildingGroup, kShipGroup}) {
        for (size_t i = 0; i < Group(group).size(); ++i) {
            const int w0 = Group(group, 0)[i].image.Width();
            const int w1 = Group(group, 1)[i].image.Width();
            const int w2 = Group(group, 2)[i].image.Width();
            // The tolerance of 4 pixels allows for rounding when outlines are drawn at the smaller
            // scale.
            EXPECT_NEAR(w1, w0 / 2, 4) << group << ":" << i + 1;
            EXPECT_NEAR(w2, w1 / 2, 4) << group << ":" << i + 1;
        }
    }
}

// A building stands on its footprint: the sprite's hot spot is the
// footprint's corner, and it reaches no further right than the far corner
// (two tiles: 512 pixels at level 0; the church and the academy one tile).
TEST_F(MapSprites, BuildingsStandOnTheirFootprints) {
    // Sprite numbers, not indices: 5 to 8 are the church levels and 41 the academy; the native
    // buildings run two levels to a type from 42, which puts their church at 44 and 45, and 62 is
    // their academy.
    const std::set<int> one_tile = {5, 6, 7, 8, 41, 44, 45, 62};
    for (size_t i = 0; i < Group(kBuildingGroup).size(); ++i) {
        const Sprite& s = Group(kBuildingGroup)[i];
        const int span = one_tile.count(static_cast<int>(i + 1)) != 0 ? 256 : 512;
        EXPECT_LE(s.hot_x, 4) << "building " << i + 1;
        EXPECT_LE(s.image.Width() - s.hot_x, span + 4) << "building " << i + 1;
        // Catches a blank or nearly blank sprite, which would pass both limits above.
        EXPECT_GT(s.image.Width() * s.image.Height(), 1000) << "building " << i + 1;
    }
}

// Facings 2 and 6 lie across the screen, 0 and 4 along it.
TEST_F(MapSprites, ShipsFaceTheirEightDirections) {
    for (int ship = 0; ship < 4; ++ship) {
        auto sprite = [&](int facing) {
            // Eight facings to a ship, counted from 0: ship 2 facing right is element 18, which is
            // sprite 19.
            return Group(kShipGroup)[static_cast<size_t>(8 * ship + facing)];
        };
        EXPECT_GT(sprite(2).image.Width(), sprite(0).image.Width()) << ship;
        EXPECT_GT(sprite(6).image.Width(), sprite(4).image.Width()) << ship;
        // Facing 2 heads right: more of the hull lies right of the hot spot.
        EXPECT_GT(sprite(2).image.Width() - sprite(2).hot_x, 0);
    }
}

TEST_F(MapSprites, UnitSequencesStandAndWalkInEveryFacing) {
    for (int native = 0; native < 2; ++native) {
        const uint32_t group = static_cast<uint32_t>(native ? kNativeUnitGroup : kUnitGroup);
        for (int base : {499, 509, 519, 529}) {
            // The native sequences repeat the layout 40 higher, so the native leader stands at 569
            // and its last facing walks at 577.
            const int first = base + 40 * native;
            ASSERT_EQ(Seq(first).size(), 1u) << first;
            for (int facing = 0; facing < 8; ++facing) {
                const Sequence& walk = Seq(first + 1 + facing);
                // Sizes are asserted, not just expected, because the lines below index into the
                // frame.
                ASSERT_EQ(walk.size(), 4u) << first + 1 + facing;
                for (const SequenceFrame& frame : walk) {
                    ASSERT_EQ(frame.size(), 1u);
                    // The sequences refer to the level 0 groups.
                    EXPECT_EQ(frame[0].sprite >> 16, group);
                    EXPECT_GE(frame[0].sprite & 0xFFFF, 1u);
                    EXPECT_LE(frame[0].sprite & 0xFFFF, 132u);
                    // Units are placed exactly at (320, 240), the same point the animation limits
                    // further down are measured from.
                    EXPECT_EQ(frame[0].x, 320);
                    EXPECT_EQ(frame[0].y, 240);
                }
            }
        }
    }
    EXPECT_EQ(Seq(498).size(), 1u);
}

TEST_F(MapSprites, FlagsWaveInElevenColours) {
    // Collects the distinct sprites over the eleven colours, so a frame shared by two colours or
    // repeated within one wave leaves the set short of 44.
    std::set<uint32_t> sprites;
    for (int k = 0; k < 11; ++k) {
        const Sequence& wave = Seq(579 + 3 * k);
        ASSERT_EQ(wave.size(), 4u);
        for (const SequenceFrame& frame : wave) {
            EXPECT_EQ(frame[0].sprite >> 16, static_cast<uint32_t>(kFlagGroup));
            sprites.insert(frame[0].sprite);
        }
        // Flags are three numbers apart; the one right after each wave must stay unused.
        EXPECT_TRUE(Seq(580 + 3 * k).empty());
    }
    EXPECT_EQ(sprites.size(), 44u);
}

TEST_F(MapSprites, EveryBuildingAnimationPlaysParticles) {
    for (int s = 392; s <= 495; ++s) {
        const Sequence& sequence = Seq(s);
        ASSERT_FALSE(sequence.empty()) << s;
        // Counted over the whole sequence, so single frames may be empty as long as some frame
        // draws a particle.
        int elements = 0;
        for (const SequenceFrame& frame : sequence) {
            for (const SequenceElement& e : frame) {
                ++elements;
                EXPECT_EQ(e.sprite >> 16, static_cast<uint32_t>(kAnimationGroup));
                EXPECT_LE(e.sprite & 0xFFFF, 19u);
                // Over the building's footprint, not far off it.
                EXPECT_GT(e.x, 320 - 40);
                EXPECT_LT(e.x, 320 + 560);
                EXPECT_GT(e.y, 240 - 400);
                EXPECT_LT(e.y, 240 + 300);
            }
        }
        EXPECT_GT(elements, 0) << s;
    }
    // The numbers on either side are empty, which pins the block to exactly 392..495.
    EXPECT_TRUE(Seq(391).empty());
    EXPECT_TRUE(Seq(496).empty());
}

}  // namespace
}  // namespace vantor::mkdata
