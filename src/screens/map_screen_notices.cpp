// The model's notices, routed to the map screen's parts.
#include "screens/map_screen_notices.hpp"

#include "objects/player_notices.hpp"
#include "platform/events.hpp"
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
