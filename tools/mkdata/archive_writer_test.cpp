/*
 * Checks the archive writer from both ends: one tiny archive is compared byte for byte, and larger
 * sets are read back through a small directory walker that shares only the header size constant
 * with the writer. Generated members go in backwards, so order in the output can only come from
 * the writer's sorting. The remaining tests probe the limits, namely the empty set, 255 members an
 * archive, eight archives a set, and the rules for names.
 */
#include "mkdata/archive_writer.hpp"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "mkdata/test_support.hpp"

namespace vantor::mkdata {
namespace {

// The top byte is widened before its shift, because a promoted int would overflow for values of
// 128 and up shifted by 24. Nothing checks the bounds, so four bytes must exist at the position.
uint32_t U32At(const std::vector<uint8_t>& bytes, size_t at) {
    return bytes[at] | bytes[at + 1] << 8 | bytes[at + 2] << 16 | uint32_t{bytes[at + 3]} << 24;
}

// The member names of an archive, read from its directory.
std::vector<std::string> NamesIn(const std::vector<uint8_t>& archive) {
    std::vector<std::string> names;
    size_t at = kArchiveHeaderSize;
    for (int i = 0; i < archive[4]; ++i) {
        // Offset and length take four bytes each and are skipped; the name follows them directly.
        at += 8;
        std::string name;
        while (archive[at] != 0)
            name.push_back(static_cast<char>(archive[at++]));
        ++at;
        names.push_back(name);
    }
    // After the last entry the cursor must stand where the directory size says the data begins,
    // for example at 5 + 20 = 25.
    EXPECT_EQ(at, kArchiveHeaderSize + U32At(archive, 0));
    return names;
}

std::vector<Member> NumberedMembers(int count) {
    std::vector<Member> members;
    // Given in reverse, so the writer's sorting is what puts them in order.
    for (int i = count - 1; i >= 0; --i) {
        char name[16];
        std::snprintf(name, sizeof name, "M%04d", i);
        // Zero padding to four digits makes byte order equal to number order, so sorted names
        // count upwards.
        members.push_back({name, Bytes(name)});
    }
    return members;
}

TEST(ArchiveWriter, TinyArchiveByteLayout) {
    Diagnostics diagnostics;
    const std::vector<uint8_t> archive =
        EncodeArchive({{"b", Bytes("xyz")}, {"a", Bytes("Q")}}, diagnostics);
    ASSERT_TRUE(diagnostics.Ok());
    // Directory: two entries of 9 + 1 bytes; data from 5 + 20 = 25, sorted
    // by name.
    const std::vector<uint8_t> expected = {
        20,  0,   0,   0,  2,                   // directory size, count
        25,  0,   0,   0,  1, 0, 0, 0, 'a', 0,  // "a": offset 25, length 1
        26,  0,   0,   0,  3, 0, 0, 0, 'b', 0,  // "b": offset 26, length 3
        'Q', 'x', 'y', 'z'};
    EXPECT_EQ(archive, expected);
}

TEST(ArchiveWriter, EmptySetIsOneEmptyArchive) {
    Diagnostics diagnostics;
    const std::vector<ArchiveFile> files = BuildArchiveSet({}, diagnostics);
    ASSERT_TRUE(diagnostics.Ok());
    ASSERT_EQ(files.size(), 1u);
    EXPECT_EQ(files[0].name, "VTR1.WAD");
    // Even without members the five-byte header is written, with directory size 0 and count 0.
    EXPECT_EQ(files[0].bytes, std::vector<uint8_t>({0, 0, 0, 0, 0}));
}

TEST(ArchiveWriter, SpreadsOverArchivesOf255InNameOrder) {
    struct Case {
        int members;
        std::vector<int> counts;
    };
    for (const Case& c : {Case{255, {255}}, Case{256, {255, 1}}, Case{600, {255, 255, 90}}}) {
        SCOPED_TRACE(c.members);
        Diagnostics diagnostics;
        const std::vector<ArchiveFile> files =
            BuildArchiveSet(NumberedMembers(c.members), diagnostics);
        ASSERT_TRUE(diagnostics.Ok());
        ASSERT_EQ(files.size(), c.counts.size());
        // Runs on across the archives, so a gap or repeat at an archive boundary is noticed too.
        int next = 0;
        for (size_t f = 0; f < files.size(); ++f) {
            EXPECT_EQ(files[f].name, "VTR" + std::to_string(f + 1) + ".WAD");
            const std::vector<std::string> names = NamesIn(files[f].bytes);
            ASSERT_EQ(static_cast<int>(names.size()), c.counts[f]);
            for (const std::string& name : names) {
                char want[16];
                std::snprintf(want, sizeof want, "M%04d", next++);
                EXPECT_EQ(name, want);
            }
        }
    }
}

TEST(ArchiveWriter, FailsWhenTheArchivesCannotHoldTheSet) {
    Diagnostics fits;
    // 8 * 255 = 2040 members fill the eight archives exactly; one more calls for a ninth.
    EXPECT_EQ(BuildArchiveSet(NumberedMembers(8 * 255), fits).size(), 8u);
    EXPECT_TRUE(fits.Ok());

    Diagnostics too_many;
    EXPECT_TRUE(BuildArchiveSet(NumberedMembers(8 * 255 + 1), too_many).empty());
    EXPECT_TRUE(too_many.Mentions("2041 members need 9 archives, at most 8"));

    Diagnostics one_archive;
    // EncodeArchive makes a single archive and does not spread, so member 256 is already a fault.
    EXPECT_TRUE(EncodeArchive(NumberedMembers(256), one_archive).empty());
    EXPECT_FALSE(one_archive.Ok());
}

TEST(ArchiveWriter, MemberNames) {
    const std::string longest(63, 'N');
    struct Case {
        std::vector<std::string> names;
        bool ok;
    };
    // The accented letter fails because its bytes lie above 126, the tab because 9 lies below 32.
    // In the last case each name is valid alone, but the two clash once case is ignored.
    const Case cases[] = {
        {{longest, "A B.STR", "~!#"}, true},
        {{longest + "N"}, false},
        {{""}, false},
        {{"a/b"}, false},
        {{"a\\b"}, false},
        {{"TAB\t"}, false},
        {{"\xC3\xA9"}, false},
        {{"FACTENG.STR", "facteng.str"}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.names[0]);
        std::vector<Member> members;
        for (const std::string& name : c.names)
            members.push_back({name, {}});
        Diagnostics diagnostics;
        const std::vector<ArchiveFile> files = BuildArchiveSet(members, diagnostics);
        EXPECT_EQ(diagnostics.Ok(), c.ok);
        EXPECT_EQ(files.empty(), !c.ok);
    }
}

}  // namespace
}  // namespace vantor::mkdata
