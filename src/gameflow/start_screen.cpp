/*
 * Runs the start screen through the frame, idle, mouse and key hooks that entering it installs.
 * Each frame keeps the music going, lets the current set-up screen do its step, then updates and
 * draws the display objects. The own player's net state decides which set-up screen or game an
 * entry leads to. Clicks raise captions one at a time, and g_start carries the newest caption and
 * the click count between calls.
 */
#include "gameflow/start_screen.hpp"

#include "base/clock.hpp"
#include "base/cursor.hpp"
#include "base/display_objects.hpp"
#include "base/guard.hpp"
#include "base/picture.hpp"
#include "base/redraw.hpp"
#include "base/screen.hpp"
#include "base/string_table.hpp"
#include "battle/battle_lookahead.hpp"
#include "gameflow/intro_screen.hpp"
#include "gameflow/net/net_player.hpp"
#include "gameflow/replay.hpp"
#include "gameflow/rising_text.hpp"
#include "gameflow/screen_states.hpp"
#include "gameflow/setup_screens.hpp"
#include "media/sound/sound_streams.hpp"
#include "objects/path_search.hpp"
#include "screens/map_sound.hpp"
#include "screens/options_window.hpp"
#include "session/known_games.hpp"
#include "session/setup_record.hpp"
#include "ui/window_manager.hpp"

namespace vantor {

// The row index is what a click returns, and it also picks the caption string. Row 0 is the one
// whose clicks are counted, so the order matters.
const HotSpot kStartHotSpots[kHotSpots] = {
    {{320, 295, 325, 300}, 52},  {{260, 14, 265, 19}, 197}, {{384, 14, 389, 19}, 96},
    {{428, 473, 433, 478}, 114}, {{322, 5, 327, 10}, 176},  {{320, 98, 325, 103}, 114},
};

namespace {

constexpr int kStartMusicTrack = 10;
constexpr uint32_t kMusicSeconds = 4;
constexpr int16_t kCaptionStartY = 480;
constexpr int16_t kCaptionBusyY = 400;
constexpr int kThirdClick = 3;

struct StartScreen {
    uint32_t music_period = 0;
    int newest_caption = -1;  // record number
    int zero_clicks = 0;
};

StartScreen g_start;

// Requests the track once per four-second window. At 50 ticks a second a window is 200 ticks: tick
// 399 gives period 1, tick 400 gives 2 and asks again.
void KeepMusic() {
    const uint32_t period = GetGameTicks() / (kMusicSeconds * GetTickRate());
    if (period == g_start.music_period) return;
    g_start.music_period = period;
    PlayMusicTrack(kStartMusicTrack);
}

void StartFrame() {
    KeepMusic();
    RefreshOptionsWindow();
    ShowCrcMismatch();
    if (HeadlessRunShouldEnd()) {
        SetScreenState(kStateExit, 0);
        return;
    }
    StepSetupScreens();
    // The set-up step may have entered a game or left for another screen; drawing the start
    // screen's frame then would be wrong.
    if (GetScreenState() != kStateStart) return;
    UpdateObjs();
    RedrawFrame();
}

// Both searches are stepped before the results are combined, so a busy path search doesn't keep
// the battle look-ahead from its turn.
int StartIdle(int) {
    const int searching = PathFinder::Step();
    const int looking = StepBattleLookAhead();
    return searching != 0 || looking != 0;
}

void StartKey(int key, int, int) {
    if (key == 0) {
        CountAnomaly();
        return;
    }
    if (key == 'O' || key == 'o') {
        OpenOptionsWindow();
    } else if (key == 'Q' || key == 'q') {
        ShowSetupScreen(kSetupLeave);
    } else {
        SetupScreenKey(key);
    }
}

void StartMouse(int event, Point point, int) {
    if ((event & 7) == 2) ClickStartScreen(point);
}

bool Inside(const Rect& r, Point p) {
    return p.x >= r.x0 && p.x < r.x1 && p.y >= r.y0 && p.y < r.y1;
}

// True while the newest caption has not yet risen above y 400.
bool CaptionRising() {
    const DisplayObject* object = GetObj(g_start.newest_caption);
    return object != nullptr && object->in_use && !object->dying && object->update != nullptr &&
           object->y >= kCaptionBusyY;
}

}  // namespace

void EnterStartScreen(int) {
    SetFrameHook(StartFrame);
    SetIdleHook(StartIdle);
    SetMouseHook(StartMouse);
    SetKeyHook(StartKey);
    SetCursorSprite(kStandardPointer);
    LoadImage(kBackgroundSurface, "SSTARTUP.LBM", 0);
    FadePalette(0);
    ShowBackground();
    ForceBusyCursor(0);
    g_start.newest_caption = -1;
    g_start.zero_clicks = 0;
    NetPlayer& own = OwnNetPlayer();
    // The first entry loads the directory of games and moves on to the menu state, so the next
    // test takes the main menu branch.
    if (own.state == kNetStateStarting) {
        LoadKnownGames();
        RefreshOptionsWindow();
        own.state = kNetStateMenus;
    }
    if (own.state <= kNetStateMenus) {
        SetOwnGame(kNetStateMenus, 0, kNoNetSlot);
        ShowSetupScreen(kSetupMainMenu);
    } else if (own.state == kNetStateProcessing) {
        ShowSetupScreen(kSetupProcessing);
    } else {
        EnterGame(own.gameId);
    }
    // Marks the current window as served, so the first frame doesn't request the track a second
    // time.
    g_start.music_period = GetGameTicks() / (kMusicSeconds * GetTickRate());
    PlayMusicTrack(kStartMusicTrack);
}

void LeaveStartScreen() {
    ForgetSetupScreen();
    ForceBusyCursor(0);
    // Objects are only sent a message here, not destroyed, so the list stays intact during the
    // walk; the set-up panel frees itself when its update takes the message.
    for (DisplayObject* object = ActiveObjs(); object != nullptr; object = object->next_active) {
        if (object->in_use && !object->dying) PostObjMsg(object, kObjMsgDestroy, 0);
    }
    CloseAllWindows();
    FadeOutAllStreams();
}

int ClickStartScreen(Point point) {
    // A click during the rise returns before any counting, so it neither adds to the row 0 clicks
    // nor resets them.
    if (CaptionRising()) return -1;
    for (int i = 0; i < kHotSpots; ++i) {
        if (!Inside(kStartHotSpots[i].area, point)) continue;
        RisingTextStyle style;
        style.colour = kStartHotSpots[i].colour;
        style.shadow = 239;
        style.vanish_y = -200;
        const char* text = GetString(StringKey("EHS1") + static_cast<uint32_t>(i));
        DisplayObject* caption = NewRisingText(text, 320, kCaptionStartY, style);
        g_start.newest_caption = caption != nullptr ? caption->number : -1;
        if (i == 0) {
            // Equality makes the picture change once: the count runs on to 4 and beyond without
            // loading it again. Only a click on another hot spot or a new entry resets it; a click
            // that hits nothing leaves it alone.
            if (++g_start.zero_clicks == kThirdClick) {
                LoadImage(kBackgroundSurface, "SSTART2.LBM", 0);
                FadePalette(0);
                RedrawAll();
            }
        } else {
            g_start.zero_clicks = 0;
        }
        return i;
    }
    return -1;
}

int GetHotSpotZeroClicks() {
    return g_start.zero_clicks;
}

}  // namespace vantor
