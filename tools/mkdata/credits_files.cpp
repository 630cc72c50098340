/*
 * Turns the two credits sources into members. Each file is read whole, then converted line by
 * line, and a member is added only if every kept line could be encoded and the result fits the
 * size limit. One failing file does not keep the other from being built.
 */
#include "mkdata/credits_files.hpp"

#include <sstream>

#include "mkdata/latin1.hpp"
#include "mkdata/source_file.hpp"

namespace vantor::mkdata {
namespace {

struct CreditsFile {
    const char* source;
    const char* member;
};

constexpr CreditsFile kCreditsFiles[] = {
    {"english.txt", "credEng.txt"},
    {"foreign.txt", "credFor.txt"},
};

}  // namespace

std::optional<std::vector<uint8_t>> EncodeCredits(const std::string& file, const std::string& text,
                                                  Diagnostics& diagnostics) {
    std::string body = text;
    // A UTF-8 byte order mark would otherwise hide a '#' or '*' at the start of the first line.
    if (body.starts_with("\xEF\xBB\xBF")) body.erase(0, 3);
    std::vector<uint8_t> out;
    std::stringstream lines(body);
    std::string line;
    bool ok = true;
    for (int number = 1; std::getline(lines, line); ++number) {
        // getline removes only the LF; without this, CR LF sources would end up with two CRs.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.starts_with("#")) continue;
        std::string latin1;
        std::string error;
        if (!Utf8ToLatin1(line, latin1, error)) {
            diagnostics.Error(file, number, error);
            ok = false;
            // Goes on after a bad line so that one run reports them all; number counts comment
            // lines too and so matches the source.
            continue;
        }
        out.insert(out.end(), latin1.begin(), latin1.end());
        out.push_back('\r');
        out.push_back('\n');
    }
    // Measured on the output, so comments cost nothing and each line end costs two bytes.
    if (out.size() > kCreditsMaxBytes) {
        diagnostics.Error(file, 0,
                          "the credits take " + std::to_string(out.size()) +
                              " bytes; the game reads " + std::to_string(kCreditsMaxBytes));
        ok = false;
    }
    if (!ok) return std::nullopt;
    return out;
}

std::vector<Member> BuildCreditsMembers(const std::filesystem::path& data_dir,
                                        Diagnostics& diagnostics) {
    std::vector<Member> members;
    for (const CreditsFile& credits : kCreditsFiles) {
        const std::filesystem::path path = data_dir / "credits" / credits.source;
        const std::optional<std::string> text = ReadSourceFile(path, diagnostics);
        if (!text) continue;
        std::optional<std::vector<uint8_t>> bytes =
            EncodeCredits(path.string(), *text, diagnostics);
        if (bytes) members.push_back(Member{credits.member, std::move(*bytes)});
    }
    return members;
}

}  // namespace vantor::mkdata
