/*
 * Assembles the opening briefing for one player as a struct of finished texts and landing figures.
 * The player's nation picks a row of text keys, and the landing tile picks the goal text within
 * that row and gives the bearing. Game types 1 and 2 replace the nation's intro and goal with a
 * single block of their own, and type 1 also adds a tutorial note.
 */
#include "rules/briefing.hpp"

#include "ai/diplomacy_ai.hpp"
#include "base/string_table.hpp"
#include "objects/thing.hpp"
#include "rules/game_header.hpp"
#include "rules/game_text.hpp"
#include "rules/players.hpp"

namespace vantor {
namespace {

constexpr int kNativeNation = 5;
constexpr int kTileUnits = 128;
constexpr int kBriefingNations = 6;

// Per nation: intro 1, intro 2, an entry the briefing does not show, the
// goal for a landing with x + y <= 255, the goal for one beyond.
const uint32_t kBriefingKeys[kBriefingNations][5] = {
    {StringKey("NWIa"), StringKey("BLNK"), StringKey("BLNK"), StringKey("NWIb"), StringKey("NWIc")},
    {StringKey("NWId"), StringKey("NWIe"), StringKey("NWIf"), StringKey("NWIg"), StringKey("NWIh")},
    {StringKey("NWIi"), StringKey("BLNK"), StringKey("BLNK"), StringKey("NWIj"), StringKey("NWIk")},
    {StringKey("NWIl"), StringKey("BLNK"), StringKey("BLNK"), StringKey("NWIm"), StringKey("NWIn")},
    {StringKey("NWIo"), StringKey("NWIp"), StringKey("NWIq"), StringKey("NWIr"), StringKey("NWIs")},
    {StringKey("NWIt"), StringKey("BLNK"), StringKey("BLNK"), StringKey("BLNK"), StringKey("BLNK")},
};

// The landing tile: the first ship's, else the start position's.
void FindLanding(int local, int* x, int* y) {
    // Map units become tiles by whole division, so 1000 gives tile 7.
    if (const Unit* ship = FindPlayerShip(local, -1)) {
        *x = ship->MapX() / kTileUnits;
        *y = ship->MapY() / kTileUnits;
        return;
    }
    int32_t map_x = 0;
    int32_t map_y = 0;
    GetPlayerStartPosition(local, &map_x, &map_y);
    *x = map_x / kTileUnits;
    *y = map_y / kTileUnits;
}

}  // namespace

OpeningBriefing BuildOpeningBriefing(int local) {
    OpeningBriefing briefing;
    int nation = GetPlayerNationType(local);
    // The further nations read nation 0's texts.
    if (nation < 0 || nation >= kBriefingNations) nation = 0;
    FindLanding(local, &briefing.landingX, &briefing.landingY);
    // This doubles as the column index into kBriefingKeys: tile (200, 40) sums to 240 and takes
    // column 3, (200, 56) sums to 256 and takes column 4.
    briefing.goalEntry = briefing.landingX + briefing.landingY <= 255 ? 3 : 4;
    briefing.title = KeyText(nation == kNativeNation ? StringKey("NWE0") : StringKey("NWE1"));
    if (nation != kNativeNation) {
        briefing.hasBearing = true;
        // Maps x - y from -255..255 onto 0..90, with 45 where x equals y. Tile (200, 40) gives 415
        // * 90 / 510 = 73; multiplying first keeps the whole division from losing the fraction.
        briefing.bearing = (briefing.landingX - briefing.landingY + 255) * 90 / 510;
        briefing.bearingText = FormatGameText(KeyText(StringKey("NWE2")).c_str(), briefing.bearing);
    }
    const int32_t type = GetGameSettings().game_type;
    if (type == 1 || type == 2) {
        briefing.blocks.push_back(KeyText(type == 1 ? StringKey("NWS1") : StringKey("NWS2")));
    } else {
        const uint32_t* keys = kBriefingKeys[nation];
        // Both intro keys join into one block with no separator added, so the goal is the second
        // block.
        briefing.blocks.push_back(KeyText(keys[0]) + KeyText(keys[1]));
        briefing.blocks.push_back(KeyText(keys[briefing.goalEntry]));
    }
    if (type == 1) {
        briefing.hasTutorialNote = true;
        briefing.tutorialNote = KeyText(StringKey("NWE3"));
    }
    return briefing;
}

}  // namespace vantor
