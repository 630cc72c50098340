/*
 * Checks the computer players' parts against small hand-made states: the goal stream and its
 * limits, command 33 and the saved block, the goal tree's events and clean-up, sharing units among
 * requests, site scoring, mission progress and landmark naming. Most tests build nodes and goals
 * directly in the global trees and lists, without running a turn. Because that state is global,
 * the fixtures empty it after each test, goals before the nodes they point to. Bad input is
 * expected to be mended or refused and, in several tests, to raise AnomalyCount.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "ai/ai_context.hpp"
#include "ai/ai_stream.hpp"
#include "ai/ai_test_support.hpp"
#include "ai/computer_players.hpp"
#include "ai/goal.hpp"
#include "ai/goal_kinds.hpp"
#include "ai/map_flood.hpp"
#include "ai/site_score.hpp"
#include "ai/situation.hpp"
#include "base/bytes.hpp"
#include "base/guard.hpp"
#include "objects/command_handlers.hpp"
#include "objects/command_queue.hpp"
#include "objects/current_player.hpp"
#include "objects/landmarks.hpp"
#include "objects/thing.hpp"
#include "objects/thing_test_support.hpp"

namespace vantor {
namespace {

using test::ReadTree;
using test::WriteTree;

// For tests that need no thing pool: their nodes carry made-up ids with no thing behind them. The
// goals are deleted first because they still point to nodes.
class ComputerPlayersTest : public ::testing::Test {
  protected:
    void TearDown() override {
        DeleteTopGoals();
        ClearSituationTrees();
    }
};

// Writes a goal of each kind, reads it back and writes it again. Comparing the two byte strings
// covers the fields of all kinds without naming them: a field lost or read out of order changes
// the second string.
TEST_F(ComputerPlayersTest, EveryStreamKindRoundTrips) {
    // Nodes the references name: an own unit, an own colony, a foreign one.
    auto* colony = new AiColonyNode(500, &OwnAiTree());
    auto* unit = new AiMilitaryNode(501, colony);
    new AiColonyNode(600, &OtherAiTree());
    for (int kind = 0; kind <= 26; ++kind) {
        SCOPED_TRACE(kind);
        Goal* goal = NewGoalOfKind(kind);
        // Kinds 0, 1, 18, 22, 25 and 26 have no class and must give null; the other 21 must give a
        // goal.
        const bool has_class = kind >= 2 && kind <= 24 && kind != 18 && kind != 22;
        ASSERT_EQ(goal != nullptr, has_class);
        if (goal == nullptr) continue;
        EXPECT_EQ(goal->Kind(), kind);
        goal->role = 3;
        goal->state = kGoalActive;
        goal->priority = 40;
        if (auto* order = dynamic_cast<OrderGoal*>(goal)) {
            order->unit = kind == kKindBuildForce || kind == kKindMission ? nullptr : unit;
            order->target = colony;
            order->targetPos = PackTile(12, 34);
        }
        if (auto* request = dynamic_cast<RequestGoal*>(goal)) {
            request->unitClass = 2;
            request->scope = kScopeColony;
            request->target = colony;
        }
        std::vector<uint8_t> first = WriteTree(goal);
        // A record starts with 13 bytes: one for the kind and four each for role, state and
        // priority. More must follow, as the child count comes after them.
        ASSERT_GT(first.size(), 13u);
        EXPECT_EQ(first[0], kind);
        Goal* back = ReadTree(first);
        ASSERT_NE(back, nullptr);
        EXPECT_EQ(back->Kind(), kind);
        EXPECT_EQ(back->state, kGoalActive);
        EXPECT_EQ(WriteTree(back), first);
        delete back;
        delete goal;
    }
}

// A unit's progress within a turn does not outlast the stream: both states come back as active, so
// that the goal is taken up again. Waiting is kept as it is. Only the result of writing and
// reading together is checked, not which of the two converts.
TEST_F(ComputerPlayersTest, StatesInProgressAndOutOfMovesReadAsActive) {
    for (int state : {kGoalInProgress, kGoalOutOfMoves, kGoalWaiting}) {
        Goal* goal = NewGoalOfKind(kKindExplorer);
        goal->state = state;
        std::vector<uint8_t> bytes = WriteTree(goal);
        Goal* back = ReadTree(bytes);
        ASSERT_NE(back, nullptr);
        EXPECT_EQ(back->state, state == kGoalWaiting ? kGoalWaiting : kGoalActive);
        delete back;
        delete goal;
    }
}

TEST_F(ComputerPlayersTest, StreamLimitAndReadsPastTheEnd) {
    // Filled with 0xAA so that a byte the stream did not store can be told from a stored one.
    std::vector<uint8_t> bytes(kAIStreamLimit, 0xAA);
    AIStream out(bytes.data(), kAIStreamLimit, 0);
    // 1,874 words of four bytes bring the count to 7,496, the last multiple of four below the
    // limit.
    for (int i = 0; i < 7496 / 4; ++i)
        out.W32(0x01020304);
    ASSERT_EQ(out.Count(), 7496);
    EXPECT_FALSE(out.HasRoom(4));
    out.W32(0x05060708);  // 7,500 is not below the limit: dropped
    EXPECT_EQ(out.Count(), 7500);
    EXPECT_EQ(bytes[7496], 0xAA);
    // A count of exactly 7,500 is not yet an overflow; this byte makes it 7,501.
    out.W8(1);
    EXPECT_TRUE(out.Overflowed());

    // Reading past the stored length gives zeros and marks the stream.
    uint8_t two[2] = {7, 0};
    // The stored length of 2 is what bounds the reading here, not the much larger limit.
    AIStream in(two, kAIStreamLimit, 2);
    EXPECT_EQ(in.R16(), 7);
    EXPECT_FALSE(in.Overflowed());
    EXPECT_EQ(in.R32(), 0);
    EXPECT_TRUE(in.Overflowed());
}

// Four records of 15 bytes make 60; the cut leaves 30, while the top record still announces three
// children. The reader must stop at the end of the bytes and not make up the missing children from
// zeros.
TEST_F(ComputerPlayersTest, ATreeCutShortEndsInABrokenMark) {
    Goal* top = NewGoalOfKind(kKindExplorer);
    for (int i = 0; i < 3; ++i)
        top->AddChild(NewGoalOfKind(kKindExplorer));
    std::vector<uint8_t> bytes = WriteTree(top);
    // Only the top record and the first child survive.
    const size_t record = 13 + 2;
    std::vector<uint8_t> cut(bytes.begin(), bytes.begin() + static_cast<long>(2 * record));
    Goal* back = ReadTree(cut);
    ASSERT_NE(back, nullptr);
    ASSERT_EQ(back->Children().size(), 1u);
    // The broken state lets a later clean-up remove the child, as it does with other ended goals.
    EXPECT_EQ(back->Children()[0]->state, kGoalBroken);
    delete back;
    delete top;
}

// The GENERAL goal is left out of the stream and made afresh on reading, but only if at least one
// other goal was written.
TEST_F(ComputerPlayersTest, TopGoalsWriteAllButTheGeneralGoal) {
    struct Case {
        std::vector<int> kinds;
        int written;
        size_t read_back;
    };
    const Case cases[] = {
        {{kKindExplorer, kKindGeneral}, 1, 2},  // the GENERAL goal is made again
        {{kKindGeneral}, 0, 0},                 // n = 0: nothing comes back
        {{}, 0, 0},                             // no top goals: n = 0 and no tree
    };
    for (const Case& c : cases) {
        for (int kind : c.kinds) {
            Goal* goal = NewGoalOfKind(kind);
            goal->state = kGoalActive;
            TopGoals().push_back(goal);
        }
        std::vector<uint8_t> bytes(kAIStreamLimit, 0);
        AIStream out(bytes.data(), kAIStreamLimit, 0);
        WriteTopGoals(out);
        // The number of trees is a signed 16-bit value at byte 10 of the stream.
        EXPECT_EQ(LoadS16(bytes.data() + 10), c.written);
        // Emptied before reading, so that what is found afterwards can only come from the bytes.
        DeleteTopGoals();
        AIStream in(bytes.data(), kAIStreamLimit, out.Count());
        ReadTopGoals(in);
        ASSERT_EQ(TopGoals().size(), c.read_back);
        if (c.read_back == 2) {
            // The new GENERAL goal goes behind the goals that were read, with priority 15 and its
            // six children already in place.
            EXPECT_EQ(TopGoals()[1]->Kind(), kKindGeneral);
            EXPECT_EQ(TopGoals()[1]->Priority(), 15);
            EXPECT_EQ(TopGoals()[1]->Children().size(), 6u);
        }
        DeleteTopGoals();
    }
}

// The record holds the command kind in byte 0, the player in byte 1, the length in bytes 4 to 7
// and the stream from byte 8. A good record replaces the whole buffer; a bad one is dropped with
// an anomaly.
TEST_F(ComputerPlayersTest, CommandThirtyThreeChecksItsRecord) {
    ClearAIStateBuffers();
    std::vector<uint8_t> record(8 + kAIStreamLimit, 0);
    auto apply = [&](int player, int32_t length, int mode) {
        record[0] = kCommandAIState;
        record[1] = static_cast<uint8_t>(player);
        StoreU32(record.data() + 4, static_cast<uint32_t>(length));
        return ApplyAIStateCommand(mode, record.data());
    };
    std::memset(record.data() + 8, 0x5A, 20);
    // A leftover beyond the 20 new bytes. It has to vanish, or old goals would trail the new
    // stream in the saved block.
    GetAIStateBuffer(2)->data[30] = 9;
    EXPECT_EQ(apply(2, 20, 1), 0);
    EXPECT_EQ(GetAIStateBuffer(2)->length, 20);
    EXPECT_EQ(GetAIStateBuffer(2)->data[19], 0x5A);
    EXPECT_EQ(GetAIStateBuffer(2)->data[30], 0);  // zeroed past the stream
    EXPECT_EQ(apply(2, 10, 2), -1);               // mode 2 changes nothing
    EXPECT_EQ(GetAIStateBuffer(2)->length, 20);
    struct Bad {
        int player;
        int32_t length;
    };
    // One past the last player, a negative player (255 once in its byte), one byte over the limit
    // and a negative length. The answer is 0 as for a good record, so only the anomaly count shows
    // the refusal.
    for (const Bad& bad : {Bad{7, 4}, Bad{-1, 4}, Bad{3, 7501}, Bad{3, -5}}) {
        const uint32_t before = AnomalyCount;
        EXPECT_EQ(apply(bad.player, bad.length, 1), 0);
        EXPECT_GT(AnomalyCount, before);
        EXPECT_EQ(GetAIStateBuffer(3)->length, 0);
    }
}

// A save must load as far as it can be used: a bad length empties only its own player's buffer,
// and a chunk that ends early leaves zeros for the rest.
TEST_F(ComputerPlayersTest, ChunkShortOrWithBadLengthsIsMended) {
    ClearAIStateBuffers();
    GetAIStateBuffer(1)->length = 3;
    GetAIStateBuffer(1)->data[2] = 77;
    ByteWriter count_only;
    // Without a block the writer only counts, so the size can be asked for first: 7 x 7,504 =
    // 52,528 bytes.
    EXPECT_EQ(WriteAIState(count_only), static_cast<int>(kAIStateBlockSize));
    std::vector<uint8_t> block(kAIStateBlockSize);
    ByteWriter out(block.data(), block.size());
    ASSERT_EQ(WriteAIState(out), static_cast<int>(kAIStateBlockSize));
    // Each buffer starts with its length, so player 2's lies at 2 x 7,504 = 15,008. The 9,000 is
    // above the limit of 7,500.
    StoreU32(block.data() + 2 * kAIStateBufferSize, 9000);  // player 2: bad length
    ClearAIStateBuffers();
    ByteReader whole(block.data(), block.size());
    EXPECT_EQ(ReadAIState(whole), static_cast<int>(kAIStateBlockSize));
    EXPECT_EQ(GetAIStateBuffer(1)->length, 3);
    EXPECT_EQ(GetAIStateBuffer(1)->data[2], 77);
    EXPECT_EQ(GetAIStateBuffer(2)->length, 0);
    // A chunk that ends inside player 1's buffer: the rest reads as zeros.
    GetAIStateBuffer(4)->length = 5;
    const uint32_t before = AnomalyCount;
    // Six bytes of player 1's buffer are the four of the length and data[0] and data[1]. The
    // length of 3 therefore survives, while data[2] is cut off and reads as 0.
    ByteReader part(block.data(), kAIStateBufferSize + 6);
    EXPECT_EQ(ReadAIState(part), static_cast<int>(kAIStateBufferSize + 6));
    EXPECT_GT(AnomalyCount, before);
    EXPECT_EQ(GetAIStateBuffer(1)->length, 3);
    EXPECT_EQ(GetAIStateBuffer(1)->data[2], 0);
    EXPECT_EQ(GetAIStateBuffer(4)->length, 0);
}

// A goal that records what its children told it.
class Listener : public Goal {
  public:
    int Kind() const override { return kKindExplorer; }
    // Keeps the events in the order they come, without the sender; the test counts them to find a
    // report that is missing or made twice.
    void OnChildEvent(Goal* child, int event) override {
        events.push_back(event);
        (void)child;
    }
    std::vector<int> events;
};

// SetState reports a change to the parent, and setting the same state again is no change. Writing
// the state field directly reports nothing, which is how the test prepares b, c and d for the
// clean-up.
TEST_F(ComputerPlayersTest, SetStateTellsTheParentOnceAndCleanUpRemovesTheEnded) {
    auto* parent = new Listener();
    parent->priority = 85;
    Goal* a = NewGoalOfKind(kKindExplorer);
    Goal* b = NewGoalOfKind(kKindExplorer);
    Goal* c = NewGoalOfKind(kKindExplorer);
    Goal* d = NewGoalOfKind(kKindExplorer);
    for (Goal* g : {a, b, c, d})
        parent->AddChild(g);
    // A child without a priority of its own answers with its parent's. With no parent to ask the
    // answer is 0, as the last goal of this test shows.
    EXPECT_EQ(a->Priority(), 85);
    a->SetState(kGoalFailed);
    a->SetState(kGoalFailed);
    EXPECT_EQ(parent->events, (std::vector<int>{kGoalFailed}));
    b->state = kGoalBroken;
    c->state = kGoalWaiting;
    d->state = kGoalConsumed;
    // The lookup goes by role alone: a is found although it has already failed.
    EXPECT_EQ(parent->FindChildByRole(0), a);
    // The failed, the broken and the consumed child go and the waiting one stays. Removing three
    // children adds just one more failure event.
    EXPECT_EQ(parent->CleanUp(), 1);
    EXPECT_EQ(parent->events, (std::vector<int>{kGoalFailed, kGoalFailed}));
    ASSERT_EQ(parent->Children().size(), 1u);
    EXPECT_EQ(parent->Children()[0], c);
    delete parent;
    Goal* top = NewGoalOfKind(kKindExplorer);
    EXPECT_EQ(top->Priority(), 0);
    delete top;
}

class ShareOutTest : public ThingPoolTest {
  protected:
    // The goals and nodes go before the base class takes down the pool that holds their things.
    void TearDown() override {
        DeleteTopGoals();
        ClearSituationTrees();
        ThingPoolTest::TearDown();
    }
};

// The three ships are split in the ratio of the priorities, 60 to 30, so the request with the
// higher one does not take them all.
TEST_F(ShareOutTest, FreeUnitsAreSharedByPriority) {
    // Three free ships; requests of priority 60 and 30 take 2 and 1.
    for (int i = 0; i < 3; ++i) {
        Unit* ship = Make<Unit>(kKindUnit, 0, 128 * (10 + i), 128 * 10);
        ship->unitClass = kUnitClassShip;
        ship->movesLeft = 100;
        new AiUnitNode(ship->GetId(), &OwnAiTree());
    }
    RequestQueue& queue = GetRequestQueue();
    ClearRequestQueue();
    auto* high = new AssignUnitsRequest(1, 0, kOrderExploreDiscover);
    high->priority = 60;
    auto* low = new AssignUnitsRequest(1, 0, kOrderExploreDiscover);
    low->priority = 30;
    // Queued with the lower priority first, to show that the queue sorts by priority and not by
    // arrival.
    QueueRequest(low);
    QueueRequest(high);
    ASSERT_EQ(queue.requests.size(), 2u);
    EXPECT_EQ(queue.requests[0], high);
    EXPECT_TRUE(DispatchRequests(queue));
    EXPECT_EQ(high->Children().size(), 2u);
    EXPECT_EQ(low->Children().size(), 1u);
    EXPECT_EQ(queue.free[0], 0);
    // Dispatching takes the requests off the queue but does not delete them; they still hold their
    // units, and the test has to delete them.
    EXPECT_TRUE(queue.requests.empty());
    // A request deleted while queued leaves the queue.
    QueueRequest(low);
    delete low;
    EXPECT_TRUE(queue.requests.empty());
    delete high;
    // With both requests gone, their children have let go of the units and all three ships are
    // free again.
    for (AiNode* n = OwnAiTree().FirstChild(); n != nullptr; n = n->NextSibling())
        EXPECT_TRUE(static_cast<AiUnitNode*>(n)->IsFree());
}

// SweepStep changes both the point and the direction. From (250, 250) in direction 2 it comes back
// by 4 on each axis and goes on in direction 3; near the low edge, at y = 6, direction 3 turns
// into 2 and y stays at 5 or more.
TEST_F(ComputerPlayersTest, SweepFollowsTheDiagonalsInsideTheBox) {
    int32_t point = PackTile(250, 250);
    int32_t direction = 2;
    SweepStep(&point, &direction);
    EXPECT_EQ(PackedTileX(point), 246);
    EXPECT_EQ(PackedTileY(point), 246);
    EXPECT_EQ(direction, 3);
    point = PackTile(100, 6);
    direction = 3;
    SweepStep(&point, &direction);
    EXPECT_EQ(direction, 2);
    EXPECT_GE(PackedTileY(point), 5);
}

TEST_F(ComputerPlayersTest, ForceCountsAreCutToTwentyFour) {
    struct Case {
        int32_t in[4];
        int32_t out[4];
    };
    // The 24 are handed out from front to back: of four tens the first two are kept, the third
    // gets the remaining 4 and the last nothing. A negative count becomes 0 and does not make room
    // for others: 0 + 5 + 5 + 5 stays as it is.
    const Case cases[] = {
        {{3, 3, 2, 0}, {3, 3, 2, 0}},
        {{10, 10, 10, 10}, {10, 10, 4, 0}},
        {{30, 0, 0, 5}, {24, 0, 0, 0}},
        {{-2, 5, 5, 5}, {0, 5, 5, 5}},
    };
    for (const Case& c : cases) {
        int32_t counts[4];
        std::copy(c.in, c.in + 4, counts);
        CapForceCounts(counts);
        EXPECT_EQ(std::vector<int32_t>(counts, counts + 4), std::vector<int32_t>(c.out, c.out + 4));
    }
}

// The record is written field by field, because a goal made in the normal way would not hold 30
// members. The order of the writes must match what the reader of this kind expects.
TEST_F(ComputerPlayersTest, ForceRecordWithTooManyMembersIsBroken) {
    auto* leader = new AiMilitaryNode(900, &OwnAiTree());
    std::vector<uint8_t> bytes(kAIStreamLimit, 0);
    AIStream out(bytes.data(), kAIStreamLimit, 0);
    out.W8(kKindBuildForce);
    out.W32(1);            // role
    out.W32(kGoalActive);  // state
    out.W32(-1);           // priority
    out.W32(-1);           // unit
    out.W32(kOrderCommitted);
    out.W32(-1);  // target
    out.W32(0);   // position
    out.W32(-1);  // home
    for (int k = 0; k < 4; ++k)
        out.W16(10);
    out.W16(30);
    for (int i = 0; i < 30; ++i) {
        // Each id gets a real node, so the references can be resolved and a missing node is not
        // what breaks the record.
        new AiMilitaryNode(1000 + i, leader);
        out.W32(1000 + i);
    }
    out.W16(0);
    AIStream in(bytes.data(), kAIStreamLimit, out.Count());
    Goal* back = ReadGoalTree(in);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->state, kGoalBroken);
    // The bytes were enough, so the broken state does not come from reading past the end either.
    EXPECT_FALSE(in.Overflowed());
    delete back;
}

TEST_F(ComputerPlayersTest, CurvesAndTheRunningAverage) {
    EXPECT_EQ(ScoreCurve(0, SiteCurve::kFlat), 0);
    EXPECT_EQ(ScoreCurve(50, SiteCurve::kFlat), 60);
    EXPECT_EQ(ScoreCurve(100, SiteCurve::kSub1), 70);
    EXPECT_EQ(ScoreCurve(150, SiteCurve::kSub3), 90);
    EXPECT_EQ(ScoreCurve(-5, SiteCurve::kSub3), 0);
    RunningAverage average;
    // All of sub-type 1, no mountains or rivers: 70, 46, then 0 flat.
    int s = average(ScoreCurve(100, SiteCurve::kSub1), 70);
    EXPECT_EQ(s, 70);
    s = average(ScoreCurve(0, SiteCurve::kSub3), s);
    EXPECT_EQ(s, 46);
    // The flat share multiplies the result as a percentage, so a site with no flat land scores 0
    // however good the rest is.
    EXPECT_EQ(ScoreCurve(0, SiteCurve::kFlat) * s / 100, 0);
}

TEST_F(ComputerPlayersTest, NodesFollowTheirClassesAndRings) {
    auto* colony = new AiColonyNode(1, &OwnAiTree());
    auto* leader = new AiMilitaryNode(2, colony);
    EXPECT_EQ(colony->Value(), 0);     // no centre building
    EXPECT_EQ(colony->Strength(), 0);  // its thing is gone
    // A military node without a thing still counts 1, while a colony without one counts 0. The
    // subtree sum below is therefore 0 + 1.
    EXPECT_EQ(leader->Strength(), 1);  // no thing: not known as a leader
    EXPECT_EQ(SubtreeStrength(colony), 1);
    EXPECT_EQ(FindAiNodeById(&OwnAiTree(), 2), leader);
    // The search stays within the tree it is given; the same id is not found from the other root.
    EXPECT_EQ(FindAiNodeById(&OtherAiTree(), 2), nullptr);
    AiNode probe(3, nullptr);
    for (int i = 0; i < kAiRings; ++i)
        probe.rings[i] = AiRing{1, 0};
    // With 1 in the first field of each ring and 0 in the second, the score is the sum of the ring
    // weights, which fall from 11 to 3: 63.
    EXPECT_EQ(ComputeNetScore(&probe), 11 + 10 + 9 + 8 + 7 + 6 + 5 + 4 + 3);
}

}  // namespace
}  // namespace vantor

namespace vantor {
namespace {

class SiteScoreTest : public GameDataThingTest {
  protected:
    // Gives each test the same map, on which each site scores alike until the test changes a tile.
    void SetUp() override {
        GameDataThingTest::SetUp();
        game_ = GetGameData();
        // Flat land of sub-type 1 everywhere, explored by everyone.
        for (int x = 0; x < kMapSide; ++x) {
            for (int y = 0; y < kMapSide; ++y) {
                MapTile* tile = game_->GetTile(x, y);
                *tile = MapTile{};
                // The sub-type is stored from bit 3 upwards, next to the land value. The explored
                // mask 0x7F has seven bits set, one for each player slot.
                tile->terrain = static_cast<uint8_t>(kTerrainLand | 1 << 3);
                tile->explored = 0x7F;
            }
        }
    }
    void TearDown() override {
        ClearSituationTrees();
        GameDataThingTest::TearDown();
    }
    // Makes both the colony and its node in the tree of foreign things. The caller may delete the
    // node to take the colony out of the scoring.
    AiNode* ColonyAt(int x, int y, uint8_t owner) {
        Colony* colony = Make<Colony>(kKindColony, owner, x * kTileUnits, y * kTileUnits);
        return new AiColonyNode(colony->GetId(), &OtherAiTree());
    }
    GameData* game_ = nullptr;
};

// Changes one thing at a time on the uniform map and undoes it before the next check, so that each
// answer has one cause. Negative answers are refusals: -2 for unexplored ground or a foreign
// colony too near, -1 for a building in the way.
TEST_F(SiteScoreTest, BlockAreaAndNeighbours) {
    constexpr int kR = 6;
    // Sub-type 1 all round, all of it flat and buildable: (70 + 70) / 2,
    // then (0 + 2 x 70) / 3, then F(100) = 100 percent of it.
    EXPECT_EQ(SiteScore(2, 100, 100, kR, 0, false, nullptr), 46);
    // Water access asked for and none near: 0.
    EXPECT_EQ(SiteScore(2, 100, 100, kR, 5, false, nullptr), 46);  // no bitmap: access given
    // An empty bitmap says that no tile has water access, whereas a null one switches the check
    // off.
    const uint8_t none[kTileBitmapBytes] = {};
    EXPECT_EQ(SiteScore(2, 100, 100, kR, 5, false, none), 0);
    // A block tile unexplored: -2; a building within the radius: -1.
    game_->GetTile(101, 101)->explored = 0;
    EXPECT_EQ(SiteScore(2, 100, 100, kR, 0, false, nullptr), -2);
    game_->GetTile(101, 101)->explored = 0x7F;
    // Three tiles from the block's edge at x = 101, well inside the radius of 6.
    game_->GetTile(104, 100)->slope |= kTileOccupied;
    EXPECT_EQ(SiteScore(2, 100, 100, kR, 0, false, nullptr), -1);
    game_->GetTile(104, 100)->slope = 0;
    // Another player's colony 2r tiles from a block tile forbids the site,
    // 2r + 1 tiles does not; a native village never does.
    AiNode* near = ColonyAt(100 + 1 + 2 * kR, 100, 1);
    EXPECT_EQ(SiteScore(2, 100, 100, kR, 0, false, nullptr), -2);
    delete near;
    ColonyAt(100 + 2 + 2 * kR, 100, 1);
    ColonyAt(102, 102, kOwnerNatives);
    EXPECT_EQ(SiteScore(2, 100, 100, kR, 0, false, nullptr), 46);
}

}  // namespace
}  // namespace vantor

namespace vantor {
namespace {

class MissionTest : public ThingPoolTest {
  protected:
    void TearDown() override {
        DeleteTopGoals();
        ClearSituationTrees();
        ThingPoolTest::TearDown();
    }
    // A unit on the given tile; with a container it lies inside that thing, which is what the join
    // order checks.
    Unit* UnitAt(int x, int y, int moves, int32_t container = kNoThing) {
        Unit* unit = Make<Unit>(kKindUnit, 0, x * kTileUnits, y * kTileUnits, container);
        unit->unitClass = 3;
        unit->movesLeft = moves;
        return unit;
    }
};

// Joining is done only inside the colony; standing on its tile without being inside is a failure.
// Running out of moves leaves a move order unfinished with answer 0, but ends an exploring one as
// done.
TEST_F(MissionTest, CheckProgressByOrder) {
    Colony* colony = Make<Colony>(kKindColony, 0, 40 * kTileUnits, 40 * kTileUnits);
    auto* colony_node = new AiColonyNode(colony->GetId(), &OwnAiTree());
    struct Case {
        const char* what;
        int32_t order;
        int x, y, moves;
        bool inside;
        int32_t position;  // 0: the target node's tile
        int state;
        int answer;
    };
    const Case cases[] = {
        {"join, already inside", kOrderJoin, 40, 40, 10, true, 0, kGoalDone, 1},
        {"join, on the tile but outside", kOrderJoin, 40, 40, 10, false, 0, kGoalFailed, 1},
        {"join, on the way", kOrderJoin, 30, 30, 10, false, 0, kGoalInProgress, 1},
        {"move to, x 0 takes the node's tile", kOrderMoveTo, 40, 40, 10, false, PackTile(0, 7),
         kGoalDone, 1},
        {"move to, on the way", kOrderMoveTo, 30, 30, 10, false, PackTile(50, 50), kGoalInProgress,
         1},
        {"move to, out of moves", kOrderMoveTo, 30, 30, 0, false, PackTile(50, 50), kGoalOutOfMoves,
         0},
        {"explore, out of moves", kOrderExploreDiscover, 30, 30, 0, false, 0, kGoalDone, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Unit* unit = UnitAt(c.x, c.y, c.moves, c.inside ? colony->GetId() : kNoThing);
        // A unit inside the colony also hangs below the colony's node, as the tree follows the
        // containers.
        auto* node =
            new AiMilitaryNode(unit->GetId(), c.inside ? static_cast<AiNode*>(colony_node)
                                                       : static_cast<AiNode*>(&OwnAiTree()));
        const bool into = c.order == kOrderJoin;
        auto* mission = new MissionGoal(
            1, node, c.order, into || c.position == PackTile(0, 7) ? colony_node : nullptr,
            c.position);
        // Set again after construction, so that CheckProgress sees the case's own position
        // whatever the constructor made of it. PackTile(0, 7) has x = 0, so the target node's tile
        // (40, 40) counts and the unit has arrived.
        if (c.position != 0) mission->targetPos = c.position;
        EXPECT_EQ(node->goal, mission);
        mission->state = kGoalInProgress;
        EXPECT_EQ(mission->CheckProgress(), c.answer);
        EXPECT_EQ(mission->state, c.state);
        // The mission goes before its node: deleting it releases the unit, which the next line
        // checks through the node.
        delete mission;
        EXPECT_TRUE(node->IsFree());
        delete node;
    }
}

}  // namespace
}  // namespace vantor

namespace vantor {
namespace {

// Walks the queued commands and counts those of one kind. An empty buffer has to be caught first,
// because the walk reads a command at the start before it asks for a next one.
int CountQueued(int kind) {
    int n = 0;
    const uint8_t* buffer = GetCommandBuffer();
    if (buffer == nullptr || GetCommandBytesUsed() == 0) return 0;
    for (const uint8_t* c = buffer; c != nullptr; c = NextCommand(c))
        n += GetCommandKind(c) == kind ? 1 : 0;
    return n;
}

class LandmarkNamingTest : public GameDataThingTest {};

TEST_F(LandmarkNamingTest, ALandmarkOfNoKnownTypeIsNotNamed) {
    SetCurrentPlayer(1);
    LandmarkTable* table = GetLandmarkTable();
    ASSERT_NE(table, nullptr);
    // Types 1 to 4 have a name template; these lie just below, just above and far outside that
    // range.
    for (uint8_t type : {uint8_t{0}, uint8_t{5}, uint8_t{200}}) {
        Landmark& record = table->records[table->count];
        record = Landmark{};
        record.type = type;
        record.tileCount = 1;
        const uint32_t before = AnomalyCount;
        // The argument is the old count, the index of the record just filled. The count itself has
        // already risen when the function runs, so the index is within the table.
        AINameLandmark(table->count++);
        EXPECT_GT(AnomalyCount, before);
    }
    // Indexes outside the table must be turned away quietly. The final count covers these two
    // calls and the three above.
    AINameLandmark(-1);
    AINameLandmark(100000);
    EXPECT_EQ(CountQueued(kCommandNameLandmark), 0);
}

}  // namespace
}  // namespace vantor
