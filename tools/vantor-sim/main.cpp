// vantor-sim: builds, plays, re-saves and lists games without a window.
//
//   vantor-sim new --preset P --seed S --dir D [--computers N]
//       --computers N gives the game N slots (1..7), all computer-run;
//       builds a new game from preset P (0..5) with map seed S through the
//       turn machine, as the game start does: the build, the end of turn 0
//       and the saved game and turn file of turn 1, written into D (a
//       build that fails leaves no file of the game behind);
//   vantor-sim turns N --dir D [--keep] [--slice K]
//       plays N turns of the game in D: every human player ends its turn at
//       once, the computer players play theirs in the turn machine; one
//       line a turn (the new turn, the saved game's size and CRC-32, the
//       milliseconds taken, the peak resident memory); --keep keeps each
//       turn's two files in D/turn-NNNN/; --slice K lets a computer player
//       run at most K unit-order passes a step (default: all); stops early
//       when the game is over; each line also gives the milliseconds the
//       computer players' turns took;
//   vantor-sim resave --dir D
//       loads the game in D (turn file, then saved game) and writes both
//       back as a pair (a failed write leaves the old pair);
//   vantor-sim dump --dir D
//       lists the chunks of both files with their sizes (as the loaders
//       frame them), a summary and one line per unit: id, holder id, owner,
//       class, level, moves per turn, movement class and the name of its row
//       in the owner's unit table; one line per colony of a player: id,
//       owner, level and its buildings as type:level (0 under
//       construction, a d after one marked for demolition); then the trade
//       in use: a count line, one
//       line per stored trade order, per shipment on its way and per
//       agreement.
//
// The data set is found as the game finds it (V6DATA, else the program's
// directory); a build tree's tools/vantor-sim falls back to the build's
// data directory. Exit status 0 on success, 1 with a message on failure.
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <span>
#include <string>
#include <vector>

#include "ai/ai_turn.hpp"
#include "base/buffered_file.hpp"
#include "base/bytes.hpp"
#include "base/crc.hpp"
#include "base/data_library.hpp"
#include "base/memory.hpp"
#include "base/startup.hpp"
#include "base/string_table.hpp"
#include "objects/game_data.hpp"
#include "objects/thing.hpp"
#include "objects/thing_pool.hpp"
#include "objects/type_tables.hpp"
#include "rules/game_header.hpp"
#include "rules/players.hpp"
#include "rules/scoring.hpp"
#include "rules/trade_agreements.hpp"
#include "rules/trade_orders.hpp"
#include "session/game_files.hpp"
#include "session/game_model.hpp"
#include "session/known_games.hpp"
#include "session/presets.hpp"
#include "session/setup_record.hpp"
#include "session/status_text.hpp"
#include "session/turn_machine.hpp"

namespace fs = std::filesystem;

