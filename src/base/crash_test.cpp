/*
 * Checks the crash handler in two ways. The death tests install it in a child process, raise a
 * real fault there and match the child's exit code and standard error. The other tests call the
 * functions directly, mostly with a FaultState filled by hand, so no fault occurs. Report and
 * Lines turn a formatted state into rows that the tests address by index: 0 to 2 are the header, 3
 * to 6 the registers, 7 to 15 the stack dump with its title, 16 is blank, 17 is the call frame
 * title and 18 onwards hold the addresses.
 */
#include "base/crash.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/process.hpp"

namespace vantor {
namespace {

using ::testing::AllOf;
using ::testing::ContainsRegex;
using ::testing::HasSubstr;
using ::testing::Not;

// Must match the report's own format: upper case, padded with zeros to 16 digits.
std::string Hex16(uint64_t value) {
    char text[32];
    std::snprintf(text, sizeof text, "%016llX", static_cast<unsigned long long>(value));
    return text;
}

// Keeps empty lines, which the row indexes depend on, but adds none after a final newline:
// "a\n\nb\n" gives "a", "" and "b".
std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        lines.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return lines;
}

std::string Report(const platform::FaultState& state) {
    static char buffer[8192];
    const size_t length = FormatCrashReport(state, buffer, sizeof buffer);
    // The returned length must agree with the position of the terminator.
    EXPECT_EQ(length, std::strlen(buffer));
    return std::string(buffer, length);
}

// A regex for a 16-digit address below the size of the program's code.
std::string SmallAddressPattern() {
    const platform::AddressRange code = platform::ProgramCodeRange();
    uint64_t size = code.end - code.start;
    int digits = 0;
    // Counts the hex digits of the code size. A size of 0x2F400 has 5, so the pattern asks for 11
    // zeros and then any 5 digits. It bounds the number of digits, not the exact value.
    while (size > 0) {
        ++digits;
        size >>= 4;
    }
    return "0{" + std::to_string(16 - digits) + "}[0-9A-F]{" + std::to_string(digits) + "}";
}

// ---- Faults for the death tests --------------------------------------------

volatile uintptr_t g_unmapped_address = 0x10;
// On x86-64 the top bits of an address must all be equal. Here bit 63 is set and the bits below it
// are clear, so the access raises a general protection fault and not a page fault.
volatile uintptr_t g_non_canonical_address = 0x8000000000000000ull;
// Volatile, like the addresses above, so the compiler must load the values at run time and cannot
// act on a division by zero it could foresee.
volatile int g_dividend = 7;
volatile int g_divisor = 0;

__attribute__((noinline)) void WriteUnmapped() {
    *reinterpret_cast<volatile int*>(g_unmapped_address) = 1;
}

__attribute__((noinline)) void WriteNonCanonical() {
    *reinterpret_cast<volatile int*>(g_non_canonical_address) = 1;
}

// The division goes through the processor's divide instruction itself, so no
// compiler check stands in the way of the fault.
__attribute__((noinline)) void DivideByZero() {
    // cltd extends the dividend from eax into edx because idivl divides the pair edx:eax; this is
    // why rdx is listed as overwritten. With a divisor of 0 the fault comes before the quotient is
    // stored.
    int quotient = g_dividend;
    const int divisor = g_divisor;
    __asm__ volatile("cltd\n\tidivl %1" : "+a"(quotient) : "r"(divisor) : "rdx", "cc");
    g_dividend = quotient;
}

__attribute__((noinline)) void ExecuteTrap() {
    // On x86-64 this becomes the ud2 instruction, which raises the invalid opcode exception.
    __builtin_trap();
}

// The volatile array makes every level really use 4 KB of stack, and adding frame[0] after the
// call keeps the compiler from turning the recursion into a loop.
__attribute__((noinline)) int Recurse(int depth) {
    volatile char frame[4096];
    frame[0] = static_cast<char>(depth);
    if (depth > 65536) return frame[0];  // 256 MB: far past any usual stack limit
    return Recurse(depth + 1) + frame[0];
}

// The stack is used up when this fault arrives, so a report can appear only if the handler runs on
// a separate stack.
__attribute__((noinline)) void OverflowStack() {
    g_dividend = Recurse(0);
}

// Its text in the child's output would show that the normal exit path had run.
void ReportStopRoutine() {
    std::fputs("stop routine ran\n", stderr);
}

// Runs in the child. The codes 3 and 4 differ from the expected 255, so a refused installation and
// a fault that did not end the program can be told apart. _Exit skips the stop routine as well, so
// neither path prints its text.
void InstallAndFault(void (*fault)()) {
    std::atexit(ReportStopRoutine);
    if (InstallCrashHandler(0) != 0) std::_Exit(3);
    fault();
    std::_Exit(4);  // not reached
}

struct FaultCase {
    const char* name;
    void (*fault)();
    const char* row4;  // regex for the exception row
};

TEST(CrashHandlerDeathTest, FaultsAreReportedAndEndTheProgramWith255) {
    // In this style the child starts the test program afresh and runs this test up to the death
    // statement.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const FaultCase cases[] = {
        {"page fault", WriteUnmapped,
         "\nPage fault exception\\(0E\\) Error code: [0-9A-F]{4} "
         "CS:RIP=[0-9A-F]{4}:[0-9A-F]{16}\n"},
        {"divide", DivideByZero,
         "\nDivide by zero exception\\(00\\) CS:RIP=[0-9A-F]{4}:[0-9A-F]{16}\n"},
        {"trap", ExecuteTrap, "\nInvalid opcode exception\\(06\\) CS:RIP="},
        {"protection", WriteNonCanonical,
         "\nGeneral protection fault exception\\(0D\\) Error code: [0-9A-F]{4} CS:RIP="},
        {"stack overflow", OverflowStack, "\nPage fault exception\\(0E\\) Error code: "},
    };
    // Depends on the size of the code, not on where it is loaded, so the pattern also holds for a
    // child with a different load address. For the same reason the relocation amount is matched
    // only by its form.
    const std::string small = SmallAddressPattern();
    for (const FaultCase& c : cases) {
        SCOPED_TRACE(c.name);
        // The call frame pattern demands at least one address inside the code, so rbp has to hold
        // a valid frame pointer at the moment of each fault.
        EXPECT_EXIT(
            InstallAndFault(c.fault), ::testing::ExitedWithCode(255),
            AllOf(ContainsRegex("(^|\n)Unrelocated address: " + small +
                                " Relocation amount: [0-9A-F]{16}\n"),
                  ContainsRegex(c.row4),
                  ContainsRegex("\nCS=[0-9A-F]{4} SS=[0-9A-F]{4} FS=[0-9A-F]{4} "
                                "GS=[0-9A-F]{4}\nRAX="),
                  ContainsRegex("\nStack dump\n[0-9A-F]{16}: [0-9A-F?]{8} "),
                  ContainsRegex("\nCall frame \\(unrelocated addresses\\)\n" + small + "  "),
                  Not(HasSubstr("stop routine ran"))));
    }
}

