// Input scripts over the windows: the bytes open windows holding every
// control, press keys and move, press and release the mouse, run frames and
// close windows, with press routines and callbacks that open, rebuild,
// delete and close windows under the router's and the frame's feet. Nothing
// may crash, overrun or leak; at the end every window is gone.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "base/data_library.hpp"
#include "base/drawing.hpp"
#include "base/font.hpp"
#include "base/frame_hooks.hpp"
#include "base/options.hpp"
#include "base/redraw.hpp"
#include "base/screen.hpp"
#include "base/sprite_bank.hpp"
#include "base/string_table.hpp"
#include "screens/options_window.hpp"
#include "ui/button.hpp"
#include "ui/choice_button.hpp"
#include "ui/edit_field.hpp"
#include "ui/label.hpp"
#include "ui/mini_map.hpp"
#include "ui/scroll_pane.hpp"
#include "ui/shapes.hpp"
#include "ui/spin_box.hpp"
#include "ui/tree_view.hpp"
#include "ui/window.hpp"
#include "ui/window_manager.hpp"

namespace {

using namespace vantor;

WindowFrameHooks g_hooks;

// The script: each byte is one step; the step's details (where the mouse
// goes, which key) come from a generator that every byte stirs, so short
// inputs already make long, varied sessions. Points fall mostly inside the
// topmost window, where the controls are.
struct Script {
    const uint8_t* data;
    size_t size;
    size_t at = 0;
    // The fixed seed makes the same bytes replay the same session.
    uint32_t state = 12345;
    bool Done() const { return at >= size; }
    // Past the end it returns 0 and still stirs the generator, so a caller needs no check of its
    // own.
    int Next() {
        const int byte = at < size ? data[at++] : 0;
        state = state * 1103515245u + 12345u + static_cast<uint32_t>(byte);
        return byte;
    }
    // Gives 0 to range - 1, or 0 for a range of zero or less, though the state moves on even then.
    // The low eight bits are dropped because in a generator taken modulo a power of two they
    // repeat after short periods.
    int Random(int range) {
        state = state * 1103515245u + 12345u;
        return range > 0 ? static_cast<int>((state >> 8) % static_cast<uint32_t>(range)) : 0;
    }
};
// Set only while an input runs, as it points at a local of LLVMFuzzerTestOneInput; Callback does
// nothing while it is null.
Script* g_script = nullptr;

void OpenControlWindow(int x, int y, bool modal);

int Rebuild(Button* button, int32_t) {
    Window* w = button->GetWindow();
    if (w == nullptr) return 0;
    const Rect r = w->GetRect();
    // This also takes away the button whose press is being handled, so the window was fetched
    // first and button must not be used below.
    w->DeleteChildren();
    NewButton(w, "again", 11, 239, 10, 20, 60, 16, Rebuild, 0);
    NewTextChoiceButton(w, 10, 40, 80, nullptr)->AddItemHint("x", 1, nullptr);
    (void)r;
    return 0;
}
int CloseAll(Button*, int32_t) {
    CloseAllWindows();
    return 0;
}
int DeleteOwn(Button* button, int32_t) {
    DeleteElement(button->GetWindow());
    return 0;
}
// The value is the x + y its window was opened with, so a chain of presses wanders: from 40, 40
// the value 80 opens at 80, 80, then 160 at 160, 160, then 320 at 320, 20. An odd value asks for a
// modal dialog instead.
int OpenAnother(Button*, int32_t value) {
    OpenControlWindow(value % 500, value % 300, (value & 1) != 0);
    return 1;
}
int Refuse(Button*, int32_t value) {
    return value & 1;
}
int ValidateSome(SpinBox* box, int32_t) {
    return box->Value() % 3 != 0 ? 1 : 0;
}
void ChoiceChanged(ChoiceButton* choice, int previous) {
    // A change that rebuilds the whole window the choice is in.
    if (previous == 0 && choice->SelectedIndex() == 2) {
        // The choice itself is among the deleted children, so nothing may touch it after this.
        if (Window* w = choice->GetWindow()) w->DeleteChildren();
    }
}
int FieldChanged(EditField* field, int32_t) {
    // The field starts as "text", so Q has to become its first character to get here; the window
    // then goes while the field's own change routine is running.
    if (field->Text()[0] == 'Q') DeleteElement(field->GetWindow());
    return 0;
}
int Callback(Window* window, int event) {
    if (g_script == nullptr) return 0;
    // The script decides a callback's mood; deciding reads no byte here, so
    // the pass stays bounded.
    const int mood = (window->Id() + event) % 7;
    // Moods follow from the id: at event 3, id 4 gives 7 % 7 = 0 and schedules its own close,
    // while id 5 gives 1 and calls for all windows to close.
    if (event == 3 && mood == 0) window->ScheduleClose();
    if (event == 3 && mood == 1) CloseAllWindows();
    if (event == 1) return mood == 2 ? 1 : 0;
    // Ids 1 and 8 reach mood 3 here; the window cap in OpenControlWindow keeps such nested
    // openings from running on without end.
    if (event == 2 && mood == 3) OpenControlWindow(200, 200, false);
    return 0;
}

void OpenControlWindow(int x, int y, bool modal) {
    if (WindowCount() > 12) return;
    // A modal dialog gets no position; x and y then only feed the values of its controls.
    Window* w = modal ? NewModalDialog(300, 220, "Dialog", TopWindow(), Callback, true)
                      : NewWindow(x, y, 300, 220, 215, true, Callback);
    if (w == nullptr) return;
    w->SetId(WindowCount());
    NewLabel(w, "Label", 46, 239, 0, 3, -1);
    NewButton(w, "rebuild", 11, 239, 10, 20, 60, 16, Rebuild, 0);
    NewButton(w, "close", 11, 239, 75, 20, 60, 16, CloseAll, 0);
    NewButton(w, "delete", 11, 239, 140, 20, 60, 16, DeleteOwn, 0);
    Button* open = NewButton(w, "open", 11, 239, 205, 20, 60, 16, OpenAnother, x + y);
    w->SetDefaultButton(open);
    NewCheckBox(w, 239, 10, 40, 14, 14, Refuse, x);
    ChoiceButton* choice = NewTextChoiceButton(w, 30, 40, 90, ChoiceChanged);
    choice->AddItemHint("a", 0, "first");
    choice->AddItem("b", 1, false, nullptr, "off");
    choice->AddItemHint("c", 2, nullptr);
    NewEditField(w, "text", 3, 239, 12, 130, 40, 100, FieldChanged, 0);
    SpinBox* spin = NewSpinBox(w, 19, 239, 10, 60, 60, 17, 2, ValidateSome, 0);
    spin->SetMaximum(50);
    ScrollPane* pane = NewScrollPane(w, 10, 85, 150, 80);
    pane->SetLineHeight(12);
    TreeView* tree = NewTreeView(pane, 3, 239, 0, 0, 120, 0);
    // Nodes 2, 5 and 8 become children of 1, 4 and 7; the other six form the top level, each
    // inserted after the one before. The first is inserted with last still null.
    TreeNode* last = nullptr;
    for (int i = 0; i < 9; ++i) {
        TreeNode* node = NewTreeNode(tree, "node", i, 100, 12, -1);
        if (i % 3 == 2 && last != nullptr) {
            tree->InsertChild(last, node);
        } else {
            tree->InsertSibling(last, node);
            last = node;
        }
    }
    tree->Relayout();
    NewGauge(w, 170, 90, 100, 10, 52)->SetValue(x);
    NewBox(w, MakeRect(170, 110, 280, 140), 211, kBoxSunken);
    NewLine(w, 170, 150, 280, 160, 239);
    NewIcon(w, 180, 170, kSpriteCheckMark);
}

Point SomePoint(Script& s) {
    Window* top = TopWindow();
    if (top == nullptr || s.Random(8) == 0)
        return MakePoint(s.Random(700) - 30, s.Random(540) - 30);
    // The margin lets points miss the window by up to ten pixels: for a window 300 wide the offset
    // from its left edge runs from -10 to 309.
    const Rect& r = top->GetRect();
    return MakePoint(r.x0 + s.Random(RectWidth(r) + 20) - 10,
                     r.y0 + s.Random(RectHeight(r) + 20) - 10);
}

void Step(Script& s) {
    // Of the sixteen outcomes five are mouse events and three are frames, together half of the
    // steps on evenly spread bytes.
    const int op = s.Next() % 16;
    switch (op) {
        case 0:
            OpenControlWindow(s.Random(640) - 40, s.Random(480) - 20, s.Random(3) == 0);
            break;
        case 1:
        case 2:
        case 3:
        case 4:
        case 5: {
            // Presses and releases come in their order more often than not.
            static const int kKinds[] = {0, 1, 2, 0, 3, 4, 2 | 8, 0};
            const int kind = kKinds[s.Random(8)];
            // Kind 1 carries button value 1, kind 3 carries 2, kind 0 carries 1 about half the
            // time, and the others 0.
            const int buttons = kind == 1 || (kind == 0 && s.Random(2) == 0) ? 1
                                : kind == 3                                  ? 2
                                                                             : 0;
            RouteMouseEvent(kind, SomePoint(s), buttons);
            break;
        }
        case 6: {
            static const int kKeys[] = {9, 13, 27, 8, 'n', 'p', 'a', 'Q', ' ', 0};
            const int character = kKeys[s.Random(10)];
            static const int kScans[] = {15, 71, 75, 77, 79, 83, 59};
            RouteKeyEvent(character, character == 0 ? kScans[s.Random(7)] : 0, s.Random(16));
            break;
        }
        case 7:
        case 8:
        case 9:
            RedrawFrame();
            break;
        case 10:
            CloseAllWindows();
            break;
        case 11:
            OpenOptionsWindow();
            break;
        case 12:
            if (MiniMapWindow* map = OpenMiniMapWindow(s.Random(600), s.Random(400))) {
                map->SetCentre(s.Random(300) - 20, s.Random(300) - 20);
                map->Render();
            }
            break;
        case 13:
            if (Window* top = TopWindow()) {
                if (s.Random(2) != 0) {
                    top->RequestClose();
                } else {
                    top->DeleteChildren();
                }
            }
            break;
        case 14:
            if (Window* top = TopWindow()) BringWindowToFront(top->NextWindow());
            break;
        default:
            if (MiniMapWindow* map = FindMiniMapWindow()) map->Render();
            break;
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    // The environment has to be in place before the init calls below: SDL picks its drivers from
    // it when it starts, and these two need neither a display nor a sound card.
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    setenv("VANTOR_SCALE", "1", 1);
    setenv("V6DATA", VANTOR_DATA_DIR, 1);
    if (DataLibraryInit() != 0 || StringsInit() != 0 || SpritesInit() != 0 || FontInit() != 0 ||
        ScreenInit() != 0) {
        std::abort();
    }
    SetFrameHooks(&g_hooks);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Script script{data, size};
    g_script = &script;
    // One process runs many inputs; state left over from the last one could make a failure
    // impossible to repeat from its input alone.
    ResetOptions();
    ResetOptionsWindowState();
    ResetRedraw();
    OpenControlWindow(40, 40, false);
    RedrawFrame();
    // Each step takes one byte, so the cap bounds the time of one input and bytes after the first
    // 2000 are ignored.
    for (int steps = 0; steps < 2000 && !script.Done(); ++steps)
        Step(script);
    RedrawFrame();
    // A closing window's callback may open another: a few rounds, then
    // whatever is left is taken down.
    for (int round = 0; round < 4 && WindowCount() != 0; ++round) {
        CloseAllWindows();
        RedrawFrame();
    }
    ResetWindowManager();
    if (WindowCount() != 0 || InDispatch()) __builtin_trap();
    g_script = nullptr;
    return 0;
}
