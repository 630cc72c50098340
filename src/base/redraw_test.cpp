#include "base/redraw.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "base/data_library.hpp"
#include "base/display_objects.hpp"
#include "base/drawing.hpp"
#include "base/frame_hooks.hpp"
#include "base/guard.hpp"
#include "base/pool.hpp"
#include "base/screen.hpp"
#include "base/shading.hpp"
#include "base/sprite_bank.hpp"
#include "base/sprite_groups.hpp"
#include "platform/video.hpp"

namespace vantor {
namespace {

namespace fs = std::filesystem;
using Pixels = std::vector<uint8_t>;

constexpr Rect kScreen{0, 0, 640, 480};

std::vector<Rect> DirtyList() {
    std::vector<Rect> list;
    for (int i = 0; i < DirtyRectCount(); ++i)
        list.push_back(*GetDirtyRect(i));
    return list;
}

// The background: a pattern that shows any misplaced pixel.
uint8_t Pattern(int x, int y) {
    return static_cast<uint8_t>((x * 7 + y * 13) % 200 + 16);
}

// Shade table t maps colour c to c + t.
Pixels OffsetShadeTables() {
    Pixels tables(static_cast<size_t>(kShadeTables) * 256);
    for (int t = 0; t < kShadeTables; ++t)
        for (int c = 0; c < 256; ++c)
            tables[static_cast<size_t>(t * 256 + c)] = static_cast<uint8_t>(c + t);
    return tables;
}

// The update routine of the scene: message 2 destroys the object; an object
// marked still (creator byte 0) becomes static once it has been drawn as
// changing for creator word 0 more frames.
void SceneObject(DisplayObject* object) {
    bool destroy = false;
    ObjMsg* msg = object->msg_head;
    object->msg_head = nullptr;
    object->msg_tail = nullptr;
    while (msg != nullptr) {
        ObjMsg* next = msg->next;
        destroy = destroy || msg->type == kObjMsgDestroy;
        PoolFree(msg);
        msg = next;
    }
    if (destroy) {
        FreeObjCmds(object);
        DestroyObj(object);
        return;
    }
    if (object->creator_words[0] > 0) {
        --object->creator_words[0];
    } else if (object->creator_bytes[0]) {
        object->redraw_state = kRedrawStatic;
    }
}

// The map screen as the frame redraw sees it: a view over the whole screen
// that shows no tiles, only the ground colour under them.
constexpr uint8_t kMapGroundColour = 239;

class TestMapHooks final : public FrameHooks {
  public:
    bool MapViewShown() override { return shown; }
    int RedrawMapArea(int buffer, const Rect* rect) override {
        Rect area = *GetScreenRect();
        if (rect != nullptr) area = IntersectRect(area, *rect);
        if (!IsRectEmpty(area)) FillRect(buffer, &area, kMapGroundColour, nullptr);
        return 0;
    }

    bool shown = false;
};

// Every test runs in its own directory with the screen open on the
// headless video driver.
class RedrawTest : public ::testing::Test {
  protected:
    void SetUp() override {
        setenv("SDL_VIDEODRIVER", "offscreen", 1);
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        setenv("VANTOR_SCALE", "1", 1);
        old_directory_ = fs::current_path();
        const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
        dir_ = fs::path(::testing::TempDir()) /
               (std::string("vantor_") + info->test_suite_name() + "_" + info->name());
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        fs::current_path(dir_);
        ASSERT_EQ(ScreenInit(), 0);
        PoolInit();
        ASSERT_EQ(ObjectsInit(), 0);
        ASSERT_EQ(AllocSequenceTable(), 0);
        const Pixels tables = OffsetShadeTables();
        InstallShadeTables(tables.data());
        SetFrameHooks(&map_);
        // A palette of 256 different colours: every index shows as itself.
        uint8_t dac[256 * 3];
        for (int i = 0; i < 256; ++i) {
            dac[i * 3] = static_cast<uint8_t>(i & 63);
            dac[i * 3 + 1] = static_cast<uint8_t>(i >> 6);
            dac[i * 3 + 2] = static_cast<uint8_t>((i * 5) & 63);
        }
        platform::WriteDacEntries(dac, 0, 256);
        platform::PresentFrame();
        for (int y = 0; y < kScreenHeight; ++y)
            for (int x = 0; x < kScreenWidth; ++x)
                PutPixel(kBackgroundSurface, x, y, Pattern(x, y));
        anomalies_ = AnomalyCount;
    }
    void TearDown() override {
        SetFrameHooks(nullptr);
        ObjectsShutdown();
        SpritesShutdown();
        InstallShadeTables(nullptr);
        PoolShutdown();
        ScreenShutdown();
        DataLibraryShutdown();
        fs::current_path(old_directory_);
        fs::remove_all(dir_);
    }

