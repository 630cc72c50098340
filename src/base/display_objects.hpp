// Display objects: everything that moves or changes on the game screens
// (units on the map, animated buildings, battle troops, floating texts, the
// intro's pictures) is one of 4000 fixed records, each with an update
// routine supplied by its creator, a queue of messages, a list of draw
// commands, a position on the map or on the screen, and the screen Rect it
// last covered. Once per frame the update pass lets every object that is
// changing or has messages update itself; the frame redraw (redraw.hpp) then
// draws the objects in active-list order into the compose surface.
//
// Messages, draw commands and user data are buddy-pool blocks owned by the
// object: the creator frees the draw list before DestroyObj; queued messages
// and user data are freed when the record is reaped. Beside the user data an
// object holds a typed 32-bit user value (a thing id, a label index), which
// is never taken for a block and never freed.
#pragma once

#include <cstddef>
#include <cstdint>

#include "base/drawing.hpp"
#include "base/sprite_bank.hpp"
#include "base/sprite_groups.hpp"

namespace vantor {

constexpr int kDisplayObjects = 4000;

// Message types this module knows; the others belong to the creators.
constexpr uint32_t kObjMsgCreated = 1;
constexpr uint32_t kObjMsgDestroy = 2;
constexpr uint32_t kObjMsgSequenceDone = 10;
// The largest payload a message may carry.
constexpr uint32_t kMaxObjMsgPayload = 4096;

// Redraw states: changing objects are updated and redrawn every frame,
// static ones only when they have messages or lie under a dirty area. Bit 0
// is set while an object shows a sequence or after a scroll, and cleared
// after each redraw.
constexpr uint8_t kRedrawChanging = 0;
constexpr uint8_t kRedrawPendingBit = 1;
constexpr uint8_t kRedrawStatic = 2;

// Draw-command kinds; a freed command is marked kCmdFreed.
constexpr uint8_t kCmdFreed = 159;
constexpr uint8_t kCmdSprite = 160;
constexpr uint8_t kCmdSequence = 161;
constexpr uint8_t kCmdText = 162;
constexpr uint8_t kCmdBox = 163;
constexpr uint8_t kCmdLine = 164;
constexpr uint8_t kCmdShape = 165;
constexpr uint8_t kCmdTerrain = 166;

// Box styles: (style & 7) must be kBoxStyleValid; bit 7 a bevelled box
// (bit 6 sunken), else bit 6 filled, else an outline.
constexpr uint8_t kBoxStyleMask = 7;
constexpr uint8_t kBoxStyleValid = 1;
constexpr uint8_t kBoxBevelled = 0x80;
constexpr uint8_t kBoxSunkenOrFilled = 0x40;

// The shade that draws sprites as they are; a shade of 128 or more is used
// as 256 - shade.
constexpr uint8_t kObjNoShade = 64;
// Each zoom level of a sequence moves its sprites 43 groups on.
constexpr SpriteId kZoomGroupStep = 0x2B0000;
// Texts of text commands are cut to this many bytes.
constexpr size_t kMaxCmdTextLength = 4000;

// What an object's user value holds.
constexpr uint8_t kUserValueNone = 0;
constexpr uint8_t kUserValueThingId = 1;
constexpr uint8_t kUserValueLabelIndex = 2;

struct DisplayObject;
using ObjUpdateRoutine = void (*)(DisplayObject* object);

// A queued message; the payload bytes follow the record (Payload()).
struct ObjMsg {
    ObjMsg* next = nullptr;
    uint32_t type = 0;
    uint32_t size = 0;  // payload bytes

