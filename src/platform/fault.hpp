// Fatal processor faults (SIGSEGV, SIGFPE, SIGILL, SIGBUS) delivered to a
// handler that runs on an alternate stack. Everything a handler may call from
// here is async-signal-safe.
#pragma once

#include <cstddef>
#include <cstdint>

namespace vantor::platform {

// The faulting state, as the kernel gave it.
struct FaultState {
    int signal;        // the signal number
    int code;          // si_code
    uint64_t address;  // the faulting data address, when the signal has one
    uint64_t trap;     // the processor's exception number (x86-64 trapno)
    uint64_t error;    // the processor's error code
    uint64_t rip, rsp, rbp, eflags;
    uint64_t rax, rbx, rcx, rdx, rsi, rdi;
    uint64_t r8, r9, r10, r11, r12, r13, r14, r15;
    uint16_t cs, ss, fs, gs;
};

using FaultHandler = void (*)(const FaultState& state);

// Installs handler for the four fault signals on an alternate stack.
// Returns 0, or -1 when the alternate stack could not be set up, -3 when a
// signal handler was refused.
int InstallFaultHandler(FaultHandler handler);

// Gives the four fault signals back to the system's default action.
void RestoreDefaultFaultHandling();

// Writes bytes to standard error (async-signal-safe).
void WriteErrorRaw(const char* data, size_t size);

// Copies size bytes of this process's memory at address into out without
// faulting; returns the count copied (0 when the range cannot be read).
size_t ReadOwnMemory(uint64_t address, void* out, size_t size);

// Ends the process at once with the status (async-signal-safe).
[[noreturn]] void ExitImmediately(int status);

}  // namespace vantor::platform
