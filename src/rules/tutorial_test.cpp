/*
 * Drives the tutorial state and its rules through live game data. A test sets the game type, turn,
 * players and things, calls a rule, and then reads which advisor numbers were asked for, which
 * messages were posted and which bits or tiles changed. Nearly all of that is global to the
 * process, so the fixture resets it before and after each test. Anomalies are compared with a
 * count taken just before, because the counter is not reset here.
 */
#include "rules/tutorial.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "base/guard.hpp"
#include "base/string_table.hpp"
#include "objects/command_handlers.hpp"
#include "objects/command_queue.hpp"
#include "objects/current_player.hpp"
#include "objects/game_data.hpp"
#include "objects/landmarks.hpp"
#include "objects/thing.hpp"
#include "objects/thing_test_support.hpp"
#include "rules/advisor_flags.hpp"
#include "rules/game_header.hpp"
#include "rules/messages.hpp"
#include "rules/players.hpp"

namespace vantor {
namespace {

// Leaves each test with a tutorial game on turn 0, no landmarks, no advisor flags and one human in
// slot 0 who is also the current player.
class TutorialTest : public GameDataThingTest {
  protected:
    void SetUp() override {
        GameDataThingTest::SetUp();
        // The string file is written before StringsInit so that the key LNSN can be found.
        // RespawnColonist names its ship from it, and a later test expects the name Relief.
        std::ofstream(dir_ / "ENGLISH.STR", std::ios::binary) << "LNSNRelief\r\n";
        std::ofstream(dir_ / "FACTENG.STR", std::ios::binary).flush();
        StringsInit();
        game_ = GetGameData();
        game_->ClearMap();
        saved_settings_ = GetGameSettings();
        // Default settings also mean a turn limit of 0, which the type 2 check relies on later.
        // The old settings were copied first and return in TearDown.
        GetGameSettings() = GameSettings{};
        GetGameSettings().game_type = kGameTypeTutorial;
        ResetPlayers();
        ClearCommandQueue();
        ClearPostedMessages();
        ClearAdvisorFlags();
        ClearShownAdvisorMessages();
        AdvisorOverride() = 0;
        game_->SetTurn(0);
        // Setting the count to 0 is enough to forget the landmarks, as Discover appends from the
        // count onwards.
        if (LandmarkTable* table = GetLandmarkTable()) table->count = 0;
        AddPlayer(0, kControllerHuman);
        SetCurrentPlayer(0);
    }
    void TearDown() override {
        ClearCommandQueue();
        ClearPostedMessages();
        ClearAdvisorFlags();
        ClearShownAdvisorMessages();
        AdvisorOverride() = 0;
        ResetPlayers();
        GetGameSettings() = saved_settings_;
        StringsShutdown();
        GameDataThingTest::TearDown();
    }

    void AddPlayer(int slot, uint8_t controller) {
        PlayerEntry entry;
        entry.slotIndex = static_cast<uint8_t>(slot);
        entry.controllerType = controller;
        // The entry has to land in the slot it asks for, since the tests use slot numbers as
        // player numbers. A failed ASSERT leaves only this helper, not the calling test.
        ASSERT_EQ(game_->AddPlayer(entry), slot);
    }
    void Discover(int player, int landmarks) {
        LandmarkTable* table = GetLandmarkTable();
        ASSERT_NE(table, nullptr);
        for (int i = 0; i < landmarks; ++i)
            table->records[table->count++].discoverer = static_cast<uint8_t>(player);
    }
    Colony* AddColony(int owner, int tile_x = 100, int tile_y = 100) {
        // A tile is 128 map units wide, so the default colony stands at 12800, 12800, which is
        // tile 100, 100.
        return Make<Colony>(kKindColony, static_cast<uint8_t>(owner), tile_x * 128, tile_y * 128);
    }
    Unit* AddUnit(int owner, int unit_class, int32_t container = kNoThing) {
        Unit* unit = Make<Unit>(kKindUnit, static_cast<uint8_t>(owner), 640, 640, container);
        unit->unitClass = static_cast<uint8_t>(unit_class);
        return unit;
    }
    static std::vector<int> Asked() {
        int count = 0;
        const int* shown = GetShownAdvisorMessages(&count);
        // The numbers are copied out before the list is cleared. Each call therefore reports only
        // what was asked for since the previous one.
        std::vector<int> out(shown, shown + count);
        ClearShownAdvisorMessages();
        return out;
    }
    // Collects in list order, which lets a test tell older things from newer ones by index. Holes
    // in the list are left out.
    template <class T>
    std::vector<T*> All(int owner) {
        std::vector<T*> out;
        const ThingListEntry* list = GetThingList();
        for (int i = 0; i < GetThingCount(); ++i) {
            auto* thing = dynamic_cast<T*>(list[i].thing);
            if (list[i].id != kThingHole && thing != nullptr && thing->owner == owner)
                out.push_back(thing);
        }
        return out;
    }

