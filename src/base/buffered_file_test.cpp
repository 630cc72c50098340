/*
 * Drives the buffered file layer through its handle functions and compares the results with what
 * the standard library finds on disk. The fixture gives its tests a temporary directory and notes
 * the anomaly count at the start, while two helpers write and read a byte pattern in chosen piece
 * sizes, so that data takes both the buffered and the direct path. A writer works on the name with
 * ".tmp" added, and the close or a later commit moves it to the real name, so many tests look at
 * both names around that step. Several refusals are also checked by the growth of the global
 * AnomalyCount.
 */
#include "base/buffered_file.hpp"

#include <gtest/gtest.h>
#include <sys/resource.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "base/crc.hpp"
#include "base/guard.hpp"
#include "platform/test_directory_support.hpp"

namespace vantor {
namespace {

namespace fs = std::filesystem;

// The stream's destructor closes the file, so the bytes are in place when this returns and can be
// opened through the tested layer at once.
void PutFile(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
}

// Returns the bytes as stored, still scrambled if they were written that way. A missing file gives
// an empty string, just as an empty file does, so the result alone cannot tell the two apart.
std::string FileText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream content;
    content << in.rdbuf();
    return content.str();
}

// A deterministic byte pattern that is not periodic in 256.
std::vector<uint8_t> Pattern(size_t n) {
    std::vector<uint8_t> bytes(n);
    uint32_t x = 12345;
    for (size_t i = 0; i < n; ++i) {
        x = x * 1103515245u + 12345u;
        // The low byte of x repeats every 256 steps, while bits 16 to 23 repeat only after 2^24,
        // so a block shifted by a multiple of 256 would not go unnoticed.
        bytes[i] = static_cast<uint8_t>(x >> 16);
    }
    return bytes;
}

// Tests use relative names, which land in the temporary directory. AnomalyCount is global and
// keeps growing across tests, so only its difference from the value saved in SetUp has a meaning.
class BufferedFileTest : public ::testing::Test {
  protected:
    void SetUp() override {
        directory_.emplace("vantor_file_");
        anomalies_ = AnomalyCount;
    }
    void TearDown() override {
        // Some tests end with files still open, such as the one that fills the table. They must be
        // closed before the directory goes away, and the records must be free for the next test.
        CloseAllFiles();
        directory_.reset();
    }
    uint32_t NewAnomalies() const { return AnomalyCount - anomalies_; }

    // Writes bytes in pieces of the given sizes (cycling), with flags.
    void WriteInPieces(const char* name, int flags, const std::vector<uint8_t>& bytes,
                       const std::vector<int32_t>& pieces) {
        const int file = FileOpen(name, flags);
        // The ASSERT macros return from the function they stand in, which is why this helper
        // returns void.
        ASSERT_GE(file, 0);
        size_t at = 0;
        for (size_t i = 0; at < bytes.size(); ++i) {
            // The last piece is cut to what is left. With 5000 bytes and pieces 7, 3000, 1, 2048,
            // the first three make 3008 and the fourth shrinks to 1992. The pieces must be
            // positive, or the loop would not advance.
            const int32_t size = std::min<int32_t>(pieces[i % pieces.size()],
                                                   static_cast<int32_t>(bytes.size() - at));
            ASSERT_EQ(FileWrite(file, bytes.data() + at, size), size);
            at += static_cast<size_t>(size);
        }
        ASSERT_EQ(FileClose(file), 0);
    }

    std::vector<uint8_t> ReadInPieces(const char* name, int flags, size_t total,
                                      const std::vector<int32_t>& pieces) {
        std::vector<uint8_t> bytes(total);
        const int file = FileOpen(name, flags);
        // EXPECT is used here because a function that returns a value cannot contain ASSERT. After
        // a failure the loop still runs to its end, since it advances by the requested size and
        // not by the result.
        EXPECT_GE(file, 0);
        size_t at = 0;
        for (size_t i = 0; at < total; ++i) {
            const int32_t size =
                std::min<int32_t>(pieces[i % pieces.size()], static_cast<int32_t>(total - at));
            EXPECT_EQ(FileRead(file, bytes.data() + at, size), size);
            at += static_cast<size_t>(size);
        }
        FileClose(file);
        return bytes;
    }

