/*
 * Checks the platform's file calls against real files: path lookup without regard to case,
 * wildcard listing, opening, reading, writing and seeking. FileTest gives each test an empty
 * working directory, where the relative paths land. PutFile, FileText and Entries use the standard
 * library with exact spellings, so they set up and check the disk without the calls under test.
 * The file system must tell upper from lower case.
 */
#include "platform/file.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "platform/test_directory_support.hpp"

namespace vantor::platform {
namespace {

namespace fs = std::filesystem;

void PutFile(const fs::path& path, const std::string& bytes) {
    fs::create_directories(path.parent_path().empty() ? fs::path(".") : path.parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
}

std::string FileText(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream content;
    content << in.rdbuf();
    return content.str();
}

std::vector<std::string> Entries(const fs::path& directory) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(directory))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

class FileTest : public ::testing::Test {
  protected:
    void SetUp() override { dir_.emplace("vantor_file_"); }
    void TearDown() override { dir_.reset(); }

    // TestDirectory cannot be copied, so the optional lets SetUp build it in place and TearDown
    // destroy it at a set point.
    std::optional<TestDirectory> dir_;
};

TEST_F(FileTest, PathsResolveWithoutRegardToCaseInEveryDirectory) {
    PutFile("Data/Sub Dir/File.TXT", "content");
    // A matched path takes the spelling found on disk, while a leading "./" stays. One component
    // without a match leaves the whole path as given: "data/other/file.txt" does not become
    // "Data/other/file.txt".
    const struct {
        std::string given;
        std::string resolved;
    } cases[] = {
        {"data/SUB DIR/file.txt", "Data/Sub Dir/File.TXT"},
        {"Data/Sub Dir/File.TXT", "Data/Sub Dir/File.TXT"},
        {"./DATA/sub dir", "./Data/Sub Dir"},
        {dir_->string() + "/DATA/sub dir/FILE.txt", dir_->string() + "/Data/Sub Dir/File.TXT"},
        // Nothing matches: unchanged.
        {"data/other/file.txt", "data/other/file.txt"},
        {"data/SUB DIR/file.txt/more", "data/SUB DIR/file.txt/more"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ResolvePath(c.given.c_str()), c.resolved) << c.given;

    const FileHandle file = OpenForRead("DATA/SUB DIR/FILE.TXT");
    ASSERT_NE(file, kNoFile);
    // Zeroed and longer than the 7 bytes of "content", so the text ends in a null for
    // EXPECT_STREQ.
    char buffer[16] = {};
    EXPECT_EQ(ReadFile(file, buffer, sizeof buffer), 7);
    EXPECT_STREQ(buffer, "content");
    CloseFile(file);
    EXPECT_TRUE(PathExists("data/sub dir/file.txt"));
    EXPECT_TRUE(IsDirectory("DATA/SUB DIR"));
    EXPECT_FALSE(IsDirectory("data/sub dir/file.txt"));
}

TEST_F(FileTest, AnExactMatchWinsThenTheFirstByByteOrder) {
    PutFile("abc", "lower");
    PutFile("ABC", "upper");
    PutFile("Abc", "mixed");
    EXPECT_EQ(ResolvePath("abc"), "abc");
    EXPECT_EQ(ResolvePath("Abc"), "Abc");
    // No exact match, so byte order decides: 'A' is 65 and 'a' is 97, 'B' is 66 and 'b' is 98,
    // which puts "ABC" before "Abc" and "abc".
    EXPECT_EQ(ResolvePath("aBC"), "ABC");
}

TEST_F(FileTest, WildcardsMatchWithoutRegardToCase) {
    const struct {
        const char* pattern;
        const char* name;
        bool match;
    } cases[] = {
        {"VTR*.wad", "VTR1.wad", true},
        {"VTR*.wad", "vtr.WAD", true},
        {"VTR*.wad", "VTR12.wad.bak", false},
        {"VTR*.wad", "XVTR1.wad", false},
        {"*.tv6", "0000ABCD.TV6", true},
        {"*.tv6", ".tv6", true},
        {"*.tv6", "a.tv", false},
        {"*.tv6", "a.tv6x", false},
        {"?", "a", true},
        {"?", "", false},
        {"?", "ab", false},
        {"a?c", "ABC", true},
        {"*", "", true},
        {"", "", true},
        {"", "a", false},
        {"*a*b", "xxaxxb", true},
        {"*a*b", "xxaxxbc", false},
        {"**?", "q", true},
    };
    // The pattern must cover the whole name. For "*a*b" and "xxaxxb" each star takes an "xx"; with
    // "xxaxxbc" the final c is left over, so there is no match.
    for (const auto& c : cases)
        EXPECT_EQ(WildcardMatch(c.pattern, c.name), c.match) << c.pattern << " " << c.name;
}

TEST_F(FileTest, FindFilesListsMatchingRegularFilesSorted) {
    for (const char* name : {"vtr2.wad", "VTR1.wad", "VTR3.WAD", "other.wad", "VTR0.txt"})
        PutFile(name, "");
    fs::create_directory("VTR9.wad");
    // Matching ignores case but sorting goes by bytes: 'V' is 86 and 'v' is 118, so "vtr2.wad"
    // comes after "VTR3.WAD". The directory "VTR9.wad" fits the pattern and is still left out.
    EXPECT_EQ(FindFiles("VTR*.wad"),
              (std::vector<std::string>{"VTR1.wad", "VTR3.WAD", "vtr2.wad"}));
    PutFile("Disc/CdData/Vtr5.Wad", "");
    EXPECT_EQ(FindFiles("disc/CDDATA/VTR*.wad"), (std::vector<std::string>{"Vtr5.Wad"}));
    EXPECT_EQ(FindFiles((dir_->string() + "/DISC/cddata/*").c_str()),
              (std::vector<std::string>{"Vtr5.Wad"}));
    EXPECT_TRUE(FindFiles("nowhere/*").empty());
}

TEST_F(FileTest, SubdirectoriesAreListedSorted) {
    fs::create_directories("top/b");
    fs::create_directories("top/A");
    PutFile("top/file", "");
    EXPECT_EQ(ListSubdirectories("TOP"), (std::vector<std::string>{"A", "b"}));
    EXPECT_EQ(ListSubdirectories(""), (std::vector<std::string>{"top"}));
    EXPECT_EQ(ListSubdirectories("."), (std::vector<std::string>{"top"}));
    EXPECT_TRUE(ListSubdirectories("missing").empty());
}

TEST_F(FileTest, ANewFileKeepsItsSpellingAndAnOldOneIsReused) {
    fs::create_directory("Saves");
    // The directory resolves to the existing "Saves", but the new name has nothing to match and
    // keeps the case given.
    FileHandle file = OpenFile("SAVES/NewGame.GV6", OpenMode::Write);
    ASSERT_NE(file, kNoFile);
    EXPECT_TRUE(WriteFile(file, "new", 3));
    CloseFile(file);
    EXPECT_EQ(Entries("Saves"), (std::vector<std::string>{"NewGame.GV6"}));

    file = OpenFile("saves/NEWGAME.gv6", OpenMode::Write);
    EXPECT_TRUE(WriteFile(file, "again", 5));
    CloseFile(file);
    EXPECT_EQ(Entries("Saves"), (std::vector<std::string>{"NewGame.GV6"}));
    EXPECT_EQ(FileText("Saves/NewGame.GV6"), "again");

    // ReadWrite keeps the contents: one byte is overwritten at offset 1, so "again" turns into
    // "aGain" and stays 5 long.
    file = OpenFile("saves/newgame.GV6", OpenMode::ReadWrite);
    EXPECT_EQ(SeekFile(file, 1, 0), 1);
    EXPECT_TRUE(WriteFile(file, "G", 1));
    EXPECT_EQ(FileLength(file), 5);
    CloseFile(file);
    EXPECT_EQ(FileText("Saves/NewGame.GV6"), "aGain");

    // ReadWrite, unlike Write, does not create a missing file.
    EXPECT_EQ(OpenFile("missing.bin", OpenMode::ReadWrite), kNoFile);
    EXPECT_EQ(OpenFile("missing.bin", OpenMode::Read), kNoFile);
    EXPECT_FALSE(PathExists("missing.bin"));
}

TEST_F(FileTest, DirectoriesAndEmptyNamesDoNotOpenAsFiles) {
    fs::create_directory("Folder");
    EXPECT_EQ(OpenForRead("folder"), kNoFile);
    EXPECT_EQ(OpenFile("FOLDER", OpenMode::ReadWrite), kNoFile);
    EXPECT_EQ(OpenForRead(""), kNoFile);
    EXPECT_EQ(OpenFile(nullptr, OpenMode::Write), kNoFile);
    EXPECT_NE(std::string(LastErrorText()), "");
}

TEST_F(FileTest, SeekTellAndLength) {
    PutFile("ten", "0123456789");
    const FileHandle file = OpenForRead("TEN");
    EXPECT_EQ(FileLength(file), 10);
    EXPECT_EQ(SeekFile(file, 4, 0), 4);
    // The third argument picks the base: 0 the start, 1 the current position, 2 the end. From 4,
    // moving 2 gives 6; from the end, 10 - 3 gives 7.
    EXPECT_EQ(SeekFile(file, 2, 1), 6);
    EXPECT_EQ(TellFile(file), 6);
    EXPECT_EQ(SeekFile(file, -3, 2), 7);
    char buffer[8] = {};
    EXPECT_EQ(ReadFile(file, buffer, sizeof buffer), 3);
    EXPECT_STREQ(buffer, "789");
    EXPECT_EQ(ReadFile(file, buffer, sizeof buffer), 0);
    EXPECT_EQ(SeekFile(file, -1, 0), -1);
    EXPECT_EQ(SeekFile(file, 0, 3), -1);
    // The refused seeks left the position at the end, where the last read stopped.
    EXPECT_EQ(TellFile(file), 10);
    CloseFile(file);
}

TEST_F(FileTest, ProgramDirectoryIsADirectoryEndingInASlash) {
    const std::string directory = ProgramDirectory();
    // back() on an empty string is undefined, so the test has to stop here.
    ASSERT_FALSE(directory.empty());
    EXPECT_EQ(directory.back(), '/');
    EXPECT_TRUE(IsDirectory(directory.c_str()));
    EXPECT_TRUE(PathExists((directory + "vantor_platform_tests").c_str()));
}

}  // namespace
}  // namespace vantor::platform
