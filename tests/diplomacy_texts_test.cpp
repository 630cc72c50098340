// The words of the diplomacy, the spy missions, the news and the briefing
// in the built data set: every key and family member the rules name is
// there in each language, every fact group the pages draw from has its
// lines in the form the pages read, and every message, news text and
// briefing formats without a placeholder or a missing text left over.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "base/data_library.hpp"
#include "base/options.hpp"
#include "base/string_table.hpp"
#include "objects/current_player.hpp"
#include "objects/game_data.hpp"
#include "objects/thing.hpp"
#include "objects/thing_pool.hpp"
#include "rules/briefing.hpp"
#include "rules/diplomacy.hpp"
#include "rules/game_header.hpp"
#include "rules/game_text.hpp"
#include "rules/message_texts.hpp"
#include "rules/messages.hpp"
#include "rules/newspaper.hpp"
#include "rules/players.hpp"
#include "run_program.hpp"

namespace vantor {
namespace {

namespace fs = std::filesystem;

// What GetString gives for a key it does not hold. A missing text is therefore no error in itself
// and has to be looked for in the result.
constexpr char kMissing[] = "STRING NOT FOUND";

// A text that is finished: found, and no placeholder left in it.
void ExpectFinished(const std::string& text, const std::string& what) {
    EXPECT_EQ(text.find(kMissing), std::string::npos) << what << ": " << text;
    // Any percent sign counts as a leftover, so a finished text cannot contain one even as
    // ordinary punctuation.
    EXPECT_EQ(text.find('%'), std::string::npos) << what << ": " << text;
}

// Packs the first four characters into a number, the first one highest: DPL0 becomes 0x444C504C30
// without its repeated bytes, that is 0x44504C30. The last character sits in the low byte, so
// adding 9 gives DPL9. The casts to unsigned char keep a character above 127 from spreading its
// sign over the other bytes. The text must have at least four characters.
uint32_t Key(const char* text) {
    return (static_cast<uint32_t>(static_cast<unsigned char>(text[0])) << 24) |
           (static_cast<uint32_t>(static_cast<unsigned char>(text[1])) << 16) |
           (static_cast<uint32_t>(static_cast<unsigned char>(text[2])) << 8) |
           static_cast<uint32_t>(static_cast<unsigned char>(text[3]));
}

// Stands in for a drawn page and keeps the words. Columns are reported as never full, so lack of
// room gives the page builders no reason to leave an article out; icons and the score ranking
// carry no text passed here and are ignored.
class RecordingPage : public NewspaperPage {
  public:
    bool IsColumnFull(int) override { return false; }
    void AddArticle(int, const std::string& headline, const std::string& body, int, bool) override {
        texts.push_back(headline);
        texts.push_back(body);
    }
    void PlaceColumnIcon(int, int, int) override {}
    void AddScoreRanking(int) override {}
    // Holds headline and body in turn, so one article adds two entries.
    std::vector<std::string> texts;
};

class DiplomacyTextsTest : public ::testing::Test {
  protected:
    void SetUp() override {
        home_ = fs::current_path();
        directory_ = test::MakeTempDirectory("vantor_diplomacy_texts_");
        ASSERT_FALSE(directory_.empty());
        fs::current_path(directory_);
        setenv("V6DATA", VANTOR_DATA_DIR, 1);
        ResetOptions();
        ASSERT_EQ(DataLibraryInit(), 0);
    }
    // Players, messages and diplomacy are emptied while the game data still exists. The null check
    // is needed because the tests of families and fact groups never create that data.
    void TearDown() override {
        ResetMessages();
        ClearDiplomacy();
        ResetPlayers();
        if (GetGameData() != nullptr) DestroyGameData();
        StringsShutdown();
        DataLibraryShutdown();
        ResetOptions();
        unsetenv("V6DATA");
        fs::current_path(home_);
        fs::remove_all(directory_);
    }
    void LoadLanguage(int language) {
        // Tests call this once per language within one fixture, so the table of the pass before is
        // released here.
        StringsShutdown();
        std::ofstream(kConfigFileName) << "Language=" << language << "\r\n";
        ASSERT_EQ(ReadConfigFile(), 0);
        ASSERT_EQ(StringsInit(), 0);
    }
    // Four players of nations 0, 1, 5 and 7 and a colony of player 1.
    int32_t SetUpGame() {
        // The game data is created on the first pass and kept for the later languages; the player
        // and thing tables are emptied on each pass, so the colony is registered into clean
        // tables.
        if (GetGameData() == nullptr) CreateGameData();
        ResetPlayers();
        ResetThingTables();
        const int nations[4] = {0, 1, 5, 7};
        for (int p = 0; p < 4; ++p) {
            SetPlayerNationType(p, nations[p]);
            SetPlayerName(p, ("Governor " + std::to_string(p)).c_str());
        }
        ClearDiplomacy();
        ResetMessages();
        SetCurrentPlayer(0);
        auto* colony = NewThing<Colony>();
        colony->owner = 1;
        std::strcpy(colony->name, "Port Bell");
        // The id returned is what messages carry in place of the colony itself.
        return RegisterThing(colony, NewThingId(1), kKindColony);
    }

