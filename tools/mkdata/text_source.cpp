/*
 * Turns the text of a string or FACT source into structures, reporting faults to Diagnostics and
 * carrying on, so one run can list many of them. Both parsers get their lines from ForEachLine and
 * pass each text through ReadText, which converts it, checks its length and then parses its
 * placeholders. A faulty line is left out of the result, so callers have to consult the
 * diagnostics to know whether the result is complete.
 */
#include "mkdata/text_source.hpp"

#include <set>

#include "mkdata/latin1.hpp"

namespace vantor::mkdata {

namespace {

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

// Calls visit(line number, line) for every line that is not a comment or
// blank.
template <typename Visit>
void ForEachLine(std::string_view content, Visit visit) {
    // Left in place, the mark would become part of the first line and spoil its key or hide a
    // leading '#'.
    if (content.starts_with(kByteOrderMark)) content.remove_prefix(kByteOrderMark.size());
    int number = 0;
    while (!content.empty()) {
        // Counts before anything is skipped, so reported numbers match the file as an editor shows
        // it.
        ++number;
        const size_t end = content.find('\n');
        std::string_view line = content.substr(0, end);
        // A last line without a line feed takes all that remains, which ends the loop.
        content.remove_prefix(end == std::string_view::npos ? content.size() : end + 1);
        if (line.ends_with('\r')) line.remove_suffix(1);
        if (line.starts_with('#')) continue;
        if (line.find_first_not_of(" \t") == std::string_view::npos) continue;
        visit(number, line);
    }
}

// Explicit ranges do not depend on the locale and refuse bytes above 127, so accented letters
// cannot be part of a key.
bool IsKeyCharacter(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
}

// Converts and checks one text, which starts in column first_column of its
// line; false after reporting a fault.
bool ReadText(std::string_view path, int number, std::string_view utf8, int first_column,
              size_t room, TextLine& out, Diagnostics& diagnostics) {
    std::string error;
    if (!Utf8ToLatin1(utf8, out.text, error, first_column)) {
        diagnostics.Error(path, number, error);
        return false;
    }
    // Measured after conversion, because the limit counts Latin-1 bytes: an e with an acute accent
    // takes two bytes in UTF-8 but one here. A string line with a 4-byte key has room for 1794,
    // and the message adds the key back to both figures.
    if (out.text.size() > room) {
        diagnostics.Error(path, number,
                          "the line is " + std::to_string(out.text.size() + out.key.size()) +
                              " bytes long, at most " + std::to_string(room + out.key.size()) +
                              " fit");
        return false;
    }
    if (!ParsePlaceholders(out.text, out.placeholders, error, first_column)) {
        diagnostics.Error(path, number, error);
        return false;
    }
    // Set only on success; after a failure out may be half filled, and both callers drop it.
    out.line = number;
    return true;
}

}  // namespace

bool IsValidKey(std::string_view key) {
    if (key.size() != 4) return false;
    for (const char c : key) {
        if (!IsKeyCharacter(c)) return false;
    }
    return true;
}

StringSource ParseStringSource(std::string_view path, std::string_view content,
                               Diagnostics& diagnostics) {
    StringSource source;
    source.path = std::string(path);
    std::set<std::string> keys;
    ForEachLine(content, [&](int number, std::string_view line) {
        const size_t tab = line.find('\t');
        if (tab == std::string_view::npos) {
            diagnostics.Error(path, number, "expected KEY<TAB>text");
            return;
        }
        TextLine entry;
        entry.key = std::string(line.substr(0, tab));
        if (!IsValidKey(entry.key)) {
            diagnostics.Error(path, number,
                              "bad key \"" + entry.key + "\" (four characters A-Z, a-z, 0-9)");
            return;
        }
        // The key is recorded before its text is checked, so a repeat is reported even when the
        // first line was dropped for a bad text.
        if (!keys.insert(entry.key).second) {
            diagnostics.Error(path, number, "duplicate key \"" + entry.key + "\"");
            return;
        }
        // Columns count from 1, hence the 2: with the tab at index 4, the text starts in column 6.
        // Later tabs belong to the text.
        if (!ReadText(path, number, line.substr(tab + 1), static_cast<int>(tab) + 2,
                      kMaxStringFileLine - entry.key.size(), entry, diagnostics)) {
            return;
        }
        source.lines.push_back(std::move(entry));
    });
    return source;
}

FactSource ParseFactSource(std::string_view path, std::string_view content,
                           Diagnostics& diagnostics) {
    FactSource source;
    source.path = std::string(path);
    std::set<std::string> keys;
    // Lines after a bad "~~" line are skipped: the fault was reported with it.
    enum class State { kBeforeFirst, kInEntry, kSkipping } state = State::kBeforeFirst;
    ForEachLine(content, [&](int number, std::string_view line) {
        if (line.starts_with("~~")) {
            const std::string key(line.substr(2));
            // Set before the checks, so both early returns below leave the lines of a refused
            // entry skipped.
            state = State::kSkipping;
            if (!IsValidKey(key)) {
                diagnostics.Error(path, number,
                                  "bad entry key \"" + key +
                                      "\" (\"~~\" and four characters "
                                      "A-Z, a-z, 0-9)");
                return;
            }
            if (!keys.insert(key).second) {
                diagnostics.Error(path, number, "duplicate entry key \"" + key + "\"");
                return;
            }
            FactEntry entry;
            entry.line = number;
            entry.key = key;
            source.entries.push_back(std::move(entry));
            state = State::kInEntry;
            return;
        }
        if (state == State::kBeforeFirst) {
            diagnostics.Error(path, number, "a line before the first \"~~KEY\" line");
            // Reports only the first stray line and stays quiet until a "~~" line comes.
            state = State::kSkipping;
        }
        if (state == State::kSkipping) return;
        TextLine text;
        // A bad line is dropped alone and its entry stays. back() is valid here because kInEntry
        // is set only after an entry was added.
        if (ReadText(path, number, line, 1, kMaxFactFileLine, text, diagnostics)) {
            source.entries.back().lines.push_back(std::move(text));
        }
    });
    return source;
}

}  // namespace vantor::mkdata
