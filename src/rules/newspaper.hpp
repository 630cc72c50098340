// The newspaper of the new continent. During turn processing the rules post
// news items into its own queue (nations drawing together or apart,
// landmarks named, battles, independence, Commonwealth); it tracks who
// leads each of four score categories and since when. Its state is game
// state (saved inside MESS). Two pages show it: the front page at the start
// of every turn after the first, worded from the last processing's news
// with choices from its own text generator (seeded from a saved seed, so
// every machine shows the same page), and the title page while a turn is
// processed, drawn from a copy of the side generator.
//
// The pages are worded here; the screens only lay them out: a page builder
// asks its page, through NewspaperPage, whether a column is full and hands
// it every article.
#pragma once

#include <cstdint>
#include <string>

#include "base/random.hpp"
#include "objects/landmarks.hpp"
#include "rules/messages.hpp"

namespace vantor {

class ByteReader;
class ByteWriter;

// News item kinds.
constexpr int32_t kNewsNationsApart = 100001;   // nation i, nation j
constexpr int32_t kNewsNationsCloser = 100002;  // nation i, nation j, new default level
constexpr int32_t kNewsNationsAllied = 100003;  // nation i, nation j
// 100100, a landmark named: kNewsLandmarkNamed (objects/landmarks.hpp).
constexpr int32_t kNewsBattle = 100301;        // see FormatBattleNews; the colony's name
constexpr int32_t kNewsIndependence = 100302;  // player
constexpr int32_t kNewsCommonwealth = 100303;  // player

constexpr int kNewsCategories = 5;  // only 0..3 are used
constexpr int kNewsUsedCategories = 4;
constexpr int kNewsDiscoveryTypes = 5;
constexpr uint16_t kNewspaperResetSeed = 10013;

struct NewsLeader {
    int32_t player = -1;
    int32_t turns = 0;  // current: the processed turn since which it leads; previous: how long
};

struct Newspaper {
    MessageQueue news;
    uint16_t seed = kNewspaperResetSeed;
    RandomState textGenerator;  // seeded from the seed when the front page is built; not saved
    int16_t headline = -1;
    int32_t discoveries[kNewsDiscoveryTypes] = {-1, -1, -1, -1, -1};
    NewsLeader previous[kNewsCategories];
    NewsLeader current[kNewsCategories];

    // The reset values.
    void Reset();
    // The saved part (inside MESS from version 2): the news queue, the
    // discoveries, the seed, the headline, the current and the previous
    // leaders. Read gives false when a count runs past the bytes left;
    // values out of range are held to it (counted).
    bool Read(ByteReader& in, int version);
    void Write(ByteWriter& out) const;
    // after 1 (a processing starts): the discoveries of the news items noted,
    // the news emptied. after 0 (the end-of-turn step is done): a new seed
    // and the category leaders, drawn from the game's generator.
    void Update(int after);
    // The category whose leader changed last this turn, else one with a
    // leader drawn at random, else -1.
    int PickLeaders();
};

Newspaper& GetNewspaper();
MessageQueue* GetNewsQueue();

// Turn processing's call right after the end-of-turn step.
void PrepareNewspaper();

// The front page is shown from turn 2 on.
bool FrontPageDue();

// --- what the pages are made of ---

// The page being filled: the screen's window, or a test's stand-in.
class NewspaperPage {
  public:
    virtual ~NewspaperPage() = default;
    // True when the column's next article would start too low (within 40
    // pixels of its bottom), or when there is no such column.
    virtual bool IsColumnFull(int column) = 0;
    // An article: a headline (none when empty) in the size (12 and below,
    // 13..20, above 20), bold or not, then a body (none when empty).
    virtual void AddArticle(int column, const std::string& headline, const std::string& body,
                            int size, bool bold) = 0;
    // A sprite at the column's centre.
    virtual void PlaceColumnIcon(int column, int group, int index) = 0;
    // The score ranking below the column's last article.
    virtual void AddScoreRanking(int column) = 0;
};

// Columns of the two pages: {x, y, width, height} under the header band;
// height 0 runs to the window's bottom.
struct NewspaperColumnPlace {
    int x, y, width, height;
};
constexpr int kFrontPageWidth = 575;
constexpr int kFrontPageHeight = 315;
constexpr int kTitlePageWidth = 585;
constexpr int kTitlePageHeight = 355;
constexpr int kNewspaperHeaderHeight = 45;
constexpr NewspaperColumnPlace kFrontPageColumns[3] = {
    {0, 0, 215, 0}, {215, 0, 225, 0}, {440, 0, 135, 0}};
constexpr NewspaperColumnPlace kTitlePageColumns[4] = {
    {0, 0, 155, 0}, {155, 0, 215, 120}, {155, 120, 215, 0}, {370, 0, 215, 0}};
// The title page's engraving.
constexpr int kTitlePageIconGroup = 8;
constexpr int kTitlePageIconIndex = 1;

// A text given to a column: the headline is what comes before its first
// line break, the body what follows (one more control character skipped);
// a text without a line break adds nothing.
void AddColumnText(NewspaperPage& page, int column, const std::string& text, int size, bool bold);

// The front page (columns 1 to 3) from the news of the last processing.
void BuildFrontPage(NewspaperPage& page);
// The title page (columns 1 to 4) with facts of the current year; neither
// the game's generator nor the side generator moves.
void BuildTitlePage(NewspaperPage& page);
// The header's two labels: the people of the new continent, the year.
std::string NewspaperPopulationText();
std::string NewspaperYearText();

// --- the texts ---

std::string FormatCountWord(int32_t n);
std::string FormatNewspaperPeriod(Newspaper& paper, int32_t turns);
void CapitalizeFirst(std::string& text);
// Capitalised, then ".  " appended.
void EndSentence(std::string& text);
std::string FormatDiscoveryNews(int32_t landmark);
std::string FormatBattleNews(const MessageItem& item);
std::string FormatIndependenceNews(const MessageItem& item);
std::string FormatCategoryNews(Newspaper& paper, bool short_form, int category);

// Draws a line of a group of count lines (0..count - 1) other than avoid:
// a few draws, then the line after avoid. -1 when the group has no other
// line (fewer than two lines, with avoid one of them; none at all).
int DrawOtherLine(RandomState* generator, int count, int avoid);

}  // namespace vantor
