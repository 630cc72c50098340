#include "base/guard.hpp"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "base/debug.hpp"

namespace vantor {

uint32_t AnomalyCount = 0;

namespace {

AnomalySite g_last_site;
uint32_t g_logged_sites = 0;

// The part of a source path from "src/" on (the whole path when it has none).
const char* ProjectPath(const char* path) {
    if (path == nullptr) return "";
    const char* found = nullptr;
    for (const char* at = std::strstr(path, "src/"); at != nullptr;
         at = std::strstr(at + 1, "src/"))
        found = at;
    return found != nullptr ? found : path;
}

// A test that must hold has failed: count it and go no further. No stop
// routine runs and nothing is printed; the abort leaves a core for the call
// site (module and line are in the caller's frame).
[[noreturn]] void StopHere() {
    CountAnomaly(2);
    std::abort();
}

// Length of a string, measured without reading past the first byte that
// already makes it too long.
int64_t BoundedStringLength(const char* text) {
    int64_t length = 0;
    while (length <= kMaxStringLength && text[length] != '\0')
        ++length;
    return length;
}

}  // namespace

void NoteAnomaly(uint32_t times, const CallSite& where) {
    g_last_site = AnomalySite{ProjectPath(where.file), where.line};
    // Writing the line must not note anomalies of its own.
    static bool noting = false;
    if (noting || g_logged_sites >= kMaxLoggedAnomalies) return;
    noting = true;
    ++g_logged_sites;
    char line[320];
    if (times == 1) {
        std::snprintf(line, sizeof line, "anomaly %s:%d", g_last_site.file, g_last_site.line);
    } else {
        std::snprintf(line, sizeof line, "anomaly %s:%d (%u)", g_last_site.file, g_last_site.line,
                      times);
    }
    DebugLog(line);
    if (g_logged_sites == kMaxLoggedAnomalies) DebugLog("further anomalies are counted only");
    noting = false;
}

AnomalySite LastAnomalySite() {
    return g_last_site;
}

void ResetAnomalySites() {
    g_last_site = AnomalySite{};
    g_logged_sites = 0;
}

namespace {

bool IsValidPointer(const void* pointer) {
    const uint64_t address = reinterpret_cast<uintptr_t>(pointer);
    return address > kLowestInvalidPointer && address < kUserSpaceEnd;
}

}  // namespace

bool IsValidLength(int64_t length) {
    return length >= 0 && length <= kMaxBlockLength;
}

bool IsValidStringLength(int64_t length) {
    return length >= 0 && length <= kMaxStringLength;
}

bool IsValidSourcePtr(const void* pointer) {
    return IsValidPointer(pointer);
}

bool IsValidDestPtr(const void* pointer) {
    return IsValidPointer(pointer);
}

void* CheckedMemmove(void* dest, const void* src, int64_t length, const char* /*module*/,
                     int /*line*/) {
    if (!IsValidDestPtr(dest) || !IsValidLength(length)) StopHere();
    const bool src_valid = IsValidSourcePtr(src);
    if (!src_valid || length == 0) {
        CountAnomaly();
        return dest;
    }
    std::memmove(dest, src, static_cast<size_t>(length));
    return dest;
}

void* CheckedMemcpy(void* dest, const void* src, int64_t length, const char* /*module*/,
                    int /*line*/) {
    if (!IsValidDestPtr(dest) || !IsValidLength(length)) StopHere();
    const bool src_valid = IsValidSourcePtr(src);
    if (!src_valid || length == 0) {
        CountAnomaly();
        return dest;
    }
    std::memcpy(dest, src, static_cast<size_t>(length));
    return dest;
}

void* CheckedMemset(void* dest, int value, int64_t length, const char* /*module*/, int /*line*/) {
    if (!IsValidDestPtr(dest) || !IsValidLength(length)) StopHere();
    if (length == 0) {
        CountAnomaly();
        return dest;
    }
    std::memset(dest, static_cast<unsigned char>(value), static_cast<size_t>(length));
    return dest;
}

char* CheckedStrcpy(char* dest, const char* src, const char* /*module*/, int /*line*/) {
    // The source is tested before its length is measured: measuring reads it.
    if (!IsValidDestPtr(dest) || !IsValidSourcePtr(src)) StopHere();
    const int64_t length = BoundedStringLength(src);
    if (!IsValidStringLength(length)) StopHere();
    std::memmove(dest, src, static_cast<size_t>(length) + 1);
    return dest;
}

char* CheckedStrcat(char* dest, const char* src, const char* /*module*/, int /*line*/) {
    if (!IsValidDestPtr(dest) || !IsValidSourcePtr(src)) StopHere();
    const int64_t length = BoundedStringLength(src);
    if (!IsValidStringLength(length)) StopHere();
    // Only the source is limited: the room at dest is the caller's concern.
    char* end = dest + std::strlen(dest);
    std::memmove(end, src, static_cast<size_t>(length) + 1);
    return dest;
}

void HexDump(const void* /*address*/, int64_t length) {
    if (length <= 0) return;
    // One line of 16 bytes: the line itself, 16 hex fields, the separator,
    // 16 characters and the line end. Nothing is printed, so the memory is
    // never read. The product wraps like the counter does.
    const uint64_t lines = (static_cast<uint64_t>(length) + 15) / 16;
    constexpr uint64_t kCountsPerLine = 1 + 16 + 1 + 16 + 1;
    CountAnomaly(static_cast<uint32_t>(lines * kCountsPerLine));
}

}  // namespace vantor
