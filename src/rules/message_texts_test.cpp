/*
 * Checks the words made for diplomacy, spy report, discovery and generic messages against a small
 * string table of its own. The fixture sets short texts, two players and one colony; the tests
 * then build messages by hand and compare the finished strings. Since the texts differ from key to
 * key, an expected string shows which key was chosen and which argument went to which placeholder.
 * Incomplete and out-of-range messages are covered too, with AnomalyCount compared before and
 * after.
 */
#include "rules/message_texts.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "base/guard.hpp"
#include "objects/building.hpp"
#include "objects/thing.hpp"
#include "rules/diplomacy.hpp"
#include "rules/diplomacy_test_support.hpp"

namespace vantor {
namespace {

class MessageTextsTest : public DiplomacyTest {
  protected:
    void SetUp() override {
        DiplomacyTest::SetUp();
        // Level texts are numbered one above the level: level 7 reads DPL8, and level 4 toward the
        // mother country reads DPM5. A case with a new level needs its key added here.
        texts_ = {{"DM00", "we met %[Oppt]s (%[TheirCountry]s) at %[Colony]s: %[Relation]s"},
                  {"DM01", "%[Oppt]s (%[TheirCountry]s) met us at %[Colony]s: %[Relation]s"},
                  {"DM02", "%s asks %s"},
                  {"DM03", "%s and %s agree"},
                  {"DM04", "%s offers %s"},
                  {"DM06", "crown: %s"},
                  {"DM07", "%s court, %s crown: %s"},
                  {"DM08", "pay %d %s"},
                  {"DM09", "%s and %s part"},
                  {"DM10", "rumours"},
                  {"DM11", "caught on %[oppt]s at %[colony]s (%[target]s)"},
                  {"DM12", "%[oppt]s caught at %[colony]s on %[task]s"},
                  {"DM13", "escaped"},
                  {"DM14", "lost on %[oppt]s at %[colony]s (%[target]s)"},
                  {"DM15", "hit %[colony]s of the %[oppt]s: %[target]s"},
                  {"DM16",
                   "%[ColonyName]s of %[PlayerName]s makes %[Gold]d %[Metal]d %[Crops]d "
                   "%[Woods]d %[Goods]d"},
                  {"DM17", "no %[PlayerName]s colony"},
                  {"DM18", "%[ColonyName]s holds %[Gold]d %[Goods]d"},
                  {"DM20", "%[ColonyName]s labor %[Labor]d of %[Demand]d"},
                  {"DM24", "%[colony]s: %[inf]d %[cav]d %[art]d"},
                  {"DM25", "gone"},
                  {"DM32", "lost %s"},
                  {"DM39", "free at %s"},
                  {"DM90", "nonsense"},
                  {"DMxx", "dispatch %d"},
                  {"DM40", "commonwealth at %s"},
                  {"DP01", "up"},
                  {"DP02", "down"},
                  {"DP12", "%[Oppt]s %[Direction]s to %[Relation]s"},
                  {"DPL5", "wary"},
                  {"DPL6", "neutral"},
                  {"DPL8", "friendly"},
                  {"DPL1", "war"},
                  {"DPLx", "odd"},
                  {"DPM9", "devoted"},
                  {"DPM5", "sovereign"},
                  {"SWN0", "Aldorian"},
                  {"SWN1", "Brevonian"},
                  {"NW40", "Aldorians"},
                  {"NW41", "Brevonians"},
                  {"CO00", "gold"},
                  {"CO03", "woods"},
                  {"BU0a", "centre"},
                  {"BU0c", "farm"},
                  {"SPy0", "report"},
                  {"SPy1", "sabotage"},
                  {"SpY1", "stores"},
                  {"BU0b", "dock"},
                  {"SPYx", "?"},
                  {"AM01", "Named"},
                  {"am13", "now %[PlaceName]s"},
                  {"AM02", "Refused"},
                  {"am16", "%[FailedPlaceName]s: %[PlayerName]s chose %[PlaceName]s"},
                  {"AM03", "Help"},
                  {"am04", "landed"},
                  {"AM06", "Seen"},
                  {"am07", "colonies"},
                  {"MS02", "a message"}};
        ReloadTexts();
        // The players get nation types 0 and 1, so index 2 is the mother country in the 3015 case
        // that expects the crown text.
        AddPlayers({0, 1});
        // The 70 is the gold that the stock report has to show.
        colony_ = AddColony(1, 40, 40, 70, "Harbour");
    }
    // Makes the message directly, without a queue, so a test can leave arguments out or give
    // values no rule would post.
    static std::string Text(int32_t kind, std::vector<int32_t> ints,
                            std::vector<std::string> strings = {}) {
        MessageItem item;
        item.kind = kind;
        item.ints = std::move(ints);
        item.strings = std::move(strings);
        return FormatDiplomacyMessageText(item);
    }
    Colony* colony_ = nullptr;
};

TEST_F(MessageTextsTest, EachDiplomacyKindHasItsWords) {
    // The id is known only at run time, so messages about the colony take it from here; c + 1000
    // stands for a thing that does not exist.
    const int32_t c = colony_->GetId();
    // The texts are made while this list is built, before the first comparison, so the mother
    // country level set further down does not reach them.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {Text(3001, {1, 7}), "P1 asks friendly"},
        {Text(3002, {0, 1}), "Aldorian and Brevonian agree"},
        {Text(3003, {1, 5}), "P1 offers neutral"},
        {Text(3004, {25, 3}), "pay 25 woods"},
        {Text(3005, {1, 0}), "Brevonian and Aldorian part"},
        {Text(3006, {}), "rumours"},
        {Text(3007, {c, 1, 6}), "caught on sabotage at Harbour (dock)"},
        {Text(3008, {1, 0, c}), "Brevonians caught at Harbour on report"},
        {Text(3009, {}), "escaped"},
        {Text(3010, {c + 1000, 0, 2}), "lost on report at ? (stores)"},
        {Text(3011, {1, c, 7}), "hit Harbour of the Brevonians: farm"},
        {Text(3013, {2}), "lost farm"},
        {Text(3014, {1, 7, 0}, {"Harbour"}), "we met P1 (Brevonian) at Harbour: friendly"},
        {Text(3014, {1, 7, 1}, {"Harbour"}), "P1 (Brevonian) met us at Harbour: friendly"},
        {Text(3015, {2, 8}), "crown: devoted"},
        {Text(3015, {1, 5}), "Brevonian court, Brevonian crown: neutral"},
        {Text(3016, {1, 4, 1}), "P1 up to wary"},
        {Text(3016, {1, 7, 0}), "P1 down to friendly"},
        {Text(3017, {}), "dispatch 3017"},
        {Text(3021, {4}), "dispatch 3021"},
    };
    for (const auto& [made, wanted] : cases)
        EXPECT_EQ(made, wanted);
    // Both messages below carry no arguments: their level comes from the relation of player 0, the
    // current player, at the moment of formatting. Level 4 reads DPM5, "sovereign".
    GetMotherRelation(0).level = 4;
    EXPECT_EQ(Text(3019, {}), "free at sovereign");
    EXPECT_EQ(Text(3020, {}), "commonwealth at sovereign");
}

TEST_F(MessageTextsTest, SpyReportsByKind) {
    const int32_t c = colony_->GetId();
    colony_->labor = 30;
    // Report kind 2 is the stock: 70 gold from the set-up and no goods.
    EXPECT_EQ(Text(3012, {1, c, 2}), "Harbour holds 70 0");
    EXPECT_EQ(Text(3012, {1, c, 1}), "Harbour of Brevonians makes 0 0 0 0 0");
    // The id names no thing, so the production report falls to DM17, which still names the nation.
    EXPECT_EQ(Text(3012, {1, c + 99, 1}), "no Brevonians colony");
    // With position 0, rfind can match only at the start, so the labor of 30 is checked while the
    // demand after it, worked out by the colony, is left open.
    EXPECT_EQ(Text(3012, {1, c, 3}).rfind("Harbour labor 30 of ", 0), 0u);
    EXPECT_EQ(Text(3012, {1, c, 4}), "Harbour: 0 0 0");
    EXPECT_EQ(Text(3012, {1, c + 99, 4}), "gone");
    EXPECT_EQ(Text(3012, {1, c, 9}), "nonsense");
    // The store is a thing too, but not a colony: missing.
    EXPECT_EQ(Text(3012, {1, colony_->storeId, 1}), "no Brevonians colony");
}

// A message from a damaged file: what is missing reads 0 or "", and what
// it names is checked before it is looked up.
TEST_F(MessageTextsTest, MissingAndWildArgumentsAreSafe) {
    uint32_t anomalies = AnomalyCount;
    // The goods index is missing and reads as 0, which is a valid index, so the anomaly count must
    // not move.
    EXPECT_EQ(Text(3004, {12}), "pay 12 gold");
    EXPECT_EQ(AnomalyCount, anomalies);
    EXPECT_EQ(Text(3004, {12, 44}), "pay 12 gold");
    EXPECT_EQ(Text(3013, {-3}), "lost centre");
    EXPECT_EQ(Text(3002, {99, -1}), "Aldorian and Aldorian agree");
    // One each for goods 44 and building -3, and two for the nations of players 99 and -1, which
    // both fall back to nation 0.
    EXPECT_EQ(AnomalyCount - anomalies, 4u);
    // With no arguments at all, the player and the level both read as 0, and level 0 is DPL1.
    EXPECT_EQ(Text(3001, {}), "P0 asks war");
    // Index 6 has no name, hence the leading space, and level 40 is out of range and reads DPLx.
    EXPECT_EQ(Text(3001, {6, 40}), " asks odd");
    EXPECT_EQ(Text(3014, {1, 7, 1}), "P1 (Brevonian) met us at : friendly");
}

TEST_F(MessageTextsTest, DiscoveryMessagesHaveATitleAndABody) {
    DiscoveryMessageText text;
    MessageItem named;
    named.kind = 5102;
    named.strings = {"Mount Bell"};
    ASSERT_TRUE(FormatDiscoveryMessageText(named, &text));
    EXPECT_EQ(text.height, 75);
    EXPECT_EQ(text.title, "Named");
    EXPECT_EQ(text.body, "now Mount Bell");
    MessageItem refused;
    refused.kind = 5103;
    refused.strings = {"Bell", "P1"};
    ASSERT_TRUE(FormatDiscoveryMessageText(refused, &text));
    // The third string is missing, so the body ends where the chosen place name would stand.
    EXPECT_EQ(text.body, "Bell: P1 chose ");
    MessageItem tutorial;
    tutorial.kind = 5105;
    ASSERT_TRUE(FormatDiscoveryMessageText(tutorial, &text));
    // 5105 is the one kind whose height differs from 75.
    EXPECT_EQ(text.height, 77);
    EXPECT_EQ(text.body, "colonies");
    MessageItem odd;
    // Lies inside the discovery range 5101..5200 but has no case in the formatter.
    odd.kind = 5150;
    const uint32_t anomalies = AnomalyCount;
    EXPECT_FALSE(FormatDiscoveryMessageText(odd, &text));
    EXPECT_EQ(AnomalyCount - anomalies, 1u);
    EXPECT_EQ(FormatGenericMessageText(), "a message");
}

}  // namespace
}  // namespace vantor
