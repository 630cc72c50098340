// The generated data set read back through the game's own readers: the
// archive, the string tables of every language, and every string key the
// code names.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>

#include "base/data_library.hpp"
#include "base/format.hpp"
#include "base/options.hpp"
#include "base/string_table.hpp"
#include "objects/game_data.hpp"
#include "objects/type_tables.hpp"
#include "run_program.hpp"

namespace vantor {
namespace {

namespace fs = std::filesystem;

// Runs the readers from an empty directory with V6DATA at the built data.
class DataSetTest : public ::testing::Test {
  protected:
    // The variable is set before DataLibraryInit, so the archive is looked for in the built data.
    // The move into an empty directory comes first, so no configuration file lying in the starting
    // directory is picked up.
    void SetUp() override {
        home_ = fs::current_path();
        directory_ = test::MakeTempDirectory("vantor_data_");
        ASSERT_FALSE(directory_.empty());
        fs::current_path(directory_);
        setenv("V6DATA", VANTOR_DATA_DIR, 1);
        ResetOptions();
        ASSERT_EQ(DataLibraryInit(), 0) << "no archive in " << VANTOR_DATA_DIR;
    }
    // Runs after a failed SetUp as well, and after tests that loaded no strings or have already
    // shut them down. The working directory is restored before the temporary one is removed, so
    // the process never stands in a deleted directory.
    void TearDown() override {
        StringsShutdown();
        DataLibraryShutdown();
        ResetOptions();
        unsetenv("V6DATA");
        fs::current_path(home_);
        fs::remove_all(directory_);
    }

    // Loads the tables of the language the configuration file names.
    void LoadLanguage(int language) {
        // The unnamed stream is destroyed at the end of this statement, which writes and closes
        // the file before ReadConfigFile opens it.
        std::ofstream(kConfigFileName) << "Language=" << language << "\r\n";
        ASSERT_EQ(ReadConfigFile(), 0);
        ASSERT_EQ(GetLanguage(), language);
        ASSERT_EQ(StringsInit(), 0);
    }

