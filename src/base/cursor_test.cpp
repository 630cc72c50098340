/*
 * Runs the pointer and screenshot code against a real frame buffer and compares the pixels. The
 * fixture paints a known pattern, keeps a copy of it as the expected screen, and loads sprites
 * whose colours do not occur in the pattern, so a pointer pixel drawn or left behind shows up in a
 * comparison. Time comes from a fake clock that the tests move by hand, which makes the busy
 * animation and the stall counting exact. Screenshots are checked three ways: by a small reader
 * here, by the program's own picture loader and, where installed, by Netpbm.
 */
#include "base/cursor.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "base/clock.hpp"
#include "base/data_library.hpp"
#include "base/drawing.hpp"
#include "base/guard.hpp"
#include "base/input.hpp"
#include "base/picture.hpp"
#include "base/screen.hpp"
#include "base/sprite_groups.hpp"
#include "platform/clock.hpp"
#include "platform/events.hpp"
#include "platform/test_directory_support.hpp"
#include "platform/video.hpp"

namespace vantor {
namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;

uint64_t fake_nanos = 0;
uint64_t FakeClock() {
    return fake_nanos;
}
// The first moment of BIOS tick t (ticks count from 1); the game clock
// follows the BIOS ticks one to one.
void SetBiosTick(uint32_t t) {
    // A tick lasts 65536 / 1193182 seconds, about 54.9 ms. Adding 1193181 before the division
    // rounds up, so the time is never a nanosecond short of the tick asked for. The product
    // outgrows 64 bits after some 281,000 ticks, hence the wider type. t must be at least 1, since
    // t - 1 is unsigned and would wrap.
    const unsigned __int128 scaled = static_cast<unsigned __int128>(t - 1) * 65536u * 1000000000u;
    fake_nanos = static_cast<uint64_t>((scaled + 1193181u) / 1193182u);
}

void PutU16(Bytes* out, uint16_t v) {
    out->push_back(static_cast<uint8_t>(v));
    out->push_back(static_cast<uint8_t>(v >> 8));
}
void PutU32(Bytes* out, uint32_t v) {
    for (int i = 0; i < 4; ++i)
        out->push_back(static_cast<uint8_t>(v >> (8 * i)));
}

// An unpacked sprite record of one colour, its top-left pixel transparent.
Bytes SolidSprite(int width, int height, int hot_x, int hot_y, uint8_t colour) {
    Bytes out;
    PutU16(&out, static_cast<uint16_t>(width));
    PutU16(&out, static_cast<uint16_t>(height));
    PutU16(&out, static_cast<uint16_t>(hot_x));
    PutU16(&out, static_cast<uint16_t>(hot_y));
    PutU16(&out, 0);
    PutU16(&out, 1);
    // The pixel count closes a header of 16 bytes, six 16-bit fields and this 32-bit one, all low
    // byte first; the pixels follow directly.
    PutU32(&out, static_cast<uint32_t>(width * height));
    Bytes pixels(static_cast<size_t>(width * height), colour);
    // With one transparent pixel the tests can tell composing over the saved screen from a plain
    // copy of the sprite's rectangle.
    pixels[0] = 0;
    out.insert(out.end(), pixels.begin(), pixels.end());
    return out;
}

// GROUP.IFO's bytes for groups 1.. with the given sprite counts.
Bytes GroupIndex(const std::vector<int>& counts) {
    Bytes out;
    // The offset table has kSpriteGroups + 2 entries of 4 bytes, counting the unused entry 0, so
    // the first group's data starts right behind it. For counts {19, 1}, group 2 starts 76 bytes
    // after group 1, and the entries from group 3 on all hold the end, 80 bytes after group 1. The
    // one entry past the last group gives that group an end as well.
    uint32_t offset = 4 * (kSpriteGroups + 2);
    PutU32(&out, 0);
    for (int g = 1; g <= kSpriteGroups + 1; ++g) {
        PutU32(&out, offset);
        if (g <= static_cast<int>(counts.size())) offset += 4 * counts[static_cast<size_t>(g - 1)];
    }
    for (int count : counts) {
        for (int i = 0; i < count; ++i)
            PutU32(&out, 0);
    }
    return out;
}

// Group 1 index k is 6 x 4 with its hot spot at (2, 1), colour 100 + k.
constexpr int kSpriteWidth = 6;
constexpr int kSpriteHeight = 4;
constexpr int kHotX = 2;
constexpr int kHotY = 1;
// Indexes 1 to 19 give colours 101 to 119, clear of the pattern's 0 to 89, so an opaque pointer
// pixel always differs from the patterned screen under it.
uint8_t ColourOf(SpriteId sprite) {
    return static_cast<uint8_t>(100 + SpriteIndexOf(sprite));
}
// Group 2 index 1: 40 x 30, too large for the pointer's surfaces.
constexpr SpriteId kHugeSprite = 0x20001;

uint8_t* Frame() {
    return platform::FrameBuffer();
}
Bytes FrameCopy() {
    return Bytes(Frame(), Frame() + 640 * 480);
}
uint8_t FramePixel(int x, int y) {
    return Frame()[y * 640 + x];
}

Bytes ReadFile(const char* name) {
    std::ifstream in(name, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

uint32_t Big32(const Bytes& b, size_t at) {
    return uint32_t{b[at]} << 24 | uint32_t{b[at + 1]} << 16 | uint32_t{b[at + 2]} << 8 |
           uint32_t{b[at + 3]};
}
int Big16(const Bytes& b, size_t at) {
    return b[at] << 8 | b[at + 1];
}

// A small reader of IFF FORM PBM pictures: the BMHD fields used, the palette
// and the ByteRun1 body decoded into rows of the header's width.
struct Picture {
    int width = 0;
    int height = 0;
    // Stays -1 until a BMHD chunk is read, so a missing header cannot pass for compression 0.
    int compression = -1;
    Bytes palette;
    Bytes pixels;
};

// Walks the chunks after the 12-byte FORM header, taking what it knows and stepping over other
// tags. It returns false for a wrong signature or total size, for a chunk or run reaching past its
// end, and when the decoded pixels do not number width times height.
bool ReadPicture(const Bytes& file, Picture* picture) {
    if (file.size() < 12 || std::memcmp(file.data(), "FORM", 4) != 0 ||
        Big32(file, 4) != file.size() - 8 || std::memcmp(file.data() + 8, "PBM ", 4) != 0) {
        return false;
    }
    size_t at = 12;
    while (at + 8 <= file.size()) {
        const std::string tag(file.begin() + static_cast<long>(at),
                              file.begin() + static_cast<long>(at) + 4);
        const size_t length = Big32(file, at + 4);
        const size_t data = at + 8;
        if (data + length > file.size()) return false;
        if (tag == "BMHD" && length >= 20) {
            picture->width = Big16(file, data);
            picture->height = Big16(file, data + 2);
            picture->compression = file[data + 10];
        } else if (tag == "CMAP") {
            picture->palette.assign(file.begin() + static_cast<long>(data),
                                    file.begin() + static_cast<long>(data + length));
        } else if (tag == "BODY") {
            size_t p = data;
            const size_t end = data + length;
            while (p < end) {
                // The control byte is signed: 127 copies the next 128 bytes, -3 repeats the next
                // byte 4 times, and -128 does nothing.
                const int control = static_cast<int8_t>(file[p++]);
                if (control >= 0) {
                    if (p + static_cast<size_t>(control) + 1 > end) return false;
                    picture->pixels.insert(picture->pixels.end(),
                                           file.begin() + static_cast<long>(p),
                                           file.begin() + static_cast<long>(p) + control + 1);
                    p += static_cast<size_t>(control) + 1;
                } else if (control != -128) {
                    if (p >= end) return false;
                    picture->pixels.insert(picture->pixels.end(), static_cast<size_t>(1 - control),
                                           file[p++]);
                }
            }
        }
        // IFF chunks start at even offsets, so an odd length is followed by a padding byte that
        // the length does not count.
        at = data + length + (length & 1);
    }
    return picture->pixels.size() ==
           static_cast<size_t>(picture->width) * static_cast<size_t>(picture->height);
}

// Gives each test a fresh screen, clock, input and pointer state. Group 1 holds 19 small sprites
// because the busy animation runs up to index 19; group 2 holds the one that is too large.
class CursorTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // The drivers are chosen before ScreenInit so that SDL needs neither a display nor a sound
        // device; the last argument replaces a value already in the environment.
        setenv("SDL_VIDEODRIVER", "offscreen", 1);
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        setenv("VANTOR_SCALE", "1", 1);
        dir_.emplace("vantor_cursor_");
        fake_nanos = 0;
        // The fake clock must be in place and set before ResetGameClock, which then starts
        // counting there: BIOS tick 100 becomes game tick 0, and tick 110 becomes game tick 10.
        platform::SetClockSource(FakeClock);
        SetBiosTick(100);
        ResetGameClock();
        ResetCursor();
        ResetInput();
        ASSERT_EQ(ScreenInit(), 0);
        SequencesShutdown();
        SpriteHeapInit();
        const Bytes index = GroupIndex({19, 1});
        ASSERT_EQ(LoadGroupIndexFromBytes(index.data(), index.size()), 0);
        ASSERT_EQ(LoadGr(1, 1), 0);
        ASSERT_EQ(LoadGr(2, 1), 0);
        for (int k = 1; k <= 19; ++k) {
            const SpriteId sprite = MakeSpriteId(1, k);
            const Bytes record =
                SolidSprite(kSpriteWidth, kSpriteHeight, kHotX, kHotY, ColourOf(sprite));
            ASSERT_EQ(AddSpriteFromBytes(record.data(), record.size(), sprite), 0);
        }
        const Bytes huge = SolidSprite(40, 30, 0, 0, 99);
        ASSERT_EQ(AddSpriteFromBytes(huge.data(), huge.size(), kHugeSprite), 0);
        // A patterned screen.
        for (int y = 0; y < 480; ++y) {
            for (int x = 0; x < 640; ++x) {
                // Neighbouring pixels differ by 3 across and 7 down, modulo 90, so a save area put
                // back even one pixel off its place does not match.
                Frame()[y * 640 + x] = static_cast<uint8_t>((x * 3 + y * 7) % 90);
            }
        }
        screen_ = FrameCopy();
    }
    void TearDown() override {
        SpritesShutdown();
        SetSpriteHeapSize(0);
        ScreenShutdown();
        DataLibraryShutdown();
        ResetCursor();
        ResetInput();
        platform::SetClockSource(nullptr);
        ResetGameClock();
        dir_.reset();
    }

    // The pointer sprite's colour fills its Rect around (x, y) except the
    // transparent top-left pixel, which shows the screen.
    void ExpectPointer(SpriteId sprite, int x, int y) const {
        const int x0 = x - kHotX;
        const int y0 = y - kHotY;
        for (int row = 0; row < kSpriteHeight; ++row) {
            for (int column = 0; column < kSpriteWidth; ++column) {
                const int px = x0 + column;
                const int py = y0 + row;
                // A pointer near an edge hangs partly off the screen; those pixels have no place
                // in the frame buffer and are not checked.
                if (px < 0 || py < 0 || px >= 640 || py >= 480) continue;
                const uint8_t expected =
                    row == 0 && column == 0 ? screen_[py * 640 + px] : ColourOf(sprite);
                // A fatal assertion leaves only this helper, not the test that called it, so the
                // test's later checks still run.
                ASSERT_EQ(FramePixel(px, py), expected) << px << "," << py;
            }
        }
    }
    bool ScreenAsItWas() const { return std::memcmp(Frame(), screen_.data(), 640 * 480) == 0; }
    // Only the pointer's Rect differs from the screen as it was.
    int ChangedPixels() const {
        int changed = 0;
        for (int i = 0; i < 640 * 480; ++i)
            changed += Frame()[i] != screen_[static_cast<size_t>(i)];
        return changed;
    }

    std::optional<TestDirectory> dir_;
    // The screen as it should look without the pointer. A test that writes to the screen on
    // purpose must update this copy too.
    Bytes screen_;
};

TEST_F(CursorTest, HidingAndShowingLeavesTheScreenAsItWas) {
    const SpriteId sprite = MakeSpriteId(1, 3);
    EXPECT_EQ(DrawCursor(sprite, 100, 100), 0);
    ExpectPointer(sprite, 100, 100);
    // The sprite has 24 pixels, of which the transparent one leaves the screen unchanged, so 23
    // differ.
    EXPECT_EQ(ChangedPixels(), kSpriteWidth * kSpriteHeight - 1);
    // The hot spot (2, 1) lands on (100, 100), which puts the top-left corner at (98, 99); adding
    // 6 x 4 gives the exclusive far corner.
    EXPECT_EQ(GetCursorRect(), (Rect{98, 99, 104, 103}));
    EXPECT_EQ(HideCursor(), 0);
    EXPECT_TRUE(ScreenAsItWas());
    EXPECT_EQ(ShowCursor(), 0);
    ExpectPointer(sprite, 100, 100);
    // Moving it puts the old place back.
    EXPECT_EQ(DrawCursor(sprite, 300, 200), 0);
    ExpectPointer(sprite, 300, 200);
    EXPECT_EQ(ChangedPixels(), kSpriteWidth * kSpriteHeight - 1);
    // Partly off the screen's corner.
    EXPECT_EQ(DrawCursor(sprite, 0, 0), 0);
    ExpectPointer(sprite, 0, 0);
    HideCursor();
    EXPECT_TRUE(ScreenAsItWas());
}

TEST_F(CursorTest, TheHideCounterNests) {
    EXPECT_EQ(CursorHideCount(), -1);
    // The first hide moves the counter from -1 straight to 1, not to 0, so that a single show
    // brings it to 0. That show draws nothing, as no pointer has been placed yet.
    EXPECT_EQ(HideCursor(), 1);  // nothing was ever on screen
    EXPECT_EQ(CursorHideCount(), 1);
    EXPECT_EQ(ShowCursor(), 0);
    EXPECT_EQ(CursorHideCount(), 0);
    const SpriteId sprite = MakeSpriteId(1, 4);
    DrawCursor(sprite, 50, 60);
    ExpectPointer(sprite, 50, 60);
    // The counter goes 0, 1, 2 and back to 1, and only the show that reaches 0 draws. The screen
    // was restored by the first hide alone.
    HideCursor();
    HideCursor();
    ShowCursor();
    EXPECT_TRUE(ScreenAsItWas());  // still hidden
    ShowCursor();
    ExpectPointer(sprite, 50, 60);
    // More shows than hides are counted and left as they are.
    const uint32_t before = AnomalyCount;
    ShowCursor();
    EXPECT_EQ(AnomalyCount, before + 1);
    EXPECT_EQ(CursorHideCount(), -1);
}

TEST_F(CursorTest, DrawingWhileHiddenShowsOnTheLastShow) {
    const SpriteId sprite = MakeSpriteId(1, 5);
    DrawCursor(sprite, 10, 10);
    HideCursor();
    // DrawCursor hides and shows around its work, so here the counter goes 1, 2, 1: the new place
    // is recorded but nothing is drawn until the caller's own show reaches 0.
    EXPECT_EQ(DrawCursor(sprite, 400, 300), 0);
    EXPECT_TRUE(ScreenAsItWas());
    ShowCursor();
    ExpectPointer(sprite, 400, 300);
    EXPECT_EQ(ChangedPixels(), kSpriteWidth * kSpriteHeight - 1);
}

TEST_F(CursorTest, AnUnchangedPointerIsLeftAlone) {
    const SpriteId sprite = MakeSpriteId(1, 2);
    EXPECT_EQ(DrawCursor(sprite, 20, 30), 0);
    // The early return for an unchanged pointer comes before the hide, so the screen is not
    // touched and does not flicker.
    EXPECT_EQ(DrawCursor(sprite, 20, 30), 1);
    EXPECT_EQ(DrawCursor(MakeSpriteId(1, 6), 20, 30), 0);
    ExpectPointer(MakeSpriteId(1, 6), 20, 30);
}

TEST_F(CursorTest, APointerOverAThousandPixelsIsRefused) {
    DrawCursor(MakeSpriteId(1, 2), 100, 100);
    const uint32_t before = AnomalyCount;
    // 40 x 30 is 1200 pixels, over the limit of 1000. The old pointer has already been taken off
    // by then, and the refused one is replaced by no sprite with an empty Rect.
    EXPECT_EQ(DrawCursor(kHugeSprite, 100, 100), 0);
    EXPECT_EQ(AnomalyCount, before + 1);
    EXPECT_TRUE(ScreenAsItWas());
    EXPECT_TRUE(IsRectEmpty(GetCursorRect()));
}

TEST_F(CursorTest, ASpriteNotInMemoryDrawsNothing) {
    const uint32_t before = AnomalyCount;
    // Group 3 is not loaded, so no record is found and the size counts as 0 x 0. The save area is
    // then empty, which keeps ShowCursor from drawing.
    EXPECT_EQ(DrawCursor(MakeSpriteId(3, 1), 100, 100), 0);
    EXPECT_GT(AnomalyCount, before);
    EXPECT_TRUE(ScreenAsItWas());
}

TEST_F(CursorTest, OnlyAnOverlappingWriteIsInTheWay) {
    EXPECT_FALSE(CursorInTheWay(Rect{0, 0, 640, 480}));  // not on screen
    DrawCursor(MakeSpriteId(1, 2), 100, 100);            // Rect {98, 99, 104, 103}
    EXPECT_TRUE(CursorInTheWay(Rect{0, 0, 640, 480}));
    // This is the single last pixel inside the pointer's Rect, the counterpart to the two below
    // that merely touch its edges.
    EXPECT_TRUE(CursorInTheWay(Rect{103, 102, 104, 103}));
    EXPECT_FALSE(CursorInTheWay(Rect{104, 99, 110, 103}));  // far edges are exclusive
    EXPECT_FALSE(CursorInTheWay(Rect{90, 90, 98, 99}));
    HideCursor();
    EXPECT_FALSE(CursorInTheWay(Rect{0, 0, 640, 480}));
}

TEST_F(CursorTest, AScreenWriteAcrossThePointerGoesUnderIt) {
    const SpriteId sprite = MakeSpriteId(1, 7);
    DrawCursor(sprite, 100, 100);
    ClearBuffer(kBackgroundSurface, 50);
    const Rect area{90, 90, 120, 120};
    EXPECT_EQ(ScreenPutRect(kBackgroundSurface, &area), 0);
    // The expected screen takes the same change, because hiding the pointer afterwards must reveal
    // the new colour and not the pixels saved before the write.
    for (int y = area.y0; y < area.y1; ++y) {
        for (int x = area.x0; x < area.x1; ++x) {
            screen_[static_cast<size_t>(y * 640 + x)] = 50;
        }
    }
    // The pointer stays on top, and what it covers is the new picture.
    ExpectPointer(sprite, 100, 100);
    // Taking the pointer away for the write and putting it back must balance, or the counter would
    // drift with each screen write.
    EXPECT_EQ(CursorHideCount(), 0);
    HideCursor();
    EXPECT_TRUE(ScreenAsItWas());
}

TEST_F(CursorTest, UpdateCursorFollowsTheMouseAndKeepsLastDrawRect) {
    // No pointer chosen: nothing is drawn.
    UpdateCursor("");
    EXPECT_TRUE(ScreenAsItWas());
    SetCursorSprite(kStandardPointer);
    SetMousePosition(200, 150);
    // A recognisable value: drawing the pointer goes through the ordinary sprite code, and callers
    // that read LastDrawRect must not see the pointer's rectangle there.
    LastDrawRect = Rect{1, 2, 3, 4};
    PollInput();
    ExpectPointer(kStandardPointer, 200, 150);
    EXPECT_EQ(LastDrawRect, (Rect{1, 2, 3, 4}));
    // One pixel to the right makes the old and new Rects overlap. The old pixels must go back
    // before the new area is saved, or part of the old pointer would be saved as screen and stay
    // behind.
    SetMousePosition(201, 150);
    PollInput();
    ExpectPointer(kStandardPointer, 201, 150);
    EXPECT_EQ(ChangedPixels(), kSpriteWidth * kSpriteHeight - 1);
}

TEST_F(CursorTest, WithoutInputPollsThePointerTurnsBusy) {
    SetCursorSprite(kStandardPointer);
    SetMousePosition(300, 300);
    PollInput();  // game tick 0
    ExpectPointer(kStandardPointer, 300, 300);
    // 10 ticks at 18 a second: more than half a second without a poll.
    SetBiosTick(110);
    // The limit is 18 / 2 = 9 ticks, and 10 have passed since the poll. The quarter is 10 * 4 / 18
    // = 2, unlike the initial 0, so the animation steps once from index 8 to 9 before it is first
    // shown.
    UpdateCursor(nullptr);
    ExpectPointer(MakeSpriteId(1, 9), 300, 300);
    // One frame per quarter second: 10 .. 19, then 8, 9 again.
    std::vector<int> expected = {10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 8, 9};
    uint32_t tick = 10;  // game ticks since the poll
    for (int index : expected) {
        const uint32_t quarter = tick * 4 / 18;
        // The last tick of this quarter shows the same frame.
        while ((tick + 1) * 4 / 18 == quarter)
            ++tick;
        SetBiosTick(100 + tick);
        UpdateCursor(nullptr);
        ++tick;
        SetBiosTick(100 + tick);
        UpdateCursor(nullptr);
        ExpectPointer(MakeSpriteId(1, index), 300, 300);
    }
    // A poll brings the pointer back.
    PollInput();
    ExpectPointer(kStandardPointer, 300, 300);
}

TEST_F(CursorTest, ForcedBusyPointer) {
    SetCursorSprite(kStandardPointer);
    SetMousePosition(100, 100);
    PollInput();
    // ForceBusyCursor redraws at once, without a poll. The game clock still stands at tick 0, so
    // the quarter has not changed and the animation shows its first frame.
    ForceBusyCursor(1);
    ExpectPointer(kBusyFirstFrame, 100, 100);
    ForceBusyCursor(0);
    ExpectPointer(kStandardPointer, 100, 100);
}

TEST_F(CursorTest, ALongerStallThanAnyBeforeIsCounted) {
    SetCursorSprite(kStandardPointer);
    PollInput();
    SetBiosTick(300);  // 200 ticks: longer than the 100 taken for granted
    uint32_t before = AnomalyCount;
    UpdateCursor("Load");
    EXPECT_EQ(AnomalyCount, before + 1);
    SetBiosTick(600);  // longer still, but without a label
    before = AnomalyCount;
    // A null label keeps the stall from being counted, yet the longest stall still rises from 200
    // to 300 ticks.
    UpdateCursor(nullptr);
    EXPECT_EQ(AnomalyCount, before);
    SetBiosTick(650);  // shorter than the longest seen
    // Stalls are measured from the last update, not the last poll: 50 ticks here, although the
    // last poll is 550 ticks back.
    UpdateCursor("Load");
    EXPECT_EQ(AnomalyCount, before);
}

// Adds a known palette and a richer picture to the pointer fixture. No pointer is shown in these
// tests, so the expected screen is exactly what a screenshot should hold.
class ScreenshotTest : public CursorTest {
  protected:
    void SetUp() override {
        CursorTest::SetUp();
        // A palette with every entry distinct.
        for (int i = 0; i < 256; ++i) {
            // Components stay within 0 to 63, the range of the 6-bit DAC. Distinct entries make a
            // shifted or swapped palette visible.
            dac_[i * 3] = static_cast<uint8_t>(i % 64);
            dac_[i * 3 + 1] = static_cast<uint8_t>((i / 4) % 64);
            dac_[i * 3 + 2] = static_cast<uint8_t>((i * 7) % 64);
        }
        platform::WriteDacEntries(dac_, 0, 256);
        for (int y = 0; y < 480; ++y) {
            for (int x = 0; x < 640; ++x) {
                // Row 0 alone runs through all 256 byte values, so the picture uses every palette
                // entry and also bytes that would read as negative control bytes if the runs were
                // misplaced.
                Frame()[y * 640 + x] = static_cast<uint8_t>((x ^ (y * 5)) + y);
            }
        }
        screen_ = FrameCopy();
    }
    uint8_t dac_[768] = {};
};

TEST_F(ScreenshotTest, TheFileHoldsTheScreenAndThePalette) {
    EXPECT_EQ(SaveScreenshot(), 0);
    const Bytes file = ReadFile("SCREEN01.LBM");
    ASSERT_EQ(file.size(), static_cast<size_t>(kScreenshotFileSize));
    Picture picture;
    ASSERT_TRUE(ReadPicture(file, &picture));
    EXPECT_EQ(picture.width, 640);
    EXPECT_EQ(picture.height, 480);
    EXPECT_EQ(picture.compression, 1);
    EXPECT_EQ(picture.pixels, screen_);
    ASSERT_EQ(picture.palette.size(), 768u);
    for (int i = 0; i < 768; ++i) {
        // The file holds 8-bit components, four times the DAC's 6-bit ones: 63 becomes 252.
        ASSERT_EQ(picture.palette[static_cast<size_t>(i)], dac_[i] * 4) << i;
    }
    // The header as laid down, and every row five literal runs of 128.
    const uint8_t bmhd[] = {'B', 'M', 'H', 'D', 0, 0, 0, 20,  2, 128, 1, 224, 0, 0,
                            0,   0,   8,   0,   1, 0, 0, 255, 5, 6,   2, 128, 1, 224};
    EXPECT_EQ(std::memcmp(file.data() + 12, bmhd, sizeof bmhd), 0);
    // The FORM length leaves out its own 8 bytes: 310424 - 8. The body tag below sits at 48 + 768
    // = 816, and the pixels start at 824.
    EXPECT_EQ(Big32(file, 4), 310416u);
    EXPECT_EQ(std::memcmp(file.data() + 816, "BODY", 4), 0);
    EXPECT_EQ(Big32(file, 820), 309600u);
    for (int row = 0; row < 480; ++row) {
        for (int run = 0; run < 5; ++run) {
            // Each run is a control byte and 128 pixels, so the control bytes lie 129 apart and
            // rows 645 apart; 127 stands for a literal run of 128.
            ASSERT_EQ(file[824 + static_cast<size_t>(row * 645 + run * 129)], 127) << row;
        }
    }
    // No temporary is left behind.
    EXPECT_FALSE(fs::exists("SCREEN01.LBM.tmp"));
}

TEST_F(ScreenshotTest, NamesSkipTakenNumbersAndNeverGoBack) {
    std::ofstream("SCREEN01.LBM") << "x";
    std::ofstream("SCREEN02.LBM") << "x";
    SaveScreenshot();
    EXPECT_EQ(fs::file_size("SCREEN03.LBM"), static_cast<uintmax_t>(kScreenshotFileSize));
    fs::remove("SCREEN03.LBM");
    // The counter already stands at 3 and is raised before a name is tried, so the freed number 3
    // is passed over.
    SaveScreenshot();
    EXPECT_TRUE(fs::exists("SCREEN04.LBM"));
    EXPECT_FALSE(fs::exists("SCREEN03.LBM"));
    EXPECT_EQ(ScreenshotCounter(), 4);
}

TEST_F(ScreenshotTest, AScreenshotThatCannotBeWrittenIsCountedAndTheGameGoesOn) {
    // A directory where the file's temporary would go.
    fs::create_directory("SCREEN01.LBM.tmp");
    const uint32_t before = AnomalyCount;
    // The number is used up before the file is opened, so a failed attempt still costs it and the
    // next screenshot becomes number 2.
    EXPECT_EQ(SaveScreenshot(), 0);
    EXPECT_GT(AnomalyCount, before);
    EXPECT_FALSE(fs::exists("SCREEN01.LBM"));
    // The next one takes the next number.
    fs::remove("SCREEN01.LBM.tmp");
    SaveScreenshot();
    EXPECT_TRUE(fs::exists("SCREEN02.LBM"));
}

TEST_F(ScreenshotTest, ThePictureLoaderReadsItBack) {
    SaveScreenshot();
    // Clearing the surface first makes sure that matching pixels can only have come from the file.
    ClearBuffer(kBackgroundSurface, 0);
    ASSERT_EQ(LoadImage(kBackgroundSurface, "SCREEN01.LBM", 0), kImageLoaded);
    EXPECT_EQ(std::memcmp(GetDrawBuffer(kBackgroundSurface)->pixels, screen_.data(), 640 * 480), 0);
    for (int i = 0; i < 768; ++i) {
        ASSERT_EQ(ShadowPalette()[i], dac_[i] * 4) << i;
    }
}

// Netpbm shares no code with the writer or the readers above, so it would catch a misreading of
// the format common to them.
TEST_F(ScreenshotTest, NetpbmReadsTheSamePixels) {
    if (std::system("command -v ilbmtoppm >/dev/null 2>&1") != 0) {
        GTEST_SKIP() << "ilbmtoppm is not installed";
    }
    SaveScreenshot();
    ASSERT_EQ(std::system("ilbmtoppm SCREEN01.LBM > shot.ppm 2>/dev/null"), 0);
    const Bytes ppm = ReadFile("shot.ppm");
    const std::string header = "P6\n640 480\n255\n";
    // A binary PPM has three bytes for each pixel, already looked up in the palette, directly
    // after the text header.
    ASSERT_GE(ppm.size(), header.size() + 640 * 480 * 3);
    ASSERT_EQ(std::string(ppm.begin(), ppm.begin() + static_cast<long>(header.size())), header);
    const uint8_t* rgb = ppm.data() + header.size();
    int differences = 0;
    for (int i = 0; i < 640 * 480; ++i) {
        const int colour = screen_[static_cast<size_t>(i)];
        for (int c = 0; c < 3; ++c) {
            // Mismatches are summed and checked once, since a wrong palette could otherwise report
            // up to 921,600 separate failures.
            differences += rgb[i * 3 + c] != dac_[colour * 3 + c] * 4;
        }
    }
    EXPECT_EQ(differences, 0);
}

}  // namespace
}  // namespace vantor
