// Placeholder until the map screen is built: a stand-in that shows the
// local player's explored map, a pixel a tile, with the colonies and the
// units on the map marked in their owner's colour, and the game's name,
// turn and year. 'E' ends the turn and 'S' keeps the orders and leaves, as
// the game menu does; 'O' opens the options window. There is no unit drag,
// no building placement, no edge scrolling and no map view (the frame
// redraw shows the stand-in's picture as the background).
#include "screens/map_screen.hpp"

#include <cstdio>
#include <cstring>

#include "base/cursor.hpp"
#include "base/display_objects.hpp"
#include "base/font.hpp"
#include "base/format.hpp"
#include "base/redraw.hpp"
#include "base/string_table.hpp"
#include "gameflow/replay.hpp"
#include "gameflow/screen_states.hpp"
#include "media/sound/sound_streams.hpp"
#include "objects/current_player.hpp"
#include "objects/game_data.hpp"
#include "objects/path_search.hpp"
#include "objects/thing.hpp"
#include "objects/thing_pool.hpp"
#include "objects/tile_map.hpp"
#include "rules/players.hpp"
#include "screens/game_menu.hpp"
#include "screens/options_window.hpp"
#include "session/setup_record.hpp"
#include "ui/window_manager.hpp"

namespace vantor {

int32_t MapViewShown = 0;

namespace {

constexpr int kMapLeft = (kScreenWidth - kMapSide) / 2;
constexpr int kMapTop = 120;
constexpr uint8_t kDark = 239;
constexpr uint8_t kFrameColour = 215;
constexpr uint8_t kTitleColour = 224;
constexpr uint8_t kTextColour = 96;
constexpr uint8_t kNoticeColour = 52;
constexpr uint8_t kNativeColour = 136;
constexpr uint8_t kOwnerColours[kPlayerSlots] = {52, 197, 176, 233, 204, 225, 255};
constexpr int kFirstYear = 1492;
constexpr size_t kNoticeSize = 200;

char g_notice[kNoticeSize] = {};

uint8_t TileColour(const MapTile& tile) {
    const int shade = tile.height / 4 > 15 ? 15 : tile.height / 4;
    switch (TerrainClass(tile.terrain)) {
        case kTerrainSea:
            return 22;
        case kTerrainLake:
            return 26;
        case kTerrainFlowing:
            return 29;
        case kTerrainMountains:
            return static_cast<uint8_t>(104 + shade);
        case kTerrainUnset:
            return 0;
        default:
            return static_cast<uint8_t>(64 + shade);
    }
}

uint8_t OwnerColour(int owner) {
    if (owner >= 0 && owner < kPlayerSlots) return kOwnerColours[owner];
    return kNativeColour;
}

void DrawText(const char* text, int y, uint8_t colour, uint8_t style) {
    TextItem item;
    item.x = 0;
    item.y = static_cast<int16_t>(y);
    item.width = kScreenWidth;
    item.colour = colour;
    item.style = style;
    item.text = text != nullptr ? text : "";
    DrawTextItem(kBackgroundSurface, &item, nullptr);
}

void DrawExploredMap(int player) {
    const MapTile* tiles = GetMapTiles();
    if (tiles == nullptr || player < 0 || player >= kPlayerSlots) return;
    const Rect frame = {kMapLeft - 2, kMapTop - 2, kMapLeft + kMapSide + 2, kMapTop + kMapSide + 2};
    FrameRect(kBackgroundSurface, &frame, kFrameColour, nullptr);
    uint8_t row[kMapSide];
    for (int y = 0; y < kMapSide; ++y) {
        for (int x = 0; x < kMapSide; ++x) {
            const MapTile& tile = tiles[y * kMapSide + x];
            row[x] = (tile.explored & (1u << player)) != 0 ? TileColour(tile) : kDark;
        }
        PutRow(kBackgroundSurface, row, kMapTop + y, kMapLeft, kMapSide);
    }
}

// Colonies as squares of three by three, units on the map as one pixel,
// where the player has explored.
void DrawThings(int player) {
    GameData* game = GetGameData();
    if (game == nullptr) return;
    ForEachListedThing([&](Thing* thing) {
        const bool colony = thing->kind == kKindColony;
        if (!colony && (thing->kind != kKindUnit || thing->containerId != kNoThing)) return;
        if (thing->MapX() < 0 || thing->MapY() < 0) return;
        const int tx = thing->MapX() / 128;
        const int ty = thing->MapY() / 128;
        if (!IsOnMap(tx, ty) || game->IsTileExplored(player, tx, ty) <= 0) return;
        const uint8_t colour = OwnerColour(thing->owner);
        if (colony) {
            const Rect mark = {
                static_cast<int16_t>(kMapLeft + tx - 1), static_cast<int16_t>(kMapTop + ty - 1),
                static_cast<int16_t>(kMapLeft + tx + 2), static_cast<int16_t>(kMapTop + ty + 2)};
            FillRect(kBackgroundSurface, &mark, colour, nullptr);
        } else {
            PutPixel(kBackgroundSurface, kMapLeft + tx, kMapTop + ty, colour);
        }
    });
}

void DrawStandIn() {
    ClearBuffer(kBackgroundSurface, kDark);
    GameData* game = GetGameData();
    const int player = CurrentPlayerIndex;
    if (game != nullptr) {
        DrawText(game->GetGameName(), 30, kTitleColour, 46);
        char line[160];
        const int turn = game->GetProcessedTurn();
        FormatText(line, sizeof line, GetString(StringKey("Vgm0")), turn, kFirstYear + turn);
        DrawText(line, 70, kTextColour, 12);
        if (const char* name = GetPlayerName(player)) DrawText(name, 90, kTextColour, 12);
        DrawExploredMap(player);
        DrawThings(player);
    }
    DrawText(GetString(StringKey("Vgm1")), 410, kTextColour, 11);
    DrawText(g_notice, 440, kNoticeColour, 11);
    RedrawAll();
}

void MapFrame() {
    if (HeadlessRunShouldEnd()) {
        SetScreenState(kStateExit, 0);
        return;
    }
    ShowCrcMismatch();
    UpdateObjs();
    RedrawFrame();
}

int MapIdle(int) {
    return PathFinder::Step();
}

void MapKey(int key, int, int) {
    switch (key) {
        case 'E':
        case 'e':
            EndTurnOrQuit(0);
            break;
        case 'S':
        case 's':
            EndTurnOrQuit(1);
            break;
        case 'O':
        case 'o':
            OpenOptionsWindow();
            break;
        default:
            break;
    }
}

}  // namespace

void EnterMapScreen() {
    SetFrameHook(MapFrame);
    SetIdleHook(MapIdle);
    SetKeyHook(MapKey);
    SetCursorSprite(kStandardPointer);
    g_notice[0] = '\0';
    DrawStandIn();
}

void LeaveMapScreen() {
    SetFrameHook(nullptr);
    FadeOutAllStreams();
    CloseAllWindows();
    for (DisplayObject* object = ActiveObjs(); object != nullptr; object = object->next_active) {
        if (object->in_use && !object->dying) PostObjMsg(object, kObjMsgDestroy, 0);
    }
}

bool IsMapUnitDragActive() {
    return false;
}

bool IsBuildingPlacementArmed() {
    return false;
}

void HandleMapEdgeScroll(int, Point, int) {}

bool MapTurnClockWaiting() {
    return false;
}

void ShowNewMapUnits() {}

void ShowMapNotice(const char* text) {
    std::snprintf(g_notice, sizeof g_notice, "%s", text != nullptr ? text : "");
    if (GetScreenState() == kStateMap) DrawStandIn();
}

}  // namespace vantor
