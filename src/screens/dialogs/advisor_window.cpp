// The advisor's windows, by the layout of each message number, and the idle
// hints. The rules decide whether a message shows and mark it shown once
// its window exists (rules/advisor_flags.cpp); this builds the window and
// carries out what closing some of them does.
#include "screens/dialogs/advisor_window.hpp"

#include <algorithm>

#include "base/format.hpp"
#include "base/guard.hpp"
#include "objects/game_data.hpp"
#include "rules/advisor_flags.hpp"
#include "rules/tutorial.hpp"
#include "screens/dialogs/dialog_common.hpp"
#include "screens/dialogs/diplomacy_briefing.hpp"
#include "screens/map_sound.hpp"
#include "screens/score_windows.hpp"
#include "ui/button.hpp"
#include "ui/label.hpp"
#include "ui/shapes.hpp"
#include "ui/window.hpp"
#include "ui/window_manager.hpp"

namespace vantor {

// StepIdleHints searches this list from the front and offers the first number whose advisor flag
// is clear, so position is priority: 172 comes up first, and 112 only once 172 is marked shown.
// Each entry must be a number that AdvisorLayoutOf maps to kIdleHint (108 to 121, 172 and 173), or
// it would open as another kind of window.
const int kIdleHintOrder[kIdleHintCount] = {172, 112, 116, 117, 173, 108, 109, 113,
                                            111, 110, 114, 118, 115, 119, 120, 121};

namespace {

constexpr int32_t kVictoryLoop = 0x1303;
constexpr int32_t kMarchLoop = 0x1304;
constexpr int kDialogWidth = 410;
// Both values count calls of StepIdleHints, not time. The gap between them is the pause after
// other windows close: held at 1000, the counter needs 500 more calls to reach 1500.
constexpr int kIdleHintPeriod = 1500;
constexpr int kIdleHintWait = 1000;

// Starts at 1 because 0 is a multiple of the period and would offer a hint on the very first call.
int32_t g_idle_counter = 1;

struct Hint {
    int message;
    const char* key;
};
// Extra text for the first showing of a message. Messages may share a key, as 12, 14 and 15 do,
// and the order of the rows has no effect on the lookup.
constexpr Hint kHints[] = {
    {4, "AP1d"},   {5, "AP33"},   {6, "AP1e"},   {11, "AP28"},  {12, "AP32"},  {13, "AP30"},
    {14, "AP32"},  {15, "AP32"},  {16, "AP2d"},  {17, "AP2a"},  {19, "AP2b"},  {20, "AP31"},
    {21, "AP2c"},  {23, "AP20"},  {36, "AP29"},  {43, "AP2e"},  {44, "AP2e"},  {45, "AP2e"},
    {48, "AP2f"},  {82, "AP1f"},  {137, "AP23"}, {140, "AP26"}, {143, "AP25"}, {145, "AP27"},
    {146, "AP21"}, {147, "AP22"}, {148, "AP24"}};

bool In(int n, int lo, int hi) {
    return n >= lo && n <= hi;
}

// Builds the letter plus three zero-padded digits, so 'A' and 17 give "A017". The buffer must hold
// five characters, and n must lie between 0 and 999: higher digits are dropped, so 1017 would also
// give "A017".
void MessageKey(char letter, int n, char out[5]) {
    out[0] = letter;
    out[1] = static_cast<char>('0' + n / 100 % 10);
    out[2] = static_cast<char>('0' + n / 10 % 10);
    out[3] = static_cast<char>('0' + n % 10);
    out[4] = '\0';
}

const char* Headline(int n) {
    char key[5];
    MessageKey('A', n, key);
    return TextOf(key);
}

const char* Body(int n) {
    char key[5];
    MessageKey('B', n, key);
    return TextOf(key);
}

// The y below a label, plus the gap.
int Below(Label* label, int gap) {
    // A label that could not be made takes no room, so the layout carries on from the gap alone.
    if (label == nullptr) return gap;
    // The measured text, not the height of the label's rectangle, decides where the next item
    // goes, so a longer text pushes the rest down. With y0 at 8, a text 20 high and a gap of 15,
    // the result is 8 + 20 + 2 + 15 = 45.
    return label->GetRect().y0 + RectHeight(label->TextExtent()) + 2 + gap;
}

Label* Text(Window* w, const char* text, int style, int colour, int x, int y, int width) {
    return NewLabel(w, text, style, colour, x, y, width);
}

// The bottom is given relative to the window's top, but the limit of 480 is absolute. A window at
// y0 30 asked for 460 would end at 490 and is cut to 480; its top never moves.
void SetBottom(Window* w, int bottom) {
    Rect r = w->GetRect();
    r.y1 = static_cast<int16_t>(std::min<int>(r.y0 + bottom, 480));
    w->SetRect(r);
}

Button* CloseButton(Window* w, const char* key, int x, int y, int width, const char* hint,
                    int32_t help) {
    Button* b = NewTextButton(w, TextOf(key), x, y, width, CloseOwnWindowButton, 0);
    if (b == nullptr) return nullptr;
    b->SetId(kAdvisorButtonId);
    b->SetHint(TextOf(hint));
    b->SetHelpId(help);
    // Only a button that exists becomes the default; without one the window stays open to its
    // other ways of closing.
    w->SetDefaultButton(b);
    return b;
}

// The common ending: the first-showing hint, the button, the help id.
void CommonEnding(Window* w, int n, int y, int hint_gap) {
    const char* hint = AdvisorHintKey(n);
    // The message's own flag must still be clear, which is why the window has to be built before
    // the message is marked shown. Flag 0 must be set as well, so a forced repeat of message 17 or
    // a forced request with flag 0 clear gets no hint.
    if (hint != nullptr && In(n, 0, 421) && !TestAdvisorFlag(n) && TestAdvisorFlag(0)) {
        if (n == 6) CountAnomaly();
        Label* label =
            Text(w, TextOf(hint), 131, kColourTitle, 8, y + hint_gap - 5, kDialogWidth - 12);
        // The hint moves y down, so the button and the window's bottom follow it.
        y = Below(label, 3);
    }
    y += 5;
    Button* b = CloseButton(w, "AP0c", w->Width() - 85, y, 80, "AP0c", 64);
    (void)b;
    // A forced request is used up by the window it opened; left set, it would carry over to the
    // next message.
    AdvisorOverride() = 0;
    w->SetHelpId(n == 3 ? 2 : (n == 2 ? 1 : 3));
    // Comes last because y is final only after the optional hint. The window was made at a
    // provisional height and is now fitted to its content.
    SetBottom(w, y + 18);
}

// The id is what lets FindAdvisorWindow find the window later, so each builder here sets it.
Window* Dialog(int height, WindowCallback callback) {
    Window* w = NewModalDialog(kDialogWidth, height, " ", nullptr, callback, true);
    if (w != nullptr) w->SetId(kAdvisorWindowId);
    return w;
}

Window* PlainWindow(int x, int y, int width, int height, bool close, WindowCallback callback) {
    Window* w = NewWindow(x, y, width, height, 0, close, callback);
    if (w == nullptr) return nullptr;
    w->SetModal();
    w->SetId(kAdvisorWindowId);
    return w;
}

// Lays out from top to bottom, each y taken from the label above it. The provisional height of 374
// is replaced in CommonEnding, and false tells the caller that nothing was shown.
bool Standard(int n, const char* head, const char* body, WindowCallback callback) {
    Window* w = Dialog(374, callback);
    if (w == nullptr) return false;
    Label* h = Text(w, head, 46, kColourText, 0, 8, kDialogWidth);
    Label* b = Text(w, body, 131, kColourText, 8, Below(h, 15), kDialogWidth - 12);
    CommonEnding(w, n, Below(b, 0), 15);
    return true;
}

// The headline and the four lines below it stand at fixed heights; only the last text is measured,
// to place the ending. Closing goes through OnFirstReportClosed, which may open the briefing.
bool FirstReport() {
    Window* w = NewModalDialog(kDialogWidth, 354, " ", nullptr, OnFirstReportClosed, true);
    if (w == nullptr) return false;
    w->SetId(kAdvisorWindowId);
    Text(w, Headline(4), 46, kColourTitle, 0, 0, kDialogWidth);
    Text(w, TextOf("AP07"), 139, kColourText, 0, 35, kDialogWidth);
    Text(w, TextOf("AP08"), 140, kColourText, 0, 55, kDialogWidth);
    Text(w, TextOf("AP09"), 139, kColourText, 0, 70, kDialogWidth);
    Text(w, TextOf("AP0a"), 140, kColourText, 0, 83, kDialogWidth);
    Label* b = Text(w, TextOf("AP0b"), 131, kColourText, 8, 113, kDialogWidth - 12);
    CommonEnding(w, 4, Below(b, 0), 12);
    return true;
}

// Does without CommonEnding, so AdvisorOverride keeps its value and the help request is still
// pending after this window closes.
bool CloseHelp() {
    Window* w = NewModalDialog(kDialogWidth, 374, " ", nullptr, nullptr, false);
    if (w == nullptr) return false;
    w->SetId(kAdvisorWindowId);
    Label* h = Text(w, Headline(64), 46, kColourText, 0, 8, kDialogWidth);
    Label* b = Text(w, Body(64), 131, kColourText, 8, Below(h, 15), kDialogWidth - 12);
    const int y = Below(b, 0);
    CloseButton(w, "AP0c", 350, y, 50, "AP0c", 1);
    w->SetHelpId(1);
    SetBottom(w, y + 18);
    return true;
}

// Calls NewWindow directly instead of PlainWindow, so SetModal is not called for a hint. The
// headline is the same for each hint; only the body depends on n.
bool IdleHint(int n) {
    Window* w = NewWindow(0, 30, kDialogWidth, 374, 0, true, nullptr);
    if (w == nullptr) return false;
    w->SetId(kAdvisorWindowId);
    Label* h = Text(w, TextOf("AP0d"), 46, kColourText, 0, 8, kDialogWidth);
    Label* b = Text(w, Body(n), 131, kColourText, 8, Below(h, 15), kDialogWidth - 12);
    CommonEnding(w, n, Below(b, 0), 15);
    return true;
}

// Positions for one message of a wide window. Rows are picked by index, not by searching for the
// message, so they must stay in number order without gaps.
struct WideRow {
    int message;
    int x;
    int y;
    int icon_x;
    int group;
    int body_x;
    int body_width;
};

// The group goes in the upper 16 bits and 1 in the lower ones: group 3 gives 0x00030001.
uint32_t IconSprite(int group) {
    return static_cast<uint32_t>(group) << 16 | 1u;
}

bool Welcome(int n) {
    static constexpr WideRow kRows[] = {{149, 150, 15, 100, 3, 200, 400},
                                        {150, 210, 30, 120, 4, 250, 340},
                                        {151, 230, 30, 125, 5, 270, 320}};
    // n must be 149 to 151, which the kWelcome layout ensures; 150 takes row 1, with its title at
    // x 210 and 390 wide.
    const WideRow& row = kRows[n - 149];
    Window* w = PlainWindow(20, 30, 600, 420, true, nullptr);
    if (w == nullptr) return false;
    Label* t =
        Text(w, TextOf(n == 149 ? "AP0e" : "AP14"), 46, kColourText, row.x, row.y, 600 - row.x);
    NewIcon(w, row.icon_x, 200, IconSprite(row.group));
    Label* h = Text(w, Headline(n), 46, kColourText, row.x, Below(t, 18), 600 - row.x);
    Text(w, Body(n), 131, kColourText, row.body_x, Below(h, 20), row.body_width);
    CloseButton(w, "AP0c", 515, 400, 80, "AP13", 64);
    AdvisorOverride() = 0;
    return true;
}

bool March() {
    Window* w = PlainWindow(20, 30, 600, 440, false, OnMarchWindowClosed);
    if (w == nullptr) return false;
    // Started only once the window exists, since OnMarchWindowClosed is what stops the loop; a
    // failed window would leave it playing.
    SetAmbientLoop(kMarchLoop, 1);
    NewIcon(w, 300, 325, IconSprite(6));
    Label* h = Text(w, Headline(152), 46, kColourText, 0, 10, 600);
    Text(w, Body(152), 131, kColourText, 20, Below(h, 10), 580);
    CloseButton(w, "AP0c", 515, 420, 80, "AP13", 64);
    AdvisorOverride() = 0;
    return true;
}

bool Victory(int n) {
    static constexpr WideRow kRows[] = {{153, 150, 30, 100, 3, 200, 380},
                                        {154, 210, 30, 120, 4, 250, 340},
                                        {155, 230, 30, 125, 5, 275, 315}};
    // Valid for 153 to 155 only. Number 155 also gets its own closing routine, which leads on to
    // the march window.
    const WideRow& row = kRows[n - 153];
    Window* w = PlainWindow(20, 30, 600, 420, false,
                            n == 155 ? OnLastVictoryWindowClosed : OnVictoryWindowClosed);
    if (w == nullptr) return false;
    SetAmbientLoop(kVictoryLoop, 1);
    Label* t = Text(w, TextOf("AP15"), 46, kColourText, row.x, 30, 600 - row.x);
    Label* h = Text(w, Headline(n), 46, kColourText, row.x, Below(t, 20), 600 - row.x);
    Text(w, Body(n), 132, kColourText, row.body_x, Below(h, 25), row.body_width);
    NewIcon(w, row.icon_x, 200, IconSprite(row.group));
    CloseButton(w, "AP16", 495, 400, 100, "AP17", 0);
    return true;
}

bool FinalVictory(int n) {
    Window* w = PlainWindow(20, 30, 600, 420, false, OnEndGameWindowClosed);
    if (w == nullptr) return false;
    SetAmbientLoop(kVictoryLoop, 1);
    // Number 156 takes its title from a fixed key, the other final victories from their own
    // headline.
    Label* t = Text(w, n == 156 ? TextOf("AP18") : Headline(n), 46, kColourText, 0, 20, 600);
    Text(w, Body(n), 140, kColourText, 8, Below(t, 25), 588);
    NewIcon(w, 300, 305, IconSprite(6));
    CloseButton(w, "AP19", 495, 400, 100, "AP17", 0);
    return true;
}

bool TutorialStep(int n) {
    Window* w = PlainWindow(20, 30, 600, 380, true, nullptr);
    if (w == nullptr) return false;
    Label* t = Text(w, TextOf("AP1a"), 46, kColourText, 0, 30, 600);
    Label* h = Text(w, Headline(n), 46, kColourText, 0, Below(t, 20), 600);
    Text(w, Body(n), 139, kColourText, 8, Below(h, 25), 588);
    CloseButton(w, "AP0c", 515, 360, 80, "AP13", 64);
    AdvisorOverride() = 0;
    return true;
}

bool Closing(int n) {
    Window* w = PlainWindow(20, 30, 600, 380, false, OnEndGameWindowClosed);
    if (w == nullptr) return false;
    // Number 421 shows a single borrowed text and has no headline or body of its own.
    if (n == 421) {
        Text(w, TextOf("B414"), 46, kColourText, 0, 130, 585);
    } else {
        Label* h = Text(w, Headline(n), 46, kColourText, 0, 30, 600);
        Text(w, Body(n), 140, kColourText, 8, Below(h, 25), 588);
    }
    CloseButton(w, "AP16", 495, 360, 100, "AP17", 0);
    return true;
}

// No text key is built from n here, so negative and very large numbers are fine; n only appears
// inside the formatted text.
bool Missing(int n) {
    Window* w = Dialog(150, nullptr);
    if (w == nullptr) return false;
    char text[256];
    FormatText(text, sizeof text, TextOf("AP1c"), n, 422);
    Label* l = Text(w, text, 139, kColourText, 0, 10, kDialogWidth);
    CommonEnding(w, n, Below(l, 0), 15);
    return true;
}

}  // namespace

// The groups do not overlap, so the order of the tests does not affect the result. A new number
// must be taken out of the standard ranges if it gets a layout of its own.
AdvisorLayout AdvisorLayoutOf(int n) {
    if (n == 4) return AdvisorLayout::kFirstReport;
    if (n == 17) return AdvisorLayout::kFanfare;
    if (n == 64) return AdvisorLayout::kCloseHelp;
    if (In(n, 108, 121) || n == 172 || n == 173) return AdvisorLayout::kIdleHint;
    if (In(n, 149, 151)) return AdvisorLayout::kWelcome;
    if (n == 152) return AdvisorLayout::kMarch;
    if (In(n, 153, 155)) return AdvisorLayout::kVictory;
    if (n == 156 || n == 411 || n == 413 || n == 415 || n == 417)
        return AdvisorLayout::kFinalVictory;
    if (n == 162 || n == 163) return AdvisorLayout::kTutorialStep;
    if (n == 164 || n == 412 || n == 414 || n == 416 || n == 418 || n == 421)
        return AdvisorLayout::kClosing;
    // The gaps are deliberate results too: 1, 8, 33, 34, 123, 419 and 420, for example, fall
    // through to kMissing, as do negative numbers and those from 422 up.
    const bool standard = n == 0 || In(n, 2, 3) || In(n, 5, 7) || In(n, 9, 16) || In(n, 18, 32) ||
                          In(n, 35, 63) || In(n, 65, 107) || n == 122 || In(n, 124, 134) ||
                          n == 137 || n == 140 || n == 143 || In(n, 145, 148) || In(n, 157, 161) ||
                          In(n, 165, 171) || In(n, 174, 410);
    return standard ? AdvisorLayout::kStandard : AdvisorLayout::kMissing;
}

const char* AdvisorHintKey(int n) {
    for (const Hint& h : kHints) {
        if (h.message == n) return h.key;
    }
    return nullptr;
}

bool BuildAdvisorWindow(int n) {
    switch (AdvisorLayoutOf(n)) {
        case AdvisorLayout::kStandard:
            if (n == 0) return Standard(0, TextOf("AP05"), TextOf("AP1c"), nullptr);
            return Standard(n, Headline(n), Body(n), nullptr);
        case AdvisorLayout::kFirstReport:
            return FirstReport();
        case AdvisorLayout::kFanfare: {
            // Reuses the victory closing routine because it stops the same loop that is started
            // below once the dialog exists.
            const bool made = Standard(17, Headline(17), Body(17), OnVictoryWindowClosed);
            if (made) SetAmbientLoop(kVictoryLoop, 1);
            return made;
        }
        case AdvisorLayout::kCloseHelp:
            return CloseHelp();
        case AdvisorLayout::kIdleHint:
            return IdleHint(n);
        case AdvisorLayout::kWelcome:
            return Welcome(n);
        case AdvisorLayout::kMarch:
            return March();
        case AdvisorLayout::kVictory:
            return Victory(n);
        case AdvisorLayout::kFinalVictory:
            return FinalVictory(n);
        case AdvisorLayout::kTutorialStep:
            return TutorialStep(n);
        case AdvisorLayout::kClosing:
            return Closing(n);
        case AdvisorLayout::kMissing:
            return Missing(n);
    }
    return false;
}

Window* FindAdvisorWindow() {
    return FindWindow(kAdvisorWindowId);
}

void StepIdleHints() {
    // A single open window does not hold the counter; from the second on, it is set back to 1000
    // on each call, even if it had nearly reached 1500.
    if (WindowCount() > 1) g_idle_counter = kIdleHintWait;
    const int32_t v = g_idle_counter;
    g_idle_counter = v + 1;
    // From a reset at 1, calls 1 to 1499 return here and call 1500 goes on to offer a hint.
    if (v % kIdleHintPeriod != 0) return;
    // Restarts the full period even if every hint has been shown already and the loop below finds
    // nothing.
    g_idle_counter = 1;
    for (int message : kIdleHintOrder) {
        if (TestAdvisorFlag(message)) continue;
        ShowAdvisorMessage(message);
        break;
    }
}

int32_t IdleHintCounter() {
    return g_idle_counter;
}

void ResetIdleHints() {
    g_idle_counter = 1;
}

int OnVictoryWindowClosed(Window*, int event) {
    if (event == kWindowEventCloseRequested) SetAmbientLoop(kVictoryLoop, 0);
    return 0;
}

// Turns the victory loop off before asking for message 152, whose window starts the march loop.
int OnLastVictoryWindowClosed(Window*, int event) {
    if (event == kWindowEventCloseRequested) {
        SetAmbientLoop(kVictoryLoop, 0);
        ShowAdvisorMessage(152);
    }
    return 0;
}

int OnMarchWindowClosed(Window*, int event) {
    if (event == kWindowEventCloseRequested) SetAmbientLoop(kMarchLoop, 0);
    return 0;
}

// Shared by the final victory and closing windows, so both lead to the final standings.
int OnEndGameWindowClosed(Window*, int event) {
    if (event == kWindowEventCloseRequested) {
        SetAmbientLoop(kVictoryLoop, 0);
        ShowFinalStandings(0);
    }
    return 0;
}

// Needs game data and turn 1; on later turns, closing the report opens nothing more.
int OnFirstReportClosed(Window*, int event) {
    GameData* data = GetGameData();
    if (event == kWindowEventCloseRequested && data != nullptr && data->GetTurn() == 1)
        ShowOpeningBriefing();
    return 0;
}

}  // namespace vantor
