// Command blocks come from turn files and peers: the validator must take any
// bytes, and a block it accepts must enter the buffer whole, walk inside it
// record by record, and sort without loss.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "objects/command_queue.hpp"

namespace {

void Check(bool condition) {
    if (!condition) std::abort();
}

// Walks the buffer and checks that the records tile its used part exactly.
void CheckWalk() {
    const uint8_t* buffer = vantor::GetCommandBuffer();
    const uint32_t used = vantor::GetCommandBytesUsed();
    if (used == 0) return;
    uint32_t covered = 0;
    for (const uint8_t* c = buffer; c != nullptr; c = vantor::NextCommand(c)) {
        Check(c >= buffer && c < buffer + used);
        const int size = vantor::GetCommandSize(c);
        Check(size > 0 && static_cast<uint32_t>(size) <= used - static_cast<uint32_t>(c - buffer));
        Check(static_cast<uint32_t>(c - buffer) == covered);
        covered += static_cast<uint32_t>(size);
    }
    Check(covered == used);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool allocated = (vantor::AllocateCommandBuffer(), true);
    (void)allocated;
    if (size < 2) return 0;
    // The first two bytes choose what the block is expected to hold.
    const int expected_player = data[0] < 0x80 ? data[0] % 8 : -1;
    const int expected_turn = data[1] < 0x80 ? data[1] % 4 : -1;
    const uint8_t* block = data + 2;
    const size_t length = size - 2;

    vantor::ClearCommandQueue();
    if (!vantor::ValidateCommandStream(block, length, expected_player, expected_turn)) {
        Check(vantor::AppendRawCommands(block, length, expected_player, expected_turn) == 2);
        Check(vantor::GetCommandBytesUsed() == 0);
        return 0;
    }
    const int result = vantor::AppendRawCommands(block, length, expected_player, expected_turn);
    Check(result == (length < vantor::kCommandBufferSize ? 0 : 1));
    CheckWalk();
    vantor::SortCommands();
    CheckWalk();
    vantor::PurgeCommands(length > 0 ? block[0] : 0);
    CheckWalk();
    return 0;
}
