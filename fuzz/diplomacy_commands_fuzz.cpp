// Commands 19, 20, 22, 25, 26 and 28 come from turn files and peers: their
// handlers must take any payload in either mode, skip what does not fit the
// game, and leave a state that the end-of-turn step and the saved forms
// take.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "base/bytes.hpp"
#include "fuzz_support.hpp"
#include "objects/building.hpp"
#include "objects/command_handlers.hpp"
#include "objects/command_queue.hpp"
#include "objects/game_data.hpp"
#include "objects/thing.hpp"
#include "objects/thing_pool.hpp"
#include "rules/diplomacy.hpp"
#include "rules/diplomacy_turn.hpp"
#include "rules/messages.hpp"
#include "rules/players.hpp"

namespace {

void Check(bool condition) {
    if (!condition) std::abort();
}

// An input byte modulo 6 indexes this table, so reordering it changes which commands a stored
// input replays.
constexpr int kKinds[6] = {vantor::kCommandProposal,   vantor::kCommandDriftFlag,
                           vantor::kCommandSpyMission, vantor::kCommandPayDemand,
                           vantor::kCommandMotherFlag, vantor::kCommandTollPercent};

// Every player a colony with a store of gold, a centre and a farm.
void BuildColonies(vantor::GameData* game, int players) {
    game->DestroyAllThings();
    vantor::ResetThingTables();
    for (int p = 0; p < players; ++p) {
        auto* colony = vantor::NewThing<vantor::Colony>();
        colony->owner = static_cast<uint8_t>(p);
        // For player 1 this is 30 * 128 * 65536 = 251658240; a first factor of 256 or more would
        // overflow a signed int.
        colony->x = (20 + 10 * p) * 128 * 65536;
        colony->y = 20 * 128 * 65536;
        // The colony is registered before its store and buildings because they carry the id
        // returned here as their containerId.
        const int32_t id =
            vantor::RegisterThing(colony, vantor::NewThingId(p), vantor::kKindColony);
        auto* store = vantor::NewThing<vantor::CommodityStore>();
        store->owner = colony->owner;
        store->containerId = id;
        store->amounts[vantor::kGold] = 5000;
        // The link runs both ways: the store names the colony by containerId, and the colony names
        // the store by storeId.
        colony->storeId = vantor::RegisterThing(store, vantor::NewThingId(p), vantor::kKindStore);
        colony->labor = 500;
        for (const uint8_t type : {0, 2}) {
            auto* building = vantor::NewThing<vantor::Building>();
            building->owner = colony->owner;
            building->x = colony->x;
            building->y = colony->y;
            building->containerId = id;
            building->buildingType = type;
            building->level = 1;
            vantor::RegisterThing(building, vantor::NewThingId(p), vantor::kKindBuilding);
        }
        vantor::GetMotherRelation(p).AppendDemand(0, 40 + p);
    }
}

// The first pass has no buffer and only yields the length; the second must fill a buffer of
// exactly that size and return the same count.
std::vector<uint8_t> WriteAll(int (*writer)(vantor::ByteWriter&)) {
    vantor::ByteWriter counter;
    std::vector<uint8_t> bytes(static_cast<size_t>(writer(counter)));
    vantor::ByteWriter out(bytes.data(), bytes.size());
    Check(writer(out) == static_cast<int>(bytes.size()) && out.ok());
    return bytes;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // One game object serves every input of the run, so the state below is rebuilt each time
    // before any command is dispatched.
    static vantor::GameData* game = vantor::MakeFuzzGameData("diplomacy_commands_fuzz");
    if (size < 1) return 0;
    vantor::ResetPlayers();
    const int players = 1 + data[0] % vantor::kPlayerSlots;
    for (int p = 0; p < players; ++p) {
        // With a first byte of 13, 13 / 8 is 1, so players 0, 1 and 2 would get nations 1, 3 and
        // 5.
        vantor::SetPlayerNationType(p, (data[0] / 8 + 2 * p) % 9);
        vantor::GetPlayerTable().entries[p].controllerType = p % 2 == 0 ? 2 : 3;
    }
    vantor::ClearDiplomacy();
    vantor::ResetMessages();
    BuildColonies(game, players);
    game->SetTurn(3);

    // Each command: a kind selector, a mode, then the bytes of the record
    // after its header (the issuing player first).
    size_t at = 1;
    // Three bytes must remain: the kind, the mode and at least one byte of payload.
    while (at + 3 <= size) {
        const int kind = kKinds[data[at] % 6];
        const int mode = 1 + (data[at + 1] & 1);
        at += 2;
        // Zeroed so that a payload cut short by the end of the input leaves defined bytes; the
        // array must hold the largest record size in the table above.
        uint8_t record[32] = {};
        const int record_size = vantor::kCommandKinds[kind].size;
        record[vantor::kCommandKindOffset] = static_cast<uint8_t>(kind);
        // One less than the record size, since the copy starts at byte 1. A 12-byte record with 5
        // input bytes left takes 5 and keeps bytes 6 to 11 zero.
        const size_t take = std::min<size_t>(static_cast<size_t>(record_size) - 1, size - at);
        std::memcpy(record + 1, data + at, take);
        at += take;
        // Dispatched directly, without the command buffer, so the handler itself meets whatever
        // player and field values the input holds.
        vantor::DispatchCommand(mode, record);
        // The last byte consumed also decides whether a turn step runs here, so later commands can
        // meet a state that the step has already changed.
        if (mode == 2 && (data[at - 1] & 0x10) != 0) vantor::UpdateDiplomacy();
    }
    vantor::UpdateDiplomacy();
    // The state writes and reads back to the same bytes.
    const std::vector<uint8_t> relations = WriteAll(vantor::WriteRelations);
    // Both blocks are written before either is read back, so the expected bytes cannot be affected
    // by a reader.
    const std::vector<uint8_t> mothers = WriteAll(vantor::WriteMotherRelations);
    vantor::ByteReader relations_in(relations.data(), relations.size());
    Check(vantor::ReadRelations(relations_in) == static_cast<int>(relations.size()));
    vantor::ByteReader mothers_in(mothers.data(), mothers.size());
    Check(vantor::ReadMotherRelations(mothers_in) == static_cast<int>(mothers.size()));
    Check(WriteAll(vantor::WriteRelations) == relations);
    Check(WriteAll(vantor::WriteMotherRelations) == mothers);
    return 0;
}
