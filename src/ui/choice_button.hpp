// The choice button: shows one item of a list and, on a left press, opens a
// popup list over itself from which a drag and release picks another. Keys
// 'n' and 'p' open the popup too ('p' first selects the previous item).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "ui/button.hpp"
#include "ui/window.hpp"

namespace vantor {

class ChoiceButton;
class ChoicePopup;

// Called after the selection changed, with the index selected before.
using ChangeRoutine = void (*)(ChoiceButton* button, int previous);

struct ChoiceItem {
    std::string text;
    int32_t key = 0;
    bool enabled = true;
    std::string hint;
    bool has_hint = false;
    std::string disabled_hint;
    bool has_disabled_hint = false;
};

// Flag bit 0: selecting the selected item again notifies again.
constexpr uint16_t kChoiceReselectNotifies = 0x01;
// The item array grows by this many items at a time.
constexpr int kChoiceItemBlock = 10;

class ChoiceButton : public ToggleButton {
  public:
    ChoiceButton(int style, int colour, int x, int y, int width, int height, ChangeRoutine change);

    void Draw(int surface, Point origin, const Rect* clip) override;
    Element* HandleMouse(int flags, Point point, Point previous) override;
    int HandleKey(int key, int modifiers) override;
    // Nothing: a choice button is worked through its popup.
    int Press() override;

    // Appends an item (texts copied) and gives it (valid until the next item
    // is added). While nothing is selected, an enabled new item becomes the
    // selection without notification.
    const ChoiceItem* AddItem(const char* text, int32_t key, bool enabled, const char* hint,
                              const char* disabled_hint);
    const ChoiceItem* AddItemHint(const char* text, int32_t key, const char* hint);
    // Nothing for the selected index (unless flag bit 0), an index out of
    // range or a disabled item.
    void Select(int index, bool notify);
    void SelectIndex(int index) { Select(index, true); }
    void SelectIndexQuiet(int index) { Select(index, false); }
    // Selects the first item with the key: 1, or 0 when no item has it.
    int SelectByKey(int32_t key, bool notify);
    int SelectKey(int32_t key) { return SelectByKey(key, true); }
    int SelectKeyQuiet(int32_t key) { return SelectByKey(key, false); }
    // -1 and "" when nothing is selected.
    int32_t SelectedKey() const;
    const char* SelectedText() const;
    int SelectedIndex() const { return state_; }
    void EnableAllItems();
    // Disables every item with the key; a disabled selection moves to the
    // first enabled item (notified).
    void DisableKey(int32_t key);
    void FreeItems();
    int ItemCount() const { return static_cast<int>(items_.size()); }
    int ItemCapacity() const { return capacity_; }
    const ChoiceItem* Item(int index) const;
    uint16_t Flags() const { return flags_; }
    void SetFlags(uint16_t flags) { flags_ = flags; }

    // Opens the popup over the button (with the pointer in the button's
    // parent frame, or none); null when there are no items.
    ChoicePopup* OpenPopup(const Point* pointer);
    ChoicePopup* Popup() const;
    // The popup's row height: the line height of the style plus 2.
    int RowHeight() const;

  protected:
    void Retire() override;

  private:
    std::vector<ChoiceItem> items_;
    int capacity_ = 0;
    uint16_t flags_ = 0;
    ChangeRoutine change_ = nullptr;
    ElementRef<ChoicePopup> popup_;
};

// The popup list of a choice button: one row per item; the marked row
// follows the pointer, a release selects it.
class ChoicePopup : public Window {
  public:
    ChoicePopup(const Rect& rect, int marked, ChoiceButton* owner);
    // The marked item's hint.
    const char* GetHint() override;
    Element* HandleMouse(int flags, Point point, Point previous) override;
    int HandleKey(int key, int modifiers) override;
    void DrawWindow(int surface, const Rect* clip) override;
    int MarkedRow() const { return marked_; }
    void SetMarkedRow(int row) {
        marked_ = row;
        dirty_ = true;
    }
    ChoiceButton* Owner() const { return owner_.get(); }
    // The row under a screen y, held to 0 .. count - 1.
    int RowAt(int y) const;

  private:
    int marked_ = 0;
    ElementRef<ChoiceButton> owner_;
};

ChoiceButton* NewChoiceButton(Element* parent, int style, int colour, int x, int y, int width,
                              int height, ChangeRoutine change);
// Style 11, colour 239, one line plus 2 high.
ChoiceButton* NewTextChoiceButton(Element* parent, int x, int y, int width, ChangeRoutine change);
// Shows an item's hint (its disabled hint while it is disabled).
void ShowItemHint(const ChoiceItem* item);
// The hint passed with items that have none.
inline const char* NoChoiceItemHint() {
    return nullptr;
}

}  // namespace vantor
