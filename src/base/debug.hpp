// The debug channel, chosen by the environment variable TWDEBUG: a serial
// port (COM1..COM3), the log file "v6.dbg" (FILE, or unset), the log file
// plus the monochrome review screen (MONO), or nothing (NONE). It owns the
// "Debug" start-up row. The log holds one line per anomaly counted (its
// source line) and one per data file a reader refused or repaired; besides
// it there are the channel's character output, the monochrome screen with
// its review buffer and "MONO.SAV", and a copy of the log.
#pragma once

#include <cstdint>

namespace vantor {

enum class DebugMode : int { None = 0, Serial = 1, LogFile = 2, Mono = 3 };

constexpr const char* kDebugLogName = "v6.dbg";
constexpr const char* kMonoSaveName = "MONO.SAV";

// The "Debug" start-up row. COM1..COM3 stand for the host devices
// /dev/ttyS0..2, or the paths in VANTOR_COM1..3, at 19,200 baud 8N1; a
// device that cannot be opened leaves the channel in serial mode writing
// nothing. Any other TWDEBUG value prints "Bogus TWDEBUG: %s\n" and fails
// with 1. DebugInit starts the game clock at 0. DebugShutdown may be called
// any number of times, with or without DebugInit, and returns everything
// (the monochrome screen too) to the initial state.
int DebugInit();
int DebugShutdown();

// Sends one character to the channel: to the monochrome screen in mode 3,
// to the serial device in mode 1 (a line feed preceded by a carriage return,
// under the remote terminal's XON/XOFF and '=' / '-' hold protocol); the
// log file is never written.
void DebugPutChar(int character);

// Writes text and a line end to the log file (modes FILE and MONO) and the
// channel's characters (MONO, COM). Nothing before DebugInit or in NONE.
void DebugLog(const char* text);
// Writes one line naming a data file and what was wrong with it:
// "<file>: <problem>".
void DebugLogFile(const char* file, const char* problem);

// In log-file mode only: copies the log into directory and starts a new log.
int CopyDebugLog(const char* directory);
// In monochrome mode WriteMonoSave's result, otherwise value.
int DumpMonoScreen(int value);

DebugMode GetDebugMode();
// The COM port base address of the serial channel (0x3F8, 0x2F8, 0x2E8), 0
// when the channel is not a serial port.
uint16_t GetDebugPortBase();

// The monochrome screen: 80 x 25 cells shown, a review buffer of 350 lines of
// 80 characters behind it.
constexpr int kMonoColumns = 80;
constexpr int kMonoRows = 25;
constexpr int kMonoCells = 2048;
constexpr int kMonoReviewLines = 350;

void MonoInit();
void MonoClear();
void MonoRefresh();
void MonoPutChar(int character);
int WriteMonoSave();

// For tests: the review line shown on the first screen row, the current
// line and column, a screen row's 80 characters and a review line's.
int MonoTopLine();
int MonoCurrentLine();
int MonoColumn();
const char* MonoScreenRow(int row, char out[kMonoColumns + 1]);
const char* MonoReviewLine(int line, char out[kMonoColumns + 1]);

}  // namespace vantor
