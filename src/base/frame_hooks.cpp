/*
 * Keeps the one hook object that callers share, with default bodies that draw nothing and return 0
 * or an empty Rect.
 */
#include "base/frame_hooks.hpp"

namespace vantor {
namespace {

FrameHooks g_default_hooks;
// Never null, so GetFrameHooks dereferences it unchecked.
FrameHooks* g_hooks = &g_default_hooks;

}  // namespace

int FrameHooks::MapToScreen(int*, int*) {
    return 0;
}

Rect FrameHooks::DrawMapArea(int, const Rect*, const Rect*) {
    return EmptyRect();
}

int FrameHooks::RedrawMapArea(int, const Rect*) {
    return 0;
}

FrameHooks& GetFrameHooks() {
    return *g_hooks;
}

void SetFrameHooks(FrameHooks* hooks) {
    g_hooks = hooks != nullptr ? hooks : &g_default_hooks;
}

}  // namespace vantor
