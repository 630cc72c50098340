// The sprite bank: every small picture of the game (units, buildings, icons,
// buttons, the mouse pointer, animation frames) is a sprite record in the
// bank file "V6.DS". The sprites in use are kept in one sprite heap, found by
// SpriteId through the slot table of the group loader (sprite_groups.hpp),
// and drawn with a hot spot, clipping, transparency and an optional shade
// table into any drawing surface.
//
// A sprite record in the bank (little-endian):
//   u16 width, u16 height, s16 hot x, s16 hot y, u16 reserved, u16 format,
//   u32 data length, then data length bytes of pixel data.
// Format 1: width x height bytes, rows from the top; byte 0 is transparent.
// Format 2: height u32 row offsets (from the start of the data), then the
//   rows; a row is a sequence of control bytes: bit 7 set, (control & 0x7F)
//   literal pixels follow (0 included); bit 7 clear, control pixels are
//   skipped. The runs of a row add up to width.
#pragma once

#include <cstddef>
#include <cstdint>

#include "base/drawing.hpp"

namespace vantor {

struct DataStream;

// Group number 1..172 in the high 16 bits, index within the group (from 1)
// in the low 16 bits; 0 is no sprite.
using SpriteId = uint32_t;

constexpr SpriteId kNoSprite = 0;
// Ids from here upward are refused by the drawing and query operations.
constexpr SpriteId kSpriteIdLimit = 0xAC0060;
constexpr size_t kSpriteHeapSize = 4900000;
// The shade level that draws without remapping.
constexpr int kNoShade = 64;
constexpr int kMaxColourSets = 8;
constexpr int kColourSetBytes = 35;
constexpr uint16_t kBankEndMark = 6842;
// Bytes of a record's fixed part in the bank, before its pixel data.
constexpr size_t kSpriteFileHeaderSize = 16;

constexpr uint16_t kSpriteFormatRaw = 1;
constexpr uint16_t kSpriteFormatPacked = 2;

constexpr int SpriteGroupOf(SpriteId sprite) {
    return static_cast<int>(sprite >> 16);
}
constexpr int SpriteIndexOf(SpriteId sprite) {
    return static_cast<int>(sprite & 0xFFFF);
}
constexpr SpriteId MakeSpriteId(int group, int index) {
    return (static_cast<SpriteId>(group) << 16) | (static_cast<SpriteId>(index) & 0xFFFF);
}

// A sprite in the heap: these fields, then data_size bytes of pixel data
// right behind them (Data()). Records lie back to back in the heap, each
// taking SpriteRecordSize bytes.
struct SpriteRecord {
    uint16_t width = 0;
    uint16_t height = 0;
    int16_t hot_x = 0;
    int16_t hot_y = 0;
    uint16_t reserved = 0;
    uint16_t format = 0;
    SpriteId id = 0;
    uint16_t refs = 0;  // reference count
    uint32_t data_size = 0;

