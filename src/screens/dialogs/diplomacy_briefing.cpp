/*
 * Builds the opening briefing from the texts that BuildOpeningBriefing makes for the current
 * player. The parts are stacked from top to bottom: title, optional bearing line, text blocks and
 * optional tutorial note. AddBlock returns the y for the next block, so the blocks have to be
 * added in reading order.
 */
#include "screens/dialogs/diplomacy_briefing.hpp"

#include <algorithm>

#include "objects/current_player.hpp"
#include "rules/advisor_flags.hpp"
#include "rules/briefing.hpp"
#include "ui/label.hpp"
#include "ui/window.hpp"

namespace vantor {
namespace {

constexpr int kX = 160;
constexpr int kY = 110;
constexpr int kWidth = 400;
constexpr int kHeight = 300;
constexpr int kColour = 211;
constexpr int kTitleFont = 174;
constexpr int kBearingFont = 11;
constexpr int kBlockFont = 132;
constexpr int kBlockX = 25;
constexpr int kBlockWidth = 350;
constexpr int kBlockHeight = 250;
constexpr int kBlockGap = 20;

// A text block as high as its text (at most 250, clipped); the y below it.
int AddBlock(Window* window, const std::string& text, int colour, int y) {
    TextBlock* block = NewTextBlock(window, text.c_str(), kBlockFont, colour, kBlockX, y,
                                    kBlockWidth, kBlockHeight);
    if (block == nullptr) return y;
    // The block starts at the full 250 and is then shrunk to its text. At y 60 a text 40 high ends
    // at 100, and the next block starts at 120.
    const int height = std::clamp(RectHeight(block->TextExtent()), 0, kBlockHeight);
    block->SetRect(MakeRect(kBlockX, y, kBlockX + kBlockWidth, int64_t{y} + height));
    return y + height + kBlockGap;
}

}  // namespace

Window* ShowOpeningBriefing() {
    const OpeningBriefing briefing = BuildOpeningBriefing(GetCurrentPlayer());
    Window* window = NewWindow(kX, kY, kWidth, kHeight, kColour, true, NoPopupCallback);
    if (window == nullptr) return nullptr;
    window->SetId(kBriefingWindowId);
    window->SetHelpId(kBriefingHelpId);
    window->SetModal();
    NewLabel(window, briefing.title.c_str(), kTitleFont, kColourText, 0, 6, kWidth);
    int y = 40;
    if (briefing.hasBearing) {
        NewLabel(window, briefing.bearingText.c_str(), kBearingFont, kColourText, 0, 40, kWidth);
        // The bearing line takes the place at 40, so the blocks move down to 60.
        y = 60;
    }
    for (const std::string& text : briefing.blocks)
        y = AddBlock(window, text, kColourText, y);
    if (briefing.hasTutorialNote) {
        // The note comes last and stands out by the title colour.
        AddBlock(window, briefing.tutorialNote, kColourTitle, y);
        ShowAdvisorMessage(kBriefingAdvisorMessage);
    }
    return window;
}

}  // namespace vantor
