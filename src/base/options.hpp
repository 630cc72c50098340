// The configuration file "vantor.cfg" and the game's eleven options: read at
// start-up, changed through SetOption, written back at exit only when a value
// changed.
#pragma once

#include <cstddef>
#include <cstdint>

namespace vantor {

enum OptionIndex : int {
    kOptDigiDeviceId = 0,
    kOptDigiPort = 1,
    kOptDigiIrq = 2,
    kOptDigiDma = 3,
    kOptStereoReverse = 4,
    kOptLanguage = 5,
    kOptEnhanceVideo = 6,
    kOptSound = 7,
    kOptAnimations = 8,
    kOptEndTurnPrompt = 9,
    kOptBlood = 10,
};
constexpr int kOptionCount = 11;
// The EnhanceVideo value that forces English and offers the Blood option.
constexpr int32_t kEnhanceVideoReserved = 7;
constexpr const char* kConfigFileName = "vantor.cfg";

// An index outside 0 .. 10 counts an anomaly and gives 0.
int GetOption(int index);
// Returns the value now held.
int SetOption(int index, int value);

// A screen may refuse or change a value before SetOption stores it (the map
// screen keeps animations off until their sprites are loaded): the filter
// returns the value to store. The front installs it; null removes it.
using OptionFilter = int (*)(int index, int value);
void SetOptionFilter(OptionFilter filter);

// Set when a value changed or the file was missing.
extern int32_t OptionsDirty;
// The language the string tables load: 0 English, 1 French, 2 German.
int GetLanguage();

// 0 when the file was read, 1 when it did not open.
int ReadConfigFile();
// Applies the text of a configuration file (at most its first 1,023 bytes).
void ParseConfigText(const char* text, size_t length);
// Only when OptionsDirty: 0, or 1 when the file was not created.
int WriteConfigFile();

// Every option back to its default, the language English, clean.
void ResetOptions();

// The start-up row.
int OptionsInit();
int OptionsShutdown();

}  // namespace vantor
