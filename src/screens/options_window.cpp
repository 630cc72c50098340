/*
 * Builds the options window row by row, passes each change on to the options at once and can bring
 * the controls back in line with them. A row's control has the id kOptionsControlBase plus its
 * option's index, which is how a refresh finds it again. A refresh runs in two steps:
 * InvalidateOptionsWindow sets a flag, and the next RefreshOptionsWindow clears it and does the
 * work. The flag and the window's last place outlive the window itself.
 */
#include "screens/options_window.hpp"

#include "base/guard.hpp"
#include "base/options.hpp"
#include "base/string_table.hpp"
#include "gameflow/net/network_window.hpp"
#include "ui/button.hpp"
#include "ui/choice_button.hpp"
#include "ui/label.hpp"
#include "ui/window.hpp"
#include "ui/window_manager.hpp"

namespace vantor {
namespace {

constexpr int kDefaultLeft = 300;
constexpr int kDefaultTop = 200;
constexpr int kWidth = 240;
// Only the height the window is created with; OpenOptionsWindow replaces it once the rows are
// placed.
constexpr int kHeight = 250;
// The window is cut down to its rows: this far below the network button.
constexpr int kBottomMargin = 14;
constexpr int32_t kWindowHelpId = 237;
constexpr int kTitleStyle = 139;
constexpr int kRowLabelStyle = 19;
constexpr int kControlStyle = 11;
constexpr int kFirstRowY = 30;
constexpr int kRowStep = 21;

struct OptionsWindowState {
    bool refresh_pending = false;
    int left = kDefaultLeft;
    int top = kDefaultTop;
};

OptionsWindowState& State() {
    static OptionsWindowState state;
    return state;
}

int OnNetworkButton(Button*, int32_t) {
    OpenNetworkWindow();
    return 0;
}

void AddRowLabel(Window* window, uint32_t key, int y) {
    NewLabelFromId(window, key, kRowLabelStyle, kColourText, 10, y, 120);
}

void AddCheckBoxRow(Window* window, uint32_t key, int index, int32_t help, int* y) {
    AddRowLabel(window, key, *y);
    // The option's index goes along as the button's value, so one routine serves all the check
    // boxes.
    CheckBox* box = NewCheckBox(window, kColourText, 170, *y, 14, 14, OnOptionToggle, index);
    if (box != nullptr) {
        // A check box knows 0 and 1 here, so any other non-zero option value shows as checked.
        box->SetState(GetOption(index) != 0 ? 1 : 0);
        box->SetId(kOptionsControlBase + index);
        box->SetHelpId(help);
    }
    *y += kRowStep;
}

void AddSoundRow(Window* window, int* y) {
    AddRowLabel(window, StringKey("oPt1"), *y);
    // The button is 18 high and starts 4 above the row, so the row at 30 has it from 26 to 44.
    ChoiceButton* choice = NewChoiceButton(window, kControlStyle, kColourText, 140, *y - 4, 80, 18,
                                           OnSoundOptionSelect);
    if (choice != nullptr) {
        // The item keys 0, 1 and 2 are the option's own values, so the selected key can be stored
        // as it is.
        choice->AddItemHint(GetString(StringKey("oPt6")), 0, NoChoiceItemHint());
        choice->AddItemHint(GetString(StringKey("oPt7")), 1, NoChoiceItemHint());
        choice->AddItemHint(GetString(StringKey("oPt8")), 2, NoChoiceItemHint());
        choice->SelectKeyQuiet(GetOption(kOptSound));
        choice->SetId(kOptionsControlBase + kOptSound);
        choice->SetHelpId(226);
    }
    *y += kRowStep;
}

}  // namespace

void ResetOptionsWindowState() {
    State() = OptionsWindowState{};
}

Window* FindOptionsWindow() {
    return FindWindow(kOptionsWindowId);
}

int InvalidateOptionsWindow() {
    State().refresh_pending = true;
    return 1;
}

void OpenOptionsWindow() {
    OptionsWindowState& state = State();
    // 1. An open window is brought up to date and to the front.
    state.refresh_pending = false;
    if (Window* open = FindOptionsWindow()) {
        // RefreshOptionsWindow does nothing without the flag, so it is raised here for an
        // immediate refresh.
        state.refresh_pending = true;
        RefreshOptionsWindow();
        BringWindowToFront(open);
        return;
    }
    // 2.
    Window* window =
        NewWindow(state.left, state.top, kWidth, kHeight, kColourText, true, OnOptionsWindowEvent);
    if (window == nullptr) {
        CountAnomaly();
        return;
    }
    // FindOptionsWindow looks for this id; without it every opening would make another window.
    window->SetId(kOptionsWindowId);
    window->SetHelpId(kWindowHelpId);
    // 3.
    NewLabelFromId(window, StringKey("A199"), kTitleStyle, kColourText, 0, 5, kWidth);
    // 4. The rows.
    int y = kFirstRowY;
    AddSoundRow(window, &y);
    AddCheckBoxRow(window, StringKey("oPt2"), kOptAnimations, 227, &y);
    AddCheckBoxRow(window, StringKey("oPt3"), kOptEndTurnPrompt, 231, &y);
    // RefreshOptionsWindow tests the same condition to tell a missing Blood row from an anomaly,
    // so the two must change together.
    if (GetOption(kOptEnhanceVideo) == kEnhanceVideoReserved)
        AddCheckBoxRow(window, StringKey("oPt4"), kOptBlood, 232, &y);
    // 5.
    Button* network = NewButton(window, GetString(StringKey("oPt5")), kControlStyle, kColourText,
                                80, y + 35, 80, 18, OnNetworkButton, 0);
    if (network != nullptr) {
        network->SetId(kOptionsNetworkButtonId);
        network->SetHelpId(235);
    }
    const Rect& r = window->GetRect();
    // Three rows leave y at 30 + 3 * 21 = 93, so the height is 93 + 35 + 18 + 14 = 160; the Blood
    // row makes it 181.
    window->SetRect(MakeRect(r.x0, r.y0, r.x1, int64_t{r.y0} + y + 35 + 18 + kBottomMargin));
}

int OnOptionsWindowEvent(Window* window, int event) {
    // The place is stored for the next OpenOptionsWindow, which starts the new window there.
    if (event == 1 && window != nullptr) {
        State().left = window->GetRect().x0;
        State().top = window->GetRect().y0;
    }
    return 0;
}

int OnOptionToggle(Button* box, int32_t index) {
    auto* check = dynamic_cast<CheckBox*>(box);
    if (check == nullptr) {
        CountAnomaly();
        return 0;
    }
    const int32_t wanted = check->State();
    // SetOption returns the value the option holds afterwards. If 1 was wanted and a filter keeps
    // the option at 0, the two differ and the change counts as refused.
    if (SetOption(index, wanted) == wanted) return 1;
    // Refused (animations on the map before their sprites are loaded): the
    // box is disabled and flips back.
    check->Enable(false);
    return 0;
}

void OnSoundOptionSelect(ChoiceButton* choice, int) {
    if (choice == nullptr) return;
    const int32_t key = choice->SelectedKey();
    const int held = SetOption(kOptSound, key);
    // A refused choice goes back to the value held and is disabled. A refresh changes selections
    // and ticks but does not enable a control again.
    if (held != key) {
        choice->SelectKeyQuiet(held);
        choice->Enable(false);
    }
}

int RefreshOptionsWindow() {
    OptionsWindowState& state = State();
    if (!state.refresh_pending) return 0;
    // Cleared even when no window is open: a window opened later reads the options as it is built,
    // so the request has nothing left to do.
    state.refresh_pending = false;
    Window* window = FindOptionsWindow();
    if (window == nullptr) return 0;
    for (int index = kOptSound; index < kOptionCount; ++index) {
        Element* control = window->FindById(kOptionsControlBase + index);
        if (control == nullptr) {
            // Blood has a row only with the reserved video value.
            if (index != kOptBlood || GetOption(kOptEnhanceVideo) == kEnhanceVideoReserved)
                CountAnomaly();
            continue;
        }
        const int held = GetOption(index);
        if (auto* choice = dynamic_cast<ChoiceButton*>(control)) {
            choice->SelectKeyQuiet(held);
        } else if (auto* check = dynamic_cast<CheckBox*>(control)) {
            // Both sides are compared as yes or no, so a held 7 matches a checked box and does not
            // toggle it.
            if ((check->State() != 0) != (held != 0)) check->Toggle();
        }
    }
    return 0;
}

int OnOptionsButton(Button*, int32_t) {
    OpenOptionsWindow();
    return 0;
}

}  // namespace vantor
