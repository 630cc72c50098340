/*
 * Exercises the data library against real files: archives and loose files are laid out in a fresh
 * directory, the library is started, and names are read back through its handles. Small builders
 * compose archive images byte by byte, so a test can also hand over a damaged one. The library,
 * its paths and the anomaly counter are shared by the whole process; the fixture therefore puts
 * the paths back after each test, and anomalies are compared as differences. Archives must be on
 * disk before the library starts. The directory parser is also tested alone on bytes in memory,
 * and fatal errors are provoked in a child process whose output comes back through a file.
 */
#include "base/data_library.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <optional>
#include <span>
#include <sstream>
#include <string>
#include <vector>

#include "base/guard.hpp"
#include "base/startup.hpp"
#include "platform/file.hpp"
#include "platform/test_directory_support.hpp"

namespace vantor {
namespace {

namespace fs = std::filesystem;

// One file to pack into a test archive. The name goes into the directory exactly as spelled, so
// tests can choose its case.
struct Member {
    std::string name;
    std::string data;
};

// Lowest byte first, whatever the byte order of the machine: 1000 (0x3E8) becomes E8 03 00 00.
std::string U32(uint32_t value) {
    std::string bytes(4, '\0');
    for (int i = 0; i < 4; ++i)
        bytes[i] = static_cast<char>(value >> (8 * i) & 0xFF);
    return bytes;
}

// One directory entry as it lies in an archive.
std::string Entry(uint32_t offset, uint32_t length, const std::string& name) {
    // The terminator is added as a one-character string, because appending the literal "\0" would
    // add nothing.
    return U32(offset) + U32(length) + name + std::string(1, '\0');
}

// A whole archive: header, directory, then the members' bytes in order.
std::string ArchiveBytes(const std::vector<Member>& members) {
    // Member offsets count from the start of the file, so the size of the whole directory must be
    // known before the first entry can be built. Each entry takes two 4-byte numbers, the name and
    // its terminator, hence 9 plus the name.
    size_t directory_size = 0;
    for (const Member& m : members)
        directory_size += 9 + m.name.size();
    std::string directory;
    std::string data;
    // The header is 5 bytes: a 4-byte directory size and a 1-byte count. With the single member
    // "M" the directory is 10 bytes and the member's data starts at 15.
    uint32_t offset = static_cast<uint32_t>(5 + directory_size);
    for (const Member& m : members) {
        directory += Entry(offset, static_cast<uint32_t>(m.data.size()), m.name);
        data += m.data;
        offset += static_cast<uint32_t>(m.data.size());
    }
    // The stored size covers the directory alone, without the header. The count has one byte, so a
    // test archive can describe at most 255 members.
    return U32(static_cast<uint32_t>(directory.size())) +
           std::string(1, static_cast<char>(members.size())) + directory + data;
}

// Replaces a file that is already there and creates missing parent directories. A bare name has an
// empty parent path, for which "." stands in.
void PutFile(const fs::path& path, const std::string& bytes) {
    fs::create_directories(path.parent_path().empty() ? fs::path(".") : path.parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
}

// Reads straight from disk, past the library, so that results can be checked independently. A file
// that does not open gives an empty string.
std::string FileText(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream content;
    content << in.rdbuf();
    return content.str();
}

// Reads a whole data file through the library; nullopt when it does not open.
std::optional<std::string> ReadData(const char* name) {
    const int handle = TWFOpen(name, "rb", 1);
    if (handle == 0) return std::nullopt;
    std::string bytes(static_cast<size_t>(HandleLength(handle)), '\0');
    // An empty file needs no read. The label makes a failed read fatal, so no test goes on with
    // bytes that never arrived.
    if (!bytes.empty())
        HandleRead(bytes.data(), static_cast<int32_t>(bytes.size()), handle, "test");
    // A handle kept here would use up one of the 29 and count an anomaly at shutdown.
    HandleClose(handle);
    return bytes;
}

// Every test runs in its own empty directory, with no V6DATA, a program path
// whose directory holds nothing, and no disc.
class DataLibraryTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // In this style the child starts the test program afresh and runs the test again up to the
        // death statement, so it builds its own files on the way.
        GTEST_FLAG_SET(death_test_style, "threadsafe");
        // A death-test child re-runs this set-up: it gets a directory of its
        // own so it never removes the one the parent stands in.
        output_ =
            (fs::path(::testing::TempDir()) / (std::string("vantor_datalib_") + CurrentTestName()))
                .string() +
            ".out";
        dir_.emplace("vantor_datalib_");
        // The value is copied before unsetenv, after which the pointer from getenv may no longer
        // be valid.
        if (const char* old = std::getenv("V6DATA")) old_v6data_ = old;
        unsetenv("V6DATA");
        old_program_path_ = ProgramPath;
        ProgramPath = "/nonexistent-vantor-dir/vantor";
        SetCdDataPath("");
    }
    // The library is shut down first, while its directory still exists. Some tests have already
    // shut it down by then, so a second shutdown must do no harm.
    void TearDown() override {
        DataLibraryShutdown();
        SetCdDataPath("");
        ProgramPath = old_program_path_;
        if (old_v6data_) {
            setenv("V6DATA", old_v6data_->c_str(), 1);
        } else {
            unsetenv("V6DATA");
        }
        dir_.reset();
        // Most tests never create this file; removing a missing one is not an error.
        fs::remove(output_);
    }