    uint32_t NewAnomalies() const { return AnomalyCount - anomalies_; }

    TestMapHooks map_;

    static Pixels Screen() {
        const uint8_t* frame = platform::FrameBuffer();
        Pixels pixels(static_cast<size_t>(kScreenWidth) * kScreenHeight);
        for (int y = 0; y < kScreenHeight; ++y)
            for (int x = 0; x < kScreenWidth; ++x)
                pixels[static_cast<size_t>(y * kScreenWidth + x)] =
                    frame[y * platform::kFramePitch + x];
        return pixels;
    }
    static Pixels Surface(int buffer) {
        Pixels pixels(static_cast<size_t>(kScreenWidth) * kScreenHeight);
        for (int y = 0; y < kScreenHeight; ++y)
            GetRow(buffer, &pixels[static_cast<size_t>(y * kScreenWidth)], y, 0, kScreenWidth);
        return pixels;
    }

    // The scene drawn from scratch: the background, then every live object
    // in list order, composed in a scratch surface. The objects keep their
    // state.
    static Pixels FullRender() {
        Pixels scratch(static_cast<size_t>(kScreenWidth) * kScreenHeight);
        DrawBuffer* compose = GetDrawBuffer(kComposeSurface);
        const DrawBuffer saved = *compose;
        *compose = DrawBuffer{scratch.data(), kScreen, kScreenHeight, kScreenWidth, kScreenWidth};
        CopyBuffer(kComposeSurface, kBackgroundSurface, nullptr);
        for (DisplayObject* o = ActiveObjs(); o != nullptr; o = o->next_active) {
            if (!o->in_use || o->dying) continue;
            const Rect drawn = o->drawn_rect;
            const uint8_t state = o->redraw_state;
            DrawObj(o, kComposeSurface, nullptr);
            o->drawn_rect = drawn;
            o->redraw_state = state;
        }
        *compose = saved;
        return scratch;
    }

    // One frame: the update pass, the sort into drawing order when asked
    // (as the battle screen does), then the redraw; the screen must then
    // equal the scene drawn from scratch (over the background as the frame
    // left it), and the window, presenting only what the frame's writes
    // marked, must show the whole screen through the palette.
    void FrameMatchesFullRender(const std::string& what, bool sorted = false) {
        UpdateObjs();
        if (sorted) SortObjs();
        RedrawFrame();
        const Pixels expected = FullRender();
        const Pixels screen = Screen();
        int wrong = 0;
        for (size_t i = 0; i < screen.size(); ++i) {
            if (screen[i] != expected[i] && ++wrong <= 3) {
                ADD_FAILURE() << what << ": pixel " << i % kScreenWidth << "," << i / kScreenWidth
                              << " is " << int{screen[i]} << ", expected " << int{expected[i]};
            }
        }
        EXPECT_EQ(wrong, 0) << what;
        EXPECT_EQ(DirtyRectCount(), 0) << what;
        platform::PresentFrame();
        const Pixels shown = PresentedIndexes();
        ASSERT_EQ(shown.size(), screen.size()) << what;
        size_t unshown = 0;
        for (size_t i = 0; i < screen.size(); ++i)
            unshown += shown[i] != screen[i];
        EXPECT_EQ(unshown, 0u) << what << ": pixels the window does not show";
    }

    // The window's pixels taken back to palette indexes through the
    // palette of SetUp (-1, shown as 255 with a failure, for a colour that
    // is not in it).
    static Pixels PresentedIndexes() {
        std::vector<uint32_t> rgb(static_cast<size_t>(kScreenWidth) * kScreenHeight);
        int width = 0, height = 0;
        EXPECT_TRUE(platform::GetOutputSize(&width, &height));
        EXPECT_EQ(width, kScreenWidth);
        EXPECT_EQ(height, kScreenHeight);
        if (!platform::ReadPresentedImage(rgb.data(), kScreenWidth, kScreenHeight)) return {};
        const auto expand = [](uint32_t v) { return (v << 2) | (v >> 4); };
        std::map<uint32_t, uint8_t> index_of;
        for (uint32_t i = 0; i < 256; ++i)
            index_of[expand(i & 63) << 16 | expand(i >> 6) << 8 | expand((i * 5) & 63)] =
                static_cast<uint8_t>(i);
        Pixels indexes(rgb.size());
        for (size_t i = 0; i < rgb.size(); ++i) {
            const auto found = index_of.find(rgb[i]);
            indexes[i] = found != index_of.end() ? found->second : 255;
        }
        return indexes;
    }

