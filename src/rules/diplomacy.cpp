/*
 * Holds the diplomatic state of the game: what each player thinks of each other player, each
 * player's standing with the mother country, and the nations' positions that default levels are
 * drawn from. The state lives in file-wide tables, and other code gets references into them, so a
 * reset or load changes what those references show. A relation owns its proposal and spy missions,
 * and a mother-country relation also owns its demands. Loading replaces records in the order
 * saving wrote them. Unusable indexes and out-of-range saved values are counted as anomalies in
 * many places and met with a stand-by record or the nearest valid value.
 */
#include "rules/diplomacy.hpp"

#include <algorithm>
#include <bit>
#include <cmath>

#include "base/bytes.hpp"
#include "base/guard.hpp"
#include "base/random.hpp"
#include "base/string_table.hpp"
#include "objects/command_handlers.hpp"
#include "objects/command_queue.hpp"
#include "objects/game_data.hpp"
#include "objects/thing.hpp"
#include "objects/thing_pool.hpp"
#include "rules/diplomacy_turn.hpp"
#include "rules/espionage.hpp"
#include "rules/game_text.hpp"
#include "rules/messages.hpp"
#include "rules/players.hpp"

namespace vantor {
namespace {

constexpr int kSlots = kPlayerSlots;
constexpr uint16_t kFirstRelationsVersion = 1;
constexpr uint16_t kLegacyVersionWithMessages = 4;
constexpr int kHighestOpinion = 90;
constexpr int kNativeNation = 5;
// Thresholds of the default level: the first c with distance >= threshold.
constexpr double kLevelThresholds[kHighestLevel + 1] = {80, 63, 48, 35, 24, 15, 8, 3, -10};
constexpr size_t kDemandRecordSize = 4;

// Relations are directed: g_table[a][b] is a's record towards b, and g_table[b][a] is a separate
// one. The diagonal is not used by the accessors or the saved form.
DiplomaticRelation g_table[kSlots][kSlots];
// Given out by reference when the indexes are unusable, and cleared each time, so nothing written
// to it by one caller reaches the next.
DiplomaticRelation g_dummy;
MotherCountryRelation g_mothers[kSlots];
MotherCountryRelation g_mother_dummy;
NationPosition g_positions[kDiplomacyNations];

bool IsSlot(int value) {
    return value >= 0 && value < kSlots;
}

// Only the low 8 bits are kept to fit the relation's one-byte field, so turn 300 is recorded as
// 44.
int ProcessedTurnByte() {
    GameData* game = GetGameData();
    return game != nullptr ? game->GetProcessedTurn() & 0xFF : 0;
}

// Brings a level from a saved game into the valid range and counts the correction, so one bad byte
// does not stop the loading.
int8_t HeldLevel(int8_t value) {
    if (value >= kLevelNotMet && value <= kHighestLevel) return value;
    CountAnomaly();
    return value < kLevelNotMet ? static_cast<int8_t>(kLevelNotMet)
                                : static_cast<int8_t>(kHighestLevel);
}

uint16_t HeldField(uint16_t value, uint16_t highest) {
    if (value <= highest) return value;
    CountAnomaly();
    return highest;
}

// Maps a draw linearly onto the range: 0 gives low, and 16384 of 32767 lies about halfway. It
// draws from the game's generator, so an added or dropped call shifts later random results.
double RandomInRange(double low, double high) {
    const double r = static_cast<double>(RandomRange(GetGameRandom(), 32767));
    return low + r * (high - low) / 32767.0;
}

// Writes the bit pattern with the lower half first, independent of the machine's byte order for
// doubles. ReadDouble must take the halves in the same order.
void WriteDouble(ByteWriter& out, double value) {
    const uint64_t bits = std::bit_cast<uint64_t>(value);
    out.U32(static_cast<uint32_t>(bits));
    out.U32(static_cast<uint32_t>(bits >> 32));
}

double ReadDouble(ByteReader& in) {
    // The halves are read in two statements because the evaluation order of two reads within one
    // expression would not be fixed.
    const uint64_t low = in.U32();
    const uint64_t high = in.U32();
    return std::bit_cast<double>(low | (high << 32));
}

// A position read from a file: finite, on the scale; a velocity: finite,
// at most 2.0 either way.
double HeldPosition(double value) {
    if (std::isfinite(value) && value >= 0.0 && value <= 100.0) return value;
    CountAnomaly();
    return std::isfinite(value) ? std::clamp(value, 0.0, 100.0) : 0.0;
}

double HeldVelocity(double value) {
    if (std::isfinite(value) && value >= -2.0 && value <= 2.0) return value;
    CountAnomaly();
    // An unusable velocity becomes 1.0 rather than 0, so the nation's velocity does not come out
    // as zero.
    return std::isfinite(value) ? std::clamp(value, -2.0, 2.0) : 1.0;
}

// Clears whole arrays, not only the slots in play, so nothing of an earlier game with more players
// is left. Positions are not touched here; the callers deal with them.
void ClearTable() {
    for (auto& row : g_table) {
        for (DiplomaticRelation& relation : row)
            relation.Clear();
    }
    g_dummy.Clear();
    for (MotherCountryRelation& mother : g_mothers)
        mother.ClearMother();
    g_mother_dummy.ClearMother();
}

// The relations of every ordered pair of players in the version's form.
bool ReadRelationRecords(ByteReader& in, int version) {
    const int count = DiplomacyPlayerCount();
    for (int i = 0; i < count; ++i) {
        for (int j = 0; j < count; ++j) {
            if (i != j && !g_table[i][j].Read(in, version)) return false;
        }
    }
    return true;
}

bool ReadMotherPayload(ByteReader& in) {
    for (NationPosition& nation : g_positions) {
        nation.position = HeldPosition(ReadDouble(in));
        nation.velocity = HeldVelocity(ReadDouble(in));
    }
    // One test after the loop covers all the reads above. By then the positions have been
    // overwritten, so a failed load does not keep the old ones.
    if (!in.ok()) return false;
    const int count = DiplomacyPlayerCount();
    for (int p = 0; p < count; ++p) {
        if (!g_mothers[p].ReadMother(in)) return false;
    }
    return true;
}

bool KnownVersion(uint16_t version) {
    return version >= kFirstRelationsVersion && version <= kRelationsVersion;
}

}  // namespace

// --- proposals ---

void RelationProposal::Reset() {
    // The value 255 in proposer and receiver marks them as not yet set, since 0 is a valid player.
    // In the level byte it reads as -1, which GetLevel clamps to 0.
    std::fill(bytes, bytes + kProposalSize, 0);
    bytes[kProposalProposer] = 255;
    bytes[kProposalReceiver] = 255;
    bytes[kProposalLevel] = 255;
    bytes[kProposalPhase] = kPhaseNew;
}

void RelationProposal::ResetFrom(int player) {
    Reset();
    bytes[kProposalProposer] = static_cast<uint8_t>(player);
}

void RelationProposal::SetTarget(int player) {
    bytes[kProposalReceiver] = static_cast<uint8_t>(player);
}

int RelationProposal::GetLevel() const {
    const int value = static_cast<int8_t>(bytes[kProposalLevel]);
    return std::clamp(value, 0, kHighestLevel);
}

// Moves the proposal one step on. A new one starts waiting, a waiting one with an answer other
// than none or accepted goes to closing, and a closing one with answer 4 goes back to waiting. An
// accepted one stays in waiting, where GetLiveProposal takes it as finished.
void RelationProposal::AdvancePhase() {
    const int answer = GetAnswer();
    bytes[kProposalPreviousAnswer] = static_cast<uint8_t>(answer);
    const int phase = GetPhase();
    if (phase == kPhaseNew) {
        SetPhase(kPhaseWaiting);
    } else if (phase == kPhaseClosing && answer == 4) {
        SetPhase(kPhaseWaiting);
    } else if (phase == kPhaseWaiting && answer != kAnswerNone && answer != kAnswerAccepted) {
        SetPhase(kPhaseClosing);
    }
}

// Goes one step down within the hostile levels, from 2 to 1 or from 1 to 0; a friendlier level
// such as 6 drops straight to 2.
void RelationProposal::MakeHostile(int current_level) {
    SetLevel(current_level == 1 ? 0 : current_level == 2 ? 1 : 2);
    std::fill(bytes + 3, bytes + kProposalAnswer, 0);
    // The answer is accepted from the start, so no reply is needed: after AdvancePhase has moved
    // it to waiting, GetLiveProposal drops it.
    SetAnswer(kAnswerAccepted);
    SetPhase(kPhaseNew);
}

void CopyRelationProposal(const RelationProposal& source, RelationProposal* destination) {
    if (destination != nullptr)
        std::copy(source.bytes, source.bytes + kProposalSize, destination->bytes);
}

// --- relations ---

DiplomaticRelation::~DiplomaticRelation() {
    Clear();
}

std::string DiplomaticRelation::LevelName() const {
    return GetRelationLevelName(level);
}

// Sets the level, held within its range, and keeps track of when hostility began. A level of 0 to
// 2 counts as hostile.
void DiplomaticRelation::SetLevel(int new_level, int treaty_flag) {
    const int held = std::clamp(new_level, kLevelNotMet, kHighestLevel);
    // The treaty flag is stored before the early return, so it changes even when the level stays
    // the same.
    treaty = static_cast<uint8_t>(treaty_flag);
    if (held == level) return;
    // Only the step down from above 2 stamps the turn. Going on from 2 to 1 keeps the first stamp,
    // and rising above 2 or returning to not met clears it.
    if (held >= 0 && held <= 2 && level > 2) {
        hostileSinceTurn = static_cast<uint8_t>(ProcessedTurnByte());
    } else if (held > 2 || held == kLevelNotMet) {
        hostileSinceTurn = 0;
    }
    level = static_cast<int8_t>(held);
}

// Keeps the level at the start of the turn in previousLevel, so later changes can be told from it.
// The count of turns without a proposal stops at 0xFFFF instead of wrapping to 0.
void DiplomaticRelation::BeginTurn() {
    previousLevel = level;
    if (proposal != nullptr) {
        turnsWithoutProposal = 0;
    } else if (turnsWithoutProposal < 0xFFFF) {
        ++turnsWithoutProposal;
    }
}

void DiplomaticRelation::DropProposal() {
    delete proposal;
    proposal = nullptr;
    turnsWithoutProposal = 0;
}

// Reading has a side effect: a finished proposal is deleted and null returned, so pointers to it
// taken earlier are no longer valid. Finished means accepted while waiting, or closing with an
// answer other than 4; answer 4 survives because AdvancePhase reopens it.
RelationProposal* DiplomaticRelation::GetLiveProposal() {
    if (proposal == nullptr) return nullptr;
    const int phase = proposal->GetPhase();
    const int answer = proposal->GetAnswer();
    if ((phase == kPhaseWaiting && answer == kAnswerAccepted) ||
        (phase == kPhaseClosing && answer != 4)) {
        DropProposal();
        return nullptr;
    }
    return proposal;
}

// The relation owns the mission from here on and frees it in Clear. The link is cut first so that
// a leftover next pointer can't bring other missions into the list.
void DiplomaticRelation::AddSpyMission(SpyMission* mission) {
    if (mission == nullptr) return;
    mission->next = nullptr;
    spyMissions = static_cast<SpyMission*>(LinkAppend(spyMissions, mission));
}

void DiplomaticRelation::RemoveSpyMission(SpyMission* mission) {
    spyMissions = static_cast<SpyMission*>(LinkRemove(spyMissions, mission));
}

// Sets the fields only and frees nothing: the proposal and mission pointers are simply
// overwritten. On a record that is in use, call Clear, which frees both first.
void DiplomaticRelation::Reset() {
    driftEnabled = 1;
    level = kLevelNotMet;
    previousLevel = kLevelNotMet;
    treaty = 0;
    hostileSinceTurn = 0;
    tollPercent = 0;
    proposal = nullptr;
    spyMissions = nullptr;
    driftWeight = 0;
    turnsWithoutProposal = 0;
}

void DiplomaticRelation::Clear() {
    delete proposal;
    FreeSpyMissionList(spyMissions);
    Reset();
}

// Replaces the record with one from the stream. On failure it returns false and leaves what was
// read so far, still owned by the relation and freed by the next Clear.
bool DiplomaticRelation::Read(ByteReader& in, int version) {
    Clear();
    driftEnabled = in.U8();
    level = HeldLevel(in.S8());
    previousLevel = HeldLevel(in.S8());
    treaty = in.U8();
    hostileSinceTurn = in.U8();
    // Older versions carry two more bytes at this place; without the skip all later fields would
    // be shifted.
    if (version < kRelationsVersion) in.Skip(2);
    tollPercent = in.U16();
    driftWeight = in.U16();
    turnsWithoutProposal = in.U16();
    const uint8_t has_proposal = in.U8();
    if (!in.ok()) return false;
    if (has_proposal != 0) {
        // Any nonzero flag is taken to mean that a proposal follows; a value other than 1 is
        // counted but still read.
        if (has_proposal != 1) CountAnomaly();
        if (in.remaining() < kProposalSize) return false;
        proposal = new RelationProposal;
        in.Bytes(proposal->bytes, kProposalSize);
    }
    const uint16_t missions = in.U16();
    // The count is checked against the bytes left before anything is allocated, so a false count
    // can't start a long run of allocations. The product is formed in size_t to avoid overflow.
    if (!in.ok() || size_t{missions} * kSpyRecordSize > in.remaining()) return false;
    for (int k = 0; k < missions; ++k) {
        auto* mission = new SpyMission;
        if (!mission->Read(in, version)) {
            // This mission is not in the list yet, so Clear would not find it and it must be freed
            // here.
            delete mission;
            return false;
        }
        AddSpyMission(mission);
    }
    return in.ok();
}

// Writes the current version's layout, which Read takes back field by field. A change of order or
// width here needs the same change there and a new version.
void DiplomaticRelation::Write(ByteWriter& out) const {
    out.U8(driftEnabled);
    out.S8(level);
    out.S8(previousLevel);
    out.U8(treaty);
    out.U8(hostileSinceTurn);
    out.U16(tollPercent);
    out.U16(driftWeight);
    out.U16(turnsWithoutProposal);
    out.U8(proposal != nullptr ? 1 : 0);
    if (proposal != nullptr) out.Bytes(proposal->bytes, kProposalSize);
    const int count = LinkCount(spyMissions);
    // The count field has 16 bits. A longer list is cut to 65535 missions, and the loop stops at
    // the same number, so count and records agree.
    const int written = std::min(count, 0xFFFF);
    if (written != count) CountAnomaly();
    out.U16(static_cast<uint16_t>(written));
    int n = 0;
    for (const SpyMission* m = spyMissions; m != nullptr && n < written; m = m->Next(), ++n)
        m->Write(out);
}

MotherCountryRelation::MotherCountryRelation() {
    // ClearMother begins by deleting what the record's pointers hold, so the members must already
    // be null from their own initializers.
    ClearMother();
}

MotherCountryRelation::~MotherCountryRelation() {
    // Only the demands are freed here; the base destructor then frees the proposal and the spy
    // missions.
    FreeDemands();
}

std::string MotherCountryRelation::LevelName() const {
    if (level < kLevelNotMet || level > kHighestLevel) return KeyText(StringKey("DPLx"));
    return FamilyText(StringKey("DPM0"), level + 1);
}

// Clear comes first because it sets the shared fields to a stranger's values. The lines after it
// then put in the starting state towards the mother country: dependent, at the highest level, with
// a drift weight of 90.
void MotherCountryRelation::ClearMother() {
    Clear();
    FreeDemands();
    opinion = kHighestOpinion;
    demandRate = 5;
    motherFlag = 1;
    colonialStatus = kStatusDependent;
    independenceSupport = 0;
    level = kHighestLevel;
    previousLevel = kHighestLevel;
    driftWeight = 90;
}

void MotherCountryRelation::FreeDemands() {
    MotherDemand* demand = demands;
    while (demand != nullptr) {
        // The successor is read before the delete, since the node's memory is gone afterwards.
        MotherDemand* next = demand->Next();
        delete demand;
        demand = next;
    }
    demands = nullptr;
}

int MotherCountryRelation::CountDemands() const {
    return LinkCount(demands);
}

// Both a negative index and one past the end give null, so a caller can count up until null comes
// back.
MotherDemand* MotherCountryRelation::GetDemand(int index) const {
    if (index < 0) return nullptr;
    MotherDemand* demand = demands;
    for (int i = 0; demand != nullptr && i < index; ++i)
        demand = demand->Next();
    return demand;
}

void MotherCountryRelation::AppendDemand(int goods, int amount) {
    auto* demand = new MotherDemand;
    demand->goods = static_cast<uint16_t>(goods);
    // The amount is held within 16 bits, so 70000 is stored as 65535 and a negative amount as 0.
    demand->amount = static_cast<uint16_t>(std::clamp(amount, 0, 0xFFFF));
    demands = static_cast<MotherDemand*>(LinkAppend(demands, demand));
}

bool MotherCountryRelation::ReadMother(ByteReader& in) {
    ClearMother();
    // The shared part is read in the current form whatever the age of the file, even when
    // ReadLegacyDiplomacy has an older version for the player relations.
    if (!Read(in, kRelationsVersion)) return false;
    opinion = HeldField(in.U16(), kHighestOpinion);
    colonialStatus = HeldField(in.U16(), kStatusCommonwealth);
    demandRate = in.U16();
    motherFlag = in.U16();
    independenceSupport = in.U16();
    const uint16_t count = in.U16();
    if (!in.ok() || size_t{count} * kDemandRecordSize > in.remaining()) return false;
    // Keeping the tail at hand links each demand directly and preserves the saved order without
    // walking the list every time.
    MotherDemand* last = nullptr;
    for (int k = 0; k < count; ++k) {
        auto* demand = new MotherDemand;
        demand->goods = HeldField(in.U16(), kStoreCommodities - 1);
        demand->amount = in.U16();
        if (last == nullptr) {
            demands = demand;
        } else {
            last->next = demand;
        }
        last = demand;
    }
    return in.ok();
}

// The shared relation comes first, then the mother country's own fields and the demands, in the
// order ReadMother expects.
void MotherCountryRelation::WriteMother(ByteWriter& out) const {
    Write(out);
    out.U16(opinion);
    out.U16(colonialStatus);
    out.U16(demandRate);
    out.U16(motherFlag);
    out.U16(independenceSupport);
    const int count = std::min(CountDemands(), 0xFFFF);
    out.U16(static_cast<uint16_t>(count));
    int n = 0;
    for (const MotherDemand* d = demands; d != nullptr && n < count; d = d->Next(), ++n) {
        out.U16(d->goods);
        out.U16(d->amount);
    }
}

// --- accessors ---

int DiplomacyPlayerCount() {
    const int count = GetPlayerTable().count;
    return count < kSlots ? count : kSlots;
}

// The table is searched by slotIndex, so a slot number below the count is not enough: some entry
// must actually hold that slot.
bool IsPlayerInGame(int player) {
    const int count = DiplomacyPlayerCount();
    if (player < 0 || player >= count) return false;
    const PlayerTable& table = GetPlayerTable();
    for (int i = 0; i < count; ++i) {
        if (table.entries[i].slotIndex == player) return true;
    }
    return false;
}

// A partner equal to the player count stands for the mother country. With 4 players, b = 4 gives
// g_mothers[a], and this is tested before the slot check because 4 may also be a valid slot. Bad
// indexes give the cleared shared record, so changes made to it are lost.
DiplomaticRelation& GetRelation(int a, int b) {
    const int count = DiplomacyPlayerCount();
    if (IsSlot(a) && a != b) {
        if (b == count) return g_mothers[a];
        if (IsSlot(b)) return g_table[a][b];
    }
    CountAnomaly();
    g_dummy.Clear();
    return g_dummy;
}

// Unlike GetRelation, this takes b strictly as a slot, so an index equal to the player count does
// not lead to the mother country.
DiplomaticRelation& GetRelationEntry(int a, int b) {
    if (IsSlot(a) && IsSlot(b) && a != b) return g_table[a][b];
    CountAnomaly();
    g_dummy.Clear();
    return g_dummy;
}

// Looks only at a's side of the pair. Equal indexes count as met before the slot test is made.
bool HaveMet(int a, int b) {
    if (a == b) return true;
    if (!IsSlot(a) || !IsSlot(b)) return false;
    return g_table[a][b].level != kLevelNotMet;
}

MotherCountryRelation& GetMotherRelation(int player) {
    if (IsSlot(player)) return g_mothers[player];
    CountAnomaly();
    g_mother_dummy.ClearMother();
    return g_mother_dummy;
}

uint16_t GetMotherOpinion(int player) {
    return IsSlot(player) ? g_mothers[player].opinion : 0;
}

MotherDemand* GetMotherDemands(int player) {
    return IsSlot(player) ? g_mothers[player].demands : nullptr;
}

int GetMotherFlag(int player) {
    return IsSlot(player) ? g_mothers[player].motherFlag : 0;
}

void SetMotherFlag(int player, int value) {
    if (IsSlot(player)) g_mothers[player].motherFlag = static_cast<uint16_t>(value);
}

int GetColonialStatus(int player) {
    return IsSlot(player) ? g_mothers[player].colonialStatus : kStatusDependent;
}

bool IsIndependent(int player) {
    return GetColonialStatus(player) == kStatusIndependent;
}

bool CanDeclareIndependence(int player) {
    if (!IsSlot(player)) return false;
    const MotherCountryRelation& mother = g_mothers[player];
    // All three conditions must hold: still dependent, relations at level 2 or worse, and support
    // above 60, so that exactly 60 is not enough.
    return mother.colonialStatus == kStatusDependent && mother.level <= 2 &&
           mother.independenceSupport > 60;
}

// Recognises the record by its address, so it works only on a reference into g_mothers. A copy or
// a relation between two players gives -1 and counts an anomaly.
int GetMotherRelationOwner(const DiplomaticRelation& record) {
    for (int p = 0; p < kSlots; ++p) {
        if (&record == &g_mothers[p]) return p;
    }
    CountAnomaly();
    return -1;
}

// Reads levels with the same index convention as GetRelation, but answers bad indexes with "not
// met" and counts nothing, which suits plain queries.
int GetRelationLevel(int a, int b) {
    if (!IsSlot(a) || a == b) return kLevelNotMet;
    if (b == DiplomacyPlayerCount()) return g_mothers[a].level;
    return IsSlot(b) ? g_table[a][b].level : kLevelNotMet;
}

int GetMotherRelationLevel(int player) {
    return IsSlot(player) ? g_mothers[player].level : kLevelNotMet;
}

int32_t GetTollPercent(int owner, int player) {
    if (!IsSlot(owner) || !IsSlot(player) || owner == player) return 0;
    return g_table[owner][player].tollPercent;
}

// The percentage is bounded only by the 16-bit field, not at 100. It is stored in the owner's
// record towards the player, where GetTollPercent looks for it.
void SetTollPercent(int owner, int player, int32_t percent) {
    if (IsSlot(owner) && IsSlot(player) && owner != player)
        g_table[owner][player].tollPercent = static_cast<uint16_t>(std::clamp(percent, 0, 0xFFFF));
}

void ResetTollPercents() {
    for (auto& row : g_table) {
        for (DiplomaticRelation& relation : row)
            relation.tollPercent = 0;
    }
}

std::string GetRelationLevelName(int level) {
    if (level < kLevelNotMet || level > kHighestLevel) return KeyText(StringKey("DPLx"));
    return FamilyText(StringKey("DPL0"), level + 1);
}

std::string GetRelationLevelNameFor(int partner, int level) {
    if (partner != DiplomacyPlayerCount()) return GetRelationLevelName(level);
    if (level < kLevelNotMet || level > kHighestLevel) return KeyText(StringKey("DPLx"));
    return FamilyText(StringKey("DPM0"), level + 1);
}

NationPosition* GetNationPositions() {
    return g_positions;
}

// The further apart two nations stand, the lower the level. A distance of 20 is below 80, 63, 48,
// 35 and 24 but reaches 15, so the level is 5. A distance of 2 passes all but the last threshold,
// -10, and gives the highest level.
int GetDefaultRelationLevel(int nation_a, int nation_b) {
    if (nation_a == nation_b) return kHighestLevel;
    const bool placed_a = nation_a >= 0 && nation_a < kDiplomacyNations;
    const bool placed_b = nation_b >= 0 && nation_b < kDiplomacyNations;
    // The further nations have no place on the scale: they stand neutral.
    if (!placed_a || !placed_b) return kIndependentLevel;
    const double distance =
        std::fabs(g_positions[nation_a].position - g_positions[nation_b].position);
    for (int c = 0; c <= kHighestLevel; ++c) {
        if (distance >= kLevelThresholds[c]) return c;
    }
    return kHighestLevel;
}

// The totals are set to zero first, so the caller's array needs no preparation and earlier
// contents are not added to.
void SumColonyGoods(int player, int64_t counts[5]) {
    for (int c = 0; c < 5; ++c)
        counts[c] = 0;
    ForEachListedThing([&](Thing* thing) {
        if (thing->kind != kKindColony || thing->owner != player) return;
        for (int c = 0; c < 5; ++c)
            counts[c] += thing->GetStock(c);
    });
}

void ClearDiplomacy() {
    ClearTable();
    for (NationPosition& nation : g_positions)
        nation = NationPosition{};
}

// Prepares a new game: empty relations, then random positions and velocities for the nations.
// Draws come from the game's generator in a fixed order per nation, so reordering these lines
// would change every game started from the same seed.
void ResetDiplomacy() {
    ClearTable();
    for (NationPosition& nation : g_positions) {
        nation.position = RandomInRange(0.0, 100.0);
        nation.velocity = RandomInRange(0.5, 2.0);
        // The speed is drawn as a size from 0.5 to 2.0 and given its direction by one random bit,
        // so no nation starts at rest, and the result fits the range HeldVelocity accepts.
        if ((NextRandom(GetGameRandom()) & 1u) != 0) nation.velocity = -nation.velocity;
    }
    const int count = DiplomacyPlayerCount();
    for (int p = 0; p < count; ++p) {
        // This has to follow ClearTable, which makes each player dependent; done earlier, the
        // native players' independence would be wiped out again.
        if (IsPlayerInGame(p) && GetPlayerNationType(p) == kNativeNation) DeclareIndependence(p);
    }
}

// --- saved forms ---

int WriteRelations(ByteWriter& out) {
    const size_t start = out.size();
    out.U16(kRelationsVersion);
    const int count = DiplomacyPlayerCount();
    for (int i = 0; i < count; ++i) {
        for (int j = 0; j < count; ++j) {
            if (i != j) g_table[i][j].Write(out);
        }
    }
    return static_cast<int>(out.size() - start);
}

// Returns the number of bytes read, or -1 for an unknown version or a broken record. The table is
// filled in place, so after -1 it may hold a mix of new and old records.
int ReadRelations(ByteReader& in) {
    const size_t start = in.position();
    const uint16_t version = in.U16();
    if (!in.ok() || !KnownVersion(version) || !ReadRelationRecords(in, version)) {
        CountAnomaly();
        return -1;
    }
    return static_cast<int>(in.position() - start);
}

// Reads the older combined form, in which the player relations, the nation positions, the
// mother-country relations and the messages follow one another under a single version number.
int ReadLegacyDiplomacy(ByteReader& in) {
    const size_t start = in.position();
    const uint16_t version = in.U16();
    if (!in.ok() || !KnownVersion(version) || !ReadRelationRecords(in, version) ||
        !ReadMotherPayload(in)) {
        CountAnomaly();
        return -1;
    }
    if (version < kLegacyVersionWithMessages) {
        // The oldest games carry no messages.
        ResetMessages();
    } else if (ReadMessages(in) < 0) {
        return -1;
    }
    return static_cast<int>(in.position() - start);
}

// Carries no version of its own: the positions come first and then one record per player, as
// ReadMotherPayload takes them.
int WriteMotherRelations(ByteWriter& out) {
    const size_t start = out.size();
    for (const NationPosition& nation : g_positions) {
        WriteDouble(out, nation.position);
        WriteDouble(out, nation.velocity);
    }
    const int count = DiplomacyPlayerCount();
    for (int p = 0; p < count; ++p)
        g_mothers[p].WriteMother(out);
    return static_cast<int>(out.size() - start);
}

int ReadMotherRelations(ByteReader& in) {
    const size_t start = in.position();
    if (!ReadMotherPayload(in)) {
        CountAnomaly();
        return -1;
    }
    return static_cast<int>(in.position() - start);
}

// --- commands 20, 26, 28 ---

namespace {

// The issuer and the other player both in the game and different; else the
// command is skipped (counted) alike on every machine.
bool IsPlayerPair(int issuer, int other) {
    if (IsPlayerInGame(issuer) && IsPlayerInGame(other) && issuer != other) return true;
    CountAnomaly();
    return false;
}

}  // namespace

int ApplyDriftFlagCommand(int, uint8_t* command) {
    const int issuer = GetCommandPlayer(command);
    const int other = command[kDriftFlagOther];
    if (!IsPlayerPair(issuer, other)) return 0;
    // IsPlayerPair has shown both numbers to be different slots below the player count, so
    // GetRelation returns a player relation here, not the mother country's or the shared record.
    GetRelation(issuer, other).driftEnabled = command[kDriftFlagValue];
    return 0;
}

int ApplyMotherFlagCommand(int, uint8_t* command) {
    const int issuer = GetCommandPlayer(command);
    // This test also guards the direct index below: a player in the game is below
    // DiplomacyPlayerCount, which is capped at the size of the array.
    if (!IsPlayerInGame(issuer)) {
        CountAnomaly();
        return 0;
    }
    g_mothers[issuer].motherFlag = command[kMotherFlagValue];
    return 0;
}

int ApplyTollPercentCommand(int mode, uint8_t* command) {
    // The command takes effect in mode 1 only; in other modes it returns before reading any of its
    // bytes.
    if (mode != 1) return 0;
    const int issuer = GetCommandPlayer(command);
    const int other = command[kTollOther];
    if (!IsPlayerPair(issuer, other)) return 0;
    GetRelation(issuer, other).tollPercent = LoadU16(command + kTollPercentOffset);
    return 0;
}

}  // namespace vantor
