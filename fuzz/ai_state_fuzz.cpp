// The computer players' state comes from saved games and from command 33 of
// other machines: the AIAI block must take any bytes, and the goal-stream
// reader must take any buffer over a small situation tree without reading
// past it, leaving goals that write back into the limit and delete cleanly.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "ai/ai_stream.hpp"
#include "ai/computer_players.hpp"
#include "ai/goal.hpp"
#include "ai/situation.hpp"
#include "base/bytes.hpp"

namespace {

void Check(bool condition) {
    if (!condition) std::abort();
}

void BuildTree() {
    using namespace vantor;
    ClearSituationTrees();
    auto* colony = new AiColonyNode(1, &OwnAiTree());
    auto* leader = new AiMilitaryNode(2, colony);
    new AiMilitaryNode(3, leader);
    new AiUnitNode(4, &OwnAiTree());
    new AiColonyNode(5, &OtherAiTree());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace vantor;
    // The block.
    {
        ByteReader in(data, size);
        Check(ReadAIState(in) == static_cast<int>(size));
        for (int p = 0; p < 7; ++p) {
            const AIStateBuffer* buffer = GetAIStateBuffer(p);
            Check(buffer->length >= 0 && buffer->length <= kAIStreamLimit);
        }
    }
    // The goal stream over the bytes.
    BuildTree();
    AIStateBuffer buffer;
    const size_t n = size < static_cast<size_t>(kAIStreamLimit) ? size : kAIStreamLimit;
    std::memcpy(buffer.data, data, n);
    buffer.length = static_cast<int32_t>(n);
    Check(LoadGoalTrees(buffer) >= 0);
    std::vector<uint8_t> out(kAIStreamLimit, 0);
    AIStream stream(out.data(), kAIStreamLimit, 0);
    WriteTopGoals(stream);
    DeleteTopGoals();
    ClearSituationTrees();
    return 0;
}