    // Starts the library, swallowing its "DataPath is" line.
    int Init() {
        ::testing::internal::CaptureStdout();
        // Nothing may leave the function between the two capture calls: gtest allows only one
        // capture of standard output at a time, and the next Init would abort.
        const int result = DataLibraryInit();
        printed_ = ::testing::internal::GetCapturedStdout();
        return result;
    }

    // Optional, so that the directory is made and given up at fixed points of SetUp and TearDown
    // instead of living as long as the fixture object.
    std::optional<TestDirectory> dir_;
    // Where a death-test child writes its standard output. The path depends on the test's name and
    // not on dir_, so parent and child agree on it although their directories differ.
    std::string output_;
    std::string printed_;
    // Empty when V6DATA was not set, which TearDown must tell apart from set to an empty value.
    std::optional<std::string> old_v6data_;
    const char* old_program_path_ = nullptr;
};

TEST_F(DataLibraryTest, LooseFileInTheCurrentDirectoryBeatsAMemberDifferingOnlyInCase) {
    PutFile("VTR1.wad", ArchiveBytes({{"DATA.TXT", "archive"}}));
    PutFile("data.txt", "loose");
    ASSERT_EQ(Init(), 0);
    // The member matches this spelling exactly and still loses to the loose file, whose name
    // differs in case.
    EXPECT_EQ(ReadData("DATA.TXT"), "loose");
    EXPECT_EQ(ReadData("Data.Txt"), "loose");
}

TEST_F(DataLibraryTest, MembersMatchWithoutCaseAndTheFirstArchiveWins) {
    PutFile("VTR1.wad",
            ArchiveBytes({{"Shared.Bin", "first"}, {"a_very_long_member_name.table", "x"}}));
    // The archive's own file name is in the other case too, so finding ONLY2.BIN shows that the
    // search for archives ignores case.
    PutFile("vtr2.WAD", ArchiveBytes({{"SHARED.BIN", "second"}, {"ONLY2.BIN", "two"}}));
    ASSERT_EQ(Init(), 0);
    EXPECT_EQ(ReadData("shared.bin"), "first");
    EXPECT_EQ(ReadData("SHARED.BIN"), "first");
    EXPECT_EQ(ReadData("only2.bin"), "two");
    EXPECT_EQ(ReadData("A_VERY_LONG_MEMBER_NAME.TABLE"), "x");
    // One character short of a member's name: a prefix must not count as a match.
    EXPECT_EQ(ReadData("shared.bi"), std::nullopt);
}

TEST_F(DataLibraryTest, OnlyReadsLookInsideTheArchives) {
    PutFile("VTR1.wad", ArchiveBytes({{"ONLY.BIN", "member"}}));
    ASSERT_EQ(Init(), 0);
    // No loose file of this name exists yet, and a mode that could write must not fall back to the
    // read-only member.
    EXPECT_EQ(TWFOpen("ONLY.BIN", "r+b", 1), 0);
    const int handle = TWFOpen("only.bin", "WB", 0);
    ASSERT_NE(handle, 0);
    EXPECT_EQ(HandleWrite("new", 3, handle), 3);
    HandleClose(handle);
    // A new loose file under the name given, which now wins over the member.
    EXPECT_EQ(FileText("only.bin"), "new");
    EXPECT_EQ(ReadData("ONLY.BIN"), "new");
}

TEST_F(DataLibraryTest, UnknownModeFailsQuietlyWithAnAnomaly) {
    PutFile("VTR1.wad", ArchiveBytes({{"A", "a"}}));
    ASSERT_EQ(Init(), 0);
    // "A" can be opened for reading, so only the mode can be the reason for failing. Even with
    // quiet 0 a bad mode is not fatal; it counts exactly one anomaly.
    for (const char* mode : {"r", "w", "ab", "rb+", ""}) {
        const uint32_t before = AnomalyCount;
        EXPECT_EQ(TWFOpen("A", mode, 0), 0) << mode;
        EXPECT_EQ(AnomalyCount, before + 1) << mode;
    }
}

TEST_F(DataLibraryTest, DataPathFromTheEnvironmentOrTheProgramsDirectory) {
    // The blank inside the directory name must survive; only those around the value are cut.
    PutFile("data dir/VTR1.wad", ArchiveBytes({{"FROMDATA.BIN", "d"}}));
    PutFile("data dir/LOOSE.TXT", "loose in data");
    const std::string data = (dir_->path() / "data dir").string();
    // Blanks around the value are cut and the final '/' is added.
    setenv("V6DATA", ("  \t" + data + " \n").c_str(), 1);
    fs::create_directory("work");
    fs::current_path("work");
    ASSERT_EQ(Init(), 0);
    EXPECT_EQ(std::string(GetDataPath()), data + "/");
    EXPECT_EQ(printed_, "DataPath is " + data + "/  ... ");
    EXPECT_EQ(ReadData("fromdata.bin"), "d");
    EXPECT_EQ(ReadData("loose.txt"), "loose in data");
    // The path is worked out at start-up, so each change of V6DATA or ProgramPath needs a shutdown
    // and a new start.
    DataLibraryShutdown();

    unsetenv("V6DATA");
    const struct {
        const char* program;
        std::string data_path;
    } cases[] = {
        {"/opt/game/bin/vantor", "/opt/game/bin/"},
        {"rel/vantor", "rel/"},
        // Started through PATH: the program's real directory.
        {"vantor", platform::ProgramDirectory()},
    };
    for (const auto& c : cases) {
        ProgramPath = c.program;
        // The result is not checked, since these directories need not hold an archive; the data
        // path is set even when the start fails.
        Init();
        EXPECT_EQ(std::string(GetDataPath()), c.data_path) << c.program;
        DataLibraryShutdown();
    }
    // A blank V6DATA counts as unset.
    setenv("V6DATA", "   ", 1);
    ProgramPath = "/opt/game/vantor";
    Init();
    EXPECT_EQ(std::string(GetDataPath()), "/opt/game/");
}

TEST_F(DataLibraryTest, ArchivesInTheCurrentDirectoryKeepTheDataDirectorysArchivesOut) {
    PutFile("data/VTR1.wad", ArchiveBytes({{"IN_DATA.BIN", "d"}}));
    PutFile("data/LOOSE.TXT", "loose");
    setenv("V6DATA", (dir_->path() / "data").c_str(), 1);
    fs::create_directory("work");
    fs::current_path("work");
    PutFile("VTR5.wad", ArchiveBytes({{"IN_CWD.BIN", "c"}}));
    ASSERT_EQ(Init(), 0);
    EXPECT_EQ(ReadData("IN_CWD.BIN"), "c");
    EXPECT_EQ(ReadData("IN_DATA.BIN"), std::nullopt);
    // Only the data directory's archives are kept out; its loose files are still found.
    EXPECT_EQ(ReadData("LOOSE.TXT"), "loose");
    DataLibraryShutdown();

    // Without archives here, the data directory's are used.
    fs::remove("VTR5.wad");
    ASSERT_EQ(Init(), 0);
    EXPECT_EQ(ReadData("IN_DATA.BIN"), "d");
}

TEST_F(DataLibraryTest, TheDiscsArchivesJoinWhateverWasFoundBefore) {
    PutFile("VTR1.wad", ArchiveBytes({{"HERE.BIN", "h"}, {"BOTH.BIN", "here"}}));
    PutFile("disc/CDDATA/VTR1.wad", ArchiveBytes({{"BOTH.BIN", "disc"}}));
    PutFile("disc/CDDATA/VTR9.wad", ArchiveBytes({{"DISC.BIN", "on disc"}}));
    SetCdDataPath((dir_->path() / "disc/CDDATA/").c_str());
    ASSERT_EQ(Init(), 0);
    EXPECT_EQ(ReadData("disc.bin"), "on disc");
    // The disc's archives are searched after those found earlier, so the copy in the current
    // directory wins.
    EXPECT_EQ(ReadData("both.bin"), "here");
    EXPECT_EQ(ReadData("HERE.BIN"), "h");
}

TEST_F(DataLibraryTest, NoArchiveAnywhereFailsTheRow) {
    PutFile("loose.bin", "x");
    const uint32_t before = AnomalyCount;
    EXPECT_EQ(Init(), 1);
    // A loose file alone does not satisfy the start-up row.
    EXPECT_GT(AnomalyCount, before);
    EXPECT_EQ(printed_, "DataPath is /nonexistent-vantor-dir/  ... ");
}

TEST_F(DataLibraryTest, ReadsOfAMemberStopAtItsEnd) {
    // Each byte holds its own index, so data read from a wrong position shows at once.
    std::string data(120, '\0');
    for (size_t i = 0; i < data.size(); ++i)
        data[i] = static_cast<char>(i);
    // The neighbours make offset errors visible. The directory is 15 + 14 + 14 = 43 bytes, so the
    // data starts at 48, M.BIN lies at 52 to 171, and a read running over its end would bring back
    // "yyyy".
    PutFile("VTR1.wad", ArchiveBytes({{"BEFORE", "zzzz"}, {"M.BIN", data}, {"AFTER", "yyyy"}}));
    ASSERT_EQ(Init(), 0);
    const int handle = TWFOpen("m.bin", "rb", 0);
    ASSERT_NE(handle, 0);
    EXPECT_EQ(HandleLength(handle), 120);
    char buffer[100] = {};
    EXPECT_EQ(HandleSeek(handle, 90, 0), 0);
    // Only 120 - 90 = 30 bytes are left. Coming up short at the end of a member is not a failed
    // read, so the label does not make it fatal.
    EXPECT_EQ(HandleRead(buffer, 100, handle, "T"), 30);
    EXPECT_EQ(std::string(buffer, 30), data.substr(90));
    EXPECT_EQ(HandleTell(handle), 120);
    EXPECT_EQ(HandleRead(buffer, 100, handle, "T"), 0);

    // From 120 back to 100; the next read of 5 must return bytes 100 to 104.
    HandleSeek(handle, -20, 1);
    EXPECT_EQ(HandleRead(buffer, 5, handle, nullptr), 5);
    EXPECT_EQ(std::string(buffer, 5), data.substr(100, 5));
    HandleSeek(handle, 10, 2);
    EXPECT_EQ(HandleTell(handle), 110);
    // Past the end, before the start, or nothing asked for: nothing read.
    for (const int32_t position : {121, 500000, -1, -100}) {
        // The seek accepts positions outside the member; it is the read that has to check them.
        HandleSeek(handle, position, 0);
        EXPECT_EQ(HandleRead(buffer, 10, handle, "T"), 0) << position;
    }
    HandleSeek(handle, 0, 0);
    EXPECT_EQ(HandleRead(buffer, 0, handle, "T"), 0);
    EXPECT_EQ(HandleRead(buffer, -5, handle, "T"), 0);
    // Reads of zero or a negative count must leave the position alone.
    EXPECT_EQ(HandleTell(handle), 0);
    // Members are not written.
    const uint32_t before = AnomalyCount;
    EXPECT_EQ(HandleWrite("x", 1, handle), 0);
    EXPECT_EQ(AnomalyCount, before + 1);
    HandleClose(handle);
}

TEST_F(DataLibraryTest, LooseFilesSeekTellAndWriteLarge) {
    PutFile("VTR1.wad", ArchiveBytes({{"A", "a"}}));
    ASSERT_EQ(Init(), 0);
    // Needs three pieces: 65,520 + 65,520 + 18,960 bytes.
    std::string big(150000, '\0');
    // The pattern repeats every 256 bytes, and 65,520 is not a multiple of 256, so a piece lost or
    // written twice would shift it and fail the comparison.
    for (size_t i = 0; i < big.size(); ++i)
        big[i] = static_cast<char>(i * 7);
    int handle = TWFOpen("BIG.BIN", "wb", 0);
    EXPECT_EQ(HandleWriteLarge(big.data(), static_cast<int32_t>(big.size()), handle), 150000);
    // Asked while the handle is still open for writing, so the length must include what was just
    // written.
    EXPECT_EQ(HandleLength(handle), 150000);
    HandleClose(handle);
    EXPECT_EQ(FileText("BIG.BIN"), big);

    handle = TWFOpen("big.bin", "r+b", 0);
    HandleSeek(handle, 10, 2);
    EXPECT_EQ(HandleTell(handle), 149990);
    HandleSeek(handle, 100, 0);
    HandleSeek(handle, 5, 1);
    EXPECT_EQ(HandleTell(handle), 105);
    char byte = 0;
    EXPECT_EQ(HandleRead(&byte, 1, handle, "T"), 1);
    EXPECT_EQ(byte, big[105]);
    // Fewer bytes than asked for, without a label: 0.
    HandleSeek(handle, 149999, 0);
    char two[2];
    // Only one byte is left. A member would deliver that byte, but a loose file reports the short
    // read as failed, and without a label that means 0.
    EXPECT_EQ(HandleRead(two, 2, handle, nullptr), 0);
    HandleClose(handle);
}

TEST_F(DataLibraryTest, FindFileContinuesTheSamePatternAndStartsOverAfterTheLast) {
    PutFile("b.tv6", "");
    PutFile("A.TV6", "");
    PutFile("c.txt", "");
    // Matches the pattern but is a directory, so the search must pass over it.
    fs::create_directory("d.tv6");
    char out[13];
    EXPECT_EQ(FindFile("*.tv6", out, sizeof out), 0);
    EXPECT_STREQ(out, "A.TV6");
    EXPECT_EQ(FindFile("*.tv6", out, sizeof out), 0);
    EXPECT_STREQ(out, "b.tv6");
    EXPECT_NE(FindFile("*.tv6", out, sizeof out), 0);
    // The failed call before ended the search, so the same pattern begins again at the first file.
    EXPECT_EQ(FindFile("*.tv6", out, sizeof out), 0);
    EXPECT_STREQ(out, "A.TV6");
    // Another pattern (case counts) starts a new search.
    EXPECT_EQ(FindFile("*.TV6", out, sizeof out), 0);
    // Continuing the old search would have given b.tv6 here.
    EXPECT_STREQ(out, "A.TV6");
    EXPECT_EQ(FindFile("*.txt", out, sizeof out), 0);
    EXPECT_STREQ(out, "c.txt");
    EXPECT_NE(FindFile("*.none", out, sizeof out), 0);
    // A long name is cut to the room given.
    PutFile("a_long_file_name.tv6", "");
    char small[6];
    EXPECT_EQ(FindFile("a_*", small, sizeof small), 0);
    // Six bytes hold five characters and the terminating zero.
    EXPECT_STREQ(small, "a_lon");
}

// One directory image with the names expected to survive and the number of anomalies expected.
// count stands for the header's figure and may contradict the bytes.
struct DirectoryCase {
    const char* what;
    std::string directory;
    int count;
    uint64_t archive_length;
    std::vector<std::string> kept;
    uint32_t anomalies;
};

// A bad extent skips just that entry: with 100 bytes, 95 + 6 = 101 is refused while 99 + 1 = 100
// still fits, and the walk goes on. An unterminated name or a cut fixed part leaves no way to find
// the next entry, so every entry still counted is an anomaly: 3 counted and 1 kept give 2. A
// negative count gives one anomaly and no entries.
TEST(ParseArchiveDirectoryTest, KeepsOnlyWholeEntriesInsideTheArchive) {
    // In the wrapping case 0xFFFFFFF0 + 0x20 is 0x10 in 32 bits, which would seem to fit into 100
    // bytes; the end has to be computed in 64 bits.
    const DirectoryCase cases[] = {
        {"good", Entry(5, 10, "A") + Entry(15, 0, "B"), 2, 100, {"A", "B"}, 0},
        {"fewer counted than present", Entry(5, 1, "A") + Entry(6, 1, "B"), 1, 100, {"A"}, 0},
        {"count beyond the directory", Entry(5, 1, "A"), 3, 100, {"A"}, 2},
        {"unterminated name", Entry(5, 1, "A") + U32(5) + U32(1) + "BCD", 3, 100, {"A"}, 2},
        {"fixed part cut", Entry(5, 1, "A") + U32(5) + "xx", 2, 100, {"A"}, 1},
        {"member past the end",
         Entry(5, 1, "A") + Entry(95, 6, "B") + Entry(99, 1, "C"),
         3,
         100,
         {"A", "C"},
         1},
        {"extent wraps 32 bits",
         Entry(0xFFFFFFF0u, 0x20, "W") + Entry(0, 100, "Z"),
         2,
         100,
         {"Z"},
         1},
        {"empty directory", "", 4, 100, {}, 4},
        {"negative count", Entry(5, 1, "A"), -1, 100, {}, 1},
    };
    for (const DirectoryCase& c : cases) {
        const std::span<const uint8_t> bytes(reinterpret_cast<const uint8_t*>(c.directory.data()),
                                             c.directory.size());
        const uint32_t before = AnomalyCount;
        const std::vector<ArchiveEntry> entries =
            ParseArchiveDirectory(bytes, c.count, c.archive_length);
        std::vector<std::string> names;
        for (const ArchiveEntry& e : entries)
            names.push_back(e.name);
        EXPECT_EQ(names, c.kept) << c.what;
        EXPECT_EQ(AnomalyCount - before, c.anomalies) << c.what;
    }
    // The extent 7 + 9 = 16 ends exactly at the archive's length and must be kept.
    const std::string one = Entry(7, 9, "NAME.EXT");
    const std::vector<ArchiveEntry> entries = ParseArchiveDirectory(
        std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(one.data()), one.size()), 1, 16);
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].offset, 7u);
    EXPECT_EQ(entries[0].length, 9u);
}

