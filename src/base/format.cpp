// The formatter. Formats mostly come from the string tables, so they are
// outside input: every conversion is done here, bounded by the output
// buffer, and takes only the typed value of its own position.
//
// Placeholders are numbered in order; "%[name]" takes the value from a
// variable set just before, "%[3]" from argument 3, and an unnamed
// placeholder takes the argument of its own position among all
// placeholders. Every formatting clears the variables.
#include "base/format.hpp"

#include <cstring>

#include "base/guard.hpp"

namespace vantor {
namespace {

FormatVar g_vars[kFormatVarCount];
int g_var_count = 0;

// Widths and precisions beyond this are taken as this; the output buffer
// bounds what is written anyway.
constexpr int32_t kMaxFieldWidth = 100000;

// The value one placeholder formats.
struct Value {
    enum class Kind : uint8_t { Missing, Unset, Number, Text };
    Kind kind = Kind::Missing;
    int32_t number = 0;
    const char* text = nullptr;
};

Value FromArg(std::span<const FormatArg> args, size_t index) {
    Value value;
    if (index >= args.size()) return value;
    const FormatArg& arg = args[index];
    if (arg.kind == FormatArg::Kind::Text) {
        value.kind = Value::Kind::Text;
        value.text = arg.text;
    } else {
        value.kind = Value::Kind::Number;
        value.number = arg.number;
    }
    return value;
}

Value FromVariable(const char* name) {
    Value value;
    const FormatVar* var = FindFormatVar(name);
    if (var == nullptr) {
        value.kind = Value::Kind::Unset;
    } else if (var->type == 1) {
        value.kind = Value::Kind::Text;
        value.text = var->text;
    } else {
        value.kind = Value::Kind::Number;
        value.number = var->number;
    }
    return value;
}

// The output buffer: writes what fits, keeping room for the terminator.
class Output {
  public:
    Output(char* out, size_t size) : out_(out), size_(size), room_(size == 0 ? 0 : size - 1) {}
    bool Full() const { return used_ >= room_; }
    void Put(char c) {
        if (!Full()) out_[used_++] = c;
    }
    void Repeat(char c, int64_t count) {
        for (int64_t i = 0; i < count && !Full(); ++i)
            out_[used_++] = c;
    }
    void Text(const char* text, size_t length) {
        for (size_t i = 0; i < length && !Full(); ++i)
            out_[used_++] = text[i];
    }
    void Finish() {
        if (size_ != 0) out_[used_] = '\0';
    }
    size_t Used() const { return used_; }

