// What the in-game dialogs share: the one thing-window slot of the unit,
// hover and building dialogs, the local player, and small label helpers.
#pragma once

#include <cstdint>
#include <string>

namespace vantor {

class Element;
class Label;
class Thing;
class Unit;
class Window;

// The slot of the unit dialog, hover box and building dialog (opening one
// closes the other) is the map screen's ThingWindowSlot (thing_dialog.hpp).
// Closes the window in the slot, if any; its position when it had one.
bool CloseThingWindow(int* x, int* y);

// The player this machine acts for (0..10), or -1 while a turn is
// processed or none is set.
int LocalPlayer();

// The text of a key given at run time ("A017"); "" for a malformed key.
const char* TextOf(const char* key);
// A family key plus an index ("CO00" + 3).
const char* TextOfFamily(const char* base, int index);

// A label with the text of a key, in colour 239.
Label* KeyLabel(Element* parent, const char* key, int style, int x, int y, int width);
// A label with a formatted text (one integer or one string argument).
Label* IntLabel(Element* parent, const char* key, int value, int style, int x, int y, int width);
Label* TextLabel(Element* parent, const char* key, const char* value, int style, int x, int y,
                 int width);

// The thing with the id when it is of the kind (1..4), else null.
Thing* ThingOfKind(int32_t id, int kind);
Unit* UnitById(int32_t id);

// Asks the element's window to close (a button's press routine). 0.
int CloseOwnWindowButton(class Button* button, int32_t value);
// Centres the map on the thing with the id (a button's press routine). 0.
int CentreOnThingButton(class Button* button, int32_t thing_id);

}  // namespace vantor
