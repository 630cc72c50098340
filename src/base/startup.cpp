/*
 * Brings the program up by walking a table of start routines, repeats the main-loop pass until a
 * quit is requested, then walks the same table backwards to stop everything. The table, the pass
 * and the argument parser are installed through setters into variables of this file, so each must
 * be set before the step that uses it. A required row that fails skips the loop but not the
 * shutdown. FatalError enters the same shutdown from elsewhere and uses a flag to keep from
 * running it twice.
 */
#include "base/startup.hpp"

#include <bit>

#include "base/cdrom.hpp"
#include "base/data_library.hpp"
#include "base/debug.hpp"
#include "base/display_objects.hpp"
#include "base/font.hpp"
#include "base/format.hpp"
#include "base/guard.hpp"
#include "base/input.hpp"
#include "base/memory.hpp"
#include "base/options.hpp"
#include "base/screen.hpp"
#include "base/sprite_bank.hpp"
#include "base/string_table.hpp"
#include "platform/console.hpp"
#include "platform/process.hpp"

namespace vantor {

// The program relies on a little-endian host with 64-bit pointers (byte
// readers and pointer tests are written for it).
static_assert(std::endian::native == std::endian::little, "little-endian host required");
static_assert(sizeof(void*) == 8, "64-bit host required");

int32_t QuitRequested = 0;
const char* ProgramPath = "";
uintptr_t LowMemoryBase = 0;
int32_t VMTestSkip = 1;

namespace {

// Rows above this index never print their "Init ... " line.
constexpr int kLastPrintedRow = 13;
constexpr size_t kLockPiece = 8192;
constexpr size_t kLockSlack = 1024;
constexpr size_t kVMTestBlockSize = 6000000;

std::span<const StartupEntry> g_table;
void (*g_main_pass)() = nullptr;
int (*g_argument_parser)(const char*) = nullptr;
bool g_fatal_in_progress = false;
void* g_vm_test_block = nullptr;

}  // namespace

std::span<const StartupEntry> GetStartupTable() {
    return g_table;
}

// Keeps only the span, not the rows, so the caller's rows must outlive each walk made over them.
void SetStartupTable(std::span<const StartupEntry> table) {
    g_table = table;
}

void SetMainPass(void (*pass)()) {
    g_main_pass = pass;
}

void SetArgumentParser(int (*parser)(const char*)) {
    g_argument_parser = parser;
}

int RunProgram(int argc, char** argv) {
    const int started = StartupAll(argc, argv);
    if (started == 0) {
        while (MainLoopPass() == 0) {
        }
    }
    ShutdownAll();
    // A start-up that stopped at a required row is a failure, whatever the
    // row's own result was.
    return started == 0 ? 0 : 1;
}

int StartupAll(int argc, char** argv) {
    LowMemoryBase = 0;
    ProgramPath = argc > 0 && argv[0] ? argv[0] : "";
    // Arguments reach the parser before the first row starts, so a start routine can depend on the
    // options they set.
    for (int i = 1; i < argc; ++i)
        ParseArgument(argv[i]);

    char banner[96];
    FormatText(banner, sizeof banner, "Vantor PC version %s\n", kBuildDate);
    platform::ConsolePrintf("\n%s\n", banner);

    T7lock();

    for (size_t index = 0; index < g_table.size(); ++index) {
        const StartupEntry& row = g_table[index];
        // A row without a start is passed over silently here, yet ShutdownAll still calls its
        // stop.
        if (row.start == nullptr) continue;
        if (TextScreenActive && index <= kLastPrintedRow) {
            platform::ConsolePrintf("%s Init ... ", row.name);
        }
        const int result = row.start();
        if (result != 0) {
            // The flag is read again after the start because the row itself may have left the text
            // screen; its result then goes unprinted.
            if (TextScreenActive) {
                platform::ConsoleWrite("Failed\n");
                if (row.failure) platform::ConsolePrintf("\n\n%s\n\n", row.failure);
            }
            if (row.failure) CountAnomaly();
            if (row.required) return result;
        } else if (TextScreenActive) {
            platform::ConsoleWrite("OK\n");
        }
    }
    ResetMouse();
    return 0;
}

int MainLoopPass() {
    if (g_main_pass != nullptr) {
        g_main_pass();
    } else {
        // Nothing to run: the loop ends.
        QuitRequested = 1;
    }
    // Read after the pass, so a pass that sets the flag ends the loop without another round.
    return QuitRequested;
}

int ShutdownAll() {
    // The unsigned index is tested before it is decremented: three rows give 2, 1, 0 and an empty
    // table gives no step at all.
    for (size_t index = g_table.size(); index-- > 0;) {
        if (g_table[index].stop) g_table[index].stop();
    }
    return 0;
}

int FatalExitStatus(int code) {
    // The system keeps 8 bits of a status: a code it would cut to 0 must not
    // read as success.
    return code >= 1 && code <= 255 ? code : 255;
}

void FatalError(int code, const char* text) {
    if (!g_fatal_in_progress) {
        // Set before ShutdownAll, so a stop routine that calls FatalError goes straight to
        // ExitProcess with its own code instead of walking the table again.
        g_fatal_in_progress = true;
        CountAnomaly();
        ShutdownAll();
        platform::ConsolePrintf("ERROR %d:%s\n", code, text ? text : "");
    }
    platform::ExitProcess(FatalExitStatus(code));
}

int ParseArgument(const char* text) {
    if (text != nullptr && g_argument_parser != nullptr) g_argument_parser(text);
    return 0;
}

int LockRange(uintptr_t address, size_t length) {
    for (size_t done = 0; done < length; done += kLockPiece) {
        // A length of 20,000 is locked as 8,192, 8,192 and 3,616 bytes. The loop condition keeps
        // done below length, so the subtraction cannot wrap.
        const size_t piece = length - done < kLockPiece ? length - done : kLockPiece;
        const int result = LockRegion(reinterpret_cast<const void*>(address + done), piece);
        if (result != 0) return result;
    }
    return 0;
}

int T7lock() {
    const platform::AddressRange ranges[] = {platform::ProgramCodeRange(),
                                             platform::ProgramDataRange()};
    for (const platform::AddressRange& range : ranges) {
        // An empty or reversed range gets length 0 without the slack, and LockRange then returns 0
        // without locking.
        const size_t length = range.end > range.start ? range.end - range.start + kLockSlack : 0;
        const int result = LockRange(static_cast<uintptr_t>(range.start), length);
        if (result != 0) {
            platform::ConsolePrintf("\nT7lock failed (1), result=%d\n", result);
            platform::ExitProcess(-1);
        }
    }
    return 0;
}

int RunStep(int (*step)()) {
    return step ? step() : 0;
}

int VMTestInit() {
    if (VMTestSkip) return 0;
    g_vm_test_block = AllocMem(kVMTestBlockSize, 0);
    return g_vm_test_block == nullptr ? 1 : 0;
}

int VMTestShutdown() {
    if (g_vm_test_block) {
        FreeMem(g_vm_test_block);
        // Cleared so that a repeated shutdown does not free the block twice.
        g_vm_test_block = nullptr;
    }
    return 0;
}

}  // namespace vantor