    uint8_t* Data() { return reinterpret_cast<uint8_t*>(this + 1); }
    const uint8_t* Data() const { return reinterpret_cast<const uint8_t*>(this + 1); }
};

// Heap bytes taken by a record of data_size bytes of pixel data (its fields,
// the data, and padding to keep the next record aligned).
size_t SpriteRecordSize(uint32_t data_size);

// A colour set of the bank header: bits per pixel and a 256-bit set of
// palette indices (bit c is bit 7 - (c mod 8) of byte c / 8).
struct ColourSet {
    uint16_t unused = 0;
    uint8_t bits = 0;
    uint8_t members[32] = {};
};

// The start-up row "Sprites": the sequences, the heap, the bank header, the
// group index, and group 1 (pointer and busy sprites) made resident.
int SpritesInit();
int SpritesShutdown();
// Allocates the heap (once) and empties it; SpriteHeapShutdown frees it.
int SpriteHeapInit();
void SpriteHeapShutdown();
// For tests: the heap size the next SpriteHeapInit allocates (0 restores
// kSpriteHeapSize).
void SetSpriteHeapSize(size_t size);

// Reads the header of "V6.DS" and empties the heap. A bank that cannot be
// opened is fatal (1, "Sprite Error"); a bad header is fatal (5, "Sprite
// Error").
int LoadSpriteBankHeader();
int ColourSetCount();
// Null outside 0 .. ColourSetCount() - 1.
const ColourSet* GetColourSet(int index);

// Reads one sprite record at the stream's position into the heap top and
// registers it under sprite. 0 when registered; 1 when refused (bad format,
// data that does not fit its dimensions, or no room), with anomalies.
int AddSprite(DataStream* stream, SpriteId sprite);
// The same from a block of bytes holding one record.
int AddSpriteFromBytes(const uint8_t* bytes, size_t size, SpriteId sprite);
// Whether pixel data of length bytes is sound for the format and size:
// format 1 holds exactly width x height bytes; format 2 holds height row
// offsets inside the data, and every row's runs lie inside the data and add
// up to exactly width.
bool CheckSpriteData(uint16_t format, uint16_t width, uint16_t height, const uint8_t* data,
                     uint32_t length);

// op 0 registers record (at the heap top); -1 empties the heap; -3 marks the
// top; other ops and op 0 without a record count anomalies. 0, or 1 when the
// record does not fit.
int SpriteHeapOp(SpriteRecord* record, int op);
// The heap, for the group loader's compaction.
uint8_t* SpriteHeapStart();
uint8_t* SpriteHeapTop();
void SetSpriteHeapTop(uint8_t* top);
size_t SpriteHeapCapacity();
size_t SpriteHeapUsed();

// 0 with the sprite's size and hot spot (each pointer may be null); 1 for an
// id that is refused. An index above the group's count gives 0 with zero
// outputs; a sprite that is not in memory is fatal (1).
int GetSpriteInfo(SpriteId sprite, int* width, int* height, int* hot_x, int* hot_y);

// Draws the sprite with its hot spot at (x, y) into buffer, clipped to the
// buffer's extent and clip; sets LastDrawRect to what it covered. shade 64
// draws the pixels as they are, any other level through GetShadeTable.
// 0, or 1 for an id that is refused. A sprite that is not in memory is
// fatal (1).
int DrawSprite(int buffer, SpriteId sprite, int x, int y, const Rect* clip, int shade);
int DrawSpritePlain(int buffer, SpriteId sprite, int x, int y, const Rect* clip);
int DrawSpriteRemap(int buffer, SpriteId sprite, int x, int y, int shade, const Rect* clip);

// For sprites named by data (sequence elements): 1 when the sprite is in
// memory, else 0 (no anomaly).
int IsSpriteLoaded(SpriteId sprite);
// The record of a sprite in memory, or null (no anomaly).
const SpriteRecord* FindSprite(SpriteId sprite);
// Like GetSpriteInfo and DrawSprite, but a sprite that is not in memory (or
// a refused id) counts an anomaly, draws nothing, leaves the outputs 0 and
// returns 1.
int GetSpriteInfoIfLoaded(SpriteId sprite, int* width, int* height, int* hot_x, int* hot_y);
int DrawSpriteIfLoaded(int buffer, SpriteId sprite, int x, int y, const Rect* clip, int shade);

// The blitters. visible is the part of the sprite's Rect {x0, y0, x0 +
// width, y0 + height} to draw, already clipped; table is a 256-byte remap or
// null. The off-screen forms address the surface relative to its extent.
void DrawRawSprite(const DrawBuffer& surface, const SpriteRecord& record, int x0, int y0,
                   const Rect& visible, const uint8_t* table);
void DrawPackedSprite(const DrawBuffer& surface, const SpriteRecord& record, int x0, int y0,
                      const Rect& visible, const uint8_t* table);
// Screen forms: every pixel through PutPixel(0, ...), which refuses pixels
// outside the screen.
void DrawRawSpriteByPixel(const SpriteRecord& record, int x0, int y0, const uint8_t* table);
void DrawPackedSpriteByPixel(const SpriteRecord& record, int x0, int y0, const uint8_t* table);

// Bit n of a bit string, most significant bit first.
int TestBitMsb(const uint8_t* bits, int n);
// Expands bit-packed pixels of length bytes through colour set set_index
// into dest (which holds dest_size bytes); the number of pixels written.
int UnpackBits(uint8_t* dest, size_t dest_size, const uint8_t* packed, int length, int set_index);

}  // namespace vantor