    uint8_t* Payload() { return reinterpret_cast<uint8_t*>(this + 1); }
    const uint8_t* Payload() const { return reinterpret_cast<const uint8_t*>(this + 1); }
};

// The fields of each draw-command kind. Coordinates are relative to the
// object's position, except the four points of a shape, which are screen
// coordinates as they stand.
struct SpriteCmdFields {
    SpriteId sprite;
    int16_t x;
    int16_t y;
    uint8_t shade;
};
struct SequenceCmdFields {
    uint32_t sequence;
    int16_t frame;   // current frame
    int16_t notify;  // record number of the object told when the sequence ends; -1 none
    int16_t x;
    int16_t y;
    uint8_t ticks_per_frame;
    uint8_t tick_counter;
    uint8_t zoom;
    uint8_t shade;
};
struct TextCmdFields {
    int16_t x;
    int16_t y;
    int32_t width;  // wrap width
    uint8_t colour;
    uint8_t style;
};
struct BoxCmdFields {
    int16_t x0;  // the Rect
    int16_t y0;
    int16_t x1;
    int16_t y1;
    uint8_t colour;
    uint8_t style;
};
struct LineCmdFields {
    int16_t x0;  // point 0
    int16_t y0;
    int16_t x1;  // point 1
    int16_t y1;
    uint8_t colour;
    uint8_t pattern;
};
struct ShapeCmdFields {
    int16_t x[4];
    int16_t y[4];
    uint8_t shade_level;
};
struct TerrainCmdFields {
    int16_t x;
    int16_t y;
    int16_t texture;
};

// A draw command: a pool block of one size for every kind; a text command
// holds its NUL-terminated text right behind the record (Text()). All its
// fields are plain values, so a block is set up with new (block) DrawCmd{}.
struct DrawCmd {
    DrawCmd* next;
    uint8_t kind;
    union {
        SpriteCmdFields sprite;
        SequenceCmdFields seq;
        TextCmdFields text;
        BoxCmdFields box;
        LineCmdFields line;
        ShapeCmdFields shape;
        TerrainCmdFields terrain;
    };

