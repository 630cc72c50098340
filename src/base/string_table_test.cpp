/*
 * Exercises the text loading from the bottom up: character mapping and escapes, then the hash
 * table, then the string table and the FACT index on bytes held in memory, and last both of them
 * on files opened through the data library. AnomalyCount is a running total for the whole process,
 * so tests that check it take a reading first and expect an exact rise. The FACT index, the
 * strings row, the options and the data library are global too, so the fixtures undo them in
 * TearDown. Many inputs are generated so that their sizes land just at a limit: pool bytes, hash
 * slots, line length or window refill.
 */
#include "base/string_table.hpp"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/data_library.hpp"
#include "base/guard.hpp"
#include "base/options.hpp"
#include "base/startup.hpp"
#include "platform/test_directory_support.hpp"

namespace vantor {
namespace {

namespace fs = std::filesystem;

// The span only views the characters, so the text must outlive every use of it. This matters for
// the FACT file, which is read again on each line lookup.
std::span<const uint8_t> AsBytes(std::string_view text) {
    return {reinterpret_cast<const uint8_t*>(text.data()), text.size()};
}

// The key of a four-character text held in a std::string.
uint32_t Key(std::string_view text) {
    // Needs at least four characters and doesn't check for them. The step through unsigned char
    // keeps a character above 127 from being sign-extended over the bytes before it.
    return (static_cast<uint32_t>(static_cast<unsigned char>(text[0])) << 24) |
           (static_cast<uint32_t>(static_cast<unsigned char>(text[1])) << 16) |
           (static_cast<uint32_t>(static_cast<unsigned char>(text[2])) << 8) |
           static_cast<uint32_t>(static_cast<unsigned char>(text[3]));
}

// A distinct key for every i below 17,576.
std::string NumberedKey(char first, int i) {
    // Writes i in base 26 with the letters A to Z as digits. With first 'K', i = 703 gives 703 /
    // 676 = 1, 703 / 26 % 26 = 1 and 703 % 26 = 1, so "KBBB". From 17,576 on the keys repeat.
    std::string key(1, first);
    key += static_cast<char>('A' + i / 676 % 26);
    key += static_cast<char>('A' + i / 26 % 26);
    key += static_cast<char>('A' + i % 26);
    return key;
}

// Takes a copy because the conversion works in place. An escape shortens the text but leaves the
// std::string's size as it was, so the result is rebuilt from c_str() up to the new terminating
// zero.
std::string Unescaped(std::string text) {
    UnescapeText(text.data());
    return std::string(text.c_str());
}

// ---- Character table and escapes ----

TEST(CharTableTest, LatinLettersBecomeTheirGameCodes) {
    // Each letter written in UTF-8, with the code it must get.
    struct Pair {
        const char* utf8;
        int game;
    };
    const Pair pairs[] = {
        {"£", 163}, {"À", 203}, {"Á", 231}, {"Â", 229}, {"Ã", 204}, {"Ä", 128}, {"Å", 129},
        {"Æ", 174}, {"Ç", 130}, {"È", 233}, {"É", 131}, {"Ê", 230}, {"Ë", 232}, {"Ì", 237},
        {"Í", 234}, {"Î", 235}, {"Ï", 236}, {"Ñ", 132}, {"Ò", 241}, {"Ó", 238}, {"Ô", 239},
        {"Õ", 205}, {"Ö", 133}, {"Ù", 244}, {"Ú", 242}, {"Û", 243}, {"Ü", 134}, {"ß", 167},
        {"à", 136}, {"á", 135}, {"â", 137}, {"ã", 139}, {"ä", 138}, {"å", 140}, {"æ", 190},
        {"ç", 141}, {"è", 143}, {"é", 142}, {"ê", 144}, {"ë", 145}, {"ì", 147}, {"í", 146},
        {"î", 148}, {"ï", 149}, {"ñ", 150}, {"ò", 152}, {"ó", 151}, {"ô", 153}, {"õ", 155},
        {"ö", 154}, {"ù", 157}, {"ú", 156}, {"û", 158}, {"ü", 159},
    };
    // Guards the table itself: a pair lost in an edit would otherwise only surface as a confusing
    // failure in the '*' loop below.
    ASSERT_EQ(std::size(pairs), 54u);
    bool mapped[256] = {};
    for (const Pair& pair : pairs) {
        const auto* utf8 = reinterpret_cast<const unsigned char*>(pair.utf8);
        ASSERT_EQ(std::strlen(pair.utf8), 2u);
        // Joins the two UTF-8 bytes into the Latin-1 code: "é" is C3 A9, so (3 << 6) | 0x29 = 233.
        // The length check above must hold first, since a longer sequence would decode to a wrong
        // code.
        const int latin1 = ((utf8[0] & 0x1F) << 6) | (utf8[1] & 0x3F);
        mapped[latin1] = true;
        char text[2] = {static_cast<char>(latin1), 0};
        UnescapeText(text);
        EXPECT_EQ(static_cast<unsigned char>(text[0]), pair.game) << pair.utf8;
    }
    // Codes from 128 up that no pair marked have no game code and must turn into an asterisk.
    for (int code = 128; code < 256; ++code) {
        if (mapped[code]) continue;
        char text[2] = {static_cast<char>(code), 0};
        UnescapeText(text);
        EXPECT_EQ(text[0], '*') << code;
    }
    // The range includes the backslash, which stays as it is when the text ends right after it.
    // Zero is left out because it ends the text, and 127 because it is mapped, as checked next.
    for (int code = 1; code < 127; ++code) {
        char text[2] = {static_cast<char>(code), 0};
        UnescapeText(text);
        EXPECT_EQ(text[0], static_cast<char>(code)) << code;
    }
    char del[2] = {127, 0};
    UnescapeText(del);
    EXPECT_EQ(del[0], 15);
}

// In the third case the text is two backslashes and an n. The first backslash is followed by
// another backslash and stays; the second pairs with the n and becomes the line break. In the last
// case E9 has a game code and A5 has none, hence the asterisk.
TEST(UnescapeTextTest, BackslashNIsALineBreakOtherBackslashesStay) {
    EXPECT_EQ(Unescaped("one\\ntwo"), "one\ntwo");
    EXPECT_EQ(Unescaped("a\\tb\\"), "a\\tb\\");
    EXPECT_EQ(Unescaped("\\\\n"), "\\\n");
    EXPECT_EQ(Unescaped("\\n\\n"), "\n\n");
    EXPECT_EQ(Unescaped("caf\xE9 \xA5"), "caf\x8E *");
}

// The threshold equals kMaxStringLine: 1,798 characters pass quietly and 1,799 count once. Tests
// that load a line of the longest length must therefore expect one extra anomaly.
TEST(UnescapeTextTest, CountsAnAnomalyFromTheLongestLineLength) {
    const uint32_t before = AnomalyCount;
    Unescaped(std::string(1798, 'x'));
    EXPECT_EQ(AnomalyCount, before);
    Unescaped(std::string(1799, 'x'));
    EXPECT_EQ(AnomalyCount, before + 1);
}

// ---- Hash tables ----

class HashTableTest : public ::testing::Test {
  protected:
    void TearDown() override { HashFree(table_); }
    HashTable table_;
};

TEST_F(HashTableTest, SizeIsThePowerOfTwoAtOrAboveTheRequest) {
    // 9,270 keys round up to 16,384, and the mask is one less, so that "& mask" keeps a probe
    // inside the slots. 16 is already a power of two and stays, while 17 goes up to 32.
    HashInit(table_, kStringTableKeys);
    EXPECT_EQ(table_.size, 16384u);
    EXPECT_EQ(table_.mask, 16383u);
    HashInit(table_, 16);
    EXPECT_EQ(table_.size, 16u);
    HashInit(table_, 17);
    EXPECT_EQ(table_.size, 32u);
}

TEST_F(HashTableTest, ProbesFromTheMixedKeyAndStepsOn) {
    HashInit(table_, 16);
    const uint32_t key = 0x00030005u;  // (5 + 3) & 15 = 8
    // A miss is reported as the complement of the slot, so it is negative even for slot 0 (~0 is
    // -1) and can't be confused with a hit.
    EXPECT_EQ(HashProbe(table_, key), ~8);
    EXPECT_EQ(HashPut(table_, key, 77), 8);
    EXPECT_EQ(HashProbe(table_, key), 8);
    // Same start slot: the next free one.
    const uint32_t other = 0x00010007u;
    // This key starts at (7 + 1) & 15 = 8 as well, finds that slot taken by another key and moves
    // on to 9.
    EXPECT_EQ(HashPut(table_, other, 78), 9);
    EXPECT_EQ(HashGet(table_, key), 77u);
    EXPECT_EQ(HashGet(table_, other), 78u);
    // Wraps round from the last slot.
    const uint32_t last = 0x0000000Fu;
    EXPECT_EQ(HashPut(table_, last, 1), 15);
    // The key is now 31, and 31 & 15 = 15 is taken, so the probe wraps to slot 0.
    EXPECT_EQ(HashPut(table_, last + 16, 2), 0);
    int32_t slot = 5;
    EXPECT_EQ(HashGetSlot(table_, last + 16, &slot), 2u);
    EXPECT_EQ(slot, 0);
    // A missing key must also overwrite the slot output. It still holds 0 from the lookup before,
    // which is a valid slot.
    EXPECT_EQ(HashGetSlot(table_, 0x1234u, &slot), 0u);
    EXPECT_EQ(slot, -1);
}

TEST_F(HashTableTest, PutReplacesAndValueZeroStoresNothing) {
    HashInit(table_, 8);
    // The 0 returned here means that nothing was stored, yet 0 is also a valid slot number, so the
    // check on used is what proves the point.
    EXPECT_EQ(HashPut(table_, 100, 0), 0);
    EXPECT_EQ(table_.used, 0u);
    const int32_t slot = HashPut(table_, 100, 5);
    EXPECT_EQ(HashPut(table_, 100, 6), slot);
    EXPECT_EQ(HashGet(table_, 100), 6u);
    EXPECT_EQ(table_.used, 1u);
    EXPECT_EQ(HashGet(table_, 101), 0u);
}

TEST_F(HashTableTest, ClearEmptiesAndNeedsSlots) {
    // A table that was never given slots returns an error code and does not count as cleared.
    EXPECT_EQ(HashClear(table_), -108);
    HashInit(table_, 4);
    HashPut(table_, 9, 9);
    EXPECT_EQ(HashClear(table_), 0);
    EXPECT_EQ(HashGet(table_, 9), 0u);
    EXPECT_EQ(table_.used, 0u);
}

TEST_F(HashTableTest, AFullTableRefusesNewKeysAndProbesEnd) {
    HashInit(table_, 4);
    const uint32_t before = AnomalyCount;
    // Three keys fill the table as far as HashPut allows. The fourth slot stays empty because an
    // empty slot is what ends the probe for an absent key.
    EXPECT_GE(HashPut(table_, 1, 1), 0);
    EXPECT_GE(HashPut(table_, 2, 2), 0);
    EXPECT_GE(HashPut(table_, 3, 3), 0);
    EXPECT_EQ(AnomalyCount, before);
    // One empty slot left: a new key is refused, a known key still changes.
    EXPECT_EQ(HashPut(table_, 4, 4), -1);
    EXPECT_EQ(AnomalyCount, before + 1);
    EXPECT_GE(HashPut(table_, 2, 20), 0);
    EXPECT_EQ(HashGet(table_, 2), 20u);
    EXPECT_EQ(HashGet(table_, 4), 0u);
    // A table with no empty slot at all: the probe still ends.
    for (uint32_t i = 0; i < table_.size; ++i)
        table_.slots[i] = {100 + i, 1};
    EXPECT_EQ(HashProbe(table_, 4), ~4);
    EXPECT_EQ(HashGet(table_, 4), 0u);
    EXPECT_EQ(HashPut(table_, 4, 4), -1);
}

TEST_F(HashTableTest, KeyZeroAndMissingSlotsAreRefused) {
    // The two refused puts, one without slots and one with key 0, count an anomaly each. The
    // lookup between them counts none, so the total is 2. Key 0 can't be stored because it marks
    // an empty slot.
    const uint32_t before = AnomalyCount;
    EXPECT_EQ(HashPut(table_, 5, 5), -1);
    EXPECT_EQ(HashGet(table_, 5), 0u);
    HashInit(table_, 4);
    EXPECT_EQ(HashPut(table_, 0, 5), -1);
    EXPECT_EQ(table_.used, 0u);
    EXPECT_EQ(AnomalyCount, before + 2);
}

// ---- The string table ----

class StringTableTest : public ::testing::Test {
  protected:
    void TearDown() override { table_.Free(); }