    std::optional<TestDirectory> directory_;
    uint32_t anomalies_ = 0;
};

TEST(Scrambler, StoresEachByteXorTheRunningKey) {
    uint8_t bytes[4] = {0x00, 0x00, 0xFF, 0x10};
    const uint8_t key = ScrambleBuffer(bytes, sizeof bytes, kScrambleStart);
    // k0 = 0x5A; c = b ^ k; k' = c + 0x3B.
    EXPECT_EQ(bytes[0], 0x5A);
    EXPECT_EQ(bytes[1], 0x95);
    EXPECT_EQ(bytes[2], 0x2F);  // 0xFF ^ 0xD0
    EXPECT_EQ(bytes[3], 0x7A);  // 0x10 ^ 0x6A
    EXPECT_EQ(key, static_cast<uint8_t>(0x7A + 0x3B));

    // Both directions derive the next key from the stored byte, not the plain one, so scrambling
    // and unscrambling the same block end with the same key, here 0xB5.
    EXPECT_EQ(UnscrambleBuffer(bytes, sizeof bytes, kScrambleStart), key);
    EXPECT_EQ(bytes[0], 0x00);
    EXPECT_EQ(bytes[2], 0xFF);
    EXPECT_EQ(bytes[3], 0x10);
}

TEST_F(BufferedFileTest, ScrambledFileOnDiskIsOneKeyChain) {
    const std::vector<uint8_t> plain = Pattern(5000);
    // The pieces mix writes that fit the 2048-byte buffer with one of 3000 that does not. The key
    // has to carry on across both kinds; restarting it at any piece would break the chain checked
    // below.
    WriteInPieces("game.gv6", kFileWrite | kFileScrambled, plain, {7, 3000, 1, 2048});
    const std::string disk = FileText("game.gv6");
    ASSERT_EQ(disk.size(), plain.size());
    uint8_t key = kScrambleStart;
    for (size_t i = 0; i < plain.size(); ++i) {
        const uint8_t stored = static_cast<uint8_t>(disk[i]);
        ASSERT_EQ(stored, plain[i] ^ key) << "byte " << i;
        key = static_cast<uint8_t>(stored + kScrambleStep);
    }
}

// Twelve round trips, six size pairs each plain and scrambled. The sizes sit at and around 2048,
// where a piece just fits, just misses or straddles the buffer, and reads are cut differently from
// writes so that their borders do not line up.
TEST_F(BufferedFileTest, PiecesOfAnySizesReadBackIdentically) {
    struct Case {
        std::vector<int32_t> write;
        std::vector<int32_t> read;
    };
    const std::vector<Case> cases = {
        {{1}, {5000}},        {{5000}, {1}},        {{2048}, {2049}},
        {{2049, 13}, {2048}}, {{100, 3000}, {777}}, {{2047, 2, 4096}, {3, 2500}},
    };
    const std::vector<uint8_t> plain = Pattern(9000);
    for (const int scrambled : {0, kFileScrambled}) {
        for (const Case& c : cases) {
            WriteInPieces("data.bin", kFileWrite | scrambled, plain, c.write);
            EXPECT_EQ(ReadInPieces("data.bin", kFileRead | scrambled, plain.size(), c.read), plain)
                << "scrambled " << scrambled << ", first write piece " << c.write[0];
        }
    }
    EXPECT_EQ(NewAnomalies(), 0u);
}

TEST_F(BufferedFileTest, WriterKeepsTheCallersBytes) {
    // The sizes cover a partly filled buffer, an exactly full one and a direct write. Scrambling
    // in place in the caller's memory would show up as a difference from the copy.
    for (const int32_t size : {10, 2048, 5000}) {
        const std::vector<uint8_t> plain = Pattern(static_cast<size_t>(size));
        const std::vector<uint8_t> copy = plain;
        const int file = FileOpen("keep.bin", kFileWrite | kFileScrambled);
        ASSERT_GE(file, 0);
        EXPECT_EQ(FileWrite(file, plain.data(), size), size);
        EXPECT_EQ(plain, copy);
        EXPECT_EQ(FileClose(file), 0);
    }
}

TEST_F(BufferedFileTest, SmallWritesWaitInTheBufferLargeOnesGoStraightOut) {
    const std::vector<uint8_t> bytes = Pattern(2049);
    int file = FileOpen("small.bin", kFileWrite);
    ASSERT_GE(file, 0);
    EXPECT_EQ(FileWrite(file, bytes.data(), 10), 10);
    EXPECT_EQ(FileTell(file), 10);
    EXPECT_EQ(fs::file_size("small.bin.tmp"), 0u);
    // 10 + 2038 fills the buffer to exactly 2048 bytes, and a full buffer still waits: the file on
    // disk stays empty until something more arrives.
    EXPECT_EQ(FileWrite(file, bytes.data(), 2038), 2038);
    EXPECT_EQ(fs::file_size("small.bin.tmp"), 0u);
    // The next write does not fit: the buffer goes out first.
    EXPECT_EQ(FileWrite(file, bytes.data(), 1), 1);
    // Only the 2048 older bytes are out; the single new byte now waits in the emptied buffer until
    // the flush brings the file to 2049.
    EXPECT_EQ(fs::file_size("small.bin.tmp"), 2048u);
    EXPECT_EQ(FileFlush(file), 0);
    EXPECT_EQ(fs::file_size("small.bin.tmp"), 2049u);
    EXPECT_EQ(FileClose(file), 0);

    file = FileOpen("large.bin", kFileWrite);
    ASSERT_GE(file, 0);
    // One byte more than the buffer holds, so the data reaches the disk without a flush.
    EXPECT_EQ(FileWrite(file, bytes.data(), 2049), 2049);
    EXPECT_EQ(fs::file_size("large.bin.tmp"), 2049u);
    EXPECT_EQ(FileClose(file), 0);
    EXPECT_EQ(FileText("large.bin"), std::string(bytes.begin(), bytes.end()));
}

TEST_F(BufferedFileTest, WrittenFileReplacesTheOldOneOnlyAtClose) {
    PutFile("vantor.cfg", "old");
    const int file = FileOpen("vantor.cfg", kFileWrite);
    ASSERT_GE(file, 0);
    EXPECT_EQ(FileWrite(file, "new text", 8), 8);
    // A flush pushes the bytes only into the temporary file. The old content stays readable under
    // the real name until the close.
    EXPECT_EQ(FileFlush(file), 0);
    EXPECT_EQ(FileText("vantor.cfg"), "old");
    EXPECT_TRUE(fs::exists("vantor.cfg.tmp"));
    EXPECT_EQ(FileClose(file), 0);
    EXPECT_EQ(FileText("vantor.cfg"), "new text");
    EXPECT_FALSE(fs::exists("vantor.cfg.tmp"));
}

TEST_F(BufferedFileTest, WritingAnExistingNameInOtherCaseReplacesThatFile) {
    PutFile("SAVE.GV6", "old");
    // The lookup ignores case, so the new content must go to the existing SAVE.GV6 and not create
    // a second file whose name differs only in case.
    const int file = FileOpen("save.gv6", kFileWrite);
    ASSERT_GE(file, 0);
    EXPECT_EQ(FileWrite(file, "new", 3), 3);
    EXPECT_EQ(FileClose(file), 0);
    EXPECT_EQ(FileText("SAVE.GV6"), "new");
    EXPECT_FALSE(fs::exists("save.gv6"));
}

TEST_F(BufferedFileTest, WhatWasWrittenReadsBackBeforeTheClose) {
    const std::vector<uint8_t> bytes = Pattern(3000);
    const int file = FileOpen("back.bin", kFileWrite);
    ASSERT_GE(file, 0);
    ASSERT_EQ(FileWrite(file, bytes.data(), 100), 100);
    EXPECT_EQ(FileLength(file), 100);
    EXPECT_EQ(FileTell(file), 100);
    ASSERT_EQ(FileWrite(file, bytes.data() + 100, 2900), 2900);
    // The file was opened for writing only, yet it can be read back. The seek must not lose bytes
    // that still wait in the buffer.
    EXPECT_EQ(FileSeek(file, 10), 10);
    uint8_t got[5] = {};
    EXPECT_EQ(FileRead(file, got, 5), 5);
    EXPECT_EQ(std::vector<uint8_t>(got, got + 5),
              std::vector<uint8_t>(bytes.begin() + 10, bytes.begin() + 15));
    EXPECT_EQ(FileTell(file), 15);
    // The length leaves the reading where it was.
    EXPECT_EQ(FileLength(file), 3000);
    EXPECT_EQ(FileRead(file, got, 1), 1);
    EXPECT_EQ(got[0], bytes[15]);
    // A write after a read lands at the logical position, not after the read-ahead.
    EXPECT_EQ(FileWrite(file, "XY", 2), 2);
    EXPECT_EQ(FileTell(file), 18);
    EXPECT_EQ(FileClose(file), 0);
    const std::string disk = FileText("back.bin");
    ASSERT_EQ(disk.size(), 3000u);
    EXPECT_EQ(disk.substr(16, 2), "XY");
    // Byte 18 must be untouched, and the size above still 3000: the overwrite neither shifts nor
    // cuts what follows it.
    EXPECT_EQ(static_cast<uint8_t>(disk[18]), bytes[18]);
    EXPECT_EQ(NewAnomalies(), 0u);
}

TEST_F(BufferedFileTest, ReadingAtTheEndGivesFewerBytesThenZero) {
    PutFile("short.bin", "abc");
    const int file = FileOpen("short.bin", kFileRead);
    ASSERT_GE(file, 0);
    char got[8] = {};
    EXPECT_EQ(FileRead(file, got, 8), 3);
    EXPECT_EQ(std::string(got, 3), "abc");
    // The count is taken after the short read, so the test demands one anomaly for the read that
    // starts at the end and says nothing about the short one.
    const uint32_t before = AnomalyCount;
    EXPECT_EQ(FileRead(file, got, 1), 0);
    EXPECT_EQ(AnomalyCount - before, 1u);
    EXPECT_EQ(FileRead(file, got, 0), 0);
    EXPECT_EQ(FileClose(file), 0);
}

TEST_F(BufferedFileTest, FlagsDecideTheMode) {
    const uint32_t before = AnomalyCount;
    // Scrambling is only a modifier: without read or write there is no mode, and the open is
    // refused and counted.
    EXPECT_EQ(FileOpen("x.bin", kFileScrambled), -1);
    EXPECT_EQ(FileOpen("x.bin", 0), -1);
    EXPECT_EQ(AnomalyCount - before, 2u);
    // Read wins over write: a missing file is not created.
    EXPECT_EQ(FileOpen("x.bin", kFileRead | kFileWrite), -1);
    EXPECT_FALSE(fs::exists("x.bin"));
    EXPECT_FALSE(fs::exists("x.bin.tmp"));
    PutFile("x.bin", "keep");
    // With both flags and an existing file the open succeeds as a read, so no temporary file
    // appears and the close leaves the content alone.
    const int file = FileOpen("x.bin", kFileRead | kFileWrite);
    ASSERT_GE(file, 0);
    EXPECT_FALSE(fs::exists("x.bin.tmp"));
    EXPECT_EQ(FileClose(file), 0);
    EXPECT_EQ(FileText("x.bin"), "keep");
}

TEST_F(BufferedFileTest, HandlesWithoutARecordAreRefused) {
    // A free record never matches a handle, not even 0.
    const uint32_t before = AnomalyCount;
    char byte = 'a';
    // Data calls answer 0 bytes while close and tell answer -1, and each of the four refusals adds
    // one anomaly.
    EXPECT_EQ(FileWrite(0, &byte, 1), 0);
    EXPECT_EQ(FileRead(0, &byte, 1), 0);
    EXPECT_EQ(FileClose(0), -1);
    EXPECT_EQ(FileTell(0), -1);
    EXPECT_EQ(AnomalyCount - before, 4u);
}

TEST_F(BufferedFileTest, AFullTableRefusesAndLeaksNothing) {
    int files[kBufferedFiles];
    for (int i = 0; i < kBufferedFiles; ++i) {
        files[i] = FileOpen(("f" + std::to_string(i)).c_str(), kFileWrite);
        ASSERT_GE(files[i], 0);
    }
    // This file exists, so a refusal to read it can only come from the full table.
    PutFile("other.bin", "x");
    const uint32_t before = AnomalyCount;
    // Far more refusals than the process could hold open files.
    for (int i = 0; i < 3000; ++i) {
        ASSERT_EQ(FileOpen("other.bin", kFileRead), -1);
        // A refused writer must not leave its temporary file behind, and neither kind of refusal
        // may keep a descriptor open: a leak would soon change how these opens fail.
        ASSERT_EQ(FileOpen("new.bin", kFileWrite), -1);
    }
    EXPECT_EQ(AnomalyCount - before, 6000u);
    EXPECT_FALSE(fs::exists("new.bin.tmp"));
    // Freeing any one record is enough for the next open; the others stay in use until TearDown.
    EXPECT_EQ(FileClose(files[2]), 0);
    const int file = FileOpen("other.bin", kFileRead);
    EXPECT_GE(file, 0);
    EXPECT_EQ(FileClose(file), 0);
}

TEST_F(BufferedFileTest, OneWriterPerName) {
    const int file = FileOpen("one.bin", kFileWrite);
    ASSERT_GE(file, 0);
    // Both writers would share one.bin.tmp and mix their bytes, so the second is refused while the
    // first is open.
    EXPECT_EQ(FileOpen("one.bin", kFileWrite), -1);
    EXPECT_EQ(FileClose(file), 0);
}

// Limits the size of files this process writes, as a full disk would.
class FileSizeLimit {
  public:
    explicit FileSizeLimit(rlim_t bytes) {
        // By default SIGXFSZ ends the process when a write crosses the limit. Ignored, it lets the
        // write fail with an error, which the tested code can then report.
        old_handler_ = std::signal(SIGXFSZ, SIG_IGN);
        getrlimit(RLIMIT_FSIZE, &old_);
        rlimit limit = old_;
        // Only the soft limit changes. The hard one stays, so the destructor may raise the soft
        // limit again without privileges.
        limit.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~FileSizeLimit() {
        // The limit goes back before the handler, so that the default action is never in force
        // while the low limit still applies.
        setrlimit(RLIMIT_FSIZE, &old_);
        std::signal(SIGXFSZ, old_handler_);
    }

  private:
    rlimit old_{};
    void (*old_handler_)(int) = nullptr;
};

TEST_F(BufferedFileTest, AFailedWriteKeepsTheOldFile) {
    PutFile("turn.tv6", "good old turn");
    const std::vector<uint8_t> bytes = Pattern(6000);
    for (const int32_t size : {6000, 1000}) {  // straight out, and through the buffer
        const int file = FileOpen("turn.tv6", kFileWrite);
        ASSERT_GE(file, 0);
        const uint32_t before = AnomalyCount;
        int close_result = 0;
        {
            const FileSizeLimit limit(4096);
            // Results are ignored here because the close has to report the failure. In pieces of
            // 1000, two fit the buffer, so 2000 and then 4000 bytes go out below the limit, and
            // the last 2000 cross 4096 only at the close.
            for (int32_t at = 0; at < 6000; at += size)
                FileWrite(file, bytes.data() + at, size);
            close_result = FileClose(file);
        }
        // The limit is lifted by now, so it cannot disturb the checks or the next round. A failed
        // write must make the close drop the temporary file instead of renaming it.
        EXPECT_EQ(close_result, -1);
        EXPECT_GE(AnomalyCount - before, 2u);
        EXPECT_EQ(FileText("turn.tv6"), "good old turn");
        EXPECT_FALSE(fs::exists("turn.tv6.tmp"));
    }
}

TEST_F(BufferedFileTest, AHeldFileKnowsItsChecksumAndWaitsForItsCommit) {
    const std::vector<uint8_t> bytes = Pattern(70000);
    int file = FileOpen("held.bin", kFileWrite | kFileScrambled);
    ASSERT_GE(file, 0);
    // The first piece waits in the buffer and the second is far too large for it, so the checksum
    // has to take in both paths in file order.
    EXPECT_EQ(FileWrite(file, bytes.data(), 10), 10);
    EXPECT_EQ(FileWrite(file, bytes.data() + 10, 69990), 69990);
    HeldFile held;
    ASSERT_EQ(FileCloseHeld(file, &held), 0);
    EXPECT_FALSE(fs::exists("held.bin"));
    // The checksum covers the bytes as stored, after scrambling, so it can be compared with one
    // taken from the file itself.
    EXPECT_EQ(held.crc, FileCrc32("held.bin.tmp"));
    EXPECT_EQ(CommitHeldFiles(std::span<const HeldFile>(&held, 1)), 0);
    EXPECT_EQ(held.crc, FileCrc32("held.bin"));
    EXPECT_FALSE(fs::exists("held.bin.tmp"));

    // Written out of order, the checksum is read from the file instead.
    file = FileOpen("seek.bin", kFileWrite);
    ASSERT_GE(file, 0);
    EXPECT_EQ(FileWrite(file, "abcdef", 6), 6);
    EXPECT_EQ(FileSeek(file, 2), 2);
    // Overwriting the third byte means that a checksum gathered during the writes would cover
    // seven bytes, while the file holds the six of "abXdef".
    EXPECT_EQ(FileWrite(file, "X", 1), 1);
    ASSERT_EQ(FileCloseHeld(file, &held), 0);
    EXPECT_EQ(held.crc, FileCrc32("seek.bin.tmp"));
    EXPECT_EQ(FileText("seek.bin.tmp"), "abXdef");
    // Discarding is the other way to end a held file: the temporary file goes and the real name
    // never appears.
    DiscardHeldFiles(std::span<const HeldFile>(&held, 1));
    EXPECT_FALSE(fs::exists("seek.bin.tmp"));
    EXPECT_FALSE(fs::exists("seek.bin"));
}

TEST_F(BufferedFileTest, ARenameThatFailsIsReported) {
    // A file cannot be renamed onto a directory, so the writes succeed and only the last step of
    // the close fails. The directory must survive and the temporary file must go.
    fs::create_directories("busy/inside");
    const int file = FileOpen("busy", kFileWrite);
    ASSERT_GE(file, 0);
    EXPECT_EQ(FileWrite(file, "x", 1), 1);
    EXPECT_EQ(FileClose(file), -1);
    EXPECT_TRUE(fs::is_directory("busy/inside"));
    EXPECT_FALSE(fs::exists("busy.tmp"));
}

TEST_F(BufferedFileTest, SeekingAScrambledFileIsCounted) {
    const std::vector<uint8_t> bytes = Pattern(100);
    WriteInPieces("s.bin", kFileWrite | kFileScrambled, bytes, {100});
    const int file = FileOpen("s.bin", kFileRead | kFileScrambled);
    ASSERT_GE(file, 0);
    const uint32_t before = AnomalyCount;
    // The key at any position depends on all stored bytes before it, so a seek breaks the chain.
    // Even a seek to the current position is counted, though it still returns that position.
    EXPECT_EQ(FileSeek(file, 0), 0);
    EXPECT_EQ(AnomalyCount - before, 1u);
    EXPECT_EQ(FileClose(file), 0);
}

TEST_F(BufferedFileTest, ExistsCountsFilesThatCannotBeRead) {
    PutFile("here.bin", "x");
    PutFile("locked.bin", "x");
    // Existence is a matter of the name and not of access, so a file without any permissions still
    // counts. They are given back at the end of the test.
    fs::permissions("locked.bin", fs::perms::none);
    EXPECT_EQ(FileExists("here.bin"), 1);
    EXPECT_EQ(FileExists("HERE.BIN"), 1);
    EXPECT_EQ(FileExists("locked.bin"), 1);
    EXPECT_EQ(FileExists("missing.bin"), 0);
    fs::permissions("locked.bin", fs::perms::owner_all);
}

TEST_F(BufferedFileTest, CopyIsByteForByte) {
    const std::vector<uint8_t> bytes = Pattern(7000);
    WriteInPieces("from.gv6", kFileWrite | kFileScrambled, bytes, {7000});
    EXPECT_EQ(FileCopy("from.gv6", "to.gv6"), 0);
    EXPECT_EQ(FileText("to.gv6"), FileText("from.gv6"));
    // This returns 0 as well, so a caller cannot learn from the result whether anything was
    // copied.
    EXPECT_EQ(FileCopy("missing.gv6", "to.gv6"), 0);  // a missing source leaves the copy alone
    EXPECT_EQ(FileText("to.gv6"), FileText("from.gv6"));
    PutFile("nothing.bin", "");
    // Unlike a missing source, an empty one is copied, and it cuts the target down to zero bytes.
    EXPECT_EQ(FileCopy("nothing.bin", "to.gv6"), 0);
    EXPECT_EQ(fs::file_size("to.gv6"), 0u);
}

}  // namespace
}  // namespace vantor
