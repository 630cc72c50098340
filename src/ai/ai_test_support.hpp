// Test helpers for the computer players: a goal tree written into a stream
// the size of a player's buffer, and read back.
#pragma once

#include <cstdint>
#include <vector>

#include "ai/ai_stream.hpp"
#include "ai/goal.hpp"

namespace vantor::test {

inline std::vector<uint8_t> WriteTree(Goal* goal) {
    std::vector<uint8_t> bytes(kAIStreamLimit, 0);
    AIStream out(bytes.data(), kAIStreamLimit, 0);
    WriteGoalTree(out, goal);
    bytes.resize(static_cast<size_t>(out.Count()));
    return bytes;
}

inline Goal* ReadTree(std::vector<uint8_t>& bytes) {
    AIStream in(bytes.data(), kAIStreamLimit, static_cast<int32_t>(bytes.size()));
    return ReadGoalTree(in);
}

}  // namespace vantor::test
