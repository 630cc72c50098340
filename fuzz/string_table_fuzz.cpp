// A string file comes from the data set: any bytes must load into the table
// without overrunning the window, the pool or the hash table, and every
// lookup afterwards must give a terminated text.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>

#include "base/string_table.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    vantor::StringTable table;
    table.LoadBytes(std::span<const uint8_t>(data, size));
    uint32_t keys[] = {vantor::StringKey("TOM1"), 0, 0};
    if (size >= 4) {
        keys[1] = static_cast<uint32_t>(data[0]) << 24 | static_cast<uint32_t>(data[1]) << 16 |
                  static_cast<uint32_t>(data[2]) << 8 | data[3];
        keys[2] = static_cast<uint32_t>(data[size - 4]) << 24 |
                  static_cast<uint32_t>(data[size - 3]) << 16 |
                  static_cast<uint32_t>(data[size - 2]) << 8 | data[size - 1];
    }
    volatile size_t total = 0;
    for (const uint32_t key : keys) {
        total = total + std::strlen(table.Get(key));
        char small[3];
        table.Copy(key, sizeof small, small);
        total = total + std::strlen(small);
    }
    table.Free();
    return 0;
}
