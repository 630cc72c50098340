// The game's two files, both named after its 32-bit id and written through
// the scrambling file layer: the saved game (.GV6, the whole state at the
// start of a turn) and the turn file (.TV6, the set-up record and the
// commands the players submitted). Both are sequences of chunks: a
// four-character tag, a 32-bit little-endian length and the data.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace vantor {

struct GameSetupRecord;

constexpr int32_t kCommandBlockLimit = 50000;  // a CMD chunk must be shorter
constexpr size_t kChunkHeaderSize = 8;

// The tag table, in this order.
enum ChunkTag : int {
    kTagFiller,  // "vulm"
    kTagSetup,   // "TGAM"
    kTagCommands,
    kTagDone,
    kTagSavedGame,  // "V6  "
    kTagTurnFile,   // "GAM "
    kTagIdCounters,
    kTagSettings,
    kTagPlayer,
    kTagProcessedTurn,
    kTagGameId,
    kTagThings,
    kTagTurn,
    kTagBattles,
    kTagTrade,
    kTagLegacyDiplomacy,  // "DIPL"
    kTagMap,
    kTagVersion,
    kTagScores,
    kTagLandmarks,
    kTagRoutes,
    kTagGameState,  // "GSTA"
    kTagRandom,
    kTagComputerPlayers,
    kTagTurnTimes,
    kTagTutorial,
    kTagGameVariables,
    kTagMotherCounter,  // "MCTR"
    kTagAgreements,     // "FTRD"
    kTagMessages,
    kTagMotherCountry,
    kTagDiplomacy,  // "DIPn"
    kTagCount
};
// The four characters of a tag.
const char* ChunkTagText(int tag);
// The tag index of four bytes compared without regard to case, or -1.
int FindChunkTag(const char* four);

// Chunk level on an open file handle (FileOpen); -1 only counts.
// The length read, or 0 when a read came up short (tag then starts with 0).
uint32_t ReadGameChunkHeader(int file, char tag[4]);
// 1 when any write came up short, else 0.
int WriteGameChunkHeader(int file, const char* tag, uint32_t length, const void* data);
int WriteGameChunkTag(int file, int tag, uint32_t length, const void* data);
int32_t WriteChunkBytes(int file, const void* data, int32_t n);
int32_t ReadChunkBytes(int file, void* buffer, int32_t n);

// One chunk as the loaders frame it.
struct GameChunkInfo {
    char tag[4] = {};
    uint32_t length = 0;
};
// The chunks of an open game file from its position on, as the loaders see
// them, up to and including "DONE" (any case); false when the file ends
// before it, a header is cut short or a chunk's data runs past the end.
bool ListGameChunks(int file, std::vector<GameChunkInfo>* chunks);

// The whole game state; 0 success, 1 failure (file -1 fails at once).
int WriteV6(int file);
// Loads a saved game, all or nothing: 1 unless every chunk of a known tag
// has the length this version writes and is read to its end, every chunk
// this version always writes is there, the file ends with its DONE chunk
// and, with a game_id other than 0, its "SNUM" is that id. Chunks of unknown
// tags are stepped over (counted). A refused load leaves the game state
// undefined: the caller does not go on with it.
int ReadV6(int file, int32_t game_id = 0);
// 10 when the current game's .GV6 cannot be opened, else ReadV6's result
// for the current game's id; a refusal is written to the debug log.
int LoadGameFile();
// 1 when the file cannot be written (the old one then stays); afterwards the
// state checksum is the CRC-32 of the file as written.
int SaveGameFile();
// The saved game and the turn file as one: both are written under
// temporary names, then both put in place. Between the two, once the state
// checksum is the new saved game's, between (when given) may change what the
// turn file is built from (the turn machine opens the next turn there); a
// non-zero result of it stops the save. 0; or 1, when the old pair stays on
// the disk as it was (with no temporary left) and so does the state checksum.
int SaveGameFiles(const std::function<int()>& between = {});

// 0 read to DONE; 1 not opened, not a turn file, a bad chunk or a set-up
// record of another game id; 2 a command block too large. Mode 0 replaces
// the game from the set-up record, mode 1 reads the commands only.
// A refusal is written to the debug log.
int ReadTurnFile(int32_t game_id, int mode);
// 0, or 1 when the file cannot be written.
int WriteTurnFile();
int LoadTurnFileNamed(const char* file_name);
// "%08X" of the id and the extension (".GV6", ".TV6", ".MV6"); id 0 is the
// current game's.
std::string MakeGameFileName(const char* extension, int32_t game_id);
std::string TurnFileName();

// Command filters over the command buffer, against the filter turn.
enum class CommandFilter { kDropOwnTurn, kKeepOwnTurn, kKeepTurn, kDropOld };
void SetFilterTurn(int turn);
void FilterCommands(CommandFilter filter);
bool HasTurnCommands(int player, int turn);
// 0, or 1 (counted) when the block would not fit the buffer.
int AppendTurnCommands(const uint8_t* commands, int32_t n);

// A new id, never 0 and never one whose files exist or a known game uses,
// drawn from the clock the caller reads (the game clock and the BIOS tick
// count): the model reads no clock itself.
int32_t NewGameId(uint32_t game_ticks, uint32_t bios_ticks);
int32_t GetSaveVersion();
void CopyGameAs(int32_t old_id, int32_t new_id, const char* name);
// CRC-32 of an open file from its start to its end; the position is kept.
uint32_t OpenFileCrc32(int file);
void BackupGameFiles(const char* directory, int32_t game_id);

}  // namespace vantor
