/*
 * Runs the whole path from source files on disk to encoded members, starting from one valid set of
 * sources in three languages. The tests write that set, mostly with some change, into a temporary
 * data folder, build it, and look at the member bytes or the recorded messages. A table of cases
 * covers the line format, keys, placeholders, characters and length limits, each with the messages
 * it must cause. Separate tests handle what a change to one file cannot show: an escape in all
 * languages, missing or unknown files, and the limit of the string pool.
 */
#include "mkdata/string_files.hpp"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "mkdata/test_support.hpp"

namespace vantor::mkdata {
namespace {

// A small, valid set of sources; every case below changes one file.
const std::map<std::string, std::string> kGoodSources = {
    {"strings/english.txt",
     "# English\n"
     "ENT0\tPlayer %d\n"
     "oPt1\tSound\n"
     "OPT1\tUpper case key\n"
     "XNAM\t%[player]s has %[gold]d gold\n"
     "XPOS\t%[player]s pays %d\n"},
    {"strings/french.txt",
     "# French\n"
     "ENT0\tJoueur %d\n"
     "oPt1\tSon\n"
     "OPT1\tClé en capitales\n"
     "XNAM\t%[player]s a %[gold]d pièces d'or\n"
     "XPOS\t%[player]s paie %d\n"},
    {"strings/german.txt",
     "# German\n"
     "ENT0\tSpieler %d\n"
     "oPt1\tTon\n"
     "OPT1\tGroßer Schlüssel\n"
     "XNAM\t%[player]s hat %[gold]d Gold\n"
     "XPOS\t%[player]s zahlt %d\n"},
    {"facts/english.txt",
     "# English facts\n"
     "~~FY00\n"
     "The first line.\n"
     "The second line.\n"
     "~~FY01\n"
     "%[colony]s grows.\n"},
    {"facts/french.txt",
     "# French facts\n"
     "~~FY00\n"
     "La première ligne.\n"
     "~~FY01\n"
     "%[colony]s grandit.\n"},
    {"facts/german.txt",
     "# German facts\n"
     "~~FY00\n"
     "Die erste Zeile.\n"
     "Die zweite Zeile.\n"
     "Die dritte Zeile.\n"
     "~~FY01\n"
     "%[colony]s wächst.\n"},
};

// Gives each test a data folder below the temporary directory, laid out as BuildStringMembers
// expects it, with the strings and facts folders taken from the map's keys.
class StringFilesTest : public TempDirTest {
  protected:
    void WriteSources(const std::map<std::string, std::string>& sources) {
        // Writes only the files named in the map and removes none, so a test that writes twice has
        // to clear the folder in between.
        for (const auto& [name, text] : sources)
            WriteTextFile(Dir() / "data" / name, text);
    }
    // Hands the diagnostics back through the argument, since the members alone do not tell whether
    // the checks passed.
    std::vector<Member> Build(Diagnostics& diagnostics) {
        return BuildStringMembers(Dir() / "data", diagnostics);
    }
};

TEST_F(StringFilesTest, WritesStringAndFactFilesInLatin1WithCrLf) {
    WriteSources(kGoodSources);
    Diagnostics diagnostics;
    const std::vector<Member> members = Build(diagnostics);
    // Stops here on an error and prints the first message, which says more than a byte mismatch
    // further down would.
    ASSERT_TRUE(diagnostics.Ok()) << diagnostics.Messages()[0];
    std::map<std::string, std::vector<uint8_t>> by_name;
    for (const Member& member : members)
        by_name[member.name] = member.bytes;
    // Three languages with two files each. Collecting by name keeps the byte checks below
    // independent of the member order, and a name used twice would make the count fall short.
    ASSERT_EQ(by_name.size(), 6u);
    // Expected bytes use one byte per accented letter, while the sources are UTF-8. The literal is
    // split after \xE8 because a hex escape takes in every hex digit that follows, and the c and e
    // of the next word are such digits. The comment line of the source must not appear in the
    // output.
    EXPECT_EQ(by_name["FRENCH.STR"], Bytes("ENT0Joueur %d\r\n"
                                           "oPt1Son\r\n"
                                           "OPT1Cl\xE9 en capitales\r\n"
                                           "XNAM%[player]s a %[gold]d pi\xE8"
                                           "ces d'or\r\n"
                                           "XPOS%[player]s paie %d\r\n"));
    // Split after \xE4 for the same reason, as the c that follows would be read as part of the
    // escape. The German entry has three lines where English has two, which is allowed.
    EXPECT_EQ(by_name["FACTGER.STR"], Bytes("~~FY00\r\n"
                                            "Die erste Zeile.\r\n"
                                            "Die zweite Zeile.\r\n"
                                            "Die dritte Zeile.\r\n"
                                            "~~FY01\r\n"
                                            "%[colony]s w\xE4"
                                            "chst.\r\n"));
    EXPECT_EQ(by_name.count("ENGLISH.STR"), 1u);
    EXPECT_EQ(by_name.count("GERMAN.STR"), 1u);
    EXPECT_EQ(by_name.count("FACTENG.STR"), 1u);
    EXPECT_EQ(by_name.count("FACTFRE.STR"), 1u);
}

TEST_F(StringFilesTest, LineBreakEscapeIsKeptForTheGame) {
    std::map<std::string, std::string> sources = kGoodSources;
    // All three languages need the new key, or the comparison of keys would report it as missing
    // or extra.
    for (const char* language : {"english", "french", "german"}) {
        std::string& text = sources[std::string("strings/") + language + ".txt"];
        // In the file this is a backslash and an n within the text; only the last \n ends the
        // line.
        text += "XBRK\tone\\ntwo\n";
    }
    WriteSources(sources);
    Diagnostics diagnostics;
    const std::vector<Member> members = Build(diagnostics);
    ASSERT_TRUE(diagnostics.Ok());
    const std::vector<uint8_t>& english = members[0].bytes;
    // Relies on English being first in the language table and on its string file preceding its
    // fact file.
    ASSERT_EQ(members[0].name, "ENGLISH.STR");
    const std::string text(english.begin(), english.end());
    // The two characters of the escape must come out unchanged, followed by the real line end.
    EXPECT_TRUE(text.ends_with("XBRKone\\ntwo\r\n"));
}

// One change to one file of the valid set, and what the build must say about it. With from and to
// both empty the set stays as it is.
struct SourceCase {
    const char* what;
    const char* file;
    // Only the first match in the file is replaced, so the text has to be specific enough to hit
    // the intended line.
    std::string from;  // replaced by to; empty: to is appended
    std::string to;
    // Each may be a part of a message, such as one that stops at "differ".
    std::vector<std::string> messages;  // empty: the build succeeds
};

// Fills a French line exactly to the limit: 4 for the key, 9 for "Joueur %d" and 1785 here make
// 1798. The failing case adds one more x and gets 1799.
const std::string kLong = std::string(1785, 'x');
// The same number of characters, but 3570 bytes in UTF-8. The line passes only if its length is
// counted after conversion to one byte per character.
const std::string kLongAccented = [] {
    std::string text;
    for (int i = 0; i < 1785; ++i)
        text += "é";
    return text;
}();

const SourceCase kSourceCases[] = {
    {"unchanged sources", "strings/french.txt", "", "", {}},
    {"reordered named placeholders",
     "strings/french.txt",
     "%[player]s a %[gold]d pièces d'or",
     "%[gold]d pièces d'or pour %[player]s",
     {}},
    {"percent sign", "strings/german.txt", "Spieler %d", "Spieler %d (100%%)", {}},
    {"CR LF and byte-order mark",
     "strings/english.txt",
     "# English\n",
     "\xEF\xBB\xBF# English\r\n",
     {}},
    {"longest string line, accented",
     "strings/french.txt",
     "Joueur %d",
     "Joueur %d" + kLongAccented,
     {}},
    {"key of three",
     "strings/french.txt",
     "oPt1\tSon",
     "oPt\tSon",
     {"strings/french.txt:3: bad key \"oPt\"", "key \"oPt1\" is missing from strings/french.txt"}},
    {"key of five",
     "strings/french.txt",
     "ENT0\t",
     "ENT00\t",
     {"strings/french.txt:2: bad key \"ENT00\""}},
    {"key with a dash",
     "strings/english.txt",
     "XPOS\t",
     "XP-S\t",
     {"strings/english.txt:6: bad key \"XP-S\""}},
    {"no tab",
     "strings/german.txt",
     "oPt1\tTon",
     "oPt1 Ton",
     {"strings/german.txt:3: expected KEY<TAB>text"}},
    {"duplicate key",
     "strings/german.txt",
     "",
     "oPt1\tNoch einmal\n",
     {"strings/german.txt:7: duplicate key \"oPt1\""}},
    {"key case differs",
     "strings/french.txt",
     "OPT1\t",
     "Opt1\t",
     {"strings/french.txt:4: key \"Opt1\" is not in strings/english.txt",
      "strings/english.txt:4: key \"OPT1\" is missing from strings/french.txt"}},
    {"missing key",
     "strings/german.txt",
     "XPOS\t%[player]s zahlt %d\n",
     "",
     {"strings/english.txt:6: key \"XPOS\" is missing from strings/german.txt"}},
    {"extra key",
     "strings/french.txt",
     "",
     "XTRA\tEn trop\n",
     {"strings/french.txt:7: key \"XTRA\" is not in strings/english.txt"}},
    {"other conversion",
     "strings/french.txt",
     "Joueur %d",
     "Joueur %s",
     {"strings/french.txt:2: placeholders %s differ from the English %d "
      "(strings/english.txt:2)"}},
    {"placeholder dropped",
     "strings/german.txt",
     "Spieler %d",
     "Spieler",
     {"strings/german.txt:2: placeholders none differ"}},
    {"unnamed placeholder moved",
     "strings/french.txt",
     "%[player]s paie %d",
     "%d payés par %[player]s",
     {"strings/french.txt:6: placeholders %d %[player]s differ"}},
    {"named placeholder renamed",
     "strings/german.txt",
     "%[gold]d Gold",
     "%[geld]d Gold",
     {"strings/german.txt:5: placeholders"}},
    {"lone percent sign",
     "strings/french.txt",
     "Joueur %d",
     "Joueur %d à 100%",
     {"strings/french.txt:2: placeholder at column 21: no conversion"}},
    {"floating point",
     "strings/english.txt",
     "Player %d",
     "Player %d %f",
     {"strings/english.txt:2: placeholder at column 16: conversion 'f'"}},
    {"star width",
     "strings/english.txt",
     "Player %d",
     "Player %*d",
     {"strings/english.txt:2: placeholder at column 13: '*'"}},
    {"unclosed name",
     "strings/english.txt",
     "%[player]s pays",
     "%[player pays",
     {"strings/english.txt:6: placeholder at column 6: name without ']'"}},
    {"character outside the table",
     "strings/french.txt",
     "oPt1\tSon",
     "oPt1\tSon €",
     {"strings/french.txt:3: column 10: character U+20AC"}},
    {"tab inside the text",
     "strings/german.txt",
     "oPt1\tTon",
     "oPt1\tTon\tan",
     {"strings/german.txt:3: column 9: character U+0009"}},
    {"string line too long",
     "strings/french.txt",
     "Joueur %d",
     "Joueur %d" + kLong + "x",
     {"strings/french.txt:2: the line is 1799 bytes long, at most 1798 fit"}},
    {"longest FACT line", "facts/german.txt", "Die dritte Zeile.", std::string(1797, 'z'), {}},
    {"FACT line too long",
     "facts/german.txt",
     "Die dritte Zeile.",
     std::string(1798, 'z'),
     {"facts/german.txt:5: the line is 1798 bytes long, at most 1797 fit"}},
    {"missing FACT entry",
     "facts/german.txt",
     "~~FY01\n%[colony]s wächst.\n",
     "",
     {"facts/english.txt:5: entry \"FY01\" is missing from facts/german.txt"}},
    {"extra FACT entry",
     "facts/french.txt",
     "",
     "~~FY99\nEn trop.\n",
     {"facts/french.txt:6: entry \"FY99\" is not in facts/english.txt"}},
    {"bad FACT key",
     "facts/german.txt",
     "~~FY00\n",
     "~~FY0\n",
     {"facts/german.txt:2: bad entry key \"FY0\"",
      "entry \"FY00\" is missing from facts/german.txt"}},
    {"duplicate FACT key",
     "facts/german.txt",
     "",
     "~~FY00\nNoch.\n",
     {"facts/german.txt:8: duplicate entry key \"FY00\""}},
    {"line before the first entry",
     "facts/french.txt",
     "# French facts\n",
     "# French facts\nPerdu.\n",
     {"facts/french.txt:2: a line before the first \"~~KEY\" line"}},
    {"empty FACT entry",
     "facts/french.txt",
     "La première ligne.\n",
     "",
     {"facts/french.txt:2: entry \"FY00\" has no lines"}},
    {"FACT placeholder differs",
     "facts/german.txt",
     "%[colony]s wächst.",
     "%[kolonie]s wächst.",
     {"facts/german.txt:7: placeholders %[kolonie]s differ from the English %[colony]s "
      "(facts/english.txt:6)"}},
    {"FACT lines of an entry differ",
     "facts/english.txt",
     "The second line.",
     "The %d second line.",
     {"facts/english.txt:4: placeholders %d differ from the English none "
      "(facts/english.txt:3)"}},
    {"FACT character outside the table",
     "facts/french.txt",
     "La première ligne.",
     "L'œuvre première.",
     {"facts/french.txt:3: column 3: character U+0153"}},
};

TEST_F(StringFilesTest, ChecksOfTheSources) {
    for (const SourceCase& c : kSourceCases) {
        // Names the case in each failure, as all of them share the same assertions.
        SCOPED_TRACE(c.what);
        // A fresh copy per case, so that changes do not add up.
        std::map<std::string, std::string> sources = kGoodSources;
        // Throws for a file name that is not in the set, where operator[] would quietly add a new
        // file.
        std::string& text = sources.at(c.file);
        if (c.from.empty()) {
            text += c.to;
        } else {
            const size_t at = text.find(c.from);
            // Without this check a misspelt from would leave the sources unchanged. A failure ends
            // the whole test, so the cases after it do not run.
            ASSERT_NE(at, std::string::npos);
            text.replace(at, c.from.size(), c.to);
        }
        // Clears what the case before has written, so that each build sees only its own files.
        std::filesystem::remove_all(Dir() / "data");
        WriteSources(sources);
        Diagnostics diagnostics;
        const std::vector<Member> members = Build(diagnostics);
        std::string all;
        for (const std::string& message : diagnostics.Messages())
            all += message + "\n";
        // Holds in both directions: a case without messages has to build without errors, and a
        // case with messages has to fail.
        EXPECT_EQ(diagnostics.Ok(), c.messages.empty()) << all;
        // Looks only for the wanted messages; others that the same change causes are allowed and
        // are printed when one is not found.
        for (const std::string& message : c.messages)
            EXPECT_TRUE(diagnostics.Mentions(message)) << "wanted: " << message << "\ngot:\n"
                                                       << all;
    }
}

// Both problems must be reported by one build, so the search for unknown files has to run even
// after a read has failed. The result is empty because one source could not be read.
TEST_F(StringFilesTest, MissingAndUnknownLanguageFiles) {
    WriteSources(kGoodSources);
    std::filesystem::remove(Dir() / "data/strings/german.txt");
    WriteTextFile(Dir() / "data/facts/spanish.txt", "~~FY00\nHola.\n");
    Diagnostics diagnostics;
    EXPECT_TRUE(Build(diagnostics).empty());
    EXPECT_TRUE(diagnostics.Mentions("strings/german.txt: cannot be read"));
    EXPECT_TRUE(diagnostics.Mentions("facts/spanish.txt: not a language the game reads"));
}

TEST_F(StringFilesTest, TextsMustFitTheGamesStringPool) {
    // 140 lines of 1,798 bytes need about 251,700 pool bytes.
    std::string text;
    for (int i = 0; i < 140; ++i) {
        char key[8];
        // The three digits keep each key at four characters: K000 to K139.
        std::snprintf(key, sizeof key, "K%03d", i);
        // With the key, each line has 1798 bytes, the longest that is accepted, so the pool limit
        // is the only one these lines can break.
        text += std::string(key) + "\t" + std::string(1794, 'p') + "\n";
    }
    std::map<std::string, std::string> sources = kGoodSources;
    // The same text for every language keeps keys and placeholders equal, so no other check fails.
    for (const char* language : {"english", "french", "german"})
        sources[std::string("strings/") + language + ".txt"] = text;
    WriteSources(sources);
    Diagnostics diagnostics;
    // The returned members do not matter here, only the recorded message.
    Build(diagnostics);
    EXPECT_TRUE(diagnostics.Mentions(
        "strings/english.txt:140: the texts up to here overflow the game's string pool"));
}

}  // namespace
}  // namespace vantor::mkdata
