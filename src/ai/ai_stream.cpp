/*
 * Turns the goal trees of a computer player into bytes and back. SendAIStateCommand writes them
 * through a bounded AIStream into a command record, ApplyAIStateCommand copies such a record into
 * the player's slot in g_buffers, and LoadGoalTrees rebuilds goals from a slot. References to
 * nodes travel as ids and are looked up in the two situation trees, so those must be filled before
 * goals are read. WriteAIState and ReadAIState move the slots to and from a saved game without
 * decoding the goals.
 */
#include "ai/ai_stream.hpp"

#include <cstring>
#include <vector>

#include "ai/ai_context.hpp"
#include "ai/computer_players.hpp"
#include "ai/goal.hpp"
#include "ai/goal_kinds.hpp"
#include "ai/situation.hpp"
#include "base/bytes.hpp"
#include "base/guard.hpp"
#include "objects/command_handlers.hpp"
#include "objects/command_queue.hpp"
#include "rules/players.hpp"

namespace vantor {

namespace {

AIStateBuffer g_buffers[kPlayerSlots];

// A record holds the command code in byte 0, the player in byte 1 and the stream length in bytes 4
// to 7; the stream follows.
constexpr size_t kCommandStreamOffset = 8;

// Whether size bytes from the record lie inside the used command buffer
// (a record outside the buffer is its caller's, whole by construction).
bool RecordHolds(const uint8_t* command, size_t size) {
    const uint8_t* buffer = GetCommandBuffer();
    const uint32_t used = GetCommandBytesUsed();
    if (buffer == nullptr || command < buffer || command >= buffer + used) return true;
    return static_cast<size_t>(command - buffer) + size <= used;
}

}  // namespace

AIStateBuffer* GetAIStateBuffer(int player) {
    if (player < 0 || player >= kPlayerSlots) return nullptr;
    return &g_buffers[player];
}

void ClearAIStateBuffers() {
    for (AIStateBuffer& buffer : g_buffers)
        buffer = AIStateBuffer{};
}

// --- the stream ---

AIStream::AIStream(uint8_t* base, int32_t limit, int32_t stored)
    : base_(base),
      limit_(limit),
      stored_(stored < 0       ? 0
              : stored > limit ? limit
                               : stored) {}

void AIStream::Put(const void* bytes, int n) {
    const int32_t start = count_;
    // The count grows even when the bytes are not stored, so a caller can tell from Count() that
    // the stream ran past its limit.
    count_ += n;
    if (count_ < limit_ && base_ != nullptr)
        std::memcpy(base_ + start, bytes, static_cast<size_t>(n));
}

void AIStream::W16(int32_t v) {
    uint8_t b[2];
    StoreU16(b, static_cast<uint16_t>(v));
    Put(b, 2);
}

void AIStream::W32(int32_t v) {
    uint8_t b[4];
    StoreU32(b, static_cast<uint32_t>(v));
    Put(b, 4);
}

void AIStream::WRef(const AiNode* node) {
    W32(node != nullptr ? node->Id() : -1);
}

void AIStream::Get(void* bytes, int n) {
    // One failed read spoils the rest: with 10 bytes stored and 8 read, R32 gives 0, moves the
    // count to 12, and later reads give zeros too.
    if (read_past_ || base_ == nullptr || count_ + n > stored_) {
        std::memset(bytes, 0, static_cast<size_t>(n));
        read_past_ = true;
        count_ += n;
        return;
    }
    std::memcpy(bytes, base_ + count_, static_cast<size_t>(n));
    count_ += n;
}

uint8_t AIStream::R8() {
    uint8_t b = 0;
    Get(&b, 1);
    return b;
}

int32_t AIStream::R16() {
    uint8_t b[2];
    Get(b, 2);
    // The cast through int16_t keeps the sign, so bytes FF FF read as -1, not 65535.
    return static_cast<int16_t>(LoadU16(b));
}

int32_t AIStream::R32() {
    uint8_t b[4];
    Get(b, 4);
    return static_cast<int32_t>(LoadU32(b));
}

NodeRef AIStream::RRef(RefScope scope) {
    NodeRef ref;
    const int32_t id = R32();
    // An id of -1 was saved for a null node and is not an error; broken is kept for an id that
    // neither searched tree holds.
    if (id == -1) return ref;
    if (scope != RefScope::kForeign) ref.node = FindAiNodeById(&OwnAiTree(), id);
    if (ref.node == nullptr && scope != RefScope::kOwn)
        ref.node = FindAiNodeById(&OtherAiTree(), id);
    if (ref.node == nullptr) ref.broken = true;
    return ref;
}

void AIStream::ZeroFrom(int32_t offset) {
    if (base_ == nullptr || offset < 0) return;
    if (offset < limit_) std::memset(base_ + offset, 0, static_cast<size_t>(limit_ - offset));
    // Nothing more is stored after a cut.
    if (count_ <= limit_) count_ = limit_ + 1;
}

// --- goal trees ---

void WriteGoalTree(AIStream& stream, Goal* goal) {
    if (stream.Overflowed()) return;
    const int32_t begin = stream.Count();
    goal->Save(stream);
    if (!stream.HasRoom(2)) {
        CountAnomaly();
        stream.ZeroFrom(begin);
        return;
    }
    std::vector<Goal*> children = goal->Children();
    // The count goes out before the children, so a cut among them can leave a count larger than
    // the trees that follow; ReadGoalTree deals with that.
    stream.W16(static_cast<int32_t>(children.size()));
    for (Goal* child : children)
        WriteGoalTree(stream, child);
}

// Reads a goal's kind byte, its own fields, a 16-bit child count and then the children in the same
// form. WriteGoalTree adds no kind byte, so each goal's Save must write it first. Returns null
// when the stream has run out or no goal can be made of the kind.
Goal* ReadGoalTree(AIStream& stream) {
    if (stream.Overflowed()) return nullptr;
    Goal* goal = NewGoalOfKind(stream.R8());
    if (goal == nullptr) return nullptr;
    goal->Load(stream);
    const int32_t n = stream.R16();
    Goal* last = nullptr;
    for (int32_t i = 0; i < n; ++i) {
        Goal* child = ReadGoalTree(stream);
        // The goals read so far are kept. If the second of three children fails, the first is
        // marked broken; if the first fails, the parent is.
        if (child == nullptr) {
            CountAnomaly();
            (last != nullptr ? last : goal)->state = kGoalBroken;
            break;
        }
        goal->AddChild(child);
        last = child;
    }
    if (n < 0 || stream.Overflowed()) {
        (last != nullptr ? last : goal)->state = kGoalBroken;
    }
    return goal;
}

void WriteTopGoals(AIStream& stream) {
    const AIState& state = GetAIState();
    // The format version, which ReadTopGoals keeps in the stream for the goals' Load calls.
    stream.W16(1);
    stream.W32(state.reserved0);
    stream.W32(state.reserved1);
    std::vector<Goal*>& goals = TopGoals();
    // Every top goal but the GENERAL goal, which the reader makes again.
    const int32_t n = goals.empty() ? 0 : static_cast<int32_t>(goals.size()) - 1;
    stream.W16(n);
    for (int32_t i = 0; i < n; ++i)
        WriteGoalTree(stream, goals[static_cast<size_t>(i)]);
}

void ReadTopGoals(AIStream& stream) {
    AIState& state = GetAIState();
    stream.version = stream.R16();
    state.reserved0 = stream.R32();
    state.reserved1 = stream.R32();
    const int32_t n = stream.R16();
    for (int32_t i = 0; i < n; ++i) {
        Goal* goal = ReadGoalTree(stream);
        if (goal == nullptr) {
            CountAnomaly();
            break;
        }
        TopGoals().push_back(goal);
    }
    // With exactly one goal in the list, the general goal is added behind it, in the last place,
    // which WriteTopGoals leaves out.
    if (TopGoals().size() == 1) TopGoals().push_back(NewGeneralGoal(15));
}

int32_t LoadGoalTrees(const AIStateBuffer& buffer) {
    int32_t length = buffer.length;
    if (length < 0 || length > kAIStreamLimit) {
        CountAnomaly();
        length = 0;
    }
    AIStream stream(const_cast<uint8_t*>(buffer.data), kAIStreamLimit, length);
    // An empty slot returns before ReadTopGoals, leaving the goal list and the AI state as they
    // were.
    if (length == 0) return 0;
    ReadTopGoals(stream);
    return stream.Count();
}

void SendAIStateCommand(int player) {
    if (player < 0 || player >= kPlayerSlots || !IsComputerPlayer(player)) return;
    // Older state records are dropped first, so the queue carries only the newest state.
    PurgeCommands(kCommandAIState);
    std::vector<uint8_t> record(kCommandStreamOffset + kAIStreamLimit + 4, 0);
    record[0] = static_cast<uint8_t>(kCommandAIState);
    record[1] = static_cast<uint8_t>(player);
    AIStream stream(record.data() + kCommandStreamOffset, kAIStreamLimit, 0);
    WriteTopGoals(stream);
    int32_t length = stream.Count();
    if (length > kAIStreamLimit) {
        CountAnomaly();
        length = kAIStreamLimit;
    }
    StoreU32(record.data() + 4, static_cast<uint32_t>(length));
    if (PrependCommand(record.data()) != 0) CountAnomaly();
}

int ApplyAIStateCommand(int mode, uint8_t* command) {
    if (mode != 1) return -1;
    if (command == nullptr) {
        CountAnomaly();
        return 0;
    }
    // Read as signed, byte FF becomes player -1, for which GetAIStateBuffer returns null.
    const int player = static_cast<int8_t>(command[1]);
    const int32_t length = static_cast<int32_t>(LoadU32(command + 4));
    AIStateBuffer* buffer = GetAIStateBuffer(player);
    // The record's size is length + 8: a length outside the buffer would
    // read past the record.
    if (buffer == nullptr || length < 0 || length > kAIStreamLimit ||
        !RecordHolds(command, static_cast<size_t>(length) + kCommandStreamOffset)) {
        CountAnomaly();
        return 0;
    }
    std::memcpy(buffer->data, command + kCommandStreamOffset, static_cast<size_t>(length));
    // Clearing the tail keeps bytes of a longer earlier state out of the slot, which WriteAIState
    // saves whole.
    std::memset(buffer->data + length, 0, static_cast<size_t>(kAIStreamLimit - length));
    buffer->length = length;
    return 0;
}

// --- the saved game's block ---

int WriteAIState(ByteWriter& out) {
    const size_t start = out.size();
    for (const AIStateBuffer& buffer : g_buffers) {
        out.S32(buffer.length);
        out.Bytes(buffer.data, sizeof buffer.data);
    }
    return static_cast<int>(out.size() - start);
}

int ReadAIState(ByteReader& in) {
    const size_t start = in.position();
    const size_t held = in.remaining();
    // Starting from zeros, a block that is too short leaves the slots it does not reach with
    // length 0, which LoadGoalTrees takes as empty.
    std::vector<uint8_t> block(kAIStateBlockSize, 0);
    const size_t take = held < kAIStateBlockSize ? held : kAIStateBlockSize;
    in.Bytes(block.data(), take);
    if (held != kAIStateBlockSize) CountAnomaly();
    // Everything left in the reader is consumed, so it must hold this block and nothing after it.
    if (held > kAIStateBlockSize) in.Skip(held - kAIStateBlockSize);
    for (int p = 0; p < kPlayerSlots; ++p) {
        const uint8_t* at = block.data() + static_cast<size_t>(p) * kAIStateBufferSize;
        AIStateBuffer& buffer = g_buffers[p];
        buffer.length = static_cast<int32_t>(LoadU32(at));
        std::memcpy(buffer.data, at + 4, sizeof buffer.data);
        if (buffer.length < 0 || buffer.length > kAIStreamLimit) {
            CountAnomaly();
            buffer.length = 0;
        }
    }
    return static_cast<int>(in.position() - start);
}

}  // namespace vantor