TEST(CrashHandlerDeathTest, FaultDuringReportEndsWithoutSecondReport) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The mark is set in the child only, so later tests in this process are not affected.
    // "exception(" is part of every complete report, so its absence shows that none was written.
    EXPECT_EXIT(
        {
            if (InstallCrashHandler(0) != 0) std::_Exit(3);
            MarkCrashReportRunningForTest();
            WriteUnmapped();
            std::_Exit(4);
        },
        ::testing::ExitedWithCode(255), Not(HasSubstr("exception(")));
}

TEST(CrashHandlerDeathTest, CrashExitEndsWith255WithoutStopRoutines) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // No handler is installed here: CrashExit has to work by itself.
    EXPECT_EXIT(
        {
            std::atexit(ReportStopRoutine);
            CrashExit();
        },
        ::testing::ExitedWithCode(255), Not(HasSubstr("stop routine ran")));
}

// ---- Installation ----------------------------------------------------------

std::vector<const void*> g_locked;
std::vector<const void*> g_unlocked;
// The number of lock calls that still succeed before one fails.
int g_lock_calls_before_failure = 0;

int FailingLock(const void* address, size_t) {
    // The count is compared before it goes down. Starting at 1, the first call succeeds and is
    // recorded, and the second finds 0 and fails.
    if (g_lock_calls_before_failure-- == 0) return 1;
    g_locked.push_back(address);
    return 0;
}