    // The ASSERT leaves only this helper when it fails; the calling test runs on. A load replaces
    // what the table held before, so tests may load again without Free.
    void Load(std::string_view bytes) { ASSERT_EQ(table_.LoadBytes(AsBytes(bytes)), 0); }
    std::string Get(const char* key) { return table_.Get(Key(key)); }
    // A missing key makes Get count seven anomalies, so a test must compare AnomalyCount before it
    // calls this for an absent key.
    bool Has(const char* key) { return Get(key) != "STRING NOT FOUND"; }

    StringTable table_;
};

TEST_F(StringTableTest, LineFormats) {
    struct Case {
        const char* name;
        std::string_view file;
        std::vector<std::pair<const char*, const char*>> present;
        std::vector<const char*> absent;
    };
    // A line ends at a carriage return, and the whole run of carriage returns and line feeds after
    // it is skipped. Blank lines between entries thus vanish, while one at the very start is an
    // empty line. A line shorter than a key ends the loading, so TOM2 after "XYZ" is absent. A key
    // with an empty text is still present, because its value is a pool offset and offset 0 is
    // never handed out. The zero-byte case passes its length of 16, since the view would otherwise
    // end at the zero.
    const Case cases[] = {
        {"cr lf", "TOM1Hello\r\nTOM2World\r\n", {{"TOM1", "Hello"}, {"TOM2", "World"}}, {}},
        {"cr only", "TOM1Hello\rTOM2World\r", {{"TOM1", "Hello"}, {"TOM2", "World"}}, {}},
        {"blank lines", "TOM1A\r\n\r\n\r\r\nTOM2B\r\n", {{"TOM1", "A"}, {"TOM2", "B"}}, {}},
        {"lone lf stays", "TOM1a\nb\rTOM2c\r", {{"TOM1", "a\nb"}, {"TOM2", "c"}}, {}},
        {"3 characters end loading", "TOM1A\r\nXYZ\r\nTOM2B\r\n", {{"TOM1", "A"}}, {"TOM2"}},
        {"empty line ends loading", "\r\nTOM1A\r\n", {}, {"TOM1"}},
        {"last line without cr", "TOM1A\r\nTOM2B", {{"TOM1", "A"}}, {"TOM2"}},
        {"blank after key stays", "TOM1 text\r", {{"TOM1", " text"}}, {}},
        {"empty text", "TOM1\rTOM2x\r", {{"TOM1", ""}, {"TOM2", "x"}}, {}},
        {"escapes", "TOM1a\\nb\\xc\r", {{"TOM1", "a\nb\\xc"}}, {}},
        {"character table", "TOM1caf\xE9 \xA5\r", {{"TOM1", "caf\x8E *"}}, {}},
        {"first text of a key wins", "TOM1first\rTOM1second\r", {{"TOM1", "first"}}, {}},
        {"zero byte cuts the text",
         std::string_view("TOM1ab\0cd\rTOM2e\r", 16),
         {{"TOM1", "ab"}, {"TOM2", "e"}},
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Load(c.file);
        for (const auto& [key, text] : c.present)
            EXPECT_EQ(Get(key), text) << key;
        for (const char* key : c.absent)
            EXPECT_FALSE(Has(key)) << key;
        // Shows that a repeated key is not counted twice and that nothing is left over from the
        // case before.
        EXPECT_EQ(table_.Count(), c.present.size());
    }
}

// HashPut by itself would replace the value, so keeping the first text is a rule of the loading
// and not of the hash table.
TEST_F(StringTableTest, DuplicateKeyCountsAnAnomaly) {
    const uint32_t before = AnomalyCount;
    Load("TOM1first\rTOM1second\rTOM2x\r");
    EXPECT_EQ(AnomalyCount, before + 1);
    EXPECT_EQ(Get("TOM1"), "first");
}

TEST_F(StringTableTest, MissingKeyCountsSevenAnomalies) {
    uint32_t before = AnomalyCount;
    // Get must work on a table without a pool or slots, both before the first load and after Free.
    EXPECT_STREQ(table_.Get(Key("TOM1")), "STRING NOT FOUND");  // nothing loaded
    EXPECT_EQ(AnomalyCount, before + 7);
    Load("TOM1x\r");
    before = AnomalyCount;
    EXPECT_STREQ(table_.Get(Key("TOM9")), "STRING NOT FOUND");
    EXPECT_EQ(AnomalyCount, before + 7);
    table_.Free();
    EXPECT_STREQ(table_.Get(Key("TOM1")), "STRING NOT FOUND");
}

TEST_F(StringTableTest, KeyFamiliesAddToTheLastCharacter) {
    Load("CO00zero\rCO03three\r");
    // The bytes 54 4F 4D 31 are "TOM1" with the first character on top, so adding to a key changes
    // its last character: '0' + 3 is '3'. The sum doesn't carry in decimal; "CO00" + 10 would be
    // "CO0:" and not "CO10".
    EXPECT_EQ(StringKey("TOM1"), 0x544F4D31u);
    EXPECT_STREQ(table_.Get(StringKey("CO00") + 3), "three");
}

TEST_F(StringTableTest, PoolOverflowDropsTextsButLaterShortOnesFit) {
    // Lines of 1,798 characters take 1,795 pool bytes each: 139 fit in the
    // pool (offset 0 unused), the 140th does not; a short line after it does.
    std::string file;
    auto long_key = [](int i) { return "L" + std::to_string(100 + i); };
    // Each text takes 1,794 characters and a zero. 139 of them use 249,505 of the 250,000 bytes,
    // too little is left for another 1,795, and "ab" with its zero needs just 3. Lines of 1,798
    // characters also stay below the length at which unescaping counts an anomaly, so the only one
    // expected is the dropped text.
    for (int i = 0; i < 140; ++i)
        file += long_key(i) + std::string(1794, static_cast<char>('a' + i % 26)) + "\r\n";
    file += "S000ab\r\n";
    const uint32_t before = AnomalyCount;
    Load(file);
    EXPECT_EQ(AnomalyCount, before + 1);
    for (int i = 0; i < 139; ++i) {
        const std::string text = Get(long_key(i).c_str());
        ASSERT_EQ(text, std::string(1794, static_cast<char>('a' + i % 26))) << i;
    }
    EXPECT_FALSE(Has(long_key(139).c_str()));
    EXPECT_EQ(Get("S000"), "ab");
}

TEST_F(StringTableTest, OverlongLineIsCutAndTheNextLineStillLoads) {
    const std::string file = "LONG" + std::string(3000, 'x') + "\r\nNEXTok\r\n";
    const uint32_t before = AnomalyCount;
    Load(file);
    // The limit of 1,799 includes the key, which leaves 1,795 characters of text. The rest of the
    // line must be skipped up to its carriage return, or its tail would be read as a new key.
    EXPECT_EQ(Get("LONG"), std::string(kMaxStringLine - 4, 'x'));
    EXPECT_EQ(Get("NEXT"), "ok");
    // The cut, and the unescaping of a line of the longest length.
    EXPECT_EQ(AnomalyCount, before + 2);
    // An overlong last line without its carriage return is no line.
    Load("TOM1a\r" + std::string(5000, 'y'));
    EXPECT_EQ(Get("TOM1"), "a");
    EXPECT_EQ(table_.Count(), 1u);
}

TEST_F(StringTableTest, LinesAcrossManyWindowTopUps) {
    // Line lengths vary so that line ends and CR LF pairs fall on every
    // position relative to the top-ups.
    std::string file;
    std::vector<std::pair<std::string, std::string>> expected;
    for (int i = 0; i < 3000; ++i) {
        const std::string key = NumberedKey('K', i);
        // The lengths run from 0 to 130. Since 37 and 131 share no factor, every one of them
        // occurs once in each 131 lines, and the two kinds of line end are mixed in on a cycle of
        // three.
        const std::string text(static_cast<size_t>(i * 37 % 131), static_cast<char>('A' + i % 26));
        file += key + text + (i % 3 == 0 ? "\r" : "\r\n");
        expected.emplace_back(key, text);
    }
    Load(file);
    EXPECT_EQ(table_.Count(), expected.size());
    for (const auto& [key, text] : expected)
        ASSERT_EQ(Get(key.c_str()), text) << key;
}

TEST_F(StringTableTest, LongestLineAroundTheTopUpPoint) {
    // The first 10,800 bytes fill the window; the lines before the longest
    // one end just before, at, or after the point where fewer than 1,800
    // unread bytes are left, so the longest line (and its CR LF) meets the
    // top-up at every offset.
    const std::string longest = "LONG" + std::string(kMaxStringLine - 4, 'z');
    // Five lines of 1,500 bytes and one of 1500 + delta put the longest line at byte 9000 + delta.
    // At delta 0 exactly 1,800 bytes of the window are left: the 1,799 characters and the carriage
    // return fit, and the line feed falls outside. The steps to either side move that cut across
    // the end of the line.
    for (int delta = -12; delta <= 12; ++delta) {
        SCOPED_TRACE(delta);
        std::string file;
        for (int i = 0; i < 5; ++i)
            file += NumberedKey('P', i) + std::string(1494, 'p') + "\r\n";
        file += "P999" + std::string(static_cast<size_t>(1494 + delta), 'q') + "\r\n";
        ASSERT_EQ(file.size(), static_cast<size_t>(9000 + delta));
        file += longest + "\r\nNEXTok\r\n";
        const uint32_t before = AnomalyCount;
        Load(file);
        EXPECT_EQ(Get("LONG"), longest.substr(4));
        EXPECT_EQ(Get("NEXT"), "ok");
        EXPECT_EQ(Get("P999"), std::string(static_cast<size_t>(1494 + delta), 'q'));
        EXPECT_EQ(table_.Count(), 8u);
        EXPECT_EQ(AnomalyCount, before + 1);  // the longest line's unescaping
    }
}

TEST_F(StringTableTest, AFullTableRefusesKeysWithoutHanging) {
    // 16,400 distinct keys into 16,384 slots: one slot always stays empty.
    std::string file;
    std::vector<std::string> keys;
    // The texts take only two pool bytes each, so the slots run out long before the pool does. Key
    // 16,382 is the last one stored, and the 17 refused keys after it count one anomaly each.
    for (int i = 0; i < 16400; ++i) {
        const std::string key = NumberedKey('K', i);
        file += key + "x\r";
        keys.push_back(key);
    }
    const uint32_t before = AnomalyCount;
    Load(file);
    EXPECT_EQ(table_.Count(), 16383u);
    EXPECT_EQ(AnomalyCount, before + 17);
    EXPECT_EQ(Get(keys[0].c_str()), "x");
    EXPECT_EQ(Get(keys[16382].c_str()), "x");
    EXPECT_FALSE(Has(keys[16383].c_str()));
}

TEST_F(StringTableTest, CopyAlwaysTerminatesInsideItsLength) {
    Load("TOM1Hello\r");
    struct Case {
        size_t length;
        const char* expected;
    };
    // The length includes the terminating zero: 5 gives "Hell" and 6 is the first that holds all
    // of "Hello".
    for (const Case& c :
         {Case{1, ""}, Case{4, "Hel"}, Case{5, "Hell"}, Case{6, "Hello"}, Case{40, "Hello"}}) {
        char buffer[48];
        std::memset(buffer, '#', sizeof buffer);
        table_.Copy(Key("TOM1"), c.length, buffer);
        EXPECT_STREQ(buffer, c.expected) << c.length;
        // The byte just past the length must be untouched. The buffer is larger than the greatest
        // length, 40, so this index stays inside it.
        EXPECT_EQ(buffer[c.length], '#') << c.length;
    }
    char untouched[4] = {'#', '#', '#', '#'};
    table_.Copy(Key("TOM1"), 0, untouched);
    EXPECT_EQ(untouched[0], '#');
    char buffer[8];
    const uint32_t before = AnomalyCount;
    // A missing key copies the fallback text under the same limit: eight bytes hold "STRING " and
    // the zero. The seven anomalies come from the lookup.
    table_.Copy(Key("NONE"), sizeof buffer, buffer);
    EXPECT_STREQ(buffer, "STRING ");
    EXPECT_EQ(AnomalyCount, before + 7);
}

// ---- The FACT file ----

class FactTest : public ::testing::Test {
  protected:
    // Runs before bytes_ is destroyed, so the global FACT index never outlives the memory it reads
    // from.
    void TearDown() override { FreeFacts(); }

    void Load(std::string bytes) {
        // The bytes go into the member before the load, because the index keeps only offsets and
        // GetFactLine goes back to these bytes. Passing a view of the parameter would leave it
        // dangling when this function returns.
        bytes_ = std::move(bytes);
        ASSERT_EQ(LoadFactBytes(AsBytes(bytes_)), 1);
    }
    // Line index of key, or nullopt when GetFactLine refuses.
    std::optional<std::string> Line(const char* key, int index) {
        char buffer[kFactLineSize];
        // A refused lookup writes nothing, so the buffer is still uninitialised here and must not
        // be read.
        if (GetFactLine(buffer, Key(key), index) == 0) return std::nullopt;
        return std::string(buffer);
    }

    std::string bytes_;
};

TEST_F(FactTest, EntriesLinesAndOffsets) {
    const uint32_t before = AnomalyCount;
    Load("intro\r\n~~AB01\r\nline one\r\nline two\r\n\r\n~~AB02 extra\r\nsolo\r\n");
    EXPECT_EQ(AnomalyCount, before + 1);  // the line before the first entry
    const FactEntry* first = FindFactEntry(Key("AB01"));
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->key, Key("AB01"));
    EXPECT_EQ(first->file_slot, 1);
    EXPECT_EQ(first->capacity, 10);
    ASSERT_EQ(first->line_count, 2);
    // Offsets count from the start of the file to the first character of the line: "intro" with
    // its line end is 7 bytes and "~~AB01" with its own is 8, which gives 15. "line one" adds 10
    // for the next. The blank line after "line two" belongs to that line's end and gets no offset.
    EXPECT_EQ(first->line_offsets[0], 15);
    EXPECT_EQ(first->line_offsets[1], 25);
    // Only the four characters after the tildes form the key; " extra" is ignored.
    const FactEntry* second = FindFactEntry(Key("AB02"));
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(first->next, second);
    EXPECT_EQ(second->next, nullptr);
    EXPECT_EQ(GetFactLineCount(Key("AB01")), 2);
    EXPECT_EQ(GetFactLineCount(Key("AB02")), 1);
    EXPECT_EQ(Line("AB01", 0), "line one");
    EXPECT_EQ(Line("AB01", 1), "line two");
    EXPECT_EQ(Line("AB02", 0), "solo");
}

TEST_F(FactTest, RefusedLookupsLeaveTheBufferUntouched) {
    Load("~~AB01\r\nonly\r\n");
    EXPECT_EQ(GetFactLineCount(Key("ZZ99")), 0);
    EXPECT_EQ(FindFactEntry(Key("ZZ99")), nullptr);
    // Covers an unknown key and an index just past the end, below zero and far beyond the capacity
    // of the offset array.
    for (const auto& [key, index] : {std::pair{"ZZ99", 0}, std::pair{"AB01", 1},
                                     std::pair{"AB01", -1}, std::pair{"AB01", 1000}}) {
        char buffer[kFactLineSize];
        std::memset(buffer, '#', sizeof buffer);
        EXPECT_EQ(GetFactLine(buffer, Key(key), index), 0) << key << " " << index;
        EXPECT_EQ(buffer[0], '#');
    }
}

TEST_F(FactTest, OffsetsGrowByTwenty) {
    std::string file = "~~GROW\r\n";
    for (int i = 0; i < 45; ++i)
        file += "line " + std::to_string(i) + "\r\n";
    Load(file);
    const FactEntry* entry = FindFactEntry(Key("GROW"));
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->line_count, 45);
    // The array starts with room for 10 offsets and grows twice, to 30 and then 50, for 45 lines.
    // Reading all of them back shows that growing keeps the earlier offsets.
    EXPECT_EQ(entry->capacity, 50);
    for (int i = 0; i < 45; ++i)
        EXPECT_EQ(Line("GROW", i), "line " + std::to_string(i));
}

TEST_F(FactTest, DuplicateKeyStopsIndexing) {
    const uint32_t before = AnomalyCount;
    // The second AA01 ends the indexing altogether: its line "z" is not added to the first AA01,
    // and AA03 behind it is never reached. The entries read up to then stay usable.
    Load("~~AA01\rx\r\n~~AA02\ry\r\n~~AA01\rz\r\n~~AA03\rw\r\n");
    EXPECT_EQ(AnomalyCount, before + 1);
    EXPECT_EQ(GetFactLineCount(Key("AA01")), 1);
    EXPECT_EQ(GetFactLineCount(Key("AA02")), 1);
    EXPECT_EQ(FindFactEntry(Key("AA03")), nullptr);
}

TEST_F(FactTest, ShortTildeLineIsAnOrdinaryLine) {
    // A heading needs six characters, two tildes and a full key. "~~AB" and "~~ABC" are too short
    // and become lines of the entry above them.
    Load("~~AB01\r\n~~AB\r\n~~ABC\r\n");
    EXPECT_EQ(GetFactLineCount(Key("AB01")), 2);
    EXPECT_EQ(Line("AB01", 0), "~~AB");
    EXPECT_EQ(Line("AB01", 1), "~~ABC");
}

TEST_F(FactTest, LastCharacterIsCutOnlyWhenItIsALineFeed) {
    // The last line ends with a carriage return but no line feed: it keeps
    // all its characters.
    Load("~~AB01\r\nfirst\r\nlast\r");
    // The line feed after "first" must not show up in the text. Cutting a character without
    // looking at it would turn "last" below into "las".
    EXPECT_EQ(Line("AB01", 0), "first");
    EXPECT_EQ(Line("AB01", 1), "last");
    // A last line without its carriage return is not indexed.
    Load("~~AB01\r\nfirst\r\nlost");
    EXPECT_EQ(GetFactLineCount(Key("AB01")), 1);
}

TEST_F(FactTest, LinesAreUnescapedWhenReadBack) {
    // Offsets refer to the raw bytes of the file, so the conversion happens on the copy in the
    // caller's buffer and the file's bytes keep their positions.
    Load("~~AB01\r\ncaf\xE9\\nbar\\x\r\n");
    EXPECT_EQ(Line("AB01", 0), "caf\x8E\nbar\\x");
}

TEST_F(FactTest, ReloadAndFreeForgetTheEntries) {
    Load("~~AB01\r\none\r\n");
    Load("~~CD01\r\ntwo\r\n");
    EXPECT_EQ(FindFactEntry(Key("AB01")), nullptr);
    EXPECT_EQ(Line("CD01", 0), "two");
    // TearDown calls FreeFacts again, so it has to work with nothing loaded.
    FreeFacts();
    EXPECT_EQ(FindFactEntry(Key("CD01")), nullptr);
    EXPECT_EQ(Line("CD01", 0), std::nullopt);
}

// A FACT file of many entries and lines, spread over many top-ups of the
// window, with the texts each line must read back as.
struct BigFact {
    std::string file;
    std::vector<std::pair<std::string, std::vector<std::string>>> entries;
};
BigFact MakeBigFact() {
    BigFact big;
    for (int e = 0; e < 40; ++e) {
        const std::string key = "F" + std::to_string(100 + e);
        big.file += "~~" + key + "\r\n";
        std::vector<std::string> lines;
        // An entry gets 5 to 21 lines: entry 5 has 5 + 15 % 17 = 20. With the key and number in
        // front, a text stays near 1,500 characters at most, so none is cut, and as each begins
        // with "F" none can pass for a heading.
        for (int l = 0; l < 5 + e * 3 % 17; ++l) {
            std::string text = key + ":" + std::to_string(l) + " ";
            text += std::string(static_cast<size_t>((e * 131 + l * 71) % 1500), 'a' + l % 26);
            big.file += text + "\r\n";
            lines.push_back(text);
        }
        big.entries.emplace_back(key, lines);
    }
    return big;
}

// The line count is compared first, so that a missing or extra line is reported as such. A failing
// ASSERT leaves this function but not the calling test.
void ExpectBigFact(const BigFact& big) {
    for (const auto& [key, lines] : big.entries) {
        ASSERT_EQ(GetFactLineCount(Key(key)), static_cast<int>(lines.size())) << key;
        for (size_t l = 0; l < lines.size(); ++l) {
            char buffer[kFactLineSize];
            ASSERT_EQ(GetFactLine(buffer, Key(key), static_cast<int>(l)), 1);
            ASSERT_EQ(std::string(buffer), lines[l]) << key << " " << l;
        }
    }
}

TEST_F(FactTest, ManyLinesAcrossTheWindowReadBack) {
    const BigFact big = MakeBigFact();
    // Keeps the test meaningful: a generator changed to make a small file would pass without the
    // window ever being refilled.
    ASSERT_GT(big.file.size(), 100000u);
    Load(big.file);
    ExpectBigFact(big);
}

// Line starts as the format defines them, worked out over the whole file at
// once: a line ends at a carriage return, the run of carriage returns and
// line feeds after it is skipped, a last line without one is no line.
std::vector<std::pair<size_t, std::string>> ReferenceLines(const std::string& file) {
    std::vector<std::pair<size_t, std::string>> lines;
    // For "a\r\n\nb\r" this yields "a" at 0 and "b" at 4. Only a carriage return ends a line, so a
    // line feed inside one stays part of its text. Working on the whole string keeps this
    // reference free of any window handling.
    size_t pos = 0;
    while (pos < file.size()) {
        const size_t cr = file.find('\r', pos);
        if (cr == std::string::npos) break;
        lines.emplace_back(pos, file.substr(pos, cr - pos));
        pos = cr + 1;
        while (pos < file.size() && (file[pos] == '\r' || file[pos] == '\n'))
            ++pos;
    }
    return lines;
}

TEST_F(FactTest, LineStartsMatchTheFormatForAnyLineLengths) {
    // Lines of every length up to the longest, with mixed line ends and
    // line feeds inside lines, over many top-ups of the window.
    uint32_t seed = 12345;
    // A fixed seed gives the same files on every run, so a failure can be repeated. The arithmetic
    // wraps at 32 bits, and the shift drops the low bits, which repeat quickly in this kind of
    // generator. The range must not be 0.
    auto next = [&seed](uint32_t range) {
        seed = seed * 1103515245u + 12345u;
        return (seed >> 8) % range;
    };
    const char* const ends[] = {"\r", "\r\n", "\r\n\r\n", "\r\r", "\r\n\n\r"};
    for (int round = 0; round < 4; ++round) {
        std::string file;
        int entry = 0;
        for (int i = 0; i < 400; ++i) {
            // Every 25th line is a heading, which gives 16 entries a round. The first comes at i =
            // 0, so no text line lies before an entry.
            if (i % 25 == 0) {
                file += "~~" + NumberedKey('E', entry++) + ends[next(5)];
                continue;
            }
            const uint32_t pick = next(4);
            // Half of the picks fall on or within seven characters of the longest length, where a
            // line is most likely to run over the end of the window. The others spread over 1 to
            // 1,799.
            const size_t length = pick == 0   ? kMaxStringLine
                                  : pick == 1 ? kMaxStringLine - next(8)
                                              : 1 + next(kMaxStringLine);
            std::string line(length, static_cast<char>('a' + next(26)));
            // The line feed goes to a position from 1 to length - 2. As the first character it
            // would be skipped with the line end before it, and the line would start one byte
            // later than planned.
            if (length > 3 && next(3) == 0)
                line[1 + next(static_cast<uint32_t>(length - 2))] = '\n';
            file += line + ends[next(5)];
        }
        // In every second round the file ends in a line without a carriage return, which neither
        // the reference nor the index may list.
        if (round % 2 == 1) file += "tail without end";
        Load(file);
        std::vector<int32_t> expected;
        std::vector<int32_t> found;
        for (const auto& [start, text] : ReferenceLines(file)) {
            if (!text.starts_with("~~")) expected.push_back(static_cast<int32_t>(start));
        }
        for (int e = 0; e < entry; ++e) {
            const FactEntry* fact = FindFactEntry(Key(NumberedKey('E', e)));
            ASSERT_NE(fact, nullptr) << round << " " << e;
            // Entries are visited in file order, so their offsets joined together must equal the
            // reference list without its headings. One comparison thus finds lost, added and
            // shifted lines alike.
            found.insert(found.end(), fact->line_offsets, fact->line_offsets + fact->line_count);
        }
        ASSERT_EQ(found, expected) << round;
    }
}

TEST(StringsRowTest, GetStringBeforeTheRow) {
    // Depends on no other test leaving the row loaded; the file fixture below sees to that by
    // calling StringsShutdown in TearDown.
    EXPECT_EQ(GetStringTable(), nullptr);
    const uint32_t before = AnomalyCount;
    EXPECT_STREQ(GetString(StringKey("TOM1")), "STRING NOT FOUND");
    EXPECT_EQ(AnomalyCount, before + 7);
}

// ---- Through the data library ----

class StringsFilesTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // In this style the child process of a death test runs the test again from its start,
        // SetUp included, and does not carry on from a fork of the parent.
        GTEST_FLAG_SET(death_test_style, "threadsafe");
        dir_.emplace("vantor_strings_");
        // The value is copied into a string at once, because the pointer from getenv need not stay
        // valid after unsetenv.
        if (const char* old = std::getenv("V6DATA")) old_v6data_ = old;
        unsetenv("V6DATA");
        old_program_path_ = ProgramPath;
        ProgramPath = "/nonexistent-vantor-dir/vantor";
        SetCdDataPath("");
        ResetOptions();
        // An empty archive: directory size 0, no members.
        Write("VTR1.wad", std::string(5, '\0'));
    }
    void TearDown() override {
        // The strings row goes first because its files were opened through the library. Both calls
        // also run after tests that have already shut these down, and the directory is dropped
        // only when nothing uses its files any more.
        StringsShutdown();
        DataLibraryShutdown();
        ResetOptions();
        ProgramPath = old_program_path_;
        if (old_v6data_) {
            setenv("V6DATA", old_v6data_->c_str(), 1);
        } else {
            unsetenv("V6DATA");
        }
        dir_.reset();
    }

    static void Write(const char* name, const std::string& bytes) {
        // The temporary stream closes at the end of the statement, so the file is complete before
        // anything opens it. Binary mode keeps the line ends exactly as written.
        std::ofstream(name, std::ios::binary) << bytes;
    }
    static void StartLibrary() {
        ::testing::internal::CaptureStdout();
        // The capture ends before the result is checked, since a failing ASSERT returns at once
        // and would leave stdout captured.
        const int result = DataLibraryInit();
        ::testing::internal::GetCapturedStdout();
        ASSERT_EQ(result, 0);
    }

    std::optional<TestDirectory> dir_;
    std::optional<std::string> old_v6data_;
    const char* old_program_path_ = nullptr;
};

