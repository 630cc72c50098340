/*
 * Keeps a fixed array of display-object records and runs their life from creation to reaping.
 * CreateObj takes a free record, UpdateObjs rebuilds the active list and runs the update routines,
 * and DestroyObj only marks a record, which ReapDyingObjs later empties. Objects draw through
 * chains of pool-allocated commands, which the New... functions build, AddObjCmd attaches and
 * DrawObj walks. The request flags in g_objs tie these steps together: one call sets a flag and a
 * later step of the frame acts on it. Malformed pointers and chains are counted as anomalies, and
 * the walk over them stops.
 */
#include "base/display_objects.hpp"

#include <algorithm>
#include <array>
#include <cstring>
#include <new>

#include "base/font.hpp"
#include "base/frame_hooks.hpp"
#include "base/guard.hpp"
#include "base/memory.hpp"
#include "base/pool.hpp"
#include "base/redraw.hpp"
#include "base/shading.hpp"

namespace vantor {

// Set just before each update routine is called and null again after each pass.
DisplayObject* CurrentObj = nullptr;

namespace {

constexpr uint32_t kObjectsTag = 0x4F424A53;  // "OBJS"
// No chain of pool blocks can be longer than the pool has blocks: a longer
// walk has met a cycle.
constexpr int kMaxChain = static_cast<int>(kPoolSize >> kPoolMinOrder);
// Update passes in one frame before the pass is cut short: a routine that
// asks for another pass every time would otherwise hold the frame forever.
constexpr int kMaxUpdatePasses = 64;
constexpr int kTextWrapWidth = 640;
constexpr uint8_t kTextStyle = 3;
// Must agree with the square DrawTextureSquare fills, because GetCmdRect measures terrain commands
// with it instead of asking the drawing code.
constexpr int kTerrainSquareSize = 64;

struct ObjState {
    // One allocation of kDisplayObjects records. Null means the module is not initialised, and the
    // entry points that search or index the array test for that.
    DisplayObject* records = nullptr;
    // First record of the active list. It is in record order after RebuildActiveList and in depth
    // order after SortObjs.
    DisplayObject* head = nullptr;
    // Set when a record is taken or reaped, so next_active links change only inside
    // RebuildActiveList and SortObjs, not in the middle of an update walk.
    bool rebuild_wanted = false;
    // Set by DestroyObj. It spares ReapDyingObjs a scan of the whole array when nothing has died.
    bool reap_wanted = false;
    // Cleared at the start of each pass, so a request made by a routine during the pass leads to
    // one more pass.
    bool update_wanted = false;
};

ObjState g_objs;
// Scratch space for SortObjs, with room for one pointer per record. Its contents mean nothing
// between calls.
std::array<DisplayObject*, kDisplayObjects> g_sort_array;

int16_t Clamp16(int64_t v) {
    // Saturates instead of wrapping: 40000 becomes 32767, where a plain cast would give -25536 and
    // throw the object to the other side of the screen.
    return static_cast<int16_t>(std::clamp<int64_t>(v, INT16_MIN, INT16_MAX));
}

// Takes 64-bit edges so that callers can add offsets first without overflow; the limit to 16 bits
// is applied once, here.
Rect MakeRect(int64_t x0, int64_t y0, int64_t x1, int64_t y1) {
    return Rect{Clamp16(x0), Clamp16(y0), Clamp16(x1), Clamp16(y1)};
}

// The intersection, or the empty Rect when they do not meet.
Rect Intersect(const Rect& a, const Rect& b) {
    const Rect r = IntersectRect(a, b);
    return IsRectEmpty(r) ? EmptyRect() : r;
}

Rect MoveRect(const Rect& r, int dx, int dy) {
    // An empty Rect has no position. Moving it would leave edges that mean nothing, so it is
    // returned in its standard empty form.
    if (IsRectEmpty(r)) return EmptyRect();
    return MakeRect(int64_t{r.x0} + dx, int64_t{r.y0} + dy, int64_t{r.x1} + dx, int64_t{r.y1} + dy);
}

// Whether object is one of the records.
bool IsObj(const DisplayObject* object) {
    if (object == nullptr || g_objs.records == nullptr) return false;
    const DisplayObject* first = g_objs.records;
    return object >= first && object < first + kDisplayObjects;
}

// A shade byte of 128 or more stands for 256 - shade.
int EffectiveShade(uint8_t shade) {
    // 200 becomes 56 and 255 becomes 1, while 127 stays 127 and 128 maps to itself.
    return shade >= 128 ? 256 - shade : shade;
}

// Where an object's commands are drawn: its position, projected from the
// map unless it is screen anchored.
void ObjOrigin(const DisplayObject* object, int* x, int* y) {
    *x = object->x;
    *y = object->y;
    // The hook works in place: it receives the map position through the pointers and replaces it
    // with the screen position.
    if (!object->screen_anchored) GetFrameHooks().MapToScreen(x, y);
}

void FreeMessages(DisplayObject* object) {
    ObjMsg* msg = object->msg_head;
    for (int steps = 0; msg != nullptr; ++steps) {
        // A broken link or a cycle ends the walk with one anomaly. What lies behind that point is
        // left alone, since its links cannot be relied on.
        if (steps >= kMaxChain || !IsPoolBlock(msg)) {
            CountAnomaly();
            break;
        }
        // The link has to be read before PoolFree, because the block no longer belongs to the
        // queue afterwards.
        ObjMsg* next = msg->next;
        PoolFree(msg);
        msg = next;
    }
    // Both ends are cleared together. PostObjMsg decides by msg_tail where to append, so a stale
    // tail would make it write into a freed block.
    object->msg_head = nullptr;
    object->msg_tail = nullptr;
}

void FreeUserData(DisplayObject* object) {
    if (object->user_data != nullptr) {
        if (IsPoolBlock(object->user_data)) {
            PoolFree(object->user_data);
        } else {
            // A pointer that is not a pool block is dropped without being freed.
            CountAnomaly();
        }
    }
    object->user_data = nullptr;
}

// Calls f on each valid command of chain in order. The walk ends at a
// command that is not valid (whose link cannot be trusted) and at a cycle,
// each with anomalies.
template <class F>
void ForEachCmd(DrawCmd* chain, F f) {
    int steps = 0;
    for (DrawCmd* cmd = chain; cmd != nullptr;) {
        if (!IsDrawCmd(cmd)) return;
        if (++steps > kMaxChain) {
            CountAnomaly();
            return;
        }
        // The link is saved before f runs, because f may free the command, as FreeCmds does.
        DrawCmd* next = cmd->next;
        f(cmd);
        cmd = next;
    }
}

DrawCmd* NewCmd(uint8_t kind, size_t extra) {
    // Extra bytes lie directly behind the record in the same block, so freeing the command frees
    // its text as well. The value-initialised record starts with a null next.
    void* block = PoolAlloc(ObjPoolRequest(sizeof(DrawCmd) + extra));
    auto* cmd = new (block) DrawCmd{};
    cmd->kind = kind;
    return cmd;
}

DrawCmd* NewText(const char* text, int x, int y, int width, int colour, int style) {
    if (text == nullptr) {
        CountAnomaly();
        text = "";
    }
    // Looking one byte past the limit tells a text of exactly 4000 bytes, which is kept whole,
    // from a longer one, which returns 4001 and is cut. No more of an overlong text is read.
    size_t length = strnlen(text, kMaxCmdTextLength + 1);
    if (length > kMaxCmdTextLength) {
        CountAnomaly();
        length = kMaxCmdTextLength;
    }
    // The extra byte holds the terminating NUL, which is not part of length.
    DrawCmd* cmd = NewCmd(kCmdText, length + 1);
    cmd->text = TextCmdFields{Clamp16(x), Clamp16(y), width, static_cast<uint8_t>(colour),
                              static_cast<uint8_t>(style)};
    std::copy_n(text, length, cmd->Text());
    cmd->Text()[length] = '\0';
    return cmd;
}

TextItem TextItemOf(const DrawCmd* cmd, int dx, int dy) {
    TextItem item;
    item.x = Clamp16(int64_t{cmd->text.x} + dx);
    item.y = Clamp16(int64_t{cmd->text.y} + dy);
    item.width = cmd->text.width;
    item.colour = cmd->text.colour;
    item.style = cmd->text.style;
    // Points into the command's own block, so the item must not be used after the command is
    // freed.
    item.text = cmd->Text();
    return item;
}

// The sprite an element of a sequence frame draws at a zoom level.
SpriteId ZoomedSprite(SpriteId sprite, int zoom) {
    // Zoom level 2 adds 0x560000 to the sprite id, and level 0 leaves it as it is.
    return sprite + static_cast<SpriteId>(zoom) * kZoomGroupStep;
}

// An element offset from the sequence's centre, scaled down by the zoom
// level.
int ZoomOffset(int offset, int centre, int zoom) {
    // Offset 10 with centre 50 at zoom 2 gives -40 >> 2 = -10. Negative distances round down, so
    // -5 at zoom 1 gives -3 where 5 gives 2. The shift is capped because zoom comes from a byte
    // and could exceed the width of an int.
    return (offset - centre) >> std::min(zoom, 15);
}

void DrawBoxCmd(int buffer, const DrawCmd* cmd, int dx, int dy, const Rect* clip) {
    const Rect moved = MakeRect(int64_t{cmd->box.x0} + dx, int64_t{cmd->box.y0} + dy,
                                int64_t{cmd->box.x1} + dx, int64_t{cmd->box.y1} + dy);
    // The early returns leave LastDrawRect as the caller set it. DrawObj empties it before each
    // command, so a skipped box adds nothing to the drawn area.
    if (IsRectEmpty(moved)) return;
    if (clip != nullptr && IsRectEmpty(Intersect(moved, *clip))) return;
    const uint8_t style = cmd->box.style;
    if ((style & kBoxStyleMask) != kBoxStyleValid) {
        CountAnomaly();
        return;
    }
    // Bit 6 changes meaning with bit 7: 0xC1 is a sunken bevel and 0x81 a bevel that is not
    // sunken, while 0x41 is a filled box and 0x01 an outline.
    if (style & kBoxBevelled) {
        DrawBevelBox(buffer, &moved, cmd->box.colour, (style & kBoxSunkenOrFilled) ? 1 : 0, clip);
    } else if (style & kBoxSunkenOrFilled) {
        FillRect(buffer, &moved, cmd->box.colour, clip);
    } else {
        FrameRect(buffer, &moved, cmd->box.colour, clip);
    }
    // What the box covered: the moved Rect on the screen, within clip.
    Rect covered = Intersect(moved, *GetScreenRect());
    if (clip != nullptr) covered = Intersect(covered, *clip);
    LastDrawRect = covered;
}

}  // namespace

size_t ObjPoolRequest(size_t bytes) {
    // The pool hands out whole power-of-two blocks of at least the request
    // plus two bytes, and the caller gets all of the block: ask for the least
    // that still yields bytes, so a draw command takes a 32-byte block.
    const size_t request = bytes > 2 ? bytes - 2 : bytes;
    // For 32 bytes the request is 30, which fits a 32-byte block exactly. For 33 it is 31, which
    // with the pool's two bytes needs a 64-byte block.
    const int order = PoolOrderFor(request);
    if (order <= kPoolMaxOrder && (size_t{1} << order) >= bytes) return request;
    // Reached when the order is beyond the pool's largest or the block would be too small; the
    // full size is then requested unchanged.
    return bytes;
}

int ObjectsInit() {
    // A second call starts over: the old array and what its records hold are released before a new
    // one is allocated.
    if (g_objs.records != nullptr) ObjectsShutdown();
    void* block = AllocMem(sizeof(DisplayObject) * kDisplayObjects, kObjectsTag);
    if (block == nullptr) return 1;
    auto* records = static_cast<DisplayObject*>(block);
    for (int i = 0; i < kDisplayObjects; ++i) {
        DisplayObject* object = new (&records[i]) DisplayObject{};
        // The number is set once here and survives reuse of the record, which lets sequence
        // commands name their receiver by number.
        object->number = static_cast<int16_t>(i);
    }
    g_objs = ObjState{};
    // Must follow the reset of g_objs, which would otherwise wipe the new pointer.
    g_objs.records = records;
    CurrentObj = nullptr;
    ResetRedraw();
    return 0;
}

int ObjectsShutdown() {
    if (g_objs.records == nullptr) return 0;
    for (int i = 0; i < kDisplayObjects; ++i) {
        DisplayObject* object = &g_objs.records[i];
        // Free records need no work, since reaping released their blocks before clearing in_use.
        if (!object->in_use) continue;
        // What the records still hold goes back to the pool, while there is
        // one to give it to.
        if (IsPoolBlock(object->draw_list)) FreeCmds(object->draw_list);
        object->draw_list = nullptr;
        FreeUserData(object);
        if (IsPoolBlock(object->msg_head)) FreeMessages(object);
    }
    FreeMem(g_objs.records);
    g_objs = ObjState{};
    CurrentObj = nullptr;
    ResetRedraw();
    return 0;
}

DisplayObject* CreateObj(ObjUpdateRoutine routine) {
    if (g_objs.records == nullptr) {
        CountAnomaly();
        return nullptr;
    }
    DisplayObject* object = nullptr;
    for (int i = 0; i < kDisplayObjects; ++i) {
        // The lowest free number wins, so a reaped record can be handed out again soon. A pointer
        // kept past reaping may then refer to a different object.
        if (!g_objs.records[i].in_use) {
            object = &g_objs.records[i];
            break;
        }
    }
    if (object == nullptr) {
        CountAnomaly();
        return nullptr;
    }
    // The record number and the active link stay: the record may still be
    // in the active list that this frame walks.
    object->redraw_state = kRedrawChanging;
    object->kind = 0;
    object->dying = 0;
    object->creator_bytes[0] = object->creator_bytes[1] = 0;
    object->screen_anchored = 0;
    object->in_use = 1;
    object->link = nullptr;
    object->layer = 0;
    object->update = routine;
    object->msg_head = nullptr;
    object->msg_tail = nullptr;
    // PostObjMsg refuses records that are free or dying and appends by msg_tail, so in_use, dying
    // and both queue pointers must be set before this call.
    PostObjMsg(object, kObjMsgCreated, 0);
    object->user_data = nullptr;
    object->user_value = 0;
    object->user_value_kind = kUserValueNone;
    object->draw_list = nullptr;
    object->x = object->y = 0;
    object->creator_words[0] = object->creator_words[1] = 0;
    object->drawn_rect = EmptyRect();
    object->map_rect = EmptyRect();
    object->second_rect = EmptyRect();
    // The object joins the active list at the next rebuild. Made inside an update routine, it
    // waits for another pass or for the next frame.
    g_objs.rebuild_wanted = true;
    return object;
}

ObjMsg* PostObjMsg(DisplayObject* object, uint32_t type, uint32_t payload_size) {
    if (object == nullptr) return nullptr;
    if (!IsObj(object) || !object->in_use) {
        CountAnomaly();
        return nullptr;
    }
    if (object->dying) {
        // Telling a dying object to go is harmless repetition and is not counted. In either case
        // the caller gets null and must not fill a payload.
        if (type != kObjMsgDestroy) CountAnomaly();
        return nullptr;
    }
    if (payload_size > kMaxObjMsgPayload) {
        CountAnomaly();
        return nullptr;
    }
    void* block = PoolAlloc(ObjPoolRequest(sizeof(ObjMsg) + payload_size));
    auto* msg = new (block) ObjMsg{};
    msg->type = type;
    msg->size = payload_size;
    // Zeroed so that payload bytes the caller leaves unset read as 0.
    std::fill_n(msg->Payload(), payload_size, uint8_t{0});
    if (object->msg_tail != nullptr) {
        // Appending at the tail keeps the messages in the order they were posted.
        object->msg_tail->next = msg;
    } else {
        object->msg_head = msg;
    }
    object->msg_tail = msg;
    return msg;
}

int DestroyObj(DisplayObject* object) {
    if (!IsObj(object)) {
        CountAnomaly();
        return 1;
    }
    if (!object->in_use) return 1;
    object->redraw_state = kRedrawChanging;
    // The record stays in use and linked until it is reaped, so an object may destroy itself or
    // others during the update walk without breaking the list.
    object->dying = 1;
    object->draw_list = nullptr;
    g_objs.reap_wanted = true;
    return 0;
}

int ObjDrawClass(const DisplayObject* object) {
    if (object == nullptr || !object->in_use) return -1;
    // A link outweighs the kind: a linked object of kind 2 or 4 still yields 3.
    if (object->link != nullptr) return 3;
    if (object->kind == 2) return 2;
    if (object->kind == 4) return 0;
    return 1;
}

DisplayObject* ActiveObjs() {
    return g_objs.head;
}

DisplayObject* GetObj(int number) {
    if (g_objs.records == nullptr || number < 0 || number >= kDisplayObjects) return nullptr;
    // The record is returned whether or not it is in use; the caller has to check.
    return &g_objs.records[number];
}

int RebuildActiveList() {
    if (!g_objs.rebuild_wanted || g_objs.records == nullptr) return 1;
    g_objs.rebuild_wanted = false;
    DisplayObject* tail = nullptr;
    g_objs.head = nullptr;
    for (int i = 0; i < kDisplayObjects; ++i) {
        DisplayObject* object = &g_objs.records[i];
        // Links of free records are cleared too, so no old chain remains. With records 0, 3 and 7
        // in use the list becomes 0, 3, 7, and any earlier depth order is lost until SortObjs
        // runs.
        object->next_active = nullptr;
        if (!object->in_use) continue;
        if (tail != nullptr) {
            tail->next_active = object;
        } else {
            g_objs.head = object;
        }
        tail = object;
    }
    return 0;
}

int CompareObjDepth(const DisplayObject* a, const DisplayObject* b) {
    if (a->layer != b->layer) return int{a->layer} - int{b->layer};
    // In the same layer, x 10, y 30 gives depth 20 and x 5, y 10 gives 5. The difference is 15, so
    // the second is drawn first. The int arithmetic cannot overflow with 16-bit coordinates.
    return (int{a->y} - int{a->x}) - (int{b->y} - int{b->x});
}

int CompareObjDepthYX(const DisplayObject* a, const DisplayObject* b) {
    // With y 50 against 20 the result is -30, which puts the object with the larger y first.
    if (a->y != b->y) return int{b->y} - int{a->y};
    return int{b->x} - int{a->x};
}

void RelinkObjs(const DisplayObject* from, DisplayObject* to) {
    // A null from would match every record without a link and tie them all to to.
    if (g_objs.records == nullptr || from == nullptr) return;
    for (int i = 0; i < kDisplayObjects; ++i) {
        if (g_objs.records[i].link == from) g_objs.records[i].link = to;
    }
}

void SortObjs() {
    size_t count = 0;
    for (DisplayObject* object = g_objs.head; object != nullptr; object = object->next_active) {
        // The array has room for every record, so a longer list must contain a cycle. The list is
        // then left as it is.
        if (count == g_sort_array.size()) {
            CountAnomaly();
            return;
        }
        g_sort_array[count++] = object;
    }
    if (count < 2) return;
    bool ordered = true;
    for (size_t i = 0; i + 1 < count && ordered; ++i) {
        ordered = CompareObjDepth(g_sort_array[i], g_sort_array[i + 1]) <= 0;
    }
    // Leaving an ordered list alone saves the sort and also keeps objects of equal depth in place,
    // since std::sort may swap equals.
    if (ordered) return;
    std::sort(
        g_sort_array.begin(), g_sort_array.begin() + static_cast<ptrdiff_t>(count),
        [](const DisplayObject* a, const DisplayObject* b) { return CompareObjDepth(a, b) < 0; });
    g_objs.head = g_sort_array[0];
    for (size_t i = 0; i + 1 < count; ++i) {
        g_sort_array[i]->next_active = g_sort_array[i + 1];
    }
    g_sort_array[count - 1]->next_active = nullptr;
}

void RequestObjUpdate() {
    g_objs.update_wanted = true;
}

void UpdateObjs() {
    // Guarantees at least one pass per call, even when nobody has asked for an update.
    g_objs.update_wanted = true;
    // Reaping first lets the rebuild in the first pass drop objects destroyed since the last
    // update.
    ReapDyingObjs();
    int passes = 0;
    while (g_objs.update_wanted) {
        // 64 passes run in full; the request for a 65th is counted and dropped.
        if (passes++ == kMaxUpdatePasses) {
            CountAnomaly();
            g_objs.update_wanted = false;
            break;
        }
        g_objs.update_wanted = false;
        RebuildActiveList();
        for (DisplayObject* object = g_objs.head; object != nullptr; object = object->next_active) {
            // A dying object has had its last update.
            if (!object->in_use || object->dying || object->update == nullptr) continue;
            // Only the exact value kRedrawStatic rests. A static object showing a sequence has the
            // pending bit added by DrawObj, making 3, and is updated. A message posted to an
            // object further down the list is seen in this pass, one to an earlier object only in
            // a later pass.
            if (object->redraw_state != kRedrawStatic || object->msg_head != nullptr) {
                CurrentObj = object;
                object->update(object);
            }
        }
        CurrentObj = nullptr;
    }
    // Frees what the routines destroyed. The list keeps those records until the next rebuild, so
    // walkers in between must test in_use.
    ReapDyingObjs();
}

void ReapDyingObjs() {
    if (!g_objs.reap_wanted || g_objs.records == nullptr) return;
    g_objs.reap_wanted = false;
    // Every record is looked at, not only the active list: an object made
    // and destroyed between two rebuilds is not in the list yet.
    for (int i = 0; i < kDisplayObjects; ++i) {
        DisplayObject* object = &g_objs.records[i];
        if (!object->dying) continue;
        if (!object->in_use) {
            CountAnomaly();
            object->dying = 0;
            continue;
        }
        // DestroyObj cleared the list, so commands found here were attached afterwards.
        if (object->draw_list != nullptr) {
            CountAnomaly();
            FreeCmds(object->draw_list);
            object->draw_list = nullptr;
        }
        FreeUserData(object);
        FreeMessages(object);
        // The area it covered shows what lies behind it from the next frame.
        AddDirtyRect(&object->drawn_rect);
        object->drawn_rect = EmptyRect();
        object->in_use = 0;
        object->dying = 0;
        g_objs.rebuild_wanted = true;
    }
}

DrawCmd* NewSpriteCmd(SpriteId sprite, int x, int y, int shade) {
    DrawCmd* cmd = NewCmd(kCmdSprite, 0);
    // The shade is cut to its low byte and kept raw; EffectiveShade interprets it when drawing.
    cmd->sprite = SpriteCmdFields{sprite, Clamp16(x), Clamp16(y), static_cast<uint8_t>(shade)};
    return cmd;
}

DrawCmd* NewSequenceCmd(int sequence, int x, int y, int zoom, int ticks_per_frame) {
    DrawCmd* cmd = NewCmd(kCmdSequence, 0);
    SequenceCmdFields seq{};
    seq.sequence = static_cast<uint32_t>(sequence);
    seq.frame = 0;
    // Nobody is told about the end until NotifyOnSequenceEnd names a receiver.
    seq.notify = -1;
    seq.x = Clamp16(x);
    seq.y = Clamp16(y);
    seq.ticks_per_frame = static_cast<uint8_t>(ticks_per_frame);
    seq.tick_counter = 0;
    seq.zoom = static_cast<uint8_t>(zoom);
    seq.shade = kObjNoShade;
    cmd->seq = seq;
    return cmd;
}

void NotifyOnSequenceEnd(DrawCmd* command, DisplayObject* object) {
    if (!IsDrawCmd(command)) return;
    if (command->kind != kCmdSequence || (object != nullptr && !IsObj(object))) {
        CountAnomaly();
        return;
    }
    // A null object cancels an earlier request. The record number is stored, not the pointer.
    command->seq.notify = object != nullptr ? object->number : int16_t{-1};
}

DrawCmd* NewTextCmd(const char* text, int x, int y, int colour) {
    return NewText(text, x, y, kTextWrapWidth, colour, kTextStyle);
}

DrawCmd* NewTextBoxCmd(const char* text, int x, int y, int width, int colour, int style) {
    return NewText(text, x, y, width, colour, style);
}

DrawCmd* NewBoxCmd(int colour, const Rect* rect, int box_style) {
    DrawCmd* cmd = NewCmd(kCmdBox, 0);
    const Rect r = rect != nullptr ? *rect : EmptyRect();
    if (rect == nullptr) CountAnomaly();
    cmd->box = BoxCmdFields{
        r.x0, r.y0, r.x1, r.y1, static_cast<uint8_t>(colour), static_cast<uint8_t>(box_style)};
    return cmd;
}

DrawCmd* NewLineCmd(const Point* p0, const Point* p1, int colour, int pattern) {
    DrawCmd* cmd = NewCmd(kCmdLine, 0);
    const Point a = p0 != nullptr ? *p0 : Point{};
    const Point b = p1 != nullptr ? *p1 : Point{};
    if (p0 == nullptr || p1 == nullptr) CountAnomaly();
    cmd->line = LineCmdFields{
        a.x, a.y, b.x, b.y, static_cast<uint8_t>(colour), static_cast<uint8_t>(pattern)};
    return cmd;
}

DrawCmd* NewShapeCmd(const Point* points, int shade_level) {
    DrawCmd* cmd = NewCmd(kCmdShape, 0);
    if (points == nullptr) CountAnomaly();
    // Exactly four points are read, so the caller's array must hold that many.
    for (int i = 0; i < 4; ++i) {
        cmd->shape.x[i] = points != nullptr ? points[i].x : int16_t{0};
        cmd->shape.y[i] = points != nullptr ? points[i].y : int16_t{0};
    }
    cmd->shape.shade_level = static_cast<uint8_t>(shade_level);
    return cmd;
}

DrawCmd* NewTileCmd(int texture, int x, int y) {
    DrawCmd* cmd = NewCmd(kCmdTerrain, 0);
    cmd->terrain = TerrainCmdFields{Clamp16(x), Clamp16(y), Clamp16(texture)};
    return cmd;
}

int IsDrawCmd(const DrawCmd* command) {
    // Commands live in the pool; anything else is not one (and is not read).
    if (command != nullptr && IsPoolBlock(command) && command->kind >= kCmdSprite &&
        command->kind <= kCmdTerrain) {
        return 1;
    }
    // Null counts as invalid here, so code for which a missing command is normal has to test for
    // null first, as ForEachCmd does.
    CountAnomaly(2);
    return 0;
}

void FreeCmds(DrawCmd* chain) {
    ForEachCmd(chain, [](DrawCmd* cmd) {
        // The mark lies outside the valid kinds, so while it stands in the block a stale pointer
        // to it fails IsDrawCmd.
        cmd->kind = kCmdFreed;
        PoolFree(cmd);
    });
}

void FreeObjCmds(DisplayObject* object) {
    if (object == nullptr) {
        CountAnomaly();
        return;
    }
    FreeCmds(object->draw_list);
    // Clearing the pointer keeps later drawing and reaping away from the freed blocks.
    object->draw_list = nullptr;
}

void ClearObjCmds(DisplayObject* object) {
    if (object == nullptr) {
        CountAnomaly();
        return;
    }
    // Whoever calls this must hold the chain elsewhere, or its blocks can no longer be returned to
    // the pool.
    object->draw_list = nullptr;
}

DrawCmd* ChainCmds(DrawCmd* a, DrawCmd* b) {
    if (a == nullptr) {
        CountAnomaly();
        return b;
    }
    DrawCmd* last = nullptr;
    bool cycle = false;
    ForEachCmd(a, [&](DrawCmd* cmd) {
        if (cmd == b) cycle = true;
        last = cmd;
    });
    // Appending a chain to itself would make a cycle; a walk that ended
    // early leaves no trustworthy end.
    if (cycle || last == nullptr || (last->next != nullptr)) {
        CountAnomaly();
        // On refusal a stays as it was and b is not attached, so b still belongs to the caller.
        return a;
    }
    last->next = b;
    return a;
}

void AddObjCmd(DisplayObject* object, DrawCmd* command) {
    if (object == nullptr) {
        CountAnomaly();
        return;
    }
    if (command == nullptr) return;
    if (object->draw_list == nullptr) {
        object->draw_list = command;
    } else {
        // Each append walks the whole list to find its end.
        ChainCmds(object->draw_list, command);
    }
}

void SetObjShade(DisplayObject* object, int shade) {
    if (object == nullptr) {
        CountAnomaly();
        return;
    }
    ForEachCmd(object->draw_list, [shade](DrawCmd* cmd) {
        if (cmd->kind == kCmdSprite) cmd->sprite.shade = static_cast<uint8_t>(shade);
        if (cmd->kind == kCmdSequence) cmd->seq.shade = static_cast<uint8_t>(shade);
    });
}

Rect GetCmdRect(const DrawCmd* command) {
    if (!IsDrawCmd(command)) return EmptyRect();
    switch (command->kind) {
        case kCmdSprite: {
            const SpriteCmdFields& s = command->sprite;
            if (s.sprite == kNoSprite) return EmptyRect();
            int width = 0, height = 0, hot_x = 0, hot_y = 0;
            if (GetSpriteInfoIfLoaded(s.sprite, &width, &height, &hot_x, &hot_y) != 0) {
                return EmptyRect();
            }
            // The hot spot is the point placed at x, y: with x 100, hot_x 8 and width 32 the Rect
            // runs from 92 to 124.
            const int64_t x0 = int64_t{s.x} - hot_x;
            const int64_t y0 = int64_t{s.y} - hot_y;
            return MakeRect(x0, y0, x0 + width, y0 + height);
        }
        case kCmdSequence:
            return GetSeqCmdRect(command);
        case kCmdText: {
            const TextItem item = TextItemOf(command, 0, 0);
            return *MeasureTextItem(&item);
        }
        case kCmdBox: {
            const BoxCmdFields& b = command->box;
            return Rect{b.x0, b.y0, b.x1, b.y1};
        }
        case kCmdLine: {
            const LineCmdFields& l = command->line;
            // Both end points are drawn but x1 and y1 are exclusive, hence the added 1: a line
            // from (5, 9) to (2, 9) covers 2, 9, 6, 10.
            return MakeRect(std::min(l.x0, l.x1), std::min(l.y0, l.y1),
                            int64_t{std::max(l.x0, l.x1)} + 1, int64_t{std::max(l.y0, l.y1)} + 1);
        }
        case kCmdShape: {
            const ShapeCmdFields& s = command->shape;
            const auto [x0, x1] = std::minmax_element(s.x, s.x + 4);
            const auto [y0, y1] = std::minmax_element(s.y, s.y + 4);
            return MakeRect(*x0, *y0, int64_t{*x1} + 1, int64_t{*y1} + 1);
        }
        case kCmdTerrain: {
            // The square DrawTextureSquare covers.
            const TerrainCmdFields& t = command->terrain;
            return MakeRect(t.x, t.y, int64_t{t.x} + kTerrainSquareSize,
                            int64_t{t.y} + kTerrainSquareSize);
        }
        default:
            return EmptyRect();
    }
}

int GetSeqCmdFrame(const DrawCmd* command, int* count, const SequenceElement** elements,
                   int* centre_x, int* centre_y) {
    if (!IsDrawCmd(command) || command->kind != kCmdSequence) {
        // Zeroed outputs let a caller's element loop run no times even if it ignores the result.
        if (count != nullptr) *count = 0;
        if (elements != nullptr) *elements = nullptr;
        if (centre_x != nullptr) *centre_x = 0;
        if (centre_y != nullptr) *centre_y = 0;
        CountAnomaly();
        return 1;
    }
    return GetSequenceFrame(static_cast<int>(command->seq.sequence), command->seq.frame, count,
                            elements, centre_x, centre_y);
}

Rect GetSeqCmdRect(const DrawCmd* command) {
    int count = 0, cx = 0, cy = 0;
    const SequenceElement* elements = nullptr;
    if (GetSeqCmdFrame(command, &count, &elements, &cx, &cy) != 0) return EmptyRect();
    const SequenceCmdFields& seq = command->seq;
    Rect covered = EmptyRect();
    for (int i = 0; i < count; ++i) {
        const SequenceElement& e = elements[i];
        int width = 0, height = 0, hot_x = 0, hot_y = 0;
        if (GetSpriteInfoIfLoaded(ZoomedSprite(e.sprite, seq.zoom), &width, &height, &hot_x,
                                  &hot_y) != 0) {
            // A sprite that is not loaded has no known size, so the Rect can grow once it is.
            continue;
        }
        const int64_t x0 = ZoomOffset(e.x, cx, seq.zoom) - hot_x;
        const int64_t y0 = ZoomOffset(e.y, cy, seq.zoom) - hot_y;
        const Rect box = MakeRect(x0, y0, x0 + width, y0 + height);
        UnionRect(&covered, &box);
    }
    // The elements are measured around the centre first, and the command's own offset is added
    // once to the union.
    return MoveRect(covered, seq.x, seq.y);
}

void AdvanceSeqCmd(DrawCmd* command) {
    if (!IsDrawCmd(command)) return;
    if (command->kind != kCmdSequence) {
        CountAnomaly();
        return;
    }
    SequenceCmdFields& seq = command->seq;
    seq.tick_counter = static_cast<uint8_t>(seq.tick_counter + 1);
    // With ticks_per_frame 3 every third call moves on a frame. With 0 the byte counter must wrap
    // from 255 to 0 to match, so a frame lasts 256 calls.
    if (seq.tick_counter != seq.ticks_per_frame) return;
    seq.tick_counter = 0;
    const int frames = GetSequenceLength(static_cast<int>(seq.sequence));
    if (frames <= 0) {
        // Nothing to step through.
        seq.frame = 0;
        return;
    }
    ++seq.frame;
    // With 4 frames, frame 3 steps to 4 and falls through to the restart at 0.
    if (seq.frame < frames) return;
    seq.frame = 0;
    if (seq.notify >= 0) {
        PostObjMsg(GetObj(seq.notify), kObjMsgSequenceDone, 0);
        // Cleared after the first run, so later loops stay silent.
        seq.notify = -1;
    }
}

void AdvanceObjSeqs(DisplayObject* object) {
    if (object == nullptr) return;
    ForEachCmd(object->draw_list, [](DrawCmd* cmd) {
        // The kind is tested here because AdvanceSeqCmd counts an anomaly for other kinds.
        if (cmd->kind == kCmdSequence) AdvanceSeqCmd(cmd);
    });
}

int DrawSeqCmd(int buffer, const DrawCmd* command, int x, int y, int shade, const Rect* clip) {
    // Emptied first, so a command without a valid frame reports no drawn area.
    LastDrawRect = EmptyRect();
    int count = 0, cx = 0, cy = 0;
    const SequenceElement* elements = nullptr;
    if (GetSeqCmdFrame(command, &count, &elements, &cx, &cy) != 0) return 0;
    const SequenceCmdFields& seq = command->seq;
    // The shade comes from the argument, not from the command; DrawObj passes the command's own.
    const int level = EffectiveShade(static_cast<uint8_t>(shade));
    Rect covered = EmptyRect();
    for (int i = 0; i < count; ++i) {
        const SequenceElement& e = elements[i];
        const int px = ZoomOffset(e.x, cx, seq.zoom) + x + seq.x;
        const int py = ZoomOffset(e.y, cy, seq.zoom) + y + seq.y;
        DrawSpriteIfLoaded(buffer, ZoomedSprite(e.sprite, seq.zoom), px, py, clip, level);
        UnionRect(&covered, &LastDrawRect);
    }
    LastDrawRect = covered;
    return 0;
}

int DrawObj(DisplayObject* object, int buffer, const Rect* clip) {
    if (object == nullptr) {
        CountAnomaly();
        return 0;
    }
    // A destroyed object has no list and leaves here with drawn_rect untouched, which
    // ReapDyingObjs still needs to mark the area dirty.
    if (object->draw_list == nullptr) return 0;
    if (object->dying) {
        CountAnomaly();
        return 0;
    }
    int ox = 0, oy = 0;
    ObjOrigin(object, &ox, &oy);
    object->drawn_rect = EmptyRect();
    ForEachCmd(object->draw_list, [&](DrawCmd* cmd) {
        // Without this reset a command that draws nothing would add the area of the one before it.
        LastDrawRect = EmptyRect();
        switch (cmd->kind) {
            case kCmdSprite: {
                const SpriteCmdFields& s = cmd->sprite;
                DrawSpriteIfLoaded(buffer, s.sprite, s.x + ox, s.y + oy, clip,
                                   EffectiveShade(s.shade));
                break;
            }
            case kCmdSequence:
                DrawSeqCmd(buffer, cmd, ox, oy, cmd->seq.shade, clip);
                // Keeps a static object from resting while it animates: 2 becomes 3, which
                // UpdateObjs does not treat as static.
                object->redraw_state |= kRedrawPendingBit;
                break;
            case kCmdText: {
                const TextItem item = TextItemOf(cmd, ox, oy);
                DrawTextItem(buffer, &item, clip);
                break;
            }
            case kCmdBox:
                DrawBoxCmd(buffer, cmd, ox, oy, clip);
                break;
            case kCmdLine: {
                const LineCmdFields& l = cmd->line;
                const Point p0{Clamp16(int64_t{l.x0} + ox), Clamp16(int64_t{l.y0} + oy)};
                const Point p1{Clamp16(int64_t{l.x1} + ox), Clamp16(int64_t{l.y1} + oy)};
                DrawLine(buffer, &p0, &p1, l.colour, l.pattern, clip);
                break;
            }
            case kCmdShape: {
                const ShapeCmdFields& s = cmd->shape;
                Point points[4];
                for (int i = 0; i < 4; ++i)
                    points[i] = Point{s.x[i], s.y[i]};
                // The points go in without ox and oy, matching the separate union in
                // GetObjScreenRect.
                ShadeTrapezoid(buffer, points, 4, s.shade_level, clip);
                break;
            }
            case kCmdTerrain: {
                const TerrainCmdFields& t = cmd->terrain;
                DrawTextureSquare(buffer, t.texture, t.x + ox, t.y + oy, clip);
                break;
            }
            default:
                CountAnomaly();
                break;
        }
        UnionRect(&object->drawn_rect, &LastDrawRect);
    });
    return 0;
}

Rect GetObjCmdsRect(const DisplayObject* object) {
    Rect covered = EmptyRect();
    if (object == nullptr) return covered;
    ForEachCmd(object->draw_list, [&](DrawCmd* cmd) {
        const Rect r = GetCmdRect(cmd);
        UnionRect(&covered, &r);
    });
    return covered;
}

Rect GetObjScreenRect(const DisplayObject* object) {
    if (object == nullptr || object->draw_list == nullptr || object->dying) return EmptyRect();
    int ox = 0, oy = 0;
    ObjOrigin(object, &ox, &oy);
    // Shapes are drawn at their own screen coordinates; everything else is
    // moved by the object's position.
    Rect relative = EmptyRect();
    Rect absolute = EmptyRect();
    ForEachCmd(object->draw_list, [&](DrawCmd* cmd) {
        const Rect r = GetCmdRect(cmd);
        UnionRect(cmd->kind == kCmdShape ? &absolute : &relative, &r);
    });
    // Only the relative part is moved. If it is empty, MoveRect keeps it empty, so an object made
    // of shapes alone gets no stray area at its position.
    Rect covered = MoveRect(relative, ox, oy);
    UnionRect(&covered, &absolute);
    return Intersect(covered, *GetScreenRect());
}

}  // namespace vantor
