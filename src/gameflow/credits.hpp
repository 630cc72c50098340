// The credits: lines of "credEng.txt" or "credFor.txt" that rise over the
// screen, the headings ('*' first) in gold.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace vantor {

constexpr size_t kCreditsLimit = 5999;  // bytes read; more is cut (counted)
constexpr int kCreditsFirstY = 500;
constexpr int kCreditsLineStep = 25;

struct CreditLine {
    std::string text;  // the game's code page, the heading mark dropped
    bool heading = false;
    int y = 0;
};

// The lines of a credits file: a line ends at CR or LF, a CR LF or LF CR
// pair ending it once; an empty line only moves the next one down. At most
// kCreditsLimit bytes are read (more counts an anomaly).
std::vector<CreditLine> ParseCredits(const uint8_t* bytes, size_t size);
// The file the options choose: "credEng.txt" with the reserved
// EnhanceVideo value, else "credFor.txt".
const char* CreditsFileName();
// Rolls the credits over the screen; the number of lines, 0 when the file
// cannot be read (counted).
int ShowCredits();

}  // namespace vantor
