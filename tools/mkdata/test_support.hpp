// Helpers shared by mkdata's tests: a fresh temporary directory the test
// runs in, and whole-file reads and writes.
#pragma once

#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

namespace vantor::mkdata {

// Gives each test its own empty working directory, so relative paths stay inside it. The current
// directory belongs to the whole process, so tests using this must not overlap in threads. A
// subclass that overrides SetUp or TearDown has to call these.
class TempDirTest : public testing::Test {
  protected:
    void SetUp() override {
        const testing::TestInfo* info = testing::UnitTest::GetInstance()->current_test_info();
        std::string name = std::string("mkdata_") + info->test_suite_name() + "_" + info->name();
        for (char& c : name) {
            // Parameterised tests have '/' in their names, which would split the name into nested
            // directories.
            if (c == '/') c = '_';
        }
        // The process id keeps two runs of the same test apart.
        dir_ = std::filesystem::path(testing::TempDir()) / (name + "_" + std::to_string(getpid()));
        // Process ids are reused, so an interrupted run may have left files under this name.
        std::filesystem::remove_all(dir_);
        std::filesystem::create_directories(dir_);
        previous_ = std::filesystem::current_path();
        std::filesystem::current_path(dir_);
    }
    void TearDown() override {
        // Leaves the directory before deleting it, so the process keeps a valid working directory.
        std::filesystem::current_path(previous_);
        std::filesystem::remove_all(dir_);
    }

    const std::filesystem::path& Dir() const { return dir_; }

  private:
    std::filesystem::path dir_;
    std::filesystem::path previous_;
};

inline void WriteTextFile(const std::filesystem::path& path, std::string_view text) {
    std::filesystem::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(text.data(), static_cast<std::streamsize>(text.size()));
}

// A file that cannot be opened gives an empty vector, just like an empty file.
inline std::vector<uint8_t> ReadBytes(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)),
                                std::istreambuf_iterator<char>());
}

// Each char becomes a value from 0 to 255, so "\xE9" gives 233.
inline std::vector<uint8_t> Bytes(std::string_view text) {
    return std::vector<uint8_t>(text.begin(), text.end());
}

}  // namespace vantor::mkdata
