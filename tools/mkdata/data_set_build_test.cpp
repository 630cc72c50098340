/*
 * Runs the whole data-set build on the real sources in a temporary directory and checks the files
 * it leaves. ReadArchive() decodes an archive independently of the writer, so the tests compare
 * member names and bytes instead of trusting the build's own result. Other tests cover the stamp,
 * the checksum, removal of old archives and a failed build. None passes a sound directory, so no
 * sound members appear.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "mkdata/data_set.hpp"
#include "mkdata/test_support.hpp"
#include "mkdata/wadstamp.hpp"

namespace vantor::mkdata {
namespace {

const std::filesystem::path kSourceData = MKDATA_SOURCE_DATA_DIR;

std::vector<std::string> FilesIn(const std::filesystem::path& dir) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(dir))
        names.push_back(entry.path().filename().string());
    // The order of a directory walk is unspecified, so names are sorted before tests compare them
    // with fixed lists.
    std::sort(names.begin(), names.end());
    return names;
}

uint32_t U32At(const std::vector<uint8_t>& bytes, size_t at) {
    // Little-endian: bytes 01 02 00 00 give 0x0201 = 513. The top byte is widened first because as
    // a plain int a value of 0x80 or more, shifted by 24, would reach the sign bit. The caller
    // checks that four bytes are there.
    return bytes[at] | bytes[at + 1] << 8 | bytes[at + 2] << 16 | uint32_t{bytes[at + 3]} << 24;
}

// The members of an archive by name, read with bounds checks.
std::map<std::string, std::vector<uint8_t>> ReadArchive(const std::vector<uint8_t>& archive) {
    std::map<std::string, std::vector<uint8_t>> members;
    if (archive.size() < 5) {
        ADD_FAILURE() << "no header";
        return members;
    }
    size_t at = 5;
    for (int i = 0; i < archive[4]; ++i) {
        // An entry takes at least 9 bytes: offset, length and the zero that ends even an empty
        // name.
        if (at + 9 > archive.size()) {
            ADD_FAILURE() << "directory cut off";
            return members;
        }
        const uint32_t offset = U32At(archive, at);
        const uint32_t length = U32At(archive, at + 4);
        at += 8;
        std::string name;
        while (at < archive.size() && archive[at] != 0)
            name.push_back(static_cast<char>(archive[at++]));
        ++at;
        // Added in 64 bits, as a 32-bit sum could wrap round to a small number and pass the check.
        if (uint64_t{offset} + length > archive.size()) {
            ADD_FAILURE() << name << " lies outside the archive";
            return members;
        }
        members[name].assign(archive.begin() + offset, archive.begin() + offset + length);
    }
    return members;
}

using DataSetBuild = TempDirTest;

TEST_F(DataSetBuild, TwoBuildsGiveIdenticalBytes) {
    Diagnostics first;
    Diagnostics second;
    ASSERT_TRUE(BuildDataSet(kSourceData, Dir() / "one", first));
    ASSERT_TRUE(BuildDataSet(kSourceData, Dir() / "two", second));
    for (const std::string& message : first.Messages())
        ADD_FAILURE() << message;
    EXPECT_EQ(FilesIn(Dir() / "one"), std::vector<std::string>{"VTR1.WAD"});
    EXPECT_EQ(FilesIn(Dir() / "two"), std::vector<std::string>{"VTR1.WAD"});
    const std::vector<uint8_t> bytes = ReadBytes(Dir() / "one/VTR1.WAD");
    // Without this, two empty archives would count as identical.
    EXPECT_FALSE(bytes.empty());
    EXPECT_EQ(bytes, ReadBytes(Dir() / "two/VTR1.WAD"));
}

TEST_F(DataSetBuild, TheArchiveHoldsEveryMemberAndTheStamp) {
    Diagnostics diagnostics;
    ASSERT_TRUE(BuildDataSet(kSourceData, Dir() / "out", diagnostics));
    const auto members = ReadArchive(ReadBytes(Dir() / "out/VTR1.WAD"));
    std::vector<std::string> names;
    for (const auto& [name, bytes] : members)
        names.push_back(name);
    // The map sorts by byte value, so upper-case names precede lower-case ones and "WADSTAMP"
    // comes before "adt_m.dat". The list is exact: a member added to the data set has to be
    // entered here at its sorted place.
    EXPECT_EQ(names,
              (std::vector<std::string>{
                  "ENGLISH.STR", "FACTENG.STR", "FACTFRE.STR",  "FACTGER.STR",  "FRENCH.STR",
                  "GERMAN.STR",  "GROUP.IFO",   "HVLOGO.LBM",   "MAPTILES.DAT", "Nearest.dat",
                  "SEQ.IFO",     "SSTART2.LBM", "SSTARTUP.LBM", "STexture.LBM", "TWILOGO.LBM",
                  "V6.DS",       "WADSTAMP",    "adt_m.dat",    "adt_mod.dat",  "adt_nb.dat",
                  "adt_nu.dat",  "adt_sb.dat",  "adt_su.dat",   "credEng.txt",  "credFor.txt",
                  "fntA.fnt",    "fntB.fnt",    "fntC.fnt",     "fntD.fnt",     "fntE.fnt",
                  "fntF.fnt",    "fntG.fnt",    "fntH.fnt",     "fntI.fnt",     "fntJ.fnt",
                  "fntK.fnt"}));
    // The stamp's checksum covers every other member.
    std::vector<Member> others;
    // The stamp itself is left out because it was made before it joined the members. The rest
    // arrive in name order, so the comparison also needs the checksum to come out the same in that
    // order.
    for (const auto& [name, bytes] : members) {
        if (name != "WADSTAMP") others.push_back({name, bytes});
    }
    EXPECT_EQ(members.at("WADSTAMP"), MakeWadStamp(others).bytes);
    const std::string stamp(members.at("WADSTAMP").begin(), members.at("WADSTAMP").end());
    EXPECT_TRUE(stamp.starts_with("Vantor data set 1 (contents ")) << stamp;
    EXPECT_TRUE(stamp.ends_with(")\r\n")) << stamp;
    EXPECT_LE(stamp.size(), 200u);
}

TEST_F(DataSetBuild, StampChangesWithAnyMember) {
    const std::vector<Member> a = {{"ENGLISH.STR", Bytes("ENT0Player %d\r\n")}};
    const std::vector<Member> b = {{"ENGLISH.STR", Bytes("ENT0Player %i\r\n")}};
    // Moves the "R" from the end of the name to the start of the contents. Name and contents
    // joined together read the same as in a, so the stamp must also reflect where the name ends.
    const std::vector<Member> c = {{"ENGLISH.ST", Bytes("RENT0Player %d\r\n")}};
    EXPECT_NE(MakeWadStamp(a).bytes, MakeWadStamp(b).bytes);
    EXPECT_NE(MakeWadStamp(a).bytes, MakeWadStamp(c).bytes);
    EXPECT_EQ(MakeWadStamp(a).bytes, MakeWadStamp(a).bytes);
}

TEST(Crc32, KnownValues) {
    EXPECT_EQ(Crc32(0, Bytes("")), 0u);
    EXPECT_EQ(Crc32(0, Bytes("123456789")), 0xCBF43926u);
    // The first argument carries the running value, so a checksum taken in two pieces must equal
    // the one taken at once.
    EXPECT_EQ(Crc32(Crc32(0, Bytes("1234")), Bytes("56789")), 0xCBF43926u);
}

TEST_F(DataSetBuild, RemovesArchivesOfAnEarlierSetOnly) {
    WriteTextFile(Dir() / "out/VTR2.WAD", "old");
    WriteTextFile(Dir() / "out/vtr17.wad", "old");
    // Has the right start and ending but no digits, so it has to survive.
    WriteTextFile(Dir() / "out/VTR.WAD", "not an archive name");
    WriteTextFile(Dir() / "out/NOTES.TXT", "kept");
    Diagnostics diagnostics;
    ASSERT_TRUE(BuildDataSet(kSourceData, Dir() / "out", diagnostics));
    EXPECT_EQ(FilesIn(Dir() / "out"),
              (std::vector<std::string>{"NOTES.TXT", "VTR.WAD", "VTR1.WAD"}));
}

TEST_F(DataSetBuild, FaultySourcesWriteNothing) {
    std::filesystem::copy(kSourceData, Dir() / "data", std::filesystem::copy_options::recursive);
    // Replaces the whole German file by one string whose placeholder does not fit. The earlier
    // archive must then keep its bytes.
    WriteTextFile(Dir() / "data/strings/german.txt", "ENT0\tSpieler %s\n");
    WriteTextFile(Dir() / "out/VTR1.WAD", "previous");
    Diagnostics diagnostics;
    EXPECT_FALSE(BuildDataSet(Dir() / "data", Dir() / "out", diagnostics));
    EXPECT_TRUE(diagnostics.Mentions("strings/german.txt:1: placeholders %s differ"));
    EXPECT_EQ(ReadBytes(Dir() / "out/VTR1.WAD"), Bytes("previous"));

    // A fresh object, since the first one already holds errors and would fail any further build by
    // itself.
    Diagnostics missing;
    EXPECT_FALSE(BuildDataSet(Dir() / "nothing", Dir() / "out", missing));
    EXPECT_TRUE(missing.Mentions("nothing: is not a directory"));
}

}  // namespace
}  // namespace vantor::mkdata
