#include <gtest/gtest.h>

#include <vector>

#include "ai/ai_context.hpp"
#include "ai/goal.hpp"
#include "ai/goal_kinds.hpp"
#include "ai/situation.hpp"
#include "objects/thing.hpp"
#include "objects/thing_kinds.hpp"
#include "objects/thing_test_support.hpp"
#include "objects/tile_map.hpp"
#include "rules/players.hpp"

namespace vantor {
namespace {

constexpr int kAI = 0;
constexpr int kCoastX = 100;  // land west of it, sea from it eastwards

class Parent : public Goal {
  public:
    int Kind() const override { return kKindExplorer; }
    void OnChildEvent(Goal*, int event) override { events.push_back(event); }
    std::vector<int> events;
};

// A ship on an explored map of one large land mass west of x = 100 and open
// sea east of it, sent to a tile it may or may not be able to stand on.
class LandingTest : public GameDataThingTest {
  protected:
    void SetUp() override {
        GameDataThingTest::SetUp();
        ResetPlayers();
        SetPlayerNationType(kAI, 1);
        GetAIState().player = kAI;
        GameData* game = GetGameData();
        for (int x = 0; x < kMapSide; ++x) {
            for (int y = 0; y < kMapSide; ++y) {
                MapTile* tile = game->GetTile(x, y);
                *tile = MapTile{};
                const bool sea = x >= kCoastX;
                tile->terrain = static_cast<uint8_t>(sea ? kTerrainSea : kTerrainLand | 1 << 3);
                tile->explored = 0x7F;
            }
        }
    }
    void TearDown() override {
        DeleteTopGoals();
        ClearSituationTrees();
        ResetPlayers();
        GameDataThingTest::TearDown();
    }

    AiNode* UnitAt(int x, int y, int unit_class) {
        Unit* unit = Make<Unit>(kKindUnit, kAI, x * kTileUnits, y * kTileUnits);
        unit->unitClass = static_cast<uint8_t>(unit_class);
        unit->level = 1;
        unit->movesLeft = 3000;
        return new AiUnitNode(unit->GetId(), &OwnAiTree());
    }
};

// The order stands (its route was found and never failed) and the unit has
// not moved: its progress is checked.
TEST_F(LandingTest, AShipSentOntoLandEndsItsMoveOnTheCoast) {
    struct Case {
        const char* what;
        int unitX;
        int unitClass;
        int destinationX;
        bool ends;
    };
    const Case cases[] = {
        {"ship on the coast, land two tiles inland", kCoastX, kUnitClassShip, kCoastX - 2, true},
        {"ship on the coast, land three tiles inland", kCoastX, kUnitClassShip, kCoastX - 3, true},
        {"ship on the coast, land far inland", kCoastX, kUnitClassShip, kCoastX - 10, false},
        {"ship off the coast, land near", kCoastX + 2, kUnitClassShip, kCoastX - 1, false},
        {"ship on the coast, water destination", kCoastX, kUnitClassShip, kCoastX + 3, false},
        {"colonist on the shore, land destination", kCoastX - 1, kUnitClassColonist, kCoastX - 3,
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        AiNode* unit = UnitAt(c.unitX, 50, c.unitClass);
        Parent parent;
        parent.state = kGoalActive;
        Goal* mission = NewMissionToPos(3, unit, kOrderMoveTo, PackTile(c.destinationX, 50));
        parent.AddChild(mission);
        mission->state = kGoalInProgress;
        mission->Execute(2);
        if (c.ends) {
            EXPECT_EQ(parent.events, std::vector<int>{kGoalFailed});
        } else {
            EXPECT_TRUE(parent.events.empty());
            EXPECT_EQ(mission->state, kGoalInProgress);
        }
        parent.RemoveChild(mission);
        delete mission;
    }
}

}  // namespace
}  // namespace vantor
