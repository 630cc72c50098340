/*
 * Exercises the sprite bank end to end with records built in memory instead of read from the bank
 * file. Small builders produce the bytes of raw and packed records, and an independent decoder
 * turns the same bytes back into an expected image, so what the blitters draw is compared with a
 * second reading of the format. The fixture points three draw surfaces at known pixels, then sets
 * up the heap, the group index and the slots of groups 1 and 2 in that order, since a sprite can
 * be added only where its group has slots. The anomaly counter and LastDrawRect are globals, so
 * tests read the counter beforehand and compare the difference, and look at LastDrawRect right
 * after the draw it belongs to.
 */
#include "base/sprite_bank.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "base/drawing.hpp"
#include "base/guard.hpp"
#include "base/shading.hpp"
#include "base/sprite_groups.hpp"
#include "platform/video.hpp"

namespace vantor {
namespace {

using Bytes = std::vector<uint8_t>;

// Appends v with the low byte first, as the bank stores it: 0x1234 becomes 0x34, 0x12.
void PutU16(Bytes* out, uint16_t v) {
    out->push_back(static_cast<uint8_t>(v));
    out->push_back(static_cast<uint8_t>(v >> 8));
}
void PutU32(Bytes* out, uint32_t v) {
    // Byte i of the output is bits 8*i to 8*i+7 of v, so the low byte goes out first here too.
    for (int i = 0; i < 4; ++i)
        out->push_back(static_cast<uint8_t>(v >> (8 * i)));
}

// One sprite record as it lies in the bank.
Bytes Record(int width, int height, int hot_x, int hot_y, int format, const Bytes& data,
             uint32_t length) {
    // The length field comes from its own parameter and not from data.size(), so a test can build
    // a record that claims more than it holds, such as length 40 over 4 bytes.
    Bytes out;
    PutU16(&out, static_cast<uint16_t>(width));
    PutU16(&out, static_cast<uint16_t>(height));
    // A negative hot spot wraps to its two's complement pattern, so -1 is stored as 0xFFFF and
    // reads back as -1 through the s16 field.
    PutU16(&out, static_cast<uint16_t>(hot_x));
    PutU16(&out, static_cast<uint16_t>(hot_y));
    PutU16(&out, 0);
    PutU16(&out, static_cast<uint16_t>(format));
    PutU32(&out, length);
    out.insert(out.end(), data.begin(), data.end());
    return out;
}
Bytes RawRecord(int width, int height, int hot_x, int hot_y, const Bytes& pixels) {
    // The length is taken from the pixels, not from width x height; the caller has to pass width x
    // height bytes for a sound record.
    return Record(width, height, hot_x, hot_y, 1, pixels, static_cast<uint32_t>(pixels.size()));
}
// Packed data from rows of control bytes: the offset table, then the rows.
Bytes PackedData(const std::vector<Bytes>& rows) {
    Bytes out;
    // Offsets count from the start of the data, so the first row begins right behind the table of
    // 4 bytes per row. The four rows of Packed12 take 11, 13, 1 and 13 bytes, which gives offsets
    // 16, 27, 40 and 41.
    uint32_t offset = static_cast<uint32_t>(4 * rows.size());
    for (const Bytes& row : rows) {
        PutU32(&out, offset);
        offset += static_cast<uint32_t>(row.size());
    }
    for (const Bytes& row : rows)
        out.insert(out.end(), row.begin(), row.end());
    return out;
}
Bytes PackedRecord(int width, int hot_x, int hot_y, const std::vector<Bytes>& rows) {
    // The height is the number of rows, while the width is taken on trust: the runs of each row
    // must add up to it or AddSprite refuses the record.
    const Bytes data = PackedData(rows);
    return Record(width, static_cast<int>(rows.size()), hot_x, hot_y, 2, data,
                  static_cast<uint32_t>(data.size()));
}

// The sprite's pixels as the bank defines them: -1 where transparent.
std::vector<int> Decode(const Bytes& record) {
    // Reads the fields straight from the record's bytes without bounds checks, so it may be used
    // only on records known to be sound.
    const int width = record[0] | record[1] << 8;
    const int height = record[2] | record[3] << 8;
    const int format = record[10];
    const uint8_t* data = record.data() + 16;
    // Transparent needs a value outside 0..255, because a literal 0 in a packed row is a visible
    // pixel and must stay distinct from a skipped one.
    std::vector<int> image(static_cast<size_t>(width * height), -1);
    for (int y = 0; y < height; ++y) {
        if (format == 1) {
            for (int x = 0; x < width; ++x) {
                const int p = data[y * width + x];
                image[static_cast<size_t>(y * width + x)] = p == 0 ? -1 : p;
            }
            continue;
        }
        // Takes the low three bytes of the row's offset, which is enough for data shorter than 16
        // MB.
        size_t pos = data[4 * y] | data[4 * y + 1] << 8 | data[4 * y + 2] << 16;
        int x = 0;
        // A row has no end mark; it is over when its runs have covered width pixels. A control
        // byte of 0 moves on by one byte and covers nothing.
        while (x < width) {
            const int c = data[pos++];
            if (c & 0x80) {
                for (int i = 0; i < (c & 0x7F); ++i)
                    image[static_cast<size_t>(y * width + x++)] = data[pos++];
            } else {
                x += c;
            }
        }
    }
    return image;
}

// GROUP.IFO's bytes for groups 1.. with the given sprite counts.
Bytes GroupIndex(const std::vector<int>& counts) {
    Bytes out;
    // The table has kSpriteGroups + 2 entries of 4 bytes, numbered from 0, and the groups' own
    // entries follow it, so group 1 starts at this offset.
    uint32_t offset = 4 * (kSpriteGroups + 2);
    PutU32(&out, 0);
    // Entry g holds where group g starts, and the one extra entry marks the end of the last group.
    // With counts {4, 3} group 2 starts 16 bytes after group 1, and from group 3 on all offsets
    // are equal, which makes those groups empty.
    for (int g = 1; g <= kSpriteGroups + 1; ++g) {
        PutU32(&out, offset);
        if (g <= static_cast<int>(counts.size())) offset += 4 * counts[static_cast<size_t>(g - 1)];
    }
    for (int count : counts) {
        // Each sprite gets a zero entry, which is only there to give the group its count.
        for (int i = 0; i < count; ++i)
            PutU32(&out, 0);
    }
    return out;
}

// Not 0, so that a drawn literal 0 can be told from a pixel that was left alone.
constexpr uint8_t kBackground = 7;
// Surface 3 stands for a small area away from the origin, like the
// pointer's surfaces.
constexpr Rect kSmallExtent{100, 50, 124, 66};

// Owns the pixels of surfaces 2 and 3 and swaps them in for the length of one test. After SetUp
// the heap is empty, group 1 has slots for four sprites and group 2 for three; the other groups
// have none.
class SpriteBankTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // The draw buffers are globals shared with other tests, so they are copied here and put
        // back in TearDown; otherwise they would go on pointing into vectors that die with the
        // fixture.
        saved_screen_ = *GetDrawBuffer(kScreenSurface);
        saved_compose_ = *GetDrawBuffer(kComposeSurface);
        saved_small_ = *GetDrawBuffer(kCursorSaveSurface);
        compose_.assign(kScreenWidth * kScreenHeight, kBackground);
        // 24 x 16 is the size of kSmallExtent: 124 - 100 by 66 - 50.
        small_.assign(24 * 16, kBackground);
        *GetDrawBuffer(kScreenSurface) = DrawBuffer{platform::FrameBuffer(),
                                                    {0, 0, kScreenWidth, kScreenHeight},
                                                    kScreenHeight,
                                                    kScreenWidth,
                                                    platform::kFramePitch};
        *GetDrawBuffer(kComposeSurface) = DrawBuffer{compose_.data(),
                                                     {0, 0, kScreenWidth, kScreenHeight},
                                                     kScreenHeight,
                                                     kScreenWidth,
                                                     kScreenWidth};
        *GetDrawBuffer(kCursorSaveSurface) = DrawBuffer{small_.data(), kSmallExtent, 16, 24, 24};
        SequencesShutdown();
        SpriteHeapInit();
        const Bytes index = GroupIndex({4, 3});
        // The index must be in place before LoadGr, which makes the group's slots from it; without
        // slots AddSpriteFromBytes refuses the sprite.
        ASSERT_EQ(LoadGroupIndexFromBytes(index.data(), index.size()), 0);
        ASSERT_EQ(LoadGr(1, 1), 0);
        ASSERT_EQ(LoadGr(2, 1), 0);
    }
    void TearDown() override {
        SpritesShutdown();
        // Brings back the default size for the next heap, since HeapRoomUsesTheRealRecordSize sets
        // a tiny one.
        SetSpriteHeapSize(0);
        *GetDrawBuffer(kScreenSurface) = saved_screen_;
        *GetDrawBuffer(kComposeSurface) = saved_compose_;
        *GetDrawBuffer(kCursorSaveSurface) = saved_small_;
    }

