// vantor-sim: builds, re-saves and lists games without a window.
//
//   vantor-sim new --preset P --seed S --dir D
//       builds a new game from preset P (0..5) with map seed S the way the
//       game start does, runs the end of turn 0 and writes the saved game
//       and the turn file of turn 1 into D;
//   vantor-sim resave --dir D
//       loads the game in D (turn file, then saved game) and writes both
//       back;
//   vantor-sim dump --dir D
//       lists the chunks of both files with their sizes, a summary and one
//       line per unit: id, holder id, owner, class, level, moves per turn,
//       movement class and the name of its row in the owner's unit table;
//       then the trade in use: a count line, one line per stored trade
//       order, per shipment on its way and per agreement.
//
// The data set is found as the game finds it (V6DATA, else the program's
// directory); a build tree's tools/vantor-sim falls back to the build's
// data directory. Exit status 0 on success, 1 with a message on failure.
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <span>
#include <string>
#include <vector>

#include "base/buffered_file.hpp"
#include "base/bytes.hpp"
#include "base/data_library.hpp"
#include "base/memory.hpp"
#include "base/random.hpp"
#include "base/startup.hpp"
#include "base/string_table.hpp"
#include "battle/battle_list.hpp"
#include "objects/current_player.hpp"
#include "objects/game_data.hpp"
#include "objects/thing.hpp"
#include "objects/thing_pool.hpp"
#include "objects/type_tables.hpp"
#include "rules/game_header.hpp"
#include "rules/messages.hpp"
#include "rules/players.hpp"
#include "rules/scoring.hpp"
#include "rules/trade_agreements.hpp"
#include "rules/trade_orders.hpp"
#include "session/game_files.hpp"
#include "session/game_model.hpp"
#include "session/known_games.hpp"
#include "session/new_game.hpp"
#include "session/presets.hpp"
#include "session/setup_record.hpp"
#include "session/status_text.hpp"

namespace fs = std::filesystem;

