// Texts of the game rules as growing strings: a string-table text by key or
// by a member of a key family, and the formatter's named and positional
// placeholders filled into a text of whatever length the values make.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "base/format.hpp"
#include "base/string_table.hpp"

namespace vantor {

// The named values of one format, kept (with their texts) until formatted.
class TextVars {
  public:
    TextVars& Text(const char* name, std::string value);
    TextVars& Number(const char* name, int32_t value);

  private:
    friend std::string FormatTextVars(const char* format, const TextVars& vars,
                                      const std::vector<FormatArg>& args);
    struct Var {
        std::string name;
        bool number = false;
        int32_t value = 0;
        std::string text;
    };
    std::vector<Var> vars_;
};

// The format with the variables and the positional arguments filled in.
// A format of 2,000 characters or more gives "NULLed" (the formatter's
// rule); the result is never cut short.
std::string FormatTextVars(const char* format, const TextVars& vars,
                           const std::vector<FormatArg>& args = {});

template <typename... Args>
std::string FormatGameText(const char* format, Args... args) {
    return FormatTextVars(format, TextVars{}, std::vector<FormatArg>{FormatArg(args)...});
}

// The text of a key (the string table's "not found" text when absent).
std::string KeyText(uint32_t key);
// The text of the member offset of a key family: the key with the offset
// added to its last character ("DPL0" + 3 is "DPL3").
std::string FamilyText(uint32_t first_key, int offset);

// The key of a fact group (the FACT file's entries are keyed like the
// string table's texts).
constexpr uint32_t FactKey(const char (&text)[5]) {
    return StringKey(text);
}
// The number of lines of a fact group and line index of it; an index
// outside the group gives "".
int FactCount(uint32_t key);
std::string FactLine(uint32_t key, int index);

// --- nations and players ---

constexpr int kNations = 9;  // nation types 0..8; 5 is the native nation
// A nation type 0..8 as it is; any other counts an anomaly and gives 0.
int CheckedNation(int nation);
// "SWN0", "NW40" and "NW50" + the nation: adjective, people, capital.
std::string NationAdjectiveText(int nation);
std::string NationNounText(int nation);
std::string NationCapitalText(int nation);
// The adjective of a player's nation; for the mother-country index (the
// player count) the local player's own.
std::string GetPlayerNationAdjective(int player);
// The name of an owner (players, the natives, the mother country's forces);
// "" for anything else.
std::string PlayerNameText(int owner);

}  // namespace vantor