    int Add(const Bytes& record, SpriteId sprite) {
        return AddSpriteFromBytes(record.data(), record.size(), sprite);
    }
    uint8_t Compose(int x, int y) const { return compose_[static_cast<size_t>(y * 640 + x)]; }

    // Every pixel of surface 2 is what drawing record with its top-left
    // corner at (x0, y0), seen through window, gives over the background.
    void ExpectComposed(const Bytes& record, int x0, int y0, const Rect& window,
                        const uint8_t* table = nullptr) {
        const int width = record[0] | record[1] << 8;
        const int height = record[2] | record[3] << 8;
        // The expected picture comes from the record's bytes, not from the heap, so a mistake in
        // loading shows up as well as one in drawing.
        const std::vector<int> image = Decode(record);
        int wrong = 0;
        // The whole surface is compared, not just the sprite's Rect, so a stray write anywhere is
        // found. An empty window therefore states that nothing at all was drawn.
        for (int y = 0; y < kScreenHeight; ++y) {
            for (int x = 0; x < kScreenWidth; ++x) {
                int expected = kBackground;
                const int sx = x - x0;
                const int sy = y - y0;
                if (sx >= 0 && sy >= 0 && sx < width && sy < height && x >= window.x0 &&
                    x < window.x1 && y >= window.y0 && y < window.y1) {
                    const int p = image[static_cast<size_t>(sy * width + sx)];
                    // A visible 0 goes through the table like any other pixel; -1 leaves the
                    // background.
                    if (p >= 0) expected = table != nullptr ? table[p] : p;
                }
                // The count goes up for each mismatch, but only the first four are printed, so a
                // badly placed sprite does not flood the log with thousands of lines.
                if (Compose(x, y) != expected && ++wrong < 5)
                    ADD_FAILURE() << "pixel " << x << "," << y << " is " << int{Compose(x, y)}
                                  << ", expected " << expected;
            }
        }
        EXPECT_EQ(wrong, 0);
    }

