/*
 * Turns a fatal processor fault into a text report on standard error and ends the process with
 * exit code 255. InstallCrashHandler locks g_crash and the program's code in memory, then
 * registers OnFault. On a fault, OnFault copies the state into g_crash, lets FormatCrashReport
 * fill g_crash.report through a ReportWriter, writes the text out and leaves through CrashExit.
 * The stack dump and the caller walk fetch memory through platform::ReadOwnMemory and go by the
 * byte count it returns, so a bad rsp or rbp shows up as question marks or a shorter list.
 */
#include "base/crash.hpp"

#include <atomic>

#include "base/memory.hpp"
#include "platform/process.hpp"

namespace vantor {

namespace {

// Exception numbers of the processor, as the report names them.
constexpr int kDivideError = 0;
constexpr int kOverflow = 4;
constexpr int kInvalidOpcode = 6;
constexpr int kGeneralProtection = 13;
constexpr int kPageFault = 14;
constexpr int kNonSpecific = 15;
constexpr int kCoprocessor = 16;

// Indexed by exception number, 0 to 16. The names carry their own trailing space because the
// report appends "exception(" directly; entry 15 has none and prints as
// "Non-specificexception(0F)".
constexpr const char* kExceptionNames[17] = {
    "Divide by zero ",
    "Single-step ",
    "Non-maskable interrupt ",
    "Breakpoint ",
    "Overflow ",
    "Bounds ",
    "Invalid opcode ",
    "Coprocessor unavailable ",
    "Double-fault ",
    "Coprocessor segment overrun ",
    "Invalid task state segment ",
    "Segment not present ",
    "Stack ",
    "General protection fault ",
    "Page fault ",
    "Non-specific",
    "Coprocessor ",
};

// Signal numbers and codes of the x86-64 Linux ABI (this file sees no system
// headers).
constexpr int kSigIll = 4;
constexpr int kSigBus = 7;
constexpr int kSigFpe = 8;
constexpr int kSigSegv = 11;
constexpr int kFpeIntDiv = 1;
constexpr int kFpeIntOvf = 2;
// The code Linux gives a signal the kernel raises without a more specific cause, as it does for a
// general protection fault.
constexpr int kSiKernel = 0x80;

constexpr int kStackDumpRows = 8;
constexpr int kMaxCallFrames = 32;
constexpr int kCallFramesPerLine = 4;
// A name such as "RAX=" and 16 digits take 20 characters, which leaves two spaces between
// registers.
constexpr int kRegisterColumn = 22;

// Everything the handler touches at fault time, kept together so that it
// can be made resident in one piece.
struct CrashData {
    // -1 means no report has begun. The first fault's fetch_add returns -1 and goes on; a later
    // one gets 0 or more and exits at once.
    std::atomic<int> in_report{-1};
    int argument = 0;
    platform::FaultState state{};
    // The longest report stays below 2 KB. The buffer is static so that the handler needs no such
    // space on the stack it runs on.
    char report[8192] = {};
};

CrashData g_crash;

CrashLockFunction g_lock_override = nullptr;
CrashLockFunction g_unlock_override = nullptr;

int Lock(const void* address, size_t length) {
    return g_lock_override != nullptr ? g_lock_override(address, length)
                                      : LockRegion(address, length);
}

int Unlock(const void* address, size_t length) {
    return g_unlock_override != nullptr ? g_unlock_override(address, length)
                                        : UnlockRegion(address, length);
}

// Bounded text writer: never writes past the buffer, always leaves room for
// the terminating zero, keeps track of the current line's start for column
// alignment.
class ReportWriter {
  public:
    // size is at least 1.
    ReportWriter(char* out, size_t size) : out_(out), capacity_(size - 1) {}

    // length_ goes on counting when the buffer is full and the character is dropped. Column relies
    // on this: if length_ stopped at capacity_, its padding loop would never reach the column and
    // would not end.
    void Char(char c) {
        if (length_ < capacity_) out_[length_] = c;
        ++length_;
    }
    void String(const char* text) {
        while (*text != '\0')
            Char(*text++);
    }
    // Prints exactly the given number of digits, highest first: zeros pad a short value and higher
    // bits are dropped. With 4 digits the shifts are 12, 8, 4 and 0, so 0x33 prints as 0033.
    void Hex(uint64_t value, int digits) {
        static constexpr char kDigits[] = "0123456789ABCDEF";
        for (int shift = (digits - 1) * 4; shift >= 0; shift -= 4) {
            Char(kDigits[(value >> shift) & 15]);
        }
    }
    void Hex2(uint64_t value) { Hex(value, 2); }
    void Hex4(uint64_t value) { Hex(value, 4); }
    void Hex8(uint64_t value) { Hex(value, 8); }
    void Hex16(uint64_t value) { Hex(value, 16); }
    void Column(size_t column) {
        while (length_ - line_start_ < column)
            Char(' ');
    }
    void EndLine() {
        Char('\n');
        line_start_ = length_;
    }
    // capacity_ is one less than the buffer size, so the terminator fits even after dropped
    // characters. The result counts what was stored, not what was offered.
    size_t Finish() {
        const size_t written = length_ < capacity_ ? length_ : capacity_;
        out_[written] = '\0';
        return written;
    }

