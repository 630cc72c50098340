/*
 * Finds, reads, writes and replaces files through POSIX calls, matching names without regard to
 * case where a lookup goes through ResolvePath. OpenFile, the existence checks and the directory
 * listings resolve their paths; creating with CreateNewFile, removing and renaming take the path
 * as spelled. A safe replacement runs from WriteFileAtomic through CreateNewFile, WriteFile,
 * SyncFile and CloseFile to ReplaceFiles, and CopyFile feeds the same chain. Failed operations
 * leave their errno in one process-wide variable that LastErrorText reads, and the write limit
 * with its byte count is shared by all handles in the same way, without locking.
 */
#include "platform/file.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace vantor::platform {
namespace {
// Success does not reset this, so it tells something only right after a call that reported
// failure.
int g_last_error = 0;
// The test seam of SetWriteLimitForTests: -1 off.
int64_t g_write_limit = -1;
// Counts bytes over all handles, also while the limit is off; SetWriteLimitForTests starts it
// again from 0.
int64_t g_written = 0;

// Must run before any further call that can change errno, which is why the error paths note first
// and close afterwards.
void NoteError() {
    g_last_error = errno;
}

// Folds only ASCII A to Z, whatever the locale; the bytes of a UTF-8 name outside that range must
// match exactly.
char FoldCase(char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

// Both strings must end together: "abc" against "abcd" leaves the loop at i = 3 with 'd' still
// unread, so they differ.
bool SameIgnoringCase(const std::string& a, const char* b) {
    size_t i = 0;
    for (; i < a.size() && b[i] != '\0'; ++i) {
        if (FoldCase(a[i]) != FoldCase(b[i])) return false;
    }
    return i == a.size() && b[i] == '\0';
}

// The names in a directory, sorted by byte order; "." and ".." left out.
std::vector<std::string> DirectoryNames(const std::string& directory) {
    std::vector<std::string> names;
    // A directory that cannot be opened gives the same empty list as an empty one, and no error is
    // noted.
    DIR* dir = opendir(directory.empty() ? "." : directory.c_str());
    if (dir == nullptr) return names;
    while (const dirent* entry = readdir(dir)) {
        const std::string name = entry->d_name;
        if (name != "." && name != "..") names.push_back(name);
    }
    closedir(dir);
    // readdir gives names in the file system's own order; sorting makes the first match in
    // MatchInDirectory the same on every run.
    std::sort(names.begin(), names.end());
    return names;
}

// The entry of directory that is name, or matches it without regard to
// case; "" when none does.
std::string MatchInDirectory(const std::string& directory, const std::string& name) {
    const std::string exact = directory.empty() ? name : directory + "/" + name;
    struct stat info {};
    // The exact spelling wins and saves the directory scan. lstat does not follow links, so a
    // symbolic link with a missing target still counts as an entry.
    if (lstat(exact.c_str(), &info) == 0) return name;
    for (const std::string& entry : DirectoryNames(directory)) {
        if (SameIgnoringCase(entry, name.c_str())) return entry;
    }
    return std::string();
}

// Splits "dir/name" into the directory (may be "" or "/") and the name.
void SplitPath(const std::string& path, std::string& directory, std::string& name) {
    // "save/a.dat" gives "save" and "a.dat", "/a.dat" gives "/" and "a.dat", and "save/" gives
    // "save" with an empty name.
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos) {
        directory.clear();
        name = path;
    } else {
        directory = slash == 0 ? "/" : path.substr(0, slash);
        name = path.substr(slash + 1);
    }
}
}  // namespace

// Tries the path as given, then rebuilds it one component at a time, looking each up inside the
// part already resolved. One component without a match gives back the whole path unchanged,
// including parts that did match.
std::string ResolvePath(const char* path) {
    if (path == nullptr) return std::string();
    const std::string given = path;
    struct stat info {};
    if (given.empty() || lstat(path, &info) == 0) return given;
    std::string resolved = given[0] == '/' ? "/" : "";
    size_t start = given[0] == '/' ? 1 : 0;
    // For "a/b" the last part ends at 3 and start becomes 4, past the size, which ends the loop.
    // Doubled or trailing slashes produce empty parts, which are skipped.
    while (start <= given.size()) {
        size_t end = given.find('/', start);
        if (end == std::string::npos) end = given.size();
        const std::string part = given.substr(start, end - start);
        if (!part.empty()) {
            const std::string directory =
                resolved.empty() ? std::string() : (resolved == "/" ? "/" : resolved);
            std::string match =
                (part == "." || part == "..") ? part : MatchInDirectory(directory, part);
            if (match.empty()) return given;
            // The root already ends in a slash: "/Data/x" grows from "/" to "/data" to "/data/x"
            // when the disk has "data".
            if (!resolved.empty() && resolved.back() != '/') resolved += '/';
            resolved += match;
        }
        start = end + 1;
    }
    return resolved;
}

