// Placeholder until the map screen's notices are built: the explored area
// and the last exploring unit are kept, a village encounter only stops the
// unit (no reveal, no dialog), and every notice is logged so that tests can
// see it was given.
#include "screens/map_screen_notices.hpp"

#include <algorithm>

#include "objects/thing.hpp"

namespace vantor {
namespace {

ExploredTileArea g_explored_area;
int32_t g_last_exploring_unit = -1;
MapScreenNoticeLog g_log;

int32_t IdOf(Thing* thing) {
    return thing != nullptr ? thing->GetId() : -1;
}

}  // namespace

void EnableNextUnitCheck() {
    ++g_log.nextUnitChecks;
}

int DetailedBuildReasons() {
    return 1;
}

ExploredTileArea& ExploredArea() {
    return g_explored_area;
}

void ClearExploredArea() {
    g_explored_area = ExploredTileArea{};
}

void AddToExploredArea(int tile_x, int tile_y) {
    ExploredTileArea& area = g_explored_area;
    if (area.count == 0) {
        area.minX = area.maxX = tile_x;
        area.minY = area.maxY = tile_y;
    } else {
        area.minX = std::min(area.minX, tile_x);
        area.minY = std::min(area.minY, tile_y);
        area.maxX = std::max(area.maxX, tile_x);
        area.maxY = std::max(area.maxY, tile_y);
    }
    ++area.count;
}

int32_t& LastExploringUnit() {
    return g_last_exploring_unit;
}

void ShowVillageEncounter(Thing* unit, int32_t village_id) {
    ++g_log.villageEncounters;
    g_log.lastEncounterUnit = IdOf(unit);
    g_log.lastEncounterVillage = village_id;
    auto* moving = dynamic_cast<Unit*>(unit);
    if (moving == nullptr) return;
    moving->destX = static_cast<int16_t>(moving->MapX());
    moving->destY = static_cast<int16_t>(moving->MapY());
    moving->movesLeft = std::max<int32_t>(0, moving->movesLeft - 1000);
    moving->SetMovingFor(10, 0);
}

void ShowNoPathNotice(Thing* unit) {
    ++g_log.noPathNotices;
    g_log.lastNoPathUnit = IdOf(unit);
}

const MapScreenNoticeLog& GetMapScreenNoticeLog() {
    return g_log;
}

void ResetMapScreenNotices() {
    ClearExploredArea();
    g_last_exploring_unit = -1;
    g_log = MapScreenNoticeLog{};
}

}  // namespace vantor
