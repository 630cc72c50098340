// Recorded input: with VANTOR_REPLAY naming a file, the game reads one
// event a line and feeds it through the platform's injection calls, one
// line per main-loop pass, so a run can be played without anyone at the
// keyboard (tests, screenshots).
//
//   wait N              let N passes go by (1..1,000,000)
//   state S [N]         wait until screen state S (0..5), at most N passes
//                       (default 20,000)
//   key NAME [MODS]     press and release a key ("E", "F12", "Escape",
//                       "Return", "Left"...) with modifier keys held: lshift,
//                       rshift, shift (the left one), ctrl, alt, joined by '+'
//   text TEXT           type the rest of the line
//   move X Y            move the pointer (screen pixels)
//   click left|right X Y
//   quit                end the main loop
//
// Blank lines and lines starting with '#' are skipped. A line that is none
// of these, or a state not reached in time, ends the run with status 1 and
// a message naming the line. Once the last line has run, a headless run
// ends through the exit screen.
#pragma once

#include <string>

namespace vantor {

// Reads the file VANTOR_REPLAY names, if any; a bad file ends the run.
void StartReplayFromEnvironment();
// Loads a replay from text; false (and the message) for a bad line.
bool LoadReplayText(const std::string& text, std::string* error);
void StopReplay();
// One pass: runs the next line when it is due; a failed state wait ends
// the run.
void StepReplay();
// True while a replay is loaded and has lines left.
bool ReplayRunning();
// True when nobody can play this run: a headless driver, and no replay, or
// one that has run out.
bool HeadlessRunShouldEnd();
// For tests that drive a headless screen themselves.
void KeepHeadlessRunsGoing(bool keep);

}  // namespace vantor