FileHandle OpenFile(const char* path, OpenMode mode) {
    if (path == nullptr || *path == '\0') {
        errno = ENOENT;
        NoteError();
        return kNoFile;
    }
    std::string target = ResolvePath(path);
    int flags = O_CLOEXEC;
    switch (mode) {
        case OpenMode::Read:
            flags |= O_RDONLY;
            break;
        case OpenMode::ReadWrite:
            flags |= O_RDWR;
            break;
        case OpenMode::Write: {
            flags |= O_RDWR | O_CREAT | O_TRUNC;
            // An existing match is truncated under its spelling on disk. Otherwise ResolvePath
            // gave the path back unchanged even if its directory matched, so the directory is
            // resolved alone: "SAVE/New.dat" becomes "save/New.dat" when "save" exists.
            if (!PathExists(target.c_str())) {
                // A new file keeps its own spelling inside the resolved directory.
                std::string directory;
                std::string name;
                SplitPath(path, directory, name);
                if (!directory.empty()) {
                    const std::string resolved_directory = ResolvePath(directory.c_str());
                    target =
                        resolved_directory == "/" ? "/" + name : resolved_directory + "/" + name;
                } else {
                    target = name;
                }
            }
            break;
        }
    }
    const int fd = open(target.c_str(), flags, 0644);
    if (fd < 0) {
        NoteError();
        return kNoFile;
    }
    // A directory opens for reading on this system, but it is not a file.
    struct stat info {};
    if (fstat(fd, &info) != 0 || S_ISDIR(info.st_mode)) {
        // fstat succeeds on a directory and sets no error, so the code is supplied here, and noted
        // before close can change errno.
        errno = EISDIR;
        NoteError();
        close(fd);
        return kNoFile;
    }
    return fd;
}

FileHandle OpenForRead(const char* path) {
    return OpenFile(path, OpenMode::Read);
}

// Unlike OpenFile with Write, this does no case matching, follows a symbolic link at path and
// gives a handle that cannot be read.
FileHandle CreateForWrite(const char* path) {
    const int fd = open(path, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) NoteError();
    return fd < 0 ? kNoFile : fd;
}