    DisplayObject* SceneObj(int x, int y, bool still, uint16_t layer = 0) {
        DisplayObject* object = CreateObj(SceneObject);
        EXPECT_NE(object, nullptr);
        object->screen_anchored = 1;
        object->x = static_cast<int16_t>(x);
        object->y = static_cast<int16_t>(y);
        object->layer = layer;
        object->creator_bytes[0] = still ? 1 : 0;
        object->creator_words[0] = 1;
        return object;
    }
    // Makes a static object show a change in the next frame.
    static void Changed(DisplayObject* object) {
        object->redraw_state = kRedrawChanging;
        object->creator_words[0] = 1;
    }

    fs::path old_directory_;
    fs::path dir_;
    uint32_t anomalies_ = 0;
};

TEST_F(RedrawTest, OverlappingRectsMergeOnlyWhenTheMergeCoversNoMore) {
    struct Case {
        std::vector<Rect> added;
        std::vector<Rect> list;
    };
    const std::vector<Case> cases = {
        // 100 + 100 >= 150.
        {{{0, 0, 10, 10}, {5, 0, 15, 10}}, {{0, 0, 15, 10}}},
        // 100 + 121 < 400.
        {{{0, 0, 10, 10}, {9, 9, 20, 20}}, {{0, 0, 10, 10}, {9, 9, 20, 20}}},
        // Inside an entry: nothing changes.
        {{{0, 0, 10, 10}, {2, 2, 5, 5}}, {{0, 0, 10, 10}}},
        // Touching edges do not overlap.
        {{{0, 0, 10, 10}, {10, 0, 20, 10}}, {{0, 0, 10, 10}, {10, 0, 20, 10}}},
        // A Rect covering an entry takes its place.
        {{{2, 2, 5, 5}, {0, 0, 10, 10}}, {{0, 0, 10, 10}}},
        // A merge grows the Rect until it meets the next entry: the search
        // starts again (the last entry moves into the freed place).
        {{{0, 0, 10, 10}, {20, 0, 30, 10}, {8, 0, 22, 10}}, {{0, 0, 30, 10}}},
        // Empty Rects are ignored.
        {{{5, 5, 5, 9}, {3, 3, 1, 9}}, {}},
    };
    for (size_t i = 0; i < cases.size(); ++i) {
        ClearDirtyRects();
        for (const Rect& r : cases[i].added)
            AddDirtyRect(&r);
        EXPECT_EQ(DirtyList(), cases[i].list) << i;
    }
    EXPECT_EQ(NewAnomalies(), 0u);
    AddDirtyRect(nullptr);
    const Rect left{-4, 0, 3, 3};
    AddDirtyRect(&left);
    EXPECT_EQ(NewAnomalies(), 1u);
}

TEST_F(RedrawTest, RectAreasAreSixtyFourBit) {
    // The sum of the two areas is beyond 2^31, their union's below it: in
    // 32 bits the sum would wrap and the two would stay apart.
    const Rect big{-20000, -25000, 20000, 25000};    // 2.0e9
    const Rect beside{10000, -25000, 21000, 25000};  // 5.5e8; union 2.05e9
    const Rect corner{19000, 24000, 32000, 32000};   // 1.04e8; union 2.68e9
    ClearDirtyRects();
    AddDirtyRect(&big);
    AddDirtyRect(&beside);
    EXPECT_EQ(DirtyList(), (std::vector<Rect>{{-20000, -25000, 21000, 25000}}));
    ClearDirtyRects();
    AddDirtyRect(&big);
    AddDirtyRect(&corner);
    EXPECT_EQ(DirtyList(), (std::vector<Rect>{big, corner}));
    EXPECT_EQ(RectArea(Rect{-32768, -32768, 32767, 32767}), int64_t{65535} * 65535);
}

TEST_F(RedrawTest, TheHundredAndFirstSeparateRectMeansTheWholeScreen) {
    for (int i = 0; i < kMaxDirtyRects; ++i) {
        const Rect r{static_cast<int16_t>((i % 20) * 30), static_cast<int16_t>((i / 20) * 30),
                     static_cast<int16_t>((i % 20) * 30 + 5),
                     static_cast<int16_t>((i / 20) * 30 + 5)};
        AddDirtyRect(&r);
    }
    EXPECT_EQ(DirtyRectCount(), kMaxDirtyRects);
    // Inside an entry: still 100.
    const Rect inside{1, 1, 2, 2};
    AddDirtyRect(&inside);
    EXPECT_EQ(DirtyRectCount(), kMaxDirtyRects);
    const Rect last{600, 400, 610, 410};
    AddDirtyRect(&last);
    EXPECT_EQ(DirtyList(), (std::vector<Rect>{kScreen}));
    EXPECT_EQ(DirtyUnion(), kScreen);
}

TEST_F(RedrawTest, ClipToDirtyGivesTheUnionOfTheIntersections) {
    EXPECT_EQ(ClipToDirty(&kScreen), nullptr);
    const Rect a{0, 0, 10, 10};
    const Rect b{30, 30, 40, 40};
    AddDirtyRect(&a);
    AddDirtyRect(&b);
    EXPECT_EQ(DirtyUnion(), (Rect{0, 0, 40, 40}));
    struct Case {
        Rect query;
        Rect part;  // empty: null
    };
    for (const Case& c : {Case{{5, 5, 35, 35}, {5, 5, 35, 35}},
                          Case{{5, 5, 20, 20}, {5, 5, 10, 10}}, Case{{12, 12, 28, 28}, {}},
                          Case{{100, 0, 120, 5}, {}}, Case{{32, 0, 50, 35}, {32, 30, 40, 35}}}) {
        const Rect* part = ClipToDirty(&c.query);
        if (IsRectEmpty(c.part)) {
            EXPECT_EQ(part, nullptr);
        } else {
            ASSERT_NE(part, nullptr);
            EXPECT_EQ(*part, c.part);
        }
    }
    ClearDirtyRects();
    EXPECT_EQ(DirtyRectCount(), 0);
    EXPECT_EQ(ClipToDirty(&a), nullptr);
}

// The heart of the redraw: frame after frame, with objects moving, changing,
// standing still, overlapping, appearing and going away, the screen built
// from the dirty Rects alone equals the scene drawn whole.
TEST_F(RedrawTest, FramesFromDirtyRectsEqualFullRedraws) {
    const Rect small{0, 0, 24, 16};
    const Rect wide{0, 0, 120, 40};
    const Point p0{0, 0};
    const Point p1{90, 35};

    DisplayObject* mover = SceneObj(40, 50, false, 2);
    AddObjCmd(mover, NewBoxCmd(90, &small, 0x41));
    AddObjCmd(mover, NewLineCmd(&p0, &p1, 91, 0));

    DisplayObject* frame = SceneObj(60, 40, true, 1);
    AddObjCmd(frame, NewBoxCmd(120, &wide, 0x01));
    AddObjCmd(frame, NewBoxCmd(130, &small, 0x81));

    const Point trapezoid[4] = {{70, 60}, {150, 60}, {50, 120}, {170, 120}};
    DisplayObject* shadow = SceneObj(0, 0, true, 0);
    AddObjCmd(shadow, NewShapeCmd(trapezoid, 20));

    DisplayObject* tile = SceneObj(300, 200, true, 1);
    AddObjCmd(tile, NewTileCmd(2, 0, 0));

    DisplayObject* blinker = SceneObj(320, 220, false, 3);
    AddObjCmd(blinker, NewBoxCmd(60, &small, 0xC1));

    DisplayObject* late = nullptr;
    DisplayObject* dropped = nullptr;
    // A screen is entered with a full redraw.
    RedrawAll();
    for (int f = 0; f < 14; ++f) {
        mover->x = static_cast<int16_t>(mover->x + 13);
        mover->y = static_cast<int16_t>(mover->y + (f % 3) * 5 - 4);
        if (f == 2) {
            late = SceneObj(90, 70, true, 4);
            AddObjCmd(late, NewBoxCmd(200, &small, 0x41));
            dropped = SceneObj(500, 300, false);
            AddObjCmd(dropped, NewBoxCmd(210, &wide, 0x41));
        }
        if (f == 4) {
            // A static object changes what it shows.
            FreeObjCmds(frame);
            AddObjCmd(frame, NewBoxCmd(140, &wide, 0x41));
            frame->x = 70;
            Changed(frame);
        }
        if (f == 5) PostObjMsg(late, kObjMsgDestroy, 0);
        if (f == 7) {
            // Destroyed outside its update routine.
            FreeObjCmds(dropped);
            DestroyObj(dropped);
        }
        if (f == 9) {
            // Layers take effect through the sort, as on the battle screen.
            tile->layer = 9;
            tile->x = 80;
            Changed(tile);
        }
        FreeObjCmds(blinker);
        AddObjCmd(blinker, NewBoxCmd(f % 2 ? 60 : 61, &small, 0xC1));
        FrameMatchesFullRender("frame " + std::to_string(f), true);
        if (HasFailure()) return;
    }
    EXPECT_EQ(frame->redraw_state, kRedrawStatic);
    EXPECT_EQ(late->in_use, 0);
    EXPECT_EQ(dropped->in_use, 0);
    EXPECT_EQ(NewAnomalies(), 0u);

    // A full redraw changes nothing on the screen.
    const Pixels before = Screen();
    RedrawAll();
    RedrawFrame();
    EXPECT_EQ(Screen(), before);
}

TEST_F(RedrawTest, AStaticObjectUnderADirtyAreaReachesTheScreenOnlyThere) {
    const Rect box{0, 0, 100, 20};
    DisplayObject* still = SceneObj(100, 100, true);
    AddObjCmd(still, NewBoxCmd(77, &box, 0x41));
    RedrawAll();
    FrameMatchesFullRender("first");
    FrameMatchesFullRender("second");
    ASSERT_EQ(still->redraw_state, kRedrawStatic);

    // Behind the screen's back the object changes colour without telling;
    // only the dirty area shows it.
    still->draw_list->box.colour = 78;
    const Rect dirty{120, 105, 130, 110};
    AddDirtyRect(&dirty);
    UpdateObjs();
    RedrawFrame();
    const Pixels screen = Screen();
    EXPECT_EQ(screen[105 * 640 + 125], 78);
    EXPECT_EQ(screen[105 * 640 + 110], 77);
    // The compose surface got the whole object.
    const Pixels compose = Surface(kComposeSurface);
    EXPECT_EQ(compose[105 * 640 + 110], 78);
}

TEST_F(RedrawTest, ASkippedFrameShowsNothingAndTheNextCatchesUp) {
    RedrawAll();
    FrameMatchesFullRender("start");
    const Pixels before = Screen();
    const Rect changed{10, 10, 50, 30};
    FillRect(kBackgroundSurface, &changed, 5, nullptr);
    AddDirtyRect(&changed);
    SkipNextRedraw();
    UpdateObjs();
    RedrawFrame();
    EXPECT_EQ(Screen(), before);
    EXPECT_EQ(DirtyList(), (std::vector<Rect>{changed}));
    RedrawFrame();
    EXPECT_EQ(Screen()[20 * 640 + 20], 5);
    EXPECT_EQ(Screen(), Surface(kBackgroundSurface));
}

TEST_F(RedrawTest, ScrollingMovesTheBackgroundAndRepaintsTheUncoveredStrips) {
    map_.shown = true;
    const Pixels old = Surface(kBackgroundSurface);
    EXPECT_EQ(AddPendingScroll(-8, 0), 0);
    EXPECT_EQ(AddPendingScroll(-8, 0), 0);
    EXPECT_EQ(PendingScrollX(), -16);
    RedrawFrame();
    EXPECT_EQ(PendingScrollX(), 0);
    const Pixels moved = Surface(kBackgroundSurface);
    for (int y : {0, 200, 479}) {
        for (int x : {0, 300, 623}) {
            EXPECT_EQ(moved[static_cast<size_t>(y * 640 + x)],
                      old[static_cast<size_t>(y * 640 + x + 16)]);
        }
        for (int x : {624, 639})
            EXPECT_EQ(moved[static_cast<size_t>(y * 640 + x)], kMapGroundColour);
    }
    EXPECT_EQ(Screen(), moved);

    // Both ways at once: the row strip leaves out the repainted column.
    const Rect clear{0, 0, 640, 480};
    FillRect(kBackgroundSurface, &clear, 3, nullptr);
    AddPendingScroll(8, -10);
    RedrawFrame();
    const Pixels both = Surface(kBackgroundSurface);
    EXPECT_EQ(both[0 * 640 + 7], kMapGroundColour);
    EXPECT_EQ(both[479 * 640 + 7], kMapGroundColour);
    EXPECT_EQ(both[470 * 640 + 8], kMapGroundColour);
    EXPECT_EQ(both[469 * 640 + 8], 3);
    EXPECT_EQ(both[470 * 640 + 639], kMapGroundColour);
    EXPECT_EQ(NewAnomalies(), 0u);
}

TEST_F(RedrawTest, AScrollOfTheScreensSizeOrOutsideTheMapIsAFullRedraw) {
    map_.shown = true;
    EXPECT_EQ(AddPendingScroll(320, 0), 0);
    EXPECT_EQ(AddPendingScroll(320, 0), 1);
    EXPECT_EQ(PendingScrollX(), 0);
    EXPECT_EQ(AddPendingScroll(0, -480), 1);
    RedrawFrame();
    // The whole view was repainted from the (empty) map.
    const Pixels background = Surface(kBackgroundSurface);
    EXPECT_EQ(background, Pixels(background.size(), kMapGroundColour));
    EXPECT_EQ(Screen(), background);

    // Not on the map screen: an anomaly and a full redraw.
    EXPECT_EQ(ScrollView(4, 4), 1);
    EXPECT_EQ(PendingScrollX(), 0);
    EXPECT_EQ(NewAnomalies(), 1u);
    AddPendingScroll(5, 6);
    ClearPendingScroll();
    EXPECT_EQ(PendingScrollX(), 0);
    EXPECT_EQ(PendingScrollY(), 0);
}

TEST_F(RedrawTest, AfterAScrollStaticObjectsAreMeasuredAndDrawnAgain) {
    const Rect box{0, 0, 10, 10};
    // Off the screen when it became still: nothing measured, nothing drawn.
    DisplayObject* still = SceneObj(700, 100, true);
    AddObjCmd(still, NewBoxCmd(77, &box, 0x41));
    RedrawAll();
    FrameMatchesFullRender("first");
    FrameMatchesFullRender("second");
    ASSERT_EQ(still->redraw_state, kRedrawStatic);
    EXPECT_TRUE(IsRectEmpty(still->drawn_rect));
    // The scroll brings it into the view.
    still->x = 600;
    AddPendingScroll(-100, 0);
    FrameMatchesFullRender("scrolled");
    EXPECT_EQ(still->drawn_rect, (Rect{600, 100, 610, 110}));
    EXPECT_EQ(Screen()[105 * 640 + 605], 77);
    EXPECT_EQ(still->redraw_state, kRedrawStatic);
}

TEST_F(RedrawTest, MapObjectsAreRepaintedOnlyWhileTheMapIsShown) {
    DisplayObject* object = SceneObj(0, 0, false);
    const Rect tiles{3, 4, 5, 6};
    object->map_rect = tiles;
    UpdateObjs();
    EXPECT_EQ(InvalidateMapObjs(), 1);
    RedrawFrame();
    EXPECT_EQ(object->map_rect, tiles);
    map_.shown = true;
    RedrawFrame();
    EXPECT_EQ(object->map_rect, Rect{});
    object->map_rect = tiles;
    RedrawFrame();
    EXPECT_EQ(object->map_rect, tiles);
}

TEST_F(RedrawTest, ASequenceOnAStaticObjectStepsEveryFrame) {
    std::vector<uint8_t> index(4 + 4 * (kSequences + 1), 0);
    index[0] = 4;
    const uint32_t at = static_cast<uint32_t>(index.size());
    index[4 + 4 * 1] = static_cast<uint8_t>(at);
    index[4 + 4 * 1 + 1] = static_cast<uint8_t>(at >> 8);
    std::vector<uint8_t> header(12, 0);
    header[10] = 3;
    index.insert(index.end(), header.begin(), header.end());
    for (int frame = 0; frame < 3; ++frame)
        index.push_back(0);  // no elements
    ASSERT_EQ(LoadSequenceIndexFromBytes(index.data(), index.size()), 0);
    ASSERT_EQ(GetSequenceLength(1), 3);

    DisplayObject* object = SceneObj(0, 0, true);
    DrawCmd* seq = NewSequenceCmd(1, 0, 0, 0, 1);
    AddObjCmd(object, seq);
    std::vector<int> frames;
    for (int f = 0; f < 7; ++f) {
        UpdateObjs();
        RedrawFrame();
        frames.push_back(seq->seq.frame);
    }
    EXPECT_EQ(object->redraw_state, kRedrawStatic);
    EXPECT_EQ(frames, (std::vector<int>{1, 2, 0, 1, 2, 0, 1}));
}

}  // namespace
}  // namespace vantor
