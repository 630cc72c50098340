// The game header, the settings, the game-variables block, the turn times
// and the name groups of the random names.
#include "rules/game_header.hpp"

#include <cstring>
#include <iterator>

#include "base/bytes.hpp"
#include "base/guard.hpp"
#include "base/random.hpp"
#include "base/string_table.hpp"
#include "objects/command_handlers.hpp"
#include "objects/command_queue.hpp"
#include "objects/game_data.hpp"

namespace vantor {
namespace {

// The game header: name, both 16-bit turn counters, state checksum,
// game-over flag, game id and saved-game version.
struct GameHeader {
    // SetGameName clears all 31 bytes and copies at most 30, so the last one stays 0 and the name
    // is terminated.
    char name[kGameNameLength + 1] = {};
    // Both counters are stored unsigned but read back through int16_t, so a stored 65535 comes out
    // as -1.
    uint16_t turn = 0;
    uint16_t processedTurn = 0;
    int32_t stateCrc = 0;
    uint8_t gameOver = 0;
    int32_t gameId = 0;
    int32_t version = 0;
};

// These four records are the module's whole state. The GameData methods below work on them rather
// than on members of the object, so the values are shared by whoever calls.
GameHeader g_header;
GameSettings g_settings;
GameVariables g_variables;
TurnTimes g_turn_times;

// Has to agree with the initializer of TurnTimes::budget, or a fresh record and a reset one would
// differ.
constexpr int32_t kDefaultTurnBudget = 300;
// The seconds are a 32-bit value, so a turn-time command must be at least 8 bytes long.
constexpr size_t kTurnTimeSecondsOffset = 4;

// A group is a run of consecutive keys: the four letters of base, read as a number, and the count
// - 1 numbers after it. The fifth character is the terminator.
struct NameGroup {
    char base[5];
    int count;
};

// Groups 1..43 in order.
constexpr NameGroup kNameGroupTable[kNameGroups] = {
    {"DCNA", 26}, {"FCNA", 26}, {"ECNA", 26}, {"SCNA", 26}, {"PCNA", 26}, {"nCNA", 10},
    {"NTNA", 21}, {"NMNA", 15}, {"SMNA", 10}, {"EMNA", 19}, {"FMNA", 14}, {"HMNA", 10},
    {"PMNA", 10}, {"NRNA", 26}, {"SRNA", 12}, {"ERNA", 18}, {"FRNA", 17}, {"HRNA", 9},
    {"PRNA", 11}, {"NRaA", 13}, {"SRgA", 8},  {"ERgA", 9},  {"FRaA", 10}, {"HRaA", 4},
    {"PRgA", 9},  {"NReA", 12}, {"SReA", 17}, {"EReA", 12}, {"FReA", 13}, {"HReA", 13},
    {"PReA", 14}, {"NLNA", 17}, {"SLNA", 17}, {"ELNA", 11}, {"FLNA", 10}, {"HLNA", 5},
    {"PLNA", 5},  {"NSNA", 26}, {"SSNA", 12}, {"ESNA", 19}, {"FSNA", 12}, {"HSNA", 11},
    {"PSNA", 12},
};
static_assert(std::size(kNameGroupTable) == kNameGroups);

uint32_t KeyOf(const char (&text)[5]) {
    return StringKey(text);
}

// Little-endian field access of a block of known size.
class FieldWriter {
  public:
    // Has no bounds check: the caller must pass a block that holds every offset it writes.
    explicit FieldWriter(uint8_t* out) : out_(out) {}
    void S16(size_t at, int16_t v) { StoreS16(out_ + at, v); }
    void S32(size_t at, int32_t v) { StoreS32(out_ + at, v); }
    void U8(size_t at, uint8_t v) { out_[at] = v; }

  private:
    uint8_t* out_;
};

// Reads fields of a block of which only size bytes exist: a field not
// wholly inside them reads as 0.
class FieldReader {
  public:
    // A null block counts as empty, so the size tests below fail and in_ is not read.
    FieldReader(const uint8_t* in, size_t size) : in_(in), size_(in == nullptr ? 0 : size) {}
    // The whole field has to fit. With 10 bytes, S32(4) needs bytes 4..7 and is read, while S32(8)
    // needs 8..11 and gives 0.
    int16_t S16(size_t at) const { return at + 2 <= size_ ? LoadS16(in_ + at) : 0; }
    int32_t S32(size_t at) const { return at + 4 <= size_ ? LoadS32(in_ + at) : 0; }
    uint8_t U8(size_t at) const { return at < size_ ? in_[at] : 0; }

