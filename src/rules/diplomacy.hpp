// The diplomatic relations. Every player (at most seven) stands in a
// relation to every other player and to its own mother country: a level
// from -1 (not met) to 8 with its flags, a pending proposal and the spy
// missions it runs. The mother-country relation adds the mother country's
// opinion of the player, its open demands for gold, the player's colonial
// status and the popular support for independence. The six nations 0..5
// have a position each on a scale 0..100 that drifts every turn; the
// distance between two nations gives the level toward which the relation
// of their players drifts.
//
// All of it is game state: every machine holds the same records and
// changes them only through game commands 19, 20, 22, 25, 26 and 28 and the
// end-of-turn update (rules/diplomacy_turn.hpp), so that all copies stay
// identical. Saved forms: chunks DIPn, MOTH and the older DIPL, raw
// little-endian.
//
// Wherever a relation partner is expected, the index equal to the player
// count stands for the player's own mother country.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "base/list.hpp"

namespace vantor {

class ByteReader;
class ByteWriter;
struct SpyMission;

constexpr int kLevelNotMet = -1;
constexpr int kHighestLevel = 8;
constexpr int kIndependentLevel = 4;
constexpr int kCommonwealthLevel = 6;
constexpr int kDiplomacyNations = 6;  // the nations with a position: 0..5
constexpr uint16_t kRelationsVersion = 12;

// Colonial status toward the mother country.
constexpr int kStatusDependent = 0;
constexpr int kStatusIndependent = 1;
constexpr int kStatusCommonwealth = 2;

// --- proposals ---

// A proposal of a relation level: 16 bytes, carried whole by command 19 and
// stored whole in saved games, so its layout is fixed.
constexpr size_t kProposalSize = 16;
constexpr size_t kProposalProposer = 0;
constexpr size_t kProposalReceiver = 1;
constexpr size_t kProposalLevel = 2;
constexpr size_t kProposalAnswer = 13;
constexpr size_t kProposalPreviousAnswer = 14;
constexpr size_t kProposalPhase = 15;

// Answers.
constexpr int kAnswerNone = 0;
constexpr int kAnswerAccepted = 1;
// Phases.
constexpr int kPhaseWaiting = 0;
constexpr int kPhaseNew = 1;
constexpr int kPhaseClosing = 2;

struct RelationProposal {
    uint8_t bytes[kProposalSize] = {};

    RelationProposal() { Reset(); }
    // Proposer, receiver and level 255, bytes 3..14 zero, phase 1.
    void Reset();
    void ResetFrom(int player);
    void SetTarget(int player);

    int GetProposer() const { return bytes[kProposalProposer]; }
    int GetReceiver() const { return bytes[kProposalReceiver]; }
    // The proposed level held to 0..8.
    int GetLevel() const;
    void SetLevel(int level) { bytes[kProposalLevel] = static_cast<uint8_t>(level); }
    int GetAnswer() const { return bytes[kProposalAnswer]; }
    void SetAnswer(int answer) { bytes[kProposalAnswer] = static_cast<uint8_t>(answer); }
    int GetPreviousAnswer() const { return bytes[kProposalPreviousAnswer]; }
    int GetPhase() const { return bytes[kProposalPhase]; }
    void SetPhase(int phase) { bytes[kProposalPhase] = static_cast<uint8_t>(phase); }

    // The turn step's phase change: previous answer := answer; phase 1 -> 0;
    // phase 2 with answer 4 -> 0; phase 0 with an answer other than 0 and
    // 1 -> 2.
    void AdvancePhase();
    // The level drop of an attack at the current level: 0 from 1, 1 from 2,
    // else 2; the item fields 0, answer 1, phase 1.
    void MakeHostile(int current_level);
};

// Copies the 16 bytes.
void CopyRelationProposal(const RelationProposal& source, RelationProposal* destination);

// --- relations ---

// A node of a mother country's chain of demands, oldest first.
struct MotherDemand : Link {
    uint16_t goods = 0;   // the commodity (the rules ask for gold only)
    uint16_t amount = 0;  // still owed; 0 is removed at the next turn update
    MotherDemand* Next() const { return static_cast<MotherDemand*>(next); }
};

class DiplomaticRelation {
  public:
    DiplomaticRelation() = default;
    virtual ~DiplomaticRelation();
    DiplomaticRelation(const DiplomaticRelation&) = delete;
    DiplomaticRelation& operator=(const DiplomaticRelation&) = delete;

    // Slot 0: the text of the current level ("DPL0" + level + 1).
    virtual std::string LevelName() const;

    uint8_t driftEnabled = 1;
    int8_t level = kLevelNotMet;
    int8_t previousLevel = kLevelNotMet;
    uint8_t treaty = 0;
    uint8_t hostileSinceTurn = 0;
    uint16_t tollPercent = 0;
    RelationProposal* proposal = nullptr;  // owned
    SpyMission* spyMissions = nullptr;     // owned chain
    uint16_t driftWeight = 0;
    uint16_t turnsWithoutProposal = 0;

    int GetLevel() const { return level; }
    int GetPreviousLevel() const { return previousLevel; }
    uint16_t GetTollPercent() const { return tollPercent; }
    uint16_t GetDriftWeight() const { return driftWeight; }
    RelationProposal* GetProposal() const { return proposal; }
    SpyMission* GetSpyMissions() const { return spyMissions; }
    bool IsDriftEnabled() const { return driftEnabled != 0; }
    bool HasTreatyLevel() const { return treaty != 0; }
    void SetDriftEnabled(int flag) { driftEnabled = static_cast<uint8_t>(flag); }
    void SetDriftWeight(uint16_t weight) { driftWeight = weight; }

