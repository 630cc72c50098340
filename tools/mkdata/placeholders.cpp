/*
 * Reads the percent-sign placeholders out of a text and compares or lists what it found.
 * ParsePlaceholders walks the text once from left to right and fills a list, which
 * SamePlaceholders and DescribePlaceholders then work on without seeing the text again. A list
 * must come from a call that returned true, because a failed parse leaves the placeholders read
 * before the fault in it.
 */
#include "mkdata/placeholders.hpp"

#include <algorithm>
#include <cstring>
#include <utility>

namespace vantor::mkdata {

namespace {

bool IsNameCharacter(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_';
}

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

}  // namespace

bool ParsePlaceholders(std::string_view text, std::vector<Placeholder>& out, std::string& error,
                       int first_column) {
    // Positions are taken from out.size(), so a list left over from an earlier call would shift
    // all of them.
    out.clear();
    size_t at = 0;
    while ((at = text.find('%', at)) != std::string_view::npos) {
        const size_t start = at++;
        // "%%" is skipped without using up a position: in "5%% of %d" the %d is still placeholder
        // 0.
        if (at < text.size() && text[at] == '%') {
            ++at;
            continue;
        }
        const std::string where =
            "placeholder at column " + std::to_string(static_cast<int>(start) + first_column);
        Placeholder placeholder;
        placeholder.position = static_cast<int>(out.size());
        if (at < text.size() && text[at] == '[') {
            const size_t close = text.find(']', at + 1);
            if (close == std::string_view::npos) {
                error = where + ": name without ']'";
                return false;
            }
            placeholder.name = std::string(text.substr(at + 1, close - at - 1));
            if (placeholder.name.empty() || placeholder.name.size() > kMaxPlaceholderName ||
                !std::all_of(placeholder.name.begin(), placeholder.name.end(), IsNameCharacter)) {
                error = where + ": the name must be 1 to 31 letters, digits or '_'";
                return false;
            }
            at = close + 1;
        }
        while (at < text.size() && std::strchr("-+ #0", text[at]) != nullptr)
            ++at;
        while (at < text.size() && IsDigit(text[at]))
            ++at;
        // A '.' with no digits after it is accepted, as in "%.s".
        if (at < text.size() && text[at] == '.') {
            ++at;
            while (at < text.size() && IsDigit(text[at]))
                ++at;
        }
        // One test covers "%*d" and "%.*d", since the scans above stop at the first character that
        // is not a digit.
        if (at < text.size() && text[at] == '*') {
            error = where + ": '*' takes an argument of its own and is not supported";
            return false;
        }
        // A second 'l' is not consumed, so "%lld" reaches the conversion check with 'l' and is
        // refused there.
        if (at < text.size() && text[at] == 'h') {
            ++at;
            if (at < text.size() && text[at] == 'h') ++at;
        } else if (at < text.size() && text[at] == 'l') {
            ++at;
        }
        // Catches a text that ends too early, such as "50%" or "%[n]", and keeps the read of
        // text[at] below in range.
        if (at >= text.size()) {
            error = where + ": no conversion (write \"%%\" for a percent sign)";
            return false;
        }
        const char conversion = text[at++];
        if (std::strchr("diuoxXcs", conversion) == nullptr) {
            error = where + ": conversion '" + std::string(1, conversion) +
                    "' is not one the game formats (d i u o x X c s; \"%%\" for a percent sign)";
            return false;
        }
        placeholder.conversion = conversion;
        out.push_back(std::move(placeholder));
        if (out.size() > static_cast<size_t>(kMaxPlaceholders)) {
            error = "more than " + std::to_string(kMaxPlaceholders) + " placeholders";
            return false;
        }
    }
    return true;
}

bool SamePlaceholders(const std::vector<Placeholder>& a, const std::vector<Placeholder>& b) {
    if (a.size() != b.size()) return false;
    // Sorting the named pairs makes their order irrelevant but still counts repeats, so a name
    // used twice must appear twice in both lists. Unnamed pairs keep their position: "%[a]s %d"
    // and "%d %[a]s" differ, because %d is at 1 in the first and at 0 in the second.
    auto split = [](const std::vector<Placeholder>& list) {
        std::vector<std::pair<std::string, char>> named;
        std::vector<std::pair<int, char>> unnamed;
        for (const Placeholder& p : list) {
            if (p.name.empty()) {
                unnamed.emplace_back(p.position, p.conversion);
            } else {
                named.emplace_back(p.name, p.conversion);
            }
        }
        std::sort(named.begin(), named.end());
        return std::make_pair(named, unnamed);
    };
    return split(a) == split(b);
}

std::string DescribePlaceholders(const std::vector<Placeholder>& list) {
    if (list.empty()) return "none";
    std::string text;
    for (const Placeholder& p : list) {
        if (!text.empty()) text += ' ';
        text += '%';
        // Flags, width, precision and length are not kept in Placeholder, so "%-5ld" is listed as
        // "%d".
        if (!p.name.empty()) text += "[" + p.name + "]";
        text += p.conversion;
    }
    return text;
}

}  // namespace vantor::mkdata
