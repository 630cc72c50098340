// A human player's colony under automatic management, played for 40 turns
// of turn start and end of turn: the manager puts up a farm first, then a
// market and sawmills, and goes on building as its stock allows; no run
// reaches the pass cap. Two processes playing the same turns write the same
// saved game.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "base/buffered_file.hpp"
#include "base/guard.hpp"
#include "base/random.hpp"
#include "game_file_support.hpp"
#include "objects/building.hpp"
#include "objects/colony_commands.hpp"
#include "objects/command_queue.hpp"
#include "objects/current_player.hpp"
#include "objects/game_data.hpp"
#include "objects/thing.hpp"
#include "objects/thing_pool.hpp"
#include "objects/thing_test_support.hpp"
#include "objects/tile_map.hpp"
#include "objects/unit_levels.hpp"
#include "rules/colony_manager.hpp"
#include "rules/diplomacy.hpp"
#include "rules/players.hpp"
#include "rules/trade_agreements.hpp"
#include "rules/trade_orders.hpp"
#include "run_program.hpp"
#include "session/game_files.hpp"

namespace vantor {
namespace {

namespace fs = std::filesystem;

constexpr const char* kOutputVariable = "VANTOR_MANAGED_COLONY_OUT";
constexpr int kTurns = 40;
constexpr int kColonyX = 60;
constexpr int kColonyY = 60;

class ManagedColonyGame : public GameDataThingTest {
  protected:
    void SetUp() override {
        GameDataThingTest::SetUp();
        game_ = GetGameData();
        ClearDiplomacy();
        ClearPlayerStates();
        ResetPlayers();
        SetPlayerName(0, "Ada");
        SetPlayerNationType(0, 1);
        ClearCommandQueue();
        ResetTradeTables();
        AgreementTable::Clear();
        ResetRandom();
        game_->ClearMap();
        for (int x = 1; x < 120; ++x) {
            for (int y = 1; y < 120; ++y) {
                game_->SetTerrainAndHeight(x, y, kTerrainLand, 10);
                game_->SetTileSlope(0, x, y);
                game_->SetTileExplored(0, x, y);
            }
        }
        game_->SetTurn(1);
        game_->SetProcessedTurn(0);
    }
    void TearDown() override {
        ClearDiplomacy();
        ClearPlayerStates();
        ResetClassLevels();
        ResetRandom();
        ClearCommandQueue();
        AgreementTable::Clear();
        ResetTradeTables();
        ResetPlayers();
        GameDataThingTest::TearDown();
    }

    // A colony of player 0 with its store and a level-1 City Center, under
    // automatic management.
    Colony* FoundColony() {
        auto* colony = Make<Colony>(kKindColony, 0, kColonyX * kTileUnits, kColonyY * kTileUnits);
        auto* store = Make<CommodityStore>(kKindStore, 0, kColonyX * kTileUnits,
                                           kColonyY * kTileUnits, colony->GetId());
        colony->storeId = store->GetId();
        const int32_t stock[kStoreCommodities] = {300, 30, 20, 150, 60};
        for (int c = 0; c < kStoreCommodities; ++c)
            store->amounts[c] = stock[c];
        auto* centre = Make<Building>(kKindBuilding, 0, kColonyX * kTileUnits,
                                      kColonyY * kTileUnits, colony->GetId());
        centre->buildingType = 0;
        centre->level = 1;
        for (int i = 0; i < 2; ++i)
            for (int j = 0; j < 2; ++j)
                SetTileOccupied(kColonyX + i, kColonyY + j);
        colony->labor = 120;
        colony->colonyFlags |= kColonyAutoManaged;
        return colony;
    }

    // The colony's buildings as type:level, in thing-list order.
    static std::string Buildings(int32_t colony_id) {
        std::string line;
        ForEachListedThing([&](Thing* thing) {
            auto* b = dynamic_cast<Building*>(thing);
            if (b == nullptr || b->containerId != colony_id) return;
            line += std::to_string(b->buildingType) + ":" + std::to_string(b->level) + " ";
        });
        return line;
    }

    static int Count(const std::string& line, const std::string& type) {
        int n = 0;
        for (size_t at = line.find(type + ":"); at != std::string::npos;
             at = line.find(type + ":", at + 1))
            if (at == 0 || line[at - 1] == ' ') ++n;
        return n;
    }

    GameData* game_ = nullptr;
};

TEST_F(ManagedColonyGame, FortyTurnsOfTurnStartAndEndOfTurn) {
    const int32_t colony = FoundColony()->GetId();
    SetCurrentPlayer(0);
    std::vector<std::string> turns;
    for (int turn = 0; turn < kTurns; ++turn) {
        ClearCommandQueue();
        const uint32_t anomalies = AnomalyCount;
        game_->BeginPlayerTurn(0);
        // A run stopped at the cap counts an anomaly in the manager.
        EXPECT_TRUE(AnomalyCount == anomalies ||
                    std::string(LastAnomalySite().file).find("colony_manager") == std::string::npos)
            << "turn " << turn << ": " << LastAnomalySite().file << ":" << LastAnomalySite().line;
        game_->ProcessTurn();
        ClearCommandQueue();
        game_->SetProcessedTurn(game_->GetTurn());
        game_->SetTurn(game_->GetTurn() + 1);
        turns.push_back(Buildings(colony));
    }
    // Turn 1: the centre, then the farm, the market and sawmills.
    EXPECT_EQ(turns[0].rfind("0:1 2:1 8:1 5:1", 0), 0u) << turns[0];
    EXPECT_GE(Count(turns[0], "5"), 2) << turns[0];
    // It goes on building as the stock allows.
    size_t grew = 0;
    for (size_t t = 1; t < turns.size(); ++t)
        if (turns[t].size() > turns[t - 1].size()) ++grew;
    EXPECT_GE(grew, 4u);
    EXPECT_GT(Count(turns.back(), "4") + Count(turns.back(), "10") + Count(turns.back(), "7"), 0)
        << turns.back();

    // As a child process: the game written where the parent asked.
    if (const char* out = std::getenv(kOutputVariable)) {
        const int file = FileOpen(out, kFileWrite);
        ASSERT_GE(file, 0);
        EXPECT_EQ(WriteV6(file), 0);
        FileClose(file);
    }
}

TEST(ManagedColonyProcesses, TwoProcessesWriteTheSameSavedGame) {
    if (std::getenv(kOutputVariable) != nullptr) GTEST_SKIP() << "a child run";
    const fs::path self = fs::read_symlink("/proc/self/exe");
    const fs::path root = test::MakeTempDirectory("vantor_managed_colony_");
    std::vector<std::vector<uint8_t>> games;
    for (const char* name : {"first.gv6", "second.gv6"}) {
        const fs::path out = root / name;
        const test::ProgramRun run = test::RunCommand(
            self.string(), {"--gtest_filter=ManagedColonyGame.FortyTurnsOfTurnStartAndEndOfTurn"},
            root.string(), {{kOutputVariable, out.string()}});
        EXPECT_EQ(run.status, 0) << run.output << run.errors;
        games.push_back(test::ReadBytes(out));
    }
    ASSERT_FALSE(games[0].empty());
    EXPECT_EQ(games[0], games[1]);
    fs::remove_all(root);
}

}  // namespace
}  // namespace vantor