namespace vantor {
namespace {

// The rows of the start-up table a game without a window needs.
// The game a "new" is building until its files are whole (0: none).
int32_t g_unfinished_game = 0;

// A build that stops part-way (a full disk, also through a fatal error,
// whose stop routines run this) removes what it wrote: a turn file without
// its saved game is no game.
int RemoveUnfinishedGame() {
    if (g_unfinished_game == 0) return 0;
    for (const char* extension : {".TV6", ".GV6"})
        std::remove(MakeGameFileName(extension, g_unfinished_game).c_str());
    g_unfinished_game = 0;
    return 0;
}

int NoStart() {
    return 0;
}

const StartupEntry kToolRows[] = {
    {"Unfinished Game", 1, NoStart, RemoveUnfinishedGame, nullptr},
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
                 "usage: vantor-sim new --preset P --seed S --dir D [--computers N]\n"
                 "       vantor-sim turns N --dir D [--keep] [--slice K]\n"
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
    long long turns = -1;
    long long slice = 0;      // 0: every pass at once
    long long computers = 0;  // new: 1..7 computer-run slots (0: the preset's)
    bool keep = false;
    std::string dir;
};

bool ParseArguments(int argc, char** argv, Arguments* out) {
    if (argc < 2) return false;
    out->command = argv[1];
    int first = 2;
    if (out->command == "turns") {
        if (argc < 3 || !ParseInt(argv[2], 1, 100000, &out->turns)) return false;
        first = 3;
    }
    for (int i = first; i < argc; ++i) {
        const std::string option = argv[i];
        if (option == "--keep" && out->command == "turns") {
            out->keep = true;
            continue;
        }
        if (i + 1 >= argc) return false;
        const char* value = argv[++i];
        if (option == "--preset") {
            if (!ParseInt(value, 0, 5, &out->preset)) return false;
        } else if (option == "--seed") {
            if (!ParseInt(value, 0, 0xFFFFFFFFll, &out->seed)) return false;
        } else if (option == "--slice" && out->command == "turns") {
            if (!ParseInt(value, 1, 1000000, &out->slice)) return false;
        } else if (option == "--computers" && out->command == "new") {
            if (!ParseInt(value, 1, kPlayerSlots, &out->computers)) return false;
        } else if (option == "--dir") {
            out->dir = value;
        } else {
            return false;
        }
    }
    if (out->dir.empty()) return false;
    if (out->command == "new") return out->preset >= 0 && out->seed >= 0;
    return (out->command == "resave" || out->command == "dump" || out->command == "turns") &&
           out->preset < 0 && out->seed < 0;
}

// The id of a tool-built game: fixed by preset and seed, so that two runs
// write the same bytes; never 0.
int32_t ToolGameId(int preset, uint32_t seed) {
    uint32_t id = seed * 2654435761u ^ (static_cast<uint32_t>(preset + 1) * 0x9E3779B9u);
    id ^= id >> 15;
    if (id == 0) id = 1;
    return static_cast<int32_t>(id);
}

// Processing of the current game to its end; false when it does not end.
bool ProcessCurrentGameOrFail() {
    if (ProcessCurrentGame(kMostBuildSteps) == 0) return true;
    Fail("turn processing does not end");
    return false;
}

// n slots, every one run by the computer.
void FillComputerSlots(GameSetupRecord* record, int n) {
    record->playerCount = 0;
    record->settings.computer_players = n;
    for (int i = 0; i < n; ++i) {
        PlayerSlot& slot = record->slots[i];
        slot = PlayerSlot{};
        const char* name = GetString(StringKey("SWC0") + static_cast<uint32_t>(i % 6));
        std::snprintf(slot.name, sizeof slot.name, i < 6 ? "%s" : "%s II", name ? name : "");
        slot.slotIndex = static_cast<uint8_t>(i);
        slot.turnState = kTurnStateOrdersIn;
        slot.nationality = static_cast<uint8_t>(i % 6);
        slot.controller = kControllerComputer;
        MakeDefaultLeader(&slot, i % 6);
        slot.mapZoom = -1;
    }
    record->playerCount = static_cast<uint8_t>(n);
}

int BuildNewGame(const Arguments& args) {
    GameData* game = GetGameData();
    const GameSetupRecord* preset = GetGamePreset(static_cast<int>(args.preset));
    if (game == nullptr || preset == nullptr) return Fail("no game object");
    GameSetupRecord record = *preset;
    if (args.computers > 0) {
        FillComputerSlots(&record, static_cast<int>(args.computers));
    } else if (args.preset == 0) {
        record.playerCount = 1;
        AddComputerPlayers(&record);
    }
    const uint32_t seed = static_cast<uint32_t>(args.seed);
    record.gameId = ToolGameId(static_cast<int>(args.preset), seed);
    record.settings.map_seed = static_cast<int32_t>(seed);
    SetCurrentGame(&record);
    MergeKnownGame(record);
    if (!ProcessCurrentGameOrFail()) return 1;
    std::printf("game %08X turn %d written\n", static_cast<uint32_t>(game->GetGameId()),
                game->GetTurn());
    return 0;
}

int NewGame(const Arguments& args) {
    g_unfinished_game = ToolGameId(static_cast<int>(args.preset), static_cast<uint32_t>(args.seed));
    const int status = BuildNewGame(args);
    if (status == 0) g_unfinished_game = 0;
    RemoveUnfinishedGame();
    return status;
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

// The time the computer players' driver steps take, summed until taken.
std::chrono::steady_clock::time_point g_step_start;
long long g_computer_micros = 0;

void TimeComputerStep(int begin) {
    const auto now = std::chrono::steady_clock::now();
    if (begin != 0) {
        g_step_start = now;
    } else {
        g_computer_micros +=
            std::chrono::duration_cast<std::chrono::microseconds>(now - g_step_start).count();
    }
}

long long TakeComputerTurnMicros() {
    const long long taken = g_computer_micros;
    g_computer_micros = 0;
    return taken;
}

// At most K unit-order passes a computer player's step.
class SliceAllowance final : public PassAllowance {
  public:
    explicit SliceAllowance(int passes) : passes_(passes) {}
    bool MorePasses(int passes) override { return passes < passes_; }

  private:
    int passes_;
};

// Every human player still to give orders ends its turn at once.
bool EndHumanTurns() {
    int slot = -1;
    if (EndHumanTurnsAtOnce(&slot) == 0) return true;
    Fail("the turn of player " + std::to_string(slot) + " could not be ended");
    return false;
}

// The two files of the turn into D/turn-NNNN/.
bool KeepTurnFiles(int32_t id, int turn) {
    char name[32];
    std::snprintf(name, sizeof name, "turn-%04d", turn);
    std::error_code error;
    fs::create_directories(name, error);
    for (const char* extension : {".GV6", ".TV6"}) {
        const std::string file = MakeGameFileName(extension, id);
        fs::copy_file(file, fs::path(name) / file, fs::copy_options::overwrite_existing, error);
        if (error) return Fail("cannot keep " + file + ": " + error.message()) == 0;
    }
    return true;
}

long PeakResidentKiB() {
    struct rusage usage = {};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

int Turns(const Arguments& args) {
    int32_t id = 0;
    if (!FindGameId(&id)) return 1;
    if (ReadTurnFile(id, 0) != 0) return Fail("cannot read the turn file");
    RebuildCurrentRecord();
    SliceAllowance slice(static_cast<int>(args.slice));
    if (args.slice > 0) SetPassAllowance(&slice);
    SetAIStepHook(TimeComputerStep);
    TakeComputerTurnMicros();
    int status = 0;
    for (long long played = 0; played < args.turns; ++played) {
        if (GetCurrentGame()->gameOver == 1) {
            std::printf("game over at turn %d\n", GetCurrentGame()->turn);
            break;
        }
        const auto start = std::chrono::steady_clock::now();
        if (!EndHumanTurns() || !ProcessCurrentGameOrFail()) {
            status = 1;
            break;
        }
        const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(
                            std::chrono::steady_clock::now() - start)
                            .count();
        const int turn = GetCurrentGame()->turn;
        const std::string saved = MakeGameFileName(".GV6", id);
        std::vector<uint8_t> bytes;
        {
            std::FILE* file = std::fopen(saved.c_str(), "rb");
            if (file == nullptr) {
                status = Fail("cannot read " + saved);
                break;
            }
            uint8_t piece[4096];
            for (size_t got; (got = std::fread(piece, 1, sizeof piece, file)) > 0;)
                bytes.insert(bytes.end(), piece, piece + got);
            std::fclose(file);
        }
        const long long computer_ms = static_cast<long long>(TakeComputerTurnMicros() / 1000);
        std::printf("turn %d saved %zu bytes crc %08X %lld ms computers %lld ms peak %ld KiB\n",
                    turn, bytes.size(), Crc32(0, bytes.data(), bytes.size()),
                    static_cast<long long>(ms), computer_ms, PeakResidentKiB());
        std::fflush(stdout);
        if (args.keep && !KeepTurnFiles(id, turn)) {
            status = 1;
            break;
        }
    }
    SetPassAllowance(nullptr);
    SetAIStepHook(nullptr);
    return status;
}

int Resave() {
    int32_t id = 0;
    if (!LoadGame(&id)) return 1;
    if (SaveGameFiles() != 0) return Fail("cannot write the saved game and the turn file");
    std::printf("game %08X turn %d written\n", static_cast<uint32_t>(id), GetGameData()->GetTurn());
    return 0;
}

// Lists the chunks of one file as the loaders frame them; false when it
// does not end with its DONE chunk. A file stored without scrambling (made
// by hand) is listed too.
bool ListChunks(const std::string& name) {
    int flags = kFileRead;
    {
        uint8_t head[4];
        const int probe = FileOpen(name.c_str(), kFileRead);
        if (probe < 0) return Fail("cannot open " + name) == 0;
        const bool plain = FileRead(probe, head, 4) == 4 &&
                           (std::memcmp(head, "V6  ", 4) == 0 || std::memcmp(head, "GAM ", 4) == 0);
        FileClose(probe);
        if (!plain) flags |= kFileScrambled;
    }
    const int file = FileOpen(name.c_str(), flags);
    if (file < 0) return Fail("cannot open " + name) == 0;
    std::printf("%s: %d bytes\n", name.c_str(), FileLength(file));
    std::vector<GameChunkInfo> chunks;
    const bool whole = ListGameChunks(file, &chunks);
    FileClose(file);
    for (const GameChunkInfo& chunk : chunks)
        std::printf("  %c%c%c%c %u\n", chunk.tag[0], chunk.tag[1], chunk.tag[2], chunk.tag[3],
                    chunk.length);
    if (!whole) Fail(name + " ends before its DONE chunk");
    return whole;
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

// One line per colony of a player, in thing-list order: its buildings as
// type:level (0 under construction), a d after one marked for demolition.
void ListColonies() {
    ForEachListedThing([](Thing* thing) {
        auto* colony = dynamic_cast<Colony*>(thing);
        if (thing->kind != kKindColony || colony == nullptr || colony->owner >= kPlayerSlots)
            return;
        const int32_t id = colony->GetId();
        std::string line;
        ForEachListedThing([&](Thing* inside) {
            auto* b = dynamic_cast<Building*>(inside);
            if (inside->kind != kKindBuilding || b == nullptr || b->containerId != id) return;
            line += " " + std::to_string(b->buildingType) + ":" + std::to_string(b->level);
            if ((b->buildingFlags & kBuildingDemolishOrdered) != 0) line += "d";
        });
        std::printf("  colony %08X owner %d level %d buildings%s\n", static_cast<uint32_t>(id),
                    colony->owner, colony->GetCenterLevel(), line.c_str());
    });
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
    ListColonies();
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
    } else if (args.command == "turns") {
        status = Turns(args);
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
