/*
 * Builds the diplomacy screen as one table from top to bottom and answers its buttons.
 * OpenDiplomacyScreen asks the rules for the partners, hands a running y through the headings,
 * rows and bottom buttons, and then sets the height from where y ended. A partner number equal to
 * DiplomacyPlayerCount() stands for the mother country and takes its own branches. Buttons are
 * enabled when the screen is built, so the press routines that propose, answer or spy ask the
 * rules again before they act. g_screen ties them together: it names the screen that editors are
 * opened from.
 */
#include "screens/diplomacy_window.hpp"

#include <string>
#include <vector>

#include "base/font.hpp"
#include "base/format.hpp"
#include "base/guard.hpp"
#include "base/string_table.hpp"
#include "objects/current_player.hpp"
#include "rules/diplomacy.hpp"
#include "rules/diplomacy_screen.hpp"
#include "rules/game_text.hpp"
#include "rules/newspaper.hpp"
#include "rules/proposals.hpp"
#include "screens/dialogs/demands_window.hpp"
#include "screens/dialogs/diplomacy_editor.hpp"
#include "screens/dialogs/espionage_window.hpp"
#include "ui/button.hpp"
#include "ui/label.hpp"
#include "ui/window.hpp"
#include "ui/window_manager.hpp"

namespace vantor {
namespace {

constexpr int kRowFont = 3;
constexpr int kButtonFont = 11;
constexpr int kTitleFont = 46;
constexpr int kStatusFont = 139;
constexpr int kHeadingFont = 131;
constexpr int kLeft = 10;
constexpr int kColumnWidths[6] = {90, 140, 70, 45, 60, 50};
constexpr int kCellButton = 12;
constexpr int kLeftButtonWidth = 75;
constexpr int kMotherButtonX = 95;
constexpr int32_t kProposeHelpId = 344;
constexpr int32_t kAnswerHelpId = 345;
constexpr int32_t kSpyHelpId = 346;
constexpr int32_t kCloseHelpId = 338;
constexpr int32_t kDemandsHelpId = 339;
constexpr int32_t kMotherHelpIds[3] = {340, 341, 342};
// Index i joins this table with kMotherHelpIds, the captions in AddBottomButtons and the id
// kMotherProposalButton + i, so the four must keep the same order.
constexpr int kMotherLevels[3] = {1, kIndependentLevel, kCommonwealthLevel};

// May still refer to a screen that is dead or closing, so readers test IsAlive() and IsClosing()
// as well as null.
ElementRef<Window> g_screen;

// Adds up the widths to the left: column 3 starts at 10 + 90 + 140 + 70 = 310. The column must not
// exceed 6, the number of widths; 6 itself would give the table's right edge, 465.
int ColumnX(int column) {
    int x = kLeft;
    for (int i = 0; i < column; ++i)
        x += kColumnWidths[i];
    return x;
}

// The height of one text line. A partner's row takes two of them, since the level cell may need a
// second line for the earlier level.
int RowHeight() {
    return GetFontHeight(kRowFont) + 2;
}
int ButtonRowHeight() {
    return GetFontHeight(kButtonFont) + 6;
}
int HeaderHeight() {
    return GetFontHeight(kTitleFont) + 13;
}

// The screen's first height; it is fitted once its rows are laid out.
int InitialHeight(int partners) {
    const int r = RowHeight();
    // The term for the partners has to match the step of the row loop in OpenDiplomacyScreen,
    // which moves y by two text lines for each.
    return 2 * r + HeaderHeight() + (2 * GetFontHeight(kStatusFont) + 5) +
           3 * GetFontHeight(kButtonFont) + 63 + 2 * r * partners;
}

// Centres a small square button in its cell, across the column and over both text lines: in column
// 3 the x is 310 + (45 - 12) / 2 = 326. If the button cannot be made, the cell stays empty and the
// rest of the row goes on.
void AddCellButton(Window* screen, int column, int y, const char* text, PressRoutine routine,
                   int32_t value, int32_t id, int32_t help, bool enabled) {
    const int x = ColumnX(column) + (kColumnWidths[column] - kCellButton) / 2;
    Button* button = NewButton(screen, text, kButtonFont, kColourText, x,
                               y + (2 * RowHeight() - kCellButton) / 2, kCellButton, kCellButton,
                               routine, value);
    if (button == nullptr) return;
    button->SetId(id);
    button->SetHelpId(help);
    button->Enable(enabled);
}

void AddHeadings(Window* screen, int y) {
    static constexpr uint32_t kFirst[6] = {StringKey("BLNK"), StringKey("BLNK"), StringKey("DD03"),
                                           StringKey("BLNK"), StringKey("BLNK"), StringKey("SABp")};
    static constexpr uint32_t kSecond[6] = {StringKey("DD01"), StringKey("DD02"),
                                            StringKey("DD04"), StringKey("DD05"),
                                            StringKey("DD06"), StringKey("DD08")};
    const int line = GetFontHeight(kHeadingFont);
    for (int c = 0; c < 6; ++c) {
        // Columns 3 and 4 get no upper heading of their own, because one label 45 + 60 = 105 wide
        // is laid over both below.
        if (c != 3 && c != 4)
            NewLabelFromId(screen, kFirst[c], kHeadingFont, kColourText, ColumnX(c), y,
                           kColumnWidths[c]);
        NewLabelFromId(screen, kSecond[c], kHeadingFont, kColourText, ColumnX(c), y + line,
                       kColumnWidths[c]);
    }
    // Over the proposal columns one heading.
    NewLabelFromId(screen, StringKey("DD16"), kHeadingFont, kColourText, ColumnX(3), y,
                   kColumnWidths[3] + kColumnWidths[4]);
}

// Column 1: the level, and the level of the turn's start when it differs.
void AddLevelCell(Window* screen, int local, int partner, int y) {
    const DiplomaticRelation& relation = GetRelation(local, partner);
    char text[160];
    // Levels count from 0 inside the game and from 1 on the screen, so level 4 is shown as (5).
    // The earlier level below is shifted the same way.
    FormatText(text, sizeof text, "%s (%d)", relation.LevelName().c_str(), relation.GetLevel() + 1);
    NewLabel(screen, text, kRowFont, kColourText, ColumnX(1), y, kColumnWidths[1]);
    const int previous = relation.GetPreviousLevel();
    if (previous == relation.GetLevel()) return;
    // The mother country's levels have their own family of names, numbered from 1, hence previous
    // + 1. Other relations look the name up by the bare level.
    const std::string name = partner == DiplomacyPlayerCount()
                                 ? FamilyText(StringKey("DPM0"), previous + 1)
                                 : GetRelationLevelName(previous);
    const std::string was = FormatGameText(KeyText(StringKey("DD17")).c_str(), name.c_str());
    FormatText(text, sizeof text, "%s (%d)", was.c_str(), previous + 1);
    NewLabel(screen, text, kRowFont, kColourText, ColumnX(1), y + RowHeight(), kColumnWidths[1]);
}

void AddPartnerRow(Window* screen, int local, int partner, int y, bool spy) {
    const bool mother = partner == DiplomacyPlayerCount();
    // The mother country is not a player and has no nation entry of its own, so its row starts
    // from the local player's adjective.
    std::string adjective = GetPlayerNationAdjective(mother ? local : partner);
    // The mother country's row names its crown.
    if (mother) adjective = FormatGameText(KeyText(StringKey("DD09")).c_str(), adjective.c_str());
    CapitalizeFirst(adjective);
    NewLabel(screen, adjective.c_str(), kRowFont, kColourText, ColumnX(0), y, kColumnWidths[0]);
    AddLevelCell(screen, local, partner, y);
    if (mother) {
        char text[16];
        FormatText(text, sizeof text, "%d", GetMotherOpinion(local));
        NewLabel(screen, text, kRowFont, kColourText, ColumnX(2), y, kColumnWidths[2]);
        // The mother country's row ends here without cell buttons; its proposals are made with the
        // three buttons under the table.
        return;
    }
    // The star marks a relation that already carries a proposal. It does not decide whether the
    // button works; CanProposeTo does that.
    const bool pending = GetRelation(local, partner).GetProposal() != nullptr;
    AddCellButton(screen, 3, y, pending ? "*" : "", ProposeToPlayerPressed, partner,
                  kProposeButtonBase + partner, kProposeHelpId, CanProposeTo(local, partner));
    // Without a proposal from the partner the cell stays empty. With one the button appears, yet
    // it can still be disabled when CanAnswerFrom says no.
    if (HasProposalFrom(local, partner)) {
        AddCellButton(screen, 4, y, "?", AnswerProposalFromPressed, partner,
                      kAnswerButtonBase + partner, kAnswerHelpId, CanAnswerFrom(local, partner));
    }
    AddCellButton(screen, 5, y, "", DiplomacySpyPressed, partner, kSpyButtonBase + partner,
                  kSpyHelpId, spy);
}

Button* AddBottomButton(Window* screen, uint32_t key, int x, int y, int width, PressRoutine routine,
                        int32_t value, int32_t id, int32_t help) {
    Button* button = NewTextButtonFromId(screen, key, x, y, width, routine, value);
    if (button == nullptr) return nullptr;
    button->SetId(id);
    button->SetHelpId(help);
    return button;
}

// The three rows of buttons under the table; the y below them.
int AddBottomButtons(Window* screen, int local, int y) {
    const int step = ButtonRowHeight();
    Button* close = AddBottomButton(screen, StringKey("DD15"), kLeft, y, kLeftButtonWidth,
                                    CloseButtonPressed, 0, kDiplomacyCloseButtonId, kCloseHelpId);
    screen->SetCancelButton(close);
    AddBottomButton(screen, StringKey("DD13"), kLeft, y + step, kLeftButtonWidth, DemandsPressed, 0,
                    kDemandsButtonId, kDemandsHelpId);
    static constexpr uint32_t kKeys[3] = {StringKey("DD34"), StringKey("DD35"), StringKey("DD36")};
    // These stand to the right of the close and demands buttons, one to a row: the left buttons
    // end at 10 + 75 = 85, so x 95 leaves a gap of 10. Three of them fill the three rows counted
    // in the return value.
    for (int i = 0; i < 3; ++i) {
        Button* button = AddBottomButton(screen, kKeys[i], kMotherButtonX, y + i * step, 200,
                                         ProposeToMotherPressed, kMotherLevels[i],
                                         kMotherProposalButton + i, kMotherHelpIds[i]);
        if (button != nullptr) button->Enable(MotherProposalEnabled(local, kMotherLevels[i]));
    }
    return y + 3 * step;
}

// Switches off the three together, whichever was pressed, once a proposal to the mother country
// has gone through. A null screen is allowed, as the screen may have closed meanwhile.
void DisableMotherButtons(Window* screen) {
    if (screen == nullptr) return;
    for (int i = 0; i < 3; ++i) {
        if (Element* button = screen->FindById(kMotherProposalButton + i)) button->Enable(false);
    }
}

// The editor and the demands window are opened from this screen, so they are closed along with it.
// It returns 0 for each event, closing included.
int CloseEditorsOnClose(Window*, int event) {
    if (event == kWindowEventClosing) {
        CloseProposalEditor();
        CloseDemandsWindow();
    }
    return 0;
}

}  // namespace

const char* ColonialStatusText(int status) {
    switch (status) {
        case kStatusIndependent:
            return GetString(StringKey("DS02"));
        case kStatusCommonwealth:
            return GetString(StringKey("DS03"));
        // Any status other than the two above, even one out of range, reads as the first text.
        default:
            return GetString(StringKey("DS01"));
    }
}

void OpenDiplomacyScreen() {
    // A screen that is already closing does not block a new one, so it can be reopened at once,
    // before the old window is gone.
    if (g_screen.get() != nullptr && g_screen->IsAlive() && !g_screen->IsClosing()) {
        CountAnomaly();
        return;
    }
    const int local = GetCurrentPlayer();
    if (!IsPlayerInGame(local)) {
        CountAnomaly();
        return;
    }
    const std::vector<int> partners = DiplomacyScreenPartners(local);
    const bool spy = CanSpyFrom(local);
    ChainedWindow* screen = OpenChainedWindow(
        nullptr, kDiplomacyScreenWidth, InitialHeight(static_cast<int>(partners.size())),
        GetString(StringKey("MC45")), nullptr, CloseEditorsOnClose);
    if (screen == nullptr) return;
    g_screen = screen;
    screen->SetId(kDiplomacyScreenId);
    screen->SetHelpId(kDiplomacyScreenHelpId);
    int y = HeaderHeight();
    char status[160];
    FormatText(status, sizeof status, GetString(StringKey("DS00")),
               ColonialStatusText(GetColonialStatus(local)));
    NewLabel(screen, status, kStatusFont, kColourText, kLeft, y, kDiplomacyScreenWidth - 2 * kLeft);
    y += GetFontHeight(kStatusFont) + 8;
    AddHeadings(screen, y);
    y += 2 * GetFontHeight(kHeadingFont) + 6;
    for (int partner : partners) {
        AddPartnerRow(screen, local, partner, y, spy);
        y += 2 * RowHeight();
    }
    y = AddBottomButtons(screen, local, y + 8);
    const Rect r = screen->GetRect();
    // Keeps the corner and width and moves the bottom edge to 10 pixels below the last button row:
    // with y0 at 50 and y at 300 it becomes 360. The sum is made in 64 bits so that it cannot
    // overflow int.
    screen->SetRect(MakeRect(r.x0, r.y0, r.x1, int64_t{r.y0} + y + 10));
}

Window* GetDiplomacyScreen() {
    Window* screen = g_screen.get();
    return screen != nullptr && screen->IsAlive() && !screen->IsClosing() ? screen : nullptr;
}

int ProposeToPlayerPressed(Button*, int32_t partner) {
    const int local = GetCurrentPlayer();
    if (!CanProposeTo(local, partner)) return 0;
    OpenProposalEditor(StartProposalTo(local, partner), GetDiplomacyScreen());
    return 0;
}

int AnswerProposalFromPressed(Button*, int32_t partner) {
    const int local = GetCurrentPlayer();
    // The proposal may have stopped waiting since the screen was built.
    if (!CanAnswerFrom(local, partner)) return 0;
    OpenProposalEditor(StartAnswerTo(local, partner), GetDiplomacyScreen());
    return 0;
}

int ProposeToMotherPressed(Button* button, int32_t level) {
    const int local = GetCurrentPlayer();
    if (!MotherProposalEnabled(local, level)) return 0;
    // A result of 0 means the proposal went through, and the buttons go dark without rebuilding
    // the screen. Any other result leaves them usable. A call without a button falls back to the
    // open screen.
    if (ProposeToMother(local, level) == 0)
        DisableMotherButtons(button != nullptr ? button->GetWindow() : GetDiplomacyScreen());
    return 0;
}

int DiplomacySpyPressed(Button*, int32_t partner) {
    // The right to spy and the target are looked up at the press, as either may have changed since
    // the row was built.
    if (!CanSpyFrom(GetCurrentPlayer()) || !IsPlayerInGame(partner)) return 0;
    OpenEspionageWindow(partner);
    return 0;
}

int DemandsPressed(Button*, int32_t) {
    OpenDemandsWindow(GetDiplomacyScreen());
    return 0;
}

}  // namespace vantor