TEST_F(DataLibraryTest, MalformedArchiveEntriesAreSkippedAndTheRestWork) {
    // Header says 3 entries; the second lies past the file's end and the
    // third's name runs off the directory.
    const std::string directory =
        Entry(0, 5, "GOOD") + Entry(10, 1000, "FAR") + U32(0) + U32(1) + "NOEND";
    // The file is 43 bytes: 5 of header and 38 of directory, with no member data behind. FAR would
    // end at 1010.
    PutFile("VTR1.wad",
            U32(static_cast<uint32_t>(directory.size())) + std::string(1, '\3') + directory);
    const uint32_t before = AnomalyCount;
    ASSERT_EQ(Init(), 0);
    EXPECT_GE(AnomalyCount - before, 2u);
    // GOOD has offset 0 and length 5, so its contents are the archive's own header.
    EXPECT_EQ(ReadData("GOOD"), FileText("VTR1.wad").substr(0, 5));
    EXPECT_EQ(ReadData("FAR"), std::nullopt);
    EXPECT_EQ(ReadData("NOEND"), std::nullopt);
}

TEST_F(DataLibraryTest, ArchivesPastTheEighthAreLeftOut) {
    for (int i = 1; i <= 9; ++i) {
        const std::string n = std::to_string(i);
        // Each archive holds one member of its own, so the names that open tell which archives
        // were taken in.
        PutFile("VTR" + n + ".wad", ArchiveBytes({{"M" + n, "member " + n}}));
    }
    const uint32_t before = AnomalyCount;
    ASSERT_EQ(Init(), 0);
    EXPECT_GE(AnomalyCount - before, 1u);
    for (int i = 1; i <= 8; ++i) {
        const std::string n = std::to_string(i);
        EXPECT_EQ(ReadData(("M" + n).c_str()), "member " + n);
    }
    EXPECT_EQ(ReadData("M9"), std::nullopt);
}