  private:
    char* out_;
    size_t capacity_;
    size_t length_ = 0;
    size_t line_start_ = 0;
};

// One row of the stack dump: address, four 32-bit words, the bytes as text.
void DumpLine(ReportWriter& w, uint64_t address) {
    unsigned char bytes[16] = {};
    const size_t got = platform::ReadOwnMemory(address, bytes, sizeof bytes);
    w.Hex16(address);
    w.String(": ");
    for (size_t word = 0; word < 4; ++word) {
        // A word is shown only if all four of its bytes were read. With got = 6 the first word
        // prints, the other three become question marks, and the text column still shows six
        // characters.
        if (got >= (word + 1) * 4) {
            // Assembled lowest byte first, as the processor stores it: 48 65 6C 6C prints as
            // 6C6C6548.
            const uint32_t value = static_cast<uint32_t>(bytes[word * 4]) |
                                   static_cast<uint32_t>(bytes[word * 4 + 1]) << 8 |
                                   static_cast<uint32_t>(bytes[word * 4 + 2]) << 16 |
                                   static_cast<uint32_t>(bytes[word * 4 + 3]) << 24;
            w.Hex8(value);
        } else {
            w.String("????????");
        }
        w.Char(' ');
    }
    w.Char(' ');
    for (size_t i = 0; i < sizeof bytes; ++i) {
        if (i >= got) {
            w.Char('?');
        } else {
            const unsigned char c = bytes[i];
            w.Char(c < 32 || c > 126 ? '.' : static_cast<char>(c));
        }
    }
}

// The return addresses of the frame-pointer chain from rbp: each frame holds
// the caller's frame pointer at [fp] and the return address at [fp + 8].
void WalkCallFrames(ReportWriter& w, uint64_t rbp, const platform::AddressRange& code) {
    uint64_t frame = rbp;
    int count = 0;
    while (count < kMaxCallFrames) {
        if (frame == 0 || (frame & 7) != 0) break;
        uint64_t record[2] = {0, 0};
        // Half a record is useless, so a partial read ends the walk too.
        if (platform::ReadOwnMemory(frame, record, sizeof record) != sizeof record) break;
        const uint64_t next = record[0];
        const uint64_t return_address = record[1];
        if (return_address < code.start || return_address >= code.end) break;
        w.Hex16(return_address - code.start);
        w.String("  ");
        ++count;
        if (count % kCallFramesPerLine == 0) w.EndLine();
        // The stack grows downwards, so a caller's frame lies at a higher address. Stopping at a
        // link that does not rise keeps a damaged chain from looping; the current address is
        // already printed.
        if (next <= frame) break;
        frame = next;
    }
    // Ends a row left incomplete. After a multiple of four the loop has already done so, and with
    // no frames nothing is written.
    if (count % kCallFramesPerLine != 0) w.EndLine();
}

void OnFault(const platform::FaultState& state) {
    // A fault while a report is being written: no second report.
    if (g_crash.in_report.fetch_add(1) != -1) platform::ExitImmediately(255);
    g_crash.state = state;
    const size_t length = FormatCrashReport(g_crash.state, g_crash.report, sizeof g_crash.report);
    platform::WriteErrorRaw(g_crash.report, length);
    CrashExit();
}

}  // namespace

const char* CrashExceptionName(int exception) {
    if (exception < 0 || exception > 16) return kExceptionNames[kNonSpecific];
    return kExceptionNames[exception];
}

bool CrashHasErrorCode(int exception) {
    return exception == 8 || (exception >= 10 && exception <= 14);
}

// The signal selects the group, then the code and trap number refine it. For signals 11 and 7 a
// trap from 10 to 14 is taken as it is; otherwise the code decides. Signal 11 with code 0x80 gives
// 12 for trap 12 but 13 for trap 99.
int CrashExceptionNumber(const platform::FaultState& state) {
    // A signal sent by a process (kill, raise) stands for no processor
    // exception.
    if (state.code <= 0) return kNonSpecific;
    const bool memory_trap = state.trap >= 10 && state.trap <= 14;
    switch (state.signal) {
        case kSigFpe:
            if (state.code == kFpeIntDiv) return kDivideError;
            if (state.code == kFpeIntOvf) return kOverflow;
            return kCoprocessor;
        case kSigIll:
            return kInvalidOpcode;
        case kSigSegv:
            if (memory_trap) return static_cast<int>(state.trap);
            if (state.code == kSiKernel) return kGeneralProtection;
            return kPageFault;
        case kSigBus:
            if (memory_trap) return static_cast<int>(state.trap);
            return kGeneralProtection;
        default:
            return kNonSpecific;
    }
}

size_t FormatCrashReport(const platform::FaultState& state, char* out, size_t size) {
    if (out == nullptr || size == 0) return 0;
    const platform::AddressRange code = platform::ProgramCodeRange();
    const int exception = CrashExceptionNumber(state);
    ReportWriter w(out, size);

    // Row 3: where the fault happened, relative to the program's code.
    w.String("Unrelocated address: ");
    // The offset into the code does not depend on the load address, so it can be compared between
    // runs. The subtraction is unsigned and wraps if rip lies below code.start.
    w.Hex16(state.rip - code.start);
    w.String(" Relocation amount: ");
    w.Hex16(code.start);
    w.EndLine();

    // Row 4: the exception.
    w.String(CrashExceptionName(exception));
    w.String("exception(");
    w.Hex2(static_cast<uint64_t>(exception));
    w.String(") ");
    if (CrashHasErrorCode(exception)) {
        w.String("Error code: ");
        w.Hex4(state.error);
        w.Char(' ');
    }
    w.String("CS:RIP=");
    w.Hex4(state.cs);
    w.Char(':');
    w.Hex16(state.rip);
    w.EndLine();

    // Row 5: segment registers.
    w.String("CS=");
    w.Hex4(state.cs);
    w.Column(8);
    w.String("SS=");
    w.Hex4(state.ss);
    w.Column(16);
    w.String("FS=");
    w.Hex4(state.fs);
    w.Column(24);
    w.String("GS=");
    w.Hex4(state.gs);
    w.EndLine();

    // General registers, four to a row; the stack pointer with its segment.
    const struct {
        // Null marks the stack pointer, which is printed with its segment instead of a plain name.
        const char* name;
        uint64_t value;
    } registers[] = {
        {"RAX=", state.rax}, {"RBX=", state.rbx}, {"RCX=", state.rcx}, {"RDX=", state.rdx},
        {"RSI=", state.rsi}, {"RDI=", state.rdi}, {"RBP=", state.rbp}, {nullptr, state.rsp},
        {"R8=", state.r8},   {"R9=", state.r9},   {"R10=", state.r10}, {"R11=", state.r11},
        {"R12=", state.r12}, {"R13=", state.r13}, {"R14=", state.r14}, {"R15=", state.r15},
    };
    int slot = 0;
    for (const auto& reg : registers) {
        w.Column(static_cast<size_t>(slot) * kRegisterColumn);
        if (reg.name != nullptr) {
            w.String(reg.name);
        } else {
            w.String("SS:RSP=");
            w.Hex4(state.ss);
            w.Char(':');
        }
        w.Hex16(reg.value);
        // Sixteen entries fill four rows exactly, so no row is left open after the loop.
        if (++slot == 4) {
            w.EndLine();
            slot = 0;
        }
    }

    // The stack from the fault's stack pointer.
    w.String("Stack dump");
    w.EndLine();
    for (int row = 0; row < kStackDumpRows; ++row) {
        DumpLine(w, state.rsp + static_cast<uint64_t>(row) * 16);
        w.EndLine();
    }
    w.EndLine();

    // The chain of callers.
    w.String("Call frame (unrelocated addresses)");
    w.EndLine();
    WalkCallFrames(w, state.rbp, code);
    return w.Finish();
}

// The handler is registered last, so that OnFault cannot be entered before its data and code are
// resident. Each failure undoes the earlier locks in reverse order, and nothing stays locked after
// a negative result from a later step.
int InstallCrashHandler(int argument) {
    g_crash.argument = argument;
    const platform::AddressRange code = platform::ProgramCodeRange();
    const void* code_start = reinterpret_cast<const void*>(code.start);
    const size_t code_length = static_cast<size_t>(code.end - code.start);
    if (Lock(&g_crash, sizeof g_crash) != 0) return -1;
    if (Lock(code_start, code_length) != 0) {
        Unlock(&g_crash, sizeof g_crash);
        return -2;
    }
    if (platform::InstallFaultHandler(OnFault) != 0) {
        Unlock(code_start, code_length);
        Unlock(&g_crash, sizeof g_crash);
        return -3;
    }
    return 0;
}

void CrashExit() {
    // Done before exiting, so that a fault from here on gets the system's own treatment and does
    // not re-enter OnFault.
    platform::RestoreDefaultFaultHandling();
    platform::ExitImmediately(255);
}

void SetCrashLockingForTest(CrashLockFunction lock, CrashLockFunction unlock) {
    g_lock_override = lock;
    g_unlock_override = unlock;
}

void MarkCrashReportRunningForTest() {
    // With 0 stored, the next fault's fetch_add no longer returns -1, which is the same state a
    // running report leaves.
    g_crash.in_report.store(0);
}

}  // namespace vantor