    fs::path home_;
    std::string directory_;
};

// A run of keys that differ in the last character: first names the lowest and count says how many
// follow on from it, itself included.
struct Family {
    const char* first;
    int count;
};

TEST_F(DiplomacyTextsTest, EveryFamilyMemberIsThereInEachLanguage) {
    // Upper and lower case are different bytes, so SPY0, SpY0 and SPy0 are three separate
    // families. Letters count up like digits: NUMA with 13 members ends at NUMM, and NWIa with 20
    // ends at NWIt.
    const Family families[] = {{"DPL0", 10}, {"DPM0", 10}, {"NW40", 9},  {"NW50", 9}, {"NWH1", 9},
                               {"NWB0", 5},  {"NUMA", 13}, {"NW0A", 12}, {"NW70", 6}, {"NW80", 6},
                               {"NW90", 3},  {"NW20", 3},  {"NW25", 3},  {"NW30", 3}, {"SPY0", 9},
                               {"SpY0", 4},  {"SPy0", 2},  {"BU0a", 12}, {"Aula", 7}, {"CO00", 5},
                               {"SWN0", 9},  {"NWS0", 3},  {"NWE0", 4},  {"DP01", 2}, {"NWIa", 20},
                               {"MSG1", 3},  {"AM01", 3}};
    for (int language = 0; language <= 2; ++language) {
        SCOPED_TRACE(language);
        LoadLanguage(language);
        for (const Family& family : families) {
            for (int i = 0; i < family.count; ++i) {
                EXPECT_STRNE(GetString(Key(family.first) + static_cast<uint32_t>(i)), kMissing)
                    << family.first << " + " << i;
            }
        }
        for (const char* key : {"DPLx", "DMxx", "SPYx", "SPYa", "SPYb", "SPYc", "SPYd", "am13",
                                "am16", "am04", "am07", "AM06"})
            EXPECT_STRNE(GetString(Key(key)), kMissing) << key;
    }
}

TEST_F(DiplomacyTextsTest, TheFactGroupsHaveTheirLines) {
    for (int language = 0; language <= 2; ++language) {
        SCOPED_TRACE(language);
        LoadLanguage(language);
        const int facts = FactCount(FactKey("Fact"));
        EXPECT_GE(facts, 24);
        for (int i = 0; i < facts; ++i) {
            const std::string line = FactLine(FactKey("Fact"), i);
            EXPECT_NE(line.find('\n'), std::string::npos) << line;
            // These lines must be complete as they stand, while the groups below must contain a
            // named placeholder for the leader.
            EXPECT_EQ(line.find('%'), std::string::npos) << line;
        }
        for (const char* group : {"FINE", "FIND", "FINF", "FINP", "FINS", "FINI"}) {
            const int lines = FactCount(Key(group));
            EXPECT_GE(lines, 2) << group;
            for (int i = 0; i < lines; ++i) {
                const std::string line = FactLine(Key(group), i);
                EXPECT_NE(line.find('\n'), std::string::npos) << line;
                EXPECT_NE(line.find("%[leaderName]s"), std::string::npos) << line;
            }
        }
        for (int year = 1492; year <= 1585; ++year) {
            const std::string digits = std::to_string(year);
            // The four digits of the year are themselves the key, so 1492 is looked up as the
            // characters 1, 4, 9 and 2.
            const int lines = FactCount(Key(digits.c_str()));
            EXPECT_GE(lines, 2) << year;
            for (int i = 0; i < lines; ++i) {
                const std::string line = FactLine(Key(digits.c_str()), i);
                // Searching backwards from position 0 can match only at the very start, so this
                // demands that the line begin with its own year and a blank.
                EXPECT_EQ(line.rfind(digits + " ", 0), 0u) << line;
                EXPECT_NE(line.find('\n'), std::string::npos) << line;
            }
        }
    }
}

TEST_F(DiplomacyTextsTest, EveryMessageAndNewsTextFormatsWhole) {
    for (int language = 0; language <= 2; ++language) {
        SCOPED_TRACE(language);
        LoadLanguage(language);
        const int32_t colony = SetUpGame();
        // Every message kind below is given all ten sets, including those that do not suit it, so
        // the formatter must cope with a colony id where it expects a player and the other way
        // round. The set with colony + 50 names an id that SetUpGame registered nothing under, and
        // {2, 0} is one number short.
        const std::vector<std::vector<int32_t>> ints = {
            {1, 6, 0},      {1, 6, 2},           {4, 3, 1},      {colony, 1, 7}, {1, colony, 2},
            {1, colony, 4}, {1, colony + 50, 3}, {1, colony, 9}, {2, 0},         {6, 1, 1}};
        for (int32_t kind = kFirstDiplomacyMessage; kind <= kLastDiplomacyMessage; ++kind) {
            for (const std::vector<int32_t>& args : ints) {
                MessageItem item;
                item.kind = kind;
                item.ints = args;
                item.strings = {"Port Bell"};
                ExpectFinished(FormatDiplomacyMessageText(item), std::to_string(kind));
            }
        }
        for (const int32_t kind : {5102, 5103, 5104, 5105}) {
            MessageItem item;
            item.kind = kind;
            item.strings = {"Mount Bell", "Governor 1", "Bell Peak"};
            DiscoveryMessageText text;
            // Stops here on failure, since the title and body checked next would not have been
            // filled in.
            ASSERT_TRUE(FormatDiscoveryMessageText(item, &text));
            ExpectFinished(text.title + text.body, std::to_string(kind));
        }
        ExpectFinished(FormatGenericMessageText(), "generic");
        // The news of a busy turn on the front page, and the title page.
        const char* name[1] = {"Port Bell"};
        // The call receives bare pointers, so the 6 and the 1 passed with them must match the
        // length of each list and of the name array.
        for (const std::vector<int32_t>& battle :
             std::vector<std::vector<int32_t>>{{0, 1, 4, 1, 1, 0},
                                               {0, 1, 5, 1, 2, 0},
                                               {10, 3, 4, 1, 0, 0},
                                               {1, 10, 4, 1, 0, 0},
                                               {11, 0, 7, 1, 1, 0},
                                               {0, 3, 7, 0, 0, 0}})
            MessageQueue::PostArgs(GetNewsQueue(), kNewsBattle, battle.data(), 6, name, 1);
        MessageQueue::PostInt3(GetNewsQueue(), kNewsNationsCloser, 0, 1, 3);
        MessageQueue::PostInt2(GetNewsQueue(), kNewsNationsApart, 0, 3);
        MessageQueue::PostInt2(GetNewsQueue(), kNewsNationsAllied, 1, 2);
        PostNewsInt(kNewsIndependence, 3);
        PostNewsInt(kNewsCommonwealth, 0);
        for (uint16_t seed = 1; seed < 40; ++seed) {
            // Set again before each build, so the page starts from a known seed between 1 and 39
            // whatever the previous build left behind.
            GetNewspaper().seed = seed;
            RecordingPage front;
            BuildFrontPage(front);
            for (const std::string& text : front.texts)
                ExpectFinished(text, "front page");
        }
        for (const int turn : {0, 40, 93, 120}) {
            GetGameData()->SetProcessedTurn(turn);
            RecordingPage title;
            BuildTitlePage(title);
            // Six texts are three articles, each with its headline and body.
            EXPECT_GE(title.texts.size(), 6u);
            for (const std::string& text : title.texts)
                ExpectFinished(text, "title page");
        }
        // A reference to the shared newspaper, so the figures written here are the ones the
        // formatter reads. Entry 2 differs in both of its numbers, one higher than before and one
        // lower.
        Newspaper& paper = GetNewspaper();
        paper.current[2] = {1, 0};
        paper.previous[2] = {0, 4};
        for (int i = 0; i < 20; ++i) {
            // The flag repeats after 2 steps and the category, -1 to 3, after 5, so the ten pairs
            // come round twice in 20 steps. The turn is changed after formatting, so a pair meets
            // a different turn the second time: i of 3 and 13 both give false and 2, at turns 2
            // and 12.
            ExpectFinished(FormatCategoryNews(paper, i % 2 == 0, i % 5 - 1), "category");
            GetGameData()->SetProcessedTurn(i);
        }
        ExpectFinished(NewspaperPopulationText() + NewspaperYearText(), "header");
    }
}

TEST_F(DiplomacyTextsTest, EveryBriefingFormatsWhole) {
    for (int language = 0; language <= 2; ++language) {
        SCOPED_TRACE(language);
        LoadLanguage(language);
        SetUpGame();
        // Nine nations, four game types and two start positions make 72 briefings in each
        // language.
        for (int nation = 0; nation <= 8; ++nation) {
            for (const int32_t type : {0, 1, 2, 3}) {
                for (const int corner : {0, 1}) {
                    SetPlayerNationType(0, nation);
                    GetGameSettings().game_type = type;
                    // The two starts share the y of 25600 and lie far apart in x, at 2560 and
                    // 30720, so the bearing text is built for two different places.
                    SetPlayerStartPosition(0, corner == 0 ? 20 * 128 : 240 * 128, 200 * 128);
                    const OpeningBriefing briefing = BuildOpeningBriefing(0);
                    // Joined into one string so that a single check covers all parts of the
                    // briefing.
                    std::string all = briefing.title + briefing.bearingText + briefing.tutorialNote;
                    for (const std::string& block : briefing.blocks)
                        all += block;
                    ExpectFinished(all, "briefing " + std::to_string(nation));
                    EXPECT_FALSE(briefing.blocks.empty());
                }
            }
        }
        // The settings are global and TearDown does not touch them; without this the last game
        // type, 3, would carry over into later tests.
        GetGameSettings() = GameSettings{};
    }
}

}  // namespace
}  // namespace vantor
