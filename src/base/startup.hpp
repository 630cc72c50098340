// The spine of the program: the start-up table that brings every long-lived
// component up in a fixed order, the main loop, the reverse shutdown and
// FatalError, the one way the program stops on an unrecoverable error.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace vantor {

// One row of the start-up table.
struct StartupEntry {
    const char* name;
    int32_t required;     // 1: a failing start stops the start-up
    int (*start)();       // 0 = success
    int (*stop)();        // result ignored; tolerates a start that never ran
    const char* failure;  // shown when the start fails, or null
};

constexpr int kStartupRows = 16;

// The table walked by StartupAll and ShutdownAll.
std::span<const StartupEntry> GetStartupTable();
// For tests: walk another table (an empty span restores the real one).
void SetStartupTable(std::span<const StartupEntry> table);
// Installs the routine of one main-loop pass (the game flow's Main); without
// one the loop ends at its first pass.
void SetMainPass(void (*pass)());
// Installs the parser that ParseArgument hands each argument to.
void SetArgumentParser(int (*parser)(const char*));

// Set by the exit screen; ends the main loop.
extern int32_t QuitRequested;
// The program's own path (argument 0), for the data library's default path.
extern const char* ProgramPath;
// Linear low-memory addresses are reached through this base: 0 here.
extern uintptr_t LowMemoryBase;
// While set, the "VM Test" row does nothing.
extern int32_t VMTestSkip;

// The program's entry: start-up, main loop, shutdown. Returns the process
// status: 0, or 1 when a required row failed to start.
int RunProgram(int argc, char** argv);

// 0 when every required row started, else the failing row's start result.
int StartupAll(int argc, char** argv);
// One main-loop pass; returns QuitRequested.
int MainLoopPass();
// Calls every row's stop routine once, last row first.
int ShutdownAll();

// Does not return. The first call counts an anomaly, runs ShutdownAll and
// prints "ERROR %d:%s\n" with the whole code; every call then ends the
// process with FatalExitStatus(code). A call made while the first runs the
// stop routines ends the process at once.
[[noreturn]] void FatalError(int code, const char* text);
// The process status of a fatal error: the code when it is 1 to 255, else
// 255, so that no fatal error ever exits with 0.
int FatalExitStatus(int code);

// Hands one command-line argument to the game's option parser.
int ParseArgument(const char* text);

// Makes the program's code and static data resident (always succeeds here).
int T7lock();
// Locks a range in pieces of at most 8,192 bytes; the first failing piece's
// result, or 0.
int LockRange(uintptr_t address, size_t length);

// Calls a per-frame step routine and returns its result.
int RunStep(int (*step)());

// The "VM Test" row.
int VMTestInit();
int VMTestShutdown();

// The build date carried in the banner and the version word.
constexpr const char* kBuildDate = "May 09 1996";
constexpr const char* kBuildTime = "16:20:41";

}  // namespace vantor
