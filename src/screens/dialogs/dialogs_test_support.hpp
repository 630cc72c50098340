// A small scripted game for the dialogs' tests: flat land explored by the
// local player 1, players with names, and helpers to make colonists, ships,
// colonies with their centres, villages and foreign units.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "objects/building.hpp"
#include "objects/building_placement.hpp"
#include "objects/command_queue.hpp"
#include "objects/explored_area.hpp"
#include "objects/game_data.hpp"
#include "objects/thing.hpp"
#include "objects/thing_pool.hpp"
#include "objects/tile_map.hpp"
#include "rules/game_header.hpp"
#include "rules/players.hpp"
#include "screens/dialogs/colony_panel.hpp"
#include "screens/dialogs/dialog_common.hpp"
#include "screens/dialogs/founding_dialog.hpp"
#include "screens/dialogs/unit_dialog.hpp"
#include "screens/screens_test_support.hpp"
#include "screens/thing_dialog.hpp"
#include "ui/button.hpp"
#include "ui/window.hpp"
#include "ui/window_manager.hpp"

namespace vantor {

// The player the helpers and SetUp treat as local; the map is explored for this player and the
// current player is set to it.
constexpr int kLocal = 1;

class DialogsTest : public ScreensGameTest {
  protected:
    // The base fixture is set up first. The dialogs keep state outside the fixture, so it is reset
    // before each test as well as after it.
    void SetUp() override {
        ScreensGameTest::SetUp();
        ResetExploredArea();
        ResetUnitDialog();
        ResetFoundingState();
        ResetColonyPanel();
        GameData* game = GetGameData();
        game->ClearMap();
        // Only tiles 1 to 60 in both directions become explored land, so tests should place their
        // things in that range.
        for (int x = 1; x <= 60; ++x) {
            for (int y = 1; y <= 60; ++y) {
                game->SetTerrainAndHeight(x, y, kTerrainLand, 10);
                game->SetTileSlope(0, x, y);
                game->SetTileExplored(kLocal, x, y);
            }
        }
        // Players 0 to 2 get a name; 0 and 2 share "Bertrand", so a test cannot tell those two
        // apart by name.
        for (int p = 0; p < 3; ++p) {
            SetPlayerNationType(p, 0);
            SetPlayerName(p, p == kLocal ? "Anna" : "Bertrand");
        }
        GetGameSettings() = GameSettings{};
        SetCurrentPlayer(kLocal);
    }
    // Undoes the setup in reverse order: the dialogs' state goes while the base fixture is still
    // up.
    void TearDown() override {
        ResetUnitDialog();
        ResetFoundingState();
        ResetColonyPanel();
        ScreensGameTest::TearDown();
    }

    // Makes a thing of type T, which must fit the kind, and places it 64 units into the tile on
    // both axes. Positions are fixed point with 16 fraction bits, hence the factor 65536. Null
    // when Make gives no thing.
    template <class T>
    T* MakeAt(uint8_t kind, uint8_t owner, int tile_x, int tile_y, int32_t container = kNoThing) {
        T* thing = Make<T>(kind, owner, container);
        if (thing != nullptr) {
            thing->x = (tile_x * kTileUnits + 64) * 65536;
            thing->y = (tile_y * kTileUnits + 64) * 65536;
        }
        return thing;
    }
    // Leaders need their own type, because code that casts a unit to Leader reads fields a plain
    // Unit lacks.
    Unit* MakeUnit(int unit_class, uint8_t owner, int tile_x, int tile_y, int level = 1) {
        Unit* unit = unit_class == kUnitClassLeader
                         ? MakeAt<Leader>(kKindUnit, owner, tile_x, tile_y)
                         : MakeAt<Unit>(kKindUnit, owner, tile_x, tile_y);
        unit->unitClass = static_cast<uint8_t>(unit_class);
        unit->level = static_cast<uint8_t>(level);
        unit->movesLeft = 1500;
        return unit;
    }
    // A colonist carrying a store with enough for a City Center.
    Unit* MakeColonist(int tile_x, int tile_y) {
        // The store belongs to the colonist through its container id, which is the unit's id.
        Unit* unit = MakeUnit(kUnitClassColonist, kLocal, tile_x, tile_y);
        auto* store = MakeAt<CommodityStore>(kKindStore, kLocal, tile_x, tile_y, unit->GetId());
        for (int i = 0; i < kStoreCommodities; ++i)
            store->amounts[i] = 5000;
        return unit;
    }
    // A colony with a store and a City Center of the level.
    Building* MakeColony(uint8_t owner, int tile_x, int tile_y, int level, const char* name) {
        // Returns the centre; its containerId leads back to the colony. Null when the colony could
        // not be made.
        auto* colony = MakeAt<Colony>(kKindColony, owner, tile_x, tile_y);
        if (colony == nullptr) return nullptr;
        SetName(colony->name, name);
        auto* store = MakeAt<CommodityStore>(kKindStore, owner, tile_x, tile_y, colony->GetId());
        for (int i = 0; i < kStoreCommodities; ++i)
            store->amounts[i] = 5000;
        // The link runs both ways: the store has the colony as its container, and the colony names
        // the store by id.
        colony->storeId = store->GetId();
        auto* centre = MakeAt<Building>(kKindBuilding, owner, tile_x, tile_y, colony->GetId());
        centre->buildingType = kCityCenter;
        centre->level = static_cast<uint8_t>(level);
        return centre;
    }
    // Clears the whole field and copies at most kThingNameLength - 1 characters, so a longer name
    // is cut and the field still ends in a zero.
    static void SetName(char (&field)[kThingNameLength], const char* name) {
        std::memset(field, 0, sizeof field);
        for (size_t i = 0; i + 1 < sizeof field && name[i] != '\0'; ++i)
            field[i] = name[i];
    }
    static Window* Slot() { return *ThingWindowSlot(); }
    // Null for a null window, an unknown id or an element that is not a button, so a test can pass
    // Slot() directly.
    static Button* ButtonIn(Window* w, int32_t id) {
        return w != nullptr ? dynamic_cast<Button*>(w->FindById(id)) : nullptr;
    }
    // Counts the queued commands of one kind. NextCommand steps from one command to the next until
    // the used bytes are passed; a null pointer ends the walk too.
    static int CountCommands(int kind) {
        int n = 0;
        uint8_t* buffer = GetCommandBuffer();
        const uint32_t used = GetCommandBytesUsed();
        for (uint8_t* c = buffer; c != nullptr && c < buffer + used; c = NextCommand(c)) {
            if (GetCommandKind(c) == kind) ++n;
        }
        return n;
    }
};

}  // namespace vantor
