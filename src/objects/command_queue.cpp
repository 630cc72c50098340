/*
 * Queued game commands lie back to back as variable-size records in one fixed buffer, and a table
 * indexed by kind gives each its size and handler. Records filled by the builder enter through
 * append or prepend, which stamp the turn and dispatch them in mode 1 at once; a raw stream is
 * checked as a whole and copied in without dispatch. A run sorts the records by player and then
 * dispatches them in order. All of this shares one global state, which needs AllocateCommandBuffer
 * first. Handlers may edit the buffer in the middle of a run, so the editing functions also adjust
 * the run's position.
 */
#include "objects/command_queue.hpp"

#include <cstring>

#include "base/bytes.hpp"
#include "base/guard.hpp"
#include "base/memory.hpp"
#include "base/startup.hpp"
#include "objects/command_handlers.hpp"
#include "objects/current_player.hpp"
#include "objects/game_data.hpp"

namespace vantor {

// Lookups use the kind as the index, so the row order must follow the kind numbers; a row out of
// place would give a kind the wrong size and handler. The closing null row lies at index
// kCommandKindCount, which the range checks keep out of reach. The row of kind 33 holds its header
// size only, and SizeForKind adds the payload.
const CommandKind kCommandKinds[kCommandKindCount + 1] = {
    {kCommandKind0, kCommandSizeKind0, ApplyCommand0},
    {kCommandFoundColony, kCommandSizeFoundColony, ApplyFoundColonyCommand},
    {kCommandBuild, kCommandSizeBuild, ApplyBuildCommand},
    {kCommandBuildUnit, kCommandSizeBuildUnit, ApplyBuildUnitCommand},
    {kCommandRemoveThing, kCommandSizeRemoveThing, ApplyRemoveThingCommand},
    {kCommandMove, kCommandSizeMove, ApplyMoveCommand},
    {kCommandMoveStep, kCommandSizeMoveStep, ApplyMoveStepCommand},
    {kCommandUnitSync, kCommandSizeUnitSync, ApplyUnitSyncCommand},
    {kCommandExplore, kCommandSizeExplore, ApplyExploreCommand},
    {kCommandKind9, kCommandSizeKind9, ApplyCommand9},
    {kCommandIdCounter, kCommandSizeIdCounter, ApplyIdCounterCommand},
    {kCommandStoreState, kCommandSizeStoreState, ApplyStoreStateCommand},
    {kCommandCreateStore, kCommandSizeCreateStore, ApplyCreateStoreCommand},
    {kCommandUpgrade, kCommandSizeUpgrade, ApplyUpgradeCommand},
    {kCommandDemolish, kCommandSizeDemolish, ApplyDemolishCommand},
    {kCommandAttack, kCommandSizeAttack, ApplyAttackCommand},
    {kCommandBattleResult, kCommandSizeBattleResult, ApplyBattleResultCommand},
    {kCommandTradeOrder, kCommandSizeTradeOrder, ApplyTradeOrderCommand},
    {kCommandTradeOrderUpdate, kCommandSizeTradeOrderUpdate, ApplyTradeOrderUpdateCommand},
    {kCommandProposal, kCommandSizeProposal, ApplyProposalCommand},
    {kCommandDriftFlag, kCommandSizeDriftFlag, ApplyDriftFlagCommand},
    {kCommandRenameLeader, kCommandSizeRenameLeader, ApplyRenameLeaderCommand},
    {kCommandSpyMission, kCommandSizeSpyMission, ApplySpyMissionCommand},
    {kCommandNameLandmark, kCommandSizeNameLandmark, ApplyNameLandmarkCommand},
    {kCommandGoodsExchange, kCommandSizeGoodsExchange, ApplyGoodsExchangeCommand},
    {kCommandPayDemand, kCommandSizePayDemand, ApplyPayDemandCommand},
    {kCommandMotherFlag, kCommandSizeMotherFlag, ApplyMotherFlagCommand},
    {kCommandRoute, kCommandSizeRoute, ApplyRouteCommand},
    {kCommandTollPercent, kCommandSizeTollPercent, ApplyTollPercentCommand},
    {kCommandAbandonColony, kCommandSizeAbandonColony, ApplyAbandonColonyCommand},
    {kCommandCrownExpedition, kCommandSizeCrownExpedition, ApplyCrownExpeditionCommand},
    {kCommandRenameUnit, kCommandSizeRenameUnit, ApplyRenameUnitCommand},
    {kCommandMapView, kCommandSizeMapView, ApplyMapViewCommand},
    {kCommandAIState, kCommandSizeAIStateHeader, ApplyAIStateCommand},
    {kCommandTurnTime, kCommandSizeTurnTime, ApplyTurnTimeCommand},
    {kCommandTutorialState, kCommandSizeTutorialState, ApplyTutorialStateCommand},
    {kCommandReveal, kCommandSizeReveal, ApplyRevealCommand},
    {kCommandKind37, kCommandSizeKind37, ApplyCommand37},
    {kCommandRecruitLeader, kCommandSizeRecruitLeader, ApplyRecruitLeaderCommand},
    {kCommandLeaderSkills, kCommandSizeLeaderSkills, ApplyLeaderSkillsCommand},
    {kCommandTrainingState, kCommandSizeTrainingState, ApplyTrainingStateCommand},
    {kCommandPlayerName, kCommandSizePlayerName, ApplyPlayerNameCommand},
    {kCommandColonyFlag2, kCommandSizeColonyFlag2, ApplyColonyFlag2Command},
    {kCommandFederation, kCommandSizeFederation, ApplyFederationCommand},
    {kCommandAgreementAdd, kCommandSizeAgreementAdd, ApplyAgreementAddCommand},
    {kCommandAgreementCancel, kCommandSizeAgreementCancel, ApplyAgreementCancelCommand},
    {kCommandAgreementAnswer, kCommandSizeAgreementAnswer, ApplyAgreementAnswerCommand},
    {kCommandAutoManage, kCommandSizeAutoManage, ApplyAutoManageCommand},
    {0, 0, nullptr},
};

namespace {

constexpr uint32_t kBufferTag = 0x434D4442u;   // "CMDB"
constexpr uint32_t kScratchTag = 0x434D4453u;  // "CMDS"

// The passes of the sort: players 0 to 6, then every command without one.
constexpr int kSortPlayerPasses = 7;

// The bytes from 0 up to used hold whole records without gaps. No record boundaries are stored:
// they follow only from adding up sizes from offset 0, so one wrong size makes everything behind
// it unreadable.
struct QueueState {
    uint8_t* buffer = nullptr;
    // The sort builds its output here, so a buffer of any fill can be
    // sorted; prepend also parks its record here while the buffer moves.
    uint8_t* scratch = nullptr;
    // Also the offset where the next record is appended. GetCommandQueue hands out the address of
    // this field, so code elsewhere can read and change it directly.
    uint32_t used = 0;

