/*
 * Drives missions through Resolve, the turn update, command 22 and the ordering functions, and
 * checks states, posted messages, destroyed things and Gold. The fixture makes a colony of player
 * 1 the target and lets player 0 own the missions. Tests that need a certain roll search for a
 * seed that yields it and put it into the game's generator, so they depend on Resolve drawing its
 * roll before any other number. The ordering test works on the real command queue, with a home
 * colony whose Gold shows what was paid.
 */
#include "rules/espionage.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <utility>
#include <vector>

#include "base/bytes.hpp"
#include "base/guard.hpp"
#include "base/random.hpp"
#include "objects/building.hpp"
#include "objects/command_handlers.hpp"
#include "objects/command_queue.hpp"
#include "objects/thing.hpp"
#include "objects/thing_pool.hpp"
#include "rules/diplomacy.hpp"
#include "rules/diplomacy_test_support.hpp"
#include "rules/diplomacy_turn.hpp"

namespace vantor {
namespace {

using Items = std::vector<std::pair<int32_t, std::vector<int32_t>>>;

// A seed of the game's generator whose next d100 roll is d.
uint32_t SeedForRoll(int d) {
    // Tries seeds from 1 up with the same expression as the code's own roll. Nothing ends the
    // search but a match, so d must lie in 1..100.
    for (uint32_t seed = 1;; ++seed) {
        RandomState state;
        SeedRandom(&state, seed);
        if (static_cast<int>(RandomRange(&state, 100)) + 1 == d) return seed;
    }
}

class EspionageTest : public DiplomacyTest {
  protected:
    void SetUp() override {
        DiplomacyTest::SetUp();
        // Player 2 serves as a bystander; numbers from 3 up stay out of the game, which the
        // command test relies on.
        AddPlayers({0, 1, 2});
        target_ = AddColony(1, 50, 50, 0, "Target");
        centre_ = AddInside<Building>(kKindBuilding, target_, 0);
    }
    template <class T>
    T* AddInside(uint8_t kind, Colony* colony, int type) {
        // The thing takes the colony's owner and place, and the colony's id as its container,
        // which is what the target search compares.
        T* thing = Make<T>(kind, colony->owner, colony->MapX(), colony->MapY(), colony->GetId());
        if constexpr (std::is_same_v<T, Building>) {
            thing->buildingType = static_cast<uint8_t>(type);
            thing->level = 1;
        } else {
            thing->unitClass = static_cast<uint8_t>(type);
        }
        return thing;
    }
    SpyMission Mission(int kind, int code, int state) {
        SpyMission mission;
        mission.targetPlayer = 1;
        mission.colonyId = target_->GetId();
        mission.kind = static_cast<uint8_t>(kind);
        mission.targetCode = static_cast<uint8_t>(code);
        mission.owner = 0;
        mission.state = static_cast<uint8_t>(state);
        return mission;
    }
    int ResolveWith(SpyMission& mission, int d) {
        // Only the first draw after seeding is chosen. The second, which a caught mission uses to
        // pick the target's message, is whatever follows from that seed.
        SeedRandom(GetGameRandom(), SeedForRoll(d));
        return mission.Resolve();
    }
    static bool Exists(int32_t id) { return FindThingById(id) != nullptr; }

