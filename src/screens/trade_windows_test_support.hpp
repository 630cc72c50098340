// The trade windows' fixture: the windows' test game with two named players,
// their colonies on a painted map (land in columns 0..99, sea beyond), a
// friendly native village, a dock with a sea route to the mother country,
// relation levels the test sets, and the trade tables empty. Header-only,
// for the screens' unit tests.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "base/bytes.hpp"
#include "objects/command_queue.hpp"
#include "objects/tile_map.hpp"
#include "rules/messages.hpp"
#include "rules/trade_agreements.hpp"
#include "rules/trade_deals.hpp"
#include "rules/trade_orders.hpp"
#include "rules/trade_proposals.hpp"
#include "screens/message_formatters.hpp"
#include "screens/screens_test_support.hpp"
#include "screens/trade_windows.hpp"
#include "ui/button.hpp"
#include "ui/choice_button.hpp"
#include "ui/label.hpp"
#include "ui/spin_box.hpp"

namespace vantor {

// Levels are directional: levels[a][b] and levels[b][a] are separate cells, so a test that wants a
// mutual relation has to write both.
struct TradeWindowLevels {
    int levels[kPlayerSlots][kPlayerSlots] = {};
    int mother[kPlayerSlots] = {};
};
// The function-local static gives every source file that includes this header the same table. It
// outlives a single test, so SetUp refills it instead of relying on the zero initializers.
inline TradeWindowLevels& GetTradeWindowLevels() {
    static TradeWindowLevels levels;
    return levels;
}
// The range check comes before the indexing, so a player number outside the slots yields -1
// instead of reading past the table.
inline int TradeWindowRelation(int a, int b) {
    if (a < 0 || a >= kPlayerSlots || b < 0 || b >= kPlayerSlots) return -1;
    return GetTradeWindowLevels().levels[a][b];
}
// An out-of-range player yields 0 here, not the -1 that TradeWindowRelation gives.
inline int TradeWindowMother(int player) {
    if (player < 0 || player >= kPlayerSlots) return 0;
    return GetTradeWindowLevels().mother[player];
}

// Offsets of the agreement commands' fields.
constexpr size_t kTestAgreementRecord = 4;  // command 44
// These offsets count from the command's first byte, which holds its kind; Queued compares that
// byte and QueuedAgreement adds the record offset to the same pointer.
constexpr size_t kTestCancelId = 4;         // command 45
constexpr size_t kTestAnswerId = 4;         // command 46
constexpr size_t kTestAnswerColony = 8;
constexpr size_t kTestAnswerAccept = 12;

class TradeWindowsTest : public ScreensGameTest {
  protected:
    // The base fixture runs first because the game data is fetched right after it. Tables and
    // window state are cleared here as well as in TearDown, so a test does not depend on what ran
    // before it.
    void SetUp() override {
        ScreensGameTest::SetUp();
        game_ = GetGameData();
        SetPlayerName(0, "Ada");
        SetPlayerName(1, "Bo");
        SetPlayerNationType(0, 1);
        SetPlayerNationType(1, 2);
        ResetTradeTables();
        AgreementTable::Clear();
        ClearPostedMessages();
        ResetTradeWindowState();
        ClearMessageFormatters();
        RegisterTradeMessageFormatter();
        // Every pair starts at level 5, including a player with itself; a test changes single
        // cells afterwards, and the installed lookups read the table at call time.
        TradeWindowLevels& levels = GetTradeWindowLevels();
        for (auto& row : levels.levels) {
            for (int& level : row)
                level = 5;
        }
        for (int& level : levels.mother)
            level = 5;
        // The lookups are passed as plain functions without a fixture pointer, which is why the
        // levels live in a shared static and not in a member.
        SetTradeRelationLevelsForTest(TradeWindowRelation, TradeWindowMother);
        game_->SetProcessedTurn(3);
        game_->SetTurn(4);
        PaintMap();
        // The first stock number goes to amounts[0], so this colony holds 1000 of commodity 0 and
        // 100 of each of the other four.
        home_ = AddColony(0, 10, 10, {1000, 100, 100, 100, 100}, "Nor");
        second_ = AddColony(0, 10, 60, {500, 50, 50, 50, 50}, "Sur");
        other_ = AddColony(1, 30, 10, {700, 70, 70, 70, 70}, "Est");
        village_ = AddVillage(12, 12);
        // Column 100 is the first sea column of the painted map. The start position below lies on
        // the same row at column 120, so the tiles between them are all sea.
        AddDock(home_, 100, 10);
        SetPlayerStartPosition(0, 120 * kTileUnits, 10 * kTileUnits);
        SetCurrentPlayer(0);
    }
    void TearDown() override {
        ScreensGameTest::TearDown();
        // Passing null takes the fixture's lookups out again, so later tests do not read this
        // table through them.
        SetTradeRelationLevelsForTest(nullptr, nullptr);
        ResetTradeTables();
        AgreementTable::Clear();
        ClearPostedMessages();
        ResetTradeWindowState();
        ClearMessageFormatters();
    }

