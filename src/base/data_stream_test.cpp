/*
 * Tests buffered streams against files whose content is known byte by byte. The fixture writes
 * COUNT.BIN, in which the byte at offset n has the value n, so a read from the wrong place shows
 * as a wrong value. Many checks go through ReadAt, which seeks, reads and checks count and
 * position; buffer_start then tells which path served the read. Several tests change the file
 * while a stream is open, to tell buffered bytes from those on disk. The last test needs a child
 * process, because the read it makes ends the program.
 */
#include "base/data_stream.hpp"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "base/data_library.hpp"
#include "base/guard.hpp"
#include "base/startup.hpp"
#include "platform/test_directory_support.hpp"

namespace vantor {
namespace {

namespace fs = std::filesystem;

void PutFile(const fs::path& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    // Writes bytes.size() bytes, zero bytes included, which Counting relies on since its first
    // byte is 0. With trunc above, a shorter string shrinks an existing file.
    out << bytes;
}

// Overwrites bytes in place, behind the stream's back.
void Overwrite(const fs::path& path, size_t at, const std::string& bytes) {
    // The in flag matters: opened with out alone, the file would be truncated and the bytes around
    // the patch lost.
    std::fstream out(path, std::ios::binary | std::ios::in | std::ios::out);
    out.seekp(static_cast<std::streamoff>(at));
    out << bytes;
}

std::string FileText(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream content;
    // A missing or empty file inserts nothing, so the result is an empty string in both cases.
    content << in.rdbuf();
    return content.str();
}

// 0, 1, 2, ... 99 as bytes.
std::string Counting(size_t n) {
    std::string bytes(n, '\0');
    for (size_t i = 0; i < n; ++i)
        bytes[i] = static_cast<char>(i);
    return bytes;
}

class DataStreamTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // In this style the child of a death test starts the test binary again and runs SetUp
        // itself, so it has its own COUNT.BIN and must compute the same output_ as the parent that
        // reads it.
        GTEST_FLAG_SET(death_test_style, "threadsafe");
        output_ =
            (fs::path(::testing::TempDir()) / (std::string("vantor_stream_") + CurrentTestName()))
                .string() +
            ".out";
        dir_.emplace("vantor_stream_");
        PutFile("COUNT.BIN", Counting(100));
    }
    void TearDown() override {
        // The library is shut down before the directory goes, since a test may have started it on
        // an archive there. Removing output_ is harmless in tests that did not create it.
        DataLibraryShutdown();
        dir_.reset();
        fs::remove(output_);
    }

    // Reads count bytes at position into a fresh string.
    static std::string ReadAt(DataStream* stream, int32_t position, int32_t count,
                              const char* label = "T") {
        SeekStream(stream, position, 0);
        // The filler is not zero, so a read that left bytes untouched cannot pass where zeros are
        // expected.
        std::string bytes(static_cast<size_t>(count), '\x55');
        // The full count is expected even for reads outside the file, whose missing bytes are
        // delivered as zeros.
        EXPECT_EQ(ReadStream(stream, bytes.data(), count, label), count);
        EXPECT_EQ(stream->position, position + count);
        return bytes;
    }

    std::optional<TestDirectory> dir_;
    std::string output_;
};

TEST_F(DataStreamTest, OpenSetsUpAnEmptyBufferAndMissingFilesGiveNull) {
    // The file was created as COUNT.BIN, so this also checks that the case of a name does not
    // matter.
    DataStream* stream = OpenStream("count.bin", "rb", 16, 0);
    ASSERT_NE(stream, nullptr);
    EXPECT_EQ(stream->length, 100);
    EXPECT_EQ(stream->position, 0);
    EXPECT_EQ(stream->buffer_start, kStreamBufferEmpty);
    EXPECT_EQ(stream->buffer_size, 16);
    EXPECT_NE(stream->buffer, nullptr);
    CloseStream(stream);
    EXPECT_EQ(OpenStream("missing.bin", "rb", 16, 1), nullptr);
}