// ENOENT from unlink only means the name was already free; any other failure, such as a directory
// at path, ends the call before anything is created.
FileHandle CreateNewFile(const char* path) {
    if (path == nullptr || *path == '\0') {
        errno = ENOENT;
        NoteError();
        return kNoFile;
    }
    // unlink removes a symbolic link itself, never what it points to; the
    // exclusive create then refuses anything that appeared meanwhile.
    if (unlink(path) != 0 && errno != ENOENT) {
        NoteError();
        return kNoFile;
    }
    const int fd = open(path, O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (fd < 0) {
        NoteError();
        return kNoFile;
    }
    return fd;
}

// Closing kNoFile counts as success, so a caller need not test the handle first.
bool CloseFile(FileHandle file) {
    if (file == kNoFile) return true;
    if (close(file) == 0) return true;
    NoteError();
    return false;
}

bool SyncFile(FileHandle file) {
    if (fsync(file) == 0) return true;
    NoteError();
    return false;
}

bool SyncDirectoryOf(const char* path) {
    std::string directory;
    std::string name;
    SplitPath(path != nullptr ? path : "", directory, name);
    const int fd =
        open(directory.empty() ? "." : directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) {
        NoteError();
        return false;
    }
    // A file system that cannot sync a directory keeps its entries its own
    // way: that is no failure.
    const bool ok = fsync(fd) == 0 || errno == EINVAL || errno == ENOTSUP;
    if (!ok) NoteError();
    close(fd);
    return ok;
}

// Repeats short reads until size is reached or the file ends. An error after some bytes were read
// is noted but the partial count is returned, so -1 means that nothing was read.
int64_t ReadFile(FileHandle file, void* buffer, size_t size) {
    size_t done = 0;
    while (done < size) {
        const ssize_t got = read(file, static_cast<char*>(buffer) + done, size - done);
        if (got < 0) {
            if (errno == EINTR) continue;
            NoteError();
            return done > 0 ? static_cast<int64_t>(done) : -1;
        }
        if (got == 0) break;
        done += static_cast<size_t>(got);
    }
    return static_cast<int64_t>(done);
}

// With a limit of 100 and 90 bytes already counted, a request for 30 has room for 10: those are
// written, then the call fails.
bool WriteFile(FileHandle file, const void* data, size_t size) {
    size_t allowed = size;
    if (g_write_limit >= 0) {
        const int64_t room = std::max<int64_t>(0, g_write_limit - g_written);
        if (static_cast<int64_t>(size) > room) allowed = static_cast<size_t>(room);
    }
    size_t done = 0;
    while (done < allowed) {
        const ssize_t put = write(file, static_cast<const char*>(data) + done, allowed - done);
        if (put < 0) {
            if (errno == EINTR) continue;
            NoteError();
            return false;
        }
        done += static_cast<size_t>(put);
        g_written += put;
    }
    if (allowed < size) {
        // The writes themselves succeeded, so errno is set by hand to make LastErrorText report a
        // full disk.
        errno = ENOSPC;
        NoteError();
        return false;
    }
    return true;
}

int64_t FileLength(FileHandle file) {
    struct stat info {};
    if (fstat(file, &info) != 0) {
        NoteError();
        return -1;
    }
    return static_cast<int64_t>(info.st_size);
}

int64_t SeekFile(FileHandle file, int64_t offset, int whence) {
    if (whence < 0 || whence > 2) {
        errno = EINVAL;
        NoteError();
        return -1;
    }
    const int how = whence == 0 ? SEEK_SET : (whence == 1 ? SEEK_CUR : SEEK_END);
    const off_t at = lseek(file, static_cast<off_t>(offset), how);
    if (at < 0) {
        NoteError();
        return -1;
    }
    return static_cast<int64_t>(at);
}

int64_t TellFile(FileHandle file) {
    return SeekFile(file, 0, 1);
}

// stat follows links, so a link with a missing target resolves but does not exist here. A null
// path resolves to an empty one and gives false.
bool PathExists(const char* path) {
    struct stat info {};
    return stat(ResolvePath(path).c_str(), &info) == 0;
}

bool IsDirectory(const char* path) {
    struct stat info {};
    return stat(ResolvePath(path).c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

bool MakeDirectory(const char* path) {
    if (mkdir(path, 0755) == 0) return true;
    // mkdir reports EEXIST for a plain file of that name too, so only a directory found there
    // counts as success.
    if (errno == EEXIST) {
        struct stat info {};
        if (stat(path, &info) == 0 && S_ISDIR(info.st_mode)) return true;
    }
    NoteError();
    return false;
}

bool WriteFileAtomic(const char* path, const void* data, size_t size) {
    const std::string temporary = std::string(path) + ".tmp";
    const FileHandle fd = CreateNewFile(temporary.c_str());
    if (fd == kNoFile) return false;
    // The content is synced before the rename, so that the target's name does not become durable
    // ahead of its data.
    bool ok = WriteFile(fd, data, size) && SyncFile(fd);
    // Runs after a failed write as well, so the handle is not leaked; a close error also stops the
    // replacement.
    if (!CloseFile(fd)) ok = false;
    if (!ok) {
        unlink(temporary.c_str());
        return false;
    }
    return ReplaceFiles({{temporary, path}});
}

// Works in three stages: keep the old targets, rename, then undo or tidy up. If the third of three
// renames fails, renamed is 2: the first two targets are put back and the third temporary is
// deleted.
bool ReplaceFiles(const std::vector<PendingFile>& files) {
    // With more than one file, each old target first gets a second name, so
    // that a rename failing part-way can put back the ones already replaced.
    // (Where the file system has no hard links, a target keeps no second
    // name and cannot be put back.)
    const bool together = files.size() > 1;
    std::vector<std::string> backups(files.size());
    std::vector<bool> existed(files.size(), false);
    for (size_t i = 0; together && i < files.size(); ++i) {
        struct stat info {};
        existed[i] = lstat(files[i].target.c_str(), &info) == 0;
        // existed stays true for a link or directory that gets no backup, so undoing does not
        // delete that target as if it were new.
        if (!existed[i] || !S_ISREG(info.st_mode)) continue;
        const std::string backup = files[i].target + ".old";
        // A leftover ".old" file would make link fail with EEXIST and leave this target without a
        // backup.
        unlink(backup.c_str());
        if (link(files[i].target.c_str(), backup.c_str()) == 0) backups[i] = backup;
    }
    size_t renamed = 0;
    bool ok = true;
    for (; renamed < files.size(); ++renamed) {
        if (rename(files[renamed].temporary.c_str(), files[renamed].target.c_str()) != 0) {
            NoteError();
            ok = false;
            break;
        }
    }
    if (!ok) {
        // A single file fails with renamed at 0, so this loop does not run and the unfilled
        // existed entry is not consulted.
        for (size_t i = 0; i < renamed; ++i) {
            if (!backups[i].empty()) {
                rename(backups[i].c_str(), files[i].target.c_str());
            } else if (!existed[i]) {
                unlink(files[i].target.c_str());
            }
        }
        for (size_t i = renamed; i < files.size(); ++i)
            unlink(files[i].temporary.c_str());
    }
    for (const std::string& backup : backups) {
        // A backup renamed back has already lost this name, and its unlink fails harmlessly; the
        // others still have the extra name to drop.
        if (!backup.empty()) unlink(backup.c_str());
    }
    // The renames are done (or undone) whatever the directory sync says; the
    // error kept is the rename's.
    const int error = g_last_error;
    std::vector<std::string> synced;
    for (const PendingFile& file : files) {
        std::string directory;
        std::string name;
        SplitPath(file.target, directory, name);
        // Targets sharing a directory need one sync between them, as it covers all the entries
        // renamed there.
        if (std::find(synced.begin(), synced.end(), directory) != synced.end()) continue;
        synced.push_back(directory);
        SyncDirectoryOf(file.target.c_str());
    }
    if (!ok) g_last_error = error;
    return ok;
}

// Holds the whole source in memory before touching the destination, so a failed read leaves that
// as it was. An empty source gives an empty destination.
bool CopyFile(const char* from, const char* to) {
    const FileHandle source = OpenForRead(from);
    if (source == kNoFile) return false;
    std::vector<char> content;
    char chunk[4096];
    int64_t got = 0;
    while ((got = ReadFile(source, chunk, sizeof chunk)) > 0) {
        content.insert(content.end(), chunk, chunk + got);
    }
    CloseFile(source);
    if (got < 0) return false;
    return WriteFileAtomic(to, content.data(), content.size());
}

bool RemoveFile(const char* path) {
    if (unlink(path) == 0) return true;
    NoteError();
    return false;
}

bool RenameFile(const char* from, const char* to) {
    if (rename(from, to) == 0) return true;
    NoteError();
    return false;
}

// For "*.sav" and "a.b.sav", the first dot matches but 'b' is not 's', so the star takes one more
// character and matching restarts after it, until ".sav" fits. A dot is an ordinary character:
// "*.*" does not match "README".
bool WildcardMatch(const char* pattern, const char* name) {
    // Iterative match with one back-tracking point for the last '*'.
    const char* star = nullptr;
    const char* resume = nullptr;
    while (*name != '\0') {
        if (*pattern == '*') {
            star = pattern++;
            resume = name;
        } else if (*pattern != '\0' && (*pattern == '?' || FoldCase(*pattern) == FoldCase(*name))) {
            ++pattern;
            ++name;
        } else if (star != nullptr) {
            pattern = star + 1;
            name = ++resume;
        } else {
            return false;
        }
    }
    // The name is used up; remaining stars can match nothing, so "a*" accepts "a", while any other
    // leftover character means no match.
    while (*pattern == '*')
        ++pattern;
    return *pattern == '\0';
}

std::vector<std::string> FindFiles(const char* spec) {
    std::vector<std::string> found;
    if (spec == nullptr) return found;
    std::string directory;
    std::string pattern;
    SplitPath(spec, directory, pattern);
    const std::string resolved = directory.empty() ? std::string() : ResolvePath(directory.c_str());
    for (const std::string& name : DirectoryNames(resolved)) {
        if (!WildcardMatch(pattern.c_str(), name.c_str())) continue;
        const std::string full = resolved.empty() ? name : resolved + "/" + name;
        struct stat info {};
        // stat follows links, so a link to a regular file is listed. The name goes back without
        // its directory, which the caller has to add.
        if (stat(full.c_str(), &info) == 0 && S_ISREG(info.st_mode)) found.push_back(name);
    }
    return found;
}

std::vector<std::string> ListSubdirectories(const char* directory) {
    std::vector<std::string> found;
    if (directory == nullptr) return found;
    const std::string resolved = ResolvePath(directory);
    for (const std::string& name : DirectoryNames(resolved)) {
        const std::string full = resolved.empty() ? name : resolved + "/" + name;
        struct stat info {};
        if (stat(full.c_str(), &info) == 0 && S_ISDIR(info.st_mode)) found.push_back(name);
    }
    return found;
}

std::string ProgramDirectory() {
    char buffer[4096];
    // readlink adds no terminating zero, so the string is built from the returned length. A
    // failure falls back to the current directory.
    const ssize_t got = readlink("/proc/self/exe", buffer, sizeof buffer - 1);
    if (got <= 0) return "./";
    const std::string path(buffer, static_cast<size_t>(got));
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? "./" : path.substr(0, slash + 1);
}

// The text belongs to strerror and may be overwritten by a later call, so use or copy it at once.
const char* LastErrorText() {
    return std::strerror(g_last_error);
}

void SetWriteLimitForTests(int64_t limit) {
    g_write_limit = limit;
    g_written = 0;
}

}  // namespace vantor::platform
