#include "platform/file.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace vantor::platform {
namespace {
int g_last_error = 0;

void NoteError() {
    g_last_error = errno;
}
}  // namespace

FileHandle OpenForRead(const char* path) {
    const int fd = open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0) NoteError();
    return fd < 0 ? kNoFile : fd;
}

FileHandle CreateForWrite(const char* path) {
    const int fd = open(path, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) NoteError();
    return fd < 0 ? kNoFile : fd;
}

void CloseFile(FileHandle file) {
    if (file != kNoFile) close(file);
}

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

bool WriteFile(FileHandle file, const void* data, size_t size) {
    size_t done = 0;
    while (done < size) {
        const ssize_t put = write(file, static_cast<const char*>(data) + done, size - done);
        if (put < 0) {
            if (errno == EINTR) continue;
            NoteError();
            return false;
        }
        done += static_cast<size_t>(put);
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

bool PathExists(const char* path) {
    struct stat info {};
    return stat(path, &info) == 0;
}

bool MakeDirectory(const char* path) {
    if (mkdir(path, 0755) == 0) return true;
    if (errno == EEXIST) {
        struct stat info {};
        if (stat(path, &info) == 0 && S_ISDIR(info.st_mode)) return true;
    }
    NoteError();
    return false;
}

bool WriteFileAtomic(const char* path, const void* data, size_t size) {
    const std::string temporary = std::string(path) + ".tmp";
    const int fd = open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) {
        NoteError();
        return false;
    }
    bool ok = WriteFile(fd, data, size);
    if (ok && fsync(fd) != 0) {
        NoteError();
        ok = false;
    }
    if (close(fd) != 0 && ok) {
        NoteError();
        ok = false;
    }
    if (ok && rename(temporary.c_str(), path) != 0) {
        NoteError();
        ok = false;
    }
    if (!ok) unlink(temporary.c_str());
    return ok;
}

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

const char* LastErrorText() {
    return std::strerror(g_last_error);
}

}  // namespace vantor::platform