TEST_F(DataLibraryTest, HandlesRunOutAfterTwentyNine) {
    PutFile("VTR1.wad", ArchiveBytes({{"M", "m"}}));
    PutFile("L", "l");
    ASSERT_EQ(Init(), 0);
    std::vector<int> handles;
    for (int i = 0; i < kHandleSlots - 1; ++i) {
        // Members and loose files alternate, which shows that both draw on the same 29 slots,
        // handed out from 1 upwards.
        handles.push_back(TWFOpen(i % 2 ? "M" : "L", "rb", 0));
        EXPECT_EQ(handles.back(), i + 1);
    }
    // With the table full both kinds must fail, and even a quiet open counts an anomaly.
    for (const char* name : {"M", "L"}) {
        const uint32_t before = AnomalyCount;
        EXPECT_EQ(TWFOpen(name, "rb", 1), 0);
        EXPECT_GT(AnomalyCount, before);
    }
    HandleClose(handles[4]);
    // Index 4 held handle 5, and the lowest free slot is reused. The number is still in handles,
    // so the loop below closes the reopened file too.
    EXPECT_EQ(TWFOpen("M", "rb", 0), 5);
    for (const int handle : handles)
        HandleClose(handle);
}

TEST_F(DataLibraryTest, InvalidHandlesCountAnAnomalyAndDoNothing) {
    PutFile("VTR1.wad", ArchiveBytes({{"M", "m"}}));
    ASSERT_EQ(Init(), 0);
    const int freed = TWFOpen("M", "rb", 0);
    HandleClose(freed);
    char buffer[4];
    // 0 is reserved, 30 is one past the last slot, and freed is in range but closed already.
    for (const int handle : {0, -1, kHandleSlots, 1000, freed}) {
        const uint32_t before = AnomalyCount;
        EXPECT_EQ(HandleRead(buffer, 1, handle, "T"), 0);
        EXPECT_EQ(HandleWrite("x", 1, handle), 0);
        EXPECT_EQ(HandleSeek(handle, 0, 0), 0);
        EXPECT_EQ(HandleTell(handle), 0);
        EXPECT_EQ(HandleLength(handle), 0);
        HandleClose(handle);
        // Six calls, one anomaly each.
        EXPECT_EQ(AnomalyCount - before, 6u) << handle;
    }
}

