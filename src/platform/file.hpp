// Files on the host's file system, by path with '/' separators. Names are
// resolved without regard to case within each directory, so "ENGLISH.STR",
// "english.str" and "English.Str" are one file. The game's own files are
// written to a temporary name and renamed into place, so an interrupted write
// never leaves a half-written file behind.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace vantor::platform {

// An open file: a small integer, -1 for none. 0 is a valid file.
using FileHandle = int;
constexpr FileHandle kNoFile = -1;

// The path of an existing file or directory whose components match path's
// without regard to case (an exact match is preferred; among several
// case-insensitive matches the first by byte order wins). When nothing
// matches, path unchanged.
std::string ResolvePath(const char* path);

enum class OpenMode : uint8_t {
    Read,       // an existing file, for reading
    Write,      // create or truncate, for reading and writing
    ReadWrite,  // an existing file, for reading and writing
};
// Opens path (resolved without regard to case; a new file created by Write
// keeps the spelling given, in the resolved directory).
FileHandle OpenFile(const char* path, OpenMode mode);
FileHandle OpenForRead(const char* path);
// Creates or truncates a file for writing.
FileHandle CreateForWrite(const char* path);
// Creates path as a new file for reading and writing, exactly as spelled:
// whatever stood at path before (a stale file, or a symbolic link, which is
// removed and never followed) is gone first.
FileHandle CreateNewFile(const char* path);
// False when the system reports an error on closing (written data may be
// lost).
bool CloseFile(FileHandle file);
// Makes what was written to the file durable; false on an error.
bool SyncFile(FileHandle file);
// Makes the directory entries in the directory holding path durable (after
// a rename into it); false on an error.
bool SyncDirectoryOf(const char* path);

// Reads up to size bytes; returns the count read (0 at the end), -1 on error.
int64_t ReadFile(FileHandle file, void* buffer, size_t size);
// Writes all size bytes; returns false when not all of them were written.
bool WriteFile(FileHandle file, const void* data, size_t size);
// Moves the file position: whence 0 from the start, 1 from the current
// position, 2 from the end. Returns the new position, or -1 on error.
int64_t SeekFile(FileHandle file, int64_t offset, int whence);
// The file position, -1 on error.
int64_t TellFile(FileHandle file);
// The file's length in bytes, -1 on error.
int64_t FileLength(FileHandle file);

// True when path (resolved without regard to case) names a file or
// directory.
bool PathExists(const char* path);
// True when path exists and is a directory.
bool IsDirectory(const char* path);
// Creates a directory; an existing one is fine.
bool MakeDirectory(const char* path);
// Writes data as the whole content of path, through a temporary file in the
// same directory ("<path>.tmp", made by CreateNewFile) that is synced, closed
// and renamed into place, after which the directory is synced.
bool WriteFileAtomic(const char* path, const void* data, size_t size);

// A file written completely under a temporary name, waiting to replace its
// target.
struct PendingFile {
    std::string temporary;
    std::string target;
};
// Renames every temporary onto its target, all or none: when one rename
// fails, the targets already replaced get their old content back (a target
// that did not exist is removed again), and every temporary is removed. The
// directories are synced afterwards. True when all were replaced.
bool ReplaceFiles(const std::vector<PendingFile>& files);
// Copies a file, through WriteFileAtomic for the destination.
bool CopyFile(const char* from, const char* to);
bool RemoveFile(const char* path);
// Renames from to to, replacing to.
bool RenameFile(const char* from, const char* to);

// DOS wildcard match without regard to case: '*' any run of characters,
// '?' any one character.
bool WildcardMatch(const char* pattern, const char* name);
// The regular files in a directory whose names match a wildcard pattern.
// spec is "directory/pattern" or a bare pattern (the current directory); the
// directory part is resolved without regard to case. Names only, sorted by
// byte order so every machine sees the same order.
std::vector<std::string> FindFiles(const char* spec);
// The subdirectories of a directory (names only, sorted by byte order).
std::vector<std::string> ListSubdirectories(const char* directory);

// The directory of the running program, ending in '/'.
std::string ProgramDirectory();

// The system's text for the last failed file operation.
const char* LastErrorText();

// For tests, the way a full disk behaves: once limit bytes in all have gone
// through WriteFile from this call on, every further byte is refused (the
// write that crosses the limit writes what fits, then fails). A negative
// limit, the default, turns this off.
void SetWriteLimitForTests(int64_t limit);

}  // namespace vantor::platform
