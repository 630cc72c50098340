// The sprite groups and the animation sequences.
//
// The 172 sprite groups are described by "GROUP.IFO" (little-endian): a table
// of u32 offsets where the entry at file offset 4 x g (g = 1..173) is the
// offset of group g's sprite table, the entry of g + 1 ending it; group g
// has (offset[g + 1] - offset[g]) / 4 sprites, and at offset[g] lie that many
// u32, the offsets of the sprites' records in "V6.DS" in index order.
// A group gets a range of slots in the slot table when first used; its
// sprites are loaded on request and reference-counted; unreferenced sprites
// are compacted out of the heap and groups without sprites in memory give
// their slots back.
//
// "SEQ.IFO" (little-endian) holds the 610 animation sequences: a u32 at
// offset 0 locates a table of 611 u32 offsets (entry s for sequence s,
// entry 0 unused). A sequence: a 12-byte header whose byte 10 is the frame
// count, then per frame one byte n and n elements of 8 bytes {u32 SpriteId,
// s16 x offset, s16 y offset}.
#pragma once

#include <cstddef>
#include <cstdint>

#include "base/sprite_bank.hpp"

namespace vantor {

constexpr int kSpriteGroups = 172;
constexpr int kSpriteSlots = 4600;
constexpr int kSequences = 610;
// The budget of the sequence table, in the bytes of its packed form: 611
// four-byte entries, then per sequence a two-byte frame count, four bytes
// per frame, and per frame one byte plus eight per element.
constexpr size_t kSequenceTableSize = 192000;
constexpr size_t kSequenceTableSoftLimit = 191000;
// The centre every sequence's element offsets are measured from.
constexpr int kSequenceCentreX = 320;
constexpr int kSequenceCentreY = 240;

// Group flags.
constexpr uint8_t kGroupLoaded = 1;    // slots assigned
constexpr uint8_t kGroupPartial = 2;   // slots assigned, sprites not requested as a whole
constexpr uint8_t kGroupResident = 4;  // all its sprites requested by LoadGr

struct SpriteGroup {
    uint32_t offset = 0;  // of the group's sprite table in GROUP.IFO
    int16_t first_slot = -1;
    int16_t count = 0;
    int16_t load_order = -1;
    uint8_t flags = 0;
};

// Reads GROUP.IFO whole into memory (kept until CloseSpriteIndexes, so a
// sprite's bank offset costs no disk access) and the groups' offsets and
// counts. 0; a missing file is fatal (300).
int LoadGroupIndex();
// Forgets the group index, the groups, the slots and the queue.
void CloseSpriteIndexes();
// Takes the group index from a block holding GROUP.IFO's bytes (kept); the
// number of groups refused for a bad table (counted as anomalies).
int LoadGroupIndexFromBytes(const uint8_t* bytes, size_t size);
// Reads the groups' offsets and counts from GROUP.IFO's bytes into groups[1
// .. 172] (groups[0] is left alone); first slot and load order -1, flags 2.
// A group whose table goes backwards, does not lie inside the bytes or has
// more sprites than the slot table holds gets no sprites, with an anomaly.
// Returns the number of groups refused.
int ParseGroupIndex(const uint8_t* bytes, size_t size, SpriteGroup* groups);
// The bank offset of a sprite's record from the group index; 0 for a sprite
// outside its group.
uint32_t SpriteBankOffset(SpriteId sprite);

// mode 1 assigns the group's slots only; mode 0 also loads all its sprites.
// A group outside 1..172 is fatal (1, "SPRLOAD Error").
int LoadGr(int group, int mode);
// Releases every sprite of a resident group once; 1 (anomaly) when the group
// is not loaded and resident.
int UnloadGr(int group);
int SetGrLoaded(int group, int on, int mode);

// Takes a reference on a sprite: counted at once when it is in memory,
// otherwise queued for LoadSpr. A group outside 1..172 or an index outside
// 1..count is fatal (1, "SPRLOAD Error").
int RequestSprite(SpriteId sprite);
int IsSpriteQueued(SpriteId sprite);
// 0, or 1 (anomaly) when the sprite is not in memory or not referenced.
int ReleaseSprite(SpriteId sprite);
// Loads every queued sprite. mode 0 reads a run of one group's sprites
// sequentially after the first; mode 1 seeks to each one.
int LoadSpr(int mode);
// Compacts the heap and drops unused groups when a sprite was released to 0.
void PurgeSprites();
void CompactSpriteHeap();
void DropUnusedGroups();

// The slot table. Null when the sprite's group has no slots or the sprite is
// not in memory (no anomaly).
SpriteRecord* GetSpriteSlot(SpriteId sprite);
// Points the sprite's slot at record (null empties it); 1 (anomaly) when the
// sprite has no slot, or the slot already holds another record.
int SetSpriteSlot(SpriteId sprite, SpriteRecord* record);
// Empties every slot (the heap was emptied).
void ClearSpriteSlots();
// Null outside 1..172.
const SpriteGroup* GetSpriteGroup(int group);
int LoadedGroupCount();
int NextFreeSlot();
int SpritePurgePending();
int QueuedSpriteCount();

// One element of a sequence frame.
struct SequenceElement {
    SpriteId sprite = 0;
    int16_t x = 0;
    int16_t y = 0;
};

// Allocates the sequence table and reads "SEQ.IFO". 0, or 1 when the table
// cannot be allocated.
int SequencesInit();
// Allocates the sequence table (empty) without reading anything.
int AllocSequenceTable();
int SequencesShutdown();
// 0, or 1 when there is no table or the file cannot be opened.
int LoadSequenceIndex(const char* name);
// The same from a block holding SEQ.IFO's bytes.
int LoadSequenceIndexFromBytes(const uint8_t* bytes, size_t size);
// The bytes of the sequence table's budget in use.
size_t SequenceTableUsed();

// The frame count, or 0 with an anomaly for a sequence outside 1..610 or
// without data.
int SequenceFrameCount(int sequence);
int GetSequenceLength(int sequence);
// 0 with the frame's element count, elements and the centre (320, 240); 1
// with an anomaly and zero outputs for a bad sequence or frame.
int SequenceFrame(int sequence, int frame, int* count, const SequenceElement** elements,
                  int* centre_x, int* centre_y);
int GetSequenceFrame(int sequence, int frame, int* count, const SequenceElement** elements,
                     int* centre_x, int* centre_y);
// Sequences are always in memory: does nothing.
int SetSequenceResident(int sequence, int on);

}  // namespace vantor
