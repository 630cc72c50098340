// Process-level services: ending the process, the environment, and the
// program's own memory facts.
#pragma once

#include <cstddef>
#include <cstdint>

namespace vantor::platform {

// Flushes the console and ends the process at once with the given status
// (no static destructors run). The system keeps only the low 8 bits.
[[noreturn]] void ExitProcess(int status);

// The value of an environment variable, or null when it is not set.
const char* GetEnv(const char* name);

// Memory the system can still hand out, in bytes (available physical memory).
uint64_t FreeMemoryBytes();

// Large, zero-filled blocks straight from the system (page-mapped), for
// blocks too big for the ordinary heap. Null when the system refuses.
void* AllocLarge(size_t size);
void FreeLarge(void* block, size_t size);

// Address ranges of the program's code and of its static data.
struct AddressRange {
    uint64_t start;
    uint64_t end;  // exclusive
};
AddressRange ProgramCodeRange();
AddressRange ProgramDataRange();

}  // namespace vantor::platform