namespace vantor {
namespace {

// The rows of the start-up table a game without a window needs.
const StartupEntry kToolRows[] = {
    {"Memory", 1, MemoryInit, MemoryShutdown, nullptr},
    {"Data Library", 1, DataLibraryInit, DataLibraryShutdown, "Data files not found\n"},
    {"Strings", 1, StringsInit, StringsShutdown, nullptr},
    {"Game", 1, GameModelInit, GameModelShutdown, nullptr},
};
constexpr int kToolRowCount = static_cast<int>(sizeof kToolRows / sizeof kToolRows[0]);
int g_started_rows = 0;

// The map generation runs one step per frame; far more steps than any map
// needs mean the build is stuck.
constexpr int kMostBuildSteps = 10000000;

int Fail(const std::string& message) {
    std::fprintf(stderr, "vantor-sim: %s\n", message.c_str());
    return 1;
}

void Usage() {
    std::fprintf(stderr,
                 "usage: vantor-sim new --preset P --seed S --dir D\n"
                 "       vantor-sim resave --dir D\n"
                 "       vantor-sim dump --dir D\n");
}

// V6DATA made absolute (the tool changes directory); without it, the data
// directory of the build tree the tool lies in.
void SettleDataPath(const char* program) {
    const char* from_env = std::getenv("V6DATA");
    std::error_code error;
    if (from_env != nullptr && *from_env != '\0') {
        const fs::path absolute = fs::absolute(from_env, error);
        if (!error) setenv("V6DATA", (absolute.string() + "/").c_str(), 1);
        return;
    }
    const fs::path self = fs::canonical(fs::path(program), error);
    if (error) return;
    const fs::path data = self.parent_path().parent_path() / "data";
    if (fs::exists(data / "VTR1.WAD", error)) setenv("V6DATA", (data.string() + "/").c_str(), 1);
}

bool StartRows() {
    SetStartupTable(std::span<const StartupEntry>(kToolRows, kToolRowCount));
    for (int i = 0; i < kToolRowCount; ++i) {
        if (kToolRows[i].start() != 0) {
            Fail(std::string("start-up failed at \"") + kToolRows[i].name + "\"" +
                 (kToolRows[i].failure ? std::string(": ") + kToolRows[i].failure : ""));
            return false;
        }
        g_started_rows = i + 1;
    }
    // The rows report on one line without an end.
    std::printf("\n");
    std::fflush(stdout);
    return true;
}

void StopRows() {
    for (int i = g_started_rows; i-- > 0;)
        kToolRows[i].stop();
    g_started_rows = 0;
}

bool ParseInt(const char* text, long long low, long long high, long long* value) {
    if (text == nullptr || *text == '\0') return false;
    char* end = nullptr;
    errno = 0;
    const long long parsed = std::strtoll(text, &end, 0);
    if (errno != 0 || *end != '\0' || parsed < low || parsed > high) return false;
    *value = parsed;
    return true;
}

struct Arguments {
    std::string command;
    long long preset = -1;
    long long seed = -1;
    std::string dir;
};

bool ParseArguments(int argc, char** argv, Arguments* out) {
    if (argc < 2) return false;
    out->command = argv[1];
    for (int i = 2; i < argc; ++i) {
        const std::string option = argv[i];
        if (i + 1 >= argc) return false;
        const char* value = argv[++i];
        if (option == "--preset") {
            if (!ParseInt(value, 0, 5, &out->preset)) return false;
        } else if (option == "--seed") {
            if (!ParseInt(value, 0, 0xFFFFFFFFll, &out->seed)) return false;
        } else if (option == "--dir") {
            out->dir = value;
        } else {
            return false;
        }
    }
    if (out->dir.empty()) return false;
    if (out->command == "new") return out->preset >= 0 && out->seed >= 0;
    return (out->command == "resave" || out->command == "dump") && out->preset < 0 && out->seed < 0;
}

// The id of a tool-built game: fixed by preset and seed, so that two runs
// write the same bytes; never 0.
int32_t ToolGameId(int preset, uint32_t seed) {
    uint32_t id = seed * 2654435761u ^ (static_cast<uint32_t>(preset + 1) * 0x9E3779B9u);
    id ^= id >> 15;
    if (id == 0) id = 1;
    return static_cast<int32_t>(id);
}

// Opening the next turn after the saved game of turn t was written.
bool OpenNextTurn(GameData* game) {
    const int32_t crc = game->GetStateCrc();
    const int turn = game->GetTurn();
    if (ReadTurnFile(game->GetGameId(), 1) != 0) {
        Fail("Failed loading Game Info");
        return false;
    }
    game->SetTurn(turn);
    game->SetProcessedTurn(turn);
    SetFilterTurn(turn);
    FilterCommands(CommandFilter::kDropOld);
    PlayerTable& table = GetPlayerTable();
    for (int i = 0; i < table.count && i < kPlayerSlots; ++i) {
        PlayerEntry& entry = table.entries[i];
        if (entry.slotIndex >= kPlayerSlots) continue;
        entry.turnState =
            HasTurnCommands(entry.slotIndex, turn) ? kTurnStateOrdersIn : kTurnStateWaiting;
    }
    CheckGameEnd();
    game->SetStateCrc(crc);
    if (WriteTurnFile() != 0) {
        Fail("Failed saving Game Info");
        return false;
    }
    return true;
}

int NewGame(const Arguments& args) {
    GameData* game = GetGameData();
    const GameSetupRecord* preset = GetGamePreset(static_cast<int>(args.preset));
    if (game == nullptr || preset == nullptr) return Fail("no game object");
    GameSetupRecord record = *preset;
    if (args.preset == 0) {
        record.playerCount = 1;
        AddComputerPlayers(&record);
    }
    const uint32_t seed = static_cast<uint32_t>(args.seed);
    record.gameId = ToolGameId(static_cast<int>(args.preset), seed);
    record.settings.map_seed = static_cast<int32_t>(seed);

    // The turn machine's start for a game of turn 0.
    ResolveNationClashes(&record);
    SetCurrentGame(&record);
    MergeKnownGame(record);
    ApplySetupRecord(record);
    if (WriteTurnFile() != 0) return Fail("cannot write the turn file");
    ResetGameInit();
    ResetMessages();
    game->ClearLandmarkAreas();
    ResetTurnTimes();

    int steps = 0;
    while (gameInit() != 0) {
        if (++steps > kMostBuildSteps) return Fail("the new game's build does not end");
    }

    // The end of turn 0 on the commands that made the starting forces.
    SetCurrentPlayer(kNoCurrentPlayer);
    SetStatusText(GetString(StringKey("GMS9")));
    game->ProcessTurn();
    uint32_t battle_seed = NextRandom(GetGameRandom());
    for (const BattleRecord& battle : GetBattleList().records)
        if (battle.state == kBattlePending) return Fail("a battle is pending after turn 0");
    SeedRandom(GetGameRandom(), battle_seed);
    NextRandom(GetGameRandom());
    const int next = game->GetTurn() + 1;
    game->SetTurn(next);
    game->SetProcessedTurn(next);
    if (SaveGameFile() != 0) return Fail("cannot write the saved game");
    if (!OpenNextTurn(game)) return 1;
    BuildSetupRecord(&record);
    SetCurrentGame(&record);
    std::printf("game %08X turn %d written\n", static_cast<uint32_t>(game->GetGameId()),
                game->GetTurn());
    return 0;
}

// The id of the one turn file in the current directory.
bool FindGameId(int32_t* id) {
    int found = 0;
    std::error_code error;
    for (const fs::directory_entry& entry : fs::directory_iterator(".", error)) {
        const std::string name = entry.path().filename().string();
        if (name.size() != 12 || name.substr(8) != ".TV6") continue;
        char* end = nullptr;
        const std::string hex = name.substr(0, 8);
        const unsigned long value = std::strtoul(hex.c_str(), &end, 16);
        if (end == nullptr || *end != '\0') continue;
        *id = static_cast<int32_t>(static_cast<uint32_t>(value));
        ++found;
    }
    if (found == 1) return true;
    Fail(found == 0 ? "no turn file in the directory" : "more than one game in the directory");
    return false;
}

bool LoadGame(int32_t* id) {
    if (!FindGameId(id)) return false;
    if (ReadTurnFile(*id, 0) != 0) {
        Fail("cannot read the turn file");
        return false;
    }
    GameSetupRecord record;
    BuildSetupRecord(&record);
    SetCurrentGame(&record);
    MergeKnownGame(record);
    if (LoadGameFile() != 0) {
        Fail("cannot read the saved game");
        return false;
    }
    return true;
}

int Resave() {
    int32_t id = 0;
    if (!LoadGame(&id)) return 1;
    if (SaveGameFile() != 0) return Fail("cannot write the saved game");
    if (WriteTurnFile() != 0) return Fail("cannot write the turn file");
    std::printf("game %08X turn %d written\n", static_cast<uint32_t>(id), GetGameData()->GetTurn());
    return 0;
}

// Lists the chunks of one file; false when it cannot be read to its end.
bool ListChunks(const std::string& name) {
    uint8_t head[8];
    int flags = kFileRead;
    {
        const int probe = FileOpen(name.c_str(), kFileRead);
        if (probe < 0) return Fail("cannot open " + name) == 0;
        const bool plain = FileRead(probe, head, 4) == 4 &&
                           (std::memcmp(head, "V6  ", 4) == 0 || std::memcmp(head, "GAM ", 4) == 0);
        FileClose(probe);
        if (!plain) flags |= kFileScrambled;
    }
    const int file = FileOpen(name.c_str(), flags);
    if (file < 0) return Fail("cannot open " + name) == 0;
    const int64_t length = FileLength(file);
    int64_t at = 0;
    bool done = false;
    std::printf("%s: %lld bytes\n", name.c_str(), static_cast<long long>(length));
    std::vector<uint8_t> skip(4096);
    while (!done) {
        if (FileRead(file, head, 8) != 8) break;
        at += 8;
        const uint32_t size = LoadU32(head + 4);
        if (size > length - at) break;
        std::printf("  %c%c%c%c %u\n", head[0], head[1], head[2], head[3], size);
        done = std::memcmp(head, "DONE", 4) == 0;
        for (uint32_t left = size; left > 0;) {
            const int32_t piece = static_cast<int32_t>(left < skip.size() ? left : skip.size());
            if (FileRead(file, skip.data(), piece) != piece) break;
            left -= static_cast<uint32_t>(piece);
        }
        at += size;
    }
    FileClose(file);
    if (!done) Fail(name + " ends before its DONE chunk");
    return done;
}

// One line per unit, in thing-list order.
void ListUnits() {
    const ThingListEntry* list = GetThingList();
    for (int i = 0; i < GetThingCount(); ++i) {
        Thing* thing = list[i].thing;
        if (list[i].id == kThingHole || thing == nullptr || thing->kind != kKindUnit) continue;
        auto* unit = dynamic_cast<Unit*>(thing);
        if (unit == nullptr) continue;
        const UnitType* row = GetPlayerUnitTypeRow(unit->owner, unit->unitClass, unit->level);
        std::printf("  unit %08X in %08X owner %d class %d level %d moves %d movement %d \"%s\"\n",
                    static_cast<uint32_t>(list[i].id), static_cast<uint32_t>(unit->containerId),
                    unit->owner, unit->unitClass, unit->level, unit->GetMovesPerTurn(),
                    unit->GetMovementClass(), row != nullptr ? row->name : "");
    }
}

// The orders, shipments and agreements in use, in table order.
void ListTrade() {
    std::vector<std::string> lines;
    int orders = 0;
    int shipments = 0;
    for (int slot = 0; slot < kTradeOrderSlots; ++slot) {
        const TradeOrder order = DecodeTradeOrder(GetTradeOrder(slot));
        if (order.partnerRef == kOrderSlotFree) continue;
        ++orders;
        lines.push_back(DescribeTradeOrder(slot, order));
    }
    for (int slot = 0; slot < kShipmentSlots; ++slot) {
        const Shipment* shipment = GetShipment(slot);
        if (shipment->state == kShipmentFree) continue;
        ++shipments;
        lines.push_back(DescribeShipment(slot, *shipment));
    }
    const int agreements = AgreementTable::GetCount();
    for (int i = 0; i < agreements; ++i) {
        TradeAgreement agreement;
        if (AgreementTable::GetAt(i, &agreement) != 0)
            lines.push_back(DescribeAgreement(agreement));
    }
    std::printf("  trade orders %d shipments %d agreements %d\n", orders, shipments, agreements);
    for (const std::string& line : lines)
        std::printf("  %s\n", line.c_str());
}

int Dump() {
    int32_t id = 0;
    if (!FindGameId(&id)) return 1;
    if (!ListChunks(MakeGameFileName(".GV6", id)) || !ListChunks(MakeGameFileName(".TV6", id)))
        return 1;
    if (!LoadGame(&id)) return 1;
    GameData* game = GetGameData();
    int colonies = 0;
    int villages = 0;
    int units = 0;
    const ThingListEntry* list = GetThingList();
    for (int i = 0; i < GetThingCount(); ++i) {
        const Thing* thing = list[i].thing;
        if (list[i].id == kThingHole || thing == nullptr) continue;
        if (thing->kind == kKindColony) {
            if (thing->owner == kOwnerNatives) {
                ++villages;
            } else {
                ++colonies;
            }
        } else if (thing->kind == kKindUnit) {
            ++units;
        }
    }
    std::printf("game %08X \"%s\" turn %d players %d colonies %d units %d villages %d\n",
                static_cast<uint32_t>(id), game->GetGameName(), game->GetTurn(),
                game->GetPlayerCount(), colonies, units, villages);
    ListUnits();
    ListTrade();
    return 0;
}

int Run(int argc, char** argv) {
    Arguments args;
    if (!ParseArguments(argc, argv, &args)) {
        Usage();
        return 1;
    }
    ProgramPath = argv[0];
    SettleDataPath(argv[0]);
    std::error_code error;
    if (args.command == "new") fs::create_directories(args.dir, error);
    if (chdir(args.dir.c_str()) != 0) return Fail("cannot enter the directory " + args.dir);
    if (!StartRows()) {
        StopRows();
        return 1;
    }
    int status = 1;
    if (args.command == "new") {
        status = NewGame(args);
    } else if (args.command == "resave") {
        status = Resave();
    } else {
        status = Dump();
    }
    std::fflush(stdout);
    StopRows();
    return status;
}

}  // namespace
}  // namespace vantor

int main(int argc, char** argv) {
    return vantor::Run(argc, argv);
}
