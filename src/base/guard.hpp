// The anomaly counter and the guarded block operations.
//
// Unexpected but survivable states are counted in AnomalyCount and the
// program goes on. Every memory and string block operation goes through a
// guarded form that tests its arguments first: an impossible destination or
// length stops the program on the spot (std::abort, no stop routines, no
// message); a doubtful source or a zero length is only counted.
#pragma once

#include <cstddef>
#include <cstdint>

namespace vantor {

// The one global counter of unexpected but survivable states; wraps at 2^32.
extern uint32_t AnomalyCount;

// Where an anomaly was counted: the source file (from "src/" on) and line.
struct AnomalySite {
    const char* file = "";
    int line = 0;
};

// A call site, taken where a default argument is evaluated: at the caller.
// (The compilers' builtins, which every compiler we build with has, unlike
// std::source_location.)
struct CallSite {
    const char* file;
    int line;
    static constexpr CallSite Here(const char* file = __builtin_FILE(),
                                   int line = __builtin_LINE()) {
        return {file, line};
    }
};

// Notes the call site of an anomaly: it becomes LastAnomalySite and a line
// of the debug log ("anomaly <file>:<line>", the first kMaxLoggedAnomalies
// of a run).
void NoteAnomaly(uint32_t times, const CallSite& where);
constexpr uint32_t kMaxLoggedAnomalies = 1000;

inline void CountAnomaly(uint32_t times = 1, const CallSite& where = CallSite::Here()) {
    AnomalyCount += times;
    NoteAnomaly(times, where);
}

// Counts without noting a site: for the debug channel's own set-up, copy and
// shutdown, whose lines would go into the very log they open or copy.
inline void CountAnomalyUnlogged(uint32_t times = 1) {
    AnomalyCount += times;
}

// The site of the last anomaly counted.
AnomalySite LastAnomalySite();
// For tests: forget the site and start counting logged lines anew.
void ResetAnomalySites();

// Plausibility limits.
constexpr int64_t kMaxBlockLength = 6999999;
constexpr int64_t kMaxStringLength = 24999;
// Pointers must lie above the first 256 bytes and in user space.
constexpr uint64_t kLowestInvalidPointer = 256;
constexpr uint64_t kUserSpaceEnd = 0x0000800000000000ull;

bool IsValidLength(int64_t length);
bool IsValidStringLength(int64_t length);
bool IsValidSourcePtr(const void* pointer);
bool IsValidDestPtr(const void* pointer);

// The guarded operations. module and line name the call site; they have no
// effect on behaviour. A source pointer that fails its test is counted and
// not read: the copy is skipped.
void* CheckedMemmove(void* dest, const void* src, int64_t length, const char* module, int line);
void* CheckedMemcpy(void* dest, const void* src, int64_t length, const char* module, int line);
void* CheckedMemset(void* dest, int value, int64_t length, const char* module, int line);
char* CheckedStrcpy(char* dest, const char* src, const char* module, int line);
char* CheckedStrcat(char* dest, const char* src, const char* module, int line);

// A diagnostic walk over a memory range whose printed form is not produced:
// counts 35 anomalies for every started line of 16 bytes.
void HexDump(const void* address, int64_t length);

}  // namespace vantor
