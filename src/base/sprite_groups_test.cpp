/*
 * Checks group loading, reference counting, heap compaction and sequence reading against small
 * data files built byte by byte. The helpers lay out V6.DS, GROUP.IFO and SEQ.IFO in the test's
 * directory, SpritesInit reads them back through the data library, and the tests then look at
 * slots, flags, reference counts and pixel colours. The files therefore have to be written before
 * SpritesInit or the load call under test. Module state and AnomalyCount are global: anomaly
 * checks compare against a value sampled just before the step, and the fixture shuts the modules
 * down after a test.
 */
#include "base/sprite_groups.hpp"

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "base/data_library.hpp"
#include "base/guard.hpp"
#include "base/sprite_bank.hpp"
#include "base/startup.hpp"
#include "platform/test_directory_support.hpp"

namespace vantor {
namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;

// Low byte first, because the three data files are little-endian; the casts drop the higher bits,
// so 0x0102 is stored as 02 01.
void PutU16(Bytes* out, uint16_t v) {
    out->push_back(static_cast<uint8_t>(v));
    out->push_back(static_cast<uint8_t>(v >> 8));
}
void PutU32(Bytes* out, uint32_t v) {
    for (int i = 0; i < 4; ++i)
        out->push_back(static_cast<uint8_t>(v >> (8 * i)));
}
void Append(Bytes* out, const Bytes& more) {
    out->insert(out->end(), more.begin(), more.end());
}

// A packed sprite of width x 1 whose single literal run holds colour in
// every pixel; sprites of a test are told apart by their colour.
Bytes Sprite(int width, uint8_t colour) {
    // Twelve bytes of u16 fields come first, the last of them the format (2) at byte 10. The u32
    // after them is the data size: a 4-byte row offset, the run byte and the pixels, so 5 + width.
    // Width 3 gives 8 data bytes, 04 00 00 00 83 c c c, and a 24-byte record. The width has to
    // stay below 128 because it shares the run byte with the 0x80 bit.
    Bytes out;
    PutU16(&out, static_cast<uint16_t>(width));
    PutU16(&out, 1);
    PutU16(&out, 0);
    PutU16(&out, 0);
    PutU16(&out, 0);
    PutU16(&out, 2);
    PutU32(&out, static_cast<uint32_t>(5 + width));
    PutU32(&out, 4);
    out.push_back(static_cast<uint8_t>(0x80 | width));
    out.insert(out.end(), static_cast<size_t>(width), colour);
    return out;
}

// The parts of the bank header that tests vary. The defaults make a header SpritesInit accepts, so
// a test writes `{}` unless the header itself is under test.
struct BankHeader {
    int colour_sets = 1;
    int remap_tables = 1;
    uint16_t check_word = 0;
    uint16_t end_mark = kBankEndMark;
};

// Serialises the header in the order the bank reader expects; with the defaults it is 309 bytes,
// and the first sprite record follows directly.
Bytes HeaderBytes(const BankHeader& h) {
    Bytes out;
    PutU16(&out, 0);
    PutU16(&out, static_cast<uint16_t>(h.colour_sets));
    for (int i = 0; i < h.colour_sets; ++i) {
        PutU16(&out, 0);
        out.push_back(2);  // bits per pixel
        // A 256-bit mask with one bit per colour, highest bit first: colour c is bit 7 - c % 8 of
        // byte c / 8. Colour 96 is thus 0x80 in byte 12. Four colours are set, which is what two
        // bits per pixel can select.
        Bytes set(32, 0);
        set[0] = 0x40;   // colour 1
        set[1] = 0x01;   // colour 15
        set[12] = 0x80;  // colour 96
        set[31] = 0x01;  // colour 255
        Append(&out, set);
    }
    PutU16(&out, 0);
    PutU16(&out, static_cast<uint16_t>(h.remap_tables));
    for (int i = 0; i < h.remap_tables; ++i)
        out.insert(out.end(), 256, 3);
    PutU16(&out, 0);
    PutU16(&out, h.check_word);
    PutU16(&out, 0);
    PutU16(&out, 0);
    PutU16(&out, h.end_mark);
    return out;
}

// A bank and its group index. groups[g - 1] holds the records of group g;
// order[g - 1], when given, is the order in which that group's records are
// laid in the bank (indexes from 0), else index order.
struct Bank {
    // Tests fill this by position as {header, groups, order}, so the order of the fields matters.
    BankHeader header;
    std::vector<std::vector<Bytes>> groups;
    std::map<int, std::vector<int>> order;
};

void WriteFile(const std::string& name, const Bytes& bytes) {
    std::ofstream out(name, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
}

// Writes V6.DS first, noting where each record lands, and then GROUP.IFO from those offsets. A
// custom order changes only the placement in the bank; the index still lists offsets by sprite
// index, so the two files stay consistent. A custom order has to name each record of its group
// once, or an offset stays 0.
void WriteBank(const Bank& bank) {
    Bytes data = HeaderBytes(bank.header);
    std::vector<std::vector<uint32_t>> offsets(bank.groups.size());
    for (size_t g = 0; g < bank.groups.size(); ++g) {
        const std::vector<Bytes>& records = bank.groups[g];
        offsets[g].resize(records.size());
        std::vector<int> order;
        const auto custom = bank.order.find(static_cast<int>(g + 1));
        if (custom != bank.order.end()) {
            order = custom->second;
        } else {
            for (size_t i = 0; i < records.size(); ++i)
                order.push_back(static_cast<int>(i));
        }
        for (int i : order) {
            offsets[g][static_cast<size_t>(i)] = static_cast<uint32_t>(data.size());
            Append(&data, records[static_cast<size_t>(i)]);
        }
    }
    WriteFile("V6.DS", data);
    Bytes index;
    // The 174 u32 entries (0 to 173) take 696 bytes, so the first sprite table starts there. With
    // groups of 2 and 3 sprites, entry 1 is 696, entry 2 is 704 and the entries from 3 on are 716.
    // Groups the test does not give have equal start and end offsets and so no sprites.
    uint32_t table = 4 * (kSpriteGroups + 2);
    PutU32(&index, 0);
    for (int g = 1; g <= kSpriteGroups + 1; ++g) {
        PutU32(&index, table);
        if (g <= static_cast<int>(offsets.size()))
            table += static_cast<uint32_t>(4 * offsets[static_cast<size_t>(g - 1)].size());
    }
    for (const std::vector<uint32_t>& group : offsets) {
        for (uint32_t offset : group)
            PutU32(&index, offset);
    }
    WriteFile("GROUP.IFO", index);
}

// A sequence: frames of elements.
using Frames = std::vector<std::vector<SequenceElement>>;

// Builds SEQ.IFO with the offset table directly after the leading u32, so sequence data starts at
// 4 + 611 x 4 = 2448. Sequences not in the map keep offset 0, meaning no data. Frame and element
// counts are single bytes, so neither may exceed 255.
Bytes SequenceBytes(const std::map<int, Frames>& sequences) {
    Bytes out;
    PutU32(&out, 4);
    const size_t table = out.size();
    out.resize(table + 4 * (kSequences + 1), 0);
    for (const auto& [s, frames] : sequences) {
        const uint32_t offset = static_cast<uint32_t>(out.size());
        // The entry is patched in place, since the offset is known only once the earlier sequences
        // have been appended.
        for (int i = 0; i < 4; ++i)
            out[table + 4 * static_cast<size_t>(s) + static_cast<size_t>(i)] =
                static_cast<uint8_t>(offset >> (8 * i));
        // The filler 0xAA makes a header byte other than byte 10 stand out if it were read as the
        // frame count: it would give 170 frames.
        Bytes header(12, 0xAA);
        header[10] = static_cast<uint8_t>(frames.size());
        Append(&out, header);
        for (const std::vector<SequenceElement>& frame : frames) {
            out.push_back(static_cast<uint8_t>(frame.size()));
            for (const SequenceElement& e : frame) {
                PutU32(&out, e.sprite);
                PutU16(&out, static_cast<uint16_t>(e.x));
                PutU16(&out, static_cast<uint16_t>(e.y));
            }
        }
    }
    return out;
}

// For exits where the test requires failure but not a particular code; death by a signal does not
// match.
bool FailedExit(int status) {
    return WIFEXITED(status) && WEXITSTATUS(status) != 0;
}

// Every test runs in its own directory holding an empty data archive, so the
// data library finds the loose files the test writes.
class SpriteGroupsTest : public ::testing::Test {
  protected:
    // The "threadsafe" style re-executes the test program for each death test, so this set-up and
    // the test body up to the EXPECT_EXIT run again in the child. V6DATA, the program path and the
    // CD path are neutralised so that real game data elsewhere cannot stand in for the test's
    // files. The archive has to exist before DataLibraryInit. The empty SEQ.IFO lets SpritesInit
    // succeed in tests that do not care about sequences.
    void SetUp() override {
        GTEST_FLAG_SET(death_test_style, "threadsafe");
        dir_.emplace("vantor_sprites_");
        if (const char* old = std::getenv("V6DATA")) old_v6data_ = old;
        unsetenv("V6DATA");
        old_program_path_ = ProgramPath;
        ProgramPath = "/nonexistent-vantor-dir/vantor";
        SetCdDataPath("");
        WriteFile("VTR1.wad", Bytes(5, 0));
        ASSERT_EQ(DataLibraryInit(), 0);
        WriteFile("SEQ.IFO", SequenceBytes({}));
    }
    // Shuts down in reverse order of start-up, sprites before the data library they read through.
    // The heap size is reset because the full-heap test changes it and the setting is global. The
    // directory goes last, after its users have stopped.
    void TearDown() override {
        SpritesShutdown();
        SetSpriteHeapSize(0);
        DataLibraryShutdown();
        ProgramPath = old_program_path_;
        if (old_v6data_) setenv("V6DATA", old_v6data_->c_str(), 1);
        dir_.reset();
    }

    // The colour of a loaded sprite's first pixel.
    static int Colour(SpriteId sprite) {
        // Byte 5 of the data is the first pixel: four bytes of row offset and the run byte precede
        // it. -1 cannot be mistaken for a colour, as those are 0 to 255.
        const SpriteRecord* record = FindSprite(sprite);
        if (record == nullptr) return -1;
        return record->Data()[5];
    }
    // -1 means not in memory, as distinct from 0, a sprite that is still in the heap but awaits a
    // purge.
    static int Refs(SpriteId sprite) {
        const SpriteRecord* record = FindSprite(sprite);
        return record != nullptr ? record->refs : -1;
    }

    std::optional<TestDirectory> dir_;
    std::optional<std::string> old_v6data_;
    const char* old_program_path_ = nullptr;
};

// Groups of n sprites of colours base, base + 1, ...
std::vector<Bytes> Group(int n, int base) {
    // Sprite i, counted from 1, has colour base + i - 1, and the width of 3 gives 8 data bytes,
    // the size the heap calculations below rely on. Colours are cut to a byte, so base + n - 1
    // should not pass 255.
    std::vector<Bytes> records;
    for (int i = 0; i < n; ++i)
        records.push_back(Sprite(3, static_cast<uint8_t>(base + i)));
    return records;
}

TEST_F(SpriteGroupsTest, StartUpMakesGroupOneResident) {
    WriteBank({{}, {Group(2, 10), Group(3, 20)}, {}});
    ASSERT_EQ(SpritesInit(), 0);
    const SpriteGroup* one = GetSpriteGroup(1);
    ASSERT_NE(one, nullptr);
    EXPECT_EQ(one->count, 2);
    EXPECT_EQ(one->first_slot, 0);
    EXPECT_EQ(one->load_order, 0);
    // Loading the whole group clears kGroupPartial, which group 2 below still carries from the
    // parsing of the index.
    EXPECT_EQ(one->flags, kGroupLoaded | kGroupResident);
    EXPECT_EQ(Colour(MakeSpriteId(1, 1)), 10);
    EXPECT_EQ(Colour(MakeSpriteId(1, 2)), 11);
    EXPECT_EQ(Refs(MakeSpriteId(1, 1)), 1);
    const SpriteGroup* two = GetSpriteGroup(2);
    EXPECT_EQ(two->count, 3);
    EXPECT_EQ(two->first_slot, -1);
    EXPECT_EQ(two->flags, kGroupPartial);
    EXPECT_EQ(GetSpriteGroup(3)->count, 0);
    EXPECT_EQ(GetSpriteGroup(0), nullptr);
    EXPECT_EQ(GetSpriteGroup(173), nullptr);
    EXPECT_EQ(NextFreeSlot(), 2);
    EXPECT_EQ(LoadedGroupCount(), 1);
    EXPECT_EQ(ColourSetCount(), 1);
    EXPECT_EQ(GetColourSet(0)->bits, 2);

    // Stopped and started again, the module comes back the same.
    SpritesShutdown();
    // After shutdown the group is still reachable by number, but it is back to its empty state.
    EXPECT_EQ(GetSpriteGroup(1)->count, 0);
    EXPECT_EQ(IsSpriteLoaded(MakeSpriteId(1, 1)), 0);
    ASSERT_EQ(SpritesInit(), 0);
    EXPECT_EQ(Colour(MakeSpriteId(1, 2)), 11);
    EXPECT_EQ(NextFreeSlot(), 2);
}

TEST_F(SpriteGroupsTest, RequestsAreCountedAndReleased) {
    WriteBank({{}, {Group(1, 1), Group(4, 40)}, {}});
    ASSERT_EQ(SpritesInit(), 0);
    const SpriteId sprite = MakeSpriteId(2, 3);
    // Sampled after SpritesInit, because start-up can count anomalies of its own.
    const uint32_t before = AnomalyCount;
    RequestSprite(sprite);
    RequestSprite(sprite);
    EXPECT_EQ(AnomalyCount, before + 1);  // the second request of a queued sprite
    EXPECT_EQ(QueuedSpriteCount(), 1);
    EXPECT_EQ(IsSpriteQueued(sprite), 1);
    EXPECT_EQ(IsSpriteLoaded(sprite), 0);
    LoadSpr(0);
    EXPECT_EQ(QueuedSpriteCount(), 0);
    EXPECT_EQ(Colour(sprite), 42);
    // The repeated request was counted as an anomaly, yet it still took a reference, so both
    // callers have to release.
    EXPECT_EQ(Refs(sprite), 2);
    EXPECT_EQ(GetSpriteGroup(2)->flags, kGroupLoaded | kGroupPartial);
    // A sprite in memory is counted at once.
    RequestSprite(sprite);
    EXPECT_EQ(Refs(sprite), 3);
    EXPECT_EQ(QueuedSpriteCount(), 0);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(ReleaseSprite(sprite), 0);
    // Zero rather than -1: releasing the last reference only marks a purge as pending, and the
    // sprite stays in the heap until PurgeSprites.
    EXPECT_EQ(Refs(sprite), 0);
    EXPECT_EQ(SpritePurgePending(), 1);
    const uint32_t after = AnomalyCount;
    // Two different refusals: this sprite is in memory with no references left, while sprite 4 of
    // the group was never loaded.
    EXPECT_EQ(ReleaseSprite(sprite), 1);
    EXPECT_EQ(ReleaseSprite(MakeSpriteId(2, 4)), 1);
    EXPECT_EQ(AnomalyCount, after + 2);
    PurgeSprites();
    EXPECT_EQ(SpritePurgePending(), 0);
    EXPECT_EQ(IsSpriteLoaded(sprite), 0);
    EXPECT_EQ(GetSpriteGroup(2)->first_slot, -1);  // no sprite left: dropped
}

TEST_F(SpriteGroupsTest, UnusedGroupsAreDroppedAndTheOthersRenumbered) {
    WriteBank({{}, {{}, Group(10, 100), Group(5, 150), Group(3, 200)}, {}});
    ASSERT_EQ(SpritesInit(), 0);  // group 1 is empty
    ASSERT_EQ(LoadGr(2, 0), 0);
    ASSERT_EQ(LoadGr(3, 0), 0);
    EXPECT_EQ(GetSpriteGroup(2)->first_slot, 0);
    EXPECT_EQ(GetSpriteGroup(3)->first_slot, 10);
    // Order 2, not 1, because the empty group 1 was loaded at start-up and holds order 0 while
    // taking no slots.
    EXPECT_EQ(GetSpriteGroup(3)->load_order, 2);
    const size_t used = SpriteHeapUsed();
    ASSERT_EQ(UnloadGr(2), 0);
    EXPECT_EQ(SpritePurgePending(), 1);
    // No explicit purge here: LoadGr runs the pending one before assigning slots. Groups 1 and 2
    // go, group 3 moves from slots 10..14 to 0..4, and group 4 gets 5..7, leaving 8 as the next
    // free slot.
    ASSERT_EQ(LoadGr(4, 0), 0);
    const SpriteGroup* a = GetSpriteGroup(2);
    const SpriteGroup* b = GetSpriteGroup(3);
    const SpriteGroup* c = GetSpriteGroup(4);
    EXPECT_EQ(a->first_slot, -1);
    EXPECT_EQ(a->load_order, -1);
    EXPECT_EQ(a->flags & (kGroupLoaded | kGroupResident), 0);
    EXPECT_EQ(b->first_slot, 0);
    EXPECT_EQ(b->load_order, 0);  // the empty group 1 was dropped as well
    EXPECT_EQ(c->first_slot, 5);
    EXPECT_EQ(NextFreeSlot(), 8);
    // The moved sprites are intact and the heap holds only what is in use.
    for (int i = 1; i <= 5; ++i)
        EXPECT_EQ(Colour(MakeSpriteId(3, i)), 149 + i);
    for (int i = 1; i <= 3; ++i)
        EXPECT_EQ(Colour(MakeSpriteId(4, i)), 199 + i);
    EXPECT_EQ(SpriteHeapUsed(), used - 10 * SpriteRecordSize(8) + 3 * SpriteRecordSize(8));
    // A dropped group loads again.
    ASSERT_EQ(LoadGr(2, 0), 0);
    EXPECT_EQ(Colour(MakeSpriteId(2, 10)), 109);
    // A group that comes back is appended after the loaded ones; it does not regain its old slot
    // 0.
    EXPECT_EQ(GetSpriteGroup(2)->first_slot, 8);
}

TEST_F(SpriteGroupsTest, GroupLoadModes) {
    WriteBank({{}, {Group(1, 1), Group(2, 30)}, {}});
    ASSERT_EQ(SpritesInit(), 0);
    EXPECT_EQ(LoadGr(2, 1), 0);
    EXPECT_EQ(GetSpriteGroup(2)->flags, kGroupLoaded | kGroupPartial);
    EXPECT_EQ(IsSpriteLoaded(MakeSpriteId(2, 1)), 0);
    uint32_t before = AnomalyCount;
    // Assigning slots twice is refused, and so is the unload that follows; the refusals leave the
    // group usable, as the SetGrLoaded call then shows.
    EXPECT_EQ(LoadGr(2, 1), 1);
    EXPECT_EQ(UnloadGr(2), 1);  // slots only: not resident
    EXPECT_EQ(AnomalyCount, before + 2);
    EXPECT_EQ(SetGrLoaded(2, 1, 0), 0);
    EXPECT_EQ(GetSpriteGroup(2)->flags, kGroupLoaded | kGroupResident);
    EXPECT_EQ(Colour(MakeSpriteId(2, 2)), 31);
    before = AnomalyCount;
    EXPECT_EQ(LoadGr(2, 0), 1);  // already resident
    EXPECT_EQ(AnomalyCount, before + 1);
    EXPECT_EQ(SetGrLoaded(2, 0, 0), 0);
    EXPECT_EQ(Refs(MakeSpriteId(2, 2)), 0);
    // Unloading drops only the resident flag. The slots stay assigned, since a purge is what takes
    // them back.
    EXPECT_EQ(GetSpriteGroup(2)->flags, kGroupLoaded);
}

// A partial load seeks to every sprite that does not follow the one before
// in the bank; a group laid out of order still loads the right records.
TEST_F(SpriteGroupsTest, LoadsSeekToSpritesThatDoNotFollow) {
    Bank bank{{}, {Group(1, 1), Group(5, 50), Group(4, 80)}, {}};
    // Group 3 lies in the bank as sprites 4, 2, 1, 3, so reading straight on after any one of them
    // would give the wrong record for the next index.
    bank.order[3] = {3, 1, 0, 2};
    WriteBank(bank);
    ASSERT_EQ(SpritesInit(), 0);
    // Requested out of order and across two groups. Sprites 1 and 2 of group 2 are neighbours in
    // the bank, whereas sprite 4 comes after the unrequested sprite 3 and needs a seek.
    for (SpriteId s :
         {MakeSpriteId(2, 4), MakeSpriteId(2, 1), MakeSpriteId(3, 2), MakeSpriteId(2, 2)})
        RequestSprite(s);
    LoadSpr(0);
    EXPECT_EQ(Colour(MakeSpriteId(2, 1)), 50);
    EXPECT_EQ(Colour(MakeSpriteId(2, 2)), 51);
    EXPECT_EQ(Colour(MakeSpriteId(2, 4)), 53);
    EXPECT_EQ(Colour(MakeSpriteId(3, 2)), 81);
    EXPECT_EQ(IsSpriteLoaded(MakeSpriteId(2, 3)), 0);
    // Sprite 2 of this group is already in memory from the request above, so a whole-group load
    // has to cope with a partly loaded group.
    ASSERT_EQ(LoadGr(3, 0), 0);
    for (int i = 1; i <= 4; ++i)
        EXPECT_EQ(Colour(MakeSpriteId(3, i)), 79 + i);
    RequestSprite(MakeSpriteId(2, 5));
    LoadSpr(1);
    EXPECT_EQ(Colour(MakeSpriteId(2, 5)), 54);
}

TEST_F(SpriteGroupsTest, UnsoundBankRecordsAreNotLoaded) {
    std::vector<Bytes> group = Group(3, 60);
    // Overwrites the low byte of the format field, which Sprite sets to 2; the record's length is
    // unchanged, so its neighbours stay where the index says.
    group[1][10] = 3;  // format 3
    WriteBank({{}, {Group(1, 1), group}, {}});
    ASSERT_EQ(SpritesInit(), 0);
    const uint32_t before = AnomalyCount;
    // One refused record does not fail the group: the call returns 0 and the sprites on both sides
    // are loaded.
    ASSERT_EQ(LoadGr(2, 0), 0);
    EXPECT_GT(AnomalyCount, before);
    EXPECT_EQ(Colour(MakeSpriteId(2, 1)), 60);
    EXPECT_EQ(IsSpriteLoaded(MakeSpriteId(2, 2)), 0);
    EXPECT_EQ(Colour(MakeSpriteId(2, 3)), 62);
}

TEST_F(SpriteGroupsTest, AFullHeapRefusesSprites) {
    WriteBank({{}, {Group(1, 1), Group(3, 60)}, {}});
    // Room for exactly three records of 8 data bytes. Group 1 takes one at start-up, which leaves
    // space for two of group 2's three sprites.
    SetSpriteHeapSize(3 * SpriteRecordSize(8));
    ASSERT_EQ(SpritesInit(), 0);
    // What the data library counts for opening a loose file.
    uint32_t before = AnomalyCount;
    ASSERT_EQ(DataFileExists("V6.DS"), 1);
    const uint32_t opening = AnomalyCount - before;
    before = AnomalyCount;
    ASSERT_EQ(LoadGr(2, 0), 0);
    EXPECT_EQ(AnomalyCount, before + opening + 3);
    EXPECT_EQ(Colour(MakeSpriteId(2, 2)), 61);
    EXPECT_EQ(IsSpriteLoaded(MakeSpriteId(2, 3)), 0);
    EXPECT_EQ(SpriteHeapUsed(), SpriteHeapCapacity());
}

TEST_F(SpriteGroupsTest, GroupIndexTablesAreChecked) {
    Bytes index;
    PutU32(&index, 0);
    // Filling with 760 makes the groups from 5 on empty, as their start and end are equal. The
    // counts round down: group 1 is (710 - 700) / 4 = 2 and group 3 is (720 - 702) / 4 = 4.
    std::vector<uint32_t> offsets(kSpriteGroups + 2, 760);
    offsets[1] = 700;
    offsets[2] = 710;  // group 1: two sprites, its table inside the file
    offsets[3] = 702;  // group 2: backwards
    offsets[4] = 720;  // group 3: four sprites, up to the end of the file
    offsets[5] = 760;  // group 4: ten sprites, past the end of the file
    for (int g = 1; g <= kSpriteGroups + 1; ++g)
        PutU32(&index, offsets[static_cast<size_t>(g)]);
    // The 174 entries end at 696; cutting the file at 720 puts the end of group 3's table exactly
    // on the last byte, which is allowed, while group 4's runs to 760.
    index.resize(720, 0);
    SpriteGroup groups[kSpriteGroups + 1];
    const uint32_t before = AnomalyCount;
    EXPECT_EQ(ParseGroupIndex(index.data(), index.size(), groups), 2);
    EXPECT_EQ(AnomalyCount, before + 2);
    EXPECT_EQ(groups[1].count, 2);
    EXPECT_EQ(groups[2].count, 0);  // backwards
    EXPECT_EQ(groups[3].count, 4);
    EXPECT_EQ(groups[4].count, 0);  // outside the file
    EXPECT_EQ(groups[5].count, 0);  // empty, wherever its offset points
    EXPECT_EQ(groups[3].flags, kGroupPartial);
    EXPECT_EQ(groups[3].first_slot, -1);
    // A file cut short gives the groups past its end nothing.
    // Groups 1 to 4 name tables outside the 40 bytes as well.
    EXPECT_EQ(ParseGroupIndex(index.data(), 40, groups), kSpriteGroups - 4);
    // Forty bytes hold entries 0 to 9, so groups 1 to 8 have both their offsets. Of those, 5 to 8
    // are empty and not refused, which accounts for the 4 taken off; groups 9 to 172 lack an end
    // offset and are refused.
    EXPECT_EQ(groups[8].count, 0);
    EXPECT_EQ(ParseGroupIndex(nullptr, 0, groups), kSpriteGroups);
    // More sprites than slots.
    Bytes huge;
    PutU32(&huge, 0);
    PutU32(&huge, 700);
    for (int g = 2; g <= kSpriteGroups + 1; ++g)
        PutU32(&huge, 700 + 4 * kSpriteSlots);
    // The table of group 1 ends exactly at the end of the data, so only its count can be at fault:
    // 18400 / 4 = 4600, equal to kSpriteSlots, is refused as well.
    huge.resize(700 + 4 * kSpriteSlots, 0);
    EXPECT_EQ(ParseGroupIndex(huge.data(), huge.size(), groups), 1);
    EXPECT_EQ(groups[1].count, 0);
}

TEST_F(SpriteGroupsTest, BadGroupsAndIndexesAreFatal) {
    WriteBank({{}, {Group(1, 1), Group(2, 30)}, {}});
    ASSERT_EQ(SpritesInit(), 0);
    // EXPECT_EXIT runs its statement in a child process, so the groups loaded here are unaffected
    // from one check to the next.
    EXPECT_EXIT(LoadGr(0, 0), ::testing::ExitedWithCode(1), "");
    EXPECT_EXIT(LoadGr(-1, 1), ::testing::ExitedWithCode(1), "");
    EXPECT_EXIT(LoadGr(173, 0), ::testing::ExitedWithCode(1), "");
    EXPECT_EXIT(UnloadGr(0), ::testing::ExitedWithCode(1), "");
    EXPECT_EXIT(RequestSprite(MakeSpriteId(0, 1)), ::testing::ExitedWithCode(1), "");
    EXPECT_EXIT(RequestSprite(MakeSpriteId(2, 0)), ::testing::ExitedWithCode(1), "");
    EXPECT_EXIT(RequestSprite(MakeSpriteId(2, 3)), ::testing::ExitedWithCode(1), "");
    EXPECT_EXIT(RequestSprite(0xFFFF0001u), ::testing::ExitedWithCode(1), "");
    // Group 3 is a valid number but has no sprites, so no index in it is valid; releasing checks
    // the id as strictly as requesting.
    EXPECT_EXIT(ReleaseSprite(MakeSpriteId(3, 1)), ::testing::ExitedWithCode(1), "");
}

TEST_F(SpriteGroupsTest, BadBankHeadersAreFatal) {
    struct Case {
        BankHeader header;
        int code;
    };
    // One field is wrong per case: nine colour sets, two remap tables, and a bad end mark. The
    // header accepted further down has eight sets and no remap table.
    for (const Case& c : {Case{{9, 1, 0, kBankEndMark}, 5}, Case{{1, 2, 0, kBankEndMark}, 5},
                          Case{{1, 1, 0, kBankEndMark + 1}, 5}}) {
        WriteBank({c.header, {Group(1, 1)}, {}});
        EXPECT_EXIT(SpritesInit(), ::testing::ExitedWithCode(c.code), "");
    }
    // A non-zero check word only counts.
    WriteBank({{8, 0, 1, kBankEndMark}, {Group(1, 1)}, {}});
    const uint32_t before = AnomalyCount;
    ASSERT_EQ(SpritesInit(), 0);
    EXPECT_GT(AnomalyCount, before);
    EXPECT_EQ(ColourSetCount(), 8);
    SpritesShutdown();
    fs::remove("V6.DS");
    EXPECT_EXIT(SpritesInit(), FailedExit, "");
}

TEST_F(SpriteGroupsTest, UnpackBitsThroughAColourSet) {
    WriteBank({{}, {Group(1, 1)}, {}});
    ASSERT_EQ(SpritesInit(), 0);
    // The set holds colours 1, 15, 96 and 255 (entered as 239); two bits a
    // pixel.
    const uint8_t packed[2] = {0b00011011, 0b11100100};
    uint8_t out[16] = {};
    // Pixels are taken from the high bits down: 00 01 10 11 selects entries 0 to 3 of the set, and
    // the second byte runs back from 3 to 0. Two bytes of four pixels give the 8 returned.
    EXPECT_EQ(UnpackBits(out, sizeof out, packed, 2, 0), 8);
    const uint8_t expected[8] = {1, 15, 96, 239, 239, 96, 15, 1};
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(out[i], expected[i]) << i;
    EXPECT_EQ(UnpackBits(out, 3, packed, 2, 0), 3);           // bounded by the destination
    EXPECT_EQ(UnpackBits(out, sizeof out, packed, 2, 1), 0);  // no such set
    EXPECT_EXIT(UnpackBits(out, sizeof out, packed, -1, 0), ::testing::ExitedWithCode(1), "");
}

TEST_F(SpriteGroupsTest, SequencesAreReadFromTheIndex) {
    WriteBank({{}, {Group(1, 1)}, {}});
    // Three frames with two, one and no elements; the empty one checks that a frame without
    // elements is valid and not an error.
    const Frames walk = {{{MakeSpriteId(5, 1), 320, 240}, {MakeSpriteId(5, 2), 330, 250}},
                         {{MakeSpriteId(5, 3), -4, 7}},
                         {}};
    WriteFile("SEQ.IFO", SequenceBytes({{1, walk}, {610, {{{MakeSpriteId(6, 1), 1, 2}}}}}));
    ASSERT_EQ(SpritesInit(), 0);
    EXPECT_EQ(SequenceFrameCount(1), 3);
    EXPECT_EQ(GetSequenceLength(610), 1);
    int count = -1, cx = -1, cy = -1;
    const SequenceElement* elements = nullptr;
    ASSERT_EQ(SequenceFrame(1, 0, &count, &elements, &cx, &cy), 0);
    EXPECT_EQ(count, 2);
    EXPECT_EQ(cx, 320);
    EXPECT_EQ(cy, 240);
    EXPECT_EQ(elements[1].sprite, MakeSpriteId(5, 2));
    // Offsets come back as stored, without the centre (320, 240) subtracted; that is left to the
    // caller.
    EXPECT_EQ(elements[1].x, 330);
    EXPECT_EQ(elements[1].y, 250);
    ASSERT_EQ(GetSequenceFrame(1, 1, &count, &elements, &cx, &cy), 0);
    EXPECT_EQ(count, 1);
    EXPECT_EQ(elements[0].x, -4);
    ASSERT_EQ(SequenceFrame(1, 2, &count, &elements, &cx, &cy), 0);
    EXPECT_EQ(count, 0);
    // One past the last frame, a negative frame, sequences without data or
    // out of range.
    struct Bad {
        int sequence, frame;
    };
    // Frames count from 0, so 3 is the first bad one of sequence 1. The outputs still hold values
    // from the good calls above, which shows that a failure clears them.
    for (const Bad b : {Bad{1, 3}, Bad{1, -1}, Bad{2, 0}, Bad{0, 0}, Bad{611, 0}}) {
        const uint32_t before = AnomalyCount;
        EXPECT_EQ(SequenceFrame(b.sequence, b.frame, &count, &elements, &cx, &cy), 1);
        EXPECT_EQ(AnomalyCount, before + 1);
        EXPECT_EQ(count, 0);
        EXPECT_EQ(elements, nullptr);
        EXPECT_EQ(cx, 0);
        EXPECT_EQ(cy, 0);
    }
    for (int s : {0, 2, 611, -5}) {
        const uint32_t before = AnomalyCount;
        EXPECT_EQ(SequenceFrameCount(s), 0);
        EXPECT_EQ(AnomalyCount, before + 1);
    }
    EXPECT_EQ(SetSequenceResident(1, 0), 0);
    // 2444 for the entries, 2 + 3 x 4 + (1 + 16) + (1 + 8) + 1 and 2 + 4 + 9.
    EXPECT_EQ(SequenceTableUsed(), 2444u + 41u + 15u);
}

// Sequences that would overflow the table are dropped before they are
// stored; later ones that still fit are kept.
TEST_F(SpriteGroupsTest, SequencesBeyondTheTableAreDropped) {
    WriteBank({{}, {Group(1, 1)}, {}});
    // 255 frames of one element: 2 + 1020 + 255 x 9 = 3317 bytes each.
    const Frames big(255, std::vector<SequenceElement>{{MakeSpriteId(2, 1), 0, 0}});
    const Frames small = {{{MakeSpriteId(2, 1), 0, 0}}};  // 15 bytes
    std::map<int, Frames> sequences;
    int s = 1;
    size_t used = 2444;
    // Stops short of the end to leave room for the small sequences: 56 big ones fit, bringing the
    // use to 2444 + 56 x 3317 = 188196.
    while (used + 3317 <= kSequenceTableSize - 1500) {
        sequences[s++] = big;
        used += 3317;
    }
    const int first_big = s;
    // Fill to within 1,000 of the end with small sequences, then one big that
    // crosses the end, then a small one that fits.
    while (used + 15 <= kSequenceTableSoftLimit) {
        sequences[s++] = small;
        used += 15;
    }
    // By now 186 small sequences have brought the use to 190986. The big one would need 194303,
    // over the 192000 budget, and the small one after it only 191001.
    const int crossing = s++;
    sequences[crossing] = big;
    const int fitting = s++;
    sequences[fitting] = small;
    ASSERT_LT(fitting, kSequences);
    WriteFile("SEQ.IFO", SequenceBytes(sequences));
    ASSERT_EQ(SpritesInit(), 0);
    EXPECT_EQ(SequenceFrameCount(first_big - 1), 255);
    EXPECT_EQ(SequenceFrameCount(crossing), 0);
    EXPECT_EQ(SequenceFrameCount(fitting), 1);
    // The dropped sequence takes nothing from the budget. The last one is kept although 191001
    // lies just past the soft limit, since the use before it was still below.
    EXPECT_EQ(SequenceTableUsed(), used + 15);
    EXPECT_LE(SequenceTableUsed(), kSequenceTableSize);

    // Once the table is nearly full, every later sequence is left empty.
    std::map<int, Frames> many;
    for (int i = 1; i <= kSequences; ++i)
        many[i] = big;
    WriteFile("SEQ.IFO", SequenceBytes(many));
    ASSERT_EQ(LoadSequenceIndex("SEQ.IFO"), 0);
    // 189556 / 3317 rounds down to 57 sequences. They use 191513 bytes, which is past the soft
    // limit, so the ones from 58 on are left empty.
    const int stored = static_cast<int>((kSequenceTableSize - 2444) / 3317);
    EXPECT_EQ(SequenceFrameCount(stored), 255);
    EXPECT_EQ(SequenceFrameCount(stored + 1), 0);
    EXPECT_EQ(SequenceFrameCount(kSequences), 0);
    EXPECT_LE(SequenceTableUsed(), kSequenceTableSize);
}

TEST_F(SpriteGroupsTest, DamagedSequenceIndexes) {
    WriteBank({{}, {Group(1, 1)}, {}});
    ASSERT_EQ(SpritesInit(), 0);
    // Sequence 1 stays whole as the control: it has to survive the damage to its neighbours.
    Bytes bytes = SequenceBytes({{1, {{{1, 2, 3}}, {{4, 5, 6}}}}, {2, {{{7, 8, 9}}}}});
    // Sequence 2 cut in its element; sequence 3 past the end of the file.
    bytes.erase(bytes.end() - 3, bytes.end());
    // Bytes 16 and 17 are the low half of table entry 3 (4 + 4 x 3), making its offset 65535 in a
    // file of about 2,500 bytes.
    bytes[4 + 12] = 0xFF;
    bytes[4 + 13] = 0xFF;
    uint32_t before = AnomalyCount;
    EXPECT_EQ(LoadSequenceIndexFromBytes(bytes.data(), bytes.size()), 0);
    EXPECT_EQ(AnomalyCount, before + 2);
    EXPECT_EQ(SequenceFrameCount(1), 2);
    EXPECT_EQ(SequenceFrameCount(2), 0);
    // A table offset past the end: no sequences at all.
    Bytes bad_table = {0xF0, 0, 0, 0};
    before = AnomalyCount;
    EXPECT_EQ(LoadSequenceIndexFromBytes(bad_table.data(), bad_table.size()), 0);
    EXPECT_EQ(AnomalyCount, before + 1);
    // Sequence 1 was readable after the previous load, so a reload discards the old contents even
    // when the new index is unusable.
    EXPECT_EQ(SequenceFrameCount(1), 0);
    EXPECT_EQ(LoadSequenceIndexFromBytes(nullptr, 0), 0);
    // Frees the table itself, unlike the failed loads above, which left an empty one; without a
    // table even a good file is refused.
    SequencesShutdown();
    EXPECT_EQ(LoadSequenceIndex("SEQ.IFO"), 1);  // no table
}

}  // namespace
}  // namespace vantor
