// The crash handler: when installed, it takes over the fatal processor
// faults, writes a report of the faulting state (exception, registers, stack
// bytes, the chain of return addresses relative to the program's load
// address) to standard error and ends the program with exit code 255,
// without running the stop routines. No start-up row installs it.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/fault.hpp"

namespace vantor {

// 0 on success; -1 when the handler's data could not be made resident, -2
// for its code, -3 when a fault handler was refused. The argument is kept
// and not used.
int InstallCrashHandler(int argument);

// Restores the system's fault handling and ends the program with 255.
[[noreturn]] void CrashExit();

// The name of an exception number ("Non-specific" above 16).
const char* CrashExceptionName(int exception);
// The exception number a fault stands for.
int CrashExceptionNumber(const platform::FaultState& state);
// Whether the exception carries an error code (8, 10, 11, 12, 13, 14).
bool CrashHasErrorCode(int exception);

// Formats the whole report of a fault into out (at most size bytes, always
// terminated) and returns its length. Async-signal-safe; also used by tests.
size_t FormatCrashReport(const platform::FaultState& state, char* out, size_t size);

// For tests: replace the memory-locking calls InstallCrashHandler makes
// (null restores LockRegion and UnlockRegion).
using CrashLockFunction = int (*)(const void* address, size_t length);
void SetCrashLockingForTest(CrashLockFunction lock, CrashLockFunction unlock);
// For tests: behave as if a report were already being written, so that the
// next fault ends the program without a report.
void MarkCrashReportRunningForTest();

}  // namespace vantor
