/*
 * Shows one proposal for editing and saves or withdraws it. OpenProposalEditor copies the proposal
 * into g_edit, and the helpers that build the window read that copy to decide which texts, choices
 * and buttons appear. The selected values stay in the choice buttons until SaveProposalPressed
 * reads them and passes them to the diplomacy rules. There is one editor at a time, so the window
 * and its proposal are shared by the whole file.
 */
#include "screens/dialogs/diplomacy_editor.hpp"

#include <algorithm>
#include <string>
#include <vector>

#include "base/font.hpp"
#include "base/guard.hpp"
#include "base/string_table.hpp"
#include "objects/current_player.hpp"
#include "rules/diplomacy.hpp"
#include "rules/game_text.hpp"
#include "ui/button.hpp"
#include "ui/choice_button.hpp"
#include "ui/label.hpp"
#include "ui/window.hpp"

namespace vantor {
namespace {

constexpr int kLineFont = 131;
constexpr int kTitleFont = 46;
constexpr int kLeft = 10;
constexpr int kChoiceX = 120;
constexpr int kChoiceWidth = 160;
constexpr int kButtonWidth = 55;

// The open editor, or null. Its address is handed to NewSingletonWindow, and the code here does
// not assign it directly.
Window* g_editor = nullptr;
// The proposal being edited. It must be set before the title, lines or buttons are built, since
// they all read it.
ProposalEdit g_edit;

// The partner the proposal is named for: its receiver when it is ours.
int NamedPlayer(int local) {
    return IsOwnProposal(local, g_edit) ? g_edit.copy.GetReceiver() : g_edit.copy.GetProposer();
}

uint32_t TitleKey(int local) {
    // Our own proposals have three titles, for waiting, new and closing; every other case gets
    // DD24.
    switch (GetProposalEditorTitle(local, g_edit)) {
        case ProposalTitle::kOwnWaiting:
            return StringKey("DD25");
        case ProposalTitle::kOwnNew:
            return StringKey("DD26");
        case ProposalTitle::kOwnClosing:
            return StringKey("DD27");
        default:
            return StringKey("DD24");
    }
}

void AddLevelLine(Window* editor, int y) {
    NewLabelFromId(editor, StringKey("DD31"), kLineFont, kColourText, kLeft, y, 100);
    // The level names follow the receiver here, while the lines above them use NamedPlayer. The
    // two agree for a proposal of our own.
    const int named = g_edit.copy.GetReceiver();
    // Without a choice the level is a plain label, so ChoiceKey later finds no choice button and
    // gives -1.
    if (!HasLevelChoice(g_edit)) {
        const std::string name = GetRelationLevelNameFor(named, g_edit.copy.GetLevel());
        NewLabel(editor, name.c_str(), kLineFont, kColourText, kChoiceX, y, kChoiceWidth);
        return;
    }
    ChoiceButton* choice = NewTextChoiceButton(editor, kChoiceX, y - 2, kChoiceWidth, nullptr);
    if (choice == nullptr) return;
    choice->SetId(kProposalLevelChoiceId);
    // Levels that may not be chosen are still listed, but disabled. The level itself is the item's
    // key, so the selection reads back as a level and not as a position.
    for (const LevelChoice& level : ProposalLevelChoices(g_edit)) {
        const std::string name = GetRelationLevelNameFor(named, level.level);
        choice->AddItem(name.c_str(), level.level, level.enabled, NoChoiceItemHint(),
                        NoChoiceItemHint());
    }
    // A fresh proposal (no level yet) offers the next level up, or the first
    // it may.
    const bool fresh = g_edit.copy.bytes[kProposalLevel] == 0xFF;
    // With a current relation level of 1, a fresh proposal wants 2, as long as kHighestLevel is
    // not lower. A proposal that already has a level keeps it.
    const int wanted =
        fresh ? std::min(kHighestLevel, EditedRelationLevel(g_edit) + 1) : g_edit.copy.GetLevel();
    choice->SelectKeyQuiet(wanted);
    // The wanted level may not have been selected, so a fresh proposal falls back to the first
    // enabled item. With none enabled, the selection stays as it is.
    if (choice->SelectedKey() != wanted && fresh) {
        for (int i = 0; i < choice->ItemCount(); ++i) {
            if (choice->Item(i)->enabled) {
                choice->SelectIndexQuiet(i);
                break;
            }
        }
    }
}

// Works like the level line: a plain text when the answer is fixed, otherwise a choice whose keys
// are the answer values.
void AddAnswerLine(Window* editor, int local, int y) {
    NewLabelFromId(editor, StringKey("DD32"), kLineFont, kColourText, kLeft, y, 100);
    if (!HasAnswerChoice(local, g_edit)) {
        NewLabel(editor, ProposalAnswerText(g_edit.copy.GetAnswer()), kLineFont, kColourText,
                 kChoiceX, y, kChoiceWidth);
        return;
    }
    ChoiceButton* choice = NewTextChoiceButton(editor, kChoiceX, y - 2, kChoiceWidth, nullptr);
    if (choice == nullptr) return;
    choice->SetId(kProposalAnswerChoiceId);
    for (int answer : ProposalAnswers())
        choice->AddItem(ProposalAnswerText(answer), answer, true, NoChoiceItemHint(),
                        NoChoiceItemHint());
    choice->SelectKeyQuiet(g_edit.copy.GetAnswer());
}

void AddButtons(Window* editor, int local) {
    // The row is measured from the bottom edge: with a font height of 14 it starts at 150 - 14 -
    // 12 = 124.
    const int y = kProposalEditorHeight - GetFontHeight(11) - 12;
    Button* ok = NewTextButtonFromId(editor, StringKey("OKOK"), kLeft, y, kButtonWidth,
                                     SaveProposalPressed, 1);
    if (ok != nullptr) ok->SetId(kProposalOkButtonId);
    editor->SetDefaultButton(ok);
    Button* cancel =
        NewTextButtonFromId(editor, StringKey("CANC"), 70, y, kButtonWidth, CloseButtonPressed, 0);
    editor->SetCancelButton(cancel);
    // Withdrawing is offered only for our own proposal in the new phase. Its button shares the
    // press routine with OK and differs by the value 0.
    if (IsOwnProposal(local, g_edit) && g_edit.copy.GetPhase() == kPhaseNew) {
        Button* withdraw = NewTextButtonFromId(editor, StringKey("DD90"), 130, y, kButtonWidth + 20,
                                               SaveProposalPressed, 0);
        if (withdraw != nullptr) withdraw->SetId(kProposalWithdrawButtonId);
    }
}

// The key selected in a choice of the open editor, or -1 when there is no editor or no such
// choice.
int ChoiceKey(int32_t id) {
    if (g_editor == nullptr) return -1;
    auto* choice = dynamic_cast<ChoiceButton*>(g_editor->FindById(id));
    return choice != nullptr ? choice->SelectedKey() : -1;
}

}  // namespace

const char* ProposalAnswerText(int answer) {
    // The keys are not in numeric order: answer 2 reads DD22 and answer 3 reads DD21.
    static constexpr uint32_t kKeys[5] = {StringKey("DDu0"), StringKey("DD20"), StringKey("DD22"),
                                          StringKey("DD21"), StringKey("DD23")};
    // A value outside 0 to 4 is counted as an anomaly and shown as answer 0, so the table is not
    // read out of bounds.
    if (answer < 0 || answer > 4) {
        CountAnomaly();
        answer = 0;
    }
    return GetString(kKeys[answer]);
}

Window* OpenProposalEditor(const ProposalEdit& edit, Window* screen) {
    // The old editor goes first, because both windows would share g_editor and g_edit.
    CloseProposalEditor();
    const int local = GetCurrentPlayer();
    // A copy is kept, so the caller's edit need not live as long as the window.
    g_edit = edit;
    Window* editor = NewSingletonWindow(170, 60, kProposalEditorWidth, kProposalEditorHeight,
                                        kColourDisabled, &g_editor, nullptr);
    if (editor == nullptr) return nullptr;
    editor->SetId(kProposalEditorId);
    editor->AddCloseButton();
    AddWindowTitle(editor, GetString(TitleKey(local)));
    if (screen != nullptr) editor->PlaceAboveOrBelow(screen);
    const bool mine = IsOwnProposal(local, g_edit);
    // Each line starts below the previous one by its font's height plus a gap, so the layout
    // follows the loaded fonts.
    int y = GetFontHeight(kTitleFont) + 12;
    const int named = NamedPlayer(local);
    const std::string nation = GetPlayerNationAdjective(named);
    const std::string first = FormatGameText(
        KeyText(mine ? StringKey("DD28") : StringKey("DD29")).c_str(), nation.c_str());
    NewLabel(editor, first.c_str(), kLineFont, kColourText, kLeft, y, kProposalEditorWidth - 20);
    y += GetFontHeight(kLineFont) + 4;
    const std::string level =
        FormatGameText(KeyText(StringKey("DD30")).c_str(),
                       GetRelationLevelNameFor(named, EditedRelationLevel(g_edit)).c_str());
    NewLabel(editor, level.c_str(), kLineFont, kColourText, kLeft, y, kProposalEditorWidth - 20);
    y += GetFontHeight(kLineFont) + 10;
    AddLevelLine(editor, y);
    y += GetFontHeight(11) + 10;
    if (ShowsAnswerLine(local, g_edit)) AddAnswerLine(editor, local, y);
    AddButtons(editor, local);
    return editor;
}

void CloseProposalEditor() {
    // The cast gives null when no editor is open, so closing twice does nothing.
    if (auto* editor = dynamic_cast<SingletonWindow*>(g_editor)) editor->Close();
}

Window* GetProposalEditor() {
    return g_editor;
}

// Value 1 saves and any other value withdraws. The choices have to be read before the editor
// closes, because they are looked up in its window.
int SaveProposalPressed(Button*, int32_t value) {
    const int local = GetCurrentPlayer();
    if (value == 1) {
        SaveProposal(local, g_edit, ChoiceKey(kProposalLevelChoiceId),
                     ChoiceKey(kProposalAnswerChoiceId));
    } else {
        WithdrawProposal(local, g_edit);
    }
    CloseProposalEditor();
    return 0;
}

}  // namespace vantor
