// Files on the host's file system, by path with '/' separators. The game's
// own files are written to a temporary name and renamed into place, so an
// interrupted write never leaves a half-written file behind.
#pragma once

#include <cstddef>
#include <cstdint>

namespace vantor::platform {

// An open file: a small integer, -1 for none.
using FileHandle = int;
constexpr FileHandle kNoFile = -1;

FileHandle OpenForRead(const char* path);
// Creates or truncates a file for writing.
FileHandle CreateForWrite(const char* path);
void CloseFile(FileHandle file);

// Reads up to size bytes; returns the count read (0 at the end), -1 on error.
int64_t ReadFile(FileHandle file, void* buffer, size_t size);
// Writes all size bytes; returns false when not all of them were written.
bool WriteFile(FileHandle file, const void* data, size_t size);
// The file's length in bytes, -1 on error.
int64_t FileLength(FileHandle file);

bool PathExists(const char* path);
// Creates a directory; an existing one is fine.
bool MakeDirectory(const char* path);
// Writes data as the whole content of path, through a temporary file in the
// same directory that is renamed into place.
bool WriteFileAtomic(const char* path, const void* data, size_t size);
// Copies a file, through WriteFileAtomic for the destination.
bool CopyFile(const char* from, const char* to);
bool RemoveFile(const char* path);

// The system's text for the last failed file operation.
const char* LastErrorText();

}  // namespace vantor::platform
