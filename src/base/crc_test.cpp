/*
 * Checks Crc32 against zlib's crc32 on random data, then FileCrc32 against Crc32, so agreement
 * with zlib carries over to files. The random buffers come from fixed seeds, which makes a failure
 * repeatable, and the files live in a temporary directory removed with its owner. The file tests
 * for zero results also compare AnomalyCount before and after the call, because a result of 0
 * alone cannot tell an empty or missing file from a short read.
 */
#include "base/crc.hpp"

#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "base/guard.hpp"
#include "platform/file.hpp"

namespace vantor {
namespace {

uint32_t ZlibCrc(const std::vector<uint8_t>& bytes) {
    // An empty vector may hand over a null pointer; zlib then answers 0, which is also what Crc32
    // gives for no bytes when started from 0.
    return static_cast<uint32_t>(crc32(0, bytes.data(), static_cast<uInt>(bytes.size())));
}

std::vector<uint8_t> RandomBytes(std::mt19937& random, size_t length) {
    std::vector<uint8_t> bytes(length);
    for (auto& byte : bytes)
        byte = static_cast<uint8_t>(random());
    return bytes;
}

class TempDir {
  public:
    TempDir() {
        path_ = std::filesystem::temp_directory_path() /
                ("vantor_crc_" + std::to_string(std::random_device{}()));
        std::filesystem::create_directories(path_);
    }
    ~TempDir() { std::filesystem::remove_all(path_); }
    std::string Write(const char* name, const std::vector<uint8_t>& bytes) const {
        const std::string file = (path_ / name).string();
        // The stream's destructor closes the file on return, so the bytes are written out before
        // the caller opens it by name.
        std::ofstream out(file, std::ios::binary);
        out.write(reinterpret_cast<const char*>(bytes.data()),
                  static_cast<std::streamsize>(bytes.size()));
        return file;
    }
    const std::filesystem::path& path() const { return path_; }

  private:
    std::filesystem::path path_;
};

TEST(CrcTest, CheckValue) {
    EXPECT_EQ(Crc32(0, "123456789", 9), 0xCBF43926u);
    EXPECT_EQ(Crc32(0, "", 0), 0u);
    // A zero length returns the starting value before the pointer is looked at, so null is allowed
    // here.
    EXPECT_EQ(Crc32(0x12345678u, nullptr, 0), 0x12345678u);
}

TEST(CrcTest, MatchesZlibOnRandomBuffers) {
    std::mt19937 random(1234);
    for (int round = 0; round < 200; ++round) {
        // Lengths run from 0 to 4999, which exercises the eight-byte steps as well as the
        // single-byte tail.
        const auto bytes = RandomBytes(random, random() % 5000);
        EXPECT_EQ(Crc32(0, bytes.data(), bytes.size()), ZlibCrc(bytes)) << bytes.size();
    }
}

TEST(CrcTest, SplitFeedsGiveTheSameCrc) {
    std::mt19937 random(99);
    for (size_t length : {1u, 2u, 37u, 300u}) {
        const auto bytes = RandomBytes(random, length);
        const uint32_t whole = ZlibCrc(bytes);
        // Both ends are included, so an empty head and an empty tail are fed too. Splitting 37
        // bytes at 5 sends 5 through the single-byte loop and 32 through four eight-byte steps.
        for (size_t split = 0; split <= length; ++split) {
            const uint32_t head = Crc32(0, bytes.data(), split);
            EXPECT_EQ(Crc32(head, bytes.data() + split, length - split), whole)
                << length << " split at " << split;
        }
    }
}

TEST(CrcTest, FileCrcEqualsCrcOfContent) {
    TempDir dir;
    std::mt19937 random(7);
    // Around and across the 4,096-byte read pieces.
    for (size_t length : {1u, 4095u, 4096u, 4097u, 8192u, 20000u}) {
        const auto bytes = RandomBytes(random, length);
        const std::string file = dir.Write("data.bin", bytes);
        const uint32_t before = AnomalyCount;
        EXPECT_EQ(FileCrc32(file.c_str()), Crc32(0, bytes.data(), bytes.size())) << length;
        EXPECT_EQ(AnomalyCount, before);
    }
}

TEST(CrcTest, EmptyAndMissingFilesGiveZero) {
    TempDir dir;
    const std::string empty = dir.Write("empty.bin", {});
    const std::string missing = (dir.path() / "missing.bin").string();
    const uint32_t before = AnomalyCount;
    EXPECT_EQ(FileCrc32(empty.c_str()), 0u);
    EXPECT_EQ(FileCrc32(missing.c_str()), 0u);
    EXPECT_EQ(AnomalyCount, before);
}

TEST(CrcTest, ShortReadGivesZeroAndAnAnomaly) {
    // Attribute files of the kernel report a page as their length but hold
    // only a short text, so reading them comes up short.
    const char* const candidates[] = {"/sys/kernel/mm/transparent_hugepage/enabled",
                                      "/sys/kernel/profiling", "/sys/power/state"};
    const char* path = nullptr;
    for (const char* candidate : candidates) {
        const platform::FileHandle handle = platform::OpenForRead(candidate);
        if (handle == platform::kNoFile) continue;
        char probe[8192];
        const int64_t length = platform::FileLength(handle);
        const int64_t got = platform::ReadFile(handle, probe, sizeof probe);
        platform::CloseFile(handle);
        // Only a file that opens, reports a positive length and still delivers fewer bytes reaches
        // the short-read branch of FileCrc32.
        if (length > 0 && got >= 0 && got < length) {
            path = candidate;
            break;
        }
    }
    if (path == nullptr) GTEST_SKIP() << "no file here reads shorter than its length";
    const uint32_t before = AnomalyCount;
    EXPECT_EQ(FileCrc32(path), 0u);
    EXPECT_EQ(AnomalyCount, before + 1);
}

}  // namespace
}  // namespace vantor
