// The program's formatted print into a bounded buffer, with named
// placeholders ("%[player]s") whose values come from variables the caller
// sets just before, or from the argument of that number ("%[1]d").
// Arguments are typed (32-bit integers and texts); formats mostly come from
// data files and are treated as outside input.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace vantor {

struct FormatArg {
    enum class Kind : uint8_t { Number, Text };
    FormatArg(int32_t value) : kind(Kind::Number), number(value) {}
    FormatArg(uint32_t value) : kind(Kind::Number), number(static_cast<int32_t>(value)) {}
    FormatArg(const char* value) : kind(Kind::Text), text(value) {}

    Kind kind;
    int32_t number = 0;
    const char* text = nullptr;
};

constexpr int kFormatVarCount = 20;
constexpr int kFormatVarNameLength = 31;
constexpr int kMaxFormatLength = 1999;

// One named variable; the text is the caller's and must stay valid until the
// next FormatText.
struct FormatVar {
    char name[kFormatVarNameLength + 1] = {};
    uint8_t type = 0;  // 0 integer, 1 text
    int32_t number = 0;
    const char* text = nullptr;
};

void SetFormatVarText(const char* name, const char* text);
void SetFormatVarNumber(const char* name, int32_t value);
const FormatVar* FindFormatVar(const char* name);
void StoreFormatVar(const FormatVar& record);
void ClearFormatVars();

// The next '%' at or after text that is not part of a "%%" pair; null when
// there is none.
const char* NextPlaceholder(const char* text);
// When placeholder ('%') is followed by "[name]" with fewer than 32
// characters in the brackets: copies the name into name (32 bytes), removes
// the brackets and the name from the text in place and returns 1; else 0.
int TakePlaceholderName(char* placeholder, char* name);

// Formats into out (at most out_size bytes, always terminated when out_size
// is not 0) and returns the number of characters written. A format of 2,000
// characters or more gives "NULLed". A conversion without an argument, or
// given one of the other type, prints nothing; a variable that is not set is
// the number 0 (an empty text for %s); "%n" is refused.
int FormatTextArgs(char* out, size_t out_size, const char* format, std::span<const FormatArg> args);

template <typename... Args>
int FormatText(char* out, size_t out_size, const char* format, Args... args) {
    if constexpr (sizeof...(Args) == 0) {
        return FormatTextArgs(out, out_size, format, {});
    } else {
        const FormatArg list[] = {FormatArg(args)...};
        return FormatTextArgs(out, out_size, format, list);
    }
}

}  // namespace vantor
