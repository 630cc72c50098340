/*
 * Shows the current player's demands as a column of buttons with a flag box and a close button
 * below. Opening reads the demand rows, turns each into a caption and gives its button the row's
 * index, which is all the press handler needs to act and find the row again. The rules for paying
 * and for the flag are called from the handlers and not decided here. One shared pointer holds the
 * open window, so a second opening reuses it.
 */
#include "screens/dialogs/demands_window.hpp"

#include <string>
#include <vector>

#include "base/font.hpp"
#include "base/string_table.hpp"
#include "objects/current_player.hpp"
#include "rules/diplomacy_screen.hpp"
#include "rules/game_text.hpp"
#include "ui/button.hpp"
#include "ui/label.hpp"
#include "ui/window.hpp"
#include "ui/window_manager.hpp"

namespace vantor {
namespace {

constexpr int kButtonFont = 11;
constexpr int kTitleFont = 46;
constexpr int32_t kWindowHelpId = 351;
constexpr int32_t kDemandHelpId = 348;
constexpr int32_t kCloseHelpId = 349;
constexpr int32_t kFlagHelpId = 350;
constexpr int kGoodsKeyCount = 5;

// Nothing here assigns this after the start; its address goes to OpenSingletonWindow, which is
// given the slot to keep.
Window* g_demands = nullptr;

int ButtonRowHeight() {
    return GetFontHeight(kButtonFont) + 6;
}

std::string DemandText(const DemandRow& row) {
    // A goods number of 5 or more falls back to the first name: 4 stays 4, 7 becomes 0.
    const int goods = row.goods < kGoodsKeyCount ? row.goods : 0;
    const std::string name = FamilyText(StringKey("CO00"), goods);
    const std::string queued = KeyText(row.paymentQueued ? StringKey("DD11") : StringKey("BLNK"));
    return FormatGameText(KeyText(StringKey("DD12")).c_str(), row.amount, name.c_str(),
                          queued.c_str());
}

}  // namespace

Window* OpenDemandsWindow(Window* screen) {
    if (g_demands != nullptr) {
        BringWindowToFront(g_demands);
        return g_demands;
    }
    const int local = GetCurrentPlayer();
    const std::vector<DemandRow> rows = MotherDemandRows(local);
    const int b = ButtonRowHeight();
    const int h = GetFontHeight(kTitleFont) + 13;
    // A first estimate, needed for placing the window before its contents exist. The bottom edge
    // is set from the real y at the end.
    const int height = h + b + 20 + b * static_cast<int>(rows.size()) + (rows.empty() ? 30 : 0) + b;
    Window* window = OpenSingletonWindow(110, 50, kDemandsWindowWidth, height,
                                         GetString(StringKey("DD13")), &g_demands, nullptr);
    if (window == nullptr) return nullptr;
    window->SetId(kDemandsWindowId);
    window->SetHelpId(kWindowHelpId);
    if (screen != nullptr) window->PlaceAboveOrBelow(screen);
    int y = h;
    for (const DemandRow& row : rows) {
        const std::string text = DemandText(row);
        // The button is two pixels lower than its row, which leaves the gap between neighbours.
        // Its value is the demand's index, not its place in the list.
        Button* button = NewButton(window, text.c_str(), kButtonFont, kColourText, 10, y, 180,
                                   b - 2, PayDemandButtonPressed, row.index);
        if (button != nullptr) {
            button->SetId(kDemandButtonBase + row.index);
            button->SetHelpId(kDemandHelpId);
        }
        y += b;
    }
    if (rows.empty()) {
        NewLabelFromId(window, StringKey("DD14"), kButtonFont, kColourText, 10, y + 5, 180);
        y += 30;
    }
    y += 10;
    CheckBox* flag = NewLabelledCheckBoxFont(window, GetString(StringKey("DD18")), kButtonFont, 10,
                                             y, 180, MotherFlagBoxPressed, 0);
    if (flag != nullptr) {
        flag->SetId(kMotherFlagBoxId);
        flag->SetHelpId(kFlagHelpId);
        flag->SetState(ShownMotherFlag(local) != 0 ? 1 : 0);
    }
    y += b + 4;
    Button* close =
        NewTextButtonFromId(window, StringKey("DD15"), 10, y, 60, CloseButtonPressed, 0);
    if (close != nullptr) close->SetHelpId(kCloseHelpId);
    window->SetCancelButton(close);
    const Rect r = window->GetRect();
    // Only the bottom edge moves, so the position chosen above is kept.
    window->SetRect(MakeRect(r.x0, r.y0, r.x1, int64_t{r.y0} + y + b + 8));
    return window;
}

void CloseDemandsWindow() {
    // With no window open the cast of null gives null, and nothing happens.
    if (auto* window = dynamic_cast<SingletonWindow*>(g_demands)) window->Close();
}

Window* GetDemandsWindow() {
    return g_demands;
}

int PayDemandButtonPressed(Button* button, int32_t index) {
    const int local = GetCurrentPlayer();
    // On a result of 2 the caption is left alone. Otherwise the rows are read again, since the
    // press may have changed whether a payment is queued.
    if (PayDemandPressed(local, index) == 2 || button == nullptr) return 0;
    for (const DemandRow& row : MotherDemandRows(local)) {
        if (row.index == index) button->SetText(DemandText(row).c_str());
    }
    return 0;
}

int MotherFlagBoxPressed(Button* button, int32_t) {
    auto* box = dynamic_cast<CheckBox*>(button);
    if (box == nullptr) return 1;
    // Passes on the state the box has at the time of the press.
    return MotherFlagToggled(GetCurrentPlayer(), box->IsChecked() ? 1 : 0);
}

}  // namespace vantor
