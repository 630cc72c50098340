/*
 * Builds two linked windows: a list of the missions running and ordered against one target, and an
 * editor that writes, changes or withdraws an order. Buttons in the list open the editor, whose
 * choices are copied into g_order; saving hands that order to the espionage rules, and
 * ReturnToEspionage then rebuilds the list from the queue. g_order, g_ordinal and g_target carry
 * the state between these routines. OpenMissionEditor has to fill them before the editor's
 * controls are built, since the controls take their first selection from them.
 */
#include "screens/dialogs/espionage_window.hpp"

#include <algorithm>
#include <string>
#include <vector>

#include "base/font.hpp"
#include "base/format.hpp"
#include "base/guard.hpp"
#include "base/string_table.hpp"
#include "objects/current_player.hpp"
#include "objects/thing.hpp"
#include "objects/thing_pool.hpp"
#include "rules/diplomacy.hpp"
#include "rules/espionage.hpp"
#include "rules/game_text.hpp"
#include "rules/newspaper.hpp"
#include "ui/button.hpp"
#include "ui/choice_button.hpp"
#include "ui/label.hpp"
#include "ui/window.hpp"

namespace vantor {
namespace {

constexpr int kLineFont = 11;
constexpr int kCaptionFont = 131;
constexpr int kTitleFont = 46;
constexpr int kLeft = 10;
constexpr int kWindowWidth = 360;
constexpr int kWindowHeight = 350;
constexpr int kEditorWidth = 240;
constexpr int kEditorHeight = 200;
constexpr int kEditorButtonY = 179;
constexpr int kChoiceX = 80;
constexpr int kChoiceWidth = 150;
constexpr int32_t kQueuedHelpId = 353;
constexpr int32_t kCloseHelpId = 352;
constexpr int32_t kNewHelpId = 355;
constexpr int32_t kKindHelpId = 357;
constexpr int32_t kReportTargetHelpId = 358;
constexpr int32_t kSabotageTargetHelpId = 359;
constexpr int32_t kColonyHelpId = 360;
constexpr int32_t kSendHelpId = 361;
constexpr int32_t kWithdrawHelpId = 362;
constexpr int32_t kCancelHelpId = 363;

// NewSingletonWindow receives the address of this pointer, and no line here assigns it directly.
// It also serves as the owner of the editor and of the notice.
Window* g_espionage = nullptr;
// The editor can be gone by the time a routine runs, so each use calls get() and tests the result.
ElementRef<Window> g_editor;
// The mission being edited: its order and its ordinal (0 a new one).
SpyOrder g_order;
// Ordinals of queued orders start at 1, which leaves 0 free to mean a new mission. The value goes
// with g_order to the cost, the save and the withdrawal.
int g_ordinal = 0;
// Stays set after the list closes, so that the list can be reopened for the same target. It is -1
// until a window has been asked for.
int g_target = -1;

int LineHeight() {
    return GetFontHeight(kLineFont) + 3;
}

// The target the windows show: never the local player itself.
int ShownTarget(int target) {
    const int local = GetCurrentPlayer();
    if (target != local) return target;
    // If the local player is 0 and asks for 0, the result is 1; local player 3 asking for 3 gets
    // 0. The substitute may not be in the game, so the windows test that afterwards.
    return local == 0 ? 1 : 0;
}

// A text that opens a line or a choice starts with a capital.
std::string Capitalized(std::string text) {
    CapitalizeFirst(text);
    return text;
}

// An id that leads to nothing, a null name and an empty name all give the text SPD5, so a choice
// item always has a source for its caption.
std::string ColonyName(int32_t id) {
    Thing* colony = FindThingById(id);
    const char* name = colony != nullptr ? colony->GetName() : nullptr;
    if (name == nullptr || name[0] == '\0') return KeyText(StringKey("SPD5"));
    return name;
}

// Returns the y below the last line written, where the caller starts the next section.
int AddMissionLines(Window* window, int local, int target, int y) {
    NewLabelFromId(window, StringKey("SPD8"), kCaptionFont, kColourText, kLeft, y, 300);
    y += LineHeight() + 2;
    // A target out of the game gives a null list, which ends in the same "none" line as an empty
    // one.
    const SpyMission* mission =
        IsPlayerInGame(target) ? GetRelation(local, target).GetSpyMissions() : nullptr;
    bool any = false;
    for (; mission != nullptr; mission = mission->Next()) {
        // The comparison relies on the order of the state values: kSpyCaught and all states
        // numbered above it are left out, as is kSpyEnded.
        if (mission->GetState() == kSpyEnded || mission->GetState() >= kSpyCaught) continue;
        const std::string text = FormatGameText(KeyText(StringKey("SPD9")).c_str(),
                                                GetSpyKindText(mission->GetKind()).c_str(),
                                                GetSpyMissionTypeText(mission->GetTarget()).c_str(),
                                                GetSpyStateText(mission->GetState()).c_str());
        NewLabel(window, Capitalized(text).c_str(), kLineFont, kColourText, kLeft + 10, y, 320);
        y += LineHeight();
        // Set for lines really shown, so a list holding nothing but skipped missions still gets
        // the "none" line.
        any = true;
    }
    if (!any) {
        NewLabelFromId(window, StringKey("SPDa"), kLineFont, kColourText, kLeft + 10, y, 320);
        y += LineHeight();
    }
    return y;
}

// Each button carries its order's ordinal as the press value and in its id: the second order has
// value 2 and id 10002. An ordinal is a position in the queue, not a lasting key, so the list has
// to be rebuilt after the queue changes.
int AddQueuedButtons(Window* window, int local, int target, int y) {
    NewLabelFromId(window, StringKey("SPDb"), kCaptionFont, kColourText, kLeft, y, 300);
    y += LineHeight() + 2;
    const int queued = CountQueuedSpyMissions(local, target);
    for (int ordinal = 1; ordinal <= queued; ++ordinal) {
        const uint8_t* command = FindQueuedSpyMission(local, target, ordinal);
        // y is not advanced for a skipped entry, so no gap appears in the list.
        if (command == nullptr) continue;
        const SpyOrder order = ReadSpyOrder(command);
        const std::string text =
            FormatGameText(KeyText(StringKey("SPDc")).c_str(), GetSpyKindText(order.kind).c_str(),
                           GetSpyMissionTypeText(order.code).c_str());
        Button* button = NewTextButton(window, Capitalized(text).c_str(), kLeft + 10, y, 320,
                                       EditMissionPressed, ordinal);
        if (button != nullptr) {
            button->SetId(kQueuedMissionButtonBase + ordinal);
            button->SetHelpId(kQueuedHelpId);
        }
        y += LineHeight() + 4;
    }
    if (queued == 0) {
        NewLabelFromId(window, StringKey("SPDd"), kLineFont, kColourText, kLeft + 10, y, 320);
        y += LineHeight();
    }
    return y;
}

// --- the editor ---

ChoiceButton* EditorChoice(int32_t id) {
    // Null means that the editor is gone or that it holds no choice button with this id; callers
    // treat both alike.
    Window* editor = g_editor.get();
    return editor != nullptr ? dynamic_cast<ChoiceButton*>(editor->FindById(id)) : nullptr;
}

// Replaces the items with the codes valid for the kind. Each item's key is the code itself, so
// SelectedKey can go straight into g_order.code. Selecting an item is left to the caller.
void FillSpyTargetChoice(ChoiceButton* choice, int kind) {
    choice->FreeItems();
    for (int code : SpyTargetCodes(kind)) {
        choice->AddItem(GetSpyMissionTypeText(code).c_str(), code, true, NoChoiceItemHint(),
                        NoChoiceItemHint());
    }
    choice->SetHelpId(kind == kSpySabotage ? kSabotageTargetHelpId : kReportTargetHelpId);
}

// Has to run after each change of g_order that can alter the cost or whether it can be paid. It
// finds its controls by id and does nothing once the editor is gone.
void UpdateSpyCost() {
    Window* editor = g_editor.get();
    if (editor == nullptr) return;
    const int local = GetCurrentPlayer();
    if (auto* label = dynamic_cast<Label*>(editor->FindById(kSpyCostLabelId))) {
        char text[160];
        // The cost is 64-bit but the text takes a 32-bit number, so larger values are capped:
        // 3000000000 is shown as 2147483647.
        FormatText(text, sizeof text, GetString(StringKey("SPDf")),
                   static_cast<int32_t>(std::min<int64_t>(EditedSpyCost(), INT32_MAX)));
        label->SetText(text);
    }
    if (Element* send = editor->FindById(kSpySendButtonId))
        send->Enable(CanAffordSpyMission(local, g_order, g_ordinal));
}

// The codes depend on the kind, so the old code cannot be kept. The target choice is refilled, its
// first item selected and that item's code copied to g_order before the cost is worked out.
void SpyKindChanged(ChoiceButton* choice, int) {
    // Any key other than sabotage counts as a report, so the order holds one of the two known
    // kinds.
    g_order.kind = choice->SelectedKey() == kSpySabotage ? kSpySabotage : kSpyReport;
    if (ChoiceButton* targets = EditorChoice(kSpyTargetChoiceId)) {
        FillSpyTargetChoice(targets, g_order.kind);
        targets->SelectIndexQuiet(0);
        g_order.code = targets->SelectedKey();
    }
    UpdateSpyCost();
}

// The cost is computed without the code, but the refresh also asks CanAffordSpyMission again,
// which is given the whole order.
void SpyTargetChanged(ChoiceButton* choice, int) {
    g_order.code = choice->SelectedKey();
    UpdateSpyCost();
}

// Returns null when the choice could not be made; the callers then leave that line without items
// and keep g_order as it was.
ChoiceButton* AddChoiceLine(Window* editor, uint32_t caption, int y, int32_t id, int32_t help,
                            ChangeRoutine change) {
    NewLabelFromId(editor, caption, kCaptionFont, kColourText, kLeft, y + 2, kChoiceX - kLeft);
    ChoiceButton* choice = NewTextChoiceButton(editor, kChoiceX, y, kChoiceWidth, change);
    if (choice == nullptr) return nullptr;
    choice->SetId(id);
    choice->SetHelpId(help);
    return choice;
}

// Each choice starts from g_order; the target and colony choices then write their selection back,
// so that the order matches what the player sees.
void AddEditorChoices(Window* editor, int y) {
    const int step = GetFontHeight(kLineFont) + 12;
    if (ChoiceButton* kinds = AddChoiceLine(editor, StringKey("SPD2"), y, kSpyKindChoiceId,
                                            kKindHelpId, SpyKindChanged)) {
        for (int kind : {kSpyReport, kSpySabotage}) {
            kinds->AddItem(Capitalized(GetSpyKindText(kind)).c_str(), kind, true,
                           NoChoiceItemHint(), NoChoiceItemHint());
        }
        kinds->SelectKeyQuiet(g_order.kind);
    }
    if (ChoiceButton* targets =
            AddChoiceLine(editor, StringKey("SPD3"), y + step, kSpyTargetChoiceId,
                          kReportTargetHelpId, SpyTargetChanged)) {
        FillSpyTargetChoice(targets, g_order.kind);
        // A result of 0 means that no item has this key, as may happen for a new order; the first
        // item is taken instead.
        if (targets->SelectKeyQuiet(g_order.code) == 0) targets->SelectIndexQuiet(0);
        g_order.code = targets->SelectedKey();
    }
    // No change routine is given: the colony does not enter the cost, and SaveMissionPressed reads
    // the selection when it is needed.
    if (ChoiceButton* colonies = AddChoiceLine(editor, StringKey("SPD4"), y + 2 * step,
                                               kSpyColonyChoiceId, kColonyHelpId, nullptr)) {
        for (int32_t id : SpyTargetColonies(g_order.target)) {
            colonies->AddItem(ColonyName(id).c_str(), id, true, NoChoiceItemHint(),
                              NoChoiceItemHint());
        }
        // A queued order may name a colony that is no longer among the target's, in which case the
        // first one listed replaces it.
        if (colonies->SelectKeyQuiet(g_order.colony) == 0) colonies->SelectIndexQuiet(0);
        g_order.colony = colonies->SelectedKey();
    }
    // Created empty, because UpdateSpyCost writes the text once all the controls exist.
    if (Label* cost = NewLabel(editor, "", kLineFont, kColourText, kLeft, y + 3 * step + 4,
                               kEditorWidth - 20))
        cost->SetId(kSpyCostLabelId);
}

void AddEditorButtons(Window* editor) {
    struct Spec {
        uint32_t key;
        int x;
        PressRoutine routine;
        int32_t value;
        int32_t id;
        int32_t help;
    };
    // Send and withdraw share one routine and differ in the value it receives, 1 or 0.
    const Spec specs[3] = {
        {StringKey("SPD6"), 10, SaveMissionPressed, 1, kSpySendButtonId, kSendHelpId},
        {StringKey("DD90"), 85, SaveMissionPressed, 0, kSpyWithdrawButtonId, kWithdrawHelpId},
        {StringKey("CANC"), 160, CloseButtonPressed, 0, 0, kCancelHelpId}};
    for (const Spec& spec : specs) {
        Button* button = NewTextButtonFromId(editor, spec.key, spec.x, kEditorButtonY - 4, 70,
                                             spec.routine, spec.value);
        if (button == nullptr) continue;
        button->SetId(spec.id);
        button->SetHelpId(spec.help);
        if (spec.routine == CloseButtonPressed) editor->SetCancelButton(button);
        // A new mission has ordinal 0 and nothing in the queue to withdraw.
        if (spec.id == kSpyWithdrawButtonId) button->Enable(g_ordinal >= 1);
    }
}

// Passed to OpenChainedWindow as the way back. It opens the list afresh instead of showing the old
// one, so the ordinals on its buttons fit the queue as it now stands.
int ReturnToEspionage(Button*, int32_t) {
    if (g_target >= 0) OpenEspionageWindow(g_target);
    return 0;
}

}  // namespace

Window* OpenEspionageWindow(int target) {
    // The old window goes first because the new one uses the same g_espionage pointer.
    CloseEspionageWindow();
    const int local = GetCurrentPlayer();
    target = ShownTarget(target);
    g_target = target;
    Window* window = NewSingletonWindow(150, 50, kWindowWidth, kWindowHeight, kColourDisabled,
                                        &g_espionage, nullptr);
    if (window == nullptr) return nullptr;
    window->SetId(kEspionageWindowId);
    window->SetHelpId(kEspionageHelpId);
    window->AddCloseButton();
    AddWindowTitle(window, GetString(StringKey("SPD7")));
    // With either player out of the game the window keeps just its title and close button; the
    // relation and the queue are not read.
    if (!IsPlayerInGame(local) || !IsPlayerInGame(target)) return window;
    const std::string whom = FormatGameText(KeyText(StringKey("SPDg")).c_str(),
                                            GetPlayerNationAdjective(target).c_str());
    int y = GetFontHeight(kTitleFont) + 8;
    NewLabel(window, whom.c_str(), kCaptionFont, kColourText, 0, y, kWindowWidth);
    y += LineHeight() + 8;
    y = AddMissionLines(window, local, target, y);
    // The returned y is not needed, as the buttons below are placed from the bottom edge.
    AddQueuedButtons(window, local, target, y + 8);
    const int bottom = kWindowHeight - GetFontHeight(kLineFont) - 12;
    Button* close =
        NewTextButtonFromId(window, StringKey("DD15"), kLeft, bottom, 70, CloseButtonPressed, 0);
    if (close != nullptr) close->SetHelpId(kCloseHelpId);
    window->SetCancelButton(close);
    Button* add =
        NewTextButtonFromId(window, StringKey("SPDe"), 200, bottom, 150, NewMissionPressed, target);
    if (add != nullptr) {
        add->SetId(kNewMissionButtonId);
        add->SetHelpId(kNewHelpId);
        add->Enable(CanOrderSpyMission(local, target));
    }
    return window;
}

// With no window open the pointer is null, the cast gives null too, and nothing happens.
void CloseEspionageWindow() {
    if (auto* window = dynamic_cast<SingletonWindow*>(g_espionage)) window->Close();
}

Window* GetEspionageWindow() {
    return g_espionage;
}

// Has three outcomes: the editor, a notice when the target has no colony to act on, or null when
// the queued order was not found or the window could not be made.
Window* OpenMissionEditor(int target, int ordinal) {
    const int local = GetCurrentPlayer();
    target = ShownTarget(target);
    g_target = target;
    if (!IsPlayerInGame(target) || SpyTargetColonies(target).empty()) {
        Window* notice =
            NewModalDialog(240, 100, GetString(StringKey("SPD0")), g_espionage, nullptr, true);
        if (notice != nullptr)
            NewTextBlock(notice, GetString(StringKey("SPD1")), kLineFont, kColourText, 10,
                         GetFontHeight(kTitleFont) + 10, 220, 60);
        return notice;
    }
    // Starts from a blank order, so nothing from the last edit carries over into a new mission.
    g_ordinal = 0;
    g_order = SpyOrder{};
    g_order.target = target;
    if (ordinal >= 1) {
        const uint8_t* command = FindQueuedSpyMission(local, target, ordinal);
        // The ordinal comes from a button made earlier, so the queue may no longer hold that
        // order.
        if (command == nullptr) {
            CountAnomaly();
            return nullptr;
        }
        g_order = ReadSpyOrder(command);
        g_ordinal = ordinal;
    }
    ChainedWindow* editor =
        OpenChainedWindow(g_espionage, kEditorWidth, kEditorHeight, GetString(StringKey("SPD0")),
                          ReturnToEspionage, nullptr);
    if (editor == nullptr) return nullptr;
    // Must be set before UpdateSpyCost below, which reaches the label and the send button through
    // this reference.
    g_editor = editor;
    editor->SetId(kMissionEditorId);
    editor->SetHelpId(kMissionEditorHelpId);
    AddEditorChoices(editor, GetFontHeight(kTitleFont) + 12);
    AddEditorButtons(editor);
    UpdateSpyCost();
    return editor;
}

// An editor that is already closing counts as none, even though the reference may still lead to
// it.
Window* GetMissionEditor() {
    Window* editor = g_editor.get();
    return editor != nullptr && editor->IsAlive() && !editor->IsClosing() ? editor : nullptr;
}

int NewMissionPressed(Button*, int32_t target) {
    // Asked again at the press, since the button's enabled state dates from when the list was
    // built.
    if (!CanOrderSpyMission(GetCurrentPlayer(), ShownTarget(target))) return 0;
    OpenMissionEditor(target, 0);
    return 0;
}

int EditMissionPressed(Button*, int32_t ordinal) {
    // The button's one value is taken by the ordinal, so the target comes from g_target.
    OpenMissionEditor(g_target, ordinal);
    return 0;
}

int64_t EditedSpyCost() {
    return SpyMissionCostFor(GetCurrentPlayer(), g_order.target, g_order.kind, g_ordinal);
}

int SaveMissionPressed(Button*, int32_t value) {
    const int local = GetCurrentPlayer();
    if (value == 1) {
        if (ChoiceButton* colonies = EditorChoice(kSpyColonyChoiceId))
            g_order.colony = colonies->SelectedKey();
        // A nonzero result means the order was not saved; the editor stays open with the player's
        // choices.
        if (SaveSpyMission(local, g_order, g_ordinal) != 0) return 0;
    } else if (g_ordinal >= 1) {
        WithdrawSpyMission(local, g_order.target, g_ordinal);
    }
    if (Window* editor = g_editor.get()) editor->RequestClose();
    return 0;
}

}  // namespace vantor
