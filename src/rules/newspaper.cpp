/*
 * Keeps the one newspaper of the process and words its two pages from the news queue, the category
 * leaders and the drawn texts. A turn starts with Update(1), which notes the landmarks and empties
 * the queue; the rules then post items, and Update(0) takes a new seed and picks the leaders.
 * BuildFrontPage restarts the text generator from that seed, so the order and number of draws made
 * while wording the columns are part of the result. BuildTitlePage works apart from that state, on
 * a copied generator. Both hand finished articles to a NewspaperPage, and bad indices are counted
 * and replaced or skipped.
 */
#include "rules/newspaper.hpp"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstring>

#include "base/bytes.hpp"
#include "base/guard.hpp"
#include "base/string_table.hpp"
#include "objects/game_data.hpp"
#include "objects/landmarks.hpp"
#include "objects/thing.hpp"
#include "objects/thing_pool.hpp"
#include "rules/game_text.hpp"
#include "rules/players.hpp"
#include "rules/scoring.hpp"

namespace vantor {
namespace {

Newspaper g_newspaper;

constexpr int kNewsYear = 1492;
constexpr int kLastYearTurn = 93;
constexpr int kYearPrefix = 5;  // "1492 " opens every line of a year group
// The highest number written as a word; FormatCountWord prints 13 and above in digits.
constexpr int kCountWords = 12;
constexpr int kOtherLineTries = 8;
// The three sizes fall into the three bands of NewspaperPage::AddArticle: 12 is in the smallest,
// 14 in the middle one and 24 in the one above 20.
constexpr int kHeadlineSize = 14;
constexpr int kFactSize = 12;
constexpr int kLeaderHeadlineSize = 24;

// Indexed by category, so the order has to match the cases of CategoryValue: colonies,
// exploration, battles, diplomacy.
const uint32_t kCategoryNames[kNewsUsedCategories] = {StringKey("MC53"), StringKey("EN02"),
                                                      StringKey("EN01"), StringKey("MC45")};
// The game-over groups by the leader's nation 0..5.
const uint32_t kFinaleGroups[6] = {FactKey("FINE"), FactKey("FIND"), FactKey("FINF"),
                                   FactKey("FINP"), FactKey("FINS"), FactKey("FINI")};

// Held to the number of player slots, so that a loop over the players stays within them whatever
// count the table holds.
int PlayerCount() {
    const int count = GetPlayerTable().count;
    return count < kPlayerSlots ? count : kPlayerSlots;
}

int ProcessedTurn() {
    GameData* game = GetGameData();
    return game != nullptr ? game->GetProcessedTurn() : 0;
}

bool IsPlayer(int32_t p) {
    return p >= 0 && p < kPlayerSlots;
}

// Used on loaded values: one outside low..high is not clamped to the nearer end but replaced by
// the fallback, and counted. A discovery index of kMaxLandmarks, for example, becomes -1, meaning
// none, and not the last landmark.
int32_t HeldToRange(int32_t value, int32_t low, int32_t high, int32_t fallback) {
    if (value >= low && value <= high) return value;
    CountAnomaly();
    return fallback;
}

// The score that decides who leads a category. A player without a state counts as 0, which can't
// make anyone a leader in PickLeaders.
int32_t CategoryValue(int player, int category) {
    const PlayerState* state = GetPlayerState(player);
    if (state == nullptr) return 0;
    switch (category) {
        case 0:
            return state->colonyPoints;
        case 1:
            return state->explorationPoints;
        case 2:
            return state->battlePoints;
        default:
            return state->diplomacyPoints;
    }
}

void SeedTextGenerator(Newspaper& paper) {
    // A shift register seeded with 0 would stay 0.
    SeedRandom(&paper.textGenerator, paper.seed != 0 ? paper.seed : kNewspaperResetSeed);
}

// A line index from 0 to count - 1. Callers rule out an empty group before they draw, and each
// call moves the generator, so adding or dropping one changes every later choice on the page.
int Draw(RandomState* generator, int count) {
    return static_cast<int>(RandomRange(generator, static_cast<uint32_t>(count)));
}

// The key of the year's fact group: its four digits.
uint32_t YearKey(int year) {
    // Four characters are packed with the first in the highest byte, so 1492 gives 0x31343932. A
    // year that needs more than four characters gives 0, which BuildTitlePage takes as a year
    // without lines.
    char digits[16];
    std::snprintf(digits, sizeof digits, "%4d", year);
    if (std::char_traits<char>::length(digits) != 4) return 0;
    return (static_cast<uint32_t>(static_cast<unsigned char>(digits[0])) << 24) |
           (static_cast<uint32_t>(static_cast<unsigned char>(digits[1])) << 16) |
           (static_cast<uint32_t>(static_cast<unsigned char>(digits[2])) << 8) |
           static_cast<uint32_t>(static_cast<unsigned char>(digits[3]));
}

std::string AfterYear(const std::string& line) {
    // "1492 First" becomes "First". A line of five characters or fewer gives an empty text, and
    // AddColumnText adds nothing for that.
    return line.size() > kYearPrefix ? line.substr(kYearPrefix) : std::string();
}

// Each kind has three wordings in a row, for instance NW25 to NW27 for allied nations, and one
// draw picks among them. An item therefore costs exactly one draw, in queue order.
std::string NationItemText(Newspaper& paper, const MessageItem& item) {
    uint32_t family = StringKey("NW20");
    if (item.kind == kNewsNationsCloser) family = StringKey("NW30");
    if (item.kind == kNewsNationsAllied) family = StringKey("NW25");
    const std::string format = FamilyText(family, Draw(&paper.textGenerator, 3));
    TextVars vars;
    vars.Text("Mom1", NationAdjectiveText(item.Int(0)));
    vars.Text("Mom2", NationAdjectiveText(item.Int(1)));
    std::string text = FormatTextVars(format.c_str(), vars);
    EndSentence(text);
    return text;
}

// The first thing of the thing list the player owns, or null.
Thing* FirstThingOf(int player) {
    // The list may be absent, and it may have holes or entries without an object; all of these are
    // passed over, so the result is the owner's lowest live entry.
    const ThingListEntry* list = GetThingList();
    for (int i = 0; list != nullptr && i < GetThingCount(); ++i) {
        if (list[i].id != kThingHole && list[i].thing != nullptr && list[i].thing->owner == player)
            return list[i].thing;
    }
    return nullptr;
}

bool IsNationItem(int32_t kind) {
    return kind == kNewsNationsApart || kind == kNewsNationsCloser || kind == kNewsNationsAllied;
}

bool IsStatusItem(int32_t kind) {
    return kind == kNewsIndependence || kind == kNewsCommonwealth;
}

// Column 1 of a finished game: a line of the group of the leader's nation.
void AddFinale(Newspaper& paper, NewspaperPage& page, int leader) {
    // The result indexes a table of six groups, so it must be brought into 0..5 before the lookup.
    int nation = GetPlayerNationType(leader);
    if (nation < 0 || nation > 5) nation = 0;  // the further nations read nation 0's lines
    const uint32_t group = kFinaleGroups[nation];
    const int count = FactCount(group);
    if (count == 0) return;
    const std::string line = FactLine(group, Draw(&paper.textGenerator, count));
    TextVars vars;
    vars.Text("leaderName", PlayerNameText(leader));
    AddColumnText(page, 1, FormatTextVars(line.c_str(), vars), kFactSize, true);
}

// Column 1 of a running game: the discoveries and the nations' news; a fact
// below them. The fact's line, or -1.
int AddContinentNews(Newspaper& paper, NewspaperPage& page, int facts) {
    // The queue is walked twice, so that discoveries come before the nations' news however the
    // items were posted. Only the nation items draw from the text generator here, and they do so
    // before the fact is drawn.
    std::string text;
    bool first = true;
    for (const MessageItem* item = paper.news.head; item != nullptr; item = item->Next()) {
        if (item->kind != kNewsLandmarkNamed) continue;
        if (first) text += "   ";
        first = false;
        text += FormatDiscoveryNews(item->Int(0));
    }
    first = true;
    for (const MessageItem* item = paper.news.head; item != nullptr; item = item->Next()) {
        if (!IsNationItem(item->kind)) continue;
        if (first) text += "\n   ";
        first = false;
        text += NationItemText(paper, *item);
    }
    // This article is added even when there is no news, with an empty body; the column then still
    // carries its headline above the fact.
    page.AddArticle(1, KeyText(StringKey("MSG2")), text, kHeadlineSize, true);
    // Asked after the article is placed, because the room left depends on it. The -1 tells
    // AddWarNews that no fact is taken, so it may pick any line.
    if (page.IsColumnFull(1) || facts == 0) return -1;
    const int line = Draw(&paper.textGenerator, facts);
    AddColumnText(page, 1, FactLine(FactKey("Fact"), line), kFactSize, true);
    return line;
}

// Column 3: the battles, then independence and Commonwealth; a fact below.
void AddWarNews(Newspaper& paper, NewspaperPage& page, int facts, int used_fact) {
    // Battles and status news are collected apart in one walk and become two articles. Each text
    // gets its opening line break with its first item, so an empty text means that there was no
    // such news.
    std::string battles;
    std::string status;
    for (const MessageItem* item = paper.news.head; item != nullptr; item = item->Next()) {
        if (item->kind == kNewsBattle) {
            if (battles.empty()) battles = "\n  ";
            battles += FormatBattleNews(*item);
        } else if (IsStatusItem(item->kind)) {
            if (status.empty()) status = "\n  ";
            status += FormatIndependenceNews(*item);
        }
    }
    const std::string headline = KeyText(StringKey("MSG3"));
    if (!battles.empty()) page.AddArticle(3, headline, battles, kHeadlineSize, true);
    if (!status.empty()) {
        // The column's headline stands once: over the battles if there are any, else over the
        // status news. With neither, column 3 gets no headline and may hold just a fact.
        page.AddArticle(3, battles.empty() ? headline : std::string(), status, kHeadlineSize, true);
    }
    if (page.IsColumnFull(3)) return;
    const int line = DrawOtherLine(&paper.textGenerator, facts, used_fact);
    if (line >= 0) AddColumnText(page, 3, FactLine(FactKey("Fact"), line), kFactSize, true);
}

}  // namespace

// --- the state ---

void Newspaper::Reset() {
    MessageQueue::Clear(&news);
    seed = kNewspaperResetSeed;
    // Left in its default state; BuildFrontPage seeds it before the page's first draw.
    textGenerator = RandomState{};
    headline = -1;
    for (int32_t& discovery : discoveries)
        discovery = -1;
    for (int k = 0; k < kNewsCategories; ++k) {
        previous[k] = NewsLeader{};
        current[k] = NewsLeader{};
    }
}

// The fields must be read in exactly the order Write puts them: news, discoveries, seed, headline,
// current leaders, previous leaders. Current comes before previous here, although the struct
// declares them the other way round.
bool Newspaper::Read(ByteReader& in, int version) {
    if (!MessageQueue::Read(&news, in, version)) return false;
    for (int32_t& discovery : discoveries)
        discovery = HeldToRange(in.S32(), -1, kMaxLandmarks - 1, -1);
    seed = in.U16();
    const int16_t category = in.S16();
    // Too high and too low are treated differently: 7 becomes category 0, while -5 becomes -1, no
    // headline. Either change is counted on the next line.
    headline = category > 3 ? 0 : category < -1 ? -1 : category;
    if (category != headline) CountAnomaly();
    for (NewsLeader& leader : current) {
        leader.player = HeldToRange(in.S32(), -1, kPlayerSlots - 1, -1);
        // The turn is taken as it stands, without a range check; PickLeaders subtracts it in
        // unsigned arithmetic for that reason.
        leader.turns = in.S32();
    }
    for (NewsLeader& leader : previous) {
        leader.player = HeldToRange(in.S32(), -1, kPlayerSlots - 1, -1);
        leader.turns = in.S32();
    }
    // Values read past the end are not checked one by one; this one answer covers all reads since
    // the queue.
    return in.ok();
}

void Newspaper::Write(ByteWriter& out) const {
    MessageQueue::Write(&news, out);
    for (const int32_t discovery : discoveries)
        out.S32(discovery);
    out.U16(seed);
    out.S16(headline);
    for (const NewsLeader& leader : current) {
        out.S32(leader.player);
        out.S32(leader.turns);
    }
    for (const NewsLeader& leader : previous) {
        out.S32(leader.player);
        out.S32(leader.turns);
    }
}

void Newspaper::Update(int after) {
    if (after != 0) {
        const LandmarkTable* landmarks = GetLandmarkTable();
        // The items are read before the queue is cleared, since they are the sole source of the
        // indices. When two landmarks of one type were named, the later item wins. An index
        // outside the table is counted and skipped, and the other items are still noted.
        for (const MessageItem* item = news.head; item != nullptr; item = item->Next()) {
            if (item->kind != kNewsLandmarkNamed || landmarks == nullptr) continue;
            const int32_t index = item->Int(0);
            if (index < 0 || index >= landmarks->InUse()) {
                CountAnomaly();
                continue;
            }
            const int type = landmarks->records[index].type;
            if (type >= 0 && type < kNewsDiscoveryTypes) discoveries[type] = index;
        }
        MessageQueue::Clear(&news);
        return;
    }
    // The seed is drawn first and PickLeaders may draw after it, both from the game's generator.
    // Swapping the two lines would change the seed, and with it the front page, in the turns where
    // PickLeaders draws. The mask keeps the low 16 bits, the width that is saved.
    seed = static_cast<uint16_t>(NextRandom(GetGameRandom()) & 0xFFFFu);
    headline = static_cast<int16_t>(PickLeaders());
}

int Newspaper::PickLeaders() {
    const int count = PlayerCount();
    const int32_t turn = ProcessedTurn();
    int changed = -1;
    for (int k = 0; k < kNewsUsedCategories; ++k) {
        int leader = -1;
        // Starting below 0 lets a player with 0 points be found, so that the best value itself
        // shows whether anybody has scored. The comparison is strict, so a tie goes to the lower
        // index, even when the higher one led until now.
        int32_t best = -1;
        for (int p = 0; p < count; ++p) {
            const int32_t value = CategoryValue(p, k);
            if (value > best) {
                best = value;
                leader = p;
            }
        }
        // A best value of 0 leaves the earlier leader in place; the category is not emptied.
        if (best == 0 || leader == current[k].player) continue;
        // The outgoing leader is kept with the length of its lead, not its starting turn: leading
        // since turn 6 and replaced on turn 10 gives 4. This must come before current is
        // overwritten. The unsigned subtraction wraps where a signed one could overflow on a
        // loaded value.
        previous[k] = {current[k].player,
                       static_cast<int32_t>(static_cast<uint32_t>(turn) -
                                            static_cast<uint32_t>(current[k].turns))};
        current[k] = {leader, turn};
        changed = k;
    }
    if (changed >= 0) return changed;
    // Reached when no leader changed. The game's generator moves only if some category has a
    // leader, so machines that are to stay in step need the same leaders here.
    int led[kNewsUsedCategories];
    int led_count = 0;
    for (int k = 0; k < kNewsUsedCategories; ++k) {
        if (current[k].player >= 0) led[led_count++] = k;
    }
    if (led_count == 0) return -1;
    return led[Draw(GetGameRandom(), led_count)];
}

Newspaper& GetNewspaper() {
    return g_newspaper;
}

MessageQueue* GetNewsQueue() {
    return &g_newspaper.news;
}

void PrepareNewspaper() {
    g_newspaper.Update(0);
}

bool FrontPageDue() {
    GameData* game = GetGameData();
    return game != nullptr && game->GetTurn() > 1;
}

// --- the texts ---

std::string FormatCountWord(int32_t n) {
    // The word family starts at zero: NUMA for 0, NUMD for 3. Negative numbers go to digits like
    // the large ones.
    if (n >= 0 && n <= kCountWords) return FamilyText(StringKey("NUMA"), n);
    return FormatGameText("%d", n);
}

std::string FormatNewspaperPeriod(Newspaper& paper, int32_t turns) {
    // One draw decides between years and seasons, whatever the length. A turn is a year of three
    // seasons here, so 2 turns read as two years or six seasons, and 5 turns as 15 seasons, in
    // digits.
    if (Draw(&paper.textGenerator, 2) == 1) {
        const std::string unit = KeyText(turns == 1 ? StringKey("NW10") : StringKey("NW11"));
        return FormatGameText("%s %s%s", FormatCountWord(turns).c_str(), unit.c_str(),
                              KeyText(StringKey("BLNK")).c_str());
    }
    const int32_t seasons = static_cast<int32_t>(static_cast<uint32_t>(turns) * 3u);
    const std::string format = KeyText(StringKey("NW15"));
    return FormatGameText(format.c_str(), FormatCountWord(seasons).c_str());
}

void CapitalizeFirst(std::string& text) {
    if (!text.empty() && text[0] >= 'a' && text[0] <= 'z')
        text[0] = static_cast<char>(text[0] - 'a' + 'A');
}

void EndSentence(std::string& text) {
    CapitalizeFirst(text);
    text += ".  ";
}

std::string FormatDiscoveryNews(int32_t landmark) {
    const LandmarkTable* landmarks = GetLandmarkTable();
    if (landmarks == nullptr || landmark < 0 || landmark >= landmarks->InUse()) {
        CountAnomaly();
        return std::string();
    }
    const Landmark& record = landmarks->records[landmark];
    const int player = record.discoverer;
    if (!IsPlayer(player)) CountAnomaly();
    // A discoverer outside the slots is counted, yet the news is still written, with nation 0 and
    // an empty name. Likewise a type past the last known one is worded as type 0.
    const int nation = IsPlayer(player) ? GetPlayerNationType(player) : 0;
    const int type = record.type < kNewsDiscoveryTypes ? record.type : 0;
    TextVars vars;
    vars.Text("Capital", NationCapitalText(nation));
    vars.Text("National", NationNounText(nation));
    vars.Text("PlayerName", IsPlayer(player) ? PlayerNameText(player) : std::string());
    vars.Text("DiscoveryKind", FamilyText(StringKey("NWB0"), type));
    // The length is bounded by the array, so a name that fills it without a terminating zero is
    // still read correctly.
    vars.Text("DiscoveryName", std::string(record.name, strnlen(record.name, sizeof record.name)));
    return FormatTextVars(KeyText(StringKey("MSG1")).c_str(), vars);
}

std::string FormatBattleNews(const MessageItem& item) {
    // The integers are attacker, defender, outcome, whether a settlement was involved, and its
    // kind. Outcome 5 is a win for the defender and anything above 5 a fight without a winner;
    // lower values go to the attacker, and 4 also means that the settlement was taken.
    const int32_t a = item.Int(0);
    const int32_t d = item.Int(1);
    const int32_t state = item.Int(2);
    auto nationality = [](int32_t player) {
        return NationAdjectiveText(IsPlayer(player) ? GetPlayerNationType(player) : 0);
    };
    TextVars vars;
    uint32_t key;
    if (IsPlayer(a) && IsPlayer(d)) {
        const bool defender_won = state == 5;
        vars.Text("winner", nationality(defender_won ? d : a));
        vars.Text("loser", nationality(defender_won ? a : d));
        key = state > 5 ? StringKey("NWA7") : StringKey("NWA6");
    } else if (a == kOwnerNativeTribes) {
        vars.Text("colony", nationality(d));
        key = StringKey("NWAE");
    } else if (d == kOwnerNativeTribes) {
        vars.Text("colony", nationality(a));
        vars.Text("tribe", item.String(0));
        key = StringKey("NWAG");
    } else {
        // The mother country's forces on one side: the nation on the other.
        vars.Text("colony", nationality(IsPlayer(a) ? a : d));
        key = StringKey("NWAH");
    }
    std::string text = FormatTextVars(KeyText(key).c_str(), vars);
    // A second sentence follows only for a settlement. An attack on the tribes ignores its kind;
    // otherwise kinds 1 and 2 have their own pairs of texts, and any other kind ends with the
    // first sentence.
    if (item.Int(3) == 0) return text;
    const int32_t kind = item.Int(4);
    const bool taken = state == 4;
    if (d == kOwnerNativeTribes) {
        key = taken ? StringKey("NWAD") : StringKey("NWAC");
    } else if (kind == 2) {
        key = taken ? StringKey("NWA9") : StringKey("NWAB");
    } else if (kind == 1) {
        key = taken ? StringKey("NWAA") : StringKey("NWA8");
    } else {
        return text;
    }
    TextVars colony;
    colony.Text("colony", item.String(0));
    return text + FormatTextVars(KeyText(key).c_str(), colony);
}

std::string FormatIndependenceNews(const MessageItem& item) {
    const int32_t player = item.Int(0);
    if (!IsPlayer(player)) CountAnomaly();
    TextVars vars;
    vars.Text("player", PlayerNameText(player));
    vars.Text("mother", NationAdjectiveText(IsPlayer(player) ? GetPlayerNationType(player) : 0));
    // The texts of Commonwealth and independence, in English as they were
    // written into the game.
    const uint32_t key = item.kind == kNewsCommonwealth ? StringKey("NWAI") : StringKey("NWAJ");
    return FormatTextVars(KeyText(key).c_str(), vars);
}

std::string FormatCategoryNews(Newspaper& paper, bool short_form, int category) {
    // The category is checked before it is used as an index; -1, the headline of a paper without
    // leaders, ends up in the "nobody leads" text.
    const bool led =
        category >= 0 && category < kNewsUsedCategories && IsPlayer(paper.current[category].player);
    if (!led) return KeyText(short_form ? StringKey("NWA0") : StringKey("NWA1"));
    const NewsLeader& leader = paper.current[category];
    const int32_t period = ProcessedTurn() - leader.turns;
    // In spite of its name this is 0 when the leader took over on the current turn and 1 when it
    // has held the category longer. It selects the second three of six wordings: NW70 to NW72 for
    // a new leader, NW73 to NW75 for a standing one.
    const int changed = period > 0 ? 1 : 0;
    RandomState* generator = &paper.textGenerator;
    if (short_form) {
        TextVars vars;
        vars.Text("Player", GetPlayerNationAdjective(leader.player));
        vars.Text("Category", KeyText(kCategoryNames[category]));
        const std::string format = FamilyText(StringKey("NW70"), 3 * changed + Draw(generator, 3));
        return FormatTextVars(format.c_str(), vars);
    }
    std::string owned = KeyText(StringKey("NWA2"));
    // The report is datelined from the first thing the leader owns; NWA2 stands in when it owns
    // none.
    if (Thing* thing = FirstThingOf(leader.player)) {
        const char* name = thing->GetName();
        owned = name != nullptr ? name : "";
    }
    std::string text = FormatGameText("%s -- ", owned.c_str());
    TextVars vars;
    vars.Text("Player", GetPlayerNationAdjective(leader.player));
    // Three wordings per category lie in a row, so category 2 uses indices 6 to 8. This draw, the
    // one for the period and the one for the sentence happen in this order, which fixes the text
    // for a given seed.
    vars.Text("Task", FamilyText(StringKey("NW0A"), 3 * category + Draw(generator, 3)));
    vars.Text("NewPeriod", FormatNewspaperPeriod(paper, period));
    std::string sentence = FormatTextVars(
        FamilyText(StringKey("NW80"), 3 * changed + Draw(generator, 3)).c_str(), vars);
    EndSentence(sentence);
    text += sentence;
    const NewsLeader& before = paper.previous[category];
    if (IsPlayer(before.player)) {
        TextVars old;
        old.Text("Oppt", GetPlayerNationAdjective(before.player));
        old.Text("OldPeriod", FormatNewspaperPeriod(paper, before.turns));
        sentence = FormatTextVars(FamilyText(StringKey("NW90"), Draw(generator, 3)).c_str(), old);
    } else {
        sentence = KeyText(StringKey("NWA3"));
    }
    EndSentence(sentence);
    return text + sentence;
}

int DrawOtherLine(RandomState* generator, int count, int avoid) {
    if (count <= 0) return -1;
    // Nothing valid to avoid, so one draw will do; a page passes -1 when no line has been used.
    if (avoid < 0 || avoid >= count) return Draw(generator, count);
    if (count < 2) return -1;
    // The tries are bounded so that the loop ends with any generator. If all eight hit the avoided
    // line, the next one is taken, wrapping at the end: with 3 lines, avoiding 2 gives 0.
    for (int i = 0; i < kOtherLineTries; ++i) {
        const int line = Draw(generator, count);
        if (line != avoid) return line;
    }
    return (avoid + 1) % count;
}

// --- the pages ---

void AddColumnText(NewspaperPage& page, int column, const std::string& text, int size, bool bold) {
    const size_t line_break = text.find('\n');
    if (line_break == std::string::npos) return;
    size_t body = line_break + 1;
    // The cast keeps letters above 127 from counting as negative, and so as control characters,
    // where char is signed.
    if (body < text.size() && static_cast<unsigned char>(text[body]) < 32) ++body;
    page.AddArticle(column, text.substr(0, line_break), text.substr(body), size, bold);
}

void BuildFrontPage(NewspaperPage& page) {
    Newspaper& paper = g_newspaper;
    // Seeded anew at each build, so building the page twice in a turn gives the same wording.
    SeedTextGenerator(paper);
    const int facts = FactCount(FactKey("Fact"));
    int used_fact = -1;
    const int leader = FindLeadingPlayer();
    GameData* game = GetGameData();
    if (game != nullptr && game->IsGameOver() == 1) {
        AddFinale(paper, page, leader);
    } else {
        used_fact = AddContinentNews(paper, page, facts);
    }
    const int nation = IsPlayer(leader) ? CheckedNation(GetPlayerNationType(leader)) : 0;
    page.AddArticle(2, FamilyText(StringKey("NWH1"), nation), std::string(), kLeaderHeadlineSize,
                    false);
    // The ranking goes below the column's last article, so the leader's headline has to be added
    // before it.
    page.AddScoreRanking(2);
    AddWarNews(paper, page, facts, used_fact);
}

void BuildTitlePage(NewspaperPage& page) {
    // Drawn from a copy of the side generator: whether a machine shows the
    // page moves neither the game's generator nor the side generator (which
    // also draws the filler of a local game's saved file), so a saved game
    // is the same with or without it.
    RandomState copy = *GetSideRandom();
    RandomState* generator = &copy;
    const int turn = ProcessedTurn();
    int year = turn + kNewsYear;
    // Turn 93 is 1585, the last year taken straight from the turn. Later turns draw one from 1493
    // to 1585, since 0..92 is added to 1493.
    if (turn > kLastYearTurn) year = kNewsYear + 1 + Draw(generator, kLastYearTurn);
    const uint32_t year_group = YearKey(year);
    const int lines = year_group != 0 ? FactCount(year_group) : 0;
    const int line = lines > 0 ? Draw(generator, lines) : -1;
    if (line >= 0) {
        AddColumnText(page, 1, AfterYear(FactLine(year_group, line)), kHeadlineSize, true);
    }
    page.PlaceColumnIcon(2, kTitlePageIconGroup, kTitlePageIconIndex);
    const uint32_t fact_group = FactKey("Fact");
    const int facts = FactCount(fact_group);
    const int fact = facts > 0 ? Draw(generator, facts) : -1;
    if (fact >= 0) AddColumnText(page, 3, FactLine(fact_group, fact), kHeadlineSize, true);
    if (line >= 0) {
        // The second line of the year differs from the one in column 1; a year with a single line
        // gives -1 and leaves the space to the fact below.
        const int other = DrawOtherLine(generator, lines, line);
        if (other >= 0) {
            AddColumnText(page, 4, AfterYear(FactLine(year_group, other)), kHeadlineSize, true);
        }
    }
    if (page.IsColumnFull(4)) return;
    const int other_fact = DrawOtherLine(generator, facts, fact);
    if (other_fact >= 0) AddColumnText(page, 4, FactLine(fact_group, other_fact), kFactSize, true);
}

std::string NewspaperPopulationText() {
    // Summed in 64 bits, then held to the 32-bit range, so a large total can't overflow on the
    // way.
    int64_t total = 0;
    ForEachListedThing([&total](Thing* thing) {
        if (thing->kind == kKindColony) total += thing->GetTotalLabor();
    });
    const int32_t shown = static_cast<int32_t>(std::clamp<int64_t>(total, INT32_MIN, INT32_MAX));
    if (shown == 0) return KeyText(StringKey("MS10"));
    const std::string label = KeyText(StringKey("NWC1"));
    if (shown < 1000) return FormatGameText("%s: %d", label.c_str(), shown);
    // The remainder is padded to three digits: 1005 splits into 1 and 5 and reads 1,005.
    return FormatGameText("%s: %d,%03d", label.c_str(), shown / 1000, shown % 1000);
}

std::string NewspaperYearText() {
    return FormatGameText(KeyText(StringKey("NWC2")).c_str(), ProcessedTurn() + kNewsYear);
}

}  // namespace vantor
