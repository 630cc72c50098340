/*
 * Builds display objects that carry a text upwards frame by frame and remove themselves.
 * NewRisingText stores the vanishing line and the two steps in the object's creator fields, and
 * RiseOneFrame reads them back on each frame, so both must agree on the indexes.
 */
#include "gameflow/rising_text.hpp"

#include "base/pool.hpp"
#include "platform/events.hpp"

namespace vantor {
namespace {

// The object's own words: [0] the vanishing line; its bytes: the steps.
void RiseOneFrame(DisplayObject* object) {
    const bool destroy = TakeDestroyMessage(object);
    const bool shifted =
        (platform::ShiftFlags() & (platform::kShiftLeft | platform::kShiftRight)) != 0;
    object->y = static_cast<int16_t>(
        object->y - (shifted ? object->creator_bytes[1] : object->creator_bytes[0]));
    // The line itself is still allowed: with vanish_y -20 and a step of 2, the object lives at -20
    // and goes at -22. It must not be touched after DestroyObj.
    if (destroy || object->y < object->creator_words[0]) {
        FreeObjCmds(object);
        DestroyObj(object);
    }
}

}  // namespace

bool TakeDestroyMessage(DisplayObject* object) {
    bool destroy = false;
    // The list is detached first, then freed to its end. Messages of other types are dropped
    // unread, and next is saved before its message returns to the pool.
    ObjMsg* msg = object->msg_head;
    object->msg_head = nullptr;
    object->msg_tail = nullptr;
    while (msg != nullptr) {
        ObjMsg* next = msg->next;
        if (msg->type == kObjMsgDestroy) destroy = true;
        PoolFree(msg);
        msg = next;
    }
    return destroy;
}

DisplayObject* NewRisingText(const char* text, int centre_x, int y, const RisingTextStyle& style) {
    DisplayObject* object = CreateObj(RiseOneFrame);
    if (object == nullptr) return nullptr;
    object->screen_anchored = 1;
    // x is the left edge of the box: centre 320 with width 400 gives 120.
    object->x = static_cast<int16_t>(centre_x - style.width / 2);
    object->y = static_cast<int16_t>(y);
    object->creator_words[0] = style.vanish_y;
    object->creator_bytes[0] = static_cast<uint8_t>(style.step);
    object->creator_bytes[1] = static_cast<uint8_t>(style.shift_step);
    // Only a negative shadow leaves the copy out; colour 0 still adds one.
    if (style.shadow >= 0)
        AddObjCmd(object, NewTextBoxCmd(text, -1, 1, style.width, style.shadow, style.style));
    AddObjCmd(object, NewTextBoxCmd(text, 0, 0, style.width, style.colour, style.style));
    return object;
}

}  // namespace vantor
