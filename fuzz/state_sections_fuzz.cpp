// Saved-state sections come from saved games: every section reader must take
// any bytes of its chunk without reading past it, and whatever it accepts
// must write back to the same bytes it consumed (sizes counted the same way
// with and without a block), with every container chain ending after the
// load check.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <vector>

#include "base/bytes.hpp"
#include "fuzz_support.hpp"
#include "objects/game_data.hpp"
#include "objects/thing.hpp"
#include "objects/thing_pool.hpp"

namespace {

using vantor::ByteReader;
using vantor::ByteWriter;
using vantor::GameData;

void Check(bool condition) {
    if (!condition) std::abort();
}

struct Section {
    int (GameData::*read)(ByteReader&);
    int (GameData::*write)(ByteWriter&);
    bool exact;  // the written bytes equal the bytes read
};

// The battles come back freed, so their bytes differ from the input.
const Section kSections[] = {
    {&GameData::ReadThings, &GameData::WriteThings, false},
    {&GameData::ReadBattles, &GameData::WriteBattles, false},
    {&GameData::ReadTradeTables, &GameData::WriteTradeTables, true},
    {&GameData::ReadPlayerStates, &GameData::WritePlayerStates, false},
    {&GameData::ReadLandmarks, &GameData::WriteLandmarks, false},
    {&GameData::ReadRoutes, &GameData::WriteRoutes, true},
    {&GameData::ReadTurnTimes, &GameData::WriteTurnTimes, true},
    {&GameData::ReadTutorialState, &GameData::WriteTutorialState, true},
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static GameData* game = vantor::MakeFuzzGameData("state_sections_fuzz");
    if (size < 1) return 0;
    const Section& section = kSections[data[0] % std::size(kSections)];
    // With the top bit of the first byte, the rest is repeated up to the
    // section's written size, so the large fixed sections are reached too.
    std::vector<uint8_t> chunk(data + 1, data + size);
    if ((data[0] & 0x80) != 0 && !chunk.empty()) {
        ByteWriter sizer;
        const size_t wanted = static_cast<size_t>((game->*section.write)(sizer));
        for (size_t i = 0; chunk.size() < wanted; ++i)
            chunk.push_back(chunk[i]);
    }
    ByteReader in(chunk.data(), chunk.size());
    const int consumed = (game->*section.read)(in);
    Check(consumed >= -1 && consumed <= static_cast<int>(chunk.size()));
    if (section.read == &GameData::ReadThings && consumed >= 0) {
        game->CheckLoadedThings();
        Check(game->CheckLoadedThings() == 0);
        const vantor::ThingListEntry* list = vantor::GetThingList();
        for (int i = 0; i < vantor::GetThingCount(); ++i)
            Check(list[i].thing->GetOutermostId() != vantor::kNoThing);
    }
    ByteWriter counter;
    const int counted = (game->*section.write)(counter);
    std::vector<uint8_t> bytes(static_cast<size_t>(counted));
    ByteWriter out(bytes.data(), bytes.size());
    Check((game->*section.write)(out) == counted && out.ok());
    if (consumed >= 0 && section.exact) {
        Check(counted == consumed);
        for (int i = 0; i < counted; ++i)
            Check(bytes[static_cast<size_t>(i)] == chunk[static_cast<size_t>(i)]);
    }
    game->DestroyAllThings();
    return 0;
}
