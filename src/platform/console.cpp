/*
 * Writes through C stdio and flushes after each call, so text reaches a pipe or file at once
 * although stdout is buffered there.
 */
#include "platform/console.hpp"

#include <cstdarg>
#include <cstdio>

namespace vantor::platform {

void ConsoleWrite(const char* text) {
    std::fputs(text, stdout);
    std::fflush(stdout);
}

void ConsolePrintf(const char* format, ...) {
    va_list args;
    va_start(args, format);
    std::vfprintf(stdout, format, args);
    va_end(args);
    std::fflush(stdout);
}

void ConsoleFlush() {
    std::fflush(stdout);
    std::fflush(stderr);
}

}  // namespace vantor::platform