    // Creates a thing, fills in owner, place and container, and only then registers it. Positions
    // are 16.16 fixed point computed in int, so tile times kTileUnits must stay below 32768.
    // EXPECT is used because gtest's ASSERT macros need a function returning void.
    template <class T>
    T* MakeAt(uint8_t kind, uint8_t owner, int tile_x, int tile_y, int32_t container = kNoThing) {
        T* thing = NewThing<T>();
        EXPECT_NE(thing, nullptr);
        if (thing == nullptr) return nullptr;
        thing->owner = owner;
        thing->x = tile_x * kTileUnits * 65536;
        thing->y = tile_y * kTileUnits * 65536;
        thing->containerId = container;
        EXPECT_GE(RegisterThing(thing, NewThingId(0), kind), 0);
        return thing;
    }

    void PaintMap() {
        // Only 160 by 100 tiles are painted, so things a test adds should stay inside that area.
        // Both named players have every painted tile explored.
        for (int x = 0; x < 160; ++x) {
            for (int y = 0; y < 100; ++y) {
                const bool land = x < 100;
                game_->SetTerrainAndHeight(x, y, land ? kTerrainLand : kTerrainSea, land ? 10 : 0);
                game_->SetTileSlope(0, x, y);
                game_->SetTileExplored(0, x, y);
                game_->SetTileExplored(1, x, y);
            }
        }
    }

    // The colony is made first because its store and center take its id as their container; it
    // then points back to them through storeId and centerId.
    Colony* AddColony(uint8_t owner, int tile_x, int tile_y, std::array<int16_t, 5> stock,
                      const char* name) {
        auto* colony = MakeAt<Colony>(kKindColony, owner, tile_x, tile_y);
        auto* store = MakeAt<CommodityStore>(kKindStore, owner, tile_x, tile_y, colony->GetId());
        colony->storeId = store->GetId();
        // The stock array has five entries, so kStoreCommodities must not exceed five.
        for (int i = 0; i < kStoreCommodities; ++i)
            store->amounts[i] = stock[static_cast<size_t>(i)];
        auto* center = MakeAt<Building>(kKindBuilding, owner, tile_x, tile_y, colony->GetId());
        center->buildingType = 0;
        center->level = 1;
        colony->centerId = center->GetId();
        // strncpy fills the rest of the range with zeros, so a short name such as "Nor" ends up
        // terminated; keep names shorter than the field.
        std::strncpy(colony->name, name, sizeof colony->name - 1);
        return colony;
    }

    // A village is registered under the colony kind and told apart by its native owner. Its store
    // gets no amounts here, so a test that needs village goods sets them itself.
    NativeVillage* AddVillage(int tile_x, int tile_y) {
        auto* village = MakeAt<NativeVillage>(kKindColony, kOwnerNatives, tile_x, tile_y);
        auto* store =
            MakeAt<CommodityStore>(kKindStore, kOwnerNatives, tile_x, tile_y, village->GetId());
        village->storeId = store->GetId();
        village->population = 9;
        for (uint8_t& a : village->attitude)
            a = 150;
        return village;
    }

    // The dock belongs to the colony through its container id, not its position: SetUp puts it 90
    // tiles east of the home colony.
    void AddDock(Colony* colony, int tile_x, int tile_y) {
        auto* dock =
            MakeAt<Building>(kKindBuilding, colony->owner, tile_x, tile_y, colony->GetId());
        dock->buildingType = 1;
        dock->level = 1;
    }

    // Returns a reference, so a test can change the stock as well as read it. The goods index is
    // not checked.
    static int32_t& StockOf(Colony* colony, int goods) {
        return colony->GetStore()->amounts[goods];
    }

