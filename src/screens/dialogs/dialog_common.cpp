/*
 * Small helpers shared by the dialogs: text lookup by four-letter key, labels built from such
 * texts, checked lookup of things by id, and common button handlers. The text helpers pack the key
 * into a number first and give an empty string for a malformed one. The lookups return null rather
 * than a thing of the wrong kind, so callers test one result.
 */
#include "screens/dialogs/dialog_common.hpp"

#include <cstring>

#include "base/format.hpp"
#include "base/guard.hpp"
#include "base/string_table.hpp"
#include "objects/current_player.hpp"
#include "objects/thing.hpp"
#include "objects/thing_kinds.hpp"
#include "objects/thing_pool.hpp"
#include "screens/map_objects.hpp"
#include "screens/thing_dialog.hpp"
#include "ui/button.hpp"
#include "ui/label.hpp"
#include "ui/window.hpp"

namespace vantor {
namespace {

uint32_t KeyOf(const char* key) {
    if (key == nullptr || std::strlen(key) != 4) return 0;
    uint32_t k = 0;
    for (int i = 0; i < 4; ++i)
        k = k << 8 | static_cast<unsigned char>(key[i]);
    return k;
}

}  // namespace

// Returns true if a live window was closed; x and y are written only then, and either may be null.
bool CloseThingWindow(int* x, int* y) {
    Window*& slot = *ThingWindowSlot();
    Window* open = slot;
    if (open == nullptr || !open->IsAlive()) {
        slot = nullptr;
        return false;
    }
    if (x != nullptr) *x = open->GetRect().x0;
    if (y != nullptr) *y = open->GetRect().y0;
    auto* singleton = dynamic_cast<SingletonWindow*>(open);
    if (singleton != nullptr) {
        singleton->Close();
    } else {
        // The slot is emptied before the close request, so it no longer names a window that is
        // going away.
        slot = nullptr;
        open->RequestClose();
    }
    return true;
}

int LocalPlayer() {
    // During turn processing there is no local player, so ownership tests against a real owner
    // fail.
    if (TurnProcessingFlag()) return -1;
    return CurrentPlayerIndex >= 0 && CurrentPlayerIndex <= 10 ? CurrentPlayerIndex : -1;
}

const char* TextOf(const char* key) {
    const uint32_t k = KeyOf(key);
    return k != 0 ? GetString(k) : "";
}

const char* TextOfFamily(const char* base, int index) {
    const uint32_t k = KeyOf(base);
    // The index is added to the packed key and so moves its last letter: "CO00" with 3 is "CO03",
    // "BU0a" with 11 is "BU0l".
    return k != 0 ? GetString(k + static_cast<uint32_t>(index)) : "";
}

Label* KeyLabel(Element* parent, const char* key, int style, int x, int y, int width) {
    return NewLabel(parent, TextOf(key), style, kColourText, x, y, width);
}

Label* IntLabel(Element* parent, const char* key, int value, int style, int x, int y, int width) {
    char text[256];
    FormatText(text, sizeof text, TextOf(key), value);
    return NewLabel(parent, text, style, kColourText, x, y, width);
}

Label* TextLabel(Element* parent, const char* key, const char* value, int style, int x, int y,
                 int width) {
    char text[256];
    FormatText(text, sizeof text, TextOf(key), value != nullptr ? value : "");
    return NewLabel(parent, text, style, kColourText, x, y, width);
}

Thing* ThingOfKind(int32_t id, int kind) {
    if (id < 0) return nullptr;
    Thing* thing = LookupThing(id);
    // The kind is tested too, so an id that now names something else gives null.
    return thing != nullptr && thing->kind == kind ? thing : nullptr;
}

Unit* UnitById(int32_t id) {
    return AsUnit(ThingOfKind(id, kKindUnit));
}

int CloseOwnWindowButton(Button* button, int32_t) {
    Window* window = button != nullptr ? button->GetWindow() : nullptr;
    if (window != nullptr) window->RequestClose();
    return 0;
}

int CentreOnThingButton(Button*, int32_t thing_id) {
    Thing* thing = thing_id >= 0 ? LookupThing(thing_id) : nullptr;
    if (thing == nullptr) {
        CountAnomaly();
        return 0;
    }
    CentreViewOnThing(thing);
    return 0;
}

}  // namespace vantor
