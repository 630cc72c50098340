// The display-object messages every object of the map understands, beside
// the engine's own (1 created, 2 destroy, 10 sequence ended).
#pragma once

#include <cstdint>

namespace vantor {

// The zoom changed: the object rebuilds its draw list at the new sizes.
constexpr uint32_t kObjMsgZoomChanged = 3;
// A mouse message for the object registered to receive them: payload a
// packed screen point (x in the low, y in the high 16 bits) and the event
// byte.
constexpr uint32_t kObjMsgMouse = 4;
// Move by (dx, dy): two signed 32-bit values.
constexpr uint32_t kObjMsgMoveBy = 5;
// Replace the draw list: the payload holds the new list's pointer.
constexpr uint32_t kObjMsgReplaceDrawList = 6;

}  // namespace vantor