TEST_F(DataLibraryTest, ShutdownCountsHandlesLeftOpenAndResets) {
    PutFile("VTR1.wad", ArchiveBytes({{"M", "m"}}));
    PutFile("L", "l");
    ASSERT_EQ(Init(), 0);
    // The handles are dropped on purpose, so that shutdown finds one member and one loose file
    // still open.
    TWFOpen("M", "rb", 0);
    TWFOpen("L", "rb", 0);
    const uint32_t before = AnomalyCount;
    DataLibraryShutdown();
    EXPECT_EQ(AnomalyCount - before, 2u);
    EXPECT_STREQ(GetDataPath(), "");
    // Nothing of the archives is left; loose files still open.
    EXPECT_EQ(TWFOpen("M", "rb", 1), 0);
    const int handle = TWFOpen("L", "rb", 0);
    // Slot 1 is free again although its handle was never closed.
    EXPECT_EQ(handle, 1);
    HandleClose(handle);
}

TEST_F(DataLibraryTest, ExistenceAndFingerprint) {
    PutFile("VTR1.wad", ArchiveBytes({{"M", "m"}}));
    PutFile("Stamp.Bin", std::string(1234, 'x'));
    ASSERT_EQ(Init(), 0);
    EXPECT_EQ(DataFileExists("M"), 1);
    EXPECT_EQ(DataFileExists("stamp.bin"), 1);
    EXPECT_EQ(DataFileExists("none"), 0);
    EXPECT_EQ(FileFingerprint("none"), 1u);

    const std::time_t when = 1'000'000'000;  // 2001-09-09
    fs::last_write_time("Stamp.Bin", std::chrono::file_clock::from_sys(
                                         std::chrono::system_clock::from_time_t(when)));
    // The expected stamp is built from local time, so the test holds in any time zone.
    const std::tm local = *std::localtime(&when);
    // Time and date are packed as DOS does it, with seconds halved to fit 5 bits. In UTC this
    // moment is 01:46:40, giving 2048 + 1472 + 20 = 3540.
    const uint32_t t =
        static_cast<uint32_t>(local.tm_hour << 11 | local.tm_min << 5 | local.tm_sec / 2);
    // Years count from 1980: 2001-09-09 gives 21 * 512 + 9 * 32 + 9 = 11049.
    const uint32_t d = static_cast<uint32_t>((local.tm_year + 1900 - 1980) << 9 |
                                             (local.tm_mon + 1) << 5 | local.tm_mday);
    const uint32_t s = 1234;
    // The product exceeds 32 bits and is meant to wrap; unsigned arithmetic makes that well
    // defined.
    EXPECT_EQ(FileFingerprint("STAMP.BIN"), (t * d * s) ^ (t << 2) ^ (d << 4) ^ s);
}