    std::vector<uint8_t> compose_;
    std::vector<uint8_t> small_;
    DrawBuffer saved_screen_;
    DrawBuffer saved_compose_;
    DrawBuffer saved_small_;
};

// A 10 x 10 unpacked sprite with a pattern and transparent holes.
Bytes TenByTen(int hot_x, int hot_y) {
    Bytes pixels(100);
    // Pixel i is 0 where i is a multiple of 7 and 100 + i elsewhere, at most 199, so a value tells
    // which pixel it came from: 101 is column 1 of row 0.
    for (int i = 0; i < 100; ++i)
        pixels[static_cast<size_t>(i)] = i % 7 == 0 ? 0 : static_cast<uint8_t>(100 + i);
    return RawRecord(10, 10, hot_x, hot_y, pixels);
}

// A 12 x 4 packed sprite: skip runs, literal runs and literal zeros.
Bytes Packed12() {
    // Each row adds up to 12: 3 + 4 + 5, then 12 literals, then 12 skipped, then 2 + 2 + 0 + 1 + 3
    // + 4. The 0x00 in the last row is a skip of no pixels, which a reader must step over without
    // ending the row.
    return PackedRecord(12, 0, 0,
                        {{0x83, 1, 2, 3, 0x04, 0x85, 4, 5, 0, 6, 7},
                         {0x8C, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21},
                         {0x0C},
                         {0x02, 0x82, 30, 31, 0x00, 0x81, 32, 0x03, 0x84, 33, 34, 35, 36}});
}

TEST_F(SpriteBankTest, HotSpotPlacesTheSpriteAndSetsLastDrawRect) {
    const Bytes record = TenByTen(5, 9);
    ASSERT_EQ(Add(record, MakeSpriteId(1, 1)), 0);
    ASSERT_EQ(DrawSpritePlain(kComposeSurface, MakeSpriteId(1, 1), 100, 100, nullptr), 0);
    // The hot spot is subtracted from the position: 100 - 5 = 95 and 100 - 9 = 91. The right and
    // bottom edges are exclusive, so ten pixels end at 105 and 101.
    EXPECT_EQ(LastDrawRect, (Rect{95, 91, 105, 101}));
    ExpectComposed(record, 95, 91, {0, 0, 640, 480});

    int width = 0, height = 0, hot_x = 0, hot_y = 0;
    EXPECT_EQ(GetSpriteInfo(MakeSpriteId(1, 1), &width, &height, &hot_x, &hot_y), 0);
    EXPECT_EQ(width, 10);
    EXPECT_EQ(height, 10);
    EXPECT_EQ(hot_x, 5);
    EXPECT_EQ(hot_y, 9);
    EXPECT_EQ(GetSpriteInfo(MakeSpriteId(1, 1), nullptr, nullptr, nullptr, nullptr), 0);
}

TEST_F(SpriteBankTest, CutAtTheLeftEdgeOfTheSurface) {
    ASSERT_EQ(Add(TenByTen(5, 9), MakeSpriteId(1, 1)), 0);
    DrawSpritePlain(kComposeSurface, MakeSpriteId(1, 1), 2, 100, nullptr);
    // The sprite starts at 2 - 5 = -3, so its first three columns are cut and the covered part
    // ends at -3 + 10 = 7.
    EXPECT_EQ(LastDrawRect, (Rect{0, 91, 7, 101}));
    ExpectComposed(TenByTen(5, 9), -3, 91, {0, 0, 640, 480});
}

