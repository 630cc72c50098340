// The opening briefing: what the window at the start of a game says to the
// local player, chosen by its nation, the game type and where it lands
// (the tile of its first ship; its start position when it has none). The
// window only lays these texts out.
#pragma once

#include <string>
#include <vector>

namespace vantor {

struct OpeningBriefing {
    std::string title;                // "NWE0" for the native nation, else "NWE1"
    bool hasBearing = false;          // not for the native nation
    int bearing = 0;                  // (x - y + 255) x 90 / 510 of the landing tile
    std::string bearingText;          // "NWE2" with the bearing
    std::vector<std::string> blocks;  // the text blocks, in order
    bool hasTutorialNote = false;     // game type 1: "NWE3" in the warning colour,
    std::string tutorialNote;         // then the advisor's message 149
    int landingX = 0;                 // the landing tile
    int landingY = 0;
    int goalEntry = 3;  // 3 for a landing with x + y <= 255, else 4
};

constexpr int kBriefingAdvisorMessage = 149;

OpeningBriefing BuildOpeningBriefing(int local);

}  // namespace vantor