TEST_F(StringsFilesTest, TheRowLoadsTheEnglishFiles) {
    Write("ENGLISH.STR", "TOM1Hello\r\nTOM2Caf\xE9\r\n");
    Write("FACTENG.STR", "~~NEWS\r\nFirst line\r\nSecond\\nline\r\n");
    StartLibrary();
    ASSERT_EQ(StringsInit(), 0);
    ASSERT_NE(GetStringTable(), nullptr);
    EXPECT_STREQ(GetString(StringKey("TOM1")), "Hello");
    EXPECT_STREQ(GetString(StringKey("TOM2")), "Caf\x8E");
    EXPECT_STREQ(GetString(StringKey("TOM3")), "STRING NOT FOUND");
    char buffer[kFactLineSize];
    EXPECT_EQ(GetFactLineCount(StringKey("NEWS")), 2);
    // The second line is read before the first, so each lookup has to find its own place in the
    // file.
    ASSERT_EQ(GetFactLine(buffer, StringKey("NEWS"), 1), 1);
    EXPECT_STREQ(buffer, "Second\nline");
    ASSERT_EQ(GetFactLine(buffer, StringKey("NEWS"), 0), 1);
    EXPECT_STREQ(buffer, "First line");
    EXPECT_EQ(StringsShutdown(), 0);
    EXPECT_EQ(GetStringTable(), nullptr);
    EXPECT_EQ(FindFactEntry(StringKey("NEWS")), nullptr);
    EXPECT_STREQ(GetString(StringKey("TOM1")), "STRING NOT FOUND");
    // Every file the row opened is closed again.
    const uint32_t before = AnomalyCount;
    // The reading of the counter is taken after the failed lookup above, which raises it by seven
    // on its own.
    EXPECT_EQ(DataLibraryShutdown(), 0);
    EXPECT_EQ(AnomalyCount, before);
}

