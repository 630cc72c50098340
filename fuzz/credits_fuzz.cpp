// The credits file is a data file anyone may replace: its lines must come
// out bounded, in order, whatever its bytes.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "gameflow/credits.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::vector<vantor::CreditLine> lines = vantor::ParseCredits(data, size);
    int y = vantor::kCreditsFirstY - vantor::kCreditsLineStep;
    for (const vantor::CreditLine& line : lines) {
        // A heading may be empty ("*" alone); any other line holds text.
        if ((!line.heading && line.text.empty()) || line.text.size() > vantor::kCreditsLimit)
            std::abort();
        if (line.y <= y) std::abort();
        y = line.y;
    }
    return 0;
}
