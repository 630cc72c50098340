// A received turn file comes from another machine: MergeTurnFile must take
// any bytes, merge only sound blocks of the game's players and leave the
// command buffer walkable. The input is what the received file holds before
// scrambling. A record of the game's own turn made from another saved game
// is fatal by design, so such a record's checksum is made the game's before
// the merge (its blocks are still merged).
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "base/buffered_file.hpp"
#include "base/bytes.hpp"
#include "fuzz_support.hpp"
#include "objects/command_queue.hpp"
#include "objects/game_data.hpp"
#include "rules/game_header.hpp"
#include "rules/players.hpp"
#include "session/game_files.hpp"
#include "session/setup_record.hpp"
#include "session/turn_machine.hpp"

namespace {

constexpr int32_t kGameId = 1;
constexpr int kTurn = 3;
constexpr int32_t kStateCrc = 0x1234;
constexpr size_t kRecordAt = 16;  // "GAM " header, "TGAM" header

std::vector<uint8_t> g_own_turn_file;

// A game of three players at turn 3 and its turn file.
bool MakeGame() {
    vantor::GameData* game = vantor::MakeFuzzGameData("merge_turn_file_fuzz");
    if (game == nullptr) return false;
    vantor::GameSetupRecord record;
    record.gameId = kGameId;
    record.turn = kTurn;
    record.stateCrc = kStateCrc;
    record.version = vantor::kSavedGameVersion;
    record.playerCount = 3;
    for (int s = 0; s < 3; ++s) {
        record.slots[s].slotIndex = static_cast<uint8_t>(s);
        record.slots[s].turnState = vantor::kTurnStateWaiting;
        record.slots[s].controller =
            s == 0 ? vantor::kControllerHuman : vantor::kControllerComputer;
    }
    vantor::SetCurrentGame(&record);
    vantor::ApplySetupRecord(record);
    if (vantor::WriteTurnFile() != 0) return false;
    const int file = vantor::FileOpen("00000001.TV6", vantor::kFileRead);
    g_own_turn_file.resize(static_cast<size_t>(vantor::FileLength(file)));
    vantor::FileRead(file, g_own_turn_file.data(), static_cast<int32_t>(g_own_turn_file.size()));
    vantor::FileClose(file);
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool ready = MakeGame();
    if (!ready || size > (1u << 20)) return 0;
    std::vector<uint8_t> bytes(data, data + size);
    if (bytes.size() >= kRecordAt + vantor::kSetupRecordSize &&
        vantor::LoadS32(bytes.data() + kRecordAt + 39) == kTurn)
        vantor::StoreS32(bytes.data() + kRecordAt + 43, kStateCrc);
    int file = vantor::FileOpen("00000001.TV6", vantor::kFileWrite);
    vantor::FileWrite(file, g_own_turn_file.data(), static_cast<int32_t>(g_own_turn_file.size()));
    vantor::FileClose(file);
    file = vantor::FileOpen("PEER.MV6", vantor::kFileWrite | vantor::kFileScrambled);
    if (file < 0) return 0;
    vantor::FileWrite(file, bytes.data(), static_cast<int32_t>(bytes.size()));
    vantor::FileClose(file);
    const int result = vantor::MergeTurnFile("PEER.MV6");
    if (result < 0 || result > 1) std::abort();
    vantor::CheckCommandBuffer(3);
    return 0;
}
