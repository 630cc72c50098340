/*
 * Tracks which sprites are in memory: the slot range a loaded group owns, the record in a slot and
 * the references it has. A request raises the count of a sprite in memory or joins a queue, which
 * LoadSpr drains by reading the bank at offsets from the group index. A release only lowers the
 * count; heap space and slots come back when PurgeSprites compacts the heap, then drops groups
 * with no sprite left. The group index must be loaded first, as it supplies sprite counts and
 * offsets. A separate table, allocated before it is filled, holds parsed sequences and hands out
 * frames as pointers into itself.
 */
#include "base/sprite_groups.hpp"

#include <algorithm>
#include <array>
#include <cstring>
#include <string>
#include <vector>

#include "base/bytes.hpp"
#include "base/data_stream.hpp"
#include "base/debug.hpp"
#include "base/guard.hpp"
#include "base/heartbeat.hpp"
#include "base/startup.hpp"

namespace vantor {

namespace {

constexpr const char* kLoaderError = "SPRLOAD Error";
constexpr const char* kBankName = "V6.DS";
constexpr const char* kGroupIndexName = "GROUP.IFO";
constexpr const char* kSequenceIndexName = "SEQ.IFO";
// GROUP.IFO needs 4 x 174 bytes of group table and 4 bytes per slot; what
// lies past this is never looked at.
constexpr int32_t kMaxGroupIndexBytes = 1 << 20;
// SEQ.IFO is read whole and parsed in memory; a file beyond this is refused.
constexpr int32_t kMaxSequenceIndexBytes = 16 << 20;
// Entry 0 is counted although parsing starts at 1, so this is 4 x 611 = 2444 bytes, the amount the
// table's budget starts from.
constexpr size_t kSequenceEntryBytes = 4 * (kSequences + 1);
constexpr size_t kSequenceHeaderBytes = 12;
// The count is a single byte, so a sequence has at most 255 frames.
constexpr size_t kSequenceFrameCountByte = 10;
// One unsigned 32-bit value followed by two signed 16-bit values.
constexpr size_t kElementBytes = 8;

// A queued request: a sprite not yet in memory and how many references were
// asked for it.
struct QueueNode {
    SpriteId sprite = 0;
    uint32_t requests = 0;
};

struct GroupState {
    // Indexed by group number; entry 0 is never loaded.
    std::array<SpriteGroup, kSpriteGroups + 1> groups{};
    // Slot 0 stays empty, because a group's sprites sit at first_slot + 1 up to first_slot +
    // count.
    std::array<SpriteRecord*, kSpriteSlots> slots{};
    // The last slot handed out, not the one after it. Starting from 0, a group of 3 sprites takes
    // slots 1..3 and leaves 3 here; the next group then begins at slot 4.
    int next_free_slot = 0;
    int loaded_groups = 0;
    // Set when a release brings a record to zero references; PurgeSprites does nothing while it is
    // clear.
    bool purge = false;
    std::vector<QueueNode> queue;  // oldest first; LoadSpr takes the newest first
    // Kept after parsing because SpriteBankOffset looks up sprite offsets in it at load time.
    std::vector<uint8_t> index;    // GROUP.IFO's bytes
};

GroupState& Groups() {
    static GroupState state;
    return state;
}

struct Sequence {
    bool present = false;
    // Frame f owns elements frame_start[f] up to, but not including, frame_start[f + 1]. Two
    // frames of 1 and 2 elements give 0, 1, 3.
    std::vector<uint32_t> frame_start;  // frame count + 1 entries into elements
    std::vector<SequenceElement> elements;
};

struct SequenceState {
    bool allocated = false;
    std::vector<Sequence> sequences;  // entries 0 .. 610
    // Bytes charged against kSequenceTableSize, as counted by ParseSequence; this is a budget, not
    // the memory the vectors take.
    size_t used = 0;
};

SequenceState& Sequences() {
    static SequenceState state;
    return state;
}

// The callers carry on with the rejected number straight after this call, so they depend on it not
// returning.
void FatalLoaderError() {
    FatalError(1, kLoaderError);
}

// The group of a loader call, or fatal for a number outside 1..172.
SpriteGroup& CheckedGroup(int group) {
    if (group < 1 || group > kSpriteGroups) {
        CountAnomaly();
        FatalLoaderError();
    }
    return Groups().groups[static_cast<size_t>(group)];
}

// The group of a sprite named to the loader, or fatal for a group outside
// 1..172 or an index outside 1..count.
SpriteGroup& CheckedSpriteGroup(SpriteId sprite) {
    const int group = SpriteGroupOf(sprite);
    const int index = SpriteIndexOf(sprite);
    if (group < 1 || group > kSpriteGroups) {
        CountAnomaly();
        FatalLoaderError();
    }
    SpriteGroup& g = Groups().groups[static_cast<size_t>(group)];
    if (index < 1 || index > g.count) {
        CountAnomaly();
        FatalLoaderError();
    }
    return g;
}

// The slot of a sprite whose group has slots, or null.
SpriteRecord** SlotOf(SpriteId sprite) {
    const int group = SpriteGroupOf(sprite);
    const int index = SpriteIndexOf(sprite);
    if (group < 1 || group > kSpriteGroups) return nullptr;
    const SpriteGroup& g = Groups().groups[static_cast<size_t>(group)];
    if ((g.flags & kGroupLoaded) == 0 || g.first_slot < 0 || index < 1 || index > g.count)
        return nullptr;
    const int slot = g.first_slot + index;
    if (slot >= kSpriteSlots) return nullptr;
    return &Groups().slots[static_cast<size_t>(slot)];
}

QueueNode* FindQueued(SpriteId sprite) {
    for (QueueNode& node : Groups().queue) {
        if (node.sprite == sprite) return &node;
    }
    return nullptr;
}

// Callers add in 32 bits and clamp here. 65535 + 1 stays 65535; wrapping to 0 would make a sprite
// in use look free to CompactSpriteHeap.
uint16_t ClampRefs(uint32_t count) {
    if (count > UINT16_MAX) {
        CountAnomaly();
        return UINT16_MAX;
    }
    return static_cast<uint16_t>(count);
}

// Leaves the index bytes alone. After a reset they can't be reached through SpriteBankOffset until
// a parse gives the groups counts again.
void ResetGroups() {
    GroupState& state = Groups();
    state.groups.fill(SpriteGroup{});
    state.slots.fill(nullptr);
    state.next_free_slot = 0;
    state.loaded_groups = 0;
    state.purge = false;
    state.queue.clear();
}

// Reads a whole data file of at most limit bytes (the rest is not read, and
// the debug log says so). Returns false when it does not open.
bool ReadWholeFile(const char* name, int32_t limit, std::vector<uint8_t>* out) {
    DataStream* stream = OpenStream(name, "rb", 0, 0);
    if (stream == nullptr) return false;
    // A negative length is treated as an empty file, which still counts as a successful read.
    int32_t length = std::max<int32_t>(stream->length, 0);
    if (length > limit) {
        CountAnomaly();
        DebugLogFile(name, "longer than an index can be; the rest is not read");
        length = limit;
    }
    // Zero-filled first, so whatever ReadStream leaves unwritten reads as zero.
    out->assign(static_cast<size_t>(length), 0);
    if (length > 0) ReadStream(stream, out->data(), length, nullptr);
    CloseStream(stream);
    return true;
}

// Parses the sequence at offset into seq; the bytes of the table's budget it
// needs, or 0 when it does not lie inside the file.
size_t ParseSequence(const uint8_t* bytes, size_t size, uint32_t offset, Sequence* seq) {
    // The offset is tested before the subtraction, which is unsigned and would wrap for an offset
    // past the end.
    if (offset > size || size - offset < kSequenceHeaderBytes) return 0;
    const int frames = bytes[offset + kSequenceFrameCountByte];
    size_t pos = offset + kSequenceHeaderBytes;
    size_t need = 2 + 4 * static_cast<size_t>(frames);
    seq->frame_start.assign(1, 0);
    seq->elements.clear();
    for (int f = 0; f < frames; ++f) {
        if (pos >= size) return 0;
        const size_t n = bytes[pos++];
        // Dividing the bytes left, rather than adding to pos, checks all of the frame's elements
        // before the first is read.
        if ((size - pos) / kElementBytes < n) return 0;
        for (size_t e = 0; e < n; ++e, pos += kElementBytes) {
            seq->elements.push_back(
                {LoadU32(bytes + pos), LoadS16(bytes + pos + 4), LoadS16(bytes + pos + 6)});
        }
        seq->frame_start.push_back(static_cast<uint32_t>(seq->elements.size()));
        need += 1 + kElementBytes * n;
    }
    return need;
}

// An absent sequence has an empty frame_start, and its size minus 1 would give -1 frames. Callers
// get null for it instead.
const Sequence* FindSequence(int sequence) {
    const SequenceState& state = Sequences();
    if (!state.allocated || sequence < 1 || sequence > kSequences) return nullptr;
    const Sequence& seq = state.sequences[static_cast<size_t>(sequence)];
    return seq.present ? &seq : nullptr;
}

}  // namespace

// Groups and the slot table.

int ParseGroupIndex(const uint8_t* bytes, size_t size, SpriteGroup* groups) {
    if (bytes == nullptr) size = 0;
    int refused = 0;
    for (int g = 1; g <= kSpriteGroups; ++g) {
        SpriteGroup& group = groups[g];
        group = SpriteGroup{};
        group.flags = kGroupPartial;
        const size_t at = 4 * static_cast<size_t>(g);
        if (size < at + 8) {
            CountAnomaly();
            ++refused;
            continue;
        }
        const uint32_t start = LoadU32(bytes + at);
        const uint32_t end = LoadU32(bytes + at + 4);
        group.offset = start;
        const uint32_t count = end >= start ? (end - start) / 4 : 0;
        // A table that goes backwards, has more sprites than there are slots,
        // or lies outside the file gives the group no sprites.
        if (end < start || count >= kSpriteSlots ||
            (count > 0 && (start > size || (size - start) / 4 < count))) {
            CountAnomaly();
            ++refused;
            continue;
        }
        group.count = static_cast<int16_t>(count);
    }
    return refused;
}

// Existing slots and queued requests are discarded before the new index is stored. The groups are
// parsed from the stored copy, so counts and later offset lookups come from the same bytes.
int LoadGroupIndexFromBytes(const uint8_t* bytes, size_t size) {
    ResetGroups();
    GroupState& state = Groups();
    if (bytes == nullptr) size = 0;
    state.index.assign(bytes, bytes + size);
    return ParseGroupIndex(state.index.data(), state.index.size(), state.groups.data());
}

// Returns 1 only when the file does not open, and the groups are then reset. Refused groups are
// logged but do not fail the load.
int LoadGroupIndex() {
    std::vector<uint8_t> bytes;
    if (!ReadWholeFile(kGroupIndexName, kMaxGroupIndexBytes, &bytes)) {
        ResetGroups();
        return 1;
    }
    const int refused = LoadGroupIndexFromBytes(bytes.data(), bytes.size());
    if (refused > 0) {
        const std::string text = std::to_string(refused) + " of " + std::to_string(kSpriteGroups) +
                                 " groups refused: their tables lie outside the file";
        DebugLogFile(kGroupIndexName, text.c_str());
    }
    return 0;
}

void CloseSpriteIndexes() {
    ResetGroups();
    GroupState& state = Groups();
    state.index.clear();
    state.index.shrink_to_fit();
    state.queue.shrink_to_fit();
}

// The group's table holds one 4-byte bank offset per sprite, with sprite 1 first. With a group
// offset of 696, sprite 3 is read at 696 + 8 = 704. Returns 0 when the sprite or its entry cannot
// be found.
uint32_t SpriteBankOffset(SpriteId sprite) {
    const int group = SpriteGroupOf(sprite);
    const int index = SpriteIndexOf(sprite);
    if (group < 1 || group > kSpriteGroups) return 0;
    const GroupState& state = Groups();
    const SpriteGroup& g = state.groups[static_cast<size_t>(group)];
    if (index < 1 || index > g.count) return 0;
    const size_t at = size_t{g.offset} + 4 * static_cast<size_t>(index - 1);
    if (at + 4 > state.index.size()) return 0;
    return LoadU32(state.index.data() + at);
}

// Mode 1 only reserves the group's slots. Mode 0 may purge before reserving them, then loads the
// sprites; other modes load without the purge. A group reserved earlier with mode 1 can be
// completed by a later call with another mode.
int LoadGr(int group, int mode) {
    SpriteGroup& g = CheckedGroup(group);
    GroupState& state = Groups();
    if ((g.flags & kGroupLoaded) == 0) {
        if (mode == 0) PurgeSprites();
        // The highest slot to be used is next_free_slot + count, and it must stay below
        // kSpriteSlots. This runs after the purge, which may have lowered next_free_slot.
        if (state.next_free_slot + g.count >= kSpriteSlots) FatalLoaderError();
        // Load order follows slot order, which DropUnusedGroups relies on to tell which groups lie
        // above a dropped one.
        g.load_order = static_cast<int16_t>(state.loaded_groups++);
        g.first_slot = static_cast<int16_t>(state.next_free_slot);
        state.next_free_slot += g.count;
        g.flags |= kGroupLoaded;
        for (int i = 1; i <= g.count; ++i)
            state.slots[static_cast<size_t>(g.first_slot + i)] = nullptr;
        if (mode == 1) {
            g.flags |= kGroupPartial;
            return 0;
        }
    } else if (mode == 1) {
        CountAnomaly();
        return 1;
    }
    // The group's sprites are read from the bank in one pass; sprites still
    // queued would be read along with them.
    if (!state.queue.empty()) CountAnomaly();
    if ((g.flags & kGroupResident) != 0) {
        CountAnomaly();
        return 1;
    }
    // Requests go in from the last sprite to the first because LoadSpr takes the newest first. For
    // 3 sprites the queue is 3, 2, 1 and the bank is read as 1, 2, 3.
    for (int n = g.count; n >= 1; --n)
        RequestSprite(MakeSpriteId(group, n));
    // Marked resident before anything is read. If the bank does not open, the requests stay queued
    // for a later LoadSpr.
    g.flags = static_cast<uint8_t>((g.flags & ~kGroupPartial) | kGroupResident);
    LoadSpr(0);
    Heartbeat("LoadGr");
    return 0;
}

// Gives back the one reference per sprite that LoadGr asked for. The group keeps its slots, and
// sprites with other references stay in use. Sprites that reach zero remain in the heap until a
// purge, so loading the group before then just counts them up again.
int UnloadGr(int group) {
    SpriteGroup& g = CheckedGroup(group);
    if ((g.flags & kGroupLoaded) == 0 || (g.flags & kGroupResident) == 0) {
        CountAnomaly();
        return 1;
    }
    g.flags = static_cast<uint8_t>(g.flags & ~kGroupResident);
    for (int n = 1; n <= g.count; ++n)
        ReleaseSprite(MakeSpriteId(group, n));
    return 0;
}

// When switching on, LoadGr's result is dropped and 0 is returned; when switching off, mode is
// ignored and UnloadGr's result is passed on.
int SetGrLoaded(int group, int on, int mode) {
    if (on != 0) {
        LoadGr(group, mode);
        return 0;
    }
    return UnloadGr(group);
}

// A sprite in memory gains a reference at once, even if its count had fallen to zero and it was
// awaiting a purge. Otherwise one queue entry per sprite collects the requests, and LoadSpr turns
// their number into the record's count.
int RequestSprite(SpriteId sprite) {
    CheckedSpriteGroup(sprite);
    SpriteRecord** slot = SlotOf(sprite);
    if (slot != nullptr && *slot != nullptr) {
        (*slot)->refs = ClampRefs(uint32_t{(*slot)->refs} + 1);
        return 0;
    }
    if (QueueNode* node = FindQueued(sprite)) {
        CountAnomaly();
        ++node->requests;
        return 0;
    }
    Groups().queue.push_back({sprite, 1});
    return 0;
}

int IsSpriteQueued(SpriteId sprite) {
    return FindQueued(sprite) != nullptr ? 1 : 0;
}

// Works only on sprites in memory: a request still in the queue is not withdrawn. Returns 1,
// changing no count, when there is no record or its count is already zero.
int ReleaseSprite(SpriteId sprite) {
    CheckedSpriteGroup(sprite);
    SpriteRecord** slot = SlotOf(sprite);
    if (slot == nullptr || *slot == nullptr || (*slot)->refs == 0) {
        CountAnomaly();
        return 1;
    }
    if (--(*slot)->refs == 0) Groups().purge = true;
    return 0;
}

// Mode 0 skips the seek when the stream already stands at the sprite's offset; other modes seek
// for each sprite read. The result is 0 in all cases, so callers must look at the slot or the
// queue to learn whether a sprite arrived. Requests skipped inside the loop are not queued again.
int LoadSpr(int mode) {
    GroupState& state = Groups();
    if (state.queue.empty()) return 0;
    DataStream* stream = OpenStream(kBankName, "rb", kDefaultStreamBuffer, 0);
    if (stream == nullptr) return 0;  // the queue is kept for a later try
    // Taken out first, so that requests made meanwhile queue for the next call.
    std::vector<QueueNode> queue;
    queue.swap(state.queue);
    bool first = true;
    for (auto node = queue.rbegin(); node != queue.rend(); ++node) {
        SpriteGroup& g = CheckedSpriteGroup(node->sprite);
        // Mode 1 returns before LoadGr queues or reads anything, so this does not re-enter
        // LoadSpr. It does not purge either, so slots already in use do not move during the pass.
        if ((g.flags & kGroupLoaded) == 0) LoadGr(SpriteGroupOf(node->sprite), 1);
        SpriteRecord** slot = SlotOf(node->sprite);
        if (slot == nullptr) {
            CountAnomaly();
            continue;
        }
        if (*slot != nullptr) {
            // Already in memory: the references asked for are kept.
            CountAnomaly();
            (*slot)->refs = ClampRefs(uint32_t{(*slot)->refs} + node->requests);
            continue;
        }
        // In a sequential pass the next sprite of a group follows the one
        // before in the bank; any other sprite is sought at its offset.
        const uint32_t offset = SpriteBankOffset(node->sprite);
        if (offset > static_cast<uint32_t>(stream->length)) {
            CountAnomaly();
            continue;
        }
        if (mode != 0 || first || stream->position != static_cast<int32_t>(offset))
            SeekStream(stream, static_cast<int32_t>(offset), 0);
        first = false;
        if (AddSprite(stream, node->sprite) == 0) {
            // The slot is read again here because it was empty before AddSprite. The new record
            // takes all requests gathered while queued: three requests give a count of 3.
            SpriteRecord* record = *slot;
            if (record != nullptr) record->refs = ClampRefs(node->requests);
        }
        Heartbeat("LoadSpr");
    }
    CloseStream(stream);
    return 0;
}

// Compaction must come first: it empties the slots of unreferenced records, and DropUnusedGroups
// keeps a group while one of its slots is filled.
void PurgeSprites() {
    GroupState& state = Groups();
    if (!state.purge) return;
    CompactSpriteHeap();
    DropUnusedGroups();
    state.purge = false;
}

// Walks the records from the heap's start and slides those in use down over the free ones. With
// sizes 40, 24 and 32 and the middle one free, the third moves from 64 to 40 and the top drops
// from 96 to 72. Record pointers held outside the slots are stale afterwards; fetch them again
// with GetSpriteSlot.
void CompactSpriteHeap() {
    uint8_t* const start = SpriteHeapStart();
    uint8_t* const top = SpriteHeapTop();
    if (start == nullptr) return;
    uint8_t* gap = nullptr;
    uint8_t* at = start;
    while (at < top) {
        SpriteRecord* record = reinterpret_cast<SpriteRecord*>(at);
        // Size and slot are worked out before the move, since the regions can overlap and the move
        // may overwrite this header.
        const size_t size = SpriteRecordSize(record->data_size);
        SpriteRecord** slot = SlotOf(record->id);
        if (record->refs == 0) {
            // The comparison leaves the slot alone if it refers to a different record of the same
            // sprite.
            if (slot != nullptr && *slot == record) *slot = nullptr;
            if (gap == nullptr) gap = at;
        } else if (gap != nullptr) {
            std::memmove(gap, at, size);
            if (slot != nullptr && *slot == record) *slot = reinterpret_cast<SpriteRecord*>(gap);
            gap += size;
        }
        at += size;
    }
    if (gap != nullptr) SetSpriteHeapTop(gap);
}

// Closes the hole a dropped group leaves in the slot table, so the ranges in use stay contiguous.
// Groups are judged by filled slots alone, so one that was only reserved, or has no sprites, is
// dropped as well.
void DropUnusedGroups() {
    GroupState& state = Groups();
    for (int group = 1; group <= kSpriteGroups; ++group) {
        SpriteGroup& g = state.groups[static_cast<size_t>(group)];
        if ((g.flags & kGroupLoaded) == 0) continue;
        const int first = g.first_slot;
        const int count = g.count;
        bool used = false;
        for (int i = 1; i <= count; ++i) {
            if (state.slots[static_cast<size_t>(first + i)] != nullptr) used = true;
        }
        if (used) continue;
        // The slots after the group's range move down by its count.
        for (int slot = first + 1; slot + count <= state.next_free_slot; ++slot)
            state.slots[static_cast<size_t>(slot)] = state.slots[static_cast<size_t>(slot + count)];
        // After the move the top count slots still hold old pointers. With first 2, count 3 and
        // next_free_slot 9, slots 6..9 move to 3..6, then 7..9 are cleared and next_free_slot
        // becomes 6.
        for (int slot = std::max(first + 1, state.next_free_slot - count + 1);
             slot <= state.next_free_slot; ++slot)
            state.slots[static_cast<size_t>(slot)] = nullptr;
        state.next_free_slot -= count;
        const int order = g.load_order;
        for (SpriteGroup& other : state.groups) {
            if (&other == &g || (other.flags & kGroupLoaded) == 0) continue;
            // Groups loaded later lie above the hole and shift with their slots. Load order is
            // compared rather than first_slot, because an empty group shares its first_slot with
            // the group loaded after it.
            if (other.load_order > order) {
                other.first_slot = static_cast<int16_t>(other.first_slot - count);
                other.load_order = static_cast<int16_t>(other.load_order - 1);
            }
        }
        // A dropped group is no longer resident either, so that a later
        // LoadGr loads it again.
        g.flags = static_cast<uint8_t>(g.flags & ~(kGroupLoaded | kGroupResident));
        g.first_slot = -1;
        g.load_order = -1;
        --state.loaded_groups;
    }
}

// Null means either that the sprite is not in memory or that its group has no slots. The pointer
// holds only until the heap is next compacted.
SpriteRecord* GetSpriteSlot(SpriteId sprite) {
    SpriteRecord** slot = SlotOf(sprite);
    return slot != nullptr ? *slot : nullptr;
}

// Null empties the slot. A filled slot accepts only the record it already holds, so a different
// one must be preceded by a clear; otherwise the heap would keep a record no slot refers to.
int SetSpriteSlot(SpriteId sprite, SpriteRecord* record) {
    SpriteRecord** slot = SlotOf(sprite);
    if (slot == nullptr || (record != nullptr && *slot != nullptr && *slot != record)) {
        CountAnomaly();
        return 1;
    }
    *slot = record;
    return 0;
}

// Empties the pointers only: groups keep their flags and slot ranges, and reference counts in the
// records are untouched.
void ClearSpriteSlots() {
    Groups().slots.fill(nullptr);
}

const SpriteGroup* GetSpriteGroup(int group) {
    if (group < 1 || group > kSpriteGroups) return nullptr;
    return &Groups().groups[static_cast<size_t>(group)];
}

int LoadedGroupCount() {
    return Groups().loaded_groups;
}

int NextFreeSlot() {
    return Groups().next_free_slot;
}

int SpritePurgePending() {
    return Groups().purge ? 1 : 0;
}

int QueuedSpriteCount() {
    return static_cast<int>(Groups().queue.size());
}

// Sequences.

int AllocSequenceTable() {
    SequenceState& state = Sequences();
    if (!state.allocated) {
        state.sequences.assign(kSequences + 1, Sequence{});
        state.used = kSequenceEntryBytes;
        state.allocated = true;
    }
    return 0;
}

// The table must exist before the index is loaded, or LoadSequenceIndex refuses. A missing index
// is not reported here: 0 is returned and the sequences are simply absent.
int SequencesInit() {
    AllocSequenceTable();
    LoadSequenceIndex(kSequenceIndexName);
    return 0;
}

// Frees the elements, so pointers obtained from SequenceFrame end here. Lookups then find nothing
// until the table is allocated and loaded again.
int SequencesShutdown() {
    SequenceState& state = Sequences();
    state.sequences.clear();
    state.sequences.shrink_to_fit();
    state.allocated = false;
    state.used = 0;
    return 0;
}

namespace {

// Fills the sequence table from an index; what was refused goes to problem
// ("" when nothing was).
void ParseSequences(const uint8_t* bytes, size_t size, std::string* problem) {
    SequenceState& state = Sequences();
    for (Sequence& seq : state.sequences)
        seq = Sequence{};
    state.used = kSequenceEntryBytes;
    if (bytes == nullptr) size = 0;
    if (size < 4) {
        CountAnomaly();
        *problem = "shorter than its table offset";
        return;
    }
    const uint32_t table = LoadU32(bytes);
    if (table > size || size - table < kSequenceEntryBytes) {
        CountAnomaly();
        *problem = "its table lies outside the file";
        return;
    }
    int dropped = 0;
    for (int s = 1; s <= kSequences; ++s) {
        const uint32_t offset = LoadU32(bytes + table + 4 * static_cast<size_t>(s));
        // Offset 0 holds the table's own offset: no sequence starts there.
        if (offset == 0) continue;
        // Tested before parsing, so the sequence that crosses the soft limit is kept, while those
        // after it are dropped however small they are.
        if (state.used > kSequenceTableSoftLimit) {
            CountAnomaly();
            ++dropped;
            continue;
        }
        Sequence seq;
        const size_t need = ParseSequence(bytes, size, offset, &seq);
        if (need == 0) {
            CountAnomaly();
            ++dropped;
            continue;
        }
        // A sequence that would overflow the table is dropped before it is
        // stored.
        if (need > kSequenceTableSize - state.used) {
            CountAnomaly();
            ++dropped;
            continue;
        }
        seq.present = true;
        state.sequences[static_cast<size_t>(s)] = std::move(seq);
        state.used += need;
    }
    if (dropped > 0) {
        *problem = std::to_string(dropped) +
                   " sequences refused: they lie outside the file or overflow the table";
    }
}

}  // namespace

// Returns 1 without touching the current sequences when the table is not allocated or the file
// does not open. Refused sequences are logged, but the result is still 0.
int LoadSequenceIndex(const char* name) {
    if (!Sequences().allocated) return 1;
    std::vector<uint8_t> bytes;
    if (!ReadWholeFile(name, kMaxSequenceIndexBytes, &bytes)) return 1;
    std::string problem;
    ParseSequences(bytes.data(), bytes.size(), &problem);
    if (!problem.empty()) DebugLogFile(name, problem.c_str());
    return 0;
}

// Unlike LoadSequenceIndex, the problem text is discarded; refusals show up only in the anomaly
// count.
int LoadSequenceIndexFromBytes(const uint8_t* bytes, size_t size) {
    if (!Sequences().allocated) return 1;
    std::string problem;
    ParseSequences(bytes, size, &problem);
    return 0;
}

size_t SequenceTableUsed() {
    return Sequences().used;
}

// frame_start has one entry more than there are frames, hence the minus 1. A missing sequence also
// gives 0, but counts an anomaly.
int SequenceFrameCount(int sequence) {
    const Sequence* seq = FindSequence(sequence);
    if (seq == nullptr) {
        CountAnomaly();
        return 0;
    }
    return static_cast<int>(seq->frame_start.size()) - 1;
}

int GetSequenceLength(int sequence) {
    return SequenceFrameCount(sequence);
}

// Frames are numbered from 0. Null outputs are skipped, and the others are zeroed first so that a
// failed call leaves no old values. The elements stay owned by the table and are valid until it is
// refilled or shut down. With frame starts 0, 1, 3, frame 1 yields 2 elements beginning at element
// 1.
int SequenceFrame(int sequence, int frame, int* count, const SequenceElement** elements,
                  int* centre_x, int* centre_y) {
    if (count != nullptr) *count = 0;
    if (elements != nullptr) *elements = nullptr;
    if (centre_x != nullptr) *centre_x = 0;
    if (centre_y != nullptr) *centre_y = 0;
    const Sequence* seq = FindSequence(sequence);
    const int frames = seq != nullptr ? static_cast<int>(seq->frame_start.size()) - 1 : 0;
    if (seq == nullptr || frame < 0 || frame >= frames) {
        CountAnomaly();
        return 1;
    }
    const uint32_t begin = seq->frame_start[static_cast<size_t>(frame)];
    const uint32_t end = seq->frame_start[static_cast<size_t>(frame) + 1];
    if (count != nullptr) *count = static_cast<int>(end - begin);
    if (elements != nullptr) *elements = seq->elements.data() + begin;
    if (centre_x != nullptr) *centre_x = kSequenceCentreX;
    if (centre_y != nullptr) *centre_y = kSequenceCentreY;
    return 0;
}

int GetSequenceFrame(int sequence, int frame, int* count, const SequenceElement** elements,
                     int* centre_x, int* centre_y) {
    return SequenceFrame(sequence, frame, count, elements, centre_x, centre_y);
}

// Has no effect: a parsed sequence stays in memory until the table is refilled or shut down,
// whatever is passed here.
int SetSequenceResident(int /*sequence*/, int /*on*/) {
    return 0;
}

}  // namespace vantor