    // The level held to -1..8 and the treaty flag (stored whatever the
    // level); a fall from above 2 into 0..2 stamps the processed turn, a
    // level above 2 or -1 clears the stamp.
    void SetLevel(int new_level, int treaty_flag);
    // The turn's start: previous level := level; turns without a proposal
    // counted.
    void BeginTurn();
    // Deletes the proposal (if any); turns without a proposal := 0.
    void DropProposal();
    // Stores the pointer (the caller deleted what it replaces).
    void SetProposal(RelationProposal* p) { proposal = p; }
    // The proposal, or null after deleting a finished one (phase 0 with
    // answer 1, phase 2 with an answer other than 4).
    RelationProposal* GetLiveProposal();
    void AddSpyMission(SpyMission* mission);
    void RemoveSpyMission(SpyMission* mission);

    // The new-game values, without freeing anything; Clear frees the
    // proposal and the missions first.
    void Reset();
    void Clear();

    // The saved record of the version (the two skipped bytes below version
    // 12). Read clears the record first and gives false when the bytes run
    // out or a count runs past them; levels out of range are held (counted).
    bool Read(ByteReader& in, int version);
    void Write(ByteWriter& out) const;
};

class MotherCountryRelation : public DiplomaticRelation {
  public:
    MotherCountryRelation();
    ~MotherCountryRelation() override;

    // "DPM0" + level + 1.
    std::string LevelName() const override;

    uint16_t opinion = 90;
    MotherDemand* demands = nullptr;  // owned chain
    uint16_t demandRate = 5;
    uint16_t motherFlag = 1;
    uint16_t colonialStatus = kStatusDependent;
    uint16_t independenceSupport = 0;

    // The initial values: the relation cleared, opinion 90, no demands,
    // rate 5, flag 1, Dependent, support 0, level and previous level 8,
    // drift weight 90.
    void ClearMother();
    void FreeDemands();
    int CountDemands() const;
    MotherDemand* GetDemand(int index) const;
    void AppendDemand(int goods, int amount);

    // The relation record (version 12), the five fields and the demands.
    bool ReadMother(ByteReader& in);
    void WriteMother(ByteWriter& out) const;
};

struct NationPosition {
    double position = 0;
    double velocity = 0;
};

// --- accessors ---

// The number of players (at most 7).
int DiplomacyPlayerCount();
// A player 0 .. count - 1 that has its entry in the player table.
bool IsPlayerInGame(int player);

// a's relation toward b: b equal to the player count gives a's mother-country
// relation. Any other invalid pair counts an anomaly and gives the freshly
// cleared dummy, so callers never get null.
DiplomaticRelation& GetRelation(int a, int b);
// The table entry [a][b] of players 0..6 (no mother-country index), for the
// rules that read another pair's toll; the dummy for an invalid pair.
DiplomaticRelation& GetRelationEntry(int a, int b);
bool HaveMet(int a, int b);
MotherCountryRelation& GetMotherRelation(int player);
uint16_t GetMotherOpinion(int player);
MotherDemand* GetMotherDemands(int player);
int GetMotherFlag(int player);
void SetMotherFlag(int player, int value);
// 0 Dependent, 1 Independent, 2 Commonwealth (0 for a player outside 0..6).
int GetColonialStatus(int player);
bool IsIndependent(int player);
// Dependent, level toward the mother country at most 2, support above 60.
bool CanDeclareIndependence(int player);
// The player whose record this is, or -1 (counted).
int GetMotherRelationOwner(const DiplomaticRelation& record);

// Shorthands: the level of a's relation toward b (-1 when they have not
// met or the pair is invalid), of a player's relation toward its mother
// country, and the toll a charges b (0 outside the players).
int GetRelationLevel(int a, int b);
int GetMotherRelationLevel(int player);
int32_t GetTollPercent(int owner, int player);
// For tests: the toll of the table entry [owner][player]; every toll 0.
void SetTollPercent(int owner, int player, int32_t percent);
void ResetTollPercents();

// "DPL0" + level + 1 ("DPLx" outside -1..8); the "DPM" family toward the
// mother country.
std::string GetRelationLevelName(int level);
std::string GetRelationLevelNameFor(int partner, int level);

// The nation positions (six entries).
NationPosition* GetNationPositions();
// 0..8 from the distance of two nations' positions; 8 for equal nations;
// 4 toward a nation without a position (6 and above).
int GetDefaultRelationLevel(int nation_a, int nation_b);
// The stocks of all the player's colonies per commodity.
void SumColonyGoods(int player, int64_t counts[5]);

// The new game: every relation cleared, the mother-country records to their
// initial values, the nations' positions and velocities drawn from the
// game's generator, the native nation's players independent.
void ResetDiplomacy();
// Every record cleared and every position 0, drawing nothing.
void ClearDiplomacy();

// --- saved forms ---

int WriteRelations(ByteWriter& out);
int ReadRelations(ByteReader& in);
int ReadLegacyDiplomacy(ByteReader& in);
int WriteMotherRelations(ByteWriter& out);
int ReadMotherRelations(ByteReader& in);

// Commands 20, 26, 28 (and 19, 25 in rules/proposals.hpp, 22 in
// rules/espionage.hpp) are declared in objects/command_handlers.hpp.
constexpr size_t kDriftFlagOther = 4;
constexpr size_t kDriftFlagValue = 5;
constexpr size_t kMotherFlagValue = 8;
constexpr size_t kTollOther = 4;
constexpr size_t kTollPercentOffset = 5;

}  // namespace vantor
