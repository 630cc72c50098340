// The "CD ROM" row: finds the data directory of the game disc. A disc's data
// lives in a directory named CDDATA (in any case) at the top of the medium,
// holding the data archives. VANTOR_CDDATA may name that directory directly;
// otherwise the mount points of removable media are searched.
#include "base/cdrom.hpp"

#include <span>
#include <string>
#include <vector>

#include "base/data_library.hpp"
#include "platform/file.hpp"
#include "platform/process.hpp"

namespace vantor {

// Where removable media are mounted: every directory depth levels below
// directory is the top of a medium.
struct MediaRoot {
    const char* directory;
    int depth;
};

// The disc search over the given mount roots (tests pass their own); the
// row itself uses the system's.
int CdRomInitWithRoots(std::span<const MediaRoot> roots);

namespace {

constexpr const char* kCdDataName = "CDDATA";
constexpr const char* kArchivePattern = "VTR*.wad";

constexpr MediaRoot kSystemMediaRoots[] = {
    {"/media", 1},
    {"/media", 2},
    {"/run/media", 2},
};

std::string JoinPath(const std::string& directory, const std::string& name) {
    if (directory.empty()) return name;
    return directory.back() == '/' ? directory + name : directory + "/" + name;
}

bool HoldsArchive(const std::string& directory) {
    return platform::IsDirectory(directory.c_str()) &&
           !platform::FindFiles(JoinPath(directory, kArchivePattern).c_str()).empty();
}

bool SameIgnoringCase(const std::string& a, const char* b) {
    size_t i = 0;
    for (; i < a.size() && b[i] != '\0'; ++i) {
        char x = a[i];
        char y = b[i];
        if (x >= 'a' && x <= 'z') x = static_cast<char>(x - 'a' + 'A');
        if (y >= 'a' && y <= 'z') y = static_cast<char>(y - 'a' + 'A');
        if (x != y) return false;
    }
    return i == a.size() && b[i] == '\0';
}

// The CDDATA directory at the top of the medium mounted at mount, holding
// an archive; "" when there is none.
std::string CdDataOnMedium(const std::string& mount) {
    for (const std::string& name : platform::ListSubdirectories(mount.c_str())) {
        if (!SameIgnoringCase(name, kCdDataName)) continue;
        const std::string candidate = JoinPath(mount, name);
        if (HoldsArchive(candidate)) return candidate;
    }
    return std::string();
}

// Every directory depth levels below directory, in byte order, searched for
// a medium's CDDATA.
std::string SearchBelow(const std::string& directory, int depth) {
    for (const std::string& name : platform::ListSubdirectories(directory.c_str())) {
        const std::string below = JoinPath(directory, name);
        const std::string found =
            depth <= 1 ? CdDataOnMedium(below) : SearchBelow(below, depth - 1);
        if (!found.empty()) return found;
    }
    return std::string();
}

}  // namespace

int CdRomInitWithRoots(std::span<const MediaRoot> roots) {
    SetCdDataPath("");
    std::string found;
    if (const char* named = platform::GetEnv("VANTOR_CDDATA"); named != nullptr && *named != '\0') {
        const std::string directory = platform::ResolvePath(named);
        if (HoldsArchive(directory)) found = directory;
    }
    for (size_t i = 0; found.empty() && i < roots.size(); ++i) {
        if (roots[i].directory == nullptr || roots[i].depth < 1) continue;
        found = SearchBelow(roots[i].directory, roots[i].depth);
    }
    if (found.empty()) return 1;
    if (found.back() != '/') found += '/';
    SetCdDataPath(found.c_str());
    return 0;
}

int CdRomInit() {
    return CdRomInitWithRoots(kSystemMediaRoots);
}

int CdRomShutdown() {
    SetCdDataPath("");
    return 0;
}

}  // namespace vantor
