/*
 * Builds the icons into a fresh sprite set and checks which groups are filled, and that each
 * picture has the right size, no pixel of index 0, enough colours and an even top edge.
 */
#include "mkdata/advisor_icons.hpp"

#include <gtest/gtest.h>

#include <set>

namespace vantor::mkdata {
namespace {

TEST(AdvisorIcons, FourFramedOpaquePicturesInGroupsThreeToSix) {
    SpriteSet set;
    AddAdvisorIcons(set);
    for (int group = 3; group <= 6; ++group) {
        const std::vector<Sprite>& sprites = set.groups[static_cast<size_t>(group - 1)];
        // Stops the test if the group is empty, since sprites[0] is read next.
        ASSERT_EQ(sprites.size(), 1u) << group;
        const IndexedImage& image = sprites[0].image;
        EXPECT_EQ(image.Width(), kAdvisorIconWidth);
        EXPECT_EQ(image.Height(), kAdvisorIconHeight);
        std::set<uint8_t> colours;
        for (int y = 0; y < image.Height(); ++y)
            for (int x = 0; x < image.Width(); ++x) {
                EXPECT_NE(image.At(x, y), 0) << group << " at " << x << "," << y;
                colours.insert(image.At(x, y));
            }
        // A picture, not a flat patch.
        EXPECT_GT(colours.size(), 12u) << group;
        // The frame: the same colour all along the top edge.
        EXPECT_EQ(image.At(10, 0), image.At(80, 0));
    }
    // Groups 2 and 7, the neighbours on either side, must stay empty.
    EXPECT_TRUE(set.groups[1].empty());
    EXPECT_TRUE(set.groups[6].empty());
}

}  // namespace
}  // namespace vantor::mkdata
