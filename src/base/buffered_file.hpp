// Buffered reading and writing of the game's own files (configuration,
// saved games, turn files, transferred files), with an optional scrambling of
// the bytes on disk. A file opened for writing is written under a temporary
// name and renamed into place when it is closed, so a failed write never
// replaces a good file; files that must change together (a saved game and
// its turn file) are held under their temporary names and put in place as
// one.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

namespace vantor {

constexpr int kFileRead = 1;   // an existing file
constexpr int kFileWrite = 2;  // create or truncate (read and write)
constexpr int kFileScrambled = 8;
constexpr int kBufferedFiles = 5;  // records
constexpr int32_t kFileBufferSize = 2048;
// Writes larger than the buffer go to the system in pieces of this size.
constexpr int32_t kDirectWritePiece = 64 * 1024;

// The scrambler: stored byte c = b ^ k, then k = (c + kScrambleStep) & 255,
// starting from kScrambleStart. Every saved game depends on these.
constexpr uint8_t kScrambleStart = 0x5A;
constexpr uint8_t kScrambleStep = 0x3B;

// Returns a handle (not negative), or -1 (bad flags, file not opened, or
// every record in use).
int FileOpen(const char* name, int flags);
// Flushes and closes; a file opened for writing is synced and renamed into
// place (FileCloseHeld, then CommitHeldFiles). 0, or -1 when the system
// reports an error or anything written was lost (the old file then stays).
int FileClose(int handle);

// A file written whole under its temporary name, not yet in place.
struct HeldFile {
    std::string temporary;
    std::string target;
    uint32_t crc = 0;  // CRC-32 of the file as stored (scrambled)
};
// Closes a file opened for writing without putting it in place: waiting
// data is written and the file synced and closed. 0 with *held filled, or -1
// when anything written was lost (the temporary is then removed). A file
// opened for reading is closed and gives -1.
int FileCloseHeld(int handle, HeldFile* held);
// Puts held files in place together: all of them, or on failure none (the
// old files stay and every temporary is removed). 0, or -1.
int CommitHeldFiles(std::span<const HeldFile> files);
// Removes the temporaries of held files that will not be put in place.
void DiscardHeldFiles(std::span<const HeldFile> files);
// Tells the player on the console that a file could not be written, with
// the system's reason.
void ReportFailedWrite(const char* name);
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
