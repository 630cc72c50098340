/*
 * Plays the opening as a small step machine driven by the frame hook. IntroFrame runs a step when
 * one is due, and RunStep fades out and then shows a picture, plays a movie or moves on to the
 * start screen. The flags in g_intro carry a key press or a finished movie to the next frame. The
 * drawing helpers at the end use none of that state.
 */
#include "gameflow/intro_screen.hpp"

#include "base/cursor.hpp"
#include "base/display_objects.hpp"
#include "base/drawing.hpp"
#include "base/options.hpp"
#include "base/picture.hpp"
#include "base/redraw.hpp"
#include "base/screen.hpp"
#include "gameflow/screen_states.hpp"
#include "media/movie/movie_player.hpp"
#include "objects/path_search.hpp"

namespace vantor {
namespace {

constexpr uint8_t kIntroColour = 239;

struct Intro {
    int step = 0;
    int frames = 0;  // since the last step
    bool skip = false;
    bool movie_played = false;
};

Intro g_intro;

const char* IntroMovie() {
    switch (GetLanguage()) {
        case 1:
            return "introfre.klp";
        case 2:
            return "introger.klp";
        default:
            return "introeng.klp";
    }
}

void ShowPicture(const char* name) {
    LoadImage(kBackgroundSurface, name, 0);
    ShowBackground();
    FadePalette(kIntroFadeMs);
}

void RunStep(int step) {
    FadeToBlack(kIntroFadeMs);
    switch (step) {
        case 0:
            ShowClearedBuffer(kComposeSurface, kIntroColour);
            // A negative result falls back to the still picture, which then stays for the full
            // frame count because movie_played remains false.
            if (PlayMovie("hvlogo.klp") >= 0) {
                RestoreScreenMode();
                g_intro.movie_played = true;
            } else {
                ShowPicture("HVLOGO.LBM");
            }
            break;
        case 1:
            ShowPicture("TWILOGO.LBM");
            break;
        case 2:
            if (PlayMovie(IntroMovie()) >= 0) RestoreScreenMode();
            // Set even when the movie did not play: there is no picture to hold, so the next frame
            // goes straight on.
            g_intro.movie_played = true;
            break;
        default:
            ShowClearedBuffer(kComposeSurface, kIntroColour);
            SetScreenState(kStateStart, 0);
            break;
    }
}

void IntroFrame() {
    PathFinder::Step();
    const bool due = g_intro.step == 0 || g_intro.skip || g_intro.movie_played ||
                     g_intro.frames >= kIntroStepFrames;
    if (due && g_intro.step <= 3) {
        // The flags are cleared before RunStep, because it may set movie_played again for the next
        // frame to see.
        g_intro.skip = false;
        g_intro.movie_played = false;
        g_intro.frames = 0;
        RunStep(g_intro.step++);
        // Step 3 has left the intro, so the rest of its frame is not run.
        if (GetScreenState() != kStateIntro) return;
    }
    // The step's own frame counts as the first, so without a skip the next step comes 63 frames
    // later.
    ++g_intro.frames;
    UpdateObjs();
    RedrawFrame();
}

void IntroKey(int, int, int) {
    g_intro.skip = true;
}

}  // namespace

void EnterIntro(int) {
    HideCursor();
    SetFrameHook(IntroFrame);
    SetKeyHook(IntroKey);
    g_intro = Intro{};
}

void LeaveIntro() {
    ShowCursor();
}

int GetIntroStep() {
    return g_intro.step;
}

void FadeToBlack(int ms) {
    SetPalette(nullptr, 0, 256);
    FadePalette(ms);
}

void ShowClearedBuffer(int buffer, unsigned char colour) {
    ClearBuffer(buffer, colour);
    // Clears the background too, so no old picture survives there; the test avoids clearing it
    // twice.
    if (buffer != kBackgroundSurface) ClearBuffer(kBackgroundSurface, colour);
    CopyBuffer(kScreenSurface, buffer, nullptr);
}

void ShowBackground() {
    CopyBuffer(kScreenSurface, kBackgroundSurface, nullptr);
    RedrawAll();
}

}  // namespace vantor
