/*
 * Keeps sprite records packed one after another in a single heap block and draws them onto
 * surfaces. A record is built at the heap's top from a stream or a block of bytes and its rows are
 * checked; SpriteHeapOp then gives it a slot and moves the top past it. Queries and drawing find
 * records through those slots, so heap and slots have to be emptied together. Drawing clips the
 * sprite to its surface and then branches on the raw or packed format. The shared state is one
 * BankState, and SpriteHeapInit must have run before a sprite can be added.
 */
#include "base/sprite_bank.hpp"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <new>
#include <vector>

#include "base/bytes.hpp"
#include "base/data_stream.hpp"
#include "base/debug.hpp"
#include "base/guard.hpp"
#include "base/heartbeat.hpp"
#include "base/memory.hpp"
#include "base/shading.hpp"
#include "base/sprite_groups.hpp"
#include "base/startup.hpp"

namespace vantor {

namespace {

constexpr uint32_t kHeapTag = 0x53505248u;  // "SPRH"
constexpr const char* kBankName = "V6.DS";
constexpr const char* kSpriteError = "Sprite Error";
constexpr int kMaxRemapTables = 1;

// While a heap exists, top lies between heap and heap + capacity and marks where the next record
// is built. Without a heap the pointers are null and capacity is 0. requested_size outlives a
// shutdown; 0 stands for the default size.
struct BankState {
    uint8_t* heap = nullptr;
    size_t capacity = 0;
    uint8_t* top = nullptr;
    uint8_t* mark = nullptr;  // remembered by op -3; nothing reads it
    size_t requested_size = 0;
    std::vector<ColourSet> colour_sets;
    bool initialised = false;
};

// The state is created on the first call, so it does not depend on the order in which static
// objects are initialised.
BankState& Bank() {
    static BankState state;
    return state;
}

// Room for a record of data_size bytes of pixel data above the top.
bool HeapHasRoom(uint32_t data_size) {
    const BankState& bank = Bank();
    if (bank.heap == nullptr) return false;
    const size_t used = static_cast<size_t>(bank.top - bank.heap);
    // The used part is subtracted from the capacity instead of being added to the record size, so
    // the comparison cannot overflow.
    return SpriteRecordSize(data_size) <= bank.capacity - used;
}

// Decodes one packed row starting at offset: the literal runs that lie
// within columns [from, to) are handed to put(column, pixel). Returns false
// when the row leaves the data or its runs do not add up to width.
template <typename Put>
bool WalkPackedRow(const uint8_t* data, uint32_t length, uint32_t offset, int width, int from,
                   int to, Put&& put) {
    uint32_t pos = offset;
    int column = 0;
    while (column < width) {
        if (pos >= length) return false;
        // With the high bit set, the low 7 bits count literal pixels that follow; otherwise the
        // byte counts transparent columns to pass over. In a row of width 10 the bytes 3, 0x84,
        // four pixels, 3 leave columns 0..2 empty, fill 3..6 and leave 7..9 empty. A count of 0
        // moves no column but still uses up a byte, so the loop ends.
        const uint8_t control = data[pos++];
        if ((control & 0x80) != 0) {
            const int run = control & 0x7F;
            if (run > width - column || run > static_cast<int64_t>(length) - pos) return false;
            // The window limits what is handed out, while pos and column advance by the full run
            // below, so later runs stay aligned. For a run over columns 3..6 with from = 5, the
            // first pixel handed out is data[pos + 2].
            const int start = std::max(column, from);
            const int end = std::min(column + run, to);
            for (int c = start; c < end; ++c)
                put(c, data[pos + static_cast<uint32_t>(c - column)]);
            pos += static_cast<uint32_t>(run);
            column += run;
        } else {
            if (control > width - column) return false;
            column += control;
        }
    }
    return true;
}

// position must not exceed size: the remaining count is an unsigned difference of the two.
struct ByteSource {
    const uint8_t* bytes;
    size_t size;
    size_t position = 0;
};

// The part of AddSprite common to streams and blocks of bytes. Read(dest,
// count) reads the next bytes, Remaining() tells how many the source still
// holds and Skip(count) passes over bytes.
// A record the bank's file holds damaged is refused with why (the heap
// being full is no fault of the file and leaves why alone).
template <typename Read, typename Remaining, typename Skip>
int AddSpriteFrom(SpriteId sprite, Read&& read, Remaining&& remaining, Skip&& skip,
                  const char** why) {
    BankState& bank = Bank();
    if (bank.heap == nullptr) {
        CountAnomaly();
        return 1;
    }
    if (remaining() < kSpriteFileHeaderSize) {
        CountAnomaly();
        *why = "a sprite record cut short";
        return 1;
    }
    uint8_t head[kSpriteFileHeaderSize];
    read(head, kSpriteFileHeaderSize);
    SpriteRecord fields;
    fields.width = LoadU16(head);
    fields.height = LoadU16(head + 2);
    fields.hot_x = LoadS16(head + 4);
    fields.hot_y = LoadS16(head + 6);
    fields.reserved = LoadU16(head + 8);
    fields.format = LoadU16(head + 10);
    fields.id = sprite;
    fields.refs = 1;
    const uint32_t length = LoadU32(head + 12);
    if (fields.format != kSpriteFormatRaw && fields.format != kSpriteFormatPacked) {
        CountAnomaly();
        *why = "a sprite record of an unknown format";
        return 1;
    }
    // Comparing the length with what is left comes before any read or skip of the pixels, so
    // neither can leave the source.
    if (length > remaining()) {
        // The record runs past the end of the bank.
        CountAnomaly();
        *why = "a sprite record runs past the end of the file";
        return 1;
    }
    if (!HeapHasRoom(length)) {
        CountAnomaly(3);
        // Passing over the pixels leaves the source just behind this record even though it was not
        // added.
        skip(length);
        return 1;
    }
    if (fields.format == kSpriteFormatRaw &&
        length != static_cast<uint32_t>(fields.width) * fields.height) {
        CountAnomaly();
        *why = "a sprite record whose pixels do not fill it";
        skip(length);
        return 1;
    }
    fields.data_size = length;
    // The record is built in the free space at the top, but the top itself does not move yet. If a
    // later step refuses the record, the next one simply overwrites it.
    SpriteRecord* record = new (bank.top) SpriteRecord(fields);
    if (length > 0) read(record->Data(), length);
    // Runs before the record gets a slot, so one whose rows do not add up cannot be found by the
    // drawing functions.
    if (!CheckSpriteData(record->format, record->width, record->height, record->Data(), length)) {
        CountAnomaly();
        *why = "a sprite record whose rows do not add up";
        return 1;
    }
    if (SpriteHeapOp(record, 0) != 0) return 1;
    Heartbeat("AddSprite");
    return 0;
}

void FatalSpriteError(int code) {
    FatalError(code, kSpriteError);
}

uint16_t ReadBankU16(DataStream* stream) {
    uint8_t bytes[2];
    ReadStream(stream, bytes, 2, nullptr);
    return LoadU16(bytes);
}

// A bank whose header is damaged stops the program; the debug log names
// the file first.
[[noreturn]] void FatalBankError(const char* why) {
    DebugLogFile(kBankName, why);
    FatalError(5, kSpriteError);
}

void LoadColourSets(DataStream* stream) {
    ReadBankU16(stream);
    const uint16_t count = ReadBankU16(stream);
    // The count is checked before it decides the size of the allocation below.
    if (count > kMaxColourSets) FatalBankError("more colour sets than a bank holds");
    std::vector<ColourSet>& sets = Bank().colour_sets;
    sets.assign(count, ColourSet{});
    for (ColourSet& set : sets) {
        // The set is read as raw bytes and taken apart by offset, because the bit count at byte 2
        // and the member bitmap at byte 3 need not match the layout of the struct in memory.
        uint8_t bytes[kColourSetBytes];
        ReadStream(stream, bytes, kColourSetBytes, nullptr);
        set.unused = LoadU16(bytes);
        set.bits = bytes[2];
        std::memcpy(set.members, bytes + 3, sizeof set.members);
    }
}

// The remap tables are read and passed over; nothing uses them.
void LoadRemapTables(DataStream* stream) {
    ReadBankU16(stream);
    const uint16_t count = ReadBankU16(stream);
    if (count > kMaxRemapTables) FatalBankError("more remap tables than a bank holds");
    // The contents are dropped, but the stream has to move past each table for the words after
    // them to be read from the right place.
    for (int i = 0; i < count; ++i) {
        std::array<uint8_t, 256> table{};
        ReadStream(stream, table.data(), static_cast<int32_t>(table.size()), nullptr);
        table[255] = 255;
    }
}

// Consumes two words. A second word other than 0 is counted, and loading goes on.
void CheckBankWord(DataStream* stream) {
    ReadBankU16(stream);
    if (ReadBankU16(stream) != 0) CountAnomaly();
}

void SkipBankWord(DataStream* stream) {
    ReadBankU16(stream);
    ReadBankU16(stream);
}

// The visible part of the sprite's Rect r within the clip window of surface:
// its extent (and the memory behind it), narrowed by clip.
bool ClipToSurface(const DrawBuffer& surface, const Rect* clip, int x0, int y0, int x1, int y1,
                   Rect* visible) {
    int wx0 = surface.extent.x0;
    int wy0 = surface.extent.y0;
    // An extent can claim more than the surface has memory for: with an extent of 0..640 and a
    // width of 10, the window ends at column 10.
    int wx1 = std::min<int>(surface.extent.x1, surface.extent.x0 + surface.width);
    int wy1 = std::min<int>(surface.extent.y1, surface.extent.y0 + surface.height);
    if (clip != nullptr) {
        wx0 = std::max<int>(wx0, clip->x0);
        wy0 = std::max<int>(wy0, clip->y0);
        wx1 = std::min<int>(wx1, clip->x1);
        wy1 = std::min<int>(wy1, clip->y1);
    }
    // The sprite's edges are plain ints and may lie outside the 16-bit range. Once narrowed to the
    // window they fit, so the casts below lose nothing.
    const int vx0 = std::max(x0, wx0);
    const int vy0 = std::max(y0, wy0);
    const int vx1 = std::min(x1, wx1);
    const int vy1 = std::min(y1, wy1);
    if (vx0 >= vx1 || vy0 >= vy1) return false;
    *visible = {static_cast<int16_t>(vx0), static_cast<int16_t>(vy0), static_cast<int16_t>(vx1),
                static_cast<int16_t>(vy1)};
    return true;
}

// An id the drawing and query operations refuse: at or above the limit, or
// naming group 0 or index 0.
bool IsRefusedId(SpriteId sprite) {
    return sprite >= kSpriteIdLimit || SpriteGroupOf(sprite) == 0 || SpriteIndexOf(sprite) == 0;
}

// The common part of the drawing once the record is known.
int DrawRecord(int buffer, const SpriteRecord& record, int x, int y, const Rect* clip, int shade) {
    const DrawBuffer* surface = GetDrawBuffer(buffer);
    // The screen is exempt from the null check because it is drawn through PutPixel and not
    // through the surface's pixel pointer.
    if (surface == nullptr || (buffer != kScreenSurface && surface->pixels == nullptr)) {
        CountAnomaly();
        return 1;
    }
    // (x, y) is where the hot spot goes: at x = 100 with hot_x = 8 the left edge is column 92.
    const int x0 = x - record.hot_x;
    const int y0 = y - record.hot_y;
    Rect visible;
    if (!ClipToSurface(*surface, clip, x0, y0, x0 + record.width, y0 + record.height, &visible))
        return 0;
    LastDrawRect = visible;
    // A null table tells the drawing functions to copy pixels without a remap.
    const uint8_t* table = shade == kNoShade ? nullptr : GetShadeTable(shade);
    if (buffer == kScreenSurface) {
        // Sprites are meant for the off-screen surfaces.
        CountAnomaly();
        if (record.format == kSpriteFormatRaw) {
            DrawRawSpriteByPixel(record, x0, y0, table);
        } else if (record.format == kSpriteFormatPacked) {
            DrawPackedSpriteByPixel(record, x0, y0, table);
        } else {
            CountAnomaly();
        }
        return 0;
    }
    if (record.format == kSpriteFormatRaw) {
        DrawRawSprite(*surface, record, x0, y0, visible, table);
    } else if (record.format == kSpriteFormatPacked) {
        DrawPackedSprite(*surface, record, x0, y0, visible, table);
    } else {
        CountAnomaly();
    }
    return 0;
}

}  // namespace

size_t SpriteRecordSize(uint32_t data_size) {
    // Rounds up so that the next record, built right behind this one, is properly aligned. With an
    // alignment of 8, a total of 45 bytes becomes 52 / 8 * 8 = 48. The sum is done in size_t, so a
    // large data_size does not wrap at 32 bits.
    constexpr size_t align = alignof(SpriteRecord);
    return (sizeof(SpriteRecord) + size_t{data_size} + align - 1) / align * align;
}

void SetSpriteHeapSize(size_t size) {
    // Has no effect on an existing heap until the next SpriteHeapInit.
    Bank().requested_size = size;
}

int SpriteHeapInit() {
    BankState& bank = Bank();
    const size_t size = bank.requested_size != 0 ? bank.requested_size : kSpriteHeapSize;
    // A heap of another size is given up and allocated anew, while one of the same size is reused.
    // Either way the sprites in it are gone afterwards, since op -1 below resets the top and the
    // slots.
    if (bank.heap != nullptr && bank.capacity != size) SpriteHeapShutdown();
    if (bank.heap == nullptr) {
        bank.heap = static_cast<uint8_t*>(AllocMem(size, kHeapTag));
        bank.capacity = size;
    }
    SpriteHeapOp(nullptr, -1);
    return 0;
}

void SpriteHeapShutdown() {
    BankState& bank = Bank();
    if (bank.heap != nullptr) {
        // The slots point into the heap, so they are cleared before its memory is released.
        ClearSpriteSlots();
        FreeMem(bank.heap);
    }
    bank.heap = nullptr;
    bank.top = nullptr;
    bank.mark = nullptr;
    bank.capacity = 0;
}

int SpritesInit() {
    SequencesInit();
    SpriteHeapInit();
    // Reading the header ends by emptying the heap, so this has to come after SpriteHeapInit and
    // before anything that adds sprites.
    LoadSpriteBankHeader();
    LoadGroupIndex();
    LoadGr(1, 0);
    Bank().initialised = true;
    return 0;
}

int SpritesShutdown() {
    // Whatever a start that never ran or stopped half-way left behind is
    // released alike.
    SequencesShutdown();
    CloseSpriteIndexes();
    SpriteHeapShutdown();
    BankState& bank = Bank();
    bank.colour_sets.clear();
    bank.colour_sets.shrink_to_fit();
    bank.initialised = false;
    return 0;
}

int LoadSpriteBankHeader() {
    DataStream* stream = OpenStream(kBankName, "rb", kDefaultStreamBuffer, 0);
    if (stream == nullptr) FatalSpriteError(1);
    // The sections have no directory: each helper must consume exactly its own part for the next
    // to start at the right word. The end mark below confirms that they did.
    LoadColourSets(stream);
    LoadRemapTables(stream);
    CheckBankWord(stream);
    SkipBankWord(stream);
    const uint16_t end_mark = ReadBankU16(stream);
    if (end_mark != kBankEndMark) {
        CloseStream(stream);
        FatalBankError("no end mark after the bank's header");
    }
    SpriteHeapOp(nullptr, -1);
    CloseStream(stream);
    return 0;
}

int ColourSetCount() {
    return static_cast<int>(Bank().colour_sets.size());
}

// The pointer is good until the header is loaded again or the sprites are shut down, as both
// change the vector. An index outside the loaded sets gives null.
const ColourSet* GetColourSet(int index) {
    const std::vector<ColourSet>& sets = Bank().colour_sets;
    if (index < 0 || index >= static_cast<int>(sets.size())) return nullptr;
    return &sets[static_cast<size_t>(index)];
}

int AddSprite(DataStream* stream, SpriteId sprite) {
    if (stream == nullptr) {
        CountAnomaly();
        return 1;
    }
    auto remaining = [stream]() -> size_t {
        // A position outside the stream counts as nothing left; the subtraction would otherwise
        // give a negative number that turns huge as a size_t.
        if (stream->position < 0 || stream->position > stream->length) return 0;
        return static_cast<size_t>(stream->length - stream->position);
    };
    auto read = [stream](void* dest, size_t count) {
        ReadStream(stream, dest, static_cast<int32_t>(count), nullptr);
    };
    auto skip = [stream](size_t count) { SeekStream(stream, static_cast<int32_t>(count), 1); };
    // Stays null when the heap is full or missing, so just the records that are damaged themselves
    // reach the debug log.
    const char* why = nullptr;
    const int result = AddSpriteFrom(sprite, read, remaining, skip, &why);
    if (why != nullptr) {
        char text[96];
        std::snprintf(text, sizeof text, "%s (sprite %d of group %d)", why, SpriteIndexOf(sprite),
                      SpriteGroupOf(sprite));
        DebugLogFile(kBankName, text);
    }
    return result;
}

int AddSpriteFromBytes(const uint8_t* bytes, size_t size, SpriteId sprite) {
    // Null bytes count as an empty source, which the header check then refuses before anything is
    // copied.
    ByteSource source{bytes, bytes != nullptr ? size : 0};
    auto remaining = [&source]() { return source.size - source.position; };
    auto read = [&source](void* dest, size_t count) {
        std::memcpy(dest, source.bytes + source.position, count);
        source.position += count;
    };
    auto skip = [&source](size_t count) { source.position += count; };
    // The reason is dropped here, because the log line names the bank file and these bytes need
    // not come from it.
    const char* why = nullptr;
    return AddSpriteFrom(sprite, read, remaining, skip, &why);
}

bool CheckSpriteData(uint16_t format, uint16_t width, uint16_t height, const uint8_t* data,
                     uint32_t length) {
    // The cast makes the product unsigned: 65535 x 65535 = 4294836225 fits 32 unsigned bits but
    // not an int.
    if (format == kSpriteFormatRaw) return length == static_cast<uint32_t>(width) * height;
    if (format != kSpriteFormatPacked) return false;
    // Packed data begins with one 4-byte offset per row, counted from the start of the data. This
    // makes sure that the whole offset table is present before the loop reads it, and dividing the
    // length avoids a multiplication.
    if (length / 4 < height) return false;
    for (uint32_t row = 0; row < height; ++row) {
        const uint32_t offset = LoadU32(data + 4 * row);
        // The window 0..0 is empty, so the row is walked for its structure alone and no pixel is
        // handed out.
        if (!WalkPackedRow(data, length, offset, width, 0, 0, [](int, uint8_t) {})) return false;
    }
    return true;
}

int SpriteHeapOp(SpriteRecord* record, int op) {
    BankState& bank = Bank();
    switch (op) {
        case 0: {
            if (record == nullptr || bank.heap == nullptr) {
                CountAnomaly();
                return 0;
            }
            if (!HeapHasRoom(record->data_size)) {
                CountAnomaly(3);
                return 1;
            }
            // Records are added at the top only: one elsewhere would move the
            // top back over records in use.
            if (reinterpret_cast<uint8_t*>(record) != bank.top) {
                CountAnomaly();
                return 1;
            }
            // The top moves after the slot has been accepted, so a refused id costs no heap space.
            if (SetSpriteSlot(record->id, record) != 0) return 1;
            // A raw record is added all the same; it is just counted.
            if (record->format == kSpriteFormatRaw) CountAnomaly();
            bank.top += SpriteRecordSize(record->data_size);
            return 0;
        }
        case -1:
            // Without a heap this sets the top to null, matching the empty state.
            bank.top = bank.heap;
            ClearSpriteSlots();
            return 0;
        case -3:
            bank.mark = bank.top;
            return 0;
        default:
            CountAnomaly();
            return 0;
    }
}

uint8_t* SpriteHeapStart() {
    return Bank().heap;
}

uint8_t* SpriteHeapTop() {
    return Bank().top;
}

void SetSpriteHeapTop(uint8_t* top) {
    BankState& bank = Bank();
    // A top equal to heap + capacity is allowed and means a full heap. The slots are not touched,
    // so a caller that lowers the top must make sure no slot still points above it. The new top
    // also has to be a record boundary, because the next record is built exactly there.
    if (bank.heap == nullptr || top < bank.heap || top > bank.heap + bank.capacity) {
        CountAnomaly();
        return;
    }
    bank.top = top;
}

size_t SpriteHeapCapacity() {
    return Bank().capacity;
}

size_t SpriteHeapUsed() {
    const BankState& bank = Bank();
    // Both pointers are null without a heap, and their difference is then 0.
    return static_cast<size_t>(bank.top - bank.heap);
}

int GetSpriteInfo(SpriteId sprite, int* width, int* height, int* hot_x, int* hot_y) {
    // The outputs are zeroed before any check, so a caller that ignores the result sees an empty
    // sprite. An index past the group's end returns 0 with these zeros, which DrawSprite
    // recognises by the width.
    if (width != nullptr) *width = 0;
    if (height != nullptr) *height = 0;
    if (hot_x != nullptr) *hot_x = 0;
    if (hot_y != nullptr) *hot_y = 0;
    if (IsRefusedId(sprite)) {
        CountAnomaly();
        return 1;
    }
    const SpriteGroup* group = GetSpriteGroup(SpriteGroupOf(sprite));
    if (group == nullptr || SpriteIndexOf(sprite) > group->count) {
        CountAnomaly();
        return 0;
    }
    // A group not flagged as loaded is counted but not fatal; what decides is whether the slot
    // holds a record.
    if ((group->flags & kGroupLoaded) == 0) CountAnomaly(2);
    const SpriteRecord* record = GetSpriteSlot(sprite);
    if (record == nullptr) {
        // A sprite must have been requested and loaded before it is used.
        CountAnomaly();
        FatalError(1, "");
    }
    if (width != nullptr) *width = record->width;
    if (height != nullptr) *height = record->height;
    if (hot_x != nullptr) *hot_x = record->hot_x;
    if (hot_y != nullptr) *hot_y = record->hot_y;
    return 0;
}

int DrawSprite(int buffer, SpriteId sprite, int x, int y, const Rect* clip, int shade) {
    LastDrawRect = EmptyRect();
    if (sprite == kNoSprite) return 0;
    if (IsRefusedId(sprite)) {
        CountAnomaly();
        return 1;
    }
    int width = 0;
    // Called mainly for its checks: it stops the program when a valid sprite has no record.
    GetSpriteInfo(sprite, &width, nullptr, nullptr, nullptr);
    const SpriteRecord* record = GetSpriteSlot(sprite);
    if (record == nullptr || width == 0) return 0;  // an index past the group's end
    return DrawRecord(buffer, *record, x, y, clip, shade);
}

int DrawSpritePlain(int buffer, SpriteId sprite, int x, int y, const Rect* clip) {
    return DrawSprite(buffer, sprite, x, y, clip, kNoShade);
}

int DrawSpriteRemap(int buffer, SpriteId sprite, int x, int y, int shade, const Rect* clip) {
    // Mind the order of the arguments: shade comes before clip here and after it in DrawSprite.
    return DrawSprite(buffer, sprite, x, y, clip, shade);
}

// The quiet lookup: a refused id or an empty slot gives null, with no anomaly counted and no stop
// of the program. The IfLoaded functions rest on it and return 1 where GetSpriteInfo would end the
// program.
const SpriteRecord* FindSprite(SpriteId sprite) {
    if (IsRefusedId(sprite)) return nullptr;
    return GetSpriteSlot(sprite);
}

int IsSpriteLoaded(SpriteId sprite) {
    return FindSprite(sprite) != nullptr ? 1 : 0;
}

int GetSpriteInfoIfLoaded(SpriteId sprite, int* width, int* height, int* hot_x, int* hot_y) {
    if (width != nullptr) *width = 0;
    if (height != nullptr) *height = 0;
    if (hot_x != nullptr) *hot_x = 0;
    if (hot_y != nullptr) *hot_y = 0;
    const SpriteRecord* record = FindSprite(sprite);
    if (record == nullptr) {
        CountAnomaly();
        return 1;
    }
    if (width != nullptr) *width = record->width;
    if (height != nullptr) *height = record->height;
    if (hot_x != nullptr) *hot_x = record->hot_x;
    if (hot_y != nullptr) *hot_y = record->hot_y;
    return 0;
}

int DrawSpriteIfLoaded(int buffer, SpriteId sprite, int x, int y, const Rect* clip, int shade) {
    LastDrawRect = EmptyRect();
    if (sprite == kNoSprite) return 0;
    const SpriteRecord* record = FindSprite(sprite);
    if (record == nullptr) {
        CountAnomaly();
        return 1;
    }
    return DrawRecord(buffer, *record, x, y, clip, shade);
}

void DrawRawSprite(const DrawBuffer& surface, const SpriteRecord& record, int x0, int y0,
                   const Rect& visible, const uint8_t* table) {
    const int columns = visible.x1 - visible.x0;
    for (int row = visible.y0; row < visible.y1; ++row) {
        // visible lies inside both the sprite and the surface, so the inner loop needs no bounds
        // test. A sprite with its left edge at -3 on a surface starting at 0 is read from its
        // column 3 on.
        const uint8_t* source = record.Data() + static_cast<size_t>(row - y0) * record.width +
                                static_cast<size_t>(visible.x0 - x0);
        uint8_t* dest = surface.pixels +
                        static_cast<ptrdiff_t>(row - surface.extent.y0) * surface.pitch +
                        (visible.x0 - surface.extent.x0);
        for (int i = 0; i < columns; ++i) {
            const uint8_t pixel = source[i];
            // The test for transparency looks at the stored pixel, before the remap. A table that
            // maps a colour to 0 therefore still writes it.
            if (pixel != 0) dest[i] = table != nullptr ? table[pixel] : pixel;
        }
    }
}

void DrawPackedSprite(const DrawBuffer& surface, const SpriteRecord& record, int x0, int y0,
                      const Rect& visible, const uint8_t* table) {
    const uint8_t* data = record.Data();
    // from and to are the visible part in the sprite's own columns, the form in which
    // WalkPackedRow expects its window.
    const int from = visible.x0 - x0;
    const int to = visible.x1 - x0;
    for (int row = visible.y0 - y0; row < visible.y1 - y0; ++row) {
        // dest stands for column 0 of the sprite, even where that lies left of the surface. With
        // the left edge at -3 and a surface starting at 0, the first column written is 3, which is
        // the first byte of the row.
        uint8_t* dest = surface.pixels +
                        static_cast<ptrdiff_t>(row + y0 - surface.extent.y0) * surface.pitch +
                        (x0 - surface.extent.x0);
        const uint32_t offset = LoadU32(data + 4 * static_cast<size_t>(row));
        // Literal pixels are written whatever their value, 0 included; transparency in this format
        // comes from the skipped columns alone.
        const bool whole = WalkPackedRow(data, record.data_size, offset, record.width, from, to,
                                         [dest, table](int column, uint8_t pixel) {
                                             dest[column] = table != nullptr ? table[pixel] : pixel;
                                         });
        // Pixels in front of the damaged place are already drawn by now, and the remaining rows
        // are still tried.
        if (!whole) CountAnomaly();
    }
}

void DrawRawSpriteByPixel(const SpriteRecord& record, int x0, int y0, const uint8_t* table) {
    const uint8_t* data = record.Data();
    for (int row = 0; row < record.height; ++row) {
        for (int column = 0; column < record.width; ++column) {
            const uint8_t pixel = data[static_cast<size_t>(row) * record.width + column];
            if (pixel != 0)
                PutPixel(kScreenSurface, x0 + column, y0 + row,
                         table != nullptr ? table[pixel] : pixel);
        }
    }
}

void DrawPackedSpriteByPixel(const SpriteRecord& record, int x0, int y0, const uint8_t* table) {
    const uint8_t* data = record.Data();
    for (int row = 0; row < record.height; ++row) {
        const uint32_t offset = LoadU32(data + 4 * static_cast<size_t>(row));
        const bool whole = WalkPackedRow(
            data, record.data_size, offset, record.width, 0, record.width,
            [x0, y = y0 + row, table](int column, uint8_t pixel) {
                PutPixel(kScreenSurface, x0 + column, y, table != nullptr ? table[pixel] : pixel);
            });
        if (!whole) CountAnomaly();
    }
}

int TestBitMsb(const uint8_t* bits, int n) {
    if (bits == nullptr || n < 0) {
        CountAnomaly();
        return 0;
    }
    // Bit 0 is the highest bit of the first byte. For n = 10 this takes byte 1 and shifts it right
    // by 5.
    return (bits[n / 8] >> (7 - n % 8)) & 1;
}

int UnpackBits(uint8_t* dest, size_t dest_size, const uint8_t* packed, int length, int set_index) {
    const ColourSet* set = GetColourSet(set_index);
    if (set == nullptr || dest == nullptr || (packed == nullptr && length > 0)) {
        CountAnomaly();
        return 0;
    }
    const int bits = set->bits;
    // More than 8 bits could form a code beyond the 256 entries of the table below.
    if (bits == 0 || bits > 8 || length < 0) {
        CountAnomaly();
        FatalSpriteError(1);
    }
    std::array<uint8_t, 256> table;
    table.fill(255);
    size_t present = 0;
    // Gives code k the k-th member colour in ascending order. With members 5 and 9, code 0 becomes
    // 5, code 1 becomes 9 and any higher code 255. A member 255 is entered as 239, so 255 in the
    // table marks a code without a colour.
    for (int c = 0; c < 256; ++c) {
        if (TestBitMsb(set->members, c) != 0)
            table[present++] = c == 255 ? 239 : static_cast<uint8_t>(c);
    }
    const uint32_t mask = (1u << bits) - 1;
    uint32_t accumulator = 0;
    int held = 0;
    int next = 0;
    size_t written = 0;
    // Runs on until no bits are held, feeding zero bytes once the input is used up. With 3 bits
    // and one packed byte it takes two zero bytes more and writes 24 / 3 = 8 pixels, if dest has
    // room for them.
    while (next < length || held > 0) {
        if (held < bits) {
            // Fewer than 8 bits are held at this point, so one more byte is enough for the next
            // code and the total of at most 15 fits the 16 bits kept.
            accumulator = (accumulator << 8) & 0xFFFFu;
            held += 8;
            if (next < length) accumulator |= packed[next++];
        }
        held -= bits;
        // A full destination ends the unpacking with an anomaly, and the count returned covers the
        // pixels that did fit.
        if (written >= dest_size) {
            CountAnomaly();
            break;
        }
        dest[written++] = table[(accumulator >> held) & mask];
    }
    return static_cast<int>(written);
}

}  // namespace vantor