TEST_F(StringsFilesTest, TheLanguageChoosesTheFiles) {
    Write("ENGLISH.STR", "LANGenglish\r\n");
    // The literal is split because a hexadecimal escape takes every hexadecimal digit that
    // follows, and the "a" of "ais" would become part of it.
    Write("FRENCH.STR",
          "LANGfran\xE7"
          "ais\r\n");
    Write("GERMAN.STR", "LANGdeutsch\r\n");
    Write("FACTENG.STR", "~~NEWS\r\nnews\r\n");
    Write("FACTFRE.STR", "~~NEWS\r\nnouvelles\r\n");
    Write("FACTGER.STR", "~~NEWS\r\nNachrichten\r\n");
    StartLibrary();
    struct Case {
        int language;
        const char* text;
        const char* line;
    };
    for (const Case& c : {Case{0, "english", "news"},
                          Case{1,
                               "fran\x8D"
                               "ais",
                               "nouvelles"},
                          Case{2, "deutsch", "Nachrichten"}}) {
        SCOPED_TRACE(c.language);
        // Options carry over from one case to the next, so each starts from the defaults. The
        // language must be set before StringsInit, which picks the files by it, and the row is
        // shut down at the end of each pass while the library stays open.
        ResetOptions();
        const std::string config = "Language=" + std::to_string(c.language) + "\r\n";
        ParseConfigText(config.c_str(), config.size());
        ASSERT_EQ(GetLanguage(), c.language);
        ASSERT_EQ(StringsInit(), 0);
        EXPECT_STREQ(GetString(StringKey("LANG")), c.text);
        char buffer[kFactLineSize];
        ASSERT_EQ(GetFactLine(buffer, StringKey("NEWS"), 0), 1);
        EXPECT_STREQ(buffer, c.line);
        StringsShutdown();
    }
}

