/*
 * Builds the texts of the game rules as strings that own their contents. A string-table text is
 * fetched by key, and a format is filled from named values and positional arguments in a buffer
 * that grows until the text fits. A null pointer from a lookup, or a fact line outside its group,
 * gives an empty string, and nation types are range-checked before they pick a table entry.
 */
#include "rules/game_text.hpp"

#include <string>
#include <utility>

#include "base/guard.hpp"
#include "base/string_table.hpp"
#include "objects/current_player.hpp"
#include "rules/players.hpp"
#include "session/setup_record.hpp"

namespace vantor {
namespace {

// Formats into a buffer doubled until the text fits. The formatter forgets
// its variables after every call, so they are set again each time.
constexpr size_t kFirstTextSize = 256;
// 4,194,304 characters, reached from 256 after 14 doublings; it keeps the retry loop from growing
// without end.
constexpr size_t kMostTextSize = size_t{1} << 22;

}  // namespace

// Takes the value over, so the pointers FormatTextVars hands to the formatter stay valid through
// its retries.
TextVars& TextVars::Text(const char* name, std::string value) {
    Var var;
    var.name = name != nullptr ? name : "";
    var.text = std::move(value);
    vars_.push_back(std::move(var));
    return *this;
}

TextVars& TextVars::Number(const char* name, int32_t value) {
    Var var;
    var.name = name != nullptr ? name : "";
    var.number = true;
    var.value = value;
    vars_.push_back(std::move(var));
    return *this;
}

std::string FormatTextVars(const char* format, const TextVars& vars,
                           const std::vector<FormatArg>& args) {
    if (format == nullptr) return std::string();
    std::string out(kFirstTextSize, '\0');
    for (;;) {
        for (const TextVars::Var& var : vars.vars_) {
            if (var.number) {
                SetFormatVarNumber(var.name.c_str(), var.value);
            } else {
                SetFormatVarText(var.name.c_str(), var.text.c_str());
            }
        }
        const int used = FormatTextArgs(out.data(), out.size(), format, args);
        if (used < 0) return std::string();
        // A length that leaves no spare byte beside the terminator may be a cut text, so it is
        // tried again: in 256 bytes a result of 254 is taken, while 255 goes on to 512.
        if (static_cast<size_t>(used) + 1 < out.size() || out.size() >= kMostTextSize) {
            out.resize(static_cast<size_t>(used));
            return out;
        }
        out.assign(out.size() * 2, '\0');
    }
}

std::string KeyText(uint32_t key) {
    const char* text = GetString(key);
    return text != nullptr ? std::string(text) : std::string();
}

// Adds the offset unchecked; callers bring it into the family's range first, as CheckedNation does
// for the nation families.
std::string FamilyText(uint32_t first_key, int offset) {
    return KeyText(first_key + static_cast<uint32_t>(offset));
}

int FactCount(uint32_t key) {
    const int count = GetFactLineCount(key);
    return count > 0 ? count : 0;
}

std::string FactLine(uint32_t key, int index) {
    if (index < 0 || index >= FactCount(key)) return std::string();
    std::string line(kFactLineSize, '\0');
    if (GetFactLine(line.data(), key, index) == 0) return std::string();
    // Cuts the fixed-size buffer back to the text before its first zero byte.
    line.resize(std::char_traits<char>::length(line.c_str()));
    return line;
}

int CheckedNation(int nation) {
    if (nation >= 0 && nation < kNations) return nation;
    CountAnomaly();
    return 0;
}

std::string NationAdjectiveText(int nation) {
    return FamilyText(StringKey("SWN0"), CheckedNation(nation));
}

std::string NationNounText(int nation) {
    return FamilyText(StringKey("NW40"), CheckedNation(nation));
}

std::string NationCapitalText(int nation) {
    return FamilyText(StringKey("NW50"), CheckedNation(nation));
}

std::string GetPlayerNationAdjective(int player) {
    const int count = GetPlayerTable().count;
    // With two players, index 2 is the mother country and takes the current player's nation.
    if (player == count) player = GetCurrentPlayer();
    return NationAdjectiveText(GetPlayerNationType(player));
}

std::string PlayerNameText(int owner) {
    const char* name = GetPlayerName(owner);
    return name != nullptr ? std::string(name) : std::string();
}

}  // namespace vantor
