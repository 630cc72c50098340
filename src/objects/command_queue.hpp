// The game-command queue. Every change of the shared game state that all
// machines of a game must make travels as a game command: a byte-packed
// record of variable size (kind u8, issuing player s8, turn stamp u16
// little-endian, then the payload of the kind) appended to the one command
// buffer and carried out by its kind's handler. The buffer is written to
// turn files byte for byte, so the in-memory form is also the file form.
//
// Handlers run with mode 1 when a command enters the buffer and whenever the
// turn's commands are replayed on a freshly loaded game, and with mode 2 once
// in the end-of-turn step, after the buffer was sorted stably by player.
#pragma once

#include <cstddef>
#include <cstdint>

namespace vantor {

// Allocates the command buffer and its sort scratch block (game-data
// construction); frees both (destruction). A second allocation only empties
// the buffer; freeing when nothing is allocated does nothing.
void AllocateCommandBuffer();
void FreeCommandBuffer();

// --- the record ---

// Offsets of the header fields.
constexpr size_t kCommandKindOffset = 0;
constexpr size_t kCommandPlayerOffset = 1;
constexpr size_t kCommandTurnOffset = 2;
constexpr size_t kCommandPayloadOffset = 4;
constexpr size_t kCommandHeaderSize = 4;

constexpr int kCommandKindCount = 48;

// The kinds, by the handler that carries them out.
constexpr int kCommandKind0 = 0;
constexpr int kCommandFoundColony = 1;
constexpr int kCommandBuild = 2;
constexpr int kCommandBuildUnit = 3;
constexpr int kCommandRemoveThing = 4;
constexpr int kCommandMove = 5;
constexpr int kCommandMoveStep = 6;
constexpr int kCommandUnitSync = 7;
constexpr int kCommandExplore = 8;
constexpr int kCommandKind9 = 9;
constexpr int kCommandIdCounter = 10;
constexpr int kCommandStoreState = 11;
constexpr int kCommandCreateStore = 12;
constexpr int kCommandUpgrade = 13;
constexpr int kCommandDemolish = 14;
constexpr int kCommandAttack = 15;
constexpr int kCommandBattleResult = 16;
constexpr int kCommandTradeOrder = 17;
constexpr int kCommandTradeOrderUpdate = 18;
constexpr int kCommandProposal = 19;
constexpr int kCommandDriftFlag = 20;
constexpr int kCommandRenameLeader = 21;
constexpr int kCommandSpyMission = 22;
constexpr int kCommandNameLandmark = 23;
constexpr int kCommandGoodsExchange = 24;
constexpr int kCommandPayDemand = 25;
constexpr int kCommandMotherFlag = 26;
constexpr int kCommandRoute = 27;
constexpr int kCommandTollPercent = 28;
constexpr int kCommandAbandonColony = 29;
constexpr int kCommandCrownExpedition = 30;
constexpr int kCommandRenameUnit = 31;
constexpr int kCommandMapView = 32;
constexpr int kCommandAIState = 33;
constexpr int kCommandTurnTime = 34;
constexpr int kCommandTutorialState = 35;
constexpr int kCommandReveal = 36;
constexpr int kCommandKind37 = 37;
constexpr int kCommandRecruitLeader = 38;
constexpr int kCommandLeaderSkills = 39;
constexpr int kCommandTrainingState = 40;
constexpr int kCommandPlayerName = 41;
constexpr int kCommandColonyFlag2 = 42;
constexpr int kCommandFederation = 43;
constexpr int kCommandAgreementAdd = 44;
constexpr int kCommandAgreementCancel = 45;
constexpr int kCommandAgreementAnswer = 46;
constexpr int kCommandAutoManage = 47;

// Each kind's size in bytes, header included. They are fixed for turn files.
constexpr int32_t kCommandSizeKind0 = 4;
constexpr int32_t kCommandSizeFoundColony = 54;
constexpr int32_t kCommandSizeBuild = 18;
constexpr int32_t kCommandSizeBuildUnit = 24;
constexpr int32_t kCommandSizeRemoveThing = 8;
constexpr int32_t kCommandSizeMove = 12;
constexpr int32_t kCommandSizeMoveStep = 10;
constexpr int32_t kCommandSizeUnitSync = 33;
constexpr int32_t kCommandSizeExplore = 6;
constexpr int32_t kCommandSizeKind9 = 16;
constexpr int32_t kCommandSizeIdCounter = 8;
constexpr int32_t kCommandSizeStoreState = 27;
constexpr int32_t kCommandSizeCreateStore = 26;
constexpr int32_t kCommandSizeUpgrade = 9;
constexpr int32_t kCommandSizeDemolish = 8;
constexpr int32_t kCommandSizeAttack = 20;
constexpr int32_t kCommandSizeBattleResult = 817;
constexpr int32_t kCommandSizeTradeOrder = 93;
constexpr int32_t kCommandSizeTradeOrderUpdate = 36;
constexpr int32_t kCommandSizeProposal = 21;
constexpr int32_t kCommandSizeDriftFlag = 6;
constexpr int32_t kCommandSizeRenameLeader = 38;
constexpr int32_t kCommandSizeSpyMission = 16;
constexpr int32_t kCommandSizeNameLandmark = 42;
constexpr int32_t kCommandSizeGoodsExchange = 24;
constexpr int32_t kCommandSizePayDemand = 8;
constexpr int32_t kCommandSizeMotherFlag = 9;
constexpr int32_t kCommandSizeRoute = 216;
constexpr int32_t kCommandSizeTollPercent = 7;
constexpr int32_t kCommandSizeAbandonColony = 8;
constexpr int32_t kCommandSizeCrownExpedition = 8;
constexpr int32_t kCommandSizeRenameUnit = 38;
constexpr int32_t kCommandSizeMapView = 12;
// Kind 33 carries a computer player's goal stream: +4 int32 length n, +8 n
// bytes; its size is n + 8. The table row holds the header part.
constexpr int32_t kCommandSizeAIStateHeader = 8;
constexpr int32_t kMaxAIStateLength = 7500;
constexpr int32_t kCommandSizeTurnTime = 8;
constexpr int32_t kCommandSizeTutorialState = 104;
constexpr int32_t kCommandSizeReveal = 8;
constexpr int32_t kCommandSizeKind37 = 40;
constexpr int32_t kCommandSizeRecruitLeader = 61;
constexpr int32_t kCommandSizeLeaderSkills = 15;
constexpr int32_t kCommandSizeTrainingState = 43;
constexpr int32_t kCommandSizePlayerName = 34;
constexpr int32_t kCommandSizeColonyFlag2 = 9;
constexpr int32_t kCommandSizeFederation = 8;
constexpr int32_t kCommandSizeAgreementAdd = 29;
constexpr int32_t kCommandSizeAgreementCancel = 8;
constexpr int32_t kCommandSizeAgreementAnswer = 16;
constexpr int32_t kCommandSizeAutoManage = 9;

// The largest record of any kind.
constexpr size_t kMaxCommandSize = kCommandSizeAIStateHeader + kMaxAIStateLength;

// The buffer: never holds kCommandBufferSize bytes or more.
constexpr uint32_t kCommandBufferSize = 300000;

// A handler takes the mode (1 or 2) and the command's address in the buffer;
// the queue ignores its result.
using CommandHandler = int (*)(int mode, uint8_t* command);

// One row of the kind table; row n holds kind n.
struct CommandKind {
    int32_t kind;
    int32_t size;
    CommandHandler handler;
};

// The 48 rows in kind order, followed by a row of zeros.
extern const CommandKind kCommandKinds[kCommandKindCount + 1];

// Header fields of a record.
inline int GetCommandKind(const uint8_t* command) {
    return command[kCommandKindOffset];
}
inline int GetCommandPlayer(const uint8_t* command) {
    return static_cast<int8_t>(command[kCommandPlayerOffset]);
}
inline int GetCommandTurn(const uint8_t* command) {
    return command[kCommandTurnOffset] | (command[kCommandTurnOffset + 1] << 8);
}

// Builds a record in its own zeroed storage: the header's kind and player
// and, for kind 33, the length field; the payload is written field by field
// at its offset. A write outside the record writes nothing and marks the
// builder failed (an anomaly is counted). An unknown kind, or a kind-33
// length outside 0..7,500, gives a failed builder of size 0.
class CommandBuilder {
  public:
    // ai_state_length is read only for kind 33.
    explicit CommandBuilder(int kind, int player, int32_t ai_state_length = 0);

