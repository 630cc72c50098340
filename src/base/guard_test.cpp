/*
 * Checks the limits of the guarded block and string operations and how many anomalies they count.
 * Survivable cases run in the test process and compare AnomalyCount before and after a call,
 * because the counter is shared by the whole program and only the difference means anything. Cases
 * that must stop the program run in a death-test child, where a SIGABRT handler turns the count
 * into an exit status. Bad pointers are made from plain numbers, so the guards have to refuse them
 * before any access.
 */
#include "base/guard.hpp"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace vantor {
namespace {

void* Address(uint64_t value) {
    return reinterpret_cast<void*>(static_cast<uintptr_t>(value));
}

TEST(GuardTest, PointerAndLengthLimits) {
    struct Case {
        uint64_t address;
        bool valid;
    };
    // Both pointer limits are exclusive: 256 itself fails and 257 passes, while 0x7FFFFFFFFFFF is
    // the last address accepted and 0x800000000000 is refused again.
    const Case pointers[] = {{0, false},
                             {256, false},
                             {257, true},
                             {0x00007FFFFFFFFFFFull, true},
                             {0x0000800000000000ull, false},
                             {0xFFFFFFFFFFFFFFFFull, false}};
    for (const Case& c : pointers) {
        EXPECT_EQ(IsValidSourcePtr(Address(c.address)), c.valid) << std::hex << c.address;
        EXPECT_EQ(IsValidDestPtr(Address(c.address)), c.valid) << std::hex << c.address;
    }
    EXPECT_FALSE(IsValidLength(-1));
    EXPECT_TRUE(IsValidLength(0));
    EXPECT_TRUE(IsValidLength(6999999));
    EXPECT_FALSE(IsValidLength(7000000));
    EXPECT_FALSE(IsValidStringLength(-1));
    EXPECT_TRUE(IsValidStringLength(0));
    EXPECT_TRUE(IsValidStringLength(24999));
    EXPECT_FALSE(IsValidStringLength(25000));
}

TEST(GuardTest, ZeroLengthIsCountedAndDoesNothing) {
    char dest[4] = {'a', 'b', 'c', 'd'};
    const char src[4] = {'w', 'x', 'y', 'z'};
    uint32_t before = AnomalyCount;
    EXPECT_EQ(CheckedMemcpy(dest, src, 0, "TEST", __LINE__), dest);
    EXPECT_EQ(CheckedMemmove(dest, src, 0, "TEST", __LINE__), dest);
    EXPECT_EQ(CheckedMemset(dest, 'q', 0, "TEST", __LINE__), dest);
    EXPECT_EQ(AnomalyCount - before, 3u);
    EXPECT_EQ(std::string(dest, 4), "abcd");

    // A valid but unusual destination just above the limit passes with a
    // zero length: nothing is written there.
    before = AnomalyCount;
    // The destination is tested before the zero-length return, so address 257 has to pass the
    // pointer test here; a refused destination would abort even with length 0.
    CheckedMemcpy(Address(257), src, 0, "TEST", __LINE__);
    CheckedMemset(Address(0x00007FFFFFFFFFFFull), 0, 0, "TEST", __LINE__);
    EXPECT_EQ(AnomalyCount - before, 2u);
}

TEST(GuardTest, DoubtfulSourceIsCountedOnceAndNotRead) {
    char dest[16];
    std::memset(dest, 'k', sizeof dest);
    // The source test and the zero-length test share one branch, so a bad source together with
    // length 0 still adds one anomaly per call, not two. Copy and move therefore add 2 per pass
    // for either length.
    for (const uint64_t src : {uint64_t{0}, uint64_t{256}, uint64_t{0x0000800000000000}}) {
        for (const int64_t length : {int64_t{16}, int64_t{0}}) {
            const uint32_t before = AnomalyCount;
            EXPECT_EQ(CheckedMemcpy(dest, Address(src), length, "TEST", __LINE__), dest);
            EXPECT_EQ(CheckedMemmove(dest, Address(src), length, "TEST", __LINE__), dest);
            EXPECT_EQ(AnomalyCount - before, 2u) << src << " " << length;
        }
    }
    EXPECT_EQ(std::string(dest, sizeof dest), std::string(16, 'k'));
}

TEST(GuardTest, LargestBlockIsCopiedWhole) {
    const int64_t length = kMaxBlockLength;
    std::vector<unsigned char> src(static_cast<size_t>(length));
    // The pattern repeats only every 256 bytes because 7 is odd, so a copy that lost its tail or
    // slid by a few bytes would not compare equal.
    for (size_t i = 0; i < src.size(); ++i)
        src[i] = static_cast<unsigned char>(i * 7 + 3);
    std::vector<unsigned char> dest(src.size(), 0);
    const uint32_t before = AnomalyCount;
    CheckedMemcpy(dest.data(), src.data(), length, "TEST", __LINE__);
    EXPECT_EQ(AnomalyCount, before);
    EXPECT_TRUE(dest == src);
    CheckedMemset(dest.data(), 0x1A5, length, "TEST", __LINE__);
    EXPECT_EQ(dest.front(), 0xA5);
    EXPECT_EQ(dest.back(), 0xA5);
}

TEST(GuardTest, MoveHandlesOverlap) {
    char text[] = "0123456789";
    // Bytes 0 to 5 land on 2 to 7, so a plain forward byte copy would overwrite source bytes 2 to
    // 5 before reading them. The second move overlaps in the other direction and leaves the old
    // last three characters, 589, in place.
    CheckedMemmove(text + 2, text, 6, "TEST", __LINE__);
    EXPECT_STREQ(text, "0101234589");
    CheckedMemmove(text, text + 3, 7, "TEST", __LINE__);
    EXPECT_STREQ(text, "1234589589");
}

TEST(GuardTest, StringCopyAndAppend) {
    const std::string longest(static_cast<size_t>(kMaxStringLength), 'x');
    std::vector<char> dest(longest.size() + 16, '?');
    const uint32_t before = AnomalyCount;
    EXPECT_EQ(CheckedStrcpy(dest.data(), longest.c_str(), "TEST", __LINE__), dest.data());
    EXPECT_EQ(std::strlen(dest.data()), longest.size());
    EXPECT_EQ(CheckedStrcat(dest.data(), "end", "TEST", __LINE__), dest.data());
    EXPECT_EQ(std::strlen(dest.data()), longest.size() + 3);
    EXPECT_STREQ(dest.data() + longest.size(), "end");

    // The room at dest is the caller's: an append may make dest longer than
    // any source may be.
    EXPECT_EQ(CheckedStrcat(dest.data(), "", "TEST", __LINE__), dest.data());
    char small[8] = "ab";
    CheckedStrcat(small, "cd", "TEST", __LINE__);
    EXPECT_STREQ(small, "abcd");
    CheckedStrcpy(small, "", "TEST", __LINE__);
    EXPECT_STREQ(small, "");
    EXPECT_EQ(AnomalyCount, before);
}

TEST(GuardTest, HexDumpCountsPerStartedLine) {
    const char bytes[40] = {};
    // Lines are rounded up and each costs 35: 17 bytes give (17 + 15) / 16 = 2 lines and 70, and
    // 40 bytes give 3 lines and 105. Negative lengths return before the conversion to unsigned,
    // where -5 would become a huge length.
    const struct {
        int64_t length;
        uint32_t counted;
    } cases[] = {{-5, 0}, {0, 0}, {1, 35}, {16, 35}, {17, 70}, {40, 105}};
    for (const auto& c : cases) {
        const uint32_t before = AnomalyCount;
        HexDump(bytes, c.length);
        EXPECT_EQ(AnomalyCount - before, c.counted) << c.length;
    }
}

// The stop: the probe runs an operation in the death-test child and turns
// the abort into an exit status that tells how many anomalies were counted
// before it (100 + count). Anything else, a fault from reading a bad
// pointer included, ends the child differently.
uint32_t g_probe_base = 0;

extern "C" void ProbeAbortHandler(int) {
    std::_Exit(100 + static_cast<int>(AnomalyCount - g_probe_base));
}

void StopProbe(const std::function<void()>& operation) {
    g_probe_base = AnomalyCount;
    std::signal(SIGABRT, ProbeAbortHandler);
    operation();
    std::_Exit(0);  // not reached when the operation stops the program
}

TEST(GuardDeathTest, ImpossibleArgumentsStopAfterCountingTwo) {
    // The threadsafe style starts the test binary afresh for each death test and runs this test
    // again up to the chosen case, so the buffers below are built anew in each child.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    static char buffer[64];
    // One character over the limit: measuring stops at 25000, which the length test refuses. The
    // objects are static so that the lambdas can name them without a capture.
    static const std::string too_long(static_cast<size_t>(kMaxStringLength) + 1, 'x');
    static std::vector<char> big_dest(too_long.size() + 8);
    const struct {
        const char* what;
        std::function<void()> operation;
    } cases[] = {
        {"copy of 7,000,000", [] { CheckedMemcpy(buffer, buffer, kMaxBlockLength + 1, "T", 1); }},
        {"negative length", [] { CheckedMemmove(buffer, buffer, -1, "T", 1); }},
        {"fill of 7,000,000", [] { CheckedMemset(buffer, 0, kMaxBlockLength + 1, "T", 1); }},
        {"dest 256", [] { CheckedMemcpy(Address(256), buffer, 0, "T", 1); }},
        {"dest null", [] { CheckedMemset(nullptr, 0, 0, "T", 1); }},
        {"dest above user space",
         [] { CheckedMemmove(Address(0x0000800000000000ull), buffer, 0, "T", 1); }},
        {"string dest 256", [] { CheckedStrcpy(static_cast<char*>(Address(256)), "a", "T", 1); }},
        {"string of 25,000", [] { CheckedStrcpy(big_dest.data(), too_long.c_str(), "T", 1); }},
        {"append of 25,000", [] { CheckedStrcat(buffer, too_long.c_str(), "T", 1); }},
        // The source is tested before its length is measured: a bad source
        // must stop the program, not fault on the measuring read.
        {"string src 256",
         [] { CheckedStrcpy(buffer, static_cast<const char*>(Address(256)), "T", 1); }},
        {"append src null", [] { CheckedStrcat(buffer, nullptr, "T", 1); }},
    };
    for (const auto& c : cases) {
        // StopHere counts 2 before it aborts, giving 100 + 2 = 102; an operation that returns
        // normally exits with 0 and fails its case.
        EXPECT_EXIT(StopProbe(c.operation), testing::ExitedWithCode(102), "") << c.what;
    }
}

}  // namespace
}  // namespace vantor
