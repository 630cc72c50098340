// The data library: finds the game's data files, loose or inside the data
// archives ("VTR*.wad"), in the current directory, the data directory and the
// disc's data directory, and reads them through small integer handles.
// Loose files always win over archive members of the same name.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace vantor {

// The data directory: V6DATA, or the program's own directory; ends in '/'.
const char* GetDataPath();
// The disc's data directory ("<mount>/CDDATA/"), or "" when no disc is known.
const char* GetCdDataPath();
// Set by the "CD ROM" row before the data library starts; "" for none.
void SetCdDataPath(const char* path);

constexpr int kMaxArchives = 8;
constexpr int kHandleSlots = 30;  // slot 0 is never handed out

// Opens a data file. mode is "rb", "wb", "wt" or "r+b" (without regard to
// case). quiet 0 makes a missing file fatal (300). Returns 1 .. 29, or 0.
int TWFOpen(const char* name, const char* mode, int quiet);
// Reads count bytes (fewer at the end of a member); with a label a failed
// read is fatal 301, without one it returns 0.
int32_t HandleRead(void* dest, int32_t count, int handle, const char* label);
// Loose files only; a failed write is fatal 302.
int32_t HandleWrite(const void* data, int32_t count, int handle);
// Writes in pieces of at most 65,520 bytes.
int32_t HandleWriteLarge(const void* data, int32_t count, int handle);
// mode 0 sets the position, 1 moves it by offset, 2 sets it to the length
// minus offset. Returns 0.
int HandleSeek(int handle, int32_t offset, int mode);
int32_t HandleTell(int handle);
int32_t HandleLength(int handle);
void HandleClose(int handle);

// Directory search in the current directory: the same pattern continues the
// search, another one starts a new one. 0 when a file was found (its name
// copied to out, at most out_size bytes with the terminating zero), non-zero
// when there is none (more).
int FindFile(const char* pattern, char* out, size_t out_size);

// 1 when name opens quietly for reading.
int DataFileExists(const char* name);
// 1 when name is not found, else a value mixed from the file's time, date and
// size.
uint32_t FileFingerprint(const char* name);

// The start-up row; fails with "Data files not found\n" when no data archive
// is found.
int DataLibraryInit();
int DataLibraryShutdown();

// One member of an archive's directory.
struct ArchiveEntry {
    uint32_t offset = 0;  // from the start of the archive file
    uint32_t length = 0;
    std::string name;
};
// Walks an archive directory of count entries held in directory, keeping the
// entries whose name is terminated inside the directory and whose extent lies
// inside an archive of archive_length bytes; every entry skipped counts an
// anomaly. Returns the entries kept, in directory order.
std::vector<ArchiveEntry> ParseArchiveDirectory(std::span<const uint8_t> directory, int count,
                                                uint64_t archive_length);

}  // namespace vantor
