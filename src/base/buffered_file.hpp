// Buffered reading and writing of the game's own files (configuration,
// saved games, turn files, transferred files), with an optional scrambling of
// the bytes on disk. A file opened for writing is written under a temporary
// name and renamed into place when it is closed, so a failed write never
// replaces a good file.
#pragma once

#include <cstddef>
#include <cstdint>

namespace vantor {

constexpr int kFileRead = 1;   // an existing file
constexpr int kFileWrite = 2;  // create or truncate (read and write)
constexpr int kFileScrambled = 8;
constexpr int kBufferedFiles = 5;  // records
constexpr int32_t kFileBufferSize = 2048;

// The scrambler: stored byte c = b ^ k, then k = (c + kScrambleStep) & 255,
// starting from kScrambleStart. Every saved game depends on these.
constexpr uint8_t kScrambleStart = 0x5A;
constexpr uint8_t kScrambleStep = 0x3B;

// Returns a handle (not negative), or -1 (bad flags, file not opened, or
// every record in use).
int FileOpen(const char* name, int flags);
// Flushes and closes; a file opened for writing is renamed into place. 0, or
// -1 when anything written was lost (the old file then stays).
int FileClose(int handle);
int FileFlush(int handle);
int32_t FileRead(int handle, void* buffer, int32_t count);
// The caller's bytes are unchanged on return, also for a scrambled file.
int32_t FileWrite(int handle, const void* data, int32_t count);
int32_t FileSeek(int handle, int32_t position);
int32_t FileTell(int handle);
int32_t FileLength(int handle);
// 1 unless opening the name fails because no such file exists.
int FileExists(const char* name);
// Byte-for-byte copy; 0.
int FileCopy(const char* from, const char* to);

// In place; both return the running key after the last byte.
uint8_t ScrambleBuffer(uint8_t* bytes, size_t count, uint8_t key);
uint8_t UnscrambleBuffer(uint8_t* bytes, size_t count, uint8_t key);

// Closes every record (for tests and shutdown).
void CloseAllFiles();

}  // namespace vantor
