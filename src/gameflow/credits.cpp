/*
 * Turns a credits text file into lines of text that rise over the screen. ShowCredits picks the
 * file by option, reads it into a buffer, closes it and hands the bytes to ParseCredits, which
 * gives each line that has text a start height. Each parsed line then becomes a rising text
 * object, and later object updates move it after ShowCredits has returned.
 */
#include "gameflow/credits.hpp"

#include <algorithm>

#include "base/data_stream.hpp"
#include "base/guard.hpp"
#include "base/options.hpp"
#include "base/string_table.hpp"
#include "gameflow/constant_routines.hpp"
#include "gameflow/rising_text.hpp"

namespace vantor {
namespace {

constexpr uint8_t kHeadingColour = 224;
constexpr uint8_t kHeadingStyle = 12;
constexpr uint8_t kLineColour = 96;
constexpr uint8_t kLineStyle = 46;
constexpr int kCreditsCentreX = 320;

// Drops only the first '*', so a line of a lone '*' becomes a heading with empty text.
CreditLine MakeLine(const std::string& text, int y) {
    CreditLine line;
    line.y = y;
    line.heading = text.starts_with('*');
    // The text is in the string tables' code page: mapped as they are.
    for (size_t i = line.heading ? 1 : 0; i < text.size(); ++i)
        line.text.push_back(static_cast<char>(GameCodeOfLatin1(static_cast<uint8_t>(text[i]))));
    return line;
}

}  // namespace

std::vector<CreditLine> ParseCredits(const uint8_t* bytes, size_t size) {
    if (size > kCreditsLimit) {
        CountAnomaly();
        size = kCreditsLimit;
    }
    std::vector<CreditLine> lines;
    int y = kCreditsFirstY;
    std::string text;
    size_t i = 0;
    while (i < size) {
        const uint8_t c = bytes[i++];
        if (c != '\r' && c != '\n') {
            // A zero byte is dropped, since it would cut short the C string that ShowCredits
            // passes on.
            if (c != 0) text.push_back(static_cast<char>(c));
            // The last byte falls through, so a final line without a line end is kept.
            if (i < size) continue;
        } else if (i < size && (bytes[i] == '\r' || bytes[i] == '\n') && bytes[i] != c) {
            ++i;  // the other half of a CR LF or LF CR pair
        }
        if (!text.empty()) lines.push_back(MakeLine(text, y));
        text.clear();
        // Empty lines move the height too: "a", a gap and "b" land at 500 and 550.
        y += kCreditsLineStep;
    }
    return lines;
}

const char* CreditsFileName() {
    return GetOption(kOptEnhanceVideo) == kEnhanceVideoReserved ? "credEng.txt" : "credFor.txt";
}

int ShowCredits() {
    DataStream* stream = OpenStream(CreditsFileName(), "rb", DefaultStreamBuffer(), 1);
    if (stream == nullptr) {
        CountAnomaly();
        return 0;
    }
    const int32_t length = std::max<int32_t>(stream->length, 0);
    // One byte more than the limit shows whether the file is longer.
    std::vector<uint8_t> bytes(std::min<size_t>(static_cast<size_t>(length), kCreditsLimit + 1));
    // The buffer starts as zeros, so what a short read leaves unfilled is dropped by the parser.
    ReadStream(stream, bytes.data(), static_cast<int32_t>(bytes.size()), NoReadLabel());
    CloseStream(stream);
    const std::vector<CreditLine> lines = ParseCredits(bytes.data(), bytes.size());
    for (const CreditLine& line : lines) {
        RisingTextStyle style;
        style.colour = line.heading ? kHeadingColour : kLineColour;
        style.style = line.heading ? kHeadingStyle : kLineStyle;
        style.shift_step = 22;
        style.vanish_y = -20;
        NewRisingText(line.text.c_str(), kCreditsCentreX, line.y, style);
    }
    return static_cast<int>(lines.size());
}

}  // namespace vantor
