/*
 * Answers questions about the running process through system calls and linker symbols, and keeps
 * no state of its own, so a caller of AllocLarge must remember the size for FreeLarge.
 */
#include "platform/process.hpp"

#include <sys/mman.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

#include "platform/console.hpp"

// Symbols the linker defines around the executable's sections.
extern "C" char __executable_start;
extern "C" char etext;
extern "C" char __data_start;
extern "C" char end;

namespace vantor::platform {

void ExitProcess(int status) {
    // _exit flushes nothing itself, so pending output has to go out first.
    ConsoleFlush();
    _exit(status);
}

const char* GetEnv(const char* name) {
    return std::getenv(name);
}

uint64_t FreeMemoryBytes() {
    const long pages = sysconf(_SC_AVPHYS_PAGES);
    const long page_size = sysconf(_SC_PAGESIZE);
    // sysconf gives -1 for a value it cannot tell, which the casts below would turn into a huge
    // unsigned number.
    if (pages <= 0 || page_size <= 0) return 0;
    return static_cast<uint64_t>(pages) * static_cast<uint64_t>(page_size);
}

void* AllocLarge(size_t size) {
    if (size == 0) return nullptr;
    void* block = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    return block == MAP_FAILED ? nullptr : block;
}

void FreeLarge(void* block, size_t size) {
    if (block != nullptr && size != 0) munmap(block, size);
}

AddressRange ProgramCodeRange() {
    return {reinterpret_cast<uint64_t>(&__executable_start), reinterpret_cast<uint64_t>(&etext)};
}

AddressRange ProgramDataRange() {
    return {reinterpret_cast<uint64_t>(&__data_start), reinterpret_cast<uint64_t>(&end)};
}

}  // namespace vantor::platform
