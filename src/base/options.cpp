// The eleven options and their file "vantor.cfg": one "key=value" line per
// option, read at start-up and written back at exit when a value changed.
#include "base/options.hpp"

#include <cstring>

#include "base/buffered_file.hpp"
#include "base/format.hpp"
#include "base/guard.hpp"
#include "media/sound/sound_options.hpp"

namespace vantor {

int32_t OptionsDirty = 0;

namespace {

struct OptionDef {
    const char* key;
    int32_t initial;
};

constexpr OptionDef kOptions[kOptionCount] = {
    {"DigiDeviceID", -1}, {"DigiPort", -1},       {"DigiIrq", -1},     {"DigiDma", -1},
    {"StereoReverse", 0}, {"Language", 0},        {"EnhanceVideo", 1}, {"Sound", 2},
    {"Animations", 1},    {"End Turn Prompt", 1}, {"Blood", 0},
};

// At most this much of the file is read.
constexpr size_t kConfigTextLimit = 1023;
int32_t g_values[kOptionCount] = {};
OptionFilter g_filter = nullptr;
int g_language = 0;

bool IsLineEnd(char c) {
    const signed char s = static_cast<signed char>(c);
    return s < 32 && s != '\t';
}

bool IsBlank(char c) {
    return c == ' ' || c == '\t';
}

int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

enum class Parsed { Ok, NoNumber, Overflow };

// Hexadecimal digits after the "0x" prefix, as the standard scanner takes
// them: blanks, an optional sign, an optional second prefix. Up to 32 bits
// of value, taken as a bit pattern.
Parsed ParseHex(const char* p, const char* end, int32_t& value) {
    while (p < end && IsBlank(*p))
        ++p;
    bool negative = false;
    if (p < end && (*p == '+' || *p == '-')) negative = *p++ == '-';
    if (end - p >= 3 && p[0] == '0' && (p[1] == 'x' || p[1] == 'X') && HexDigit(p[2]) >= 0) p += 2;
    if (p >= end || HexDigit(*p) < 0) return Parsed::NoNumber;
    uint64_t n = 0;
    for (; p < end && HexDigit(*p) >= 0; ++p) {
        n = n * 16 + static_cast<uint64_t>(HexDigit(*p));
        if (n > 0xFFFFFFFFull) return Parsed::Overflow;
    }
    uint32_t bits = static_cast<uint32_t>(n);
    if (negative) bits = 0u - bits;
    value = static_cast<int32_t>(bits);
    return Parsed::Ok;
}

// A decimal number that must fit 32 bits signed.
Parsed ParseDecimal(const char* p, const char* end, int32_t& value) {
    while (p < end && IsBlank(*p))
        ++p;
    bool negative = false;
    if (p < end && (*p == '+' || *p == '-')) negative = *p++ == '-';
    if (p >= end || *p < '0' || *p > '9') return Parsed::NoNumber;
    int64_t n = 0;
    const int64_t limit = negative ? 2147483648ll : 2147483647ll;
    for (; p < end && *p >= '0' && *p <= '9'; ++p) {
        n = n * 10 + (*p - '0');
        if (n > limit) return Parsed::Overflow;
    }
    value = static_cast<int32_t>(negative ? -n : n);
    return Parsed::Ok;
}

// The value of a line, which starts one character after the key: "0x" and
// hexadecimal, else decimal. False when it reads neither way or does not fit.
bool ParseValue(const char* p, const char* end, int32_t& value) {
    if (p >= end) return false;
    if (end - p >= 2 && p[0] == '0' && p[1] == 'x') {
        const Parsed hex = ParseHex(p + 2, end, value);
        if (hex == Parsed::Ok) return true;
        if (hex == Parsed::Overflow) return false;
    }
    return ParseDecimal(p, end, value) == Parsed::Ok;
}

void ApplyLine(const char* line, const char* end) {
    const size_t length = static_cast<size_t>(end - line);
    for (int index = 0; index < kOptionCount; ++index) {
        const char* key = kOptions[index].key;
        const size_t key_length = std::strlen(key);
        if (length < key_length || std::memcmp(line, key, key_length) != 0) continue;
        // The character after the key (normally '=') is skipped, whatever it is.
        int32_t value = 0;
        if (length > key_length && ParseValue(line + key_length + 1, end, value)) {
            SetOption(index, value);
        } else {
            CountAnomaly();
        }
        return;
    }
    CountAnomaly();  // no key
}

}  // namespace

int GetOption(int index) {
    if (index < 0 || index >= kOptionCount) {
        CountAnomaly();
        return 0;
    }
    return g_values[index];
}

int SetOption(int index, int value) {
    if (index < 0 || index >= kOptionCount) {
        CountAnomaly();
        return 0;
    }
    if (g_filter != nullptr) value = g_filter(index, value);
    if (value != g_values[index]) {
        g_values[index] = value;
        OptionsDirty = 1;
    }
    if (index == kOptSound) OnSoundOptionChanged();
    return value;
}

void SetOptionFilter(OptionFilter filter) {
    g_filter = filter;
}

int GetLanguage() {
    return g_language;
}

void ParseConfigText(const char* text, size_t length) {
    if (text == nullptr) length = 0;
    if (length > kConfigTextLimit) length = kConfigTextLimit;
    // The text ends at its first zero byte.
    const char* end = text == nullptr ? nullptr : text + strnlen(text, length);
    const char* p = text;
    while (p < end) {
        while (p < end && IsLineEnd(*p))
            ++p;
        if (p >= end) break;
        const char* line = p;
        while (p < end && !IsLineEnd(*p))
            ++p;
        ApplyLine(line, p);
    }
    // Values read from the file are not changes.
    OptionsDirty = 0;
    const int32_t language = g_values[kOptLanguage];
    g_language = (language == 1 || language == 2) ? language : 0;
    if (g_values[kOptEnhanceVideo] == kEnhanceVideoReserved) {
        g_language = 0;
    } else {
        g_values[kOptBlood] = 0;
    }
}

int ReadConfigFile() {
    const int file = FileOpen(kConfigFileName, kFileRead);
    if (file < 0) {
        CountAnomaly();
        OptionsDirty = 1;
        return 1;
    }
    int32_t length = FileLength(file);
    if (length < 0) length = 0;
    if (static_cast<size_t>(length) > kConfigTextLimit) {
        CountAnomaly();
        length = static_cast<int32_t>(kConfigTextLimit);
    }
    char text[kConfigTextLimit + 1];
    const int32_t got = length > 0 ? FileRead(file, text, length) : 0;
    FileClose(file);
    const size_t size = got > 0 ? static_cast<size_t>(got) : 0;
    text[size] = '\0';
    ParseConfigText(text, size);
    return 0;
}

int WriteConfigFile() {
    if (!OptionsDirty) return 0;
    const int file = FileOpen(kConfigFileName, kFileWrite);
    if (file < 0) {
        CountAnomaly();
        ReportFailedWrite(kConfigFileName);
        return 1;
    }
    for (int index = 0; index < kOptionCount; ++index) {
        char line[64];
        const int length = FormatText(line, sizeof line, "%s=%d%c%c", kOptions[index].key,
                                      int32_t{GetOption(index)}, int32_t{13}, int32_t{10});
        FileWrite(file, line, length);
    }
    // The file replaces the old one only when every line was written.
    if (FileClose(file) == 0) return 0;
    ReportFailedWrite(kConfigFileName);
    return 1;
}

void ResetOptions() {
    for (int index = 0; index < kOptionCount; ++index)
        g_values[index] = kOptions[index].initial;
    g_language = 0;
    OptionsDirty = 0;
}

int OptionsInit() {
    ResetOptions();
    return ReadConfigFile();
}

int OptionsShutdown() {
    return WriteConfigFile();
}

}  // namespace vantor
