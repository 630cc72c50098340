// Buffered files: a table of five records, each with a 2,048-byte buffer
// that holds either read-ahead (read state) or data waiting to be written
// (write state). Requests larger than the buffer go straight to the system.
//
// A file opened for writing lives under "<name>.tmp" in the same directory
// (made afresh: a stale temporary, or a link in its place, is removed first)
// until FileClose, which syncs it and renames it onto the name when every
// write went through and removes it otherwise, so the old file survives a
// failed write. The CRC-32 of what went to the disk is kept as it is
// written, so a saved game's checksum needs no second reading.
#include "base/buffered_file.hpp"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "base/crc.hpp"
#include "base/guard.hpp"
#include "base/heartbeat.hpp"
#include "platform/console.hpp"
#include "platform/file.hpp"

namespace vantor {
namespace {

constexpr int32_t kFreeRecord = -1;
constexpr uint8_t kStateWrite = 0;
constexpr uint8_t kStateRead = 1;

struct FileRecord {
    int32_t handle = kFreeRecord;  // the system file; -1 = record free
    uint8_t scramble = 0;          // kFileScrambled or 0
    uint8_t key = kScrambleStart;  // the running key of the scrambler
    uint8_t state = kStateWrite;
    uint16_t position = 0;  // read-ahead already handed out (0 in the write state)
    uint16_t fill = 0;      // bytes in the buffer
    uint8_t buffer[kFileBufferSize] = {};
    // Files opened for writing: the temporary name written to, the name it
    // becomes at FileClose, whether any write was lost, and the CRC-32 of the
    // bytes written (while they went out in order from the start).
    bool writing = false;
    bool failed = false;
    std::string temporary;
    std::string target;
    uint32_t crc = 0;
    bool crc_follows = true;
};

FileRecord g_records[kBufferedFiles];

FileRecord* FindRecord(int handle) {
    if (handle < 0) return nullptr;
    for (FileRecord& record : g_records) {
        if (record.handle == handle) return &record;
    }
    return nullptr;
}

FileRecord* FreeRecord() {
    for (FileRecord& record : g_records) {
        if (record.handle == kFreeRecord) return &record;
    }
    return nullptr;
}

void ReleaseRecord(FileRecord& record) {
    record.handle = kFreeRecord;
    record.scramble = 0;
    record.key = kScrambleStart;
    record.state = kStateWrite;
    record.position = 0;
    record.fill = 0;
    record.writing = false;
    record.failed = false;
    record.temporary.clear();
    record.target.clear();
    record.crc = 0;
    record.crc_follows = true;
}

// The name a file written as name ends up under: an existing file matching
// it without regard to case is replaced; a new file keeps the spelling given,
// inside the resolved directory.
std::string WriteTarget(const char* name) {
    if (platform::PathExists(name)) return platform::ResolvePath(name);
    const std::string given = name;
    const size_t slash = given.rfind('/');
    if (slash == std::string::npos) return given;
    const std::string directory = slash == 0 ? "/" : given.substr(0, slash);
    const std::string resolved = platform::ResolvePath(directory.c_str());
    return (resolved == "/" ? std::string() : resolved) + "/" + given.substr(slash + 1);
}

// Writes bytes to the system file; false (and the record marked failed)
// when not all of them went out.
bool WriteOut(FileRecord& record, const void* data, size_t count) {
    if (count == 0) return true;
    record.crc = Crc32(record.crc, data, count);
    if (platform::WriteFile(record.handle, data, count)) return true;
    CountAnomaly();
    record.failed = true;
    return false;
}

// Closes the system file of a record; false when the system reports an
// error.
bool CloseSystemFile(FileRecord& record) {
    if (platform::CloseFile(record.handle)) return true;
    CountAnomaly();
    return false;
}

// Writes waiting data; drops read-ahead, moving the system position back to
// the logical one so that a following write or read lands where FileTell
// says.
void Flush(FileRecord& record) {
    const int32_t pending = record.fill - record.position;
    if (pending > 0) {
        if (record.state == kStateWrite) {
            WriteOut(record, record.buffer + record.position, static_cast<size_t>(pending));
        } else if (platform::SeekFile(record.handle, -pending, 1) < 0) {
            CountAnomaly();
        }
    }
    record.position = 0;
    record.fill = 0;
}

}  // namespace

uint8_t ScrambleBuffer(uint8_t* bytes, size_t count, uint8_t key) {
    for (size_t i = 0; i < count; ++i) {
        const uint8_t stored = static_cast<uint8_t>(bytes[i] ^ key);
        bytes[i] = stored;
        key = static_cast<uint8_t>(stored + kScrambleStep);
    }
    return key;
}

uint8_t UnscrambleBuffer(uint8_t* bytes, size_t count, uint8_t key) {
    for (size_t i = 0; i < count; ++i) {
        const uint8_t stored = bytes[i];
        bytes[i] = static_cast<uint8_t>(stored ^ key);
        key = static_cast<uint8_t>(stored + kScrambleStep);
    }
    return key;
}

int FileOpen(const char* name, int flags) {
    if (name == nullptr || *name == '\0' || (flags & (kFileRead | kFileWrite)) == 0) {
        CountAnomaly();
        return -1;
    }
    // Look for a record first, so that a refused open leaves nothing open
    // and no file created.
    FileRecord* record = FreeRecord();
    if (record == nullptr) {
        CountAnomaly();
        return -1;
    }
    const bool writing = (flags & kFileRead) == 0;
    std::string target;
    std::string temporary;
    platform::FileHandle handle = platform::kNoFile;
    if (writing) {
        target = WriteTarget(name);
        temporary = target + ".tmp";
        // Only one writer of a name at a time (the file is shared for reading only).
        for (const FileRecord& other : g_records) {
            if (other.handle != kFreeRecord && other.writing && other.target == target) {
                CountAnomaly();
                return -1;
            }
        }
        // A temporary left behind under another spelling is cleared away
        // too; ours is made new, never opened through what stands there.
        const std::string stale = platform::ResolvePath(temporary.c_str());
        if (stale != temporary) platform::RemoveFile(stale.c_str());
        handle = platform::CreateNewFile(temporary.c_str());
    } else {
        handle = platform::OpenFile(name, platform::OpenMode::Read);
    }
    if (handle < 0) {
        CountAnomaly();
        return -1;
    }
    ReleaseRecord(*record);
    record->handle = handle;
    record->scramble = static_cast<uint8_t>(flags & kFileScrambled);
    record->writing = writing;
    record->temporary = std::move(temporary);
    record->target = std::move(target);
    return handle;
}

int FileClose(int handle) {
    FileRecord* record = FindRecord(handle);
    if (record == nullptr) {
        CountAnomaly();
        return -1;
    }
    if (!record->writing) {
        const int result = CloseSystemFile(*record) ? 0 : -1;
        ReleaseRecord(*record);
        return result;
    }
    HeldFile held;
    if (FileCloseHeld(handle, &held) != 0) return -1;
    return CommitHeldFiles(std::span<const HeldFile>(&held, 1));
}

int FileCloseHeld(int handle, HeldFile* held) {
    FileRecord* record = FindRecord(handle);
    if (record == nullptr) {
        CountAnomaly();
        return -1;
    }
    if (!record->writing) {
        CountAnomaly();
        CloseSystemFile(*record);
        ReleaseRecord(*record);
        return -1;
    }
    Flush(*record);
    if (!record->failed && !platform::SyncFile(record->handle)) record->failed = true;
    if (!CloseSystemFile(*record)) record->failed = true;
    if (record->failed || held == nullptr) {
        // Something written was lost: the old file stays as it was.
        platform::RemoveFile(record->temporary.c_str());
        CountAnomaly();
        ReleaseRecord(*record);
        return -1;
    }
    held->temporary = record->temporary;
    held->target = record->target;
    held->crc = record->crc_follows ? record->crc : FileCrc32(record->temporary.c_str());
    ReleaseRecord(*record);
    return 0;
}

int CommitHeldFiles(std::span<const HeldFile> files) {
    std::vector<platform::PendingFile> pending;
    for (const HeldFile& file : files)
        pending.push_back({file.temporary, file.target});
    if (platform::ReplaceFiles(pending)) return 0;
    CountAnomaly();
    return -1;
}

void DiscardHeldFiles(std::span<const HeldFile> files) {
    for (const HeldFile& file : files) {
        if (!file.temporary.empty()) platform::RemoveFile(file.temporary.c_str());
    }
}

void ReportFailedWrite(const char* name) {
    platform::ConsolePrintf("Could not save %s: %s\n", name != nullptr ? name : "",
                            platform::LastErrorText());
}

int FileFlush(int handle) {
    FileRecord* record = FindRecord(handle);
    if (record == nullptr) {
        CountAnomaly();
        return 0;
    }
    Flush(*record);
    return 0;
}

int32_t FileWrite(int handle, const void* data, int32_t count) {
    FileRecord* record = FindRecord(handle);
    if (record == nullptr) {
        CountAnomaly();
        return 0;
    }
    if (count <= 0) return 0;
    if (data == nullptr) {
        CountAnomaly();
        return 0;
    }
    const uint8_t* bytes = static_cast<const uint8_t*>(data);
    // Read-ahead is dropped before writing, whether or not any of it is left.
    if (record->state == kStateRead) {
        Flush(*record);
        record->state = kStateWrite;
    }
    int32_t pending = record->fill - record->position;
    if (pending > 0 && count + pending > kFileBufferSize) {
        Flush(*record);
        pending = 0;
    }
    if (count + pending <= kFileBufferSize) {
        record->state = kStateWrite;
        uint8_t* to = record->buffer + record->fill;
        std::memcpy(to, bytes, static_cast<size_t>(count));
        if (record->scramble)
            record->key = ScrambleBuffer(to, static_cast<size_t>(count), record->key);
        record->fill = static_cast<uint16_t>(record->fill + count);
        return count;
    }
    // Larger than the buffer, with the buffer empty: straight to the file.
    // A scrambled file is scrambled through a copy, piece by piece, so the
    // caller's bytes are never touched.
    if (!record->scramble) {
        return WriteOut(*record, bytes, static_cast<size_t>(count)) ? count : 0;
    }
    static std::vector<uint8_t> piece(kDirectWritePiece);
    int32_t written = 0;
    while (written < count) {
        const int32_t size = std::min(count - written, kDirectWritePiece);
        std::memcpy(piece.data(), bytes + written, static_cast<size_t>(size));
        record->key = ScrambleBuffer(piece.data(), static_cast<size_t>(size), record->key);
        if (!WriteOut(*record, piece.data(), static_cast<size_t>(size))) return written;
        written += size;
    }
    return written;
}

int32_t FileRead(int handle, void* buffer, int32_t count) {
    FileRecord* record = FindRecord(handle);
    if (record == nullptr) {
        CountAnomaly();
        return 0;
    }
    if (count <= 0) return 0;
    if (buffer == nullptr) {
        CountAnomaly();
        return 0;
    }
    // Reading back moves the position the next write lands at.
    if (record->writing) record->crc_follows = false;
    uint8_t* to = static_cast<uint8_t*>(buffer);
    int32_t done = 0;
    while (done < count) {
        const int32_t wanted = count - done;
        int32_t available = record->fill - record->position;
        if (record->state == kStateWrite) {
            // Waiting data goes out before anything is read.
            Flush(*record);
            available = 0;
        }
        if (available == 0) {
            if (wanted > kFileBufferSize) {
                // Larger than the buffer: straight from the file.
                const int64_t got =
                    platform::ReadFile(record->handle, to + done, static_cast<size_t>(wanted));
                const int32_t read = got > 0 ? static_cast<int32_t>(got) : 0;
                if (read < wanted) CountAnomaly();
                if (record->scramble) {
                    record->key =
                        UnscrambleBuffer(to + done, static_cast<size_t>(read), record->key);
                }
                return done + read;
            }
            record->state = kStateRead;
            record->position = 0;
            record->fill = 0;
            const int64_t got = platform::ReadFile(record->handle, record->buffer, kFileBufferSize);
            if (got <= 0) {
                // End of the file (or an error): no more bytes.
                CountAnomaly();
                return done;
            }
            record->fill = static_cast<uint16_t>(got);
            if (record->scramble) {
                record->key = UnscrambleBuffer(record->buffer, record->fill, record->key);
            }
            available = record->fill;
        }
        const int32_t take = std::min(available, wanted);
        std::memcpy(to + done, record->buffer + record->position, static_cast<size_t>(take));
        record->position = static_cast<uint16_t>(record->position + take);
        done += take;
    }
    return done;
}

int32_t FileSeek(int handle, int32_t position) {
    FileRecord* record = FindRecord(handle);
    if (record == nullptr) {
        CountAnomaly();
        return -1;
    }
    // The key chain of a scrambled file does not follow seeks, nor does the
    // running CRC of a file being written.
    if (record->scramble) CountAnomaly();
    Flush(*record);
    if (record->writing) record->crc_follows = false;
    const int64_t at = platform::SeekFile(record->handle, position, 0);
    if (at != position) CountAnomaly();
    return at < 0 ? -1 : static_cast<int32_t>(at);
}

int32_t FileTell(int handle) {
    FileRecord* record = FindRecord(handle);
    if (record == nullptr) {
        CountAnomaly();
        return -1;
    }
    const int64_t at = platform::TellFile(record->handle);
    if (at < 0) {
        CountAnomaly();
        return -1;
    }
    const int32_t pending = record->fill - record->position;
    return static_cast<int32_t>(record->state == kStateRead ? at - pending : at + pending);
}

int32_t FileLength(int handle) {
    FileRecord* record = FindRecord(handle);
    if (record == nullptr) {
        CountAnomaly();
        return -1;
    }
    // Waiting data belongs to the file; read-ahead stays where it is.
    if (record->state == kStateWrite) Flush(*record);
    const int64_t length = platform::FileLength(record->handle);
    if (length < 0 || length > INT32_MAX) {
        CountAnomaly();
        return -1;
    }
    return static_cast<int32_t>(length);
}

int FileExists(const char* name) {
    if (name == nullptr || *name == '\0') return 0;
    // A file that exists but cannot be opened still exists.
    return platform::PathExists(name) ? 1 : 0;
}

int FileCopy(const char* from, const char* to) {
    // The destination is opened only when the source could be, so a missing
    // source never replaces the destination with an empty file.
    const int source = FileOpen(from, kFileRead);
    const int dest = source >= 0 ? FileOpen(to, kFileWrite) : -1;
    if (source >= 0 && dest >= 0) {
        const int32_t length = FileLength(source);
        uint8_t piece[kFileBufferSize];
        for (int32_t left = length; left > 0;) {
            const int32_t size = std::min(left, kFileBufferSize);
            const int32_t got = FileRead(source, piece, size);
            if (got > 0) FileWrite(dest, piece, got);
            if (got != size) {
                // The copy came up short: keep whatever the destination was.
                if (FileRecord* record = FindRecord(dest)) record->failed = true;
                break;
            }
            left -= size;
        }
        Heartbeat("FileCopy - 1");
    }
    if (dest >= 0) FileClose(dest);
    if (source >= 0) FileClose(source);
    return 0;
}

void CloseAllFiles() {
    for (FileRecord& record : g_records) {
        if (record.handle != kFreeRecord) FileClose(record.handle);
    }
}

}  // namespace vantor