  private:
    const uint8_t* in_;
    size_t size_;
};

}  // namespace

// --- settings and the game-variables block ---

void EncodeGameSettings(const GameSettings& s, uint8_t out[kGameSettingsSize]) {
    std::memset(out, 0, kGameSettingsSize);
    FieldWriter w(out);
    // The offsets and widths form the file format and must stay the same as in DecodeGameSettings.
    // The four 16-bit fields at 28..34 fill the space up to mode at 36, so the 52 bytes have no
    // gaps.
    w.U8(0, s.human_places);
    w.U8(1, s.computer_players);
    w.S16(2, s.field_2);
    w.S32(4, s.turn_limit);
    w.S32(8, s.target_score);
    w.S32(12, s.native_villages);
    w.S32(16, s.native_attitude);
    w.S32(20, s.land_seeds);
    w.S32(24, s.sea_seeds);
    w.S16(28, s.site_yield);
    w.S16(30, s.time_setting);
    w.S16(32, s.speed_setting);
    w.S16(34, s.difficulty);
    w.S32(36, s.mode);
    w.S32(40, s.field_40);
    w.S32(44, s.game_type);
    w.S32(48, s.map_seed);
}

void DecodeGameSettings(const uint8_t* in, size_t size, GameSettings* settings) {
    if (settings == nullptr) return;
    if (size > kGameSettingsSize) size = kGameSettingsSize;
    const FieldReader r(in, size);
    GameSettings& s = *settings;
    // A field the block lacks is set to 0, not left at its default: after a 10-byte block
    // site_yield is 0 instead of 1, and difficulty 0 instead of 2.
    s.human_places = r.U8(0);
    s.computer_players = r.U8(1);
    s.field_2 = r.S16(2);
    s.turn_limit = r.S32(4);
    s.target_score = r.S32(8);
    s.native_villages = r.S32(12);
    s.native_attitude = r.S32(16);
    s.land_seeds = r.S32(20);
    s.sea_seeds = r.S32(24);
    s.site_yield = r.S16(28);
    s.time_setting = r.S16(30);
    s.speed_setting = r.S16(32);
    s.difficulty = r.S16(34);
    s.mode = r.S32(36);
    s.field_40 = r.S32(40);
    s.game_type = r.S32(44);
    s.map_seed = r.S32(48);
}

// Gives the live record, so writing through the reference changes the running game's settings.
GameSettings& GetGameSettings() {
    return g_settings;
}

void EncodeGameVariables(const GameVariables& vars, uint8_t out[kGameVariablesSize]) {
    std::memset(out, 0, kGameVariablesSize);
    FieldWriter w(out);
    // X and Y alternate, four bytes per player: player 6 has X at 24 and Y at 26. The flag indexes
    // follow at 28..34, which makes 35 bytes.
    for (int i = 0; i < 7; ++i) {
        w.S16(static_cast<size_t>(i) * 4, vars.startX[i]);
        w.S16(static_cast<size_t>(i) * 4 + 2, vars.startY[i]);
        w.U8(28 + static_cast<size_t>(i), vars.flagIndex[i]);
    }
}

void DecodeGameVariables(const uint8_t* in, size_t size, GameVariables* vars) {
    if (vars == nullptr) return;
    if (size > static_cast<size_t>(kGameVariablesSize)) size = kGameVariablesSize;
    const FieldReader r(in, size);
    // Uses the offsets of EncodeGameVariables. As with the settings, entries past the end of a
    // short block are overwritten with 0.
    for (int i = 0; i < 7; ++i) {
        vars->startX[i] = r.S16(static_cast<size_t>(i) * 4);
        vars->startY[i] = r.S16(static_cast<size_t>(i) * 4 + 2);
        vars->flagIndex[i] = r.U8(28 + static_cast<size_t>(i));
    }
}

GameVariables& GetGameVariables() {
    return g_variables;
}

// --- turn times ---

TurnTimes& GetTurnTimes() {
    return g_turn_times;
}

void ResetTurnTimes() {
    for (int32_t& used : g_turn_times.used)
        used = 0;
    g_turn_times.budget = kDefaultTurnBudget;
}

// The result may be 0, so a caller has to test it before dividing.
int GetTimeBonusDivisor(int setting) {
    switch (setting) {
        case 1:
            return 10;
        case 2:
            return 2;
        default:
            return 0;
    }
}

// Acts in mode 1 alone; another mode returns -1 without counting an anomaly, while a null command
// or a bad player is counted.
int ApplyTurnTimeCommand(int mode, uint8_t* command) {
    if (mode != 1) return -1;
    if (command == nullptr) {
        CountAnomaly();
        return -1;
    }
    // Read as a signed byte, so 0xFF becomes -1 and fails the lower bound. The range test must
    // come before the value is used as an index.
    const int player = static_cast<int8_t>(command[kCommandPlayerOffset]);
    if (player < 0 || player >= 7) {
        CountAnomaly();
        return -1;
    }
    // Replaces the player's earlier time; nothing is added up.
    g_turn_times.used[player] = LoadS32(command + kTurnTimeSecondsOffset);
    return 0;
}

// --- random names ---

bool GetNameGroupKeys(int group, const char** base_key, int* count) {
    // Either output pointer may be null when the caller wants just the other value.
    if (group < 1 || group > kNameGroups) return false;
    if (base_key != nullptr) *base_key = kNameGroupTable[group - 1].base;
    if (count != nullptr) *count = kNameGroupTable[group - 1].count;
    return true;
}

// Group 0 takes two draws, the group and then the key; a valid group takes one and an invalid
// group none. The count and order of draws matter, because each draw moves the game's shared
// generator on.
const char* PickRandomName(int group) {
    RandomState* random = GetGameRandom();
    if (group == 0) group = 1 + static_cast<int>(NextRandom(random) % kNameGroups);
    if (group < 1 || group > kNameGroups) {
        CountAnomaly();
        return nullptr;
    }
    const NameGroup& names = kNameGroupTable[group - 1];
    // A draw of 29 in group 1 gives 29 % 26 = 3, and DCNA + 3 is the key DCND. The draw comes
    // before the table lookup, so the generator advances even when no text is found.
    const uint32_t index = NextRandom(random) % static_cast<uint32_t>(names.count);
    const StringTable* table = GetStringTable();
    if (table == nullptr) {
        CountAnomaly();
        return nullptr;
    }
    const char* text = table->Get(KeyOf(names.base) + index);
    // Both a null and this literal count as a missing text, so the literal is not handed out as a
    // name.
    if (text == nullptr || std::strcmp(text, "STRING NOT FOUND") == 0) {
        CountAnomaly();
        return nullptr;
    }
    return text;
}

// --- the header accessors ---

void GameData::SetGameName(const char* name) {
    // A refused name, null or too long, leaves the stored one untouched.
    if (name == nullptr) {
        CountAnomaly();
        return;
    }
    // The set-up record's field is 31 bytes: only they are read, so a name
    // without a terminator in them counts as 31 characters.
    size_t length = strnlen(name, kGameNameLength + 1);
    // The stop is dropped before the length test, so 30 characters and a stop still fit. The test
    // for 0 keeps the index from running below the array.
    if (length > 0 && name[length - 1] == '.') --length;
    if (length > static_cast<size_t>(kGameNameLength)) {
        CountAnomaly();
        return;
    }
    // Clearing first removes the tail of a longer earlier name and supplies the terminator, which
    // memcpy does not copy.
    std::memset(g_header.name, 0, sizeof g_header.name);
    std::memcpy(g_header.name, name, length);
}

const char* GameData::GetGameName() {
    return g_header.name;
}

int GameData::GetTurn() {
    return static_cast<int16_t>(g_header.turn);
}

// Keeps the low 16 bits: 0x10005 is stored as 5.
void GameData::SetTurn(int turn) {
    g_header.turn = static_cast<uint16_t>(turn);
}

int GameData::GetProcessedTurn() {
    return static_cast<int16_t>(g_header.processedTurn);
}

void GameData::SetProcessedTurn(int turn) {
    g_header.processedTurn = static_cast<uint16_t>(turn);
}

void GameData::SetGameOver(int flag) {
    g_header.gameOver = static_cast<uint8_t>(flag);
}

int GameData::IsGameOver() {
    return g_header.gameOver;
}

void GameData::SetGameId(int32_t id) {
    g_header.gameId = id;
}

int32_t GameData::GetGameId() {
    return g_header.gameId;
}

void GameData::SetGameVersion(int32_t version) {
    g_header.version = version;
}

int32_t GameData::GetGameVersion() {
    return g_header.version;
}

void GameData::SetStateCrc(int32_t crc) {
    g_header.stateCrc = crc;
}

int32_t GameData::GetStateCrc() {
    return g_header.stateCrc;
}

void GameData::SetGameSettings(const GameSettings& settings) {
    g_settings = settings;
}

// Points at the same record as the free GetGameSettings, so changes made through either show in
// both.
GameSettings* GameData::GetGameSettings() {
    return &g_settings;
}

}  // namespace vantor