// Both formats, clipped at every edge of the surface and of a clip Rect.
TEST_F(SpriteBankTest, ClipsAtEveryEdge) {
    struct Case {
        int x, y;
        bool with_clip;
        Rect clip;
        Rect expected;
    };
    const Rect clip{200, 150, 260, 190};
    // Both sprites are 12 x 4 with the hot spot at their corner, so x, y is the top left and one
    // expected Rect serves both formats. At -4 the sprite covers -4..7, of which 0..7 is left,
    // written {0, ..., 8, ...}.
    const Case cases[] = {
        {-4, 200, false, {}, {0, 200, 8, 204}},                        // left edge
        {634, 200, false, {}, {634, 200, 640, 204}},                   // right edge
        {300, -2, false, {}, {300, 0, 312, 2}},                        // top edge
        {300, 478, false, {}, {300, 478, 312, 480}},                   // bottom edge
        {-5, -3, false, {}, {0, 0, 7, 1}},                             // top-left corner
        {635, 477, false, {}, {635, 477, 640, 480}},                   // bottom-right corner
        {195, 170, true, clip, {200, 170, 207, 174}},                  // clip's left edge
        {255, 170, true, clip, {255, 170, 260, 174}},                  // clip's right edge
        {220, 148, true, clip, {220, 150, 232, 152}},                  // clip's top edge
        {220, 188, true, clip, {220, 188, 232, 190}},                  // clip's bottom edge
        {225, 160, true, clip, {225, 160, 237, 164}},                  // inside the clip
        {196, 148, true, {200, 150, 203, 151}, {200, 150, 203, 151}},  // clip inside the sprite
    };
    for (const Bytes& record : {Packed12(), [] {
                                    Bytes pixels(48);
                                    for (int i = 0; i < 48; ++i)
                                        pixels[static_cast<size_t>(i)] =
                                            i % 5 == 0 ? 0 : static_cast<uint8_t>(i);
                                    return RawRecord(12, 4, 0, 0, pixels);
                                }()}) {
        ASSERT_EQ(Add(record, MakeSpriteId(1, 2)), 0);
        for (const Case& c : cases) {
            SCOPED_TRACE(::testing::Message()
                         << "format " << int{record[10]} << " at " << c.x << "," << c.y);
            // Each case needs a clean surface, because ExpectComposed would report what the
            // previous case drew.
            compose_.assign(compose_.size(), kBackground);
            const Rect* clip_arg = c.with_clip ? &c.clip : nullptr;
            EXPECT_EQ(DrawSpritePlain(kComposeSurface, MakeSpriteId(1, 2), c.x, c.y, clip_arg), 0);
            EXPECT_EQ(LastDrawRect, c.expected);
            ExpectComposed(record, c.x, c.y, c.with_clip ? c.clip : Rect{0, 0, 640, 480});
        }
        // Wholly outside: nothing drawn, no anomaly.
        compose_.assign(compose_.size(), kBackground);
        const uint32_t before = AnomalyCount;
        // Each point puts the sprite just past an edge, where it touches without overlapping: at x
        // = -12 its exclusive right edge is exactly 0.
        for (const Point p : {Point{-12, 10}, Point{640, 10}, Point{10, -4}, Point{10, 480}}) {
            EXPECT_EQ(DrawSpritePlain(kComposeSurface, MakeSpriteId(1, 2), p.x, p.y, nullptr), 0);
            EXPECT_TRUE(IsRectEmpty(LastDrawRect));
        }
        EXPECT_EQ(DrawSpritePlain(kComposeSurface, MakeSpriteId(1, 2), 10, 10, &clip), 0);
        EXPECT_TRUE(IsRectEmpty(LastDrawRect));
        EXPECT_EQ(AnomalyCount, before);
        ExpectComposed(record, 0, 0, {0, 0, 0, 0});
        // The next record goes to a fresh heap.
        SpriteHeapOp(nullptr, -1);
    }
}

