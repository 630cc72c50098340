// The newspaper's pages: the front page at the start of every turn after
// the first and the title page while a turn is processed. The model words
// them (rules/newspaper.hpp); a page here lays out its columns, headlines,
// articles, the engraving and the score ranking. One page at a time; a
// click or a key closes it.
#pragma once

#include <cstdint>

namespace vantor {

class Window;

constexpr int kNewspaperX = 25;
constexpr int kNewspaperY = 30;
constexpr int32_t kFrontPageHelpId = 95;

// Shows the newspaper's front page (from turn 2 on; nothing while a page
// is shown).
void ShowNewspaper();
// The title page with facts of the current year (nothing while a page is
// shown); drawn from a copy of the side generator, so it moves no game
// state.
void ShowNewspaperFactPage();
// The page shown, or null.
Window* GetNewspaperPage();

}  // namespace vantor
