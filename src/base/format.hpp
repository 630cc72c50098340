// The program's formatted print into a bounded buffer. Arguments are typed
// (32-bit integers and texts); formats mostly come from data files and are
// treated as outside input.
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

// Formats into out (at most out_size bytes, always terminated when out_size
// is not 0) and returns the number of characters written.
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