TEST_F(StringsFilesTest, LargeFilesReadThroughTheStream) {
    const BigFact big = MakeBigFact();
    Write("BIG.STR", big.file);
    StartLibrary();
    // Loads the index directly, without the strings row, so a file of any name can be used.
    EXPECT_EQ(LoadFactFile("BIG.STR"), 1);
    ExpectBigFact(big);
    // Reading back in another order seeks the stream.
    char buffer[kFactLineSize];
    ASSERT_EQ(GetFactLine(buffer, Key(big.entries[3].first), 2), 1);
    EXPECT_EQ(std::string(buffer), big.entries[3].second[2]);
    ASSERT_EQ(GetFactLine(buffer, Key(big.entries[0].first), 0), 1);
    EXPECT_EQ(std::string(buffer), big.entries[0].second[0]);

    std::string strings;
    // The texts and their zeros come to 201,000 bytes, below the pool size, so all 2,000 keys must
    // be held.
    for (int i = 0; i < 2000; ++i)
        strings +=
            NumberedKey('S', i) + std::string(static_cast<size_t>(i * 53 % 200), 'q') + "\r\n";
    Write("BIG2.STR", strings);
    StringTable table;
    ASSERT_EQ(table.Load("BIG2.STR"), 0);
    EXPECT_EQ(table.Count(), 2000u);
    EXPECT_EQ(std::string(table.Get(Key(NumberedKey('S', 1999)))),
              std::string(1999 * 53 % 200, 'q'));
    // StringTable has no destructor that releases its memory, so a local table must be freed by
    // hand.
    table.Free();
    FreeFacts();
}

// The fatal error runs the stop routines of these rows only.
const StartupEntry kLibraryAndStrings[] = {
    {"Data Library", 1, DataLibraryInit, DataLibraryShutdown, "Data files not found\n"},
    {"Strings", 1, StringsInit, StringsShutdown, nullptr},
};

TEST_F(StringsFilesTest, AMissingFileIsFatal) {
    for (const char* present : {"ENGLISH.STR", "FACTENG.STR"}) {
        // Both files are removed first so that each pass has just one of them: first the FACT file
        // is missing, then the string table.
        fs::remove("ENGLISH.STR");
        fs::remove("FACTENG.STR");
        Write(present, "TOM1x\r\n");
        // The startup table, the redirected stdout and the library start all happen in the child
        // process and leave the parent as it was. If StringsInit returned, the child would exit
        // with 0, which doesn't match the expected status, and the test would fail.
        EXPECT_EXIT(
            {
                SetStartupTable(kLibraryAndStrings);
                if (!std::freopen("/dev/null", "w", stdout)) std::abort();
                DataLibraryInit();
                StringsInit();
                std::_Exit(0);
            },
            ::testing::ExitedWithCode(FatalExitStatus(300)), "")
            << present;
    }
}

}  // namespace
}  // namespace vantor
