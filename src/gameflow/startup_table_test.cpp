#include "gameflow/startup_table.hpp"

#include <gtest/gtest.h>

#include "gameflow/screen_states.hpp"

namespace vantor {
namespace {

TEST(GameStartupTableTest, HasSixteenRowsInOrder) {
    const auto table = GameStartupTable();
    ASSERT_EQ(table.size(), 16u);
    const char* names[] = {"Debug",   "Memory", "Options", "CD ROM",  "Data Library", "Network",
                           "Mouse",   "Sound",  "Strings", "Players", "Sprites",      "VM Test",
                           "Objects", "Font",   "Screen",  "Game"};
    for (size_t i = 0; i < table.size(); ++i) {
        EXPECT_STREQ(table[i].name, names[i]);
        EXPECT_NE(table[i].start, nullptr);
        EXPECT_NE(table[i].stop, nullptr);
        const bool is_optional = i == 2 || i == 3 || i == 7;
        EXPECT_EQ(table[i].required, is_optional ? 0 : 1) << names[i];
    }
    EXPECT_STREQ(table[4].failure, "Data files not found\n");
    EXPECT_STREQ(table[6].failure, "You need a Mouse\n");
    EXPECT_STREQ(table[14].failure, "You need a VESA compatable SVGA display\n");
}

TEST(GameOptionTest, NoGovInAnyCaseWithAtMostOneSlash) {
    const struct {
        const char* argument;
        bool governor_off;
    } cases[] = {
        {"NOGOV", true},   {"nogov", true}, {"/NoGoV", true}, {"//NOGOV", false},
        {"NOGOVX", false}, {"NOGO", false}, {"", false},      {"-NOGOV", false},
    };
    for (const auto& c : cases) {
        ResetGameOptions();
        ParseGameOption(c.argument);
        EXPECT_EQ(FrameGovernorOff(), c.governor_off) << c.argument;
    }
    ResetGameOptions();
    ParseGameOption(nullptr);
    EXPECT_FALSE(FrameGovernorOff());
}

}  // namespace
}  // namespace vantor
