// The top of the game: the "Game" start-up row, the main-loop pass, the
// frame governor, the five top-level screen states with their four hooks
// and the game's command-line options.
#pragma once

#include <cstdint>

#include "base/drawing.hpp"

namespace vantor {

// Screen states.
constexpr int kStateNone = 0;
constexpr int kStateIntro = 1;
constexpr int kStateStart = 2;
constexpr int kStateExit = 3;
constexpr int kStateMap = 4;
constexpr int kStateBattle = 5;

// The start-up row: GameInit brings the game up and enters the intro (or
// the start screen while a Shift key is held); GameShutdown stops what a
// completed GameInit started. Both 0.
int GameInit();
int GameShutdown();

// One main-loop pass: input, the state's frame hook, the keep-alive, the
// frame governor.
void Main();
// The rest of each frame: idle work, then waiting until a twentieth of a
// second (in game-clock ticks) has passed since the previous frame.
void FrameGov();
// The next frame does not wait (the map's unit pass of a computer player).
void SkipNextFrameWait();
// Frames in a row of the map screen that did not wait (a busy machine).
int GetBusyFrameCount();
// The sound survey starts the count again after it has slowed down.
void ResetBusyFrameCount();
// The governor's waits, in milliseconds (tests install a clock's own).
using FrameSleep = void (*)(uint32_t milliseconds);
void SetFrameSleep(FrameSleep sleep);

// The current screen state; SetScreenState leaves it, clears the four hooks
// and the pending map scroll, records and enters the new one (argument:
// for the start screen only) and asks for one more object update this
// frame. A switch asked for while one runs follows right after it.
int GetScreenState();
void SetScreenState(int state, int argument);

// The hooks of the current state; each null when not installed.
using FrameHook = void (*)();
using IdleHook = int (*)(int iteration);  // non-zero: more idle calls wanted
using KeyHook = void (*)(int key, int scan, int flags);
using MouseHook = void (*)(int event, Point point, int buttons);
void SetFrameHook(FrameHook hook);
void SetIdleHook(IdleHook hook);
void SetKeyHook(KeyHook hook);
void SetMouseHook(MouseHook hook);
FrameHook GetFrameHook();
IdleHook GetIdleHook();
KeyHook GetKeyHook();
MouseHook GetMouseHook();

// The enter and leave routines of the states 1..5 (tests replace them to
// watch a switch).
struct ScreenStateRoutines {
    void (*enter)(int argument);
    void (*leave)();
};
void SetScreenStateRoutines(int state, ScreenStateRoutines routines);
void ResetScreenStateRoutines();

// The version word every machine announces: CRC-32 of at most the first
// 200 bytes of "WADSTAMP", the build time and the build date.
extern uint32_t VersionWord;
uint32_t ComputeVersionWord();

// One command-line argument: "NOGOV" (without regard to case, after one
// optional leading '/') switches the frame governor off.
int ParseGameOption(const char* argument);
// True once "NOGOV" was given.
bool FrameGovernorOff();
// Back to the initial state: no state, no hooks, the governor on (tests).
void ResetGameOptions();
void ResetScreenStates();

}  // namespace vantor