TEST_F(DataStreamTest, BufferPaths) {
    DataStream* stream = OpenStream("COUNT.BIN", "rb", 16, 0);
    const std::string all = Counting(100);

    // Outside the (empty) buffer: refill from the position.
    EXPECT_EQ(ReadAt(stream, 10, 4), all.substr(10, 4));
    // The refill took 16 bytes, so the buffer now covers offsets 10 to 25.
    EXPECT_EQ(stream->buffer_start, 10);
    // Inside: served from the buffer, so a change on disk is not seen.
    Overwrite("COUNT.BIN", 10, "\xEE\xEE\xEE\xEE\xEE\xEE");
    // Offsets 12 to 25 end exactly at the last buffered byte. The patch on disk covers 10 to 15,
    // so a read from the file would show 0xEE in its first four bytes.
    EXPECT_EQ(ReadAt(stream, 12, 14), all.substr(12, 14));
    EXPECT_EQ(stream->buffer_start, 10);
    // The next steps read from disk again and need the original bytes back.
    PutFile("COUNT.BIN", all);
    // Straddling the buffer's end: the head from the buffer, the rest from
    // a new buffer at the old end.
    EXPECT_EQ(ReadAt(stream, 20, 10), all.substr(20, 10));
    // 20 to 25 came from the old buffer and 26 to 29 from the new one, which covers 26 to 41.
    EXPECT_EQ(stream->buffer_start, 26);
    // Larger than the buffer: read directly, the buffer stays.
    EXPECT_EQ(ReadAt(stream, 50, 40), all.substr(50, 40));
    EXPECT_EQ(stream->buffer_start, 26);
    // Straddling with a rest larger than the buffer.
    EXPECT_EQ(ReadAt(stream, 40, 30), all.substr(40, 30));
    // Only 40 and 41 were buffered; the other 28 bytes exceed the 16-byte buffer and are read
    // directly.
    EXPECT_EQ(stream->buffer_start, 26);
    // A refill near the end holds only what the file has.
    EXPECT_EQ(ReadAt(stream, 95, 5), all.substr(95, 5));
    EXPECT_EQ(stream->buffer_start, 95);
    // Every position and size matches the file.
    for (int32_t at = 0; at < 100; at += 7) {
        // Counts run 1, 6, 11, 16, 21 and so on: below, equal to and above the buffer size.
        for (int32_t count = 1; at + count <= 100; count += 5)
            EXPECT_EQ(ReadAt(stream, at, count), all.substr(at, count)) << at << " " << count;
    }
    CloseStream(stream);

    DataStream* unbuffered = OpenStream("COUNT.BIN", "rb", 0, 0);
    EXPECT_EQ(unbuffered->buffer, nullptr);
    EXPECT_EQ(ReadAt(unbuffered, 3, 50), all.substr(3, 50));
    Overwrite("COUNT.BIN", 3, "\xEE");
    EXPECT_EQ(ReadAt(unbuffered, 3, 1), "\xEE");
    EXPECT_EQ(unbuffered->buffer_start, kStreamBufferEmpty);
    CloseStream(unbuffered);
}

