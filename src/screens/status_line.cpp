/*
 * Keeps the text of the status line and, on the map screen, a display object that shows it.
 * ShowStatusLine stores the text first, then makes the object if needed and posts it a new draw
 * list; StatusLineObjProc takes the list over when the object's messages are handled. g_line joins
 * the two sides, so whoever leaves the map screen must call ForgetStatusLine before a stale object
 * pointer can be used again.
 */
#include "screens/status_line.hpp"

#include <cstdio>
#include <cstring>
#include <new>

#include "base/display_objects.hpp"
#include "base/guard.hpp"
#include "base/pool.hpp"
#include "gameflow/screen_states.hpp"
#include "screens/map_messages.hpp"
#include "screens/map_objects.hpp"

namespace vantor {
namespace {

constexpr uint8_t kStatusLineObj = 1;
constexpr uint16_t kStatusLineLayer = 5;
constexpr uint8_t kBoxColour = 215;
constexpr uint8_t kBoxStyle = 65;
constexpr uint8_t kTextColour = 224;
constexpr int kTextWidth = 620;
constexpr int kTextStyle = 3;

struct StatusLine {
    DisplayObject* object = nullptr;
    char text[kStatusLineTextBytes] = {};
    bool shown = false;  // the object's list holds a text
};

// The text outlives the object: it is also stored off the map screen, where no object is made.
StatusLine g_line;

// Handles the queued messages in order. The queue is detached first and each next pointer is read
// before its message is freed.
void StatusLineObjProc(DisplayObject* object) {
    ObjMsg* msg = object->msg_head;
    object->msg_head = nullptr;
    object->msg_tail = nullptr;
    bool destroy = false;
    while (msg != nullptr) {
        ObjMsg* next = msg->next;
        switch (msg->type) {
            case kObjMsgCreated:
            case kObjMsgZoomChanged:
                break;
            case kObjMsgDestroy:
                destroy = true;
                break;
            case kObjMsgMoveBy:
                if (msg->size == 8) {
                    int32_t d[2] = {};
                    std::memcpy(d, msg->Payload(), sizeof d);
                    object->x = static_cast<int16_t>(object->x + d[0]);
                    object->y = static_cast<int16_t>(object->y + d[1]);
                } else {
                    CountAnomaly();
                }
                break;
            case kObjMsgReplaceDrawList:
                if (msg->size == sizeof(DrawCmd*)) {
                    DrawCmd* list = nullptr;
                    std::memcpy(&list, msg->Payload(), sizeof list);
                    // The object owns its draw list, so the old commands are freed before the new
                    // list is taken over.
                    FreeObjCmds(object);
                    object->draw_list = list;
                } else {
                    CountAnomaly();
                }
                break;
            default:
                CountAnomaly();
                break;
        }
        PoolFree(msg);
        msg = next;
    }
    object->redraw_state = kRedrawPendingBit;
    // Destruction waits until the loop has freed the remaining messages, and g_line lets go of the
    // object before it disappears.
    if (destroy) {
        if (g_line.object == object) g_line.object = nullptr;
        FreeObjCmds(object);
        DestroyObj(object);
    }
}

DisplayObject* MakeObject() {
    DisplayObject* object = CreateObj(StatusLineObjProc);
    if (object == nullptr) return nullptr;
    object->kind = kStatusLineObj;
    object->layer = kStatusLineLayer;
    object->screen_anchored = 1;
    object->x = 0;
    object->y = 0;
    g_line.shown = false;
    return object;
}

}  // namespace

DisplayObject* ShowStatusLine(const char* text) {
    if (text != nullptr && text[0] == '\0') text = nullptr;
    // Must be worked out before the buffer is overwritten. The comparison covers 511 characters,
    // so a longer text still matches its own shortened copy.
    const bool same = text == nullptr
                          ? !g_line.shown && g_line.text[0] == '\0'
                          : std::strncmp(text, g_line.text, sizeof g_line.text - 1) == 0;
    std::snprintf(g_line.text, sizeof g_line.text, "%s", text != nullptr ? text : "");
    if (GetScreenState() != kStateMap) return nullptr;
    if (g_line.object == nullptr) {
        g_line.object = MakeObject();
        if (g_line.object == nullptr) return nullptr;
    } else if (same && (text != nullptr) == g_line.shown) {
        return g_line.object;
    }
    const Rect box{0, 0, 640, kStatusLineHeight};
    DrawCmd* list = NewBoxCmd(kBoxColour, &box, kBoxStyle);
    if (text != nullptr && list != nullptr)
        ChainCmds(list, NewTextBoxCmd(g_line.text, 0, 0, kTextWidth, kTextColour, kTextStyle));
    g_line.shown = text != nullptr;
    PostDrawList(g_line.object, list);
    return g_line.object;
}

const char* GetStatusLineText() {
    return g_line.text;
}

// Drops the pointer without destroying the object. The text stays.
void ForgetStatusLine() {
    g_line.object = nullptr;
    g_line.shown = false;
}

}  // namespace vantor
