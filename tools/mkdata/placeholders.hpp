// The placeholders of a text the game formats. A placeholder is '%', an
// optional name in brackets ("%[player]s", "%[1]d"), flags, width,
// precision, an optional 'h', "hh" or 'l', and one of the conversions
// d i u o x X c s; "%%" is a percent sign. An unnamed placeholder takes the
// argument numbered by its own position among all placeholders of the text,
// so a translation must keep each unnamed one in its place, while named
// ones may move.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace vantor::mkdata {

constexpr int kMaxPlaceholders = 20;
constexpr size_t kMaxPlaceholderName = 31;

struct Placeholder {
    int position = 0;  // among all placeholders of the text, from 0
    std::string name;  // empty when unnamed
    char conversion = 0;

    bool operator==(const Placeholder&) const = default;
};

// The placeholders of text; false with a message for a placeholder the game
// cannot format (no conversion, '*' widths, "%n", floating point, a name
// that is empty, too long or not closed, more than 20 placeholders). The
// message counts columns from first_column.
bool ParsePlaceholders(std::string_view text, std::vector<Placeholder>& out, std::string& error,
                       int first_column = 1);

// Same named placeholders (name and conversion, in any order) and the same
// unnamed ones at the same positions.
bool SamePlaceholders(const std::vector<Placeholder>& a, const std::vector<Placeholder>& b);

// "%[player]s %d" style listing for messages; "none" when empty.
std::string DescribePlaceholders(const std::vector<Placeholder>& list);

}  // namespace vantor::mkdata