TEST_F(SpriteBankTest, PackedRunsCutOnTheLeftDrawOnlyTheirVisiblePart) {
    ASSERT_EQ(Add(Packed12(), MakeSpriteId(2, 1)), 0);
    // The cut at column 4 falls between runs in no convenient way: it lies in row 0's skip
    // (columns 3..6) and in the middle of row 1's single literal run.
    const Rect clip{104, 0, 640, 480};
    DrawSpritePlain(kComposeSurface, MakeSpriteId(2, 1), 100, 20, &clip);
    // Row 0: literal 1 2 3 at 100..102 is cut away; skip 4; literal 4 5 0 6 7
    // at 107..111 is drawn whole, its 0 included.
    for (int x = 100; x < 107; ++x)
        EXPECT_EQ(Compose(x, 20), kBackground) << x;
    EXPECT_EQ(Compose(107, 20), 4);
    EXPECT_EQ(Compose(109, 20), 0);
    EXPECT_EQ(Compose(111, 20), 7);
    // Row 1 is one literal run: only columns 4.. are drawn.
    EXPECT_EQ(Compose(103, 21), kBackground);
    // The four cut literals must still be stepped over in the data: the run starts with 10, so
    // column 4 holds 14 and not 10.
    EXPECT_EQ(Compose(104, 21), 14);
    // Row 2 is all skip.
    for (int x = 100; x < 112; ++x)
        EXPECT_EQ(Compose(x, 22), kBackground);
    ExpectComposed(Packed12(), 100, 20, clip);
}

TEST_F(SpriteBankTest, ShadeRemapsVisiblePixelsOnly) {
    ASSERT_EQ(Add(TenByTen(0, 0), MakeSpriteId(1, 1)), 0);
    ASSERT_EQ(Add(Packed12(), MakeSpriteId(1, 2)), 0);
    // The same table is handed to ExpectComposed, so the test checks that pixels go through it,
    // not what the table holds.
    const uint8_t* table = GetShadeTable(32);
    DrawSpriteRemap(kComposeSurface, MakeSpriteId(1, 1), 10, 10, 32, nullptr);
    ExpectComposed(TenByTen(0, 0), 10, 10, {0, 0, 640, 480}, table);
    EXPECT_EQ(Compose(10, 10), kBackground);  // an unpacked 0 stays transparent
    compose_.assign(compose_.size(), kBackground);
    DrawSpriteRemap(kComposeSurface, MakeSpriteId(1, 2), 300, 10, 32, nullptr);
    ExpectComposed(Packed12(), 300, 10, {0, 0, 640, 480}, table);
    // Column 9 is 3 literals, 4 skipped and two more literals in, which is the 0 of row 0.
    EXPECT_EQ(Compose(309, 10), table[0]);  // a packed literal 0 becomes table[0]
    // Shade 64 draws the pixels as they are.
    compose_.assign(compose_.size(), kBackground);
    DrawSprite(kComposeSurface, MakeSpriteId(1, 2), 300, 10, nullptr, kNoShade);
    ExpectComposed(Packed12(), 300, 10, {0, 0, 640, 480});
}

TEST_F(SpriteBankTest, SurfaceAwayFromTheOriginReceivesTheSpriteInPlace) {
    ASSERT_EQ(Add(Packed12(), MakeSpriteId(1, 1)), 0);
    // The sprite's Rect {95, 48, 107, 52} meets the extent {100, 50, 124, 66}.
    DrawSpritePlain(kCursorSaveSurface, MakeSpriteId(1, 1), 95, 48, nullptr);
    EXPECT_EQ(LastDrawRect, (Rect{100, 50, 107, 52}));
    const std::vector<int> image = Decode(Packed12());
    for (int y = 0; y < 16; ++y) {
        for (int x = 0; x < 24; ++x) {
            // Turns a place in the small buffer into one in the sprite. The buffer's first pixel
            // shows column 5 of row 2, so sx and sy cannot be negative and only the upper bounds
            // are tested. Row 3 ends in literals 33..36 at columns 8..11, which land at x = 3..6
            // of buffer row 1.
            const int sx = x + 100 - 95;
            const int sy = y + 50 - 48;
            int expected = kBackground;
            if (sx < 12 && sy < 4 && image[static_cast<size_t>(sy * 12 + sx)] >= 0)
                expected = image[static_cast<size_t>(sy * 12 + sx)];
            EXPECT_EQ(small_[static_cast<size_t>(y * 24 + x)], expected) << x << "," << y;
        }
    }
}

