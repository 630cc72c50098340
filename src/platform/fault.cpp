#include "platform/fault.hpp"

#include <fcntl.h>
#include <signal.h>
#include <sys/uio.h>
#include <ucontext.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>

// Set in uc_flags when the kernel saved the stack segment in the context.
#ifndef UC_SIGCONTEXT_SS
#define UC_SIGCONTEXT_SS 0x2
#endif

namespace vantor::platform {

namespace {

constexpr int kFaultSignals[] = {SIGSEGV, SIGFPE, SIGILL, SIGBUS};

// The stack the handler runs on, so that a fault caused by running out of
// stack can still be reported. Static: nothing is allocated at fault time.
constexpr size_t kAlternateStackSize = 128 * 1024;
alignas(64) unsigned char g_alternate_stack[kAlternateStackSize];

std::atomic<FaultHandler> g_handler{nullptr};

// A pipe used to probe memory when process_vm_readv is not permitted (some
// sandboxes filter it): write(2) from an unreadable address fails with
// EFAULT instead of faulting.
int g_probe_pipe[2] = {-1, -1};

uint16_t CurrentStackSegment() {
    uint16_t ss = 0;
    __asm__ volatile("mov %%ss, %0" : "=r"(ss));
    return ss;
}

void OnFaultSignal(int signal, siginfo_t* info, void* context) {
    FaultState state{};
    state.signal = signal;
    if (info != nullptr) {
        state.code = info->si_code;
        state.address = reinterpret_cast<uint64_t>(info->si_addr);
    }
    const auto* uc = static_cast<const ucontext_t*>(context);
    if (uc != nullptr) {
        const greg_t* g = uc->uc_mcontext.gregs;
        state.trap = static_cast<uint64_t>(g[REG_TRAPNO]);
        state.error = static_cast<uint64_t>(g[REG_ERR]);
        state.rip = static_cast<uint64_t>(g[REG_RIP]);
        state.rsp = static_cast<uint64_t>(g[REG_RSP]);
        state.rbp = static_cast<uint64_t>(g[REG_RBP]);
        state.eflags = static_cast<uint64_t>(g[REG_EFL]);
        state.rax = static_cast<uint64_t>(g[REG_RAX]);
        state.rbx = static_cast<uint64_t>(g[REG_RBX]);
        state.rcx = static_cast<uint64_t>(g[REG_RCX]);
        state.rdx = static_cast<uint64_t>(g[REG_RDX]);
        state.rsi = static_cast<uint64_t>(g[REG_RSI]);
        state.rdi = static_cast<uint64_t>(g[REG_RDI]);
        state.r8 = static_cast<uint64_t>(g[REG_R8]);
        state.r9 = static_cast<uint64_t>(g[REG_R9]);
        state.r10 = static_cast<uint64_t>(g[REG_R10]);
        state.r11 = static_cast<uint64_t>(g[REG_R11]);
        state.r12 = static_cast<uint64_t>(g[REG_R12]);
        state.r13 = static_cast<uint64_t>(g[REG_R13]);
        state.r14 = static_cast<uint64_t>(g[REG_R14]);
        state.r15 = static_cast<uint64_t>(g[REG_R15]);
        // CSGSFS packs cs, gs, fs and (on kernels that save it) ss, 16 bits
        // each from the low end.
        const auto segments = static_cast<uint64_t>(g[REG_CSGSFS]);
        state.cs = static_cast<uint16_t>(segments);
        state.gs = static_cast<uint16_t>(segments >> 16);
        state.fs = static_cast<uint16_t>(segments >> 32);
        state.ss = (uc->uc_flags & UC_SIGCONTEXT_SS) != 0 ? static_cast<uint16_t>(segments >> 48)
                                                          : CurrentStackSegment();
    }

    const FaultHandler handler = g_handler.load();
    if (handler != nullptr) handler(state);

    // The handler came back (or there is none): let the system's default
    // action end the process. A fault from an instruction happens again on
    // return; a signal sent by another process is raised once more and
    // delivered when this handler returns.
    RestoreDefaultFaultHandling();
    if (info == nullptr || info->si_code <= 0) raise(signal);
}

size_t ReadThroughPipe(uint64_t address, unsigned char* out, size_t size) {
    if (g_probe_pipe[0] < 0) {
        int fds[2];
        if (pipe2(fds, O_NONBLOCK | O_CLOEXEC) != 0) return 0;
        g_probe_pipe[0] = fds[0];
        g_probe_pipe[1] = fds[1];
    }
    size_t done = 0;
    while (done < size) {
        size_t chunk = size - done;
        if (chunk > 4096) chunk = 4096;
        const ssize_t written =
            write(g_probe_pipe[1], reinterpret_cast<const void*>(address + done), chunk);
        if (written <= 0) break;
        ssize_t got = 0;
        while (got < written) {
            const ssize_t n =
                read(g_probe_pipe[0], out + done + got, static_cast<size_t>(written - got));
            if (n <= 0) break;
            got += n;
        }
        done += static_cast<size_t>(got);
        if (got != written || static_cast<size_t>(written) != chunk) break;
    }
    return done;
}

}  // namespace

int InstallFaultHandler(FaultHandler handler) {
    stack_t stack{};
    stack.ss_sp = g_alternate_stack;
    stack.ss_size = sizeof g_alternate_stack;
    stack.ss_flags = 0;
    if (sigaltstack(&stack, nullptr) != 0) return -1;

    g_handler.store(handler);
    for (const int signal : kFaultSignals) {
        struct sigaction action {};
        action.sa_sigaction = OnFaultSignal;
        // SA_NODEFER keeps the fault signals deliverable while the handler
        // runs: a fault inside the report reaches the handler again (which
        // ends the process) instead of the kernel killing it outright.
        action.sa_flags = SA_SIGINFO | SA_ONSTACK | SA_NODEFER;
        sigemptyset(&action.sa_mask);
        if (sigaction(signal, &action, nullptr) != 0) {
            RestoreDefaultFaultHandling();
            return -3;
        }
    }
    return 0;
}

void RestoreDefaultFaultHandling() {
    for (const int signal : kFaultSignals) {
        struct sigaction action {};
        action.sa_handler = SIG_DFL;
        sigemptyset(&action.sa_mask);
        sigaction(signal, &action, nullptr);
    }
}

void WriteErrorRaw(const char* data, size_t size) {
    while (size > 0) {
        const ssize_t n = write(STDERR_FILENO, data, size);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return;
        data += n;
        size -= static_cast<size_t>(n);
    }
}

size_t ReadOwnMemory(uint64_t address, void* out, size_t size) {
    if (size == 0 || out == nullptr) return 0;
    if (address + size < address) return 0;  // the range wraps around
    const int saved_errno = errno;
    struct iovec local {
        out, size
    };
    struct iovec remote {
        reinterpret_cast<void*>(address), size
    };
    const ssize_t n = process_vm_readv(getpid(), &local, 1, &remote, 1, 0);
    size_t result = 0;
    if (n > 0) {
        result = static_cast<size_t>(n);
    } else if (n < 0 && (errno == ENOSYS || errno == EPERM)) {
        result = ReadThroughPipe(address, static_cast<unsigned char*>(out), size);
    }
    errno = saved_errno;
    return result;
}

void ExitImmediately(int status) {
    _exit(status);
}

}  // namespace vantor::platform