    // While RunCommands runs: the offset of the command being run (or, when
    // that one was removed, of the next one to run). Delete, purge, prepend
    // and clear keep it on a command boundary, so the run neither loses nor
    // misreads a command when a handler changes the buffer.
    bool running = false;
    uint32_t run_offset = 0;
    // Tells RunCommands to go on at run_offset itself instead of stepping over a command there.
    bool run_current_removed = false;
};

QueueState g_queue;
// A null entry means the handler from kCommandKinds is used.
CommandHandler g_test_handlers[kCommandKindCount] = {};

// The ranges may overlap, which the shifts within the buffer rely on. A length of 0 returns before
// the pointers are used, so an empty tail or a null source with no bytes is fine.
void MoveBytes(uint8_t* dest, const uint8_t* source, size_t length) {
    if (length == 0 || dest == source) return;
    CheckedMemmove(dest, source, static_cast<int64_t>(length), __FILE__, __LINE__);
}

// The offset of a pointer inside the used part, or false.
bool OffsetInUsedPart(const uint8_t* command, uint32_t* offset) {
    if (g_queue.buffer == nullptr || command == nullptr) return false;
    const uintptr_t start = reinterpret_cast<uintptr_t>(g_queue.buffer);
    const uintptr_t address = reinterpret_cast<uintptr_t>(command);
    // The first test keeps the subtraction from wrapping below zero. With used at 0 every address
    // is refused.
    if (address < start || address - start >= g_queue.used) return false;
    *offset = static_cast<uint32_t>(address - start);
    return true;
}

// The size of the command at an offset of the used part, or 0 (counted)
// when it is unusable or reaches past the used length.
uint32_t SizeAt(uint32_t offset) {
    // Kind 33 reads its length behind the header: it must lie in the used
    // part too.
    if (g_queue.buffer[offset + kCommandKindOffset] == kCommandAIState &&
        g_queue.used - offset < static_cast<uint32_t>(kCommandSizeAIStateHeader)) {
        CountAnomaly();
        return 0;
    }
    // GetCommandSize has already counted an unusable record, so 0 is passed on without a second
    // count.
    const int size = GetCommandSize(g_queue.buffer + offset);
    if (size <= 0) return 0;
    // With used at 100 and a command of 12 bytes at offset 90, only 10 bytes are left, so the
    // record is refused. Callers must pass an offset below used, or the subtraction would wrap.
    if (static_cast<uint32_t>(size) > g_queue.used - offset) {
        CountAnomaly();
        return 0;
    }
    return static_cast<uint32_t>(size);
}

// Whether a command starts at this offset of the used part.
bool IsCommandStart(uint32_t offset) {
    // Boundaries can only be found by walking from the front. With commands of 12 and 20 bytes,
    // offset 12 is met exactly, while offset 20 is stepped over to 32 and refused.
    uint32_t at = 0;
    while (at < offset) {
        const uint32_t size = SizeAt(at);
        if (size == 0) return false;
        at += size;
    }
    return at == offset;
}

// The turn is cut to 16 bits, so turn 65,537 is stored as 1; ValidateCommandStream cuts the
// expected turn in the same way. Without a game the stamp is 0.
void StampTurn(uint8_t* command) {
    GameData* game = GetGameData();
    const int turn = game != nullptr ? game->GetTurn() : 0;
    StoreU16(command + kCommandTurnOffset, static_cast<uint16_t>(turn));
}

// Whether a record may enter the buffer: a known size and a player byte that
// the sort keeps.
bool IsUsableRecord(const uint8_t* command, int size) {
    // A negative player would match no pass of SortCommands, and the missing bytes would end in
    // its fatal error.
    return size > 0 && GetCommandPlayer(command) >= 0;
}

// The size a record of a kind must have: the table's, or for kind 33 the
// header plus its length, which must be 0..7,500. 0 when unusable.
int32_t SizeForKind(int kind, int32_t ai_state_length) {
    if (kind < 0 || kind >= kCommandKindCount) return 0;
    if (kind != kCommandAIState) return kCommandKinds[kind].size;
    if (ai_state_length < 0 || ai_state_length > kMaxAIStateLength) return 0;
    return kCommandSizeAIStateHeader + ai_state_length;
}

}  // namespace

// --- the builder ---

CommandBuilder::CommandBuilder(int kind, int player, int32_t ai_state_length) {
    const int32_t size = SizeForKind(kind, ai_state_length);
    // The player is stored as a signed byte, hence the range. A negative player can be built, but
    // append and prepend refuse the record.
    if (size == 0 || player < -128 || player > 127) {
        CountAnomaly();
        ok_ = false;
        return;
    }
    size_ = static_cast<size_t>(size);
    bytes_[kCommandKindOffset] = static_cast<uint8_t>(kind);
    bytes_[kCommandPlayerOffset] = static_cast<uint8_t>(static_cast<int8_t>(player));
    // The length has to be in the record itself, because GetCommandSize reads it from there once
    // the record leaves the builder.
    if (kind == kCommandAIState) StoreS32(bytes_ + kCommandPayloadOffset, ai_state_length);
}

// Comparing the length with the room left avoids a sum that could overflow. In a record of 12
// bytes, 4 bytes at offset 10 are refused because only 2 are left. A failure clears ok_ and skips
// that write; later writes that fit still go through, but they don't set ok_ again.
bool CommandBuilder::Fits(size_t offset, size_t length) {
    if (offset <= size_ && length <= size_ - offset) return true;
    CountAnomaly();
    ok_ = false;
    return false;
}

CommandBuilder& CommandBuilder::U8(size_t offset, uint8_t value) {
    if (Fits(offset, 1)) bytes_[offset] = value;
    return *this;
}

CommandBuilder& CommandBuilder::S8(size_t offset, int8_t value) {
    // The cast keeps the bit pattern, so -1 is stored as 0xFF. S16 and S32 work the same way.
    return U8(offset, static_cast<uint8_t>(value));
}

CommandBuilder& CommandBuilder::U16(size_t offset, uint16_t value) {
    if (Fits(offset, 2)) StoreU16(bytes_ + offset, value);
    return *this;
}

CommandBuilder& CommandBuilder::S16(size_t offset, int16_t value) {
    return U16(offset, static_cast<uint16_t>(value));
}

CommandBuilder& CommandBuilder::U32(size_t offset, uint32_t value) {
    if (Fits(offset, 4)) StoreU32(bytes_ + offset, value);
    return *this;
}

CommandBuilder& CommandBuilder::S32(size_t offset, int32_t value) {
    return U32(offset, static_cast<uint32_t>(value));
}

CommandBuilder& CommandBuilder::Bytes(size_t offset, const void* source, size_t length) {
    // Only a null source with bytes to copy is an error; null with length 0 passes and writes
    // nothing.
    if (source == nullptr && length > 0) {
        CountAnomaly();
        ok_ = false;
        return *this;
    }
    if (Fits(offset, length))
        MoveBytes(bytes_ + offset, static_cast<const uint8_t*>(source), length);
    return *this;
}

// --- the buffer ---

void AllocateCommandBuffer() {
    // A second call keeps the memory and only empties the queue, so pointers to the buffer handed
    // out earlier stay valid.
    if (g_queue.buffer != nullptr) {
        ClearCommandQueue();
        return;
    }
    g_queue = QueueState{};
    g_queue.buffer = static_cast<uint8_t*>(AllocMem(kCommandBufferSize, kBufferTag));
    g_queue.scratch = static_cast<uint8_t*>(AllocMem(kCommandBufferSize, kScratchTag));
}

void FreeCommandBuffer() {
    if (g_queue.buffer != nullptr) FreeMem(g_queue.buffer);
    if (g_queue.scratch != nullptr) FreeMem(g_queue.scratch);
    // The reset nulls both pointers, so a repeated call frees nothing and later calls see that
    // there is no buffer.
    g_queue = QueueState{};
}

// Both results point at live state, not at copies. The buffer pointer goes stale after
// FreeCommandBuffer.
void GameData::GetCommandQueue(uint8_t** buffer, uint32_t** used) {
    if (buffer != nullptr) *buffer = g_queue.buffer;
    if (used != nullptr) *used = &g_queue.used;
}

uint8_t* GetCommandBuffer() {
    return g_queue.buffer;
}

uint32_t GetCommandBytesUsed() {
    return g_queue.used;
}

// This can't know where the caller's memory ends: the header, and for kind 33 the length field
// behind it, must be readable. SizeAt and ValidateCommandStream check that themselves before they
// rely on the length.
int GetCommandSize(const uint8_t* command) {
    if (command == nullptr) {
        CountAnomaly();
        return 0;
    }
    const int kind = command[kCommandKindOffset];
    const int32_t length =
        kind == kCommandAIState ? LoadS32(command + kCommandPayloadOffset) : int32_t{0};
    const int32_t size = SizeForKind(kind, length);
    if (size == 0) CountAnomaly();
    return size;
}

void ClearCommandQueue() {
    if (g_queue.buffer == nullptr) {
        CountAnomaly();
        return;
    }
    CheckedMemset(g_queue.buffer, 0, kCommandBufferSize, __FILE__, __LINE__);
    g_queue.used = 0;
    // If a handler clears the queue during a run, the run goes on at offset 0. It ends there when
    // the queue is still empty, or runs what the handler has appended since.
    if (g_queue.running) {
        g_queue.run_offset = 0;
        g_queue.run_current_removed = true;
    }
}

// Null means the end of the queue, a pointer outside the used part or an unusable record. The
// pointer must be at the start of a command; unlike DeleteCommand, this doesn't check it.
uint8_t* NextCommand(const uint8_t* command) {
    uint32_t offset = 0;
    if (!OffsetInUsedPart(command, &offset)) return nullptr;
    const uint32_t size = SizeAt(offset);  // counts a size of 0
    if (size == 0) return nullptr;
    const uint32_t next = offset + size;
    if (next >= g_queue.used) return nullptr;
    return g_queue.buffer + next;
}

// Returns the first match in buffer order. The pointer leads into the buffer, so a later prepend,
// delete, purge or sort can leave it at other bytes.
uint8_t* FindQueuedCommand(int kind, size_t id_offset, int32_t id) {
    uint8_t* const base = GetCommandBuffer();
    const uint32_t used = GetCommandBytesUsed();
    if (base == nullptr || used == 0) return nullptr;
    for (uint8_t* command = base; command != nullptr; command = NextCommand(command)) {
        const int size = GetCommandSize(command);
        const size_t offset = static_cast<size_t>(command - base);
        if (size <= 0 || offset + static_cast<size_t>(size) > used) break;
        if (GetCommandKind(command) != kind) continue;
        // A record too short to hold four bytes at id_offset is passed over, so the load never
        // reaches into the next command.
        if (id_offset + 4 > static_cast<size_t>(size)) continue;
        if (LoadS32(command + id_offset) == id) return command;
    }
    return nullptr;
}

int AppendCommand(uint8_t* command) {
    if (command == nullptr || g_queue.buffer == nullptr) {
        CountAnomaly();
        return 1;
    }
    const int size = GetCommandSize(command);
    // The stamp goes into the caller's own record, before the checks below, so even a refused
    // record carries the new turn.
    StampTurn(command);
    // While a current player is set, a record of another player is counted and dropped with the
    // answer 0; the answer 1 is for a missing buffer, an unusable record or lack of room.
    if (CurrentPlayerIndex != kNoCurrentPlayer && GetCommandPlayer(command) != CurrentPlayerIndex) {
        CountAnomaly();
        return 0;
    }
    if (!IsUsableRecord(command, size) ||
        g_queue.used + static_cast<uint32_t>(size) >= kCommandBufferSize) {
        CountAnomaly();
        return 1;
    }
    uint8_t* copy = g_queue.buffer + g_queue.used;
    MoveBytes(copy, command, static_cast<size_t>(size));
    // The length is raised before the dispatch, so the handler finds its own command in the queue
    // and anything it appends lands behind it. It works on the copy in the buffer, so its changes
    // to the record stay in the queue.
    g_queue.used += static_cast<uint32_t>(size);
    DispatchCommand(1, copy);
    return 0;
}

// Unlike AppendCommand, this doesn't compare the record's player with the current one.
int PrependCommand(uint8_t* command) {
    if (command == nullptr || g_queue.buffer == nullptr) {
        CountAnomaly();
        return 1;
    }
    const int size = GetCommandSize(command);
    StampTurn(command);
    if (!IsUsableRecord(command, size) ||
        g_queue.used + static_cast<uint32_t>(size) >= kCommandBufferSize) {
        CountAnomaly();
        return 1;
    }
    const uint32_t n = static_cast<uint32_t>(size);
    // The record may lie inside the buffer, which is about to move.
    MoveBytes(g_queue.scratch, command, n);
    MoveBytes(g_queue.buffer + n, g_queue.buffer, g_queue.used);
    MoveBytes(g_queue.buffer, g_queue.scratch, n);
    g_queue.used += n;
    // The running command has moved up by n: at offset 40, a new record of 12 bytes puts it at 52.
    // The run continues behind it, so the new record at the front gets only the dispatch below.
    if (g_queue.running) g_queue.run_offset += n;
    DispatchCommand(1, g_queue.buffer);
    return 0;
}

int DeleteCommand(uint8_t* command) {
    uint32_t offset = 0;
    // Cutting at an address inside a record would shift every later boundary, so the start is
    // verified by a walk from the front.
    if (!OffsetInUsedPart(command, &offset) || !IsCommandStart(offset)) {
        CountAnomaly();
        return 1;
    }
    const uint32_t n = SizeAt(offset);
    if (n == 0) return 1;
    // With 100 bytes used and 12 removed at offset 40, the 48 bytes from 52 on move down to 40,
    // and used becomes 88.
    MoveBytes(command, command + n, g_queue.used - offset - n);
    g_queue.used -= n;
    if (g_queue.running) {
        // An earlier command is gone, so the running one now lies n bytes lower.
        if (offset < g_queue.run_offset) {
            g_queue.run_offset -= n;
        } else if (offset == g_queue.run_offset) {
            // The next command now lies where the removed one was.
            g_queue.run_current_removed = true;
        }
    }
    return 0;
}

// Compacts in place in one walk: write never passes read, so kept records only move down over
// bytes already handled. An unusable record ends the walk, and used is then cut to what was kept
// up to there.
int PurgeCommands(int kind) {
    if (g_queue.buffer == nullptr) return 0;
    uint32_t read = 0;
    uint32_t write = 0;
    bool run_offset_moved = false;
    while (read < g_queue.used) {
        const uint32_t n = SizeAt(read);
        if (n == 0) break;
        const bool removed = g_queue.buffer[read + kCommandKindOffset] == kind;
        // Where the walk meets the running command, write is its new offset. If a removed record
        // of 12 bytes and a kept one of 12 lie before it, it moves from 24 to 12.
        if (g_queue.running && !run_offset_moved && read == g_queue.run_offset) {
            g_queue.run_offset = write;
            if (removed) g_queue.run_current_removed = true;
            run_offset_moved = true;
        }
        if (!removed) {
            MoveBytes(g_queue.buffer + write, g_queue.buffer + read, n);
            write += n;
        }
        read += n;
    }
    // The run position can lie at the end of the used part, when the last command was the running
    // one and has been deleted. The walk never meets it, so it follows the new end.
    if (g_queue.running && !run_offset_moved) g_queue.run_offset = write;
    g_queue.used = write;
    return 0;
}

void SortCommands() {
    if (g_queue.buffer == nullptr) return;
    if (g_queue.running) {
        // Reordering under a running walk would make it run commands twice
        // or not at all.
        CountAnomaly();
        return;
    }
    uint32_t out = 0;
    // One walk over the buffer per player keeps each player's commands in the order they were
    // queued: players 2, 0, 2 become 0, 2, 2. The final pass takes players 7 and up together, in
    // queue order.
    for (int pass = 0; pass <= kSortPlayerPasses; ++pass) {
        uint32_t offset = 0;
        while (offset < g_queue.used) {
            const uint32_t n = SizeAt(offset);
            if (n == 0) break;
            const int player = GetCommandPlayer(g_queue.buffer + offset);
            const bool in_pass = pass < kSortPlayerPasses ? player == pass : player >= pass;
            if (in_pass && n <= kCommandBufferSize - out) {
                MoveBytes(g_queue.scratch + out, g_queue.buffer + offset, n);
                out += n;
            }
            offset += n;
        }
    }
    // Each record must have been copied exactly once. An unusable record or a negative player
    // leaves the output short, and copying it back would lose commands.
    if (out != g_queue.used) FatalError(10, "Sort Commands Failure\n");
    MoveBytes(g_queue.buffer, g_queue.scratch, out);
}

// The run itself removes nothing: commands stay queued unless a handler deletes them or the queue
// is cleared.
void GameData::RunCommands(int mode) {
    if (g_queue.buffer == nullptr) return;
    if (g_queue.running || (mode != 1 && mode != 2)) {
        CountAnomaly();
        return;
    }
    // This has to come before running is set, because SortCommands refuses to work during a run.
    SortCommands();
    g_queue.running = true;
    uint32_t offset = 0;
    // The used length is read anew each round, so commands that handlers append are run in this
    // same run.
    while (g_queue.used != 0 && offset < g_queue.used) {
        g_queue.run_offset = offset;
        g_queue.run_current_removed = false;
        DispatchCommand(mode, g_queue.buffer + offset);
        if (g_queue.run_current_removed) {
            offset = g_queue.run_offset;
            continue;
        }
        // The size is read again: the handler may have changed the buffer.
        const uint32_t n = SizeAt(g_queue.run_offset);
        if (n == 0) break;
        // The step starts from run_offset, not from the local offset, which is out of date once a
        // handler has prepended or deleted commands.
        offset = g_queue.run_offset + n;
    }
    g_queue.running = false;
    g_queue.run_offset = 0;
    g_queue.run_current_removed = false;
}

int DispatchCommand(int mode, uint8_t* command) {
    if (command == nullptr || (mode != 1 && mode != 2)) {
        CountAnomaly();
        return 0;
    }
    const int kind = command[kCommandKindOffset];
    // This bound protects both arrays indexed below.
    if (kind >= kCommandKindCount) {
        CountAnomaly();
        return 0;
    }
    const CommandHandler handler =
        g_test_handlers[kind] != nullptr ? g_test_handlers[kind] : kCommandKinds[kind].handler;
    return handler(mode, command);
}

// --- commands from outside ---

bool ValidateCommandStream(const uint8_t* bytes, size_t length, int expected_player,
                           int expected_turn) {
    if (length == 0) return true;
    if (bytes == nullptr) {
        CountAnomaly();
        return false;
    }
    size_t offset = 0;
    // Every failed check leaves the loop with offset short of length, so the single comparison at
    // the end decides. The order matters: the header must be present before the kind is read, and
    // the longer header of kind 33 before its length.
    while (offset < length) {
        const size_t left = length - offset;
        const uint8_t* command = bytes + offset;
        if (left < kCommandHeaderSize) break;
        const int kind = command[kCommandKindOffset];
        if (kind >= kCommandKindCount) break;
        int32_t ai_state_length = 0;
        if (kind == kCommandAIState) {
            if (left < static_cast<size_t>(kCommandSizeAIStateHeader)) break;
            ai_state_length = LoadS32(command + kCommandPayloadOffset);
        }
        const int32_t size = SizeForKind(kind, ai_state_length);
        if (size == 0 || static_cast<size_t>(size) > left) break;
        const int player = GetCommandPlayer(command);
        // An expected player of -1 accepts every player from 0 up; negative ones are refused
        // because the sort has no pass for them.
        if (player < 0 || (expected_player != -1 && player != expected_player)) break;
        if (expected_turn != -1 &&
            GetCommandTurn(command) != static_cast<uint16_t>(expected_turn)) {
            break;
        }
        offset += static_cast<size_t>(size);
    }
    if (offset == length) return true;
    CountAnomaly();
    return false;
}

// All or nothing: 2 means the stream was invalid, 1 that there is no buffer or not enough room, 0
// that everything was copied or there was nothing to copy. The records keep the turns they came
// with, and no handler runs until RunCommands.
int AppendRawCommands(const uint8_t* bytes, size_t length, int expected_player, int expected_turn) {
    if (!ValidateCommandStream(bytes, length, expected_player, expected_turn)) return 2;
    if (length == 0) return 0;
    // A stream that would fill the buffer to its last byte is refused, the same limit as in
    // AppendCommand.
    if (g_queue.buffer == nullptr || length >= kCommandBufferSize - g_queue.used) {
        CountAnomaly();
        return 1;
    }
    MoveBytes(g_queue.buffer + g_queue.used, bytes, length);
    g_queue.used += static_cast<uint32_t>(length);
    return 0;
}

// --- the queue's own handlers ---

int ApplyCommand0(int, uint8_t*) {
    CountAnomaly();
    return 0;
}

int ApplyCommand9(int, uint8_t*) {
    CountAnomaly();
    return 0;
}

int ApplyCommand37(int, uint8_t*) {
    return 1;
}

// --- for tests ---

void SetCommandHandlerForTest(int kind, CommandHandler handler) {
    // Passing a null handler brings back the table's handler for that kind.
    if (kind < 0 || kind >= kCommandKindCount) {
        CountAnomaly();
        return;
    }
    g_test_handlers[kind] = handler;
}

void ResetCommandHandlersForTest() {
    for (CommandHandler& handler : g_test_handlers)
        handler = nullptr;
}

}  // namespace vantor
