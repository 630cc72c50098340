/*
 * Drives display objects through creation, messages, update passes, sorting, drawing and reaping,
 * and checks the results down to single pixels. The fixture builds its sprite group index, sprite
 * records and sequence table as bytes in memory, loads them through the bank's own loaders, and
 * points the compose surface at a buffer it owns. Small update routines take an object's message
 * queue and note what they saw in globals, so a test reads the call order after UpdateObjs. Faults
 * are counted as the growth of AnomalyCount since a stored baseline, which tests move forward when
 * they expect a new fault.
 */
#include "base/display_objects.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "base/drawing.hpp"
#include "base/guard.hpp"
#include "base/pool.hpp"
#include "base/redraw.hpp"
#include "base/shading.hpp"
#include "base/sprite_bank.hpp"
#include "base/sprite_groups.hpp"

namespace vantor {
namespace {

using Bytes = std::vector<uint8_t>;

// Low byte first: 0x1234 is stored as 34 12. Negative coordinates cast to uint16_t by the callers
// keep their two's complement bits.
void PutU16(Bytes* out, uint16_t v) {
    out->push_back(static_cast<uint8_t>(v));
    out->push_back(static_cast<uint8_t>(v >> 8));
}
// Low byte first as well, so the loop index gives both the byte position and the shift.
void PutU32(Bytes* out, uint32_t v) {
    for (int i = 0; i < 4; ++i)
        out->push_back(static_cast<uint8_t>(v >> (8 * i)));
}

// An unpacked sprite record as it lies in the bank.
Bytes RawRecord(int width, int height, int hot_x, int hot_y, const Bytes& pixels) {
    // Six 16-bit fields and one 32-bit pixel count make a 16-byte header, and the pixels follow
    // directly, row by row.
    Bytes out;
    PutU16(&out, static_cast<uint16_t>(width));
    PutU16(&out, static_cast<uint16_t>(height));
    PutU16(&out, static_cast<uint16_t>(hot_x));
    PutU16(&out, static_cast<uint16_t>(hot_y));
    PutU16(&out, 0);
    PutU16(&out, 1);
    PutU32(&out, static_cast<uint32_t>(pixels.size()));
    out.insert(out.end(), pixels.begin(), pixels.end());
    return out;
}

// GROUP.IFO's bytes for groups 1.. with the given sprite counts.
Bytes GroupIndex(const std::vector<int>& counts) {
    Bytes out;
    // The data starts behind the table, which is one zero word plus kSpriteGroups + 1 offsets,
    // hence kSpriteGroups + 2 words of 4 bytes.
    uint32_t offset = 4 * (kSpriteGroups + 2);
    PutU32(&out, 0);
    // The loop runs one entry past the last group, so that group too has an offset behind it. With
    // a count of 3 for group 1, group 2's offset lies 12 bytes above group 1's; groups beyond
    // counts add nothing and repeat the same offset.
    for (int g = 1; g <= kSpriteGroups + 1; ++g) {
        PutU32(&out, offset);
        if (g <= static_cast<int>(counts.size())) offset += 4 * counts[static_cast<size_t>(g - 1)];
    }
    // One zero word per sprite fills exactly the 4 * count bytes the offsets above have set aside.
    for (int count : counts) {
        for (int i = 0; i < count; ++i)
            PutU32(&out, 0);
    }
    return out;
}

using Frames = std::vector<std::vector<SequenceElement>>;

// SEQ.IFO's bytes holding the given sequences.
Bytes SequenceBytes(const std::map<int, Frames>& sequences) {
    Bytes out;
    PutU32(&out, 4);
    const size_t table = out.size();
    // The table is reserved as zeros first and patched as sequences are appended. A sequence
    // absent from the map keeps offset 0, which is the case kUnknownSequence relies on.
    out.resize(table + 4 * (kSequences + 1), 0);
    for (const auto& [s, frames] : sequences) {
        // Taken before the header is appended, so it is the position of this sequence's header
        // counted from the start of the buffer, leading word included.
        const uint32_t offset = static_cast<uint32_t>(out.size());
        for (int i = 0; i < 4; ++i)
            out[table + 4 * static_cast<size_t>(s) + static_cast<size_t>(i)] =
                static_cast<uint8_t>(offset >> (8 * i));
        Bytes header(12, 0);
        // The frame count is a single byte at position 10 of the 12-byte header, so a sequence
        // built here can hold at most 255 frames.
        header[10] = static_cast<uint8_t>(frames.size());
        out.insert(out.end(), header.begin(), header.end());
        for (const std::vector<SequenceElement>& frame : frames) {
            // A frame is a count byte followed by 8 bytes per element, so the frame with two
            // elements takes 17 bytes. Frames have no fixed size and must be walked in order.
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

// Must differ from the colours the tests expect to see drawn, as Drawn() tells a painted pixel
// only by its value. The sprites use 10 to 21, 30 to 33 and 40 to 43.
constexpr uint8_t kBackground = 7;
constexpr Rect kSmallBox{0, 0, 4, 4};
constexpr Point kOrigin{};
// Sprites of the fixture: a 4 x 3 sprite with its hot spot at (1, 1), a
// 2 x 2 one, a sprite of the group that is never loaded, and the 4 x 3
// sprite's form one zoom level down (43 groups on).
const SpriteId kSpriteA = MakeSpriteId(1, 1);
const SpriteId kSpriteB = MakeSpriteId(1, 2);
const SpriteId kSpriteMissing = MakeSpriteId(1, 3);
const SpriteId kSpriteAZoom1 = MakeSpriteId(44, 1);
// Sequences of the fixture.
constexpr int kFourFrames = 1;
constexpr int kNoFrames = 2;
constexpr int kTwoElements = 3;
constexpr int kMissingElement = 4;
constexpr int kUnknownSequence = 9;

// Consecutive values make each pixel of a sprite tell its position: PixelsFrom(12, 10) on a 4 x 3
// sprite puts 10 at (0, 0), 15 at (1, 1) and 21 at (3, 2).
Bytes PixelsFrom(int count, int first) {
    Bytes pixels(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i)
        pixels[static_cast<size_t>(i)] = static_cast<uint8_t>(first + i);
    return pixels;
}

// Shade table t maps colour c to c + t.
Bytes OffsetShadeTables() {
    // Because table t adds t, the rise of a drawn pixel over its sprite colour shows which table
    // was used. Sums above 255 wrap in the byte.
    Bytes tables(static_cast<size_t>(kShadeTables) * 256);
    for (int t = 0; t < kShadeTables; ++t) {
        for (int c = 0; c < 256; ++c)
            tables[static_cast<size_t>(t * 256 + c)] = static_cast<uint8_t>(c + t);
    }
    return tables;
}

std::vector<uint32_t> g_calls;  // record numbers of update calls, in order
std::vector<uint32_t> g_types;  // message types received, in order
int g_again = 0;                // passes an update routine still asks for

// Takes the whole queue, notes the types and frees the messages.
void TakeMessages(DisplayObject* object) {
    // The queue is unhooked before anything is freed, so the object holds no pointer to a freed
    // message.
    ObjMsg* msg = object->msg_head;
    object->msg_head = nullptr;
    object->msg_tail = nullptr;
    while (msg != nullptr) {
        // The link is read before PoolFree, since the message's memory is not ours afterwards.
        ObjMsg* next = msg->next;
        g_types.push_back(msg->type);
        PoolFree(msg);
        msg = next;
    }
}

// Checks that CurrentObj names the object being updated while its routine runs. Emptying the queue
// matters too: an object with waiting messages is updated even when it is static.
void Recording(DisplayObject* object) {
    EXPECT_EQ(CurrentObj, object);
    g_calls.push_back(static_cast<uint32_t>(object->number));
    TakeMessages(object);
}

// A new object starts as changing; once this has run, the object is updated only when a message
// waits for it.
void RecordingThenStill(DisplayObject* object) {
    Recording(object);
    object->redraw_state = kRedrawStatic;
}

// g_again is a budget: each call that finds it above zero spends one and asks for another pass, so
// the repetition ends by itself.
void AsksAgain(DisplayObject* object) {
    Recording(object);
    if (g_again > 0) {
        --g_again;
        RequestObjUpdate();
    }
}

// Has no budget, so the loop in UpdateObjs ends only through its own limit.
void AlwaysAsksAgain(DisplayObject* object) {
    TakeMessages(object);
    g_calls.push_back(static_cast<uint32_t>(object->number));
    RequestObjUpdate();
}

// Destroys itself on message 2, as owners do.
void Owner(DisplayObject* object) {
    ObjMsg* msg = object->msg_head;
    bool destroy = false;
    object->msg_head = nullptr;
    object->msg_tail = nullptr;
    while (msg != nullptr) {
        ObjMsg* next = msg->next;
        // The flag sticks once set, and the destruction waits until the loop is done, so messages
        // queued behind the destroy message are still freed.
        destroy = destroy || msg->type == kObjMsgDestroy;
        PoolFree(msg);
        msg = next;
    }
    if (destroy) {
        // Commands go before the object: those still attached when the object is reaped count as
        // an anomaly.
        FreeObjCmds(object);
        DestroyObj(object);
    }
}

// Notes the call itself instead of going through Recording, which would empty the queue before
// Owner could find the destroy message.
void RecordingOwner(DisplayObject* object) {
    g_calls.push_back(static_cast<uint32_t>(object->number));
    Owner(object);
}

// Gives each test a fresh pool, object table and sprite bank. The pool comes up first and goes
// down after the objects and sprites, and the real compose buffer is put back at the end.
class DisplayObjectsTest : public ::testing::Test {
  protected:
    void SetUp() override {
        g_calls.clear();
        g_types.clear();
        g_again = 0;
        // Kept before the surface is redirected, because compose_ dies with the fixture and the
        // surface must not go on pointing into it.
        saved_compose_ = *GetDrawBuffer(kComposeSurface);
        compose_.assign(kScreenWidth * kScreenHeight, kBackground);
        *GetDrawBuffer(kComposeSurface) = DrawBuffer{compose_.data(),
                                                     {0, 0, kScreenWidth, kScreenHeight},
                                                     kScreenHeight,
                                                     kScreenWidth,
                                                     kScreenWidth};
        PoolInit();
        ASSERT_EQ(ObjectsInit(), 0);
        SequencesShutdown();
        SpriteHeapInit();
        // Entry g - 1 holds the count of group g, so index 0 is group 1 and index 43 is group 44,
        // the zoomed form's group.
        std::vector<int> counts(44, 0);
        counts[0] = 3;
        counts[43] = 1;
        const Bytes index = GroupIndex(counts);
        ASSERT_EQ(LoadGroupIndexFromBytes(index.data(), index.size()), 0);
        ASSERT_EQ(LoadGr(1, 1), 0);
        ASSERT_EQ(LoadGr(44, 1), 0);
        // The three sprites use separate value ranges, so a drawn pixel tells which sprite it came
        // from.
        const Bytes a = RawRecord(4, 3, 1, 1, PixelsFrom(12, 10));
        const Bytes b = RawRecord(2, 2, 0, 0, PixelsFrom(4, 30));
        const Bytes a1 = RawRecord(2, 2, 0, 0, PixelsFrom(4, 40));
        ASSERT_EQ(AddSpriteFromBytes(a.data(), a.size(), kSpriteA), 0);
        ASSERT_EQ(AddSpriteFromBytes(b.data(), b.size(), kSpriteB), 0);
        ASSERT_EQ(AddSpriteFromBytes(a1.data(), a1.size(), kSpriteAZoom1), 0);
        ASSERT_EQ(AllocSequenceTable(), 0);
        // Element positions are relative to the centre (320, 240): an element placed there lands
        // exactly on the command's position, and one at (330, 250) lands 10 right and 10 down of
        // it.
        const Bytes seq = SequenceBytes({
            {kFourFrames, Frames(4, {{kSpriteB, 320, 240}})},
            {kNoFrames, Frames{}},
            {kTwoElements, {{{kSpriteA, 330, 250}, {kSpriteB, 316, 236}}}},
            {kMissingElement, {{{kSpriteMissing, 320, 240}, {kSpriteB, 320, 240}}}},
        });
        ASSERT_EQ(LoadSequenceIndexFromBytes(seq.data(), seq.size()), 0);
        // The baseline is taken last, so anomalies counted during the setup do not show up in a
        // test.
        anomalies_ = AnomalyCount;
    }
    void TearDown() override {
        ObjectsShutdown();
        SpritesShutdown();
        // Tests install tables held in local buffers, and those no longer exist when this runs.
        InstallShadeTables(nullptr);
        PoolShutdown();
        *GetDrawBuffer(kComposeSurface) = saved_compose_;
    }

    // Unsigned subtraction, so the difference stays right even if the counter wraps.
    uint32_t NewAnomalies() const { return AnomalyCount - anomalies_; }
    void ResetAnomalies() { anomalies_ = AnomalyCount; }
    // The 640 is the row length and has to agree with kScreenWidth, which sizes the buffer and the
    // surface.
    uint8_t Compose(int x, int y) const { return compose_[static_cast<size_t>(y * 640 + x)]; }
    // The pixels of the compose surface that differ from the background.
    std::map<std::pair<int, int>, int> Drawn() const {
        std::map<std::pair<int, int>, int> drawn;
        for (int y = 0; y < kScreenHeight; ++y)
            for (int x = 0; x < kScreenWidth; ++x)
                if (Compose(x, y) != kBackground) drawn[{x, y}] = Compose(x, y);
        return drawn;
    }
    // A screen-anchored object at (x, y) holding command.
    DisplayObject* ObjectWith(DrawCmd* command, int x = 0, int y = 0) {
        // With a null update routine nobody takes the creation message, so it stays queued. The
        // object takes over the command, and FreeObjCmds on it frees the command.
        DisplayObject* object = CreateObj(nullptr);
        EXPECT_NE(object, nullptr);
        object->screen_anchored = 1;
        object->x = static_cast<int16_t>(x);
        object->y = static_cast<int16_t>(y);
        AddObjCmd(object, command);
        return object;
    }

    // Memory behind the compose surface, which holds a raw pointer to it. Tests may refill it at
    // its present size but must not make it grow.
    std::vector<uint8_t> compose_;
    DrawBuffer saved_compose_;
    uint32_t anomalies_ = 0;
};

TEST_F(DisplayObjectsTest, CreatingPostsMessageOneSoTheObjectUpdatesInTheSameFrame) {
    DisplayObject* first = CreateObj(Recording);
    DisplayObject* second = CreateObj(RecordingThenStill);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(first->number, 0);
    EXPECT_EQ(second->number, 1);
    EXPECT_EQ(first->in_use, 1);
    EXPECT_EQ(first->redraw_state, kRedrawChanging);
    ASSERT_NE(first->msg_head, nullptr);
    EXPECT_EQ(first->msg_head->type, kObjMsgCreated);
    EXPECT_EQ(first->msg_head->size, 0u);

    UpdateObjs();
    // One UpdateObjs call right after creation reaches both objects, in record order, because the
    // creation messages were already queued.
    EXPECT_EQ(g_calls, (std::vector<uint32_t>{0, 1}));
    EXPECT_EQ(g_types, (std::vector<uint32_t>{kObjMsgCreated, kObjMsgCreated}));
    // UpdateObjs leaves the live objects linked through next_active and clears CurrentObj once the
    // pass is over.
    EXPECT_EQ(ActiveObjs(), first);
    EXPECT_EQ(first->next_active, second);
    EXPECT_EQ(CurrentObj, nullptr);

    // The changing object updates every frame; the static one only when it
    // has messages.
    g_calls.clear();
    // The second object has turned static and its queue is empty, so only object 0 is called.
    UpdateObjs();
    EXPECT_EQ(g_calls, (std::vector<uint32_t>{0}));
    ASSERT_NE(PostObjMsg(second, 3, 0), nullptr);
    g_calls.clear();
    UpdateObjs();
    EXPECT_EQ(g_calls, (std::vector<uint32_t>{0, 1}));
    EXPECT_EQ(NewAnomalies(), 0u);
}

TEST_F(DisplayObjectsTest, RequestObjUpdateRunsTheChangingObjectsOnceMoreInTheFrame) {
    CreateObj(AsksAgain);
    DisplayObject* still = CreateObj(RecordingThenStill);
    CreateObj(Recording);
    UpdateObjs();  // the creation messages
    ASSERT_EQ(still->redraw_state, kRedrawStatic);
    g_calls.clear();
    g_again = 1;
    UpdateObjs();
    // Object 0 asks once: the first pass calls 0 and 2, the repeat calls 0 and 2 again, and by
    // then g_again is 0. Object 1 is static with an empty queue and is skipped in both passes.
    EXPECT_EQ(g_calls, (std::vector<uint32_t>{0, 2, 0, 2}));
    EXPECT_EQ(NewAnomalies(), 0u);
}

TEST_F(DisplayObjectsTest, AnObjectDestroyedInThePassGetsNoFurtherUpdates) {
    DisplayObject* owner = CreateObj(RecordingOwner);
    CreateObj(AsksAgain);
    UpdateObjs();
    PostObjMsg(owner, kObjMsgDestroy, 0);
    g_calls.clear();
    g_again = 1;
    UpdateObjs();
    // In the first pass object 0 destroys itself and object 1 asks for a repeat; in the repeat
    // only object 1 is left to call. The owner's record is already free when UpdateObjs returns.
    EXPECT_EQ(g_calls, (std::vector<uint32_t>{0, 1, 1}));
    EXPECT_EQ(owner->in_use, 0);
    EXPECT_EQ(NewAnomalies(), 0u);
}

TEST_F(DisplayObjectsTest, AnUpdatePassThatAlwaysAsksAgainEndsWithAnAnomaly) {
    CreateObj(AlwaysAsksAgain);
    UpdateObjs();
    EXPECT_GT(g_calls.size(), 1u);
    EXPECT_LE(g_calls.size(), 100u);
    EXPECT_EQ(NewAnomalies(), 1u);
    g_calls.clear();
    UpdateObjs();
    // A single changing object gets one call per pass, so 64 calls mean the frame is cut off after
    // 64 passes.
    EXPECT_EQ(g_calls.size(), 64u);
}

TEST_F(DisplayObjectsTest, RecordsRunOutAndFreedOnesAreTakenAgain) {
    std::vector<DisplayObject*> all;
    for (int i = 0; i < kDisplayObjects; ++i) {
        DisplayObject* object = CreateObj(Owner);
        ASSERT_NE(object, nullptr);
        // On an empty table records are handed out in ascending order, and later tests use the
        // numbers as creation order.
        ASSERT_EQ(object->number, i);
        all.push_back(object);
    }
    ResetAnomalies();
    // With the table full, creation returns null and counts one anomaly, and the existing objects
    // are left alone.
    EXPECT_EQ(CreateObj(Owner), nullptr);
    EXPECT_EQ(NewAnomalies(), 1u);
    UpdateObjs();

    ASSERT_NE(PostObjMsg(all[17], kObjMsgDestroy, 0), nullptr);
    UpdateObjs();
    EXPECT_EQ(all[17]->in_use, 0);
    EXPECT_EQ(ObjDrawClass(all[17]), -1);
    // Destroying a record that is already free returns 1 instead of 0 and counts no anomaly, which
    // the final check confirms.
    EXPECT_EQ(DestroyObj(all[17]), 1);
    DisplayObject* again = CreateObj(Owner);
    // Record 17 is the one free slot, so it must come back, and it keeps its number across the
    // reuse.
    EXPECT_EQ(again, all[17]);
    EXPECT_EQ(again->number, 17);
    EXPECT_EQ(NewAnomalies(), 1u);
}

TEST_F(DisplayObjectsTest, MessagesQueueInOrderWithTheirPayloads) {
    DisplayObject* object = CreateObj(nullptr);
    ASSERT_NE(object, nullptr);
    // The message is already queued when the pointer comes back, so the caller fills in the
    // payload afterwards, in place.
    ObjMsg* move = PostObjMsg(object, 5, 4);
    ASSERT_NE(move, nullptr);
    EXPECT_EQ(move->size, 4u);
    EXPECT_EQ(move->Payload()[0], 0);
    move->Payload()[0] = 0x12;
    move->Payload()[3] = 0x34;
    ObjMsg* plain = PostObjMsg(object, 6, 0);
    ASSERT_NE(plain, nullptr);

    std::vector<std::pair<uint32_t, uint32_t>> queue;
    for (ObjMsg* m = object->msg_head; m != nullptr; m = m->next)
        queue.push_back({m->type, m->size});
    // The first entry is the creation message from CreateObj; later posts go behind it.
    EXPECT_EQ(queue, (std::vector<std::pair<uint32_t, uint32_t>>{{1, 0}, {5, 4}, {6, 0}}));
    EXPECT_EQ(object->msg_tail, plain);
    EXPECT_EQ(object->msg_head->next->Payload()[0], 0x12);
    EXPECT_EQ(object->msg_head->next->Payload()[3], 0x34);

    // A payload beyond the limit is refused.
    EXPECT_EQ(PostObjMsg(object, 5, kMaxObjMsgPayload + 1), nullptr);
    EXPECT_EQ(NewAnomalies(), 1u);
    // A null object also yields null, but without an anomaly: the count stays at 1.
    EXPECT_EQ(PostObjMsg(nullptr, 5, 0), nullptr);
    EXPECT_EQ(NewAnomalies(), 1u);
}

TEST_F(DisplayObjectsTest, DyingAndFreeObjectsRefuseMessages) {
    DisplayObject* object = CreateObj(nullptr);
    // DestroyObj only marks the object as dying; its record stays in use until the next UpdateObjs
    // reaps it.
    ASSERT_EQ(DestroyObj(object), 0);
    EXPECT_EQ(object->dying, 1);
    EXPECT_EQ(ObjDrawClass(object), 1);
    // A second destroy message to a dying object is refused quietly, since several senders may ask
    // for the same end. Another type, such as 7 below, is refused with an anomaly.
    EXPECT_EQ(PostObjMsg(object, kObjMsgDestroy, 0), nullptr);
    EXPECT_EQ(NewAnomalies(), 0u);
    EXPECT_EQ(PostObjMsg(object, 7, 0), nullptr);
    EXPECT_EQ(NewAnomalies(), 1u);
    UpdateObjs();
    EXPECT_EQ(object->in_use, 0);
    // Once the record is free even a destroy message counts as an anomaly, unlike while the object
    // was dying.
    EXPECT_EQ(PostObjMsg(object, kObjMsgDestroy, 0), nullptr);
    EXPECT_EQ(NewAnomalies(), 2u);
}

TEST_F(DisplayObjectsTest, ReapingReturnsMessagesUserDataAndLeftoverCommandsToThePool) {
    DisplayObject* object = CreateObj(nullptr);
    // The object owns this block from here on, and reaping must hand it back to the pool.
    object->user_data = PoolAlloc(24);
    PostObjMsg(object, 8, 100);
    AddObjCmd(object, NewSpriteCmd(kSpriteA, 0, 0, 64));
    // Frees the sprite command beforehand, so the box added later is the sole leftover and
    // accounts for the one anomaly.
    FreeObjCmds(object);
    DestroyObj(object);
    // A command added after the object was destroyed is freed too, with an
    // anomaly.
    AddObjCmd(object, NewBoxCmd(3, &kSmallBox, 0x41));
    UpdateObjs();
    EXPECT_EQ(object->in_use, 0);
    EXPECT_EQ(object->user_data, nullptr);
    EXPECT_EQ(object->msg_head, nullptr);
    EXPECT_EQ(object->draw_list, nullptr);
    // A full pool shows that the two queued messages, the user block and the late box were all
    // returned.
    EXPECT_EQ(PoolFreePercent(), 100);
    EXPECT_EQ(NewAnomalies(), 1u);
}

// A thing id or label index rides in the typed user value beside the
// object's pool block: reaping frees only the block and never takes the
// value for one, whatever number it holds.
TEST_F(DisplayObjectsTest, TheUserValueIsNeverFreedAsABlock) {
    DisplayObject* with_block = CreateObj(nullptr);
    with_block->user_data = PoolAlloc(24);
    with_block->user_value = 0x01000005;
    with_block->user_value_kind = kUserValueThingId;
    DisplayObject* label = CreateObj(nullptr);
    // The number of a pool block's own address.
    label->user_value = static_cast<int32_t>(reinterpret_cast<uintptr_t>(with_block->user_data));
    label->user_value_kind = kUserValueLabelIndex;
    // Both objects go in the same pass. If reaping took the label's number for a pointer, the
    // block of with_block could be freed twice.
    DestroyObj(with_block);
    DestroyObj(label);
    UpdateObjs();
    EXPECT_EQ(with_block->in_use, 0);
    EXPECT_EQ(label->in_use, 0);
    EXPECT_EQ(PoolFreePercent(), 100);
    EXPECT_EQ(NewAnomalies(), 0u);
    // A new object starts without a value.
    DisplayObject* fresh = CreateObj(nullptr);
    // The new object can sit in one of the two records just freed, so an old value must not shine
    // through.
    EXPECT_EQ(fresh->user_value, 0);
    EXPECT_EQ(fresh->user_value_kind, kUserValueNone);
}

TEST_F(DisplayObjectsTest, AnObjectMadeAndDestroyedBetweenFramesIsReaped) {
    UpdateObjs();
    DisplayObject* object = CreateObj(Recording);
    DestroyObj(object);
    UpdateObjs();
    // The creation message was still waiting, but a dying object is reaped without its update
    // routine being called.
    EXPECT_TRUE(g_calls.empty());
    EXPECT_EQ(object->in_use, 0);
    EXPECT_EQ(ActiveObjs(), nullptr);
    EXPECT_EQ(PoolFreePercent(), 100);
}

TEST_F(DisplayObjectsTest, DrawClasses) {
    DisplayObject* a = CreateObj(nullptr);
    DisplayObject* b = CreateObj(nullptr);
    struct Case {
        uint8_t kind;
        bool linked;
        int expected;
    };
    // Kind 4 depends on its link: class 3 with one, class 0 without. Kind 7 falls into class 1,
    // the same as kind 0.
    for (const Case& c : {Case{0, false, 1}, Case{2, false, 2}, Case{4, false, 0}, Case{4, true, 3},
                          Case{7, false, 1}}) {
        a->kind = c.kind;
        a->link = c.linked ? b : nullptr;
        EXPECT_EQ(ObjDrawClass(a), c.expected) << int{c.kind} << " " << c.linked;
    }
    // The last case left the link null, and relinking does not touch it. Below, a link equal to
    // the first argument is replaced by the second, even where that makes the object link to
    // itself.
    RelinkObjs(b, a);
    EXPECT_EQ(a->link, nullptr);
    a->link = b;
    RelinkObjs(b, a);
    EXPECT_EQ(a->link, a);
    EXPECT_EQ(ObjDrawClass(nullptr), -1);
}

TEST_F(DisplayObjectsTest, SortObjsOrdersByLayerThenByYMinusX) {
    struct Placement {
        uint16_t layer;
        int16_t x;
        int16_t y;
    };
    // Record order: 0 .. 4.
    const std::vector<Placement> placements = {
        {2, 0, 0}, {1, 50, 10}, {1, 0, 0}, {0, 9, 9}, {1, 10, 50}};
    for (const Placement& s : placements) {
        DisplayObject* object = CreateObj(nullptr);
        object->layer = s.layer;
        object->x = s.x;
        object->y = s.y;
    }
    // Builds the active list, here in record order, which SortObjs then rearranges.
    UpdateObjs();
    auto order = [] {
        std::vector<int> numbers;
        for (DisplayObject* o = ActiveObjs(); o != nullptr; o = o->next_active)
            numbers.push_back(o->number);
        return numbers;
    };
    EXPECT_EQ(order(), (std::vector<int>{0, 1, 2, 3, 4}));
    SortObjs();
    // Layer 0 first; on layer 1, y - x = -40, 0, 40.
    EXPECT_EQ(order(), (std::vector<int>{3, 1, 2, 4, 0}));
    // Sorting a list that is already in order must leave it unchanged.
    SortObjs();
    EXPECT_EQ(order(), (std::vector<int>{3, 1, 2, 4, 0}));
    EXPECT_LT(CompareObjDepth(GetObj(1), GetObj(2)), 0);
    EXPECT_GT(CompareObjDepth(GetObj(0), GetObj(4)), 0);
    // The other order: y, then x, both descending.
    EXPECT_LT(CompareObjDepthYX(GetObj(4), GetObj(1)), 0);
    // y settles both comparisons: 50 against 10 above, 9 against 0 here, and the larger y comes
    // first.
    EXPECT_LT(CompareObjDepthYX(GetObj(3), GetObj(2)), 0);
    EXPECT_EQ(NewAnomalies(), 0u);
}

TEST_F(DisplayObjectsTest, SortObjsSortsAFullArray) {
    for (int i = 0; i < kDisplayObjects; ++i) {
        DisplayObject* object = CreateObj(nullptr);
        // Layers fall from kDisplayObjects to 1 as the record number rises, so sorting has to
        // reverse the whole list and the last record comes first.
        object->layer = static_cast<uint16_t>(kDisplayObjects - i);
    }
    UpdateObjs();
    SortObjs();
    EXPECT_EQ(ActiveObjs()->number, kDisplayObjects - 1);
    int count = 0;
    for (DisplayObject* o = ActiveObjs(); o != nullptr; o = o->next_active)
        ++count;
    // Walking the list to its end shows that relinking lost no object and made no loop.
    EXPECT_EQ(count, kDisplayObjects);
    EXPECT_EQ(NewAnomalies(), 0u);
}

TEST_F(DisplayObjectsTest, SequenceStepsFramesByTicksAndTellsItsEndOnce) {
    DisplayObject* watcher = CreateObj(nullptr);
    // Without this the creation message would be taken for an end notice at step 1.
    TakeMessages(watcher);
    DrawCmd* seq = NewSequenceCmd(kFourFrames, 0, 0, 0, 3);
    EXPECT_EQ(seq->seq.shade, kObjNoShade);
    NotifyOnSequenceEnd(seq, watcher);
    std::vector<int> frames;
    std::vector<int> notices;
    for (int step = 1; step <= 30; ++step) {
        // The frame is noted before the advance, so step 1 shows frame 0 and each frame appears
        // for three steps.
        frames.push_back(seq->seq.frame);
        AdvanceSeqCmd(seq);
        if (watcher->msg_head != nullptr) {
            notices.push_back(step);
            EXPECT_EQ(watcher->msg_head->type, kObjMsgSequenceDone);
            TakeMessages(watcher);
        }
    }
    const std::vector<int> expected = {0, 0, 0, 1, 1, 1, 2, 2, 2, 3, 3, 3, 0, 0, 0,
                                       1, 1, 1, 2, 2, 2, 3, 3, 3, 0, 0, 0, 1, 1, 1};
    EXPECT_EQ(frames, expected);
    // Four frames of 3 ticks make 12 steps: the advance in step 12 leaves frame 3 for frame 0 and
    // posts the notice. The next wrap, in step 24, posts none.
    EXPECT_EQ(notices, (std::vector<int>{12}));
    FreeCmds(seq);
    EXPECT_EQ(NewAnomalies(), 0u);
}

TEST_F(DisplayObjectsTest, SequencesWithoutFramesStayAtFrameZero) {
    // In turn: a sequence with a frame count of 0, one whose table offset is 0, and two numbers
    // chosen to fall outside the table.
    for (int sequence : {kNoFrames, kUnknownSequence, -5, 100000}) {
        DrawCmd* seq = NewSequenceCmd(sequence, 0, 0, 0, 1);
        for (int step = 0; step < 5; ++step)
            AdvanceSeqCmd(seq);
        EXPECT_EQ(seq->seq.frame, 0) << sequence;
        EXPECT_TRUE(IsRectEmpty(GetSeqCmdRect(seq))) << sequence;
        DrawObj(ObjectWith(seq), kComposeSurface, nullptr);
    }
    EXPECT_TRUE(Drawn().empty());
}

TEST_F(DisplayObjectsTest, ShadesOfOneHundredTwentyEightOrMoreCountFromTwoHundredFiftySix) {
    const Bytes tables = OffsetShadeTables();
    InstallShadeTables(tables.data());
    // Shade 200 is level 56, table 56 * 32 / 128 = 14.
    DrawObj(ObjectWith(NewSpriteCmd(kSpriteA, 11, 21, 200), 100, 200), kComposeSurface, nullptr);
    // The hot spot (1, 1) puts the sprite's corner at 100 + 11 - 1 = 110 and 200 + 21 - 1 = 220.
    // The opposite corner, 3 right and 2 down, holds 21.
    EXPECT_EQ(Compose(110, 220), 10 + 14);
    EXPECT_EQ(Compose(113, 222), 21 + 14);
    // Shade 64 draws the pixels as they are; SetObjShade reaches sprites and
    // sequences.
    DisplayObject* object = ObjectWith(NewSpriteCmd(kSpriteA, 1, 1, 64));
    AddObjCmd(object, NewSequenceCmd(kFourFrames, 20, 0, 0, 1));
    DrawObj(object, kComposeSurface, nullptr);
    EXPECT_EQ(Compose(0, 0), 10);
    EXPECT_EQ(Compose(20, 0), 30);
    // Shade 32 gives table 32 * 32 / 128 = 8, so both pixels below rise by 8. The call reaches
    // every command checked here, not just the head of the list.
    SetObjShade(object, 32);
    EXPECT_EQ(object->draw_list->sprite.shade, 32);
    EXPECT_EQ(object->draw_list->next->seq.shade, 32);
    DrawObj(object, kComposeSurface, nullptr);
    EXPECT_EQ(Compose(0, 0), 10 + 8);
    EXPECT_EQ(Compose(20, 0), 30 + 8);
    EXPECT_EQ(NewAnomalies(), 0u);
}

TEST_F(DisplayObjectsTest, BoxStyles) {
    const Bytes tables = OffsetShadeTables();
    InstallShadeTables(tables.data());
    const Rect box{0, 0, 10, 10};
    struct Case {
        int style;
        int top_left;  // the pixel at (2, 0)
        int inside;    // the pixel at (5, 5)
        uint32_t anomalies;
    };
    // Light is table 24, dark table 8 of the base colour 100.
    for (const Case& c :
         {Case{0x81, 124, 100, 0}, Case{0xC1, 108, 100, 0}, Case{0x41, 100, 100, 0},
          Case{0x01, 100, kBackground, 0}, Case{0x02, kBackground, kBackground, 1}}) {
        // Refilled for each style, so that pixels left by the previous box cannot satisfy a check.
        compose_.assign(compose_.size(), kBackground);
        ResetAnomalies();
        DisplayObject* object = ObjectWith(NewBoxCmd(100, &box, c.style), 50, 60);
        DrawObj(object, kComposeSurface, nullptr);
        // The box lies at (50, 60), so (52, 60) is on its top edge. Style 0x81 lightens that edge
        // to 100 + 24, 0xC1 darkens it to 100 + 8, and 0x01 draws the edge but leaves the inside
        // as it was.
        EXPECT_EQ(Compose(52, 60), c.top_left) << c.style;
        EXPECT_EQ(Compose(55, 65), c.inside) << c.style;
        EXPECT_EQ(NewAnomalies(), c.anomalies) << c.style;
        // A style that draws nothing leaves the drawn Rect empty instead of reporting the box's
        // area.
        const Rect expected = c.anomalies == 0 ? Rect{50, 60, 60, 70} : Rect{};
        EXPECT_EQ(object->drawn_rect, expected) << c.style;
    }
}

TEST_F(DisplayObjectsTest, SpritesThatAreNotLoadedDrawNothingAndCountAnAnomaly) {
    DisplayObject* lone = ObjectWith(NewSpriteCmd(kSpriteMissing, 100, 100, 64));
    DrawObj(lone, kComposeSurface, nullptr);
    EXPECT_TRUE(Drawn().empty());
    EXPECT_TRUE(IsRectEmpty(lone->drawn_rect));
    EXPECT_EQ(NewAnomalies(), 1u);

    // In a sequence the missing element is left out and the rest drawn.
    ResetAnomalies();
    DisplayObject* object = ObjectWith(NewSequenceCmd(kMissingElement, 0, 0, 0, 1), 100, 100);
    DrawObj(object, kComposeSurface, nullptr);
    EXPECT_EQ(Drawn().size(), 4u);
    EXPECT_EQ(Compose(100, 100), 30);
    EXPECT_EQ(object->drawn_rect, (Rect{100, 100, 102, 102}));
    EXPECT_EQ(NewAnomalies(), 1u);
    // The command's Rect is relative to the object, hence (0, 0) rather than (100, 100). Measuring
    // looks up the missing sprite as well, so it adds an anomaly of its own.
    EXPECT_EQ(GetSeqCmdRect(object->draw_list), (Rect{0, 0, 2, 2}));
    EXPECT_EQ(NewAnomalies(), 2u);
}

TEST_F(DisplayObjectsTest, SequenceElementsAreDrawnAroundTheCentreAndScaledByZoom) {
    DisplayObject* object = ObjectWith(NewSequenceCmd(kTwoElements, 5, 6, 0, 1), 100, 200);
    // Sprite A covers {14, 15, 18, 18}, from 5 + 10 - 1 and 6 + 10 - 1, and sprite B covers {1, 2,
    // 3, 4}; the result is their union.
    EXPECT_EQ(GetSeqCmdRect(object->draw_list), (Rect{1, 2, 18, 18}));
    DrawObj(object, kComposeSurface, nullptr);
    // Sprite A's hot spot at (330 - 320) + 100 + 5, (250 - 240) + 200 + 6.
    EXPECT_EQ(Compose(114, 215), 10);
    EXPECT_EQ(Compose(115, 216), 15);
    // Sprite B at (316 - 320) + 105, (236 - 240) + 206.
    EXPECT_EQ(Compose(101, 202), 30);
    EXPECT_EQ(Compose(102, 203), 33);
    EXPECT_EQ(object->drawn_rect, (Rect{101, 202, 118, 218}));
    // Drawing sets the pending bit in the redraw state, and the screen Rect worked out beforehand
    // agrees with what was really covered.
    EXPECT_EQ(object->redraw_state & kRedrawPendingBit, kRedrawPendingBit);
    EXPECT_EQ(GetObjScreenRect(object), object->drawn_rect);

    // One zoom level down: the offsets are halved and sprite A comes from 43
    // groups on (sprite B has no such form: an anomaly).
    compose_.assign(compose_.size(), kBackground);
    ResetAnomalies();
    object->draw_list->seq.zoom = 1;
    DrawObj(object, kComposeSurface, nullptr);
    // Sprite A's offset of 10 becomes 5 while the command's own (5, 6) stays whole: 100 + 5 + 5 =
    // 110 and 200 + 6 + 5 = 211. The smaller form has its hot spot at (0, 0).
    EXPECT_EQ(Compose(110, 211), 40);
    EXPECT_EQ(Drawn().size(), 4u);
    EXPECT_EQ(NewAnomalies(), 1u);
}

TEST_F(DisplayObjectsTest, CommandRects) {
    const Rect box{-3, 4, 20, 9};
    const Point p0{10, 40};
    const Point p1{2, 45};
    const Point shape[4] = {{100, 100}, {120, 100}, {90, 110}, {130, 110}};
    struct Case {
        DrawCmd* cmd;
        Rect expected;
    };
    // Right and bottom edges are exclusive. The line from (10, 40) to (2, 45) therefore ends at 11
    // and 46, whichever end comes first, and a tile measures 64 x 64. kNoSprite gives an empty
    // Rect without an anomaly, unlike a sprite that is not loaded.
    const std::vector<Case> cases = {
        {NewSpriteCmd(kSpriteA, 10, 20, 64), {9, 19, 13, 22}},
        {NewSequenceCmd(kTwoElements, 0, 0, 0, 1), {-4, -4, 13, 12}},
        {NewBoxCmd(1, &box, 1), box},
        {NewLineCmd(&p0, &p1, 1, 0), {2, 40, 11, 46}},
        {NewShapeCmd(shape, 40), {90, 100, 131, 111}},
        {NewTileCmd(3, 5, 6), {5, 6, 69, 70}},
        {NewSpriteCmd(kNoSprite, 10, 20, 64), {}},
    };
    for (size_t i = 0; i < cases.size(); ++i) {
        EXPECT_EQ(GetCmdRect(cases[i].cmd), cases[i].expected) << i;
    }
    EXPECT_EQ(NewAnomalies(), 0u);

    // The object's screen Rect: everything but the shape moved by the
    // position, cut to the screen.
    DisplayObject* object = ObjectWith(cases[0].cmd, 630, 0);
    AddObjCmd(object, cases[4].cmd);
    // The sprite moves by 630 to {639, 19, 643, 22} and is cut at 640; the shape stays at {90,
    // 100, 131, 111}. GetObjCmdsRect joins the same two without moving or cutting them.
    EXPECT_EQ(GetObjScreenRect(object), (Rect{90, 19, 640, 111}));
    EXPECT_EQ(GetObjCmdsRect(object), (Rect{9, 19, 131, 111}));
    // Set by hand rather than through DestroyObj, so that it can be taken back and the object used
    // again.
    object->dying = 1;
    EXPECT_TRUE(IsRectEmpty(GetObjScreenRect(object)));
    object->dying = 0;
    // Frees cases 0 and 4, which the object took over. The loop below must skip both or they would
    // be freed twice.
    FreeObjCmds(object);
    for (size_t i = 1; i < cases.size(); ++i)
        if (i != 4) FreeCmds(cases[i].cmd);
    EXPECT_EQ(NewAnomalies(), 0u);
}

TEST_F(DisplayObjectsTest, DrawObjCoversWhatItsCommandsDrew) {
    const Rect box{0, 0, 3, 3};
    const Point p0{0, 10};
    const Point p1{4, 10};
    DisplayObject* object = ObjectWith(NewBoxCmd(90, &box, 0x41), 200, 100);
    AddObjCmd(object, NewLineCmd(&p0, &p1, 91, 0));
    AddObjCmd(object, NewSpriteCmd(kSpriteB, 10, 0, 64));
    DrawObj(object, kComposeSurface, nullptr);
    // The box ends at (203, 103), the line at (205, 111) and the sprite at (212, 102); the union
    // takes the largest of each.
    EXPECT_EQ(object->drawn_rect, (Rect{200, 100, 212, 111}));
    EXPECT_EQ(Compose(201, 101), 90);
    EXPECT_EQ(Compose(204, 110), 91);
    EXPECT_EQ(Compose(211, 101), 33);
    EXPECT_EQ(Drawn().size(), 9u + 5u + 4u);

    // Clipped: what lies outside the clip is neither drawn nor recorded.
    compose_.assign(compose_.size(), kBackground);
    // Columns 200 and 201 survive the clip, so the sprite at 210 drops out while the line still
    // carries the bottom edge to 111.
    const Rect clip{0, 0, 202, 480};
    DrawObj(object, kComposeSurface, &clip);
    EXPECT_EQ(object->drawn_rect, (Rect{200, 100, 202, 111}));
    EXPECT_EQ(Compose(201, 101), 90);
    EXPECT_EQ(Compose(202, 101), kBackground);
    EXPECT_EQ(Compose(211, 101), kBackground);

    // A dying object is not drawn.
    object->dying = 1;
    compose_.assign(compose_.size(), kBackground);
    DrawObj(object, kComposeSurface, nullptr);
    EXPECT_TRUE(Drawn().empty());
    // The refusal to draw a dying object is counted as an anomaly.
    EXPECT_EQ(NewAnomalies(), 1u);
    object->dying = 0;
}

TEST_F(DisplayObjectsTest, TextCommandsKeepTheirOwnCopyCutToTheLimit) {
    char text[] = "Hello";
    DrawCmd* cmd = NewTextCmd(text, 3, 4, 15);
    // The caller's text is changed after the command is made, so a command that kept the pointer
    // would now read "Jello".
    text[0] = 'J';
    EXPECT_STREQ(cmd->Text(), "Hello");
    // A plain text command takes no width argument and gets 640; the text box below carries the
    // width it was given.
    EXPECT_EQ(cmd->text.width, 640);
    EXPECT_EQ(cmd->text.style, 3);
    EXPECT_EQ(cmd->text.colour, 15);
    const std::string long_text(kMaxCmdTextLength + 50, 'x');
    DrawCmd* box = NewTextBoxCmd(long_text.c_str(), 0, 0, 100, 1, 0x08);
    // The 50 characters over the limit are dropped with one anomaly, and the command is still
    // made.
    EXPECT_EQ(std::strlen(box->Text()), kMaxCmdTextLength);
    EXPECT_EQ(box->text.width, 100);
    EXPECT_EQ(NewAnomalies(), 1u);
    FreeCmds(ChainCmds(cmd, box));
    EXPECT_EQ(PoolFreePercent(), 100);
}

TEST_F(DisplayObjectsTest, CommandListsAndTheirFaults) {
    // A command takes a block of 32 bytes.
    DrawCmd* a = NewSpriteCmd(kSpriteA, 0, 0, 64);
    // Order 5 stands for a block of 2 to the power of 5, that is 32 bytes.
    EXPECT_EQ(PoolBlockOrder(a), 5);
    DrawCmd* b = NewTileCmd(1, 0, 0);
    DrawCmd* c = NewLineCmd(&kOrigin, &kOrigin, 1, 0);
    EXPECT_EQ(ChainCmds(a, b), a);
    EXPECT_EQ(a->next, b);
    // A null chain: an anomaly, and the other chain comes back.
    EXPECT_EQ(ChainCmds(nullptr, c), c);
    EXPECT_EQ(NewAnomalies(), 1u);
    // A chain is never appended to itself.
    EXPECT_EQ(ChainCmds(a, b), a);
    EXPECT_EQ(b->next, nullptr);
    EXPECT_EQ(NewAnomalies(), 2u);
    ChainCmds(a, c);

    DisplayObject* object = CreateObj(nullptr);
    // Hands the creation message back to the pool, which would otherwise not be full again at the
    // check further down.
    TakeMessages(object);
    AddObjCmd(object, a);
    EXPECT_EQ(object->draw_list, a);
    // Only detaches the list: the commands stay valid, and the test still has to free them through
    // a.
    ClearObjCmds(object);
    EXPECT_EQ(object->draw_list, nullptr);

    ResetAnomalies();
    EXPECT_EQ(IsDrawCmd(a), 1);
    // Follows the chain a, b, c, so the last command is marked as freed along with the first.
    FreeCmds(a);
    EXPECT_EQ(a->kind, kCmdFreed);
    EXPECT_EQ(c->kind, kCmdFreed);
    EXPECT_EQ(IsDrawCmd(a), 0);
    EXPECT_EQ(NewAnomalies(), 2u);
    EXPECT_EQ(PoolFreePercent(), 100);

    // Something that is not a command is never read as one.
    ResetAnomalies();
    // Stack memory rather than a pool block, though byte 8 holds a sprite command's kind. FreeCmds
    // has to turn it down and count the fault instead of freeing it.
    uint8_t not_a_command[64] = {};
    not_a_command[8] = kCmdSprite;
    FreeCmds(reinterpret_cast<DrawCmd*>(not_a_command));
    EXPECT_EQ(NewAnomalies(), 2u);
}

}  // namespace
}  // namespace vantor
