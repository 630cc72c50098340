// Placeholder formatter: only "%s", "%d" and "%%", each unnamed conversion
// taking the next argument. The full formatter (flags, widths, named and
// numbered placeholders) replaces this file with the string tables.
#include "base/format.hpp"

#include <cstdio>

namespace vantor {

int FormatTextArgs(char* out, size_t out_size, const char* format,
                   std::span<const FormatArg> args) {
    size_t used = 0;
    size_t next = 0;
    auto put = [&](char c) {
        if (used + 1 < out_size) out[used] = c;
        ++used;
    };
    for (const char* p = format; p && *p; ++p) {
        if (*p != '%') {
            put(*p);
            continue;
        }
        const char conversion = p[1];
        if (conversion == '\0') break;
        ++p;
        if (conversion == '%') {
            put('%');
            continue;
        }
        const FormatArg* arg = next < args.size() ? &args[next] : nullptr;
        ++next;
        if (conversion == 's') {
            const char* text = arg && arg->kind == FormatArg::Kind::Text ? arg->text : nullptr;
            for (const char* t = text ? text : "(null)"; *t; ++t)
                put(*t);
        } else if (conversion == 'd') {
            char digits[16];
            std::snprintf(digits, sizeof digits, "%d",
                          arg && arg->kind == FormatArg::Kind::Number ? arg->number : 0);
            for (const char* t = digits; *t; ++t)
                put(*t);
        }
    }
    if (out_size != 0) out[used < out_size ? used : out_size - 1] = '\0';
    return static_cast<int>(used);
}

}  // namespace vantor