    GameData* game_ = nullptr;
    GameSettings saved_settings_;
};

TEST_F(TutorialTest, AdvisorFlagsAreBitsOfThePlayersBlock) {
    SetPlayerAdvisorFlag(2, 9, true);
    // Flag 9 is bit 1 of byte 1, and player 2's block starts at byte 200.
    EXPECT_EQ(GetTutorialState().bytes[200 + 1], 0x02);
    EXPECT_TRUE(TestPlayerAdvisorFlag(2, 9));
    EXPECT_FALSE(TestPlayerAdvisorFlag(1, 9));
    SetPlayerAdvisorFlag(2, 9, false);
    EXPECT_EQ(GetTutorialState().bytes[201], 0);

    // The local player's block; player 0's while no player is current.
    SetCurrentPlayer(3);
    SetAdvisorFlag(421, true);
    // 421 / 8 is 52 with remainder 5, so the last valid flag is bit 5 of byte 352.
    EXPECT_EQ(GetTutorialState().bytes[300 + 52], 0x20);
    SetCurrentPlayer(kNoCurrentPlayer);
    SetAdvisorFlag(0, true);
    EXPECT_TRUE(TestPlayerAdvisorFlag(0, 0));
    EXPECT_TRUE(TestAdvisorFlag(0));

    const uint32_t before = AnomalyCount;
    // Flag 422, flag -1 and player 7 are each just out of range and each counted once. Flag 422
    // would have been bit 6 of byte 52, which is why that byte is checked at the end.
    SetAdvisorFlag(422, true);
    EXPECT_FALSE(TestAdvisorFlag(-1));
    SetPlayerAdvisorFlag(7, 1, true);
    EXPECT_EQ(AnomalyCount, before + 3);
    EXPECT_EQ(GetTutorialState().bytes[52], 0);
}

TEST_F(TutorialTest, ShowingMarksTheMessageOnceWhileTheAdvisorIsOn) {
    // The request is recorded although the advisor is off, but the message is not marked as seen.
    // Flag 0 is the switch that changes this.
    ShowAdvisorMessage(20);
    EXPECT_FALSE(TestAdvisorFlag(20));  // advisor off
    SetAdvisorFlag(0, true);
    ShowAdvisorMessage(20);
    EXPECT_TRUE(TestAdvisorFlag(20));
    // Outside the tutorial a request switches the advisor off; a forced one
    // still shows.
    GetGameSettings().game_type = 4;
    AdvisorOverride() = 1;
    ShowAdvisorMessage(30);
    EXPECT_FALSE(TestAdvisorFlag(0));
    EXPECT_TRUE(TestAdvisorFlag(30));
    // The forced message used up the override. The list below holds 20 twice because it records
    // requests, not first showings.
    EXPECT_EQ(AdvisorOverride(), 0);
    EXPECT_EQ(Asked(), (std::vector<int>{20, 20, 30}));
}

TEST_F(TutorialTest, FileAbsentShortAndWhole) {
    GetTutorialState().bytes[5] = 7;
    const uint32_t before = AnomalyCount;
    EXPECT_EQ(LoadTutorialFile(), 0);
    EXPECT_EQ(AnomalyCount, before);
    // Without a file the state in memory is left alone, and no anomaly is counted.
    EXPECT_EQ(GetTutorialState().bytes[5], 7);

    {
        std::ofstream out(dir_ / kTutorialFileName, std::ios::binary);
        // 300 bytes fill exactly blocks 0 to 2. Byte 299 is then the last one from the file, and
        // byte 300 still has the 0 from clearing.
        out << std::string(300, '\x11');
    }
    ClearAdvisorFlags();
    EXPECT_EQ(LoadTutorialFile(), 0);
    EXPECT_GT(AnomalyCount, before);
    EXPECT_EQ(GetTutorialState().bytes[299], 0x11);
    EXPECT_EQ(GetTutorialState().bytes[300], 0);

    // Multiplying by 7 and keeping the low 8 bits gives a pattern that repeats only after 256
    // bytes, so shifted or swapped blocks would show up in the comparison.
    for (size_t i = 0; i < kTutorialStateSize; ++i)
        GetTutorialState().bytes[i] = static_cast<uint8_t>(i * 7);
    const TutorialState written = GetTutorialState();
    EXPECT_EQ(SaveTutorialFile(), 1);
    EXPECT_EQ(std::filesystem::file_size(dir_ / kTutorialFileName), kTutorialStateSize);
    ClearAdvisorFlags();
    EXPECT_EQ(LoadTutorialFile(), 1);
    EXPECT_EQ(std::memcmp(GetTutorialState().bytes, written.bytes, kTutorialStateSize), 0);
}

TEST_F(TutorialTest, TheFileIsWrittenOnlyWhenTheStateChanged) {
    const std::filesystem::path file = dir_ / kTutorialFileName;
    EXPECT_EQ(LoadTutorialFile(), 0);  // no file
    // Success here means that nothing had to be written, which is why no file appears.
    EXPECT_EQ(SaveTutorialFile(), 1);
    EXPECT_FALSE(std::filesystem::exists(file));

    // A damaged file is left as it is while nothing changes.
    std::ofstream(file, std::ios::binary) << std::string(300, '\x11');
    EXPECT_EQ(LoadTutorialFile(), 0);
    EXPECT_EQ(SaveTutorialFile(), 1);
    EXPECT_EQ(std::filesystem::file_size(file), 300u);
    // One changed byte in block 6 is enough to have the whole state written, and the short file
    // grows to 700 bytes.
    GetTutorialState().bytes[600] = 1;
    EXPECT_EQ(SaveTutorialFile(), 1);
    EXPECT_EQ(std::filesystem::file_size(file), kTutorialStateSize);

    // A write that fails is told on the console.
    std::filesystem::remove(file);
    // A directory with the file's name makes opening it for writing fail. The file has to be
    // removed first, or the directory could not be created.
    std::filesystem::create_directories(file / "inside");
    // Without a fresh change the save would return 1 before trying to open anything.
    GetTutorialState().bytes[601] = 1;
    testing::internal::CaptureStdout();
    EXPECT_EQ(SaveTutorialFile(), 0);
    EXPECT_NE(testing::internal::GetCapturedStdout().find(kTutorialFileName), std::string::npos);
}

TEST_F(TutorialTest, OnlyOneStateCommandIsEverPending) {
    AddPlayer(2, kControllerHuman);
    SetCurrentPlayer(2);
    SetPlayerAdvisorFlag(2, 8, true);
    ASSERT_EQ(game_->SendTutorialStateCommand(2), 0);
    SetPlayerAdvisorFlag(2, 16, true);
    // The second command is built from the current block, so it holds both flags and can replace
    // the first without loss.
    ASSERT_EQ(game_->SendTutorialStateCommand(2), 0);
    int pending = 0;
    uint8_t* last = nullptr;
    for (uint8_t* c = GetCommandBuffer(); c != nullptr; c = NextCommand(c)) {
        if (GetCommandKind(c) == kCommandTutorialState) {
            ++pending;
            last = c;
        }
    }
    ASSERT_EQ(pending, 1);
    // Flags 8 and 16 are bit 0 of bytes 1 and 2 of the block, which are bytes 5 and 6 of the
    // command.
    EXPECT_EQ(last[kTutorialCommandBlockOffset + 1], 0x01);
    EXPECT_EQ(last[kTutorialCommandBlockOffset + 2], 0x01);

    // Another machine: mode 1 copies the block of the command's player.
    ClearAdvisorFlags();
    // Mode 2 must leave the cleared block untouched, or the check after mode 1 would prove
    // nothing.
    ApplyTutorialStateCommand(2, last);
    EXPECT_FALSE(TestPlayerAdvisorFlag(2, 8));
    ApplyTutorialStateCommand(1, last);
    EXPECT_TRUE(TestPlayerAdvisorFlag(2, 8));
    EXPECT_TRUE(TestPlayerAdvisorFlag(2, 16));
    EXPECT_FALSE(TestPlayerAdvisorFlag(0, 8));

    // Byte 0 is the kind and byte 1 the player. Player 9 has no block, so the command is refused
    // and counted once.
    uint8_t foreign[kCommandSizeTutorialState] = {kCommandTutorialState, 9};
    foreign[kTutorialCommandBlockOffset] = 0xFF;
    const uint32_t before = AnomalyCount;
    ApplyTutorialStateCommand(1, foreign);
    EXPECT_EQ(AnomalyCount, before + 1);
    EXPECT_EQ(game_->SendTutorialStateCommand(7), -1);
}

TEST_F(TutorialTest, TutorialStagesRemindWarnAndEndOnTheirTurns) {
    struct Case {
        int turn;
        std::vector<int> asked;
    };
    // Without landmarks the stage is 149, with notices on turns 5, 8 and 10. Turns 4 and 6 ask for
    // nothing because that stage is silent while the override is 0.
    for (const Case& c : {Case{4, {}}, Case{5, {162}}, Case{6, {}}, Case{8, {163}}}) {
        game_->SetTurn(static_cast<uint16_t>(c.turn));
        EXPECT_EQ(CheckTutorialGoals(), 0);
        EXPECT_EQ(Asked(), c.asked) << c.turn;
        EXPECT_EQ(AdvisorOverride(), 0);
    }
    game_->SetTurn(10);
    CheckTutorialGoals();
    // Reaching the end turn shows 164 and sets the override in the same call, so only the next
    // check shows the stage itself.
    EXPECT_EQ(Asked(), std::vector<int>{164});
    EXPECT_EQ(AdvisorOverride(), 1);
    // While the override holds, the stage's own message shows.
    game_->SetTurn(11);
    CheckTutorialGoals();
    EXPECT_EQ(Asked(), std::vector<int>{149});
}

TEST_F(TutorialTest, TutorialHintsFollowLandmarksAndColonies) {
    AddPlayer(1, kControllerComputer);
    // Three landmarks are the fewest that reach stage 150. Turn 14 is its reminder turn, so 162
    // takes the place of 150 and the hint follows.
    Discover(0, 3);
    game_->SetTurn(14);
    CheckTutorialGoals();
    EXPECT_EQ(Asked(), (std::vector<int>{162, 153}));

    // Both flags are set by hand so that the checks below can see the colony clear them.
    SetAdvisorFlag(162, true);
    SetAdvisorFlag(163, true);
    AddColony(0);
    // Turn 20 is none of 25, 28 and 30, so the stage's own message 151 is expected rather than a
    // notice.
    game_->SetTurn(20);
    CheckTutorialGoals();
    EXPECT_EQ(Asked(), (std::vector<int>{151, 154}));
    EXPECT_FALSE(TestAdvisorFlag(162));
    EXPECT_FALSE(TestAdvisorFlag(163));

    // A grown colony while the computer still holds a colonist: the march
    // message waits; once nobody else holds one the lesson is over.
    struct GrownColony : Colony {
        // Overriding the level is a short way to a colony above level 1, without growing one.
        int GetLevel() override { return 2; }
    };
    Make<GrownColony>(kKindColony, 0, 110 * 128, 100 * 128);
    Unit* rival = AddUnit(1, kUnitClassColonist);
    CheckTutorialGoals();
    // Stage 152 is silent without the override, so the hint comes alone.
    EXPECT_EQ(Asked(), std::vector<int>{155});
    // Turned into a ship, the unit no longer counts as a colonist, and nobody else is left with
    // either.
    rival->unitClass = kUnitClassShip;
    CheckTutorialGoals();
    EXPECT_EQ(Asked(), std::vector<int>{156});
    EXPECT_EQ(AdvisorOverride(), 1);
}

TEST_F(TutorialTest, GoalsOfTheOtherGameTypes) {
    AddPlayer(1, kControllerComputer);
    GameSettings& settings = GetGameSettings();

    // Type 4: the only player left with colonies from turn 20 on.
    settings.game_type = 4;
    Colony* colony = AddColony(0);
    game_->SetTurn(19);
    EXPECT_EQ(CheckTutorialGoals(), 0);
    game_->SetTurn(20);
    EXPECT_EQ(CheckTutorialGoals(), 1);
    EXPECT_EQ(Asked(), std::vector<int>{413});
    // The same colony changes hands, so there is still one holder, but now it is the computer
    // player and the other message is due.
    colony->owner = 1;
    EXPECT_EQ(CheckTutorialGoals(), 1);
    EXPECT_EQ(Asked(), std::vector<int>{414});
    // A second holder means that nobody has won yet.
    AddColony(0, 120, 120);
    EXPECT_EQ(CheckTutorialGoals(), 0);
    game_->DestroyAllThings();

    // Type 3: more than 14 federated villages.
    settings.game_type = 3;
    for (int i = 0; i < 15; ++i) {
        auto* village = Make<NativeVillage>(kKindColony, kOwnerNatives, i * 640, 640);
        // The first of the 15 villages is not federated. That leaves 14, one too few, until the
        // next village is added.
        village->villageFlags = i == 0 ? 0 : kVillageFederated;
    }
    EXPECT_EQ(CheckTutorialGoals(), 0);
    Make<NativeVillage>(kKindColony, kOwnerNatives, 640, 1280)->villageFlags = kVillageFederated;
    EXPECT_EQ(CheckTutorialGoals(), 1);
    EXPECT_EQ(Asked(), std::vector<int>{411});

    // Type 5 from turn 100; type 2 at its turn limit.
    settings.game_type = 5;
    game_->SetTurn(99);
    EXPECT_EQ(CheckTutorialGoals(), 0);
    game_->SetTurn(100);
    EXPECT_EQ(CheckTutorialGoals(), 1);
    settings.game_type = 2;
    EXPECT_EQ(CheckTutorialGoals(), 0);  // no limit
    // The turn is still 100, so the new limit is met at once. Both messages are read together
    // below because the list was not emptied in between.
    settings.turn_limit = 100;
    EXPECT_EQ(CheckTutorialGoals(), 1);
    EXPECT_EQ(Asked(), (std::vector<int>{415, 417}));

    // Type 0 from turn 8: the human players own nothing at all.
    settings.game_type = 0;
    game_->SetTurn(8);
    game_->DestroyAllThings();
    // A single ship is enough for the human to stay in the game, while the computer's ship further
    // down does not help.
    AddUnit(0, kUnitClassShip);
    EXPECT_EQ(CheckTutorialGoals(), 0);
    game_->DestroyAllThings();
    AddUnit(1, kUnitClassShip);
    EXPECT_EQ(CheckTutorialGoals(), 1);
    EXPECT_EQ(Asked(), std::vector<int>{421});

    // Only for a human at this machine.
    SetCurrentPlayer(1);
    const uint32_t before = AnomalyCount;
    EXPECT_EQ(CheckTutorialGoals(), 0);
    EXPECT_EQ(AnomalyCount, before + 1);
    EXPECT_TRUE(Asked().empty());
}

TEST_F(TutorialTest, PlayerWithoutColonistsGetsShipColonistAndGoods) {
    // The extra 64 units put the start in the middle of tile 30, 40.
    SetPlayerStartPosition(0, 30 * 128 + 64, 40 * 128 + 64);
    Discover(0, 3);
    // A ship alone must not stop the rule, which looks for colonies and colonists.
    Unit* first_ship = AddUnit(0, kUnitClassShip);
    RespawnColonist(0);

    // The list holds the first ship, then the new one, then the colonist, and the indexes below
    // depend on this order.
    ASSERT_EQ(All<Unit>(0).size(), 3u);
    const Unit* ship = All<Unit>(0)[1];
    const Unit* colonist = All<Unit>(0)[2];
    EXPECT_NE(ship, first_ship);
    EXPECT_EQ(ship->unitClass, kUnitClassShip);
    EXPECT_EQ(ship->level, 2);
    EXPECT_STREQ(ship->name, "Relief");
    EXPECT_EQ(ship->MapX(), 30 * 128 + 64);
    EXPECT_EQ(ship->containerId, kNoThing);
    EXPECT_EQ(colonist->unitClass, kUnitClassColonist);
    EXPECT_EQ(colonist->containerId, All<Unit>(0)[1]->id);
    ASSERT_EQ(All<CommodityStore>(0).size(), 1u);
    const CommodityStore* store = All<CommodityStore>(0)[0];
    EXPECT_EQ(store->containerId, colonist->id);
    EXPECT_EQ(store->amounts[kGold], 100);
    EXPECT_EQ(store->amounts[kWoods], 40);
    EXPECT_EQ(store->amounts[kCrops], 10);
    ASSERT_EQ(GetPostedMessages().size(), 1u);
    EXPECT_EQ(GetPostedMessages()[0].kind, 5104);
    EXPECT_EQ(GetPostedMessages()[0].player, 0);

    // Holding a colonist now, nothing more comes; nor outside the tutorial.
    RespawnColonist(0);
    EXPECT_EQ(All<Unit>(0).size(), 3u);
    // With everything destroyed the player would qualify again, so only the game type can hold the
    // rule back here.
    game_->DestroyAllThings();
    GetGameSettings().game_type = 0;
    RespawnColonist(0);
    EXPECT_TRUE(All<Unit>(0).empty());
}

TEST_F(TutorialTest, ComputerColoniesAreRevealedOnceTheMarchWasShown) {
    AddPlayer(1, kControllerComputer);
    AddColony(1, 100, 100);
    // With nobody current, the local flags are those of player 0, who is also the human. That is
    // where flag 191 is looked for below.
    SetCurrentPlayer(kNoCurrentPlayer);
    RevealTutorialColonies();
    EXPECT_EQ(game_->IsTileExplored(0, 100, 100), 0);

    SetPlayerAdvisorFlag(0, 152, true);
    RevealTutorialColonies();
    // Offset (4, 0) lies exactly on the radius, and (3, 3) rounds down to it.
    EXPECT_NE(game_->IsTileExplored(0, 104, 100), 0);
    EXPECT_NE(game_->IsTileExplored(0, 103, 103), 0);
    EXPECT_EQ(game_->IsTileExplored(0, 103, 104), 0);  // 9 + 16 is not below 25
    // The tiles are uncovered for the human only, not for the owner of the colony.
    EXPECT_EQ(game_->IsTileExplored(1, 100, 100), 0);
    ASSERT_EQ(GetPostedMessages().size(), 1u);
    EXPECT_EQ(GetPostedMessages()[0].kind, 5105);
    EXPECT_TRUE(TestPlayerAdvisorFlag(0, 191));

    // Flag 191 now stops the rule before it reaches the colonies, so no second message is posted.
    RevealTutorialColonies();
    EXPECT_EQ(GetPostedMessages().size(), 1u);
}

}  // namespace
}  // namespace vantor
