// The fixture of the diplomacy tests: a game object with the data set's type
// tables, a few players of chosen nations and controllers, colonies with
// stores, a small string table whose texts show their arguments plainly, and
// every diplomacy record, queue and the command buffer emptied before and
// after each test.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <fstream>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "base/bytes.hpp"
#include "base/random.hpp"
#include "base/string_table.hpp"
#include "objects/command_queue.hpp"
#include "objects/current_player.hpp"
#include "objects/game_data.hpp"
#include "objects/thing.hpp"
#include "objects/thing_test_support.hpp"
#include "rules/diplomacy.hpp"
#include "rules/game_header.hpp"
#include "rules/messages.hpp"
#include "rules/newspaper.hpp"
#include "rules/players.hpp"

namespace vantor {

// The bytes of a chunk: written by a writer (its size counted first), read
// by a reader, and built by hand little-endian.
using ChunkBytes = std::vector<uint8_t>;
inline ChunkBytes WriteChunk(int (*writer)(ByteWriter&)) {
    ByteWriter counter;
    const int size = writer(counter);
    ChunkBytes bytes(static_cast<size_t>(size));
    ByteWriter out(bytes.data(), bytes.size());
    EXPECT_EQ(writer(out), size);
    EXPECT_TRUE(out.ok());
    return bytes;
}
inline int ReadChunk(int (*reader)(ByteReader&), const ChunkBytes& bytes) {
    ByteReader in(bytes.data(), bytes.size());
    return reader(in);
}
inline void Put16(ChunkBytes& b, uint16_t v) {
    b.push_back(static_cast<uint8_t>(v));
    b.push_back(static_cast<uint8_t>(v >> 8));
}
inline void Put32(ChunkBytes& b, uint32_t v) {
    Put16(b, static_cast<uint16_t>(v));
    Put16(b, static_cast<uint16_t>(v >> 16));
}

class DiplomacyTest : public GameDataThingTest {
  protected:
    void SetUp() override {
        GameDataThingTest::SetUp();
        WriteTexts(texts_, facts_);
        StringsInit();
        game_ = GetGameData();
        saved_settings_ = GetGameSettings();
        GetGameSettings() = GameSettings{};
        ResetPlayers();
        ClearDiplomacy();
        ResetMessages();
        ClearCommandQueue();
        ResetRandom();
        game_->SetTurn(1);
        game_->SetProcessedTurn(1);
        SetCurrentPlayer(0);
    }
    void TearDown() override {
        ClearCommandQueue();
        ClearDiplomacy();
        ResetMessages();
        ResetPlayers();
        GetGameSettings() = saved_settings_;
        StringsShutdown();
        GameDataThingTest::TearDown();
    }

    // The string and FACT files of the test: "KEY text" lines and fact
    // groups; a test may set its own before calling this base's SetUp.
    void WriteTexts(const std::vector<std::pair<std::string, std::string>>& texts,
                    const std::vector<std::pair<std::string, std::vector<std::string>>>& facts) {
        std::ofstream strings(dir_ / "ENGLISH.STR", std::ios::binary);
        for (const auto& [key, text] : texts)
            strings << key << text << "\r\n";
        std::ofstream fact_file(dir_ / "FACTENG.STR", std::ios::binary);
        for (const auto& [key, lines] : facts) {
            fact_file << "~~" << key << "\r\n";
            for (const std::string& line : lines)
                fact_file << line << "\r\n";
        }
    }
    void ReloadTexts() {
        StringsShutdown();
        WriteTexts(texts_, facts_);
        StringsInit();
    }

    // Players 0 .. nations.size() - 1 of those nations, human unless the
    // player's index is in computers; named "P0", "P1", ...
    void AddPlayers(std::initializer_list<int> nations, std::initializer_list<int> computers = {}) {
        int p = 0;
        for (const int nation : nations) {
            SetPlayerNationType(p, nation);
            SetPlayerName(p, ("P" + std::to_string(p)).c_str());
            GetPlayerTable().entries[p].controllerType = kControllerHuman;
            ++p;
        }
        for (const int c : computers)
            GetPlayerTable().entries[c].controllerType = kControllerComputer;
    }
    // Both directions of the pair at the level.
    static void Meet(int a, int b, int level) {
        GetRelation(a, b).level = static_cast<int8_t>(level);
        GetRelation(b, a).level = static_cast<int8_t>(level);
    }
    // A colony of the owner at tile (x, y) with its store holding gold.
    Colony* AddColony(uint8_t owner, int tile_x, int tile_y, int32_t gold, const char* name) {
        auto* colony = Make<Colony>(kKindColony, owner, tile_x * 128 + 64, tile_y * 128 + 64);
        std::strncpy(colony->name, name, kThingNameLength - 1);
        auto* store = Make<CommodityStore>(kKindStore, owner, tile_x * 128 + 64, tile_y * 128 + 64,
                                           colony->GetId());
        store->amounts[kGold] = gold;
        colony->storeId = store->GetId();
        return colony;
    }
    static int32_t Gold(Colony* colony) { return colony->GetStore()->amounts[kGold]; }
    // The player's queue as (kind, ints) pairs.
    static std::vector<std::pair<int32_t, std::vector<int32_t>>> Queue(int player) {
        std::vector<std::pair<int32_t, std::vector<int32_t>>> items;
        for (const MessageItem* item = GetMessageQueue(player)->head; item != nullptr;
             item = item->Next())
            items.emplace_back(item->kind, item->ints);
        return items;
    }
    static std::vector<std::pair<int32_t, std::vector<int32_t>>> News() {
        std::vector<std::pair<int32_t, std::vector<int32_t>>> items;
        for (const MessageItem* item = GetNewsQueue()->head; item != nullptr; item = item->Next())
            items.emplace_back(item->kind, item->ints);
        return items;
    }
    // Appends a command as the player (the current-player filter allows it).
    static int Issue(CommandBuilder& command) {
        const int saved = CurrentPlayerIndex;
        SetCurrentPlayer(GetCommandPlayer(command.data()));
        const int result = AppendCommand(command.data());
        SetCurrentPlayer(saved);
        return result;
    }

    GameData* game_ = nullptr;
    GameSettings saved_settings_;
    std::vector<std::pair<std::string, std::string>> texts_ = {
        {"NNNM", "Natives"}, {"MCNM", "Crown"}, {"SPYx", "?"}, {"BLNK", ""}};
    std::vector<std::pair<std::string, std::vector<std::string>>> facts_;
};

}  // namespace vantor
