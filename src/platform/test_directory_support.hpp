// A fresh working directory for one unit test. Header-only, for the unit
// tests.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace vantor {

// True in the process a threadsafe death test starts: it runs the fixture's
// set-up again, from the start.
inline bool InDeathTestChild() {
    return !GTEST_FLAG_GET(internal_run_death_test).empty();
}

// suite + "_" + test: unique within the test binary, the same in every
// process that runs the test (ctest starts one process per test).
inline std::string CurrentTestName() {
    const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
    return std::string(info->test_suite_name()) + "_" + info->name();
}

// testing::TempDir() / (prefix + suite + "_" + test), made empty and, unless
// told otherwise, made the working directory; the destructor goes back to the
// old working directory and removes it. A death-test child gets the same name
// with "_child" appended, so that its set-up never clears the directory the
// parent stands in; the parent removes that one too.
class TestDirectory {
  public:
    enum class Enter : bool { No, Yes };

    explicit TestDirectory(const std::string& prefix, Enter enter = Enter::Yes)
        : old_directory_(std::filesystem::current_path()),
          parent_path_(std::filesystem::path(::testing::TempDir()) / (prefix + CurrentTestName())),
          path_(InDeathTestChild() ? parent_path_.string() + "_child" : parent_path_.string()),
          entered_(enter == Enter::Yes) {
        std::filesystem::remove_all(path_);
        std::filesystem::create_directories(path_);
        if (entered_) std::filesystem::current_path(path_);
    }
    ~TestDirectory() {
        std::error_code ignored;
        if (entered_) std::filesystem::current_path(old_directory_, ignored);
        std::filesystem::remove_all(path_, ignored);
        if (!InDeathTestChild())
            std::filesystem::remove_all(parent_path_.string() + "_child", ignored);
    }
    TestDirectory(const TestDirectory&) = delete;
    TestDirectory& operator=(const TestDirectory&) = delete;

    const std::filesystem::path& path() const { return path_; }
    std::string string() const { return path_.string(); }

  private:
    std::filesystem::path old_directory_;
    std::filesystem::path parent_path_;
    std::filesystem::path path_;
    bool entered_;
};

}  // namespace vantor