int RecordingUnlock(const void* address, size_t) {
    g_unlocked.push_back(address);
    return 0;
}

// Both cases fail before the fault handler is registered, so the test process keeps its own fault
// handling.
TEST(CrashHandlerTest, InstallReportsLockFailures) {
    struct Case {
        int successful_locks;
        int result;
        size_t unlocks;
    };
    // In the first case locking the data fails and there is nothing to undo. In the second the
    // data is locked, the code is not, and the data must be released.
    for (const Case& c : {Case{0, -1, 0}, Case{1, -2, 1}}) {
        g_locked.clear();
        g_unlocked.clear();
        g_lock_calls_before_failure = c.successful_locks;
        SetCrashLockingForTest(FailingLock, RecordingUnlock);
        EXPECT_EQ(InstallCrashHandler(7), c.result);
        // Restored before the ASSERT below, which leaves the test on failure and would otherwise
        // leave the replacements in place for later tests.
        SetCrashLockingForTest(nullptr, nullptr);
        ASSERT_EQ(g_unlocked.size(), c.unlocks);
        // The data locked first is what is unlocked again.
        if (c.unlocks == 1) {
            EXPECT_EQ(g_unlocked[0], g_locked[0]);
        }
    }
}

// ---- Exception numbers and names -------------------------------------------

TEST(CrashHandlerTest, SignalsMapToExceptionNumbers) {
    struct Case {
        int signal, code;
        uint64_t trap;
        int exception;
    };
    // The trap number counts only for signals 11 and 7 and only from 10 to 14. The row with code 0
    // and trap 14 shows that the check for a sent signal comes before it.
    const Case cases[] = {
        {8, 1, 0, 0},                            // integer divide
        {8, 2, 4, 4},                            // integer overflow
        {8, 3, 19, 16},                          // floating point
        {4, 2, 6, 6},                            // illegal instruction
        {11, 1, 14, 14},                         // unmapped page
        {11, 2, 14, 14},                         // protected page
        {11, 0x80, 13, 13}, {11, 0x80, 99, 13},  // implausible trap number: the signal code decides
        {11, 1, 99, 14},    {11, 0x80, 12, 12},  // stack segment
        {7, 2, 0, 13},                           // bus error without a usable trap number
        {7, 2, 14, 14},     {11, 0, 14, 15},     // sent by a process, not raised by the processor
        {5, 1, 1, 15},                           // not a fault signal
    };
    for (const Case& c : cases) {
        platform::FaultState state{};
        state.signal = c.signal;
        state.code = c.code;
        state.trap = c.trap;
        EXPECT_EQ(CrashExceptionNumber(state), c.exception)
            << "signal " << c.signal << " code " << c.code << " trap " << c.trap;
    }
}

TEST(CrashHandlerTest, NamesAndErrorCodes) {
    EXPECT_STREQ(CrashExceptionName(0), "Divide by zero ");
    EXPECT_STREQ(CrashExceptionName(14), "Page fault ");
    EXPECT_STREQ(CrashExceptionName(16), "Coprocessor ");
    EXPECT_STREQ(CrashExceptionName(17), "Non-specific");
    EXPECT_STREQ(CrashExceptionName(255), "Non-specific");
    EXPECT_STREQ(CrashExceptionName(-1), "Non-specific");
    // Position i stands for exception i, so the ones belong at 8 and at 10 to 14, and a mismatch
    // shows which number is wrong.
    std::string with_code;
    for (int i = 0; i <= 16; ++i)
        with_code += CrashHasErrorCode(i) ? '1' : '0';
    EXPECT_EQ(with_code, "00000000101111100");
}