    char* Text() { return reinterpret_cast<char*>(this + 1); }
    const char* Text() const { return reinterpret_cast<const char*>(this + 1); }
};

struct DisplayObject {
    uint8_t in_use = 0;
    uint8_t dying = 0;            // set by DestroyObj; freed at the end of the update pass
    uint8_t screen_anchored = 0;  // 0: x, y is a map position, projected when drawn
    uint8_t creator_bytes[2] = {};
    uint8_t redraw_state = 0;
    int16_t number = 0;  // record number 0..3999
    uint8_t kind = 0;    // the creator's
    uint16_t layer = 0;  // lower layers are drawn first (after SortObjs)
    ObjMsg* msg_head = nullptr;
    ObjMsg* msg_tail = nullptr;
    int16_t x = 0;
    int16_t y = 0;
    int16_t creator_words[2] = {};
    ObjUpdateRoutine update = nullptr;
    DrawCmd* draw_list = nullptr;
    // Map tiles (tile coordinates, x1 and y1 exclusive) whose picture in the
    // background depends on this object; empty while y1 is 0.
    Rect map_rect;
    Rect second_rect;  // the creator's
    Rect drawn_rect;   // the screen area covered when last drawn or measured
    uint8_t reserved[4] = {};
    void* user_data = nullptr;  // a pool block of the creator's, freed with the record
    int32_t user_value = 0;     // the creator's value, of the kind user_value_kind
    uint8_t user_value_kind = kUserValueNone;
    DisplayObject* link = nullptr;
    DisplayObject* next_active = nullptr;
};

// The start-up row "Objects": empties the active list, marks every record
// free and numbers them; 1 when the array cannot be allocated.
// ObjectsShutdown frees the array and what the records still hold.
int ObjectsInit();
int ObjectsShutdown();

// The first free record, set up and sent message 1; null with an anomaly
// when all are taken (or before ObjectsInit).
DisplayObject* CreateObj(ObjUpdateRoutine routine);
// Queues a message and returns it for the caller to fill its payload; null
// for a null object, one not in use or dying (an anomaly, except for type 2
// to a dying object) and for a payload over kMaxObjMsgPayload (an anomaly).
ObjMsg* PostObjMsg(DisplayObject* object, uint32_t type, uint32_t payload_size);
// Marks the object dying (redraw state 0), forgets its draw list (free it
// first with FreeObjCmds) and asks for reaping; 1 when the record is free.
int DestroyObj(DisplayObject* object);
// -1 free, 3 linked, 2 kind 2, 0 kind 4, 1 otherwise.
int ObjDrawClass(const DisplayObject* object);

// The head of the active list (records in use, linked through next_active);
// it may still hold records freed in this frame until the next rebuild.
DisplayObject* ActiveObjs();
// Record number 0..3999, or null.
DisplayObject* GetObj(int number);
// The object whose update routine runs, during the update pass.
extern DisplayObject* CurrentObj;

// Rebuilds the active list in record order when asked (by CreateObj or
// reaping); 1 when nothing was asked.
int RebuildActiveList();
// Re-sorts the active list into drawing order (CompareObjDepth) when it is
// out of order.
void SortObjs();
// layer(a) - layer(b); when equal, (y(a) - x(a)) - (y(b) - x(b)).
int CompareObjDepth(const DisplayObject* a, const DisplayObject* b);
// A depth order by y, then x, both descending.
int CompareObjDepthYX(const DisplayObject* a, const DisplayObject* b);
// Ties every object linked to from to to instead.
void RelinkObjs(const DisplayObject* from, DisplayObject* to);

// The update pass: reaps, then runs the update routine of every object that
// is changing or has messages, again while a routine asks for it
// (RequestObjUpdate), then reaps again.
void UpdateObjs();
void RequestObjUpdate();
// Frees the dying records when asked: their messages and user data (and a
// draw list left behind, with an anomaly); the area they covered is added
// to the dirty list.
void ReapDyingObjs();

// Draw commands. Each returns the new command, not yet attached.
DrawCmd* NewSpriteCmd(SpriteId sprite, int x, int y, int shade);
DrawCmd* NewSequenceCmd(int sequence, int x, int y, int zoom, int ticks_per_frame);
// The sequence command will post message 10 to object after its last frame,
// once.
void NotifyOnSequenceEnd(DrawCmd* command, DisplayObject* object);
// Wrap width 640, style 3.
DrawCmd* NewTextCmd(const char* text, int x, int y, int colour);
DrawCmd* NewTextBoxCmd(const char* text, int x, int y, int width, int colour, int style);
DrawCmd* NewBoxCmd(int colour, const Rect* rect, int box_style);
DrawCmd* NewLineCmd(const Point* p0, const Point* p1, int colour, int pattern);
DrawCmd* NewShapeCmd(const Point* points, int shade_level);
DrawCmd* NewTileCmd(int texture, int x, int y);

// 1 for kinds 160..166; otherwise two anomalies and 0.
int IsDrawCmd(const DrawCmd* command);
// Marks each command freed and returns it to the pool; the walk stops (with
// an anomaly) at a command that is not valid.
void FreeCmds(DrawCmd* chain);
void FreeObjCmds(DisplayObject* object);
// Forgets the object's list without freeing it.
void ClearObjCmds(DisplayObject* object);
// Appends chain b to chain a and returns a; with a null a, an anomaly and b.
DrawCmd* ChainCmds(DrawCmd* a, DrawCmd* b);
// Appends a command or chain to the object's list.
void AddObjCmd(DisplayObject* object, DrawCmd* command);
// Sets the shade of every sprite and sequence command of the object.
void SetObjShade(DisplayObject* object, int shade);

// The Rect a command covers, relative to the object (a shape's in screen
// coordinates).
Rect GetCmdRect(const DrawCmd* command);
// The Rect of a sequence command's current frame.
Rect GetSeqCmdRect(const DrawCmd* command);
// The current frame's elements of a sequence command: 0, or 1 with zero
// outputs (and an anomaly) when the sequence or frame does not exist.
int GetSeqCmdFrame(const DrawCmd* command, int* count, const SequenceElement** elements,
                   int* centre_x, int* centre_y);
// One tick of a sequence command; the sequence loops and, at its end, tells
// the object to notify once.
void AdvanceSeqCmd(DrawCmd* command);
void AdvanceObjSeqs(DisplayObject* object);
// Draws the current frame at (X, Y) plus the command's offset; LastDrawRect
// becomes what its elements covered.
int DrawSeqCmd(int buffer, const DrawCmd* command, int x, int y, int shade, const Rect* clip);
// Draws every command of the object at its (projected) position; its drawn
// Rect becomes what they covered.
int DrawObj(DisplayObject* object, int buffer, const Rect* clip);
// The screen area the object's commands cover, on the screen; empty for a
// dying object or an empty list.
Rect GetObjScreenRect(const DisplayObject* object);
// The union of the object's command Rects, unmoved.
Rect GetObjCmdsRect(const DisplayObject* object);

// The pool request that gets a block of at least bytes bytes.
size_t ObjPoolRequest(size_t bytes);

}  // namespace vantor