TEST_F(DataStreamTest, BytesPastTheEndAreZerosWithAnAnomaly) {
    const std::string all = Counting(100);
    // No buffer, one smaller than the file and one larger than the whole file.
    for (const int32_t size : {0, 16, 4096}) {
        DataStream* stream = OpenStream("COUNT.BIN", "rb", size, 0);
        uint32_t before = AnomalyCount;
        // The buffer holds real bytes first, so stale ones would show.
        EXPECT_EQ(ReadAt(stream, 90, 8), all.substr(90, 8));
        EXPECT_EQ(AnomalyCount, before);
        // Offsets 96 to 99 exist and the other six do not; the whole read counts as one anomaly.
        EXPECT_EQ(ReadAt(stream, 96, 10), all.substr(96, 4) + std::string(6, '\0')) << size;
        EXPECT_EQ(AnomalyCount, before + 1) << size;
        before = AnomalyCount;
        EXPECT_EQ(ReadAt(stream, 150, 10), std::string(10, '\0')) << size;
        // A range may also begin before the file: -4 to -1 read as zeros, then come bytes 0 and 1.
        EXPECT_EQ(ReadAt(stream, -4, 6), std::string(4, '\0') + all.substr(0, 2)) << size;
        EXPECT_EQ(AnomalyCount, before + 2) << size;
        EXPECT_EQ(ReadAt(stream, 0, 3), all.substr(0, 3)) << size;
        CloseStream(stream);
    }
}

TEST_F(DataStreamTest, AFileThatShrankAfterOpeningReadsAsZerosWithoutALabel) {
    DataStream* stream = OpenStream("COUNT.BIN", "rb", 16, 0);
    EXPECT_EQ(ReadAt(stream, 0, 4), Counting(4));
    PutFile("COUNT.BIN", Counting(20));
    const uint32_t before = AnomalyCount;
    // The stream still takes the length as 100, so this is a failed refill rather than a read past
    // the end. All eight bytes become zeros, even 18 and 19, which the file still has, and the
    // buffer is marked empty so that the next read goes back to disk.
    EXPECT_EQ(ReadAt(stream, 18, 8, nullptr), std::string(8, '\0'));
    EXPECT_GT(AnomalyCount, before);
    EXPECT_EQ(stream->buffer_start, kStreamBufferEmpty);
    EXPECT_EQ(ReadAt(stream, 2, 3, nullptr), Counting(5).substr(2));
    CloseStream(stream);
}

// The explicit lengths 5 and 14 keep the zero bytes inside the literals, which a plain C string
// would cut at the first one.
TEST_F(DataStreamTest, MembersOfAnArchiveReadLikeFiles) {
    // One archive holding one member of 100 bytes.
    std::string archive =
        std::string("\x0E\0\0\0\x01", 5) + std::string("\x13\0\0\0\x64\0\0\0M.BIN\0", 14);
    archive += Counting(100);
    PutFile("VTR1.wad", archive);
    fs::remove("COUNT.BIN");
    testing::internal::CaptureStdout();
    ASSERT_EQ(DataLibraryInit(), 0);
    testing::internal::GetCapturedStdout();
    DataStream* stream = OpenStream("m.bin", "rb", 16, 0);
    ASSERT_NE(stream, nullptr);
    EXPECT_EQ(stream->length, 100);
    EXPECT_EQ(ReadAt(stream, 5, 30), Counting(100).substr(5, 30));
    EXPECT_EQ(ReadAt(stream, 95, 10), Counting(100).substr(95) + std::string(5, '\0'));
    CloseStream(stream);
}

TEST_F(DataStreamTest, ReadLineStoresTheLineFeedAndSkipsCarriageReturns) {
    PutFile("LINES.TXT", "xy\r\nz");
    DataStream* stream = OpenStream("lines.txt", "rb", kDefaultStreamBuffer, 0);
    // The limit passed to ReadLine leaves out the terminator, so the array is one byte larger.
    char line[11];
    EXPECT_STREQ(ReadLine(stream, line, 10), "xy\n");
    EXPECT_STREQ(ReadLine(stream, line, 10), "z");
    EXPECT_STREQ(ReadLine(stream, line, 10), "");
    CloseStream(stream);

    PutFile("LONG.TXT", "abcde\r\r\nf\n\n");
    stream = OpenStream("LONG.TXT", "rb", 4, 0);
    char piece[3];
    // With a limit of 2 a long line arrives in pieces. Skipped carriage returns do not use up the
    // limit, so "e\r\r\n" still fits as "e\n". An empty string marks the end.
    const std::vector<std::string> expected = {"ab", "cd", "e\n", "f\n", "\n", ""};
    for (const std::string& want : expected)
        EXPECT_EQ(ReadLine(stream, piece, 2), want);
    CloseStream(stream);
}