TEST_F(SpriteBankTest, ScreenSurfaceIsDrawnPixelByPixelWithAnAnomaly) {
    ASSERT_EQ(Add(TenByTen(0, 0), MakeSpriteId(1, 1)), 0);
    ASSERT_EQ(Add(Packed12(), MakeSpriteId(1, 2)), 0);
    uint8_t* frame = platform::FrameBuffer();
    std::fill(frame, frame + 640 * 480, kBackground);
    const uint32_t anomalies = AnomalyCount;
    const uint32_t rejected = RejectedPixelWrites;
    EXPECT_EQ(DrawSpritePlain(kScreenSurface, MakeSpriteId(1, 1), 635, 0, nullptr), 0);
    // The draw succeeds all the same; drawing to the screen surface adds exactly one anomaly for
    // this call, however many pixels it touches.
    EXPECT_EQ(AnomalyCount, anomalies + 1);
    // The Rect is clipped to the screen even though the blitter tries every visible pixel of the
    // sprite, including those of columns 5 to 9.
    EXPECT_EQ(LastDrawRect, (Rect{635, 0, 640, 10}));
    // The pixels past the right edge were refused, one by one.
    EXPECT_GT(RejectedPixelWrites, rejected);
    EXPECT_EQ(frame[636], 101);
    EXPECT_EQ(frame[635], kBackground);  // pixel 0 is transparent
    DrawSpritePlain(kScreenSurface, MakeSpriteId(1, 2), 20, 20, nullptr);
    EXPECT_EQ(frame[20 * 640 + 22], 3);
    EXPECT_EQ(frame[20 * 640 + 29], 0);  // a packed literal 0 is drawn
    EXPECT_EQ(frame[20 * 640 + 24], kBackground);
}

TEST_F(SpriteBankTest, RefusedIdsAndMissingSprites) {
    ASSERT_EQ(Add(TenByTen(0, 0), MakeSpriteId(1, 1)), 0);
    uint32_t before = AnomalyCount;
    // Id 0 means no sprite and is a legal request to draw nothing, unlike the ids below, which
    // count anomalies.
    EXPECT_EQ(DrawSpritePlain(kComposeSurface, kNoSprite, 10, 10, nullptr), 0);
    EXPECT_EQ(AnomalyCount, before);
    struct Refused {
        SpriteId id;
        int result;
    };
    // The result separates two kinds of bad id. An id at or over the limit, group 0 or index 0 is
    // refused with 1. An index above its group's count gives 0: group 1 has four sprites, so 9 is
    // too high, and group 3 has none, so even 1 is.
    for (const Refused r : {Refused{kSpriteIdLimit, 1}, Refused{0xFFFFFFFFu, 1},
                            Refused{MakeSpriteId(0, 5), 1}, Refused{MakeSpriteId(1, 0), 1},
                            Refused{MakeSpriteId(1, 9), 0}, Refused{MakeSpriteId(3, 1), 0}}) {
        SCOPED_TRACE(r.id);
        before = AnomalyCount;
        EXPECT_EQ(DrawSpritePlain(kComposeSurface, r.id, 10, 10, nullptr), r.result);
        EXPECT_GT(AnomalyCount, before);
        EXPECT_TRUE(IsRectEmpty(LastDrawRect));
        // Starts at -1 so that a 0 afterwards proves the call wrote the output.
        int width = -1;
        EXPECT_EQ(GetSpriteInfo(r.id, &width, nullptr, nullptr, nullptr), r.result);
        EXPECT_EQ(width, 0);
    }
    ExpectComposed(TenByTen(0, 0), 0, 0, {0, 0, 0, 0});

    // Sprites named by data that are not in memory draw nothing.
    EXPECT_EQ(IsSpriteLoaded(MakeSpriteId(1, 1)), 1);
    // This id is valid and has a slot, but no sprite was added to it; the plain drawing calls
    // would end the program here, while the IfLoaded forms report 1.
    EXPECT_EQ(IsSpriteLoaded(MakeSpriteId(1, 2)), 0);
    EXPECT_EQ(IsSpriteLoaded(MakeSpriteId(0, 1)), 0);
    before = AnomalyCount;
    EXPECT_EQ(DrawSpriteIfLoaded(kComposeSurface, MakeSpriteId(1, 2), 10, 10, nullptr, 64), 1);
    EXPECT_EQ(AnomalyCount, before + 1);
    EXPECT_TRUE(IsRectEmpty(LastDrawRect));
    int width = -1;
    EXPECT_EQ(GetSpriteInfoIfLoaded(MakeSpriteId(1, 2), &width, nullptr, nullptr, nullptr), 1);
    EXPECT_EQ(width, 0);
    EXPECT_EQ(DrawSpriteIfLoaded(kComposeSurface, MakeSpriteId(1, 1), 10, 10, nullptr, 64), 0);
    EXPECT_EQ(LastDrawRect, (Rect{10, 10, 20, 20}));
}

TEST_F(SpriteBankTest, DrawingASpriteNotInMemoryIsFatal) {
    // The threadsafe style starts the test program afresh for each death test instead of going on
    // in a forked copy, so SetUp runs again in the child.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The index is within group 1's count of four, so the id passes the checks and the call gets
    // as far as finding the slot empty.
    EXPECT_EXIT(DrawSpritePlain(kComposeSurface, MakeSpriteId(1, 3), 10, 10, nullptr),
                ::testing::ExitedWithCode(1), "");
    EXPECT_EXIT(GetSpriteInfo(MakeSpriteId(2, 1), nullptr, nullptr, nullptr, nullptr),
                ::testing::ExitedWithCode(1), "");
}