  private:
    char* out_;
    size_t size_;
    size_t room_;
    size_t used_ = 0;
};

struct Spec {
    bool left = false;   // '-'
    bool plus = false;   // '+'
    bool space = false;  // ' '
    bool alt = false;    // '#'
    bool zero = false;   // '0'
    int32_t width = 0;
    int32_t precision = -1;  // -1: none given
    bool refused = false;    // '*' width or precision
    char conversion = '\0';
};

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

// Reads decimal digits, saturating at kMaxFieldWidth.
int32_t ReadNumber(const char*& p) {
    int32_t n = 0;
    while (IsDigit(*p)) {
        n = n * 10 + (*p - '0');
        if (n > kMaxFieldWidth) n = kMaxFieldWidth;
        ++p;
    }
    return n;
}

// Parses the conversion that starts after the '%'; p is left on the
// conversion character (or the terminator).
Spec ParseSpec(const char*& p) {
    Spec spec;
    for (;; ++p) {
        if (*p == '-') {
            spec.left = true;
        } else if (*p == '+') {
            spec.plus = true;
        } else if (*p == ' ') {
            spec.space = true;
        } else if (*p == '#') {
            spec.alt = true;
        } else if (*p == '0') {
            spec.zero = true;
        } else {
            break;
        }
    }
    if (*p == '*') {
        spec.refused = true;
        ++p;
    } else {
        spec.width = ReadNumber(p);
    }
    if (*p == '.') {
        ++p;
        if (*p == '*') {
            spec.refused = true;
            ++p;
        } else {
            spec.precision = ReadNumber(p);
        }
    }
    // Length modifiers are accepted and have no effect: every value is 32-bit.
    if (*p == 'h' || *p == 'l') {
        const char first = *p++;
        if (*p == first) ++p;
    } else if (*p == 'z' || *p == 'j' || *p == 't') {
        ++p;
    }
    spec.conversion = *p;
    return spec;
}

// Digits of value in base (10, 8 or 16) into digits (at most 11), most
// significant first; returns the count (0 for the value 0).
int Digits(uint32_t value, uint32_t base, bool upper, char* digits) {
    const char* set = upper ? "0123456789ABCDEF" : "0123456789abcdef";
    char reversed[12];
    int n = 0;
    while (value != 0) {
        reversed[n++] = set[value % base];
        value /= base;
    }
    for (int i = 0; i < n; ++i)
        digits[i] = reversed[n - 1 - i];
    return n;
}

void Pad(Output& out, const Spec& spec, int64_t length, char fill) {
    if (spec.width > length) out.Repeat(fill, spec.width - length);
}

void FormatInteger(Output& out, const Spec& spec, int32_t number) {
    const char c = spec.conversion;
    const bool is_signed = c == 'd' || c == 'i';
    const bool negative = is_signed && number < 0;
    uint32_t magnitude = static_cast<uint32_t>(number);
    if (negative) magnitude = 0u - magnitude;

    uint32_t base = 10;
    if (c == 'x' || c == 'X' || c == 'p') base = 16;
    if (c == 'o') base = 8;
    char digits[12];
    int count = Digits(magnitude, base, c == 'X' || c == 'p', digits);

    // The minimum number of digits: the precision, 1 by default (so that 0
    // prints as "0"), 8 for a pointer.
    int64_t minimum = spec.precision >= 0 ? spec.precision : 1;
    if (c == 'p' && spec.precision < 0) minimum = 8;
    if (c == 'o' && spec.alt && count >= minimum) minimum = count + 1;

    const char* prefix = "";
    if (negative) {
        prefix = "-";
    } else if (is_signed && spec.plus) {
        prefix = "+";
    } else if (is_signed && spec.space) {
        prefix = " ";
    } else if (spec.alt && magnitude != 0 && c == 'x') {
        prefix = "0x";
    } else if (spec.alt && magnitude != 0 && c == 'X') {
        prefix = "0X";
    }
    const int64_t prefix_length = static_cast<int64_t>(std::strlen(prefix));
    int64_t zeros = minimum > count ? minimum - count : 0;
    // The '0' flag pads with zeros after the sign, unless a precision is given.
    if (spec.zero && !spec.left && spec.precision < 0 &&
        spec.width > prefix_length + zeros + count) {
        zeros = spec.width - prefix_length - count;
    }
    const int64_t length = prefix_length + zeros + count;
    if (!spec.left) Pad(out, spec, length, ' ');
    out.Text(prefix, static_cast<size_t>(prefix_length));
    out.Repeat('0', zeros);
    out.Text(digits, static_cast<size_t>(count));
    if (spec.left) Pad(out, spec, length, ' ');
}

void FormatString(Output& out, const Spec& spec, const char* text) {
    if (text == nullptr) text = "";
    // The precision caps how much of the text is read.
    const size_t measured = spec.precision >= 0 ? strnlen(text, static_cast<size_t>(spec.precision))
                                                : std::strlen(text);
    const int64_t length = static_cast<int64_t>(measured);
    if (!spec.left) Pad(out, spec, length, ' ');
    out.Text(text, measured);
    if (spec.left) Pad(out, spec, length, ' ');
}

void FormatChar(Output& out, const Spec& spec, int32_t number) {
    const char c = static_cast<char>(static_cast<uint8_t>(number));
    // A zero character would end the text; it takes no room.
    const int64_t length = c == '\0' ? 0 : 1;
    if (!spec.left) Pad(out, spec, length, ' ');
    if (c != '\0') out.Put(c);
    if (spec.left) Pad(out, spec, length, ' ');
}

bool IsFloatConversion(char c) {
    return c == 'f' || c == 'F' || c == 'e' || c == 'E' || c == 'g' || c == 'G' || c == 'a' ||
           c == 'A';
}

// One conversion with its value; start is the '%', at the conversion
// character (or the terminator).
void FormatOne(Output& out, const char* start, const char* at, const Spec& spec,
               const Value& value) {
    const char c = spec.conversion;
    const bool number_conversion = c == 'd' || c == 'i' || c == 'u' || c == 'x' || c == 'X' ||
                                   c == 'o' || c == 'c' || c == 'p';
    if (c == '%') {
        out.Put('%');
        return;
    }
    if (c == 'n' || spec.refused) {
        // Writing through an argument and sizes taken from arguments are refused.
        CountAnomaly();
        return;
    }
    if (IsFloatConversion(c)) return;
    if (!number_conversion && c != 's') {
        // Not a conversion: the text stands as written, '%' and flags included.
        const char* end = *at != '\0' ? at + 1 : at;
        out.Text(start, static_cast<size_t>(end - start));
        return;
    }
    if (c == 's') {
        if (value.kind == Value::Kind::Text) {
            FormatString(out, spec, value.text);
        } else if (value.kind == Value::Kind::Unset) {
            FormatString(out, spec, "");
        }
        return;
    }
    int32_t number = 0;
    if (value.kind == Value::Kind::Number) {
        number = value.number;
    } else if (value.kind != Value::Kind::Unset) {
        return;  // no argument, or a text for a number
    }
    if (c == 'c') {
        FormatChar(out, spec, number);
    } else {
        FormatInteger(out, spec, number);
    }
}

}  // namespace

void ClearFormatVars() {
    for (FormatVar& var : g_vars)
        var = FormatVar{};
    g_var_count = 0;
}

const FormatVar* FindFormatVar(const char* name) {
    if (name == nullptr) return nullptr;
    for (int i = 0; i < g_var_count; ++i) {
        if (std::strncmp(g_vars[i].name, name, sizeof g_vars[i].name) == 0) return &g_vars[i];
    }
    return nullptr;
}

void StoreFormatVar(const FormatVar& record) {
    const FormatVar* found = FindFormatVar(record.name);
    if (found != nullptr) {
        g_vars[found - g_vars] = record;
        return;
    }
    if (g_var_count >= kFormatVarCount) {
        CountAnomaly();  // the table is full: the variable is dropped
        return;
    }
    g_vars[g_var_count++] = record;
}

namespace {
// A record named name; false when the name cannot be a placeholder's name.
bool MakeVar(const char* name, FormatVar& var) {
    if (name == nullptr || std::strlen(name) > static_cast<size_t>(kFormatVarNameLength)) {
        CountAnomaly();
        return false;
    }
    std::strncpy(var.name, name, sizeof var.name - 1);
    return true;
}
}  // namespace

void SetFormatVarText(const char* name, const char* text) {
    FormatVar var;
    if (!MakeVar(name, var)) return;
    var.type = 1;
    var.text = text;
    StoreFormatVar(var);
}

void SetFormatVarNumber(const char* name, int32_t value) {
    FormatVar var;
    if (!MakeVar(name, var)) return;
    var.type = 0;
    var.number = value;
    StoreFormatVar(var);
}

const char* NextPlaceholder(const char* text) {
    if (text == nullptr) return nullptr;
    for (const char* p = text; *p != '\0'; ++p) {
        if (*p != '%') continue;
        if (p[1] != '%') return p;
        ++p;  // a "%%" pair
    }
    return nullptr;
}

int TakePlaceholderName(char* placeholder, char* name) {
    if (placeholder == nullptr || name == nullptr || placeholder[0] != '%' ||
        placeholder[1] != '[') {
        return 0;
    }
    const char* open = placeholder + 1;
    const char* close = std::strchr(open + 1, ']');
    if (close == nullptr) return 0;
    const size_t length = static_cast<size_t>(close - open - 1);
    if (length > static_cast<size_t>(kFormatVarNameLength)) return 0;
    std::memcpy(name, open + 1, length);
    name[length] = '\0';
    // Cut "[name]" so that the '%' is followed by the rest of the conversion.
    const char* rest = close + 1;
    std::memmove(placeholder + 1, rest, std::strlen(rest) + 1);
    return 1;
}

int FormatTextArgs(char* out, size_t out_size, const char* format,
                   std::span<const FormatArg> args) {
    if (out == nullptr) out_size = 0;
    Output output(out, out_size);
    if (format == nullptr) {
        CountAnomaly();
        output.Finish();
        return 0;
    }
    if (strnlen(format, kMaxFormatLength + 1) > static_cast<size_t>(kMaxFormatLength)) {
        // Too long to format; the variables stay for the next call.
        output.Text("NULLed", 6);
        output.Finish();
        return static_cast<int>(output.Used());
    }
    char work[kMaxFormatLength + 1];
    std::strcpy(work, format);

    size_t k = 0;
    char* p = work;
    while (*p != '\0') {
        char* placeholder = const_cast<char*>(NextPlaceholder(p));
        // The text up to the placeholder, each "%%" printing one '%'.
        char* end = placeholder != nullptr ? placeholder : p + std::strlen(p);
        for (; p < end; ++p) {
            output.Put(*p);
            if (*p == '%') ++p;
        }
        if (placeholder == nullptr) break;

        char name[kFormatVarNameLength + 1];
        Value value;
        if (TakePlaceholderName(placeholder, name)) {
            if (IsDigit(name[0]) && name[1] == '\0') {
                value = FromArg(args, static_cast<size_t>(name[0] - '0'));
            } else {
                value = FromVariable(name);
            }
        } else {
            value = FromArg(args, k);
        }
        ++k;

        const char* cursor = placeholder + 1;
        const Spec spec = ParseSpec(cursor);
        FormatOne(output, placeholder, cursor, spec, value);
        p = placeholder + (cursor - placeholder) + (*cursor != '\0' ? 1 : 0);
    }
    output.Finish();
    ClearFormatVars();
    return static_cast<int>(output.Used());
}

}  // namespace vantor
