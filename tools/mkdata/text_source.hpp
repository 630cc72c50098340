// The authored text sources of the string files, UTF-8, one item a line,
// '\n' or "\r\n" line ends, an optional byte-order mark; lines that start
// with '#' and blank lines are skipped.
//
// String source: "KEY<TAB>text". The key is exactly four characters of
// A-Z, a-z, 0-9 (case counts); the text is everything after the first tab
// and may be empty. "\n" in a text (backslash, n) is a line break; it is
// kept as those two characters, which the game turns into the break.
//
// FACT source: a line "~~KEY" opens an entry; each following line up to the
// next "~~" line is one line of that entry.
//
// Texts are converted to ISO 8859-1 (latin1.hpp) and their placeholders
// checked (placeholders.hpp); every fault is reported with file and line.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "mkdata/diagnostics.hpp"
#include "mkdata/placeholders.hpp"

namespace vantor::mkdata {

// Key and text of a string-file line as written: at most this many bytes.
// The game reads lines of up to 1,799 characters but counts every line of
// that length as an anomaly, so the last one is not used.
constexpr size_t kMaxStringFileLine = 1798;
// A FACT line is read back with its line feed into the same limit.
constexpr size_t kMaxFactFileLine = 1797;

struct TextLine {
    int line = 0;      // in the source, from 1
    std::string key;   // empty for FACT lines
    std::string text;  // ISO 8859-1
    std::vector<Placeholder> placeholders;
};

struct StringSource {
    std::string path;
    std::vector<TextLine> lines;
};

struct FactEntry {
    int line = 0;
    std::string key;
    std::vector<TextLine> lines;
};

struct FactSource {
    std::string path;
    std::vector<FactEntry> entries;
};

// Four characters of A-Z, a-z, 0-9.
bool IsValidKey(std::string_view key);

StringSource ParseStringSource(std::string_view path, std::string_view content,
                               Diagnostics& diagnostics);
FactSource ParseFactSource(std::string_view path, std::string_view content,
                           Diagnostics& diagnostics);

}  // namespace vantor::mkdata
