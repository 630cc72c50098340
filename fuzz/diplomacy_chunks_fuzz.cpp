// The diplomacy and message chunks come from saved games: DIPn, DIPL, MOTH
// and MESS must take any bytes without reading past them; whatever a reader
// accepts must write back to bytes that read again to the same bytes; and
// the end-of-turn diplomacy step must run on any state they accepted.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "base/bytes.hpp"
#include "fuzz_support.hpp"
#include "objects/game_data.hpp"
#include "rules/diplomacy.hpp"
#include "rules/diplomacy_turn.hpp"
#include "rules/messages.hpp"
#include "rules/players.hpp"

namespace {

using vantor::ByteReader;
using vantor::ByteWriter;

void Check(bool condition) {
    if (!condition) std::abort();
}

using Writer = int (*)(ByteWriter&);
using Reader = int (*)(ByteReader&);

std::vector<uint8_t> WriteAll(Writer writer) {
    ByteWriter counter;
    const int counted = writer(counter);
    Check(counted >= 0);
    std::vector<uint8_t> bytes(static_cast<size_t>(counted));
    ByteWriter out(bytes.data(), bytes.size());
    Check(writer(out) == counted && out.ok());
    return bytes;
}

// What was written reads back whole and writes the same bytes again.
void CheckRoundTrip(Writer writer, Reader reader) {
    const std::vector<uint8_t> bytes = WriteAll(writer);
    ByteReader in(bytes.data(), bytes.size());
    Check(reader(in) == static_cast<int>(bytes.size()));
    Check(WriteAll(writer) == bytes);
}

const Reader kReaders[] = {vantor::ReadRelations, vantor::ReadLegacyDiplomacy,
                           vantor::ReadMotherRelations, vantor::ReadMessages};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static vantor::GameData* game = vantor::MakeFuzzGameData("diplomacy_chunks_fuzz");
    (void)game;
    if (size < 2) return 0;
    vantor::ResetPlayers();
    const int players = 1 + data[1] % vantor::kPlayerSlots;
    for (int p = 0; p < players; ++p)
        vantor::SetPlayerNationType(p, (data[1] / 8 + p) % 9);
    vantor::ClearDiplomacy();
    vantor::ResetMessages();

    ByteReader in(data + 2, size - 2);
    const int consumed = kReaders[data[0] % 4](in);
    Check(consumed >= -1 && consumed <= static_cast<int>(size - 2));
    if (consumed >= 0) {
        Check(static_cast<size_t>(consumed) == in.position());
        vantor::UpdateDiplomacy();
    }
    CheckRoundTrip(vantor::WriteRelations, vantor::ReadRelations);
    CheckRoundTrip(vantor::WriteMotherRelations, vantor::ReadMotherRelations);
    CheckRoundTrip(vantor::WriteMessages, vantor::ReadMessages);
    return 0;
}