// ---- The report's text -----------------------------------------------------

platform::FaultState PageFaultState() {
    const platform::AddressRange code = platform::ProgramCodeRange();
    platform::FaultState state{};
    state.signal = 11;
    state.code = 1;
    state.trap = 14;
    state.error = 0x6;
    // Built from the real start of the code, so the first row shows offset 1234 wherever the
    // program is loaded.
    state.rip = code.start + 0x1234;
    state.cs = 0x33;
    state.ss = 0x2B;
    state.fs = 0x1;
    state.gs = 0xABCD;
    state.rax = 0x0123456789ABCDEFull;
    state.rsp = 0x10;  // unreadable
    // A null frame pointer ends the walk at once, so this report stops after the call frame title
    // and has 18 lines.
    state.rbp = 0;
    return state;
}

TEST(CrashHandlerTest, ReportHeaderRows) {
    const uint64_t start = platform::ProgramCodeRange().start;
    const std::vector<std::string> lines = Lines(Report(PageFaultState()));
    ASSERT_GE(lines.size(), 6u);
    EXPECT_EQ(lines[0], "Unrelocated address: 0000000000001234 Relocation amount: " + Hex16(start));
    EXPECT_EQ(lines[1],
              "Page fault exception(0E) Error code: 0006 CS:RIP=0033:" + Hex16(start + 0x1234));
    EXPECT_EQ(lines[2], "CS=0033 SS=002B FS=0001 GS=ABCD");
    // 44 characters are two register slots of 22 columns, including the padding before the third.
    EXPECT_EQ(lines[3].substr(0, 44), "RAX=0123456789ABCDEF  RBX=0000000000000000  ");
    // The stack pointer is the fourth entry of its row and starts at column 3 * 22 = 66.
    EXPECT_EQ(lines[4].substr(66), "SS:RSP=002B:0000000000000010");
}

TEST(CrashHandlerTest, ExceptionRowWithoutErrorCodeAndNonSpecific) {
    platform::FaultState state = PageFaultState();
    // Trap 14 and error 6 stay set from the page fault. Neither may show: signal 8 ignores the
    // trap number, and a divide error has no error code to print.
    state.signal = 8;
    state.code = 1;
    state.rip = 0xFFFF;
    EXPECT_EQ(Lines(Report(state))[1], "Divide by zero exception(00) CS:RIP=0033:000000000000FFFF");
    state.code = 0;  // sent by a process
    EXPECT_EQ(Lines(Report(state))[1], "Non-specificexception(0F) CS:RIP=0033:000000000000FFFF");
}

TEST(CrashHandlerTest, StackDumpShowsWordsAndCharacters) {
    // Eight rows of 16 bytes, exactly what the dump reads, so every row comes from this array.
    alignas(16) unsigned char stack[128];
    for (int i = 0; i < 128; ++i)
        stack[i] = static_cast<unsigned char>(i * 3 + 20);
    // Thirteen characters and three bytes at the edges of the printable range: 7F and 1F fall just
    // outside it and become dots, while ~ (7E) is the last one shown as itself.
    std::memcpy(stack, "Hello, crash!\x7F\x1F~", 16);
    platform::FaultState state = PageFaultState();
    state.rsp = reinterpret_cast<uint64_t>(stack);
    const std::vector<std::string> lines = Lines(Report(state));
    ASSERT_GE(lines.size(), 17u);
    EXPECT_EQ(lines[7], "Stack dump");
    EXPECT_EQ(lines[8],
              Hex16(state.rsp) + ": 6C6C6548 63202C6F 68736172 7E1F7F21  Hello, crash!..~");
    // The eighth row starts 7 * 16 = 112 bytes up; 18 characters cover the address and ": ".
    EXPECT_EQ(lines[15].substr(0, 18), Hex16(state.rsp + 112) + ": ");
    EXPECT_EQ(lines[16], "");
}

