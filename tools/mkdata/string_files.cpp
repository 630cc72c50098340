/*
 * Builds the string and fact files of each language from text sources and checks the languages
 * against each other. Every source is read and parsed first; only when all could be read are the
 * checks run and the files encoded. The parsed sources sit in two vectors in the order of the
 * language table, and both the checks, which take element 0 as English, and the pairing with
 * output names rely on that order. Failed checks are only recorded in the diagnostics and do not
 * hold back the encoded files.
 */
#include "mkdata/string_files.hpp"

#include <map>
#include <set>

#include "mkdata/source_file.hpp"

namespace vantor::mkdata {

namespace {

// "strings/english.txt": the folder tells string and FACT sources apart.
std::string FileName(const std::string& path) {
    const std::filesystem::path p(path);
    return (p.parent_path().filename() / p.filename()).string();
}

std::string Where(const std::string& path, int line) {
    return FileName(path) + ":" + std::to_string(line);
}

// The length of text once the game has turned each "\n" into one character.
size_t UnescapedLength(const std::string& text) {
    // Counts one per step while at moves on by two over a backslash and n: the 8 bytes of one\ntwo
    // give 7. A backslash at the very end counts as an ordinary character.
    size_t length = 0;
    for (size_t at = 0; at < text.size(); ++length)
        at += (text[at] == '\\' && at + 1 < text.size() && text[at + 1] == 'n') ? 2 : 1;
    return length;
}

// Reports keys of other that English lacks and English keys other lacks.
// Both maps take a key to its line.
void CompareKeys(const std::string& english_path, const std::map<std::string, int>& english,
                 const std::string& other_path, const std::map<std::string, int>& other,
                 const char* what, Diagnostics& diagnostics) {
    // The maps are sorted, so errors come in key order, not in line order.
    for (const auto& [key, line] : other) {
        if (english.count(key) == 0) {
            diagnostics.Error(
                other_path, line,
                std::string(what) + " \"" + key + "\" is not in " + FileName(english_path));
        }
    }
    for (const auto& [key, line] : english) {
        if (other.count(key) == 0) {
            // The other file has no line to point at, so the error names the English line that
            // lacks a counterpart.
            diagnostics.Error(
                english_path, line,
                std::string(what) + " \"" + key + "\" is missing from " + FileName(other_path));
        }
    }
}

void CheckPlaceholders(const TextLine& reference, const std::string& reference_path,
                       const TextLine& text, const std::string& path, Diagnostics& diagnostics) {
    if (SamePlaceholders(reference.placeholders, text.placeholders)) return;
    // Points at the differing text and names the English line as well, so that both can be
    // compared.
    diagnostics.Error(path, text.line,
                      "placeholders " + DescribePlaceholders(text.placeholders) +
                          " differ from the English " +
                          DescribePlaceholders(reference.placeholders) + " (" +
                          Where(reference_path, reference.line) + ")");
}

void CheckTableLimits(const StringSource& source, Diagnostics& diagnostics) {
    // Does not return, so the pool check below still runs for a table with too many keys.
    if (source.lines.size() > kMaxStringKeys) {
        diagnostics.Error(source.path, 0,
                          std::to_string(source.lines.size()) + " keys, the game holds at most " +
                              std::to_string(kMaxStringKeys));
    }
    // next is the pool offset where the coming text would start.
    size_t next = 1;
    for (const TextLine& line : source.lines) {
        const size_t length = line.key.size() + UnescapedLength(line.text);
        if (next + length >= kStringPoolSize) {
            diagnostics.Error(source.path, line.line,
                              "the texts up to here overflow the game's string pool of " +
                                  std::to_string(kStringPoolSize) + " bytes");
            // Each further line would overflow as well, so one error per source is enough.
            return;
        }
        // Takes the key off again and adds the terminating zero, so a text of 10 bytes moves next
        // by 11.
        next += length - line.key.size() + 1;
    }
}

void AppendLine(std::vector<uint8_t>& out, std::string_view text) {
    out.insert(out.end(), text.begin(), text.end());
    out.push_back('\r');
    out.push_back('\n');
}

}  // namespace

const std::vector<Language>& Languages() {
    // The order matters: the checks use the first source as the reference, and BuildStringMembers
    // matches sources to these entries by index.
    static const std::vector<Language> languages = {
        {"english", "ENGLISH.STR", "FACTENG.STR"},
        {"french", "FRENCH.STR", "FACTFRE.STR"},
        {"german", "GERMAN.STR", "FACTGER.STR"},
    };
    return languages;
}

void CheckStringSources(const std::vector<StringSource>& sources, Diagnostics& diagnostics) {
    // Keeps sources[0] below from reading an empty vector.
    if (sources.empty()) return;
    const StringSource& english = sources[0];
    std::map<std::string, const TextLine*> reference;
    std::map<std::string, int> english_keys;
    for (const TextLine& line : english.lines) {
        // The pointers lead into the caller's sources, which stay unchanged during the call. If a
        // key occurs twice, the later line wins.
        reference[line.key] = &line;
        english_keys[line.key] = line.line;
    }
    for (const StringSource& source : sources) {
        CheckTableLimits(source, diagnostics);
        // Tells English by its address, so the loop variable has to stay a reference. The table
        // limits above apply to English too.
        if (&source == &english) continue;
        std::map<std::string, int> keys;
        for (const TextLine& line : source.lines) {
            keys[line.key] = line.line;
            const auto found = reference.find(line.key);
            // A key unknown to English has nothing to compare with; CompareKeys reports it below.
            if (found != reference.end()) {
                CheckPlaceholders(*found->second, english.path, line, source.path, diagnostics);
            }
        }
        CompareKeys(english.path, english_keys, source.path, keys, "key", diagnostics);
    }
}

void CheckFactSources(const std::vector<FactSource>& sources, Diagnostics& diagnostics) {
    if (sources.empty()) return;
    const FactSource& english = sources[0];
    std::map<std::string, const FactEntry*> reference;
    std::map<std::string, int> english_keys;
    for (const FactEntry& entry : english.entries) {
        reference[entry.key] = &entry;
        english_keys[entry.key] = entry.line;
    }
    for (const FactSource& source : sources) {
        std::map<std::string, int> keys;
        for (const FactEntry& entry : source.entries) {
            // Recorded before the check for lines, so that an empty entry is not reported as
            // missing too.
            keys[entry.key] = entry.line;
            if (entry.lines.empty()) {
                diagnostics.Error(source.path, entry.line,
                                  "entry \"" + entry.key + "\" has no lines");
                continue;
            }
            const auto found = reference.find(entry.key);
            // An English entry without lines has no first line to compare with; the pass over
            // English has already reported it.
            if (found == reference.end() || found->second->lines.empty()) continue;
            const TextLine& first = found->second->lines.front();
            // English runs through this as well, which holds the later lines of each English entry
            // to its first.
            for (const TextLine& line : entry.lines)
                CheckPlaceholders(first, english.path, line, source.path, diagnostics);
        }
        if (&source != &english) {
            CompareKeys(english.path, english_keys, source.path, keys, "entry", diagnostics);
        }
    }
}

std::vector<uint8_t> EncodeStringFile(const StringSource& source) {
    std::vector<uint8_t> out;
    for (const TextLine& line : source.lines)
        AppendLine(out, line.key + line.text);
    return out;
}

std::vector<uint8_t> EncodeFactFile(const FactSource& source) {
    std::vector<uint8_t> out;
    for (const FactEntry& entry : source.entries) {
        AppendLine(out, "~~" + entry.key);
        for (const TextLine& line : entry.lines)
            AppendLine(out, line.text);
    }
    return out;
}

std::vector<Member> BuildStringMembers(const std::filesystem::path& data_dir,
                                       Diagnostics& diagnostics) {
    std::vector<StringSource> strings;
    std::vector<FactSource> facts;
    std::set<std::string> known;
    bool read_all = true;
    for (const Language& language : Languages()) {
        const std::string file = std::string(language.source) + ".txt";
        // Added before reading, so a file that exists but cannot be read is not also reported as
        // an unknown language.
        known.insert(file);
        const std::filesystem::path string_path = data_dir / "strings" / file;
        const std::filesystem::path fact_path = data_dir / "facts" / file;
        // Both files are read before either result is tested, so one run reports both if both
        // fail.
        const auto string_text = ReadSourceFile(string_path, diagnostics);
        const auto fact_text = ReadSourceFile(fact_path, diagnostics);
        if (!string_text || !fact_text) {
            read_all = false;
            // Skips both vectors together, which keeps strings[i] and facts[i] on the same
            // language.
            continue;
        }
        strings.push_back(ParseStringSource(string_path.string(), *string_text, diagnostics));
        facts.push_back(ParseFactSource(fact_path.string(), *fact_text, diagnostics));
    }
    // A language file nothing reads is a mistake, not something to skip.
    for (const char* folder : {"strings", "facts"}) {
        for (const std::filesystem::path& path : ListSourceFiles(data_dir / folder, ".txt")) {
            if (known.count(path.filename().string()) == 0) {
                diagnostics.Error(path.string(), 0, "not a language the game reads");
            }
        }
    }
    // With a language left out, element 0 might not be English and the indexes below would no
    // longer match Languages(). Stopping only here lets parse errors and unknown files be reported
    // first.
    if (!read_all) return {};
    CheckStringSources(strings, diagnostics);
    CheckFactSources(facts, diagnostics);

    std::vector<Member> members;
    for (size_t i = 0; i < Languages().size(); ++i) {
        // The string file comes before the fact file of each language, so member 0 is ENGLISH.STR.
        // Errors found by the checks do not empty the result; the caller learns of them from
        // diagnostics.
        members.push_back({Languages()[i].string_file, EncodeStringFile(strings[i])});
        members.push_back({Languages()[i].fact_file, EncodeFactFile(facts[i])});
    }
    return members;
}

}  // namespace vantor::mkdata