TEST_F(DataStreamTest, GetCharSeekAndEnd) {
    PutFile("BYTES.BIN", std::string("\xFF\x00\x41", 3));
    DataStream* stream = OpenStream("BYTES.BIN", "rb", 16, 0);
    // A 0xFF byte gives 255, which keeps it apart from the -1 returned at the end.
    EXPECT_EQ(GetChar(stream), 255);
    EXPECT_EQ(GetChar(stream), 0);
    EXPECT_EQ(StreamAtEnd(stream), 0);
    EXPECT_EQ(GetChar(stream), 'A');
    EXPECT_EQ(StreamAtEnd(stream), 1);
    EXPECT_EQ(GetChar(stream), -1);

    EXPECT_EQ(SeekStream(stream, 0, 2), 3);
    EXPECT_EQ(stream->position, 3);
    // Mode 2 counts back from the end: 3 - 1 = 2.
    EXPECT_EQ(SeekStream(stream, 1, 2), 2);
    EXPECT_EQ(SeekStream(stream, 1, 0), 1);
    // In mode 1 the position moves from 1 to 0, while the result is the offset passed.
    EXPECT_EQ(SeekStream(stream, -1, 1), -1);
    EXPECT_EQ(stream->position, 0);
    // An unknown mode is handed back as the result and the position stays.
    EXPECT_EQ(SeekStream(stream, 9, 7), 7);
    EXPECT_EQ(stream->position, 0);
    CloseStream(stream);
}

TEST_F(DataStreamTest, WritesGoAtThePositionAndReadBack) {
    DataStream* stream = OpenStream("MONO.SAV", "wb", 16, 0);
    ASSERT_NE(stream, nullptr);
    EXPECT_EQ(stream->length, 0);
    EXPECT_EQ(WriteStream(stream, "hello world", 11), 11);
    EXPECT_EQ(stream->position, 11);
    EXPECT_EQ(stream->length, 11);
    SeekStream(stream, 6, 0);
    // Overwriting bytes 6 to 10 stays within the 11 already written.
    EXPECT_EQ(WriteStream(stream, "WORLD", 5), 5);
    EXPECT_EQ(ReadAt(stream, 0, 11), "hello WORLD");
    CloseStream(stream);
    EXPECT_EQ(FileText("MONO.SAV"), "hello WORLD");
}

int StopNothing() {
    return 0;
}
const StartupEntry kNoRows[] = {{"None", 0, nullptr, StopNothing, nullptr}};

// In the child: a stream whose file shrinks under it, then a labelled read
// of bytes that were there when it opened.
[[noreturn]] void ReadShrunkFile(const std::string& output) {
    SetStartupTable(kNoRows);
    // EXPECT_EXIT matches only stderr, so stdout goes to a file that the parent reads afterwards.
    if (!std::freopen(output.c_str(), "w", stdout)) std::abort();
    DataStream* stream = OpenStream("COUNT.BIN", "rb", 16, 0);
    PutFile("COUNT.BIN", Counting(10));
    char buffer[8];
    // Offset 50 lies within the length seen at opening but beyond the 10 bytes left, so the file
    // cannot deliver.
    SeekStream(stream, 50, 0);
    ReadStream(stream, buffer, 8, "LoadThing");
    std::_Exit(0);
}

TEST_F(DataStreamTest, ALabelledReadOfAFileThatCannotDeliverIsFatal) {
    EXPECT_EXIT(ReadShrunkFile(output_), ::testing::ExitedWithCode(FatalExitStatus(301)), "");
    EXPECT_EQ(FileText(output_), "ERROR 301:LoadThing\n");
}

}  // namespace
}  // namespace vantor
