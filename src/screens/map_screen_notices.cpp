// The model's notices, routed to the map screen's parts: the discovery,
// no-path and encounter dialogs, the advisor's windows, the selection.
#include "screens/map_screen_notices.hpp"

#include "base/frame_hooks.hpp"
#include "objects/player_notices.hpp"
#include "objects/thing.hpp"
#include "platform/events.hpp"
#include "screens/dialogs/advisor_window.hpp"
#include "screens/dialogs/discovery_dialogs.hpp"
#include "screens/map_objects.hpp"
#include "screens/map_screen.hpp"
#include "screens/map_view.hpp"
#include "screens/newspaper_pages.hpp"
#include "screens/selection_panel.hpp"
#include "screens/thing_dialog.hpp"

namespace vantor {
namespace {

class MapScreenNotices final : public PlayerNotices {
  public:
    void NextUnitCheck() override { EnableNextUnitCheck(); }
    void SelectionChanged(Thing* thing, bool selected) override {
        if (!selected && IsThingDialogOpen()) RequestThingDialogClose();
        NotifyThingSelectionChanged(thing);
        UpdateSelectionPanel(thing, 0);
    }
    void ContentsChanged() override { UpdateSelectionPanel(nullptr, 1); }
    void ThingFreed(Thing* thing) override { UpdateSelectionPanel(thing, 1); }
    void CentreView(int32_t map_x, int32_t map_y) override { CentreViewOn(map_x, map_y); }
    uint8_t HeldShiftKeys() override { return platform::ShiftFlags(); }
    // While the computer players move, the paper shows its almanac page.
    void NewspaperTitlePage() override { ShowNewspaperFactPage(); }
    void LandmarkFound(int index, int tile_x, int tile_y) override {
        ShowDiscoveryDialog(index, tile_x, tile_y);
    }
    void NoPath(Thing* unit) override {
        if (unit != nullptr) ShowNoPathNotice(unit->GetId());
    }
    void VillageEncounter(Thing* unit, int32_t village_id) override {
        if (unit != nullptr) ShowVillageEncounter(unit->GetId(), village_id);
    }
    bool AdvisorMessage(int message) override { return BuildAdvisorWindow(message); }
    // A computer player's turn is shown on the map (screen state 4); on the
    // battle screen (5) the advisor still speaks.
    bool ShowsComputerTurn() override { return GetFrameHooks().ScreenState() == 4; }
};

MapScreenNotices g_notices;

}  // namespace

void InstallMapScreenNotices() {
    SetPlayerNotices(&g_notices);
}

void EnableNextUnitCheck() {
    SetNextUnitCheck(true);
}

}  // namespace vantor
