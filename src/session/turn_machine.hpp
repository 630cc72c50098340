// Turn processing. Each human gives orders on the game as it stood at the
// start of the turn; SubmitOrders keeps that player's commands in the turn
// file. Turn files of other machines are merged in by MergeTurnFile. When
// every player's orders are in, the turn machine, advanced one step a frame,
// plays the computer players' turns, rebuilds the game from the saved game
// of the turn's start and the commands, runs the end-of-turn rules and the
// pending battles, and saves the game of the next turn. Every machine runs
// the same steps on the same files, so every copy of the game stays the
// same.
#pragma once

#include <cstdint>

namespace vantor {

struct GameSetupRecord;

// Turn-machine states.
constexpr int kTurnBuildNewGame = 1;
constexpr int kTurnComputerPlayers = 2;
constexpr int kTurnReloadTurnFile = 3;
constexpr int kTurnRebuild = 4;
constexpr int kTurnEndOfTurn = 5;
constexpr int kTurnBattles = 6;

// The submitting player's commands must stay below this many bytes.
constexpr uint32_t kSubmissionLimit = 50000;

// How many unit-order passes a computer player's step may run, as a port:
// the model reads no clock, so its caller decides. The start screen lets
// passes run until the BIOS tick changes; tools let them all run, or a
// fixed number. The results never depend on it: a step that stops early
// goes on in the next.
class PassAllowance {
  public:
    virtual ~PassAllowance() = default;
    // Called once at the start of each computer-player step.
    virtual void BeginStep() {}
    // After passes passes of this step: whether another may run now.
    virtual bool MorePasses(int passes) {
        (void)passes;
        return true;
    }
};
// Installs an allowance (not owned); null restores the default (all).
void SetPassAllowance(PassAllowance* allowance);

// True from StartTurnProcessing until processing has ended.
bool IsProcessingTurn();
// Set while LoadGameAsPlayer loads a game; a main-loop pass that finds it
// set stops the program.
bool IsLoadGuardSet();

// Keeps the current player's commands of this turn in the turn file (final
// 1 also marks the player's orders in). 0 on success. 1 when the orders
// could not be kept: nothing is written, and the player's game and
// commands are as they were (rebuilt when the reload had begun). On
// success the game object has been reset by the reload of the turn file.
int SubmitOrders(int final);
// Merges a received turn file into the current game's turn file. 1 when
// the received record is of the game's current turn, else 0 (also for a
// file that is refused; nothing is written then).
int MergeTurnFile(const char* path);
// Builds the game as the player sees it at the start of the turn. 0, or 1
// (counted) when the turn file or the saved game cannot be read; the
// player's turn is then not begun.
int LoadGameAsPlayer(int player);

// Starts processing the record's game (the current record); 1 when
// processing is under way.
int StartTurnProcessing(GameSetupRecord* record);
// One step; 1 while processing goes on, 0 when it has ended.
int ContinueTurnProcessing();
// The state machine: start 1 initialises and returns 1; start 0 runs one
// step and returns 1 while not finished, 0 when finished.
int processGameTurn(int start);

// The record rebuilt from the game becomes the current and the known one
// (a local game announces nothing); the processing screen does it when
// processing has ended.
void RebuildCurrentRecord();

// Turns without a screen (tools, tests, benchmarks):
// every human slot of the current game still to give orders ends its turn
// at once (its game loaded, its end-of-orders step, its orders submitted);
// 0, or 1 with the slot that failed;
int EndHumanTurnsAtOnce(int* failed_slot);
// processing of the current game from its start to its end, the record
// rebuilt; 0, or 1 when it did not start or did not end in most_steps.
int ProcessCurrentGame(int most_steps);

// For tests and tools: the state, the slot of the computer player being
// run (-1 none) and the battle seed.
int GetTurnMachineState();
int GetActiveComputerPlayer();
uint32_t GetBattleSeed();
// Back to the initial state (nothing under way, no guard).
void ResetTurnMachine();

}  // namespace vantor
