// A FACT file comes from the data set: any bytes must index without
// overrunning the window or the offset arrays, and reading back any line of
// any entry found (and lines that do not exist) must stay inside the bytes
// and the line buffer.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>

#include "base/string_table.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    vantor::LoadFactBytes(std::span<const uint8_t>(data, size));
    volatile size_t total = 0;
    char buffer[vantor::kFactLineSize];
    // Every place that could open an entry names a key to try.
    for (size_t at = 0; at + 6 <= size; ++at) {
        if (data[at] != '~' || data[at + 1] != '~') continue;
        const uint32_t key = static_cast<uint32_t>(data[at + 2]) << 24 |
                             static_cast<uint32_t>(data[at + 3]) << 16 |
                             static_cast<uint32_t>(data[at + 4]) << 8 | data[at + 5];
        const int count = vantor::GetFactLineCount(key);
        for (int index = -1; index <= count; ++index) {
            if (vantor::GetFactLine(buffer, key, index) == 1) total = total + std::strlen(buffer);
        }
        for (const vantor::FactEntry* entry = vantor::FindFactEntry(key); entry != nullptr;
             entry = entry->next) {
            total = total + static_cast<size_t>(entry->line_count);
        }
    }
    vantor::FreeFacts();
    return 0;
}