    Colony* target_ = nullptr;
    Building* centre_ = nullptr;
};

TEST_F(EspionageTest, AReportSucceedsWhereASabotageFails) {
    SpyMission report = Mission(kSpyReport, 2, kSpyUnderWay);
    EXPECT_EQ(ResolveWith(report, 41), 1);
    EXPECT_EQ(report.state, kSpySucceeded);
    EXPECT_EQ(Queue(0), (Items{{kMessageSpyReport, {1, target_->GetId(), 2}}}));
    ClearPostedMessages();
    Building* farm = AddInside<Building>(kKindBuilding, target_, 2);
    // Code 7 aims at building type 7 - 5 = 2, the farm. A roll of 41 is above 25 but not above 50,
    // so the sabotage is caught and the farm stands.
    SpyMission sabotage = Mission(kSpySabotage, 7, kSpyUnderWay);
    EXPECT_EQ(ResolveWith(sabotage, 41), 1);
    EXPECT_EQ(sabotage.state, kSpyCaught);
    EXPECT_TRUE(Exists(farm->GetId()));
    EXPECT_EQ(Queue(0), (Items{{kMessageSpyCaughtOwner, {target_->GetId(), 1, 7}}}));
    ASSERT_EQ(Queue(1).size(), 1u);
    // The wanted roll does not settle the second draw, so either message is right.
    EXPECT_TRUE(Queue(1)[0].first == kMessageSpyRumour ||
                Queue(1)[0] ==
                    (Items::value_type{kMessageSpyCaughtTarget, {0, 1, target_->GetId()}}));
    ClearPostedMessages();
    // Caught is final and Resolve would return 0 at once, so the state is put back for another try
    // with 76, the lowest roll that succeeds.
    sabotage.state = kSpyUnderWay;
    const int32_t farm_id = farm->GetId();
    EXPECT_EQ(ResolveWith(sabotage, 76), 1);
    EXPECT_EQ(sabotage.state, kSpySucceeded);
    EXPECT_FALSE(Exists(farm_id));
    EXPECT_EQ(Queue(0), (Items{{kMessageSabotage, {1, target_->GetId(), 7}}}));
}

TEST_F(EspionageTest, TheCentreIsNeverSabotaged) {
    // Code 5 accepts any building except type 0, and the centre is all the colony has yet.
    SpyMission any = Mission(kSpySabotage, 5, kSpyUnderWay);
    EXPECT_EQ(ResolveWith(any, 90), 1);
    EXPECT_EQ(any.state, kSpySucceeded);
    EXPECT_TRUE(Exists(centre_->GetId()));
    EXPECT_TRUE(Queue(0).empty());  // the target is gone: success without a word
    Building* church = AddInside<Building>(kKindBuilding, target_, 10);
    const int32_t church_id = church->GetId();
    any.state = kSpyUnderWay;
    ResolveWith(any, 90);
    EXPECT_FALSE(Exists(church_id));
    EXPECT_TRUE(Exists(centre_->GetId()));
}

TEST_F(EspionageTest, UnitsAreSabotagedByClass) {
    Unit* scout = AddInside<Unit>(kKindUnit, target_, 1);
    Unit* colonist = AddInside<Unit>(kKindUnit, target_, 2);
    const int32_t colonist_id = colonist->GetId();
    // 19 - 17 = 2 is the colonist's class; the scout, of class 1, has to be passed over.
    SpyMission by_class = Mission(kSpySabotage, 19, kSpyUnderWay);
    ResolveWith(by_class, 80);
    EXPECT_FALSE(Exists(colonist_id));
    EXPECT_TRUE(Exists(scout->GetId()));
    const int32_t scout_id = scout->GetId();
    SpyMission any = Mission(kSpySabotage, 16, kSpyUnderWay);
    ResolveWith(any, 80);
    EXPECT_FALSE(Exists(scout_id));
}

TEST_F(EspionageTest, MissionsEndByTheirStates) {
    SpyMission mission = Mission(kSpyReport, 1, kSpyNew);
    // 11 is the lowest roll that sets a new mission under way; 3 falls in 1..5, where it is lost.
    EXPECT_EQ(ResolveWith(mission, 11), 1);
    EXPECT_EQ(mission.state, kSpyUnderWay);
    mission.state = kSpyNew;
    EXPECT_EQ(ResolveWith(mission, 3), 1);
    EXPECT_EQ(mission.state, kSpyLost);
    EXPECT_EQ(Queue(1), (Items{{kMessageSpyLostTarget, {}}}));
    EXPECT_EQ(Queue(0), (Items{{kMessageSpyLostOwner, {target_->GetId(), 0, 1}}}));
    ClearPostedMessages();
    // The rolls sit on the edges of the bands: 26 is the lowest that ends quietly, 16 the lowest
    // that is caught, 15 the highest that is lost.
    for (const auto& [d, next] :
         std::vector<std::pair<int, int>>{{26, kSpyEnded}, {16, kSpyCaught}, {15, kSpyLost}}) {
        mission.state = kSpySucceeded;
        ResolveWith(mission, d);
        EXPECT_EQ(mission.state, next) << d;
    }
    // A mission that has ended says nothing more and reports 0.
    ClearPostedMessages();
    for (const int state : {kSpyEnded, kSpyCaught, kSpyLost}) {
        mission.state = static_cast<uint8_t>(state);
        EXPECT_EQ(mission.Resolve(), 0);
    }
    EXPECT_TRUE(GetPostedMessages().empty());
    // 2 is none of the named states, so Resolve counts an anomaly and gives 0, the answer for a
    // mission that is over.
    mission.state = 2;
    const uint32_t anomalies = AnomalyCount;
    EXPECT_EQ(mission.Resolve(), 0);
    EXPECT_EQ(AnomalyCount - anomalies, 1u);
}

TEST_F(EspionageTest, TheTurnUpdateDropsEndedMissions) {
    GetRelation(0, 1).AddSpyMission(new SpyMission(Mission(kSpyReport, 1, kSpyEnded)));
    // Any roll takes a new mission out of its first state, to under way, caught or lost, so the
    // check of the state needs no chosen seed.
    GetRelation(0, 1).AddSpyMission(new SpyMission(Mission(kSpyReport, 1, kSpyNew)));
    Meet(0, 1, 4);
    UpdateDiplomacy();
    ASSERT_EQ(LinkCount(GetRelation(0, 1).GetSpyMissions()), 1);
    EXPECT_NE(GetRelation(0, 1).GetSpyMissions()->state, kSpyNew);
}

TEST_F(EspionageTest, CostsDoubleWithEveryMissionInSixtyFourBits) {
    EXPECT_EQ(SpyMissionCost(kSpyReport, 0), 1);
    EXPECT_EQ(SpyMissionCost(kSpySabotage, 2), 200);
    EXPECT_EQ(SpyMissionCost(kSpySabotage, 5), 1600);
    // 2^40 does not fit 32 bits, so a narrower type in the calculation would show here; 1000 is
    // held to the same 40 doublings.
    EXPECT_EQ(SpyMissionCost(kSpySabotage, 40), 50 * (int64_t{1} << 40));
    EXPECT_EQ(SpyMissionCost(kSpySabotage, 1000), SpyMissionCost(kSpySabotage, 40));
}

TEST_F(EspionageTest, TargetsAreNamedByWhatTheyHit) {
    // A family's key steps its last character by the index: code 6 gives BU0a + 1 = BU0b, and code
    // 15 gives BU0a + 10 = BU0k.
    texts_ = {{"SPYa", "none"},       {"SpY0", "production"}, {"SpY3", "garrison"},
              {"SPYb", "a building"}, {"BU0b", "Dock"},       {"BU0k", "Church"},
              {"SPYc", "a unit"},     {"Aula", "Ship"},       {"Aulc", "Colonist"},
              {"SPYd", "foot"},       {"Aule", "Artillery"},  {"Aulf", "Cavalry"},
              {"Aulg", "Leader"},     {"SPYx", "?"},          {"SPy0", "report"},
              {"SPy1", "sabotage"},   {"SPY7", "caught"}};
    ReloadTexts();
    const std::vector<std::pair<int, std::string>> names = {
        {0, "none"},       {1, "production"}, {4, "garrison"}, {5, "a building"}, {6, "Dock"},
        {15, "Church"},    {16, "a unit"},    {17, "Ship"},    {19, "Colonist"},  {20, "foot"},
        {21, "Artillery"}, {22, "Cavalry"},   {23, "Leader"},  {24, "?"},         {255, "?"}};
    for (const auto& [code, name] : names)
        EXPECT_EQ(GetSpyMissionTypeText(code), name) << code;
    EXPECT_EQ(GetSpyKindText(0), "report");
    EXPECT_EQ(GetSpyKindText(9), "sabotage");
    EXPECT_EQ(GetSpyStateText(7), "caught");
    EXPECT_EQ(GetSpyStateText(40), "?");
}

// The cost beyond the byte travels in the reserved bytes; a record whose
// reserved bytes are 0 is read with its byte.
TEST_F(EspionageTest, TheRecordCarriesCostsBeyondItsByte) {
    SpyMission mission = Mission(kSpySabotage, 9, kSpyUnderWay);
    mission.SetCost(1600);
    uint8_t bytes[kSpyRecordSize] = {};
    ByteWriter out(bytes, sizeof bytes);
    EXPECT_EQ(mission.Write(out), 14);
    // 1600 is 0x0640, so the low byte 0x40 comes first at offset 5 and 0x06 follows; the cost byte
    // at offset 9 stops at 255. The last two bytes are the owner and the state.
    const uint8_t expected[kSpyRecordSize] = {1,
                                              static_cast<uint8_t>(target_->GetId()),
                                              static_cast<uint8_t>(target_->GetId() >> 8),
                                              static_cast<uint8_t>(target_->GetId() >> 16),
                                              static_cast<uint8_t>(target_->GetId() >> 24),
                                              0x40,
                                              0x06,
                                              0,
                                              0,
                                              255,
                                              1,
                                              9,
                                              0,
                                              1};
    EXPECT_EQ(std::vector<uint8_t>(bytes, bytes + 14),
              std::vector<uint8_t>(expected, expected + 14));
    SpyMission back;
    ByteReader in(bytes, sizeof bytes);
    ASSERT_TRUE(back.Read(in, 12));
    EXPECT_EQ(back.GetCost(), 1600);
    EXPECT_EQ(back.owner, 0);
    EXPECT_EQ(back.state, kSpyUnderWay);
    // Offsets 7 and 8 are 0 already, so clearing these two empties the 32 bits and GetCost falls
    // back to the byte.
    bytes[5] = bytes[6] = 0;
    bytes[9] = 200;
    ByteReader old(bytes, sizeof bytes);
    ASSERT_TRUE(back.Read(old, 12));
    EXPECT_EQ(back.GetCost(), 200);
    ByteReader short_read(bytes, 13);
    EXPECT_FALSE(back.Read(short_read, 12));
}

TEST_F(EspionageTest, TheMissionCommandPaysThenSendsTheSpies) {
    Colony* home = AddColony(0, 10, 10, 2000, "Home");
    SpyMission mission = Mission(kSpySabotage, 8, kSpyNew);
    mission.SetCost(1600);
    CommandBuilder command(kCommandSpyMission, 0);
    uint8_t block[kSpyBlockSize];
    mission.EncodeBlock(block);
    command.Bytes(kCommandPayloadOffset, block, kSpyBlockSize);
    // Mode 1 takes 1600 of the 2000 Gold and leaves the relation empty; mode 2 adds the mission
    // and takes nothing more, which the Gold check after the loop confirms.
    ApplySpyMissionCommand(1, command.data());
    EXPECT_EQ(Gold(home), 400);
    EXPECT_EQ(GetRelation(0, 1).GetSpyMissions(), nullptr);
    ApplySpyMissionCommand(2, command.data());
    const SpyMission* sent = GetRelation(0, 1).GetSpyMissions();
    ASSERT_NE(sent, nullptr);
    EXPECT_EQ(sent->owner, 0);
    EXPECT_EQ(sent->targetCode, 8);
    EXPECT_EQ(sent->GetCost(), 1600);
    // A target that is not another player of the game: skipped, counted.
    for (const int target : {0, 3, 200}) {
        command.U8(kCommandPayloadOffset + kSpyTargetPlayer, static_cast<uint8_t>(target));
        const uint32_t anomalies = AnomalyCount;
        ApplySpyMissionCommand(1, command.data());
        ApplySpyMissionCommand(2, command.data());
        EXPECT_EQ(AnomalyCount - anomalies, 2u) << target;
    }
    EXPECT_EQ(Gold(home), 400);
    CommandBuilder stranger(kCommandSpyMission, 4);
    stranger.U8(kCommandPayloadOffset + kSpyTargetPlayer, 1);
    const uint32_t anomalies = AnomalyCount;
    ApplySpyMissionCommand(2, stranger.data());
    EXPECT_EQ(AnomalyCount - anomalies, 1u);
    EXPECT_EQ(LinkCount(GetRelation(0, 1).GetSpyMissions()), 1);
}

// The espionage windows' rules: the cost by the missions before, the limit
// of six, and a queued mission found by its ordinal at every use.
TEST_F(EspionageTest, OrderingEditingAndWithdrawingMissions) {
    Colony* home = AddColony(0, 10, 10, 5000, "Home");
    const SpyOrder report{1, target_->GetId(), kSpyReport, 2};
    EXPECT_EQ(SpyMissionCostFor(0, 1, kSpyReport, 0), 1);
    // Ordinal 0 queues a new command. The Gold falls at once, because queuing runs the handler in
    // mode 1.
    ASSERT_EQ(SaveSpyMission(0, report, 0), 0);
    EXPECT_EQ(Gold(home), 4999);
    // Put straight into the relation to stand for a mission already sent; it raises n without
    // touching the Gold.
    GetRelation(0, 1).AddSpyMission(new SpyMission(Mission(kSpySabotage, 5, kSpyUnderWay)));
    // Active 1, queued 1: a new sabotage is the third mission.
    const SpyOrder sabotage{1, target_->GetId(), kSpySabotage, 6};
    EXPECT_EQ(SpyMissionCostFor(0, 1, kSpySabotage, 0), 200);
    ASSERT_EQ(SaveSpyMission(0, sabotage, 0), 0);
    EXPECT_EQ(Gold(home), 4799);
    GetRelation(0, 1).AddSpyMission(new SpyMission(Mission(kSpySabotage, 5, kSpyUnderWay)));
    GetRelation(0, 1).AddSpyMission(new SpyMission(Mission(kSpySabotage, 5, kSpyUnderWay)));
    // Three active, two queued: the sixth costs 50 x 2^5.
    EXPECT_TRUE(CanOrderSpyMission(0, 1));
    EXPECT_EQ(SpyMissionCostFor(0, 1, kSpySabotage, 0), 1600);
    ASSERT_EQ(SaveSpyMission(0, sabotage, 0), 0);
    EXPECT_EQ(Gold(home), 3199);
    EXPECT_FALSE(CanOrderSpyMission(0, 1));
    ASSERT_EQ(CountQueuedSpyMissions(0, 1), 3);
    // The third queued is carried with its whole cost and refunded exactly.
    EXPECT_EQ(ReadSpyOrder(FindQueuedSpyMission(0, 1, 3)).code, 6);
    // The whole 1600 comes back because the refund reads the 32 bits; the cost byte holds only
    // 255.
    ASSERT_EQ(WithdrawSpyMission(0, 1, 3), 0);
    EXPECT_EQ(Gold(home), 4799);
    // Editing the second (a sabotage for n = 4) into a report gives back the
    // difference: 800 - 16.
    EXPECT_EQ(SpyMissionCostFor(0, 1, kSpySabotage, 2), 800);
    SpyOrder cheaper = ReadSpyOrder(FindQueuedSpyMission(0, 1, 2));
    cheaper.kind = kSpyReport;
    cheaper.code = 1;
    ASSERT_EQ(SaveSpyMission(0, cheaper, 2), 0);
    // The settlement starts from the 200 this command has carried since only one mission was
    // active: 16 - 200 = -184, so 4799 becomes 4983.
    EXPECT_EQ(Gold(home), 4799 + 200 - 16);
    EXPECT_EQ(ReadSpyOrder(FindQueuedSpyMission(0, 1, 2)).kind, kSpyReport);
    // Withdrawing the first moves the others up an ordinal.
    ASSERT_EQ(WithdrawSpyMission(0, 1, 1), 0);
    EXPECT_EQ(Gold(home), 4799 + 200 - 16 + 1);
    EXPECT_EQ(ReadSpyOrder(FindQueuedSpyMission(0, 1, 1)).code, 1);
    EXPECT_EQ(FindQueuedSpyMission(0, 1, 2), nullptr);
    EXPECT_EQ(WithdrawSpyMission(0, 1, 2), 1);
    // Too poor: refused, nothing queued.
    home->GetStore()->amounts[kGold] = 10;
    EXPECT_FALSE(CanAffordSpyMission(0, sabotage, 0));
    EXPECT_EQ(SaveSpyMission(0, sabotage, 0), 1);
    EXPECT_EQ(CountQueuedSpyMissions(0, 1), 1);
}

TEST_F(EspionageTest, TheEditorsChoices) {
    EXPECT_EQ(SpyTargetCodes(kSpyReport), (std::vector<int>{1, 2, 3, 4}));
    EXPECT_EQ(SpyTargetCodes(kSpySabotage).front(), 5);
    EXPECT_EQ(SpyTargetCodes(kSpySabotage).back(), 23);
    Colony* second = AddColony(1, 60, 60, 0, "Second");
    // A colony of player 2 must not show up in player 1's list; the centre inside the target,
    // though player 1's too, is left out for not being a colony.
    AddColony(2, 70, 70, 0, "Elsewhere");
    EXPECT_EQ(SpyTargetColonies(1), (std::vector<int32_t>{target_->GetId(), second->GetId()}));
}

}  // namespace
}  // namespace vantor