    bool ok() const { return ok_; }
    size_t size() const { return size_; }
    uint8_t* data() { return bytes_; }
    const uint8_t* data() const { return bytes_; }

    CommandBuilder& U8(size_t offset, uint8_t value);
    CommandBuilder& S8(size_t offset, int8_t value);
    CommandBuilder& U16(size_t offset, uint16_t value);
    CommandBuilder& S16(size_t offset, int16_t value);
    CommandBuilder& U32(size_t offset, uint32_t value);
    CommandBuilder& S32(size_t offset, int32_t value);
    CommandBuilder& Bytes(size_t offset, const void* source, size_t length);

  private:
    bool Fits(size_t offset, size_t length);

    uint8_t bytes_[kMaxCommandSize] = {};
    size_t size_ = 0;
    bool ok_ = true;
};

// --- the buffer ---

// The command's size: its kind's table size; for kind 33 the int32 length at
// +4 plus 8. 0 (with an anomaly) for an unknown kind or a kind-33 length
// outside 0..7,500, so no walk ever steps by a nonsensical size.
int GetCommandSize(const uint8_t* command);

// The buffer's start (null before allocation) and its used length; the same
// as GameData::GetCommandQueue gives, for code that holds no game object.
uint8_t* GetCommandBuffer();
uint32_t GetCommandBytesUsed();

// Fills the whole buffer with zeros and sets the used length to 0.
void ClearCommandQueue();

// The command after the given one, or null: when the given one is not inside
// the used part, when its size is 0 (counted), or when the next offset is not
// below the used length.
uint8_t* NextCommand(const uint8_t* command);
// The first queued command of the kind whose int32 at id_offset is id, or
// null. Only whole records inside the used part are read.
uint8_t* FindQueuedCommand(int kind, size_t id_offset, int32_t id);

// Stamps the game's turn into the caller's record, then copies it behind the
// used part and runs its handler with mode 1 on the copy in the buffer.
// 0 when appended, or when the current-player filter refused it (a record
// of another player while a player's turn runs; counted); 1 when the buffer
// would reach its size, or the record is unusable (size 0, or a negative
// player byte, which no sort pass would keep); counted, nothing changes.
int AppendCommand(uint8_t* command);

// Stamps the turn, inserts the record at the buffer's front and runs its
// handler with mode 1 there. No player filter. 0 when inserted; 1 when full
// or unusable (as AppendCommand).
int PrependCommand(uint8_t* command);

// Removes a command from the buffer; no handler runs. 0 when removed, 1
// (counted) when the address is not a command inside the used part.
int DeleteCommand(uint8_t* command);

// Removes every command of the kind, keeping the order of the rest. 0.
int PurgeCommands(int kind);

// Stable sort by issuing player: players 0 to 6 in turn, then every command
// without a player (7 or more), each group in its previous order. A command
// that no pass keeps (a negative player byte, which append, prepend and the
// stream validator all refuse) is fatal: FatalError(10, "Sort Commands
// Failure\n").
void SortCommands();

// Calls the handler of the command's kind with (mode, command); an unknown
// kind counts an anomaly and gives 0.
int DispatchCommand(int mode, uint8_t* command);

// --- commands from outside ---

// Walks a block of raw command bytes from a turn file or a peer: every kind
// in 0..47, every size from the table (kind 33's length 0..7,500), every
// record whole inside the block, every player byte not negative and equal to
// expected_player, every turn stamp equal to expected_turn (-1 accepts any
// player, any turn). An empty block is valid. Anything else refuses the
// whole block: false, one anomaly counted.
bool ValidateCommandStream(const uint8_t* bytes, size_t length, int expected_player,
                           int expected_turn);

// Validates the block (as above) and copies it behind the used part, raising
// the used length; no handler runs. 0 when appended (or empty); 1 when the
// sum would reach the buffer's size; 2 when the block is refused as invalid.
// Nothing changes unless the result is 0.
int AppendRawCommands(const uint8_t* bytes, size_t length, int expected_player = -1,
                      int expected_turn = -1);

// --- for tests ---

// Installs a handler in place of the table's for one kind (null restores the
// table's handler).
void SetCommandHandlerForTest(int kind, CommandHandler handler);
// Restores every kind's handler from the table.
void ResetCommandHandlersForTest();

}  // namespace vantor