TEST(CrashHandlerTest, UnreadableStackShowsQuestionMarks) {
    const std::vector<std::string> lines = Lines(Report(PageFaultState()));
    ASSERT_GE(lines.size(), 9u);
    EXPECT_EQ(lines[8], "0000000000000010: ???????? ???????? ???????? ????????  ????????????????");
}

TEST(CrashHandlerTest, CallFrameChainStopsOutsideTheCode) {
    const uint64_t start = platform::ProgramCodeRange().start;
    // Three frames at rising addresses: [saved frame pointer, return address].
    alignas(16) uint64_t frames[6];
    frames[0] = reinterpret_cast<uint64_t>(&frames[2]);
    frames[1] = start + 0x40;
    frames[2] = reinterpret_cast<uint64_t>(&frames[4]);
    frames[3] = start + 0x2345;
    frames[4] = 0;
    // The third record can be read, but its return address is rejected, so the walk stops without
    // printing it and two addresses remain.
    frames[5] = 0x10;  // outside the program's code
    platform::FaultState state = PageFaultState();
    state.rbp = reinterpret_cast<uint64_t>(&frames[0]);
    const std::vector<std::string> lines = Lines(Report(state));
    // The 18 fixed lines and one row of addresses.
    ASSERT_EQ(lines.size(), 19u);
    EXPECT_EQ(lines[17], "Call frame (unrelocated addresses)");
    EXPECT_EQ(lines[18], "0000000000000040  0000000000002345  ");

    // A frame that points back at itself ends the walk after its own address.
    frames[0] = reinterpret_cast<uint64_t>(&frames[0]);
    EXPECT_EQ(Lines(Report(state))[18], "0000000000000040  ");
}

TEST(CrashHandlerTest, CallFrameChainIsLimitedTo32) {
    const uint64_t start = platform::ProgramCodeRange().start;
    // Forty records of two words each, more than the 32 the walk allows.
    std::vector<uint64_t> frames(2 * 40);
    for (size_t i = 0; i < 40; ++i) {
        // The remainder applies to the whole product, so record 39 points to 80 % 80 = 0, the
        // first one. The limit of 32 is reached before that link is followed.
        frames[2 * i] = reinterpret_cast<uint64_t>(&frames[2 * (i + 1) % frames.size()]);
        // The first address equals the start of the code, which the range check accepts.
        frames[2 * i + 1] = start + 16 * i;
    }
    platform::FaultState state = PageFaultState();
    state.rbp = reinterpret_cast<uint64_t>(frames.data());
    const std::vector<std::string> lines = Lines(Report(state));
    // 32 addresses at four to a row make 8 rows after the 18 fixed lines.
    ASSERT_EQ(lines.size(), 18u + 8u);
    EXPECT_EQ(lines[18],
              "0000000000000000  0000000000000010  0000000000000020  0000000000000030  ");
    // Each address takes 18 characters with its two spaces, so the fourth starts at 54. It belongs
    // to record 31, and 31 * 16 is 0x1F0.
    EXPECT_EQ(lines[25].substr(54), "00000000000001F0  ");
}

TEST(CrashHandlerTest, ReportIsBoundedAndTerminated) {
    const std::string full = Report(PageFaultState());
    char small[40];
    // Filled with a visible character, so that a missing terminator would make the string
    // comparison below fail.
    std::memset(small, 'x', sizeof small);
    EXPECT_EQ(FormatCrashReport(PageFaultState(), small, sizeof small), sizeof small - 1);
    EXPECT_EQ(std::string(small), full.substr(0, sizeof small - 1));
    // A size of 0 leaves no room even for the terminator, so the function returns before it
    // creates a writer.
    EXPECT_EQ(FormatCrashReport(PageFaultState(), small, 0), 0u);
}

}  // namespace
}  // namespace vantor
