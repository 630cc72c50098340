/*
 * Runs the disc search on small directory trees built in a temporary directory, with mount roots
 * of the test's own instead of the system's. Each test creates the media, calls CdRomInitWithRoots
 * and reads the outcome through GetCdDataPath. The path and the VANTOR_CDDATA variable are global
 * to the process, so the fixture clears both before a test and restores the variable afterwards.
 */
#include "base/cdrom.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <span>
#include <string>

#include "base/data_library.hpp"
#include "platform/test_directory_support.hpp"

namespace vantor {

// The disc search over given mount roots (defined with the row).
struct MediaRoot {
    // The struct is defined again in cdrom.cpp, so members, types and order must stay the same in
    // both places; the linker would not report a difference.
    const char* directory;
    int depth;
};
int CdRomInitWithRoots(std::span<const MediaRoot> roots);

namespace {

namespace fs = std::filesystem;

void PutFile(const fs::path& path) {
    fs::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary);
    out << "x";
}

class CdRomTest : public ::testing::Test {
  protected:
    void SetUp() override {
        dir_.emplace("vantor_cdrom_", TestDirectory::Enter::No);
        // The value is copied into a string because the pointer from getenv may not outlive the
        // unsetenv below.
        if (const char* old = std::getenv("VANTOR_CDDATA")) old_env_ = old;
        unsetenv("VANTOR_CDDATA");
        SetCdDataPath("");
    }
    void TearDown() override {
        CdRomShutdown();
        if (old_env_) {
            setenv("VANTOR_CDDATA", old_env_->c_str(), 1);
        } else {
            unsetenv("VANTOR_CDDATA");
        }
        dir_.reset();
    }

    std::string Path(const std::string& relative) const {
        return (dir_->path() / relative).string();
    }

    std::optional<TestDirectory> dir_;
    std::optional<std::string> old_env_;
};

TEST_F(CdRomTest, FindsTheFirstMediumWithACdDataDirectoryHoldingAnArchive) {
    // In byte order: A has no CDDATA, B's holds no archive, C's does, D's too.
    fs::create_directories(Path("media/user/A/other"));
    PutFile(Path("media/user/B/CDDATA/readme.txt"));
    PutFile(Path("media/user/C/CdData/vtr1.WAD"));
    PutFile(Path("media/user/D/CDDATA/VTR1.wad"));
    const std::string media = Path("media");
    const MediaRoot roots[] = {{media.c_str(), 1}, {media.c_str(), 2}};
    // At depth 1 "user" itself is taken for a medium and has no CDDATA. Depth 2 reaches A to D,
    // and C wins although its directory and archive are spelled in another case.
    EXPECT_EQ(CdRomInitWithRoots(roots), 0);
    EXPECT_EQ(std::string(GetCdDataPath()), Path("media/user/C/CdData/"));
    EXPECT_EQ(CdRomShutdown(), 0);
    EXPECT_STREQ(GetCdDataPath(), "");
}

TEST_F(CdRomTest, EachRootIsSearchedAtItsOwnDepthAndInOrder) {
    PutFile(Path("media/DISC/CDDATA/VTR1.wad"));
    PutFile(Path("run/media/user/DISC2/cddata/VTR2.wad"));
    const std::string media = Path("media");
    const std::string run = Path("run/media");
    // At depth 2 the search below media takes DISC/CDDATA for a medium, finds nothing in it and
    // moves on to the second root.
    const MediaRoot deep_only[] = {{media.c_str(), 2}, {run.c_str(), 2}};
    EXPECT_EQ(CdRomInitWithRoots(deep_only), 0);
    EXPECT_EQ(std::string(GetCdDataPath()), Path("run/media/user/DISC2/cddata/"));
    const MediaRoot shallow_first[] = {{media.c_str(), 1}, {run.c_str(), 2}};
    EXPECT_EQ(CdRomInitWithRoots(shallow_first), 0);
    EXPECT_EQ(std::string(GetCdDataPath()), Path("media/DISC/CDDATA/"));
}

TEST_F(CdRomTest, TheNamedDirectoryComesFirst) {
    PutFile(Path("media/DISC/CDDATA/VTR1.wad"));
    PutFile(Path("elsewhere/Game Data/VTR1.wad"));
    const std::string media = Path("media");
    const MediaRoot roots[] = {{media.c_str(), 1}};
    // The spelling differs from the directory on disk, and the result must carry the real one.
    setenv("VANTOR_CDDATA", Path("ELSEWHERE/game data").c_str(), 1);
    EXPECT_EQ(CdRomInitWithRoots(roots), 0);
    EXPECT_EQ(std::string(GetCdDataPath()), Path("elsewhere/Game Data/"));
    // A named directory without archives: the media are searched.
    setenv("VANTOR_CDDATA", Path("media").c_str(), 1);
    EXPECT_EQ(CdRomInitWithRoots(roots), 0);
    EXPECT_EQ(std::string(GetCdDataPath()), Path("media/DISC/CDDATA/"));
}

TEST_F(CdRomTest, NoDiscFailsTheRow) {
    fs::create_directories(Path("media/DISC/CDDATA"));
    // An archive beside CDDATA does not count; it has to lie inside.
    PutFile(Path("media/DISC/VTR1.wad"));
    const std::string media = Path("media");
    const MediaRoot roots[] = {{media.c_str(), 1}, {media.c_str(), 2}};
    EXPECT_EQ(CdRomInitWithRoots(roots), 1);
    EXPECT_STREQ(GetCdDataPath(), "");
    // Without roots and without the variable there is nothing to search, which is also a failure.
    EXPECT_EQ(CdRomInitWithRoots({}), 1);
}

}  // namespace
}  // namespace vantor