    fs::path home_;
    std::string directory_;
};

// Every key written as StringKey("....") in the game's sources.
std::set<std::string> KeysNamedInSources() {
    // A set, so a key used in many places is looked up once per language.
    std::set<std::string> keys;
    const std::string marker = "StringKey(\"";
    for (const fs::directory_entry& entry :
         fs::recursive_directory_iterator(fs::path(VANTOR_SOURCE_DIR) / "src")) {
        const std::string name = entry.path().filename().string();
        // Tests are left out because they may name keys that the game itself does not need. Keys
        // written in headers are not collected either.
        if (!entry.is_regular_file() || entry.path().extension() != ".cpp" ||
            name.ends_with("_test.cpp")) {
            continue;
        }
        std::ifstream in(entry.path());
        std::stringstream text;
        text << in.rdbuf();
        const std::string source = text.str();
        // A plain text search, not a parse, so a key inside a comment counts too. The marker is 11
        // characters long: for StringKey("Wn02") the start falls on the W and the closing quote is
        // expected four further on. Literals of another length fail that test, and the size check
        // keeps the look at the quote inside the text.
        for (size_t at = source.find(marker); at != std::string::npos;
             at = source.find(marker, at + 1)) {
            const size_t start = at + marker.size();
            if (source.size() >= start + 5 && source[start + 4] == '"') {
                keys.insert(source.substr(start, 4));
            }
        }
    }
    return keys;
}

TEST_F(DataSetTest, EveryLanguageHoldsEveryKeyTheCodeNames) {
    const std::set<std::string> keys = KeysNamedInSources();
    for (int language = 0; language <= 2; ++language) {
        SCOPED_TRACE(language);
        LoadLanguage(language);
        for (const std::string& key : keys) {
            // Four letters and a terminator, the same shape as the literals the game passes.
            const char k[5] = {key[0], key[1], key[2], key[3], '\0'};
            EXPECT_STRNE(GetString(StringKey(k)), "STRING NOT FOUND") << key;
        }
        // The languages are real translations, not copies.
        const char* player = GetString(StringKey("ENT0"));
        if (language == 0) {
            EXPECT_STREQ(player, "Player %d");
        } else {
            EXPECT_STRNE(player, "Player %d");
        }
        EXPECT_GT(GetFactLineCount(StringKey("FY00")), 0);
        // Each pass loads a new table, so the old one is released first.
        StringsShutdown();
    }
}

// The nine nation adjectives are plain words; the description of a colony
// held by the crown takes one of them as its only placeholder, a plain %s.
TEST_F(DataSetTest, TheCrownColonyTextTakesOneNationAdjective) {
    for (int language = 0; language <= 2; ++language) {
        SCOPED_TRACE(language);
        LoadLanguage(language);
        const char* crown = GetString(StringKey("SWN9"));
        ASSERT_STRNE(crown, "STRING NOT FOUND");
        int placeholders = 0;
        // Going on from at + 1 steps past the percent sign just found; starting again at the same
        // place would find it for ever.
        for (const char* at = NextPlaceholder(crown); at != nullptr; at = NextPlaceholder(at + 1)) {
            ++placeholders;
            EXPECT_EQ(at[1], 's') << crown;
        }
        EXPECT_EQ(placeholders, 1) << crown;
        // A key is a number with its last character lowest, so adding n steps that character: SWN0
        // plus 8 is SWN8, the one just before the SWN9 read above.
        for (uint32_t n = 0; n <= 8; ++n) {
            const char* adjective = GetString(StringKey("SWN0") + n);
            EXPECT_EQ(NextPlaceholder(adjective), nullptr) << adjective;
            char text[200] = {};
            FormatText(text, sizeof text, crown, adjective);
            // Finding the adjective shows that the argument was used, and the absence of a percent
            // sign shows that nothing was left unformatted.
            EXPECT_NE(std::strstr(text, adjective), nullptr) << text;
            EXPECT_EQ(std::strchr(text, '%'), nullptr) << text;
        }
        StringsShutdown();
    }
}

TEST_F(DataSetTest, TheArchiveHoldsTheStampAndTheTypeTables) {
    for (const char* name : {"WADSTAMP", "adt_su.dat", "ADT_NU.DAT", "adt_sb.dat", "adt_nb.dat",
                             "adt_m.dat", "adt_mod.dat"}) {
        SCOPED_TRACE(name);
        const int handle = TWFOpen(name, "rb", 1);
        // An open that fails gives 0, so 0 is never a usable handle.
        ASSERT_NE(handle, 0);
        EXPECT_GT(HandleLength(handle), 0);
        HandleClose(handle);
    }
    const int stamp = TWFOpen("WADSTAMP", "rb", 1);
    char text[64] = {};
    // The stamp is exactly 17 characters long and is read without a terminator; the zeroed buffer
    // supplies it.
    HandleRead(text, 17, stamp, nullptr);
    HandleClose(stamp);
    EXPECT_STREQ(text, "Vantor data set 1");
}

TEST_F(DataSetTest, TheGameDataLoadsTheAuthoredTypeTables) {
    LoadLanguage(0);
    ASSERT_NE(CreateGameData(), nullptr);
    for (int unit_class = 0; unit_class <= 6; ++unit_class) {
        for (int level = 1; level <= 5; ++level) {
            // Shows class and level as one number in a failure: class 3 at level 2 reads 32.
            SCOPED_TRACE(unit_class * 10 + level);
            const UnitType* row = GetUnitTypeRow(unit_class, level);
            ASSERT_NE(row, nullptr);
            // Rejects an empty name as well as one that begins with a blank.
            EXPECT_GT(row->name[0], ' ');
        }
    }
    for (int type = 0; type <= 11; ++type) {
        for (int level = 0; level <= 4; ++level) {
            // A negative result means that no row exists for the pair, so all 60 pairs of type and
            // level must be present.
            EXPECT_GE(FindBuildingType(type, level), 0) << type << " " << level;
        }
    }
    // Villages are founded with an empty store: the City Center costs nothing.
    for (int c = 0; c < kCommodities; ++c)
        EXPECT_EQ(GetBuildingTypeCost(0, 0, 1, c), 0);
    DestroyGameData();
}

}  // namespace
}  // namespace vantor
