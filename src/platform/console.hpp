// Text console while no window exists: the start-up walk's progress lines,
// the banner and fatal-error messages go to standard output.
#pragma once

namespace vantor::platform {

// Writes text to standard output and flushes it, so console lines and a
// following exit or crash report never come out of order.
void ConsoleWrite(const char* text);

// printf-style output for formats written in the program itself (never for
// formats read from files).
void ConsolePrintf(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Flushes anything buffered on standard output and standard error.
void ConsoleFlush();

}  // namespace vantor::platform