    // The open windows and their controls.
    static Window* Open(int32_t id) { return FindOpenTradeWindow(id); }
    // Null can mean a closed window, an unknown id or a control of another type.
    template <class T>
    static T* Control(int32_t window_id, int32_t id) {
        Window* w = Open(window_id);
        return w != nullptr ? dynamic_cast<T*>(w->FindById(id)) : nullptr;
    }
    template <class T>
    static T* Deal(int32_t id) {
        return Control<T>(kDealWindowId, id);
    }
    static std::string LabelText(int32_t window_id, int32_t id) {
        auto* label = Control<Label>(window_id, id);
        return label != nullptr ? label->Text() : "<none>";
    }
    // Every text shown in the window's subtree, in tree order.
    static std::vector<std::string> Texts(Element* root) {
        std::vector<std::string> texts;
        if (root == nullptr) return texts;
        for (Element* e = root->FirstChild(); e != nullptr; e = e->NextSibling()) {
            if (auto* label = dynamic_cast<Label*>(e)) texts.emplace_back(label->Text());
            if (auto* button = dynamic_cast<Button*>(e)) texts.emplace_back(button->Text());
            // A child's own text is added before its descendants' texts; the root's own text is
            // left out.
            for (const std::string& t : Texts(e))
                texts.push_back(t);
        }
        return texts;
    }
    // The whole text must match; a substring does not count.
    static bool Shows(Element* root, const std::string& text) {
        for (const std::string& t : Texts(root)) {
            if (t == text) return true;
        }
        return false;
    }
    // The array reference accepts only four-character keys plus the terminator; another length
    // does not compile.
    static std::string Text(const char (&key)[5]) { return GetString(StringKey(key)); }
    // The first button of the subtree with the text, or null.
    static Button* ButtonWith(Element* root, const std::string& text) {
        if (root == nullptr) return nullptr;
        for (Element* e = root->FirstChild(); e != nullptr; e = e->NextSibling()) {
            auto* button = dynamic_cast<Button*>(e);
            // A button is compared before its own descendants, and the root itself is never a
            // candidate.
            if (button != nullptr && text == button->Text()) return button;
            if (Button* inner = ButtonWith(e, text)) return inner;
        }
        return nullptr;
    }
    static Button* ButtonOf(int32_t window_id, const char (&key)[5]) {
        return ButtonWith(Open(window_id), Text(key));
    }

    // A left click on an element, through the window manager.
    void ClickOn(Element* element) {
        // A failed ASSERT leaves only this helper, so the calling test goes on with the failure
        // recorded.
        ASSERT_NE(element, nullptr);
        Frame();
        const Rect r = element->LocalToScreen(element->GetRect());
        Click((r.x0 + r.x1) / 2, (r.y0 + r.y1) / 2);
    }
    // An item of a choice picked by the mouse: a press on the choice opens
    // its popup, the pointer is dragged to the item's row and released.
    void PickByMouse(ChoiceButton* choice, int index) {
        ASSERT_NE(choice, nullptr);
        Frame();
        const Rect r = choice->LocalToScreen(choice->GetRect());
        const int x = (r.x0 + r.x1) / 2;
        Move(x, (r.y0 + r.y1) / 2);
        Press(x, (r.y0 + r.y1) / 2);
        Frame();
        // The popup is fetched only after the press and a frame, since the press is what opens it.
        ChoicePopup* popup = choice->Popup();
        ASSERT_NE(popup, nullptr);
        const Rect p = popup->GetRect();
        // Rows share the popup's height equally, and the pointer aims at the middle of one: with
        // height 100 and 4 items a row is 25, so index 2 gives y0 + 50 + 12.
        const int per_row = RectHeight(p) / choice->ItemCount();
        const int y = p.y0 + per_row * index + per_row / 2;
        Mouse(kMouseEventMove, x, y, 1);
        Frame();
        Release(x, y);
        Frame();
    }
    // The deal window's kind chosen as the player would (its change handler runs).
    void ChooseKind(int kind) {
        ChoiceButton* choice = Deal<ChoiceButton>(kDealKindChoice);
        ASSERT_NE(choice, nullptr);
        // SelectKey takes the item's key, not its position in the list. The deal window must
        // already be open, or the lookup above finds no choice.
        choice->SelectKey(kind);
    }

    // The commands of a kind in the buffer, in order.
    static std::vector<const uint8_t*> Queued(int kind) {
        std::vector<const uint8_t*> found;
        // The used-bytes test keeps an empty buffer from being read as a command. The returned
        // pointers lead into the live buffer, so use them before it is cleared or refilled.
        for (uint8_t* c = GetCommandBuffer(); c != nullptr && GetCommandBytesUsed() > 0;
             c = NextCommand(c)) {
            if (c[0] == kind) found.push_back(c);
        }
        return found;
    }
    static TradeAgreement QueuedAgreement(const uint8_t* command) {
        return DecodeAgreement(command + kTestAgreementRecord);
    }

    // An agreement put straight into the table, as a past turn left it.
    TradeAgreement Stored(uint8_t type, uint8_t player, Colony* colony, uint8_t partner,
                          int16_t amount, uint8_t goods, uint8_t flags) {
        TradeAgreement a;
        // The id is drawn for the agreement's own player, whereas MakeAt passes 0 for every owner.
        a.id = NewThingId(player);
        a.type = type;
        a.player = player;
        a.colonyId = colony->GetId();
        a.partnerPlayer = partner;
        a.partnerColonyId = -1;
        a.amount = amount;
        a.goods = goods;
        a.forGoods = kCrops;
        a.forAmount = 0;
        a.flags = flags;
        a.turns = 1;
        // The table must accept the agreement, otherwise the test fails. The caller gets a copy,
        // so later changes in the table do not show in it.
        EXPECT_EQ(AgreementTable::Add(a), 1);
        return a;
    }

    GameData* game_ = nullptr;
    Colony* home_ = nullptr;
    Colony* second_ = nullptr;
    Colony* other_ = nullptr;
    NativeVillage* village_ = nullptr;
};

}  // namespace vantor
