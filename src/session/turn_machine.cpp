#include "session/turn_machine.hpp"

#include <cstring>
#include <string>
#include <vector>

#include "ai/ai_turn.hpp"
#include "base/buffered_file.hpp"
#include "base/bytes.hpp"
#include "base/format.hpp"
#include "base/guard.hpp"
#include "base/heartbeat.hpp"
#include "base/random.hpp"
#include "base/startup.hpp"
#include "base/string_table.hpp"
#include "battle/battle_list.hpp"
#include "battle/turn_battle.hpp"
#include "objects/command_queue.hpp"
#include "objects/current_player.hpp"
#include "objects/game_data.hpp"
#include "objects/player_notices.hpp"
#include "objects/unit_commands.hpp"
#include "platform/file.hpp"
#include "rules/game_header.hpp"
#include "rules/messages.hpp"
#include "rules/newspaper.hpp"
#include "rules/players.hpp"
#include "rules/scoring.hpp"
#include "rules/trade_agreements.hpp"
#include "session/game_files.hpp"
#include "session/known_games.hpp"
#include "session/new_game.hpp"
#include "session/setup_record.hpp"
#include "session/status_text.hpp"
#include "session/unit_orders.hpp"

namespace vantor {
namespace {

// A computer player whose driver never comes back to idle must not hold
// the turn for ever: after this many passes its turn is taken as done.
constexpr int kMostComputerPasses = 1000000;
constexpr uint32_t kCommandBlockHeader = 12;  // turn, player, n

struct Machine {
    bool under_way = false;
    int state = 0;
    int start_turn = 0;
    int active = -1;  // the computer player being run
    int scan = 0;     // the next slot to look at
    uint32_t battle_seed = 0;
    uint32_t skipped = 0;  // computer slots whose game could not be loaded
    uint32_t started = 0;  // battle records already started
    bool title_shown = false;
    int passes = 0;  // of the active computer player's turn
};

Machine g;
bool g_load_guard = false;
PassAllowance g_default_allowance;
PassAllowance* g_allowance = &g_default_allowance;

// The submitting player's commands while the turn file is rebuilt.
uint8_t g_submission[kSubmissionLimit];
uint32_t g_submission_sizes[kPlayerSlots] = {};

void ShowStatus(uint32_t key) {
    SetStatusText(GetString(key));
}

// Messages and news, the landmark-area marks and the turn times of a
// turn about to be processed.
void ResetTurnState(GameData* game) {
    ResetMessages();
    game->ClearLandmarkAreas();
    ResetTurnTimes();
}

// Replaces the command buffer's content by n bytes of commands.
void ReplaceCommands(const uint8_t* commands, uint32_t n) {
    ClearCommandQueue();
    uint8_t* buffer = nullptr;
    uint32_t* used = nullptr;
    GetGameData()->GetCommandQueue(&buffer, &used);
    if (buffer == nullptr || used == nullptr || n >= kCommandBufferSize) {
        CountAnomaly();
        return;
    }
    if (n > 0) CheckedMemcpy(buffer, commands, n, __FILE__, __LINE__);
    *used = n;
}

// Commands of other turns or players in the buffer are only counted.
void CountForeignCommands(int turn, int player) {
    const uint8_t* buffer = GetCommandBuffer();
    if (buffer == nullptr || GetCommandBytesUsed() == 0) return;
    for (const uint8_t* c = buffer; c != nullptr; c = NextCommand(c)) {
        if (static_cast<int16_t>(GetCommandTurn(c)) != turn || GetCommandPlayer(c) != player)
            CountAnomaly();
    }
}

// The player's game at the start of the turn with the given commands of
// the turn, replayed; the planning state reloaded. False when a file could
// not be read (the player's turn is then not begun).
bool BuildPlayerGame(int player, const uint8_t* commands, uint32_t n) {
    GameData* game = GetGameData();
    if (ReadTurnFile(0, 0) != 0) {
        // The turn file is gone or damaged: the current record still says
        // what the game is.
        game->ResetGame();
        if (const GameSetupRecord* record = GetCurrentGame()) ApplySetupRecord(*record);
    }
    SetCurrentPlayer(player);
    ReplaceCommands(commands, n);
    const int turn = game->GetProcessedTurn();
    if (LoadGameFile() != 0 || game->GetTurn() != turn) return false;
    game->BeginPlayerTurn(player);
    LoadAI(player);
    return true;
}

// A submission that could not be kept: the player's commands go back, and
// once the reload began the player's game is built again around them.
int RefuseSubmission(int player, uint32_t n, bool reloaded) {
    CountAnomaly();
    if (reloaded) {
        g_load_guard = true;
        SetTurnProcessingFlag(false);
        if (!BuildPlayerGame(player, g_submission, n)) CountAnomaly();
        g_load_guard = false;
    }
    return 1;
}

// --- the received turn file ---

struct ReceivedBlock {
    int32_t turn = 0;
    int32_t player = 0;
    std::vector<uint8_t> commands;
};

struct ReceivedFile {
    GameSetupRecord record;
    std::vector<ReceivedBlock> blocks;
};

bool ReadChunk(int file, char tag[4], std::vector<uint8_t>* data, uint32_t limit,
               uint32_t* length) {
    uint8_t header[kChunkHeaderSize];
    if (FileRead(file, header, kChunkHeaderSize) != static_cast<int32_t>(kChunkHeaderSize))
        return false;
    std::memcpy(tag, header, 4);
    *length = LoadU32(header + 4);
    if (*length >= limit) {
        // Too long to take: read past it in pieces.
        uint8_t piece[kFileBufferSize];
        for (uint32_t left = *length; left > 0;) {
            const int32_t size = static_cast<int32_t>(left < sizeof piece ? left : sizeof piece);
            if (FileRead(file, piece, size) != size) return false;
            left -= static_cast<uint32_t>(size);
        }
        data->clear();
        return true;
    }
    data->assign(*length, 0);
    return *length == 0 || FileRead(file, data->data(), static_cast<int32_t>(*length)) ==
                               static_cast<int32_t>(*length);
}

bool TagIs(const char tag[4], int index) {
    return FindChunkTag(tag) == index;
}

// A command block of a received file, when it holds what a turn file may
// hold for one player slot; otherwise false (counted).
bool TakeBlock(const std::vector<uint8_t>& data, uint32_t length, ReceivedBlock* block) {
    if (length >= static_cast<uint32_t>(kCommandBlockLimit) || data.size() < kCommandBlockHeader)
        return false;
    block->turn = LoadS32(data.data());
    block->player = LoadS32(data.data() + 4);
    const int32_t n = LoadS32(data.data() + 8);
    const size_t room = data.size() - kCommandBlockHeader;
    if (n < 0 || static_cast<size_t>(n) > room || block->turn < 0 || block->turn > 0xFFFF ||
        block->player < 0 || block->player >= kPlayerSlots)
        return false;
    const uint8_t* commands = data.data() + kCommandBlockHeader;
    if (!ValidateCommandStream(commands, static_cast<size_t>(n), block->player, block->turn))
        return false;
    block->commands.assign(commands, commands + n);
    return true;
}

// Reads a received turn file whole: "GAM ", the 522-byte record, command
// blocks and "DONE". False (nothing usable) for anything else; blocks
// that are unsound are left out (counted).
bool ReadReceivedFile(const char* path, ReceivedFile* out) {
    const int file = FileOpen(path, kFileRead | kFileScrambled);
    if (file < 0) return false;
    char tag[4];
    std::vector<uint8_t> data;
    uint32_t length = 0;
    bool ok = ReadChunk(file, tag, &data, kSubmissionLimit, &length) && TagIs(tag, kTagTurnFile) &&
              length == 0 && ReadChunk(file, tag, &data, kSubmissionLimit, &length) &&
              TagIs(tag, kTagSetup) && length == kSetupRecordSize &&
              DecodeSetupRecord(data.data(), &out->record);
    bool done = false;
    while (ok && !done) {
        ok = ReadChunk(file, tag, &data, kSubmissionLimit, &length);
        if (!ok) break;
        if (TagIs(tag, kTagDone)) {
            done = length == 0;
            ok = done;
        } else if (TagIs(tag, kTagCommands)) {
            ReceivedBlock block;
            if (TakeBlock(data, length, &block)) {
                out->blocks.push_back(std::move(block));
            } else {
                CountAnomaly();
            }
        } else {
            ok = false;
        }
    }
    FileClose(file);
    return ok && done;
}

// Merges one received block by the taking rule; true when taken.
bool MergeBlock(GameData* game, const ReceivedFile& received, bool same_turn,
                const ReceivedBlock& block) {
    PlayerEntry* entry = game->FindPlayer(block.player);
    if (entry == nullptr || entry->slotIndex != block.player) {
        CountAnomaly();
        return false;
    }
    const int processed = game->GetProcessedTurn();
    const bool current = block.turn == processed;
    const bool next = block.turn == processed + 1;
    if (next) {
        CountAnomaly();
        SetFilterTurn(block.turn);
        FilterCommands(CommandFilter::kDropOld);
    }
    const bool slot_in = block.player < received.record.playerCount &&
                         received.record.slots[block.player].turnState == kTurnStateOrdersIn;
    const bool take =
        next || (current && entry->turnState != kTurnStateOrdersIn && (!same_turn || slot_in));
    if (!take) return false;
    SetCurrentPlayer(block.player);
    SetFilterTurn(block.turn);
    FilterCommands(CommandFilter::kDropOwnTurn);
    AppendTurnCommands(block.commands.data(), static_cast<int32_t>(block.commands.size()));
    if (current) entry->turnState = kTurnStateOrdersIn;
    return true;
}

// --- turn processing ---

// One step of the active computer player's turn: passes of unit orders
// until its driver is idle or the allowance ends the step. True when its
// turn is over and its orders are submitted.
bool StepComputerPlayer(int slot) {
    g_allowance->BeginStep();
    int passes = 0;
    for (;;) {
        StepUnitOrders(0);
        ++passes;
        ++g.passes;
        if (GetAIPhase(slot) == 0) break;
        if (g.passes >= kMostComputerPasses) {
            CountAnomaly();
            break;
        }
        if (!g_allowance->MorePasses(passes)) return false;
    }
    CreateStartingUnits(slot);
    if (SubmitOrders(1) != 0) CountAnomaly();
    return true;
}

// Takes the next computer slot whose orders are not in; false when none is
// left.
bool StartNextComputerPlayer() {
    const GameSetupRecord* record = GetCurrentGame();
    if (record == nullptr) {
        CountAnomaly();
        return false;
    }
    for (; g.scan < record->playerCount && g.scan < kSetupSlots; ++g.scan) {
        const PlayerSlot& slot = record->slots[g.scan];
        if (slot.controller != kControllerComputer || slot.turnState == kTurnStateOrdersIn)
            continue;
        if ((g.skipped & (1u << g.scan)) != 0) continue;
        const int s = g.scan;
        char name[sizeof slot.name];
        std::memcpy(name, slot.name, sizeof name);
        if (LoadGameAsPlayer(s) != 0) {
            // Its game cannot be built: the turn goes on without its orders.
            CountAnomaly();
            g.skipped |= 1u << s;
            continue;
        }
        g.active = s;
        g.passes = 0;
        StartAITurn(s);
        char status[kStatusTextSize];
        FormatText(status, sizeof status, GetString(StringKey("GMSA")), name, s);
        SetStatusText(status);
        return true;
    }
    return false;
}

void RunComputerPlayers() {
    if (!g.title_shown) {
        Notices().NewspaperTitlePage();
        g.title_shown = true;
    }
    if (g.active < 0) {
        if (!StartNextComputerPlayer()) g.state = kTurnReloadTurnFile;
        return;
    }
    const int slot = g.active;
    if (!StepComputerPlayer(slot)) return;
    if (GameSetupRecord* record = GetCurrentGame()) {
        if (record->slots[slot].turnState != kTurnStateOrdersIn) CountAnomaly();
        record->slots[slot].turnState = kTurnStateOrdersIn;
    }
    g.active = -1;
}

[[noreturn]] void FailLoading() {
    FatalError(10, "Failed loading Game Info\n");
}

void ReloadTurnFile(GameData* game) {
    SetTurnProcessingFlag(true);
    SetCurrentPlayer(kNoCurrentPlayer);
    ResetTurnState(game);
    if (ReadTurnFile(0, 0) != 0) FailLoading();
    const GameSetupRecord* record = GetCurrentGame();
    SetFilterTurn(record != nullptr ? record->turn : game->GetProcessedTurn());
    FilterCommands(CommandFilter::kKeepTurn);
    g.state = kTurnRebuild;
}

void Rebuild(GameData* game) {
    SetTurnProcessingFlag(true);
    SetCurrentPlayer(kNoCurrentPlayer);
    ShowStatus(StringKey("GMS8"));
    // Nothing has been written yet: a saved game that does not belong to
    // this turn ends the processing before it can spoil the game's files.
    const int turn = game->GetProcessedTurn();
    if (LoadGameFile() != 0 || game->GetTurn() != turn) FailLoading();
    ClearMessageQueues();
    game->ClearLandmarkAreas();
    game->RunCommands(1);
    g.state = kTurnEndOfTurn;
}

void EndOfTurn(GameData* game) {
    SetTurnProcessingFlag(true);
    SetCurrentPlayer(kNoCurrentPlayer);
    ShowStatus(StringKey("GMS9"));
    game->ProcessTurn();
    PrepareNewspaper();
    g.state = kTurnBattles;
    g.battle_seed = NextRandom(GetGameRandom());
}

// The first pending battle not yet started in this processing, or -1.
int NextPendingBattle() {
    const BattleList& list = GetBattleList();
    for (int i = 0; i < kBattleListSize; ++i) {
        if (list.records[i].state != kBattlePending) continue;
        if ((g.started & (1u << i)) != 0) continue;
        return i;
    }
    return -1;
}

// Opens the next turn in the command buffer and the player table: its
// commands so far and every player's state. 0, or 1 when the turn file
// cannot be read.
int OpenNextTurn(GameData* game) {
    const int turn = game->GetTurn();
    if (ReadTurnFile(0, 1) != 0) return 1;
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
    return 0;
}

// Writes the next turn's saved game and turn file as a pair, opening the
// next turn between the two. Fatal when either cannot be written (the files
// of the turn just processed then stay as they were).
void SaveNextTurn(GameData* game) {
    bool read_failed = false;
    const int result = SaveGameFiles([&] {
        read_failed = OpenNextTurn(game) != 0;
        return read_failed ? 1 : 0;
    });
    if (read_failed) FatalError(10, "Failed loading Game Info\n");
    if (result != 0) FatalError(10, "Failed saving Game Info\n");
}

void Finish(GameData* game) {
    SeedRandom(GetGameRandom(), g.battle_seed);
    NextRandom(GetGameRandom());
    AgreementTable::Prune();
    const int next = g.start_turn + 1;
    game->SetTurn(next);
    game->SetProcessedTurn(next);
    SaveNextTurn(game);
    SetTurnProcessingFlag(false);
    g.state = 0;
}

// State 6: one battle step; true when the turn is finished.
bool StepBattles(GameData* game) {
    if (StepTurnBattle() == 0) return false;
    const int index = NextPendingBattle();
    if (index < 0) {
        Finish(game);
        return true;
    }
    g.started |= 1u << index;
    ShowStatus(StringKey("GMS0"));
    SeedRandom(GetGameRandom(), g.battle_seed);
    g.battle_seed = NextRandom(GetGameRandom());
    if (StartTurnBattle(index) != 0) CountAnomaly();
    return false;
}

}  // namespace

void SetPassAllowance(PassAllowance* allowance) {
    g_allowance = allowance != nullptr ? allowance : &g_default_allowance;
}

bool IsProcessingTurn() {
    return g.under_way;
}

bool IsLoadGuardSet() {
    return g_load_guard;
}

int SubmitOrders(int final) {
    GameData* game = GetGameData();
    if (game == nullptr) {
        CountAnomaly();
        return 1;
    }
    const int player = GetCurrentPlayer();
    EndAI(player);
    game->QueueTurnSyncCommands(player);
    if (GetGameSettings().game_type == kGameTypeTutorial) game->SendTutorialStateCommand(player);
    const int turn = game->GetProcessedTurn();
    CountForeignCommands(turn, player);

    const uint32_t n = GetCommandBytesUsed();
    if (player >= 0 && player < kPlayerSlots) g_submission_sizes[player] = n;
    if (n >= kSubmissionLimit) return RefuseSubmission(player, n, false);
    if (n > 0) CheckedMemcpy(g_submission, GetCommandBuffer(), n, __FILE__, __LINE__);
    if (ReadTurnFile(0, 0) != 0) return RefuseSubmission(player, n, true);

    SetCurrentPlayer(player);
    SetFilterTurn(turn);
    FilterCommands(CommandFilter::kDropOwnTurn);
    if (GetCommandBytesUsed() + n > kCommandBufferSize ||
        AppendTurnCommands(g_submission, static_cast<int32_t>(n)) != 0)
        return RefuseSubmission(player, n, true);
    PlayerEntry* entry = game->FindPlayer(player);
    if (entry == nullptr) return RefuseSubmission(player, n, true);
    if (final != 0) entry->turnState = kTurnStateOrdersIn;
    const PlayerMapView& view = GetLocalMapView();
    entry->mapZoom = view.zoom;
    entry->viewX = view.x;
    entry->viewY = view.y;
    if (WriteTurnFile() != 0) return RefuseSubmission(player, n, true);
    RebuildCurrentRecord();
    ReplaceCommands(g_submission, n);
    return 0;
}

int MergeTurnFile(const char* path) {
    ReceivedFile received;
    if (path == nullptr || !ReadReceivedFile(path, &received)) {
        CountAnomaly();
        return 0;
    }
    const GameSetupRecord* current = GetCurrentGame();
    GameData* game = GetGameData();
    if (current == nullptr || game == nullptr) {
        CountAnomaly();
        return 0;
    }
    if (received.record.gameId != current->gameId) return 1;
    if (ReadTurnFile(current->gameId, 0) != 0) {
        CountAnomaly();
        return 0;
    }
    const bool same_turn = received.record.turn == game->GetProcessedTurn();
    if (same_turn && received.record.stateCrc != game->GetStateCrc())
        FatalError(10, "CRC Mismatch XXX");

    const int32_t player = CurrentPlayerIndex;
    for (const ReceivedBlock& block : received.blocks)
        MergeBlock(game, received, same_turn, block);
    SetCurrentPlayer(player);
    if (WriteTurnFile() != 0) CountAnomaly();
    RebuildCurrentRecord();
    return same_turn ? 1 : 0;
}

int LoadGameAsPlayer(int player) {
    GameData* game = GetGameData();
    if (game == nullptr) {
        CountAnomaly();
        return 1;
    }
    SetTurnProcessingFlag(false);
    g_load_guard = true;
    SetCurrentPlayer(player);
    int result = 1;
    if (ReadTurnFile(0, 0) == 0) {
        SetCurrentPlayer(player);
        const int turn = game->GetProcessedTurn();
        SetFilterTurn(turn);
        FilterCommands(CommandFilter::kKeepOwnTurn);
        if (LoadGameFile() == 0 && game->GetTurn() == turn) {
            game->BeginPlayerTurn(player);
            LoadAI(player);
            result = 0;
        }
    }
    if (result != 0) CountAnomaly();
    g_load_guard = false;
    return result;
}

int StartTurnProcessing(GameSetupRecord* record) {
    Heartbeat("start Process 1");
    GameData* game = GetGameData();
    if (g.under_way || record == nullptr || game == nullptr) {
        CountAnomaly();
        return 0;
    }
    if (record != GetCurrentGame()) SetCurrentGame(record);
    GameSetupRecord* current = GetCurrentGame();
    ShowStatus(StringKey("GMS1"));
    if (current->turn == 0) {
        ResolveNationClashes(current);
        ApplySetupRecord(*current);
        if (WriteTurnFile() != 0) CountAnomaly();
    } else {
        ApplySetupRecord(*current);
    }
    g.under_way = processGameTurn(1) == 1;
    Heartbeat("start Process 2");
    return g.under_way ? 1 : 0;
}

int ContinueTurnProcessing() {
    Heartbeat("continue Process 1");
    if (!g.under_way) {
        CountAnomaly();
        return 0;
    }
    Heartbeat("Processing1");
    const int going = processGameTurn(0);
    Heartbeat("Processing2");
    Heartbeat("continue Process 2");
    if (going == 0) g.under_way = false;
    return g.under_way ? 1 : 0;
}

int processGameTurn(int start) {
    GameData* game = GetGameData();
    if (game == nullptr) {
        CountAnomaly();
        return 0;
    }
    if (start != 0) {
        const bool under_way = g.under_way;
        g = Machine{};
        g.under_way = under_way;
        g.start_turn = game->GetProcessedTurn();
        if (g.start_turn == 0) {
            ResetGameInit();
            g.state = kTurnBuildNewGame;
            ResetTurnState(game);
        } else {
            g.state = kTurnComputerPlayers;
        }
        return 1;
    }
    Heartbeat("processGameTurn 2");
    switch (g.state) {
        case kTurnBuildNewGame:
            // A new game gets the end of turn 0 on the commands that made
            // its starting forces.
            if (gameInit() == 0) g.state = kTurnEndOfTurn;
            return 1;
        case kTurnComputerPlayers:
            RunComputerPlayers();
            return 1;
        case kTurnReloadTurnFile:
            ReloadTurnFile(game);
            Rebuild(game);
            return 1;
        case kTurnRebuild:
            Rebuild(game);
            return 1;
        case kTurnEndOfTurn:
            EndOfTurn(game);
            return 1;
        case kTurnBattles:
            return StepBattles(game) ? 0 : 1;
        default:
            CountAnomaly();
            return 0;
    }
}

void RebuildCurrentRecord() {
    GameSetupRecord record;
    BuildSetupRecord(&record);
    SetCurrentGame(&record);
    MergeKnownGame(record);
}

int EndHumanTurnsAtOnce(int* failed_slot) {
    const GameSetupRecord* current = GetCurrentGame();
    if (current == nullptr) return 1;
    const GameSetupRecord record = *current;
    for (int s = 0; s < record.playerCount && s < kSetupSlots; ++s) {
        const PlayerSlot& slot = record.slots[s];
        if (slot.controller != kControllerHuman || slot.turnState == kTurnStateOrdersIn) continue;
        bool ok = LoadGameAsPlayer(s) == 0;
        if (ok) {
            CreateStartingUnits(s);
            ok = SubmitOrders(1) == 0;
        }
        if (!ok) {
            if (failed_slot != nullptr) *failed_slot = s;
            return 1;
        }
    }
    return 0;
}

int ProcessCurrentGame(int most_steps) {
    if (StartTurnProcessing(GetCurrentGame()) != 1) return 1;
    for (int steps = 0; ContinueTurnProcessing() != 0; ++steps) {
        if (steps >= most_steps) return 1;
    }
    RebuildCurrentRecord();
    return 0;
}

int GetTurnMachineState() {
    return g.state;
}

int GetActiveComputerPlayer() {
    return g.active;
}

uint32_t GetBattleSeed() {
    return g.battle_seed;
}

void ResetTurnMachine() {
    g = Machine{};
    g_load_guard = false;
    SetTurnProcessingFlag(false);
}

}  // namespace vantor
