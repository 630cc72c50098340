/*
 * Checks how relations between players, and between a player and the mother country, are kept in
 * range, looked up, reset, changed by commands and saved. The helpers build chunks byte by byte,
 * so the readers and writers are compared with bytes they did not produce themselves. Tests add
 * players first, because the number of players decides how many records a chunk holds and which
 * index means the mother country. Relations, positions, message queues, the newspaper and
 * AnomalyCount are state shared outside the tests' own variables, so anomaly checks compare the
 * counter before and after a call. A successful read returns the number of bytes consumed; a
 * refused one returns -1.
 */
#include "rules/diplomacy.hpp"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <vector>

#include "base/bytes.hpp"
#include "base/guard.hpp"
#include "base/random.hpp"
#include "objects/command_handlers.hpp"
#include "objects/command_queue.hpp"
#include "rules/diplomacy_test_support.hpp"
#include "rules/espionage.hpp"
#include "rules/messages.hpp"
#include "rules/players.hpp"

namespace vantor {
namespace {

using Bytes = ChunkBytes;

// Little-endian pieces of a hand-written chunk.
void PutDouble(Bytes& b, double v) {
    // The bit pattern is copied rather than the value converted, so NaN and exact fractions reach
    // the chunk unchanged. The low half goes first, which gives eight little-endian bytes.
    const uint64_t bits = std::bit_cast<uint64_t>(v);
    Put32(b, static_cast<uint32_t>(bits));
    Put32(b, static_cast<uint32_t>(bits >> 32));
}
// A relation record of the version: drift, level, previous, treaty, stamp,
// (two skipped bytes below 12), toll, weight, turns, no proposal, no mission.
void PutRelation(Bytes& b, int version, int level, int previous, uint16_t toll) {
    // The casts keep only the low byte, so a level of -9 is stored as 0xF7 and depends on the
    // reader taking it as signed.
    b.insert(b.end(), {1, static_cast<uint8_t>(level), static_cast<uint8_t>(previous), 0, 0});
    // The filler is deliberately not zero: a reader that failed to skip it would take 0xCDAB as
    // the toll. With it a record is 16 bytes, without it 14.
    if (version < 12) b.insert(b.end(), {0xAB, 0xCD});
    Put16(b, toll);
    // Weight 50 and turns 3 are fixed here, so tests that compare against this record must set the
    // same two values.
    Put16(b, 50);
    Put16(b, 3);
    b.push_back(0);
    Put16(b, 0);
}
// A mother record: relation (version 12) then opinion, status, rate, flag,
// support and the demands.
void PutMother(Bytes& b, int level, uint16_t opinion, std::vector<std::pair<int, int>> demands) {
    // The level also serves as the previous level, and the layout stays that of version 12 even
    // inside an older DIPL chunk, since mother records there have no skipped bytes.
    PutRelation(b, 12, level, level, 0);
    for (const uint16_t v : {opinion, uint16_t{0}, uint16_t{7}, uint16_t{1}, uint16_t{12}})
        Put16(b, v);
    // The count precedes the pairs and each pair takes four bytes, so a mother record is 26 bytes
    // plus four per demand.
    Put16(b, static_cast<uint16_t>(demands.size()));
    for (const auto& [goods, amount] : demands) {
        Put16(b, static_cast<uint16_t>(goods));
        Put16(b, static_cast<uint16_t>(amount));
    }
}
// Writes a position and a velocity for each of the six nations, 96 bytes in all. Positions differ
// and velocities alternate in sign, so a shifted or swapped field shows up; nation 3 gets 30.5 and
// -0.75.
void PutPositions(Bytes& b) {
    for (int k = 0; k < 6; ++k) {
        PutDouble(b, 10.0 * k + 0.5);
        PutDouble(b, k % 2 == 0 ? 1.25 : -0.75);
    }
}

// Adds nothing to the fixture; it only gives these tests their own suite name.
class RelationsTest : public DiplomacyTest {};

TEST_F(RelationsTest, LevelsAreHeldAndFallsIntoHostilityStamped) {
    DiplomaticRelation relation;
    relation.SetLevel(9, 1);
    EXPECT_EQ(relation.level, 8);
    EXPECT_EQ(relation.treaty, 1);
    relation.SetLevel(-5, 0);
    EXPECT_EQ(relation.level, -1);
    // 5 -> 1 -> 0 stamps once; 1 -> 3 -> 2 stamps again; 2 -> -1 clears.
    relation.SetLevel(5, 0);
    // The stamp is taken from the processed turn, so the turn must be set before the level change
    // that is to be stamped.
    game_->SetProcessedTurn(7);
    relation.SetLevel(1, 0);
    EXPECT_EQ(relation.hostileSinceTurn, 7);
    game_->SetProcessedTurn(8);
    // The relation is already hostile, so going from 1 to 0 a turn later must keep 7, the turn on
    // which hostility began.
    relation.SetLevel(0, 0);
    EXPECT_EQ(relation.hostileSinceTurn, 7);
    // Level 3 is the lowest that is not hostile: reaching it clears the stamp, and the later step
    // down to 2 sets a new one.
    relation.SetLevel(3, 0);
    EXPECT_EQ(relation.hostileSinceTurn, 0);
    game_->SetProcessedTurn(300);  // the stamp keeps the low byte
    relation.SetLevel(2, 0);
    // 300 is 0x12C, so the stored stamp is 0x2C, or 44.
    EXPECT_EQ(relation.hostileSinceTurn, 300 & 0xFF);
    // Level -1 is numerically below the hostile levels but means the players have not met, so it
    // must clear the stamp rather than keep it.
    relation.SetLevel(-1, 0);
    EXPECT_EQ(relation.hostileSinceTurn, 0);
}

TEST_F(RelationsTest, PairsMapToTheTableTheMotherCountryOrTheClearedDummy) {
    AddPlayers({0, 1, 2});
    // With three players, indexes 0 to 2 are players and 3, the player count, stands for the
    // mother country of the first argument.
    EXPECT_EQ(&GetRelation(0, 3), static_cast<DiplomaticRelation*>(&GetMotherRelation(0)));
    EXPECT_EQ(&GetRelation(1, 2), &GetRelationEntry(1, 2));
    const uint32_t anomalies = AnomalyCount;
    // A player has no relation with itself, so the pair counts one anomaly and yields the shared
    // dummy at level -1 instead of a table entry.
    DiplomaticRelation& dummy = GetRelation(1, 1);
    EXPECT_EQ(AnomalyCount - anomalies, 1u);
    EXPECT_EQ(dummy.level, -1);
    // What a caller leaves on the dummy is gone at the next invalid call.
    dummy.level = 5;
    dummy.proposal = new RelationProposal;
    dummy.AddSpyMission(new SpyMission);
    // The dummy is cleared on the invalid call itself, so a reference kept from an earlier one
    // sees its contents vanish.
    DiplomaticRelation& again = GetRelation(-1, 0);
    EXPECT_EQ(&again, &dummy);
    EXPECT_EQ(again.level, -1);
    EXPECT_EQ(again.proposal, nullptr);
    EXPECT_EQ(again.spyMissions, nullptr);
    EXPECT_EQ(&GetRelation(0, 7), &dummy);
    // A player counts as having met itself, although that pair has no table entry.
    EXPECT_TRUE(HaveMet(2, 2));
    EXPECT_FALSE(HaveMet(0, 1));
    Meet(0, 1, 4);
    // One Meet call covers both directions, so asking with the arguments swapped must also
    // succeed.
    EXPECT_TRUE(HaveMet(1, 0));
}

TEST_F(RelationsTest, TheDefaultLevelFollowsTheNationsDistance) {
    NationPosition* nations = GetNationPositions();
    // These values and their differences are exact in binary, so the cases at exactly 3 and 80
    // really test the limits and not rounding.
    nations[0].position = 10.0;
    nations[1].position = 12.5;
    nations[2].position = 90.0;
    nations[3].position = 13.0;
    EXPECT_EQ(GetDefaultRelationLevel(0, 1), 8);  // 2.5 apart
    EXPECT_EQ(GetDefaultRelationLevel(0, 2), 0);  // exactly 80
    // The top band ends just below 3: a distance of 2.5 still gives 8, while 13.0 - 10.0 = 3
    // already gives 7.
    EXPECT_EQ(GetDefaultRelationLevel(0, 3), 7);  // exactly 3
    EXPECT_EQ(GetDefaultRelationLevel(2, 3), 1);  // 77 apart
    EXPECT_EQ(GetDefaultRelationLevel(4, 4), 8);
    // The nations beyond the six have no place on the scale.
    EXPECT_EQ(GetDefaultRelationLevel(6, 0), 4);
    EXPECT_EQ(GetDefaultRelationLevel(0, 8), 4);
    // Equal nations are recognised before the check for a place on the scale, so 7 with 7 gives 8
    // and not the neutral 4.
    EXPECT_EQ(GetDefaultRelationLevel(7, 7), 8);
}

TEST_F(RelationsTest, ANewGameDrawsThePositionsAndFreesTheNatives) {
    AddPlayers({0, 5, 7}, {1});
    SeedRandom(GetGameRandom(), 4321);
    ResetDiplomacy();
    // A copy is needed because the second ResetDiplomacy overwrites the table that
    // GetNationPositions points to.
    std::vector<NationPosition> first(GetNationPositions(), GetNationPositions() + 6);
    for (const NationPosition& nation : first) {
        EXPECT_GE(nation.position, 0.0);
        EXPECT_LE(nation.position, 100.0);
        // The sign is free but the size is at least 0.5, so no nation starts without movement.
        EXPECT_GE(std::abs(nation.velocity), 0.5);
        EXPECT_LE(std::abs(nation.velocity), 2.0);
    }
    EXPECT_EQ(GetColonialStatus(1), kStatusIndependent);
    EXPECT_EQ(GetMotherRelation(1).level, 4);
    EXPECT_EQ(GetMotherRelation(1).opinion, 50);
    EXPECT_EQ(GetColonialStatus(0), kStatusDependent);
    EXPECT_EQ(GetMotherRelation(0).level, 8);
    EXPECT_EQ(GetMotherRelation(0).opinion, 90);
    // A computer-run native keeps its drift; the draws repeat from the seed.
    EXPECT_TRUE(GetRelation(1, 0).IsDriftEnabled());
    // Restoring the seed repeats the same sequence of draws, which is why the doubles can be
    // compared for exact equality.
    SeedRandom(GetGameRandom(), 4321);
    ResetDiplomacy();
    for (int k = 0; k < 6; ++k) {
        EXPECT_EQ(GetNationPositions()[k].position, first[k].position);
        EXPECT_EQ(GetNationPositions()[k].velocity, first[k].velocity);
    }
}

TEST_F(RelationsTest, LevelNamesByFamily) {
    texts_ = {{"DPL0", "not met"},
              {"DPL9", "kin"},
              {"DPLx", "odd"},
              {"DPM9", "devoted"},
              {"DPM1", "revolt"}};
    ReloadTexts();
    AddPlayers({0, 1});
    // The digit in the text key is the level plus one, so -1 uses DPL0 and 8 uses DPL9. Levels
    // outside -1 to 8 use DPLx.
    EXPECT_EQ(GetRelationLevelName(-1), "not met");
    EXPECT_EQ(GetRelationLevelName(8), "kin");
    EXPECT_EQ(GetRelationLevelName(9), "odd");
    // Index 2 equals the player count here, so it selects the mother country's DPM texts; index 1
    // is a player and uses DPL.
    EXPECT_EQ(GetRelationLevelNameFor(2, 8), "devoted");
    EXPECT_EQ(GetRelationLevelNameFor(1, 8), "kin");
    // The DPM family has no fallback of its own in these texts; an invalid level takes the shared
    // DPLx.
    EXPECT_EQ(GetRelationLevelNameFor(2, -2), "odd");
    GetMotherRelation(0).level = 0;
    EXPECT_EQ(GetMotherRelation(0).LevelName(), "revolt");
}

// Commands 20, 26 and 28 act for players of the game only, alike on every
// machine; 28 only in mode 1.
TEST_F(RelationsTest, TheFlagAndTollCommandsSkipPlayersOutsideTheGame) {
    AddPlayers({0, 1});
    CommandBuilder drift(kCommandDriftFlag, 0);
    drift.U8(kDriftFlagOther, 1).U8(kDriftFlagValue, 0);
    // Mode 2 is enough for the drift flag, unlike the toll command further down.
    ApplyDriftFlagCommand(2, drift.data());
    EXPECT_FALSE(GetRelation(0, 1).IsDriftEnabled());
    struct Case {
        int kind, issuer, other;
    };
    // The cases cover an absent target, an absent issuer and a player paired with itself. With two
    // players, any index from 2 upwards is outside the game.
    for (const Case c : {Case{kCommandDriftFlag, 0, 2}, Case{kCommandDriftFlag, 3, 0},
                         Case{kCommandDriftFlag, 1, 1}, Case{kCommandTollPercent, 0, 5},
                         Case{kCommandTollPercent, 6, 1}, Case{kCommandMotherFlag, 4, 0}}) {
        SCOPED_TRACE(c.kind * 100 + c.issuer * 10 + c.other);
        CommandBuilder command(c.kind, c.issuer);
        command.U8(4, static_cast<uint8_t>(c.other)).U8(5, 7).U8(8, 0);
        // The snapshot is taken anew for each case, so each command must add exactly one anomaly
        // by itself.
        const uint32_t anomalies = AnomalyCount;
        DispatchCommand(1, command.data());
        EXPECT_EQ(AnomalyCount - anomalies, 1u);
    }
    CommandBuilder toll(kCommandTollPercent, 1);
    toll.U8(kTollOther, 0).U16(kTollPercentOffset, 35);
    ApplyTollPercentCommand(2, toll.data());
    // The toll is still 0 after mode 2, and the same bytes take effect in mode 1, so the mode
    // alone makes the difference.
    EXPECT_EQ(GetTollPercent(1, 0), 0);
    ApplyTollPercentCommand(1, toll.data());
    EXPECT_EQ(GetTollPercent(1, 0), 35);
    CommandBuilder flag(kCommandMotherFlag, 1);
    flag.U8(kMotherFlagValue, 0);
    ApplyMotherFlagCommand(2, flag.data());
    // A new mother record carries 1 in this flag, so reading 0 proves that the command wrote it.
    EXPECT_EQ(GetMotherFlag(1), 0);
}

// The saved forms, written for two players, byte for byte.
TEST_F(RelationsTest, TheChunksHaveTheirGoldenBytes) {
    AddPlayers({0, 1});
    Meet(0, 1, 6);
    GetRelation(0, 1).previousLevel = 5;
    GetRelation(0, 1).treaty = 1;
    // The two bytes differ so that their order is visible: 0x0102 must be saved as 02 01.
    GetRelation(0, 1).tollPercent = 0x0102;
    GetRelation(0, 1).driftWeight = 90;
    GetRelation(0, 1).turnsWithoutProposal = 4;
    RelationProposal* proposal = new RelationProposal;
    proposal->ResetFrom(0);
    proposal->SetTarget(1);
    proposal->SetLevel(7);
    GetRelation(0, 1).SetProposal(proposal);
    auto* mission = new SpyMission;
    mission->targetPlayer = 1;
    mission->colonyId = 0x01020304;
    mission->SetCost(1600);
    mission->kind = 1;
    mission->targetCode = 9;
    mission->owner = 0;
    mission->state = 1;
    GetRelation(0, 1).AddSpyMission(mission);
    // Records run by first player, then second, and leave out a player's pair with itself, so two
    // players give two records. Multi-byte values are little-endian: the colony 0x01020304 becomes
    // 4, 3, 2, 1 and the cost 1600, or 0x640, becomes 0x40, 0x06, 0, 0.
    const Bytes relations = {
        12, 0,                                                        // version
        1,  6, 5, 1, 0, 0x02, 0x01, 90, 0, 4,   0,                    // [0][1]
        1,  0, 1, 7, 0, 0,    0,    0,  0, 0,   0, 0, 0, 0, 0, 0, 1,  // its proposal
        1,  0,                                                        // one mission
        1,  4, 3, 2, 1, 0x40, 0x06, 0,  0, 255, 1, 9, 0, 1,           // 1,600 Gold
        1,  6, 6, 0, 0, 0,    0,    0,  0, 0,   0, 0, 0, 0,           // [1][0]
    };
    GetRelation(1, 0).previousLevel = 6;
    EXPECT_EQ(WriteChunk(WriteRelations), relations);

    for (int k = 0; k < 6; ++k) {
        GetNationPositions()[k].position = 10.0 * k + 0.5;
        GetNationPositions()[k].velocity = k % 2 == 0 ? 1.25 : -0.75;
    }
    // The weight, turns, rate and support set below match the constants in PutRelation and
    // PutMother; changing either side alone breaks the comparison.
    MotherCountryRelation& mother = GetMotherRelation(1);
    mother.level = 3;
    mother.previousLevel = 3;
    mother.driftWeight = 50;
    mother.turnsWithoutProposal = 3;
    mother.opinion = 44;
    mother.demandRate = 7;
    mother.independenceSupport = 12;
    mother.AppendDemand(0, 30);
    // A second demand for the same goods is kept as its own entry, not added to the first, so the
    // chunk holds 30 and then 5.
    mother.AppendDemand(0, 5);
    Bytes moth;
    PutPositions(moth);
    // Player 0's record is still the initial one.
    moth.insert(moth.end(), {1, 8, 8, 0, 0, 0, 0, 90, 0, 0, 0, 0, 0, 0});
    // These are opinion 90, status 0, rate 5, flag 1, support 0 and a demand count of zero.
    for (const uint16_t v :
         {uint16_t{90}, uint16_t{0}, uint16_t{5}, uint16_t{1}, uint16_t{0}, uint16_t{0}})
        Put16(moth, v);
    PutMother(moth, 3, 44, {{0, 30}, {0, 5}});
    EXPECT_EQ(WriteChunk(WriteMotherRelations), moth);
}

TEST_F(RelationsTest, ChunksReadBackToTheSameBytes) {
    AddPlayers({0, 1, 6});
    SeedRandom(GetGameRandom(), 99);
    ResetDiplomacy();
    Meet(0, 2, 3);
    GetRelation(2, 0).tollPercent = 15;
    GetRelation(0, 2).SetProposal(new RelationProposal);
    GetRelation(1, 2).AddSpyMission(new SpyMission);
    GetMotherRelation(2).AppendDemand(0, 77);
    GetMotherRelation(2).colonialStatus = kStatusCommonwealth;
    const Bytes relations = WriteChunk(WriteRelations);
    const Bytes moth = WriteChunk(WriteMotherRelations);
    // Clearing first ensures that the values found afterwards come from the chunks and not from
    // what was left in memory.
    ClearDiplomacy();
    EXPECT_EQ(ReadChunk(ReadRelations, relations), static_cast<int>(relations.size()));
    EXPECT_EQ(ReadChunk(ReadMotherRelations, moth), static_cast<int>(moth.size()));
    // Writing again compares whole records, including the proposal and the mission, without naming
    // their fields one by one.
    EXPECT_EQ(WriteChunk(WriteRelations), relations);
    EXPECT_EQ(WriteChunk(WriteMotherRelations), moth);
    EXPECT_EQ(GetMotherRelation(2).GetDemand(0)->amount, 77);
    EXPECT_EQ(GetColonialStatus(2), kStatusCommonwealth);
}

// An older saved game's DIPL chunk of version 11: relation records two bytes
// longer, then the MOTH payload, then the MESS payload.
TEST_F(RelationsTest, ALegacyChunkOfVersionElevenReads) {
    AddPlayers({0, 1});
    Bytes dipl;
    Put16(dipl, 11);
    PutRelation(dipl, 11, 5, 4, 20);
    PutRelation(dipl, 11, 5, 5, 0);
    PutPositions(dipl);
    PutMother(dipl, 7, 60, {{0, 25}});
    PutMother(dipl, 2, 10, {});
    Put16(dipl, 6);     // MESS version
    Put16(dipl, 1);     // player 0: one message
    Put32(dipl, 3004);  // kind
    Put16(dipl, 2);     // two integers
    Put32(dipl, 25);
    Put32(dipl, 0);
    Put16(dipl, 0);  // no texts
    Put16(dipl, 0);  // player 1: none
    Put16(dipl, 0);  // the news: none
    for (int i = 0; i < 5; ++i)
        Put32(dipl, 0xFFFFFFFFu);
    Put16(dipl, 777);  // seed
    Put16(dipl, 2);    // headline
    for (int i = 0; i < 20; ++i)
        Put32(dipl, i % 2 == 0 ? 0xFFFFFFFFu : 0);
    // Consuming the full size shows that the relations, mother records and messages each ended
    // where the next part began.
    EXPECT_EQ(ReadChunk(ReadLegacyDiplomacy, dipl), static_cast<int>(dipl.size()));
    EXPECT_EQ(GetRelation(0, 1).level, 5);
    EXPECT_EQ(GetRelation(0, 1).previousLevel, 4);
    EXPECT_EQ(GetRelation(0, 1).tollPercent, 20);  // the skipped bytes change nothing
    EXPECT_EQ(GetRelation(0, 1).driftWeight, 50);
    EXPECT_EQ(GetMotherRelation(0).level, 7);
    EXPECT_EQ(GetMotherRelation(0).opinion, 60);
    EXPECT_EQ(GetMotherRelation(0).GetDemand(0)->amount, 25);
    EXPECT_EQ(GetMotherRelation(1).demandRate, 7);
    EXPECT_DOUBLE_EQ(GetNationPositions()[3].position, 30.5);
    EXPECT_EQ(Queue(0), (std::vector<std::pair<int32_t, std::vector<int32_t>>>{{3004, {25, 0}}}));
    EXPECT_EQ(GetNewspaper().seed, 777);
    EXPECT_EQ(GetNewspaper().headline, 2);
}

// Version 3 carries no messages: the queues stay empty.
TEST_F(RelationsTest, ALegacyChunkOfVersionThreeCarriesNoMessages) {
    AddPlayers({0, 1});
    // A message is queued beforehand so that the empty queue checked at the end proves that the
    // read cleared it.
    MessageQueue::Post(GetMessageQueue(0), 3015);
    Bytes dipl;
    Put16(dipl, 3);
    PutRelation(dipl, 3, 2, 2, 0);
    // The toll follows directly after the skipped bytes, and this is the second record, so 9
    // arrives only if both records were measured correctly.
    PutRelation(dipl, 3, 2, 2, 9);
    PutPositions(dipl);
    PutMother(dipl, 8, 90, {});
    PutMother(dipl, 8, 90, {});
    EXPECT_EQ(ReadChunk(ReadLegacyDiplomacy, dipl), static_cast<int>(dipl.size()));
    EXPECT_EQ(GetRelation(1, 0).tollPercent, 9);
    EXPECT_EQ(GetRelation(1, 0).level, 2);
    EXPECT_EQ(GetMessageQueue(0)->head, nullptr);
    EXPECT_EQ(GetNewspaper().seed, kNewspaperResetSeed);
}

TEST_F(RelationsTest, DamagedChunksAreRefusedOrHeldToRange) {
    AddPlayers({0, 1});
    // An unknown version refuses the section.
    for (const uint16_t version : {0, 13, 500}) {
        Bytes chunk;
        Put16(chunk, version);
        PutRelation(chunk, 12, 3, 3, 0);
        PutRelation(chunk, 12, 3, 3, 0);
        EXPECT_EQ(ReadChunk(ReadRelations, chunk), -1) << version;
    }
    // Counts beyond the bytes left refuse it.
    Bytes missions;
    Put16(missions, 12);
    // Written by hand because PutRelation would end with a mission count of zero. These 12 bytes
    // stop just before the count, which then claims 9000 missions with no bytes behind it.
    missions.insert(missions.end(), {1, 3, 3, 0, 0, 0, 0, 0, 0, 0, 0, 0});
    Put16(missions, 9000);
    EXPECT_EQ(ReadChunk(ReadRelations, missions), -1);
    Bytes demands;
    PutPositions(demands);
    PutMother(demands, 8, 90, {});
    // The last two bytes are the demand count, which is replaced by one that would need 160000
    // more bytes.
    demands.resize(demands.size() - 2);
    Put16(demands, 40000);
    EXPECT_EQ(ReadChunk(ReadMotherRelations, demands), -1);
    Bytes cut;
    Put16(cut, 12);
    // Two players need two records, so the data runs out after this one.
    PutRelation(cut, 12, 3, 3, 0);
    EXPECT_EQ(ReadChunk(ReadRelations, cut), -1);
    // Levels, opinions, statuses and positions out of range are held.
    Bytes wild;
    Put16(wild, 12);
    PutRelation(wild, 12, 40, -9, 0);
    PutRelation(wild, 12, 3, 3, 0);
    uint32_t anomalies = AnomalyCount;
    EXPECT_EQ(ReadChunk(ReadRelations, wild), static_cast<int>(wild.size()));
    // Both the level and the previous level were out of range, and each correction counts
    // separately: 40 becomes 8 and -9 becomes -1.
    EXPECT_EQ(AnomalyCount - anomalies, 2u);
    EXPECT_EQ(GetRelation(0, 1).level, 8);
    EXPECT_EQ(GetRelation(0, 1).previousLevel, -1);
    Bytes moth;
    for (int k = 0; k < 6; ++k) {
        // NaN compares false with both limits, so a plain range comparison would let it through;
        // it has to be caught separately and becomes 0.0.
        PutDouble(moth, k == 0 ? std::nan("") : 150.0);
        PutDouble(moth, k == 1 ? -9.0 : 1.0);
    }
    PutRelation(moth, 12, 8, 8, 0);
    // In record order these are opinion 200, status 9, rate 5, flag 1, support 0, then one demand
    // for goods 7 with amount 3. Only opinion, status and goods are out of range.
    for (const uint16_t v : {uint16_t{200}, uint16_t{9}, uint16_t{5}, uint16_t{1}, uint16_t{0},
                             uint16_t{1}, uint16_t{7}, uint16_t{3}})
        Put16(moth, v);
    PutMother(moth, 8, 90, {});
    anomalies = AnomalyCount;
    EXPECT_EQ(ReadChunk(ReadMotherRelations, moth), static_cast<int>(moth.size()));
    EXPECT_EQ(AnomalyCount - anomalies, 10u);  // 6 positions, a velocity, opinion, status, goods
    EXPECT_EQ(GetNationPositions()[0].position, 0.0);
    EXPECT_EQ(GetNationPositions()[2].position, 100.0);
    EXPECT_EQ(GetNationPositions()[1].velocity, -2.0);
    EXPECT_EQ(GetMotherOpinion(0), 90);
    EXPECT_EQ(GetColonialStatus(0), kStatusCommonwealth);
    EXPECT_EQ(GetMotherRelation(0).GetDemand(0)->goods, 4);
    // Correcting the goods from 7 to 4 keeps the demand and leaves its amount alone.
    EXPECT_EQ(GetMotherRelation(0).GetDemand(0)->amount, 3);
}

}  // namespace
}  // namespace vantor