// Fatal paths: the row table holds only the data library, so the shutdown
// the fatal error runs is the library's own.
const StartupEntry kLibraryOnly[] = {
    {"Data Library", 1, DataLibraryInit, DataLibraryShutdown, "Data files not found\n"},
};

class DataLibraryDeathTest : public DataLibraryTest {
  protected:
    // What the child does once the library has started. Nothing is for archives that must already
    // be fatal during the start.
    enum class Then { Nothing, OpenMissing, ShortLabelledRead };

    // In the child: standard output goes to the file; start the library,
    // mark the end of its line, then act.
    [[noreturn]] void Die(Then then) {
        SetStartupTable(kLibraryOnly);
        // Without the redirection the parent would compare text left by an earlier case; aborting
        // makes the exit check fail instead.
        if (!std::freopen(output_.c_str(), "w", stdout)) std::abort();
        DataLibraryInit();
        // Shows in the output whether the start returned: the expected text of the two damaged
        // archives has no bar.
        std::fputs("|", stdout);
        if (then == Then::OpenMissing) TWFOpen("NOPE.BIN", "rb", 0);
        if (then == Then::ShortLabelledRead) {
            char buffer[8];
            HandleRead(buffer, 8, TWFOpen("SHORT.BIN", "rb", 0), "MyLabel");
        }
        // Reached only when no step was fatal. _Exit does not flush stdio, so it is done by hand.
        std::fflush(stdout);
        std::_Exit(0);
    }
};

