/*
 * Pins the start-up table row by row: the order of names, the presence of both functions, the
 * required flags and the three failure texts.
 */
#include "gameflow/startup_table.hpp"

#include <gtest/gtest.h>

namespace vantor {
namespace {

TEST(GameStartupTableTest, HasSixteenRowsInOrder) {
    const auto table = GameStartupTable();
    // Asserted rather than expected, because the loop and the checks below index by fixed
    // positions.
    ASSERT_EQ(table.size(), 16u);
    const char* names[] = {"Debug",   "Memory", "Options", "CD ROM",  "Data Library", "Network",
                           "Mouse",   "Sound",  "Strings", "Players", "Sprites",      "VM Test",
                           "Objects", "Font",   "Screen",  "Game"};
    for (size_t i = 0; i < table.size(); ++i) {
        EXPECT_STREQ(table[i].name, names[i]);
        EXPECT_NE(table[i].start, nullptr);
        EXPECT_NE(table[i].stop, nullptr);
        // Rows 2, 3 and 7 are Options, CD ROM and Sound.
        const bool is_optional = i == 2 || i == 3 || i == 7;
        EXPECT_EQ(table[i].required, is_optional ? 0 : 1) << names[i];
    }
    EXPECT_STREQ(table[4].failure, "Data files not found\n");
    EXPECT_STREQ(table[6].failure, "You need a Mouse\n");
    EXPECT_STREQ(table[14].failure, "You need a VESA compatable SVGA display\n");
}

}  // namespace
}  // namespace vantor
