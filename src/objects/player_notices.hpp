// What the game model tells the player, as a port. The rules and the units
// call these at the moments the player should see something (a unit stopped
// by a village, a landmark found, an advisor message); the map screen and its
// dialogs implement them and install theirs at start-up. The default does
// nothing, so tests and tools run games with no screen; tests install a
// recording one where they check what the player was told.
//
// A notice only shows: whatever the game state must do at that moment the
// model has already done before it tells. Two queries ride along: what the
// screen wants of the requests' reasons, and which shift keys the player
// holds (the model reads no input itself).
#pragma once

#include <cstdint>

namespace vantor {

class Thing;

class PlayerNotices {
  public:
    virtual ~PlayerNotices() = default;

    // A unit moved or its orders changed: the map screen looks again for the
    // next unit waiting for orders.
    virtual void NextUnitCheck() {}
    // A thing was selected (selected true) or deselected.
    virtual void SelectionChanged(Thing*, bool) {}
    // What the selection panel shows may have changed (a thing moved into or
    // out of a container).
    virtual void ContentsChanged() {}
    // The memory of a thing is about to be reused: nothing may show it.
    virtual void ThingFreed(Thing*) {}
    // The local player's unit explored the last tiles of landmark index at
    // (tile_x, tile_y); its name is to be chosen.
    virtual void LandmarkFound(int, int, int) {}
    // A unit's exploring found nowhere left to go.
    virtual void NoPath(Thing*) {}
    // A unit stepped next to a native village and was stopped by it.
    virtual void VillageEncounter(Thing*, int32_t) {}
    // The advisor shows message number message (its rules already passed;
    // the message is marked shown afterwards, so the window can tell its
    // first showing). False when no window could be made: the message then
    // stays unmarked.
    virtual bool AdvisorMessage(int) { return true; }
    // True while the screen shows a computer player's turn anywhere but on
    // the battle screen: the advisor then shows nothing.
    virtual bool ShowsComputerTurn() { return false; }
    // The view should centre on a map position.
    virtual void CentreView(int32_t, int32_t) {}
    // The computer players' turns begin: the newspaper shows its title page
    // (once per processing; nothing when already shown).
    virtual void NewspaperTitlePage() {}
    // Whether the requests explain every refusal (the map screen wants the
    // reasons for its hints): 1 yes.
    virtual int DetailedBuildReasons() { return 1; }
    // The shift-key bits the player holds now (bits 0, 1 the shift keys,
    // 2 Ctrl, 3 Alt); none without a screen.
    virtual uint8_t HeldShiftKeys() { return 0; }
};

// The installed notices (the do-nothing default until one is installed).
PlayerNotices& Notices();
// Installs notices (not owned); null restores the default.
void SetPlayerNotices(PlayerNotices* notices);

}  // namespace vantor