TEST_F(DataLibraryDeathTest, MissingFilesShortReadsAndCutArchivesAreFatal) {
    // The cut header has 3 of its 5 bytes, and its length is given explicitly because it contains
    // zeros. The last archive announces a directory of 1000 bytes but only 10 follow.
    const struct {
        const char* what;
        std::string archive;
        Then then;
        int code;
        std::string printed;
    } cases[] = {
        {"missing file", ArchiveBytes({{"M", "m"}}), Then::OpenMissing, 300,
         "  ... |ERROR 300:TWFOpen Failure (0) on file NOPE.BIN No such file or directory\n\n"},
        {"labelled short read", ArchiveBytes({{"M", "m"}}), Then::ShortLabelledRead, 301,
         "  ... |ERROR 301:MyLabel\n"},
        {"header cut", std::string("\x10\0\0", 3), Then::Nothing, 301,
         "  ... ERROR 301:T7DataLibHH\n"},
        {"directory beyond the file", U32(1000) + std::string(1, '\1') + Entry(0, 1, "A"),
         Then::Nothing, 301, "  ... ERROR 301:T7DataLibH\n"},
    };
    for (const auto& c : cases) {
        PutFile("VTR1.wad", c.archive);
        PutFile("SHORT.BIN", "12345");
        // An exit status keeps only 8 bits, so 300 and 301 cannot pass through unchanged; the full
        // number is checked in the printed text. The empty pattern applies to standard error,
        // which is why standard output goes through the file.
        EXPECT_EXIT(Die(c.then), ::testing::ExitedWithCode(FatalExitStatus(c.code)), "") << c.what;
        const std::string printed = FileText(output_);
        // Only the tail is compared, since the output begins with the data path.
        EXPECT_TRUE(printed.ends_with(c.printed)) << c.what << ": " << printed;
    }
}

}  // namespace
}  // namespace vantor
