/*
 * Gives callers numbered handles to read-only members packed in archives and to loose files on
 * disk, behind one set of open, read, seek and close calls. DataLibraryInit works out the data
 * path and loads the archive directories; TWFOpen then tries loose files first and archive members
 * second, and the handle calls branch on the slot's kind. Everything shares the single
 * LibraryState, and the members of one archive share that archive's stream, so a member handle
 * keeps its own position. Init has to run before members can be found, and shutdown closes
 * whatever is still open.
 */
#include "base/data_library.hpp"

#include <algorithm>
#include <array>
#include <chrono>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <limits>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include "base/bytes.hpp"
#include "base/format.hpp"
#include "base/guard.hpp"
#include "base/memory.hpp"
#include "base/startup.hpp"
#include "platform/console.hpp"
#include "platform/file.hpp"
#include "platform/process.hpp"

namespace vantor {
namespace {

constexpr const char* kArchivePattern = "VTR*.wad";
constexpr uint32_t kDirectoryTag = 0x44574144u;  // "DAWD"
constexpr int kArchiveHeaderSize = 5;
constexpr int kEntryFixedSize = 9;  // offset, length and the name's zero
constexpr int kOpenNameRecords = 20;
constexpr size_t kOpenNameLength = 13;
constexpr int32_t kLargeWritePiece = 65520;

// These two markers share the byte DataHandle::kind with the archive indices, so an index must
// stay at 253 or lower. With kMaxArchives above 254 an archive could pass for a loose file or a
// free slot.
constexpr uint8_t kFreeSlot = 255;
constexpr uint8_t kLooseFile = 254;

// No destructor releases the stream or the directory, so an archive that is dropped has to go
// through CloseArchive. A copied or moved struct names the same resources as its source, and just
// one of the two may be closed.
struct DataArchive {
    uint32_t directory_size = 0;
    uint8_t count = 0;
    platform::FileHandle file = platform::kNoFile;
    uint8_t* directory = nullptr;  // directory_size bytes, from AllocMem
    std::vector<ArchiveEntry> members;
};

// Which fields count depends on kind: a loose file uses file and leaves its position to the
// stream, while an archive member uses position and member and reaches the stream through its
// archive.
struct DataHandle {
    uint8_t kind = kFreeSlot;                       // free, loose file, or the archive's index
    platform::FileHandle file = platform::kNoFile;  // a loose file's stream
    int32_t position = 0;                           // a member's position
    size_t member = 0;  // the member's index in its archive's member list
};

// Ties an open handle to the name it was opened under. HandleClose frees the record, and
// DataLibraryShutdown counts an anomaly for each one still set. 0 can mean free because
// AllocHandle starts at slot 1.
struct OpenName {
    char name[kOpenNameLength + 1] = {};
    uint8_t handle = 0;  // 0: record free
};

struct LibraryState {
    std::string data_path;
    // Survives ResetLibrary, so a path given before DataLibraryInit is still there when the
    // archives are opened.
    std::string cd_data_path;
    // Order matters: FindArchiveMember takes the first match, and open slots refer to archives by
    // index, so archives may only be appended while member handles are in use.
    std::vector<DataArchive> archives;
    std::array<DataHandle, kHandleSlots> handles{};
    std::array<OpenName, kOpenNameRecords> open_names{};
    // The directory search of FindFile.
    bool searching = false;
    std::string search_pattern;
    std::vector<std::string> search_results;
    size_t search_next = 0;
};

// The state is built at the first call, so code running during static initialisation elsewhere
// finds it ready.
LibraryState& State() {
    static LibraryState state;
    return state;
}

bool IsBlank(char c) {
    // Control characters count as blank too. The cast keeps bytes of 128 and above from turning
    // negative where char is signed, which would make them blank.
    return static_cast<unsigned char>(c) <= 32;
}

char FoldCase(char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

bool SameIgnoringCase(const char* a, const char* b) {
    for (; *a != '\0' && *b != '\0'; ++a, ++b) {
        if (FoldCase(*a) != FoldCase(*b)) return false;
    }
    // At least one string has ended here, and they match only if both have: "AB" against "ABC"
    // compares the zero with 'C' and gives false.
    return *a == *b;
}

// Lengths and positions are worked out in 64 bits but handed out as int32_t: a loose file of
// 3000000000 bytes is reported as 2147483647 instead of a negative number.
int32_t ClampToInt32(int64_t value) {
    return static_cast<int32_t>(std::clamp<int64_t>(value, std::numeric_limits<int32_t>::min(),
                                                    std::numeric_limits<int32_t>::max()));
}

// The handle's slot when it is one in use, else null (with an anomaly).
DataHandle* UsedSlot(int handle) {
    // The range test has to come first, because the handle indexes the array right after it. 0 is
    // refused as well, being the value a failed open returns.
    if (handle <= 0 || handle >= kHandleSlots || State().handles[handle].kind == kFreeSlot) {
        CountAnomaly();
        return nullptr;
    }
    return &State().handles[handle];
}

// Valid only for a slot whose kind is an archive index; with either marker value it would index
// past the archive table. Callers rule out loose files first.
const ArchiveEntry& MemberOf(const DataHandle& slot) {
    return State().archives[slot.kind].members[slot.member];
}

platform::FileHandle OpenHostFile(const std::string& path, platform::OpenMode mode) {
    return platform::OpenFile(path.c_str(), mode);
}

// Opens name in the current directory, then in the data directory, then in
// the disc's data directory; the first that opens wins. quiet 0 makes a
// file found nowhere fatal.
platform::FileHandle OpenOnPaths(const char* name, platform::OpenMode mode, int quiet) {
    LibraryState& state = State();
    platform::FileHandle file = OpenHostFile(name, mode);
    if (file != platform::kNoFile) {
        CountAnomaly();
        return file;
    }
    for (const std::string* directory : {&state.data_path, &state.cd_data_path}) {
        // An empty directory would only repeat the attempt in the current directory.
        if (directory->empty()) continue;
        file = OpenHostFile(*directory + name, mode);
        if (file != platform::kNoFile) return file;
    }
    if (quiet == 0) FatalError(300, platform::LastErrorText());
    return platform::kNoFile;
}

// Reads exactly count bytes: count, or 0 when fewer arrive (fatal 301 with a
// label).
int32_t ReadExact(void* buffer, int32_t count, platform::FileHandle file, const char* label) {
    if (count == 0) return 0;
    // count must not be negative, as the cast would turn it into a huge size. HandleRead filters
    // such counts, and OpenArchives bounds the directory size to the int32_t range.
    const int64_t got = platform::ReadFile(file, buffer, static_cast<size_t>(count));
    if (got == count) return count;
    if (label != nullptr) FatalError(301, label);
    return 0;
}

// The first free slot 1 .. 29, or 0 (with an anomaly).
int AllocHandle() {
    LibraryState& state = State();
    for (int i = 1; i < kHandleSlots; ++i) {
        if (state.handles[i].kind == kFreeSlot) return i;
    }
    CountAnomaly();
    return 0;
}

int FindArchiveMember(const char* name) {
    LibraryState& state = State();
    for (size_t a = 0; a < state.archives.size(); ++a) {
        const std::vector<ArchiveEntry>& members = state.archives[a].members;
        for (size_t m = 0; m < members.size(); ++m) {
            if (!SameIgnoringCase(members[m].name.c_str(), name)) continue;
            // The first match settles the search, even when no slot is free, so a member in an
            // earlier archive hides one of the same name in a later archive.
            const int handle = AllocHandle();
            if (handle == 0) return 0;
            DataHandle& slot = state.handles[handle];
            slot.kind = static_cast<uint8_t>(a);
            slot.position = 0;
            slot.member = m;
            return handle;
        }
    }
    return 0;
}

void CloseArchive(DataArchive& archive) {
    platform::CloseFile(archive.file);
    FreeMem(archive.directory);
    archive = DataArchive{};
}

// Opens every archive the directory search finds for pattern; returns how
// many joined the archive table.
int OpenArchives(const std::string& pattern) {
    LibraryState& state = State();
    int opened = 0;
    for (const std::string& found : platform::FindFiles(pattern.c_str())) {
        // By its name alone, through the search directories.
        DataArchive archive;
        archive.file = OpenOnPaths(found.c_str(), platform::OpenMode::Read, 0);
        uint8_t header[kArchiveHeaderSize];
        // The header is the directory's size in four bytes followed by the entry count in one, so
        // an archive lists at most 255 members.
        ReadExact(header, kArchiveHeaderSize, archive.file, "T7DataLibHH");
        archive.directory_size = LoadU32(header);
        archive.count = header[4];
        const int64_t file_length = platform::FileLength(archive.file);
        // The directory must fit in the file before anything is allocated
        // for it.
        if (file_length < kArchiveHeaderSize ||
            archive.directory_size > static_cast<uint64_t>(file_length - kArchiveHeaderSize) ||
            archive.directory_size > static_cast<uint32_t>(std::numeric_limits<int32_t>::max())) {
            FatalError(301, "T7DataLibH");
        }
        archive.directory = static_cast<uint8_t*>(AllocMem(archive.directory_size, kDirectoryTag));
        ReadExact(archive.directory, static_cast<int32_t>(archive.directory_size), archive.file,
                  "T7DataLibH");
        if (state.archives.size() >= static_cast<size_t>(kMaxArchives)) {
            // The table is full: the first archives keep working.
            CountAnomaly();
            // This archive never reached the table, so ResetLibrary would not find it; its stream
            // and directory are released here.
            CloseArchive(archive);
            continue;
        }
        // The whole file's length is passed because member offsets count from the start of the
        // archive, not from the end of its directory.
        archive.members = ParseArchiveDirectory(
            std::span<const uint8_t>(archive.directory, archive.directory_size), archive.count,
            static_cast<uint64_t>(file_length));
        state.archives.push_back(std::move(archive));
        // The last free place of the table is taken.
        if (state.archives.size() == static_cast<size_t>(kMaxArchives)) CountAnomaly();
        ++opened;
    }
    return opened;
}

// V6DATA wins when it holds more than blanks; otherwise the program's own directory is used. The
// result ends in '/', which callers rely on when they append a name directly: " /data/v6 " becomes
// "/data/v6/", and a program path of "/opt/app/run" gives "/opt/app/".
std::string WorkOutDataPath() {
    std::string path;
    const char* from_env = platform::GetEnv("V6DATA");
    if (from_env != nullptr) {
        while (*from_env != '\0' && IsBlank(*from_env))
            ++from_env;
        path = from_env;
        while (!path.empty() && IsBlank(path.back()))
            path.pop_back();
    }
    if (path.empty()) {
        // A program started through PATH has no '/' in its own path: its
        // real directory is what the user expects then.
        const std::string program = ProgramPath != nullptr ? ProgramPath : "";
        const size_t slash = program.rfind('/');
        path = slash == std::string::npos ? platform::ProgramDirectory()
                                          : program.substr(0, slash + 1);
        while (!path.empty() && IsBlank(path.back()))
            path.pop_back();
    }
    if (path.empty() || path.back() != '/') path += '/';
    return path;
}

void ResetSearch() {
    LibraryState& state = State();
    state.searching = false;
    state.search_pattern.clear();
    state.search_results.clear();
    state.search_next = 0;
}

// Closes every archive and every handle left open and forgets the search.
void ResetLibrary() {
    LibraryState& state = State();
    // A member slot owns no stream, so only loose files are closed here; the archives' streams
    // follow once no slot refers to them.
    for (DataHandle& slot : state.handles) {
        if (slot.kind == kLooseFile) platform::CloseFile(slot.file);
        slot = DataHandle{};
    }
    for (OpenName& record : state.open_names)
        record = OpenName{};
    for (DataArchive& archive : state.archives)
        CloseArchive(archive);
    state.archives.clear();
    ResetSearch();
}

// A time as the DOS time and date words: hours, minutes and seconds / 2;
// years since 1980, month, day. Local time, as the DOS clock kept it.
void DosTimeAndDate(std::time_t when, uint32_t& time_word, uint32_t& date_word) {
    const std::tm* local = std::localtime(&when);
    if (local == nullptr) {
        time_word = 0;
        date_word = (1u << 5) | 1u;
        return;
    }
    // localtime returns a pointer to storage it reuses, so the fields are copied before they are
    // adjusted.
    std::tm parts = *local;
    int year = parts.tm_year + 1900;
    int month = parts.tm_mon + 1;
    int day = parts.tm_mday;
    // The date word has seven bits for the year, which covers 1980 to 2107. Times outside are
    // pinned to the first or last moment it can express, as a year before 1980 would give a
    // negative value to shift.
    if (year < 1980) {
        year = 1980;
        month = 1;
        day = 1;
        parts = std::tm{};
    } else if (year > 2107) {
        year = 2107;
        month = 12;
        day = 31;
        parts.tm_hour = 23;
        parts.tm_min = 59;
        parts.tm_sec = 58;
    }
    // 13:45:30 gives 13 << 11 | 45 << 5 | 15 = 28079. Capping at 59 keeps a leap second's 60 from
    // becoming 30, a value no ordinary second produces.
    time_word = static_cast<uint32_t>(parts.tm_hour << 11 | parts.tm_min << 5 |
                                      std::min(parts.tm_sec, 59) / 2);
    // 15 June 1995 gives 15 << 9 | 6 << 5 | 15 = 7887.
    date_word = static_cast<uint32_t>((year - 1980) << 9 | month << 5 | day);
}

}  // namespace

// The pointer refers to the library's own string and holds only until the path changes, as it does
// in DataLibraryInit and DataLibraryShutdown.
const char* GetDataPath() {
    return State().data_path.c_str();
}

const char* GetCdDataPath() {
    return State().cd_data_path.c_str();
}

// Names are appended to the path as it stands, so it needs its own trailing '/'. Set it before
// DataLibraryInit if archives there are to be opened; later it only affects loose files.
void SetCdDataPath(const char* path) {
    State().cd_data_path = path != nullptr ? path : "";
}

// Returns a handle from 1 up, or 0 on failure. Null arguments and unknown modes return 0 even when
// quiet is 0; only a failed open is fatal then. Modes match in either case, and "wt" is treated
// exactly like "wb".
int TWFOpen(const char* name, const char* mode, int quiet) {
    if (name == nullptr || mode == nullptr) {
        CountAnomaly();
        return 0;
    }
    platform::OpenMode open_mode;
    if (SameIgnoringCase(mode, "rb")) {
        open_mode = platform::OpenMode::Read;
    } else if (SameIgnoringCase(mode, "wb") || SameIgnoringCase(mode, "wt")) {
        open_mode = platform::OpenMode::Write;
    } else if (SameIgnoringCase(mode, "r+b")) {
        open_mode = platform::OpenMode::ReadWrite;
    } else {
        CountAnomaly();
        return 0;
    }
    LibraryState& state = State();
    int handle = 0;
    // quiet is passed as 1 because a missing loose file is not yet a failure: the archives may
    // still hold the name. A loose file therefore overrides a member of the same name.
    const platform::FileHandle file = OpenOnPaths(name, open_mode, 1);
    if (file != platform::kNoFile) {
        handle = AllocHandle();
        if (handle != 0) {
            state.handles[handle].kind = kLooseFile;
            state.handles[handle].file = file;
        } else {
            // Without a slot nothing would refer to the stream any more, so it is closed here.
            platform::CloseFile(file);
        }
    } else if (open_mode == platform::OpenMode::Read) {
        // Only reads look inside the archives.
        handle = FindArchiveMember(name);
    }
    if (handle == 0) {
        if (quiet == 0) {
            char text[512];
            FormatText(text, sizeof text, "TWFOpen Failure (%d) on file %s %s\n", int32_t{0}, name,
                       platform::LastErrorText());
            CountAnomaly();
            FatalError(300, text);
        }
        return 0;
    }
    // With all 20 records taken the file still opens but goes unrecorded, and HandleClose then
    // counts an anomaly for it.
    for (OpenName& record : state.open_names) {
        if (record.handle != 0) continue;
        std::strncpy(record.name, name, kOpenNameLength);
        // strncpy writes no terminator when the name fills all 13 characters; longer names are cut
        // to that length.
        record.name[kOpenNameLength] = '\0';
        record.handle = static_cast<uint8_t>(handle);
        break;
    }
    return handle;
}

// Loose files and members differ at the end of the data: a loose file that cannot supply count
// bytes gives 0, or is fatal with a label, while a member's request is first cut to what remains.
// With length 100 and position 90, asking for 20 reads and returns 10.
int32_t HandleRead(void* dest, int32_t count, int handle, const char* label) {
    DataHandle* slot = UsedSlot(handle);
    if (slot == nullptr) return 0;
    if (count <= 0) return 0;
    if (dest == nullptr) {
        CountAnomaly();
        return 0;
    }
    if (slot->kind == kLooseFile) return ReadExact(dest, count, slot->file, label);
    const ArchiveEntry& member = MemberOf(*slot);
    // Nothing lies before a member's start or past its end.
    if (slot->position < 0 || static_cast<uint32_t>(slot->position) >= member.length) return 0;
    count = static_cast<int32_t>(std::min<int64_t>(count, int64_t{member.length} - slot->position));
    const platform::FileHandle file = State().archives[slot->kind].file;
    // The stream is shared by every handle into this archive, so another read may have moved it;
    // it is positioned anew for each read.
    platform::SeekFile(file, int64_t{member.offset} + slot->position, 0);
    // The position moves on before the read, so it advances even when ReadExact comes back with 0.
    slot->position = ClampToInt32(int64_t{slot->position} + count);
    return ReadExact(dest, count, file, label);
}

int32_t HandleWrite(const void* data, int32_t count, int handle) {
    DataHandle* slot = UsedSlot(handle);
    if (slot == nullptr) return 0;
    if (slot->kind != kLooseFile || count < 0 || (data == nullptr && count > 0)) {
        // Archive members cannot be written.
        CountAnomaly();
        return 0;
    }
    if (count == 0) return 0;
    if (!platform::WriteFile(slot->file, data, static_cast<size_t>(count))) FatalError(302, "");
    return count;
}

// Splits the data into pieces of at most 65520 bytes: 150000 bytes go out as 65520, 65520 and
// 18960. It stops at the first piece HandleWrite refuses and returns what was written so far; a
// count of zero or less returns 0.
int32_t HandleWriteLarge(const void* data, int32_t count, int handle) {
    const uint8_t* bytes = static_cast<const uint8_t*>(data);
    int32_t written = 0;
    while (written < count) {
        const int32_t piece = std::min(count - written, kLargeWritePiece);
        const int32_t put = HandleWrite(bytes + written, piece, handle);
        if (put <= 0) break;
        written += put;
    }
    return written;
}

// Modes 0, 1 and 2 count from the start, the current position and the end. In mode 2 the offset
// runs backwards: 10 on a member of length 100 leads to position 90. The result is 0 in every
// case, so callers needing the new position must ask HandleTell.
int HandleSeek(int handle, int32_t offset, int mode) {
    DataHandle* slot = UsedSlot(handle);
    if (slot == nullptr) return 0;
    if (slot->kind == kLooseFile) {
        int64_t at = -1;
        if (mode == 0 || mode == 1) {
            at = platform::SeekFile(slot->file, offset, mode);
        } else if (mode == 2) {
            // The offset is widened before it is negated, since the lowest int32_t has no positive
            // counterpart.
            at = platform::SeekFile(slot->file, -int64_t{offset}, 2);
        }
        if (at < 0) CountAnomaly();
        return 0;
    }
    if (mode == 0) {
        // A member's position is stored without a check against its length. Outside the member it
        // stays as set, and HandleRead returns 0 until it is moved back.
        slot->position = offset;
    } else if (mode == 1) {
        slot->position = ClampToInt32(int64_t{slot->position} + offset);
    } else if (mode == 2) {
        slot->position = ClampToInt32(int64_t{MemberOf(*slot).length} - offset);
    }
    return 0;
}

int32_t HandleTell(int handle) {
    DataHandle* slot = UsedSlot(handle);
    if (slot == nullptr) return 0;
    if (slot->kind == kLooseFile) return ClampToInt32(platform::TellFile(slot->file));
    return slot->position;
}

int32_t HandleLength(int handle) {
    DataHandle* slot = UsedSlot(handle);
    if (slot == nullptr) return 0;
    if (slot->kind == kLooseFile) return ClampToInt32(platform::FileLength(slot->file));
    return ClampToInt32(MemberOf(*slot).length);
}

void HandleClose(int handle) {
    DataHandle* slot = UsedSlot(handle);
    if (slot == nullptr) return;
    LibraryState& state = State();
    bool recorded = false;
    // The record is matched by handle number, so it must be cleared before the slot can be handed
    // out again.
    for (OpenName& record : state.open_names) {
        if (record.handle != handle) continue;
        record = OpenName{};
        recorded = true;
        break;
    }
    if (!recorded) CountAnomaly();
    if (slot->kind == kLooseFile) platform::CloseFile(slot->file);
    *slot = DataHandle{};
}

// Steps through the matches one per call, returning 0 with a name in out, or 1 when there are no
// more. Only one search exists at a time: a call with another pattern drops the current one, and
// coming back to the first pattern starts it from the beginning.
int FindFile(const char* pattern, char* out, size_t out_size) {
    if (pattern == nullptr || out == nullptr || out_size == 0) {
        CountAnomaly();
        return 1;
    }
    LibraryState& state = State();
    if (!state.searching || state.search_pattern != pattern) {
        state.searching = true;
        state.search_pattern = pattern;
        state.search_results = platform::FindFiles(pattern);
        state.search_next = 0;
    }
    if (state.search_next >= state.search_results.size()) {
        // Nothing more: the next call starts over.
        ResetSearch();
        return 1;
    }
    const std::string& name = state.search_results[state.search_next++];
    // One byte is kept for the terminator, so a name longer than the buffer is cut rather than
    // refused.
    const size_t length = std::min(name.size(), out_size - 1);
    std::memcpy(out, name.data(), length);
    out[length] = '\0';
    return 0;
}

// Goes through TWFOpen, so archive members count as existing too. It needs a free handle slot for
// the moment of the test.
int DataFileExists(const char* name) {
    const int handle = TWFOpen(name, "rb", 1);
    if (handle == 0) return 0;
    HandleClose(handle);
    return 1;
}

// Mixes a loose file's size and modification time into one number, to tell whether it changed.
// Archives are not searched, and 1 is returned when the file or its details cannot be had. The
// time is taken as local time, so another time zone gives another value for the same file.
uint32_t FileFingerprint(const char* name) {
    if (name == nullptr) return 1;
    // The loose file the data library would open for name.
    LibraryState& state = State();
    std::string path;
    // The empty string stands for the current directory, which keeps the order the same as in
    // OpenOnPaths.
    for (const std::string& directory : {std::string(), state.data_path, state.cd_data_path}) {
        const std::string candidate = platform::ResolvePath((directory + name).c_str());
        if (platform::PathExists(candidate.c_str()) && !platform::IsDirectory(candidate.c_str())) {
            path = candidate;
            break;
        }
    }
    if (path.empty()) return 1;
    std::error_code error;
    const uintmax_t size = std::filesystem::file_size(path, error);
    if (error) return 1;
    const auto written = std::filesystem::last_write_time(path, error);
    if (error) return 1;
    const auto system_time = std::chrono::file_clock::to_sys(written);
    const std::time_t when = std::chrono::system_clock::to_time_t(
        std::chrono::time_point_cast<std::chrono::system_clock::duration>(system_time));
    uint32_t t = 0;
    uint32_t d = 0;
    DosTimeAndDate(when, t, d);
    const uint32_t s = static_cast<uint32_t>(size);
    // Unsigned arithmetic wraps, so large products are well defined. With t = 1, d = 33 and s = 10
    // this is 330 ^ 4 ^ 528 ^ 10 = 852.
    return (t * d * s) ^ (t << 2) ^ (d << 4) ^ s;
}

// Returns 0 when at least one archive is open, else 1. It starts from a reset, so a second call
// closes all handles and archives of the first.
int DataLibraryInit() {
    ResetLibrary();
    LibraryState& state = State();
    // Has to be set before OpenArchives runs, because OpenOnPaths looks for the archives there.
    state.data_path = WorkOutDataPath();
    platform::ConsolePrintf("DataPath is %s  ... ", state.data_path.c_str());
    if (!state.cd_data_path.empty()) CountAnomaly();
    // The data directory is searched only when the current directory yielded no archive. The
    // disc's archives are added after either, so their members are found last.
    if (OpenArchives(kArchivePattern) == 0) OpenArchives(state.data_path + kArchivePattern);
    if (!state.cd_data_path.empty()) OpenArchives(state.cd_data_path + kArchivePattern);
    if (state.archives.empty()) {
        CountAnomaly();
        return 1;
    }
    return 0;
}

int DataLibraryShutdown() {
    LibraryState& state = State();
    // Leftover handles are counted before ResetLibrary, which wipes these records.
    for (const OpenName& record : state.open_names) {
        if (record.handle != 0) CountAnomaly();
    }
    ResetLibrary();
    state.data_path.clear();
    return 0;
}

// Each entry is a four-byte offset, a four-byte length and a zero-terminated name, packed without
// padding. The result can be shorter than count, so an index into it is not the entry's number in
// the directory.
std::vector<ArchiveEntry> ParseArchiveDirectory(std::span<const uint8_t> directory, int count,
                                                uint64_t archive_length) {
    std::vector<ArchiveEntry> entries;
    if (count < 0) {
        CountAnomaly();
        return entries;
    }
    // count is only a claim, so the reservation is limited to the number of smallest entries the
    // bytes could hold.
    entries.reserve(
        std::min<size_t>(static_cast<size_t>(count), directory.size() / kEntryFixedSize));
    size_t at = 0;
    for (int i = 0; i < count; ++i) {
        // The entry's fixed part and a terminated name must lie inside the
        // directory; otherwise neither it nor anything after it can be found.
        const size_t room = directory.size() - at;
        const uint8_t* name_start = nullptr;
        const void* zero = nullptr;
        if (room >= kEntryFixedSize) {
            name_start = directory.data() + at + 8;
            // room is at least 9 here, so the search covers at least one byte and cannot run past
            // the directory.
            zero = std::memchr(name_start, 0, room - 8);
        }
        if (zero == nullptr) {
            CountAnomaly(static_cast<uint32_t>(count - i));
            break;
        }
        const size_t name_length =
            static_cast<size_t>(static_cast<const uint8_t*>(zero) - name_start);
        ArchiveEntry entry;
        entry.offset = LoadU32(directory.data() + at);
        entry.length = LoadU32(directory.data() + at + 4);
        // Moves on before the range check, so a rejected entry does not stop the next from being
        // found. A five-letter name makes the entry 9 + 5 = 14 bytes long.
        at += kEntryFixedSize + name_length;
        // Adding in 64 bits keeps a large offset plus length from wrapping round to a small sum
        // that would pass.
        if (uint64_t{entry.offset} + entry.length > archive_length) {
            CountAnomaly();
            continue;
        }
        entry.name.assign(reinterpret_cast<const char*>(name_start), name_length);
        entries.push_back(std::move(entry));
    }
    return entries;
}

}  // namespace vantor
