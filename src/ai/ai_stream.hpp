// The computer players' state between turns: per player a buffer of at most
// 7,500 bytes holding its goal trees as a little-endian stream. The stream
// travels as game command 33 and the seven buffers are saved as one block.
#pragma once

#include <cstddef>
#include <cstdint>

namespace vantor {

class AiNode;
class Goal;

constexpr int32_t kAIStreamLimit = 7500;
constexpr size_t kAIStateBufferSize = 4 + kAIStreamLimit;     // 7,504
constexpr size_t kAIStateBlockSize = 7 * kAIStateBufferSize;  // 52,528

struct AIStateBuffer {
    int32_t length = 0;
    uint8_t data[kAIStreamLimit] = {};
};
AIStateBuffer* GetAIStateBuffer(int player);
void ClearAIStateBuffers();

// Where a reference is resolved.
enum class RefScope { kOwn, kForeign, kAny };

// A node reference as read: none (-1), a node, or broken (not found).
struct NodeRef {
    AiNode* node = nullptr;
    bool broken = false;
};

// A bounded stream over a caller's memory. Writing adds to the count and
// stores only while the new count is below the limit; reading takes bytes
// while they lie inside the stored length, else gives zeros and marks the
// stream overflowed.
class AIStream {
  public:
    // For writing: stored is ignored. For reading: the bytes held.
    AIStream(uint8_t* base, int32_t limit, int32_t stored);

    void Put(const void* bytes, int n);
    void W8(uint8_t v) { Put(&v, 1); }
    void W16(int32_t v);
    void W32(int32_t v);
    void WRef(const AiNode* node);
    void WPos(int32_t pos) { W32(pos); }

    void Get(void* bytes, int n);
    uint8_t R8();
    int32_t R16();  // signed 16-bit
    int32_t R32();
    NodeRef RRef(RefScope scope);
    int32_t RPos() { return R32(); }

    int32_t Count() const { return count_; }
    bool Overflowed() const { return count_ > limit_ || read_past_; }
    bool HasRoom(int n) const { return count_ + n < limit_; }
    // Zero-fills the stored bytes from a count value to the limit, and
    // ends the writing: nothing after a cut tree is stored.
    void ZeroFrom(int32_t offset);

    int32_t version = 1;

  private:
    uint8_t* base_;
    int32_t limit_;
    int32_t stored_;
    int32_t count_ = 0;
    bool read_past_ = false;
};

// The goal trees of the player's buffer into the top-goal list; the count
// read.
int32_t LoadGoalTrees(const AIStateBuffer& buffer);
// Writes the top goals into stream (header included).
void WriteTopGoals(AIStream& stream);
void ReadTopGoals(AIStream& stream);
void WriteGoalTree(AIStream& stream, Goal* goal);
Goal* ReadGoalTree(AIStream& stream);
// Command 33 for the player, at the front of the command buffer.
void SendAIStateCommand(int player);

}  // namespace vantor