// Records are checked when they are read: nothing unsound reaches the heap.
TEST_F(SpriteBankTest, UnsoundRecordsAreRefused) {
    // Two rows of width 3: three literals, then one skipped and two literals. The table takes 8
    // bytes and each row 4, so the offsets are 8 and 12 and the data is 16 bytes long.
    const Bytes good = PackedData({{0x83, 1, 2, 3}, {0x01, 0x82, 4, 5}});
    struct Case {
        const char* what;
        Bytes record;
        bool accepted;
    };
    const uint32_t n = static_cast<uint32_t>(good.size());
    Bytes backward_offset = good;
    backward_offset[4] = 200;  // row 1's offset past the data
    // The packed cases reuse the sound data with one thing changed. Width 4 leaves its runs of 3
    // too short and width 2 makes them too long. In the row that never ends, the zero skips cover
    // nothing, so the check has to stop at the end of the data.
    const Case cases[] = {
        {"raw, exact", Record(2, 2, 0, 0, 1, {1, 2, 3, 4}, 4), true},
        {"raw, empty", Record(0, 0, 0, 0, 1, {}, 0), true},
        {"raw, short", Record(2, 2, 0, 0, 1, {1, 2, 3}, 3), false},
        {"raw, long", Record(2, 2, 0, 0, 1, {1, 2, 3, 4, 5}, 5), false},
        {"packed, sound", Record(3, 2, 0, 0, 2, good, n), true},
        {"packed, row offset outside", Record(3, 2, 0, 0, 2, backward_offset, n), false},
        {"packed, offsets cut", Record(3, 2, 0, 0, 2, {8, 0, 0, 0}, 4), false},
        {"packed, runs short", Record(4, 2, 0, 0, 2, good, n), false},
        {"packed, runs long", Record(2, 2, 0, 0, 2, good, n), false},
        {"packed, literal past the data", Record(3, 1, 0, 0, 2, {4, 0, 0, 0, 0x83, 1}, 6), false},
        {"packed, row never ends", Record(3, 1, 0, 0, 2, {4, 0, 0, 0, 0, 0, 0}, 7), false},
        {"format 0", Record(2, 2, 0, 0, 0, {1, 2, 3, 4}, 4), false},
        {"format 3", Record(2, 2, 0, 0, 3, {1, 2, 3, 4}, 4), false},
        {"data length past the bytes", Record(2, 2, 0, 0, 1, {1, 2, 3, 4}, 40), false},
        {"header cut", Bytes{1, 0, 1, 0, 0, 0}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Emptying the heap also frees the slot; otherwise a second accepted record under the same
        // id would be refused as a duplicate.
        SpriteHeapOp(nullptr, -1);
        const uint32_t before = AnomalyCount;
        // The size is tested first because the cut header has just 6 bytes and no format field at
        // index 10.
        const int raw = c.record.size() > 10 && c.record[10] == 1 ? 1 : 0;
        EXPECT_EQ(Add(c.record, MakeSpriteId(1, 1)), c.accepted ? 0 : 1);
        EXPECT_EQ(IsSpriteLoaded(MakeSpriteId(1, 1)), c.accepted ? 1 : 0);
        if (c.accepted) {
            // An unpacked record counts one anomaly when registered.
            EXPECT_EQ(AnomalyCount, before + raw);
            // This holds for the 0 x 0 sprite too, since the record's fields take room even
            // without pixel data.
            EXPECT_GT(SpriteHeapUsed(), 0u);
        } else {
            EXPECT_GT(AnomalyCount, before);
            EXPECT_EQ(SpriteHeapUsed(), 0u);
        }
    }
}

// The room test counts the whole record, not width x height.
TEST_F(SpriteBankTest, HeapRoomUsesTheRealRecordSize) {
    // The heap is allocated once, so it has to be freed before a new size can take effect. The
    // index and the slots are then set up again.
    SpritesShutdown();
    // A packed 2 x 1 sprite whose data is 60 bytes long: one literal run and
    // a long tail the row never reaches.
    Bytes data = {4, 0, 0, 0, 0x82, 9, 9};
    data.resize(60, 0xEE);
    const Bytes big = Record(2, 1, 0, 0, 2, data, 60);
    const Bytes small = Record(2, 1, 0, 0, 2, {4, 0, 0, 0, 0x82, 9, 9}, 7);
    // One byte too small for both records. Counting width x height would reckon 2 bytes of pixels
    // for each sprite, against the 60 and 7 they really carry, and let the second one in.
    SetSpriteHeapSize(SpriteRecordSize(60) + SpriteRecordSize(7) - 1);
    SpriteHeapInit();
    const Bytes index = GroupIndex({4});
    LoadGroupIndexFromBytes(index.data(), index.size());
    LoadGr(1, 1);
    ASSERT_EQ(Add(big, MakeSpriteId(1, 1)), 0);
    EXPECT_EQ(SpriteHeapUsed(), SpriteRecordSize(60));
    uint32_t before = AnomalyCount;
    EXPECT_EQ(Add(small, MakeSpriteId(1, 2)), 1);
    // A record that finds no room adds three anomalies in all, and the heap top stays where it
    // was.
    EXPECT_EQ(AnomalyCount, before + 3);
    EXPECT_EQ(SpriteHeapUsed(), SpriteRecordSize(60));
    // Emptied, both fit one after the other when there is room for both.
    SpritesShutdown();
    SetSpriteHeapSize(SpriteRecordSize(60) + SpriteRecordSize(7));
    SpriteHeapInit();
    LoadGroupIndexFromBytes(index.data(), index.size());
    LoadGr(1, 1);
    EXPECT_EQ(Add(big, MakeSpriteId(1, 1)), 0);
    EXPECT_EQ(Add(small, MakeSpriteId(1, 2)), 0);
    // The second record ends exactly at the heap's end, which still counts as fitting.
    EXPECT_EQ(SpriteHeapUsed(), SpriteHeapCapacity());
    before = AnomalyCount;
    // On a full heap even a sprite without pixels is refused, as its fields need space.
    EXPECT_EQ(Add(Record(0, 0, 0, 0, 2, {}, 0), MakeSpriteId(1, 3)), 1);
    EXPECT_EQ(AnomalyCount, before + 3);
}

TEST_F(SpriteBankTest, HeapOperations) {
    ASSERT_EQ(Add(Packed12(), MakeSpriteId(1, 1)), 0);
    const size_t used = SpriteHeapUsed();
    // The 16 bytes of the bank's fixed part are taken off, because SpriteRecordSize wants the
    // pixel data alone (54 bytes here) and adds the heap record's own fields and padding.
    EXPECT_EQ(used, SpriteRecordSize(static_cast<uint32_t>(Packed12().size() - 16)));
    uint32_t before = AnomalyCount;
    EXPECT_EQ(SpriteHeapOp(nullptr, -3), 0);
    EXPECT_EQ(AnomalyCount, before);
    // Unknown ops return 0 and change nothing in the heap; they show only in the counter. These
    // three and the op 0 without a record make the four anomalies expected below.
    for (int op : {-2, -4, 5}) {
        EXPECT_EQ(SpriteHeapOp(nullptr, op), 0);
    }
    EXPECT_EQ(SpriteHeapOp(nullptr, 0), 0);
    EXPECT_EQ(AnomalyCount, before + 4);
    EXPECT_EQ(SpriteHeapUsed(), used);
    // The same sprite again is refused: its slot is taken.
    before = AnomalyCount;
    EXPECT_EQ(Add(Packed12(), MakeSpriteId(1, 1)), 1);
    EXPECT_GT(AnomalyCount, before);
    // The heap is no fuller than before, so a refused duplicate leaves no dead record behind.
    EXPECT_EQ(SpriteHeapUsed(), used);
    // A sprite of a group without slots has nowhere to go.
    SpritesShutdown();
    SpriteHeapInit();
    const Bytes index = GroupIndex({4, 3});
    LoadGroupIndexFromBytes(index.data(), index.size());
    // LoadGr has not been called since the shutdown, so group 2 is known to the index but has no
    // slots yet.
    EXPECT_EQ(Add(Packed12(), MakeSpriteId(2, 1)), 1);
    EXPECT_EQ(SpriteHeapUsed(), 0u);
    // Emptying the heap empties the slots.
    LoadGr(2, 1);
    ASSERT_EQ(Add(Packed12(), MakeSpriteId(2, 1)), 0);
    // The slots point into the heap, so they have to be cleared along with it or they would refer
    // to records that are gone.
    SpriteHeapOp(nullptr, -1);
    EXPECT_EQ(SpriteHeapUsed(), 0u);
    EXPECT_EQ(IsSpriteLoaded(MakeSpriteId(2, 1)), 0);
}

TEST_F(SpriteBankTest, BitHelpers) {
    // Bit 0 is the top bit of the first byte and bit 15 the lowest bit of the second, so these two
    // bytes have exactly bits 0 and 15 set. Bit 8, the top of the second byte, is clear.
    const uint8_t bits[2] = {0x80, 0x01};
    EXPECT_EQ(TestBitMsb(bits, 0), 1);
    EXPECT_EQ(TestBitMsb(bits, 1), 0);
    EXPECT_EQ(TestBitMsb(bits, 15), 1);
    EXPECT_EQ(TestBitMsb(bits, 8), 0);
}

}  // namespace
}  // namespace vantor
