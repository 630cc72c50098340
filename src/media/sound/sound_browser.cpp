// The sound test: five buttons step through the game's sound table, each
// keeping its own place; buttons 1 to 3 loop their sound and cross-fade to
// the next, button 4 plays single sounds, button 0 any entry, and button 5
// fades everything out. Nothing in the game calls it.
#include <array>

#include "base/guard.hpp"
#include "media/sound/sound_streams.hpp"
#include "platform/events.hpp"

namespace vantor {
namespace {

constexpr int kFadeOutButton = 5;
// Buttons 0 to 4 keep a place in the table; button 5 has none, so this count is also the first
// number outside g_browser_index.
constexpr int kButtons = 5;
constexpr int32_t kCrossFadeMs = 500;

// {file name, mode, channel}: the channel is the button that plays it.
constexpr SoundTableEntry kSoundTable[kSoundTableSize] = {
    {"church", kStreamStereo, 3},   {"church", kStreamStereo, 3},   {"euroacad", kStreamStereo, 3},
    {"ind_ctr", kStreamStereo, 3},  {"inddock", kStreamStereo, 3},  {"indfarm", kStreamStereo, 3},
    {"indmine", kStreamStereo, 3},  {"indmine", kStreamStereo, 3},  {"indmill", kStreamStereo, 3},
    {"indcomm", kStreamStereo, 3},  {"indfort", kStreamStereo, 3},  {"indcomm", kStreamStereo, 3},
    {"ind_tav2", kStreamStereo, 3}, {"ind_chur", kStreamStereo, 3}, {"ind_acad", kStreamStereo, 3},
    {"BADCITY", kStreamStereo, 2},  {"BDYFALL1", kStreamMono, 4},   {"BDYFALL1", kStreamStereo, 4},
    {"BDYFALL2", kStreamMono, 4},   {"BDYFALL2", kStreamStereo, 4}, {"BEAR", kStreamMono, 4},
    {"BEAR", kStreamStereo, 4},     {"BIRDFLY", kStreamMono, 4},    {"BIRDFLY", kStreamStereo, 4},
    {"BOATSAIL", kStreamStereo, 3}, {"BUILDING", kStreamStereo, 3}, {"CANARY", kStreamMono, 4},
    {"CANARY", kStreamStereo, 4},   {"CANON1", kStreamStereo, 4},   {"CANON2", kStreamStereo, 4},
    {"CATWREN", kStreamMono, 4},    {"CATWREN", kStreamStereo, 4},  {"CHURCH", kStreamStereo, 3},
    {"CITY", kStreamStereo, 2},     {"CLICK1", kStreamMono, 4},     {"CLICK1", kStreamStereo, 4},
    {"CLICK2", kStreamMono, 4},     {"CLICK2", kStreamStereo, 4},   {"COAST", kStreamStereo, 2},
    {"COMMERCE", kStreamStereo, 3}, {"COUNTRY", kStreamStereo, 1},  {"COW", kStreamMono, 4},
    {"COW", kStreamStereo, 4},      {"DIE1A", kStreamMono, 4},      {"DIE1A", kStreamStereo, 4},
    {"DIE2A", kStreamMono, 4},      {"DIE2A", kStreamStereo, 4},    {"DOCK", kStreamStereo, 3},
    {"DOGBARK", kStreamMono, 4},    {"DOGBARK", kStreamStereo, 4},  {"DRUMS", kStreamStereo, 4},
    {"EXPLOS1", kStreamStereo, 4},  {"EXPLOS2", kStreamStereo, 4},  {"EXPLOS3", kStreamStereo, 4},
    {"EXPLOS4", kStreamStereo, 4},  {"FARM", kStreamStereo, 3},     {"FORSTBRD", kStreamMono, 4},
    {"FORSTBRD", kStreamStereo, 4}, {"FORT", kStreamStereo, 3},     {"FROG1", kStreamMono, 4},
    {"FROG1", kStreamStereo, 4},    {"FROG2", kStreamMono, 4},      {"FROG2", kStreamStereo, 4},
    {"FROGGREY", kStreamStereo, 4}, {"GETHIT3A", kStreamMono, 4},   {"GETHIT3A", kStreamStereo, 4},
    {"GETHIT4A", kStreamMono, 4},   {"GETHIT4A", kStreamStereo, 4}, {"GETHIT5A", kStreamMono, 4},
    {"GETHIT5A", kStreamStereo, 4}, {"GOAT", kStreamMono, 4},       {"GOAT", kStreamStereo, 4},
    {"GREYFROG", kStreamMono, 4},   {"GRPFIRE1", kStreamMono, 4},   {"GRPFIRE1", kStreamStereo, 4},
    {"GRPFIRE2", kStreamMono, 4},   {"GRPFIRE2", kStreamStereo, 4}, {"GRPFIRE3", kStreamMono, 4},
    {"GRPFIRE3", kStreamStereo, 4}, {"HAWK1", kStreamMono, 4},      {"HAWK1", kStreamStereo, 4},
    {"HAWK2", kStreamMono, 4},      {"HAWK2", kStreamStereo, 4},    {"HORSFALL", kStreamMono, 4},
    {"HORSFALL", kStreamStereo, 4}, {"HOSTILE", kStreamStereo, 3},  {"INDIAHPY", kStreamStereo, 3},
    {"MARCHING", kStreamStereo, 3}, {"MINE", kStreamStereo, 3},     {"MTLION", kStreamMono, 4},
    {"MTLION", kStreamStereo, 4},   {"OWL1", kStreamMono, 4},       {"OWL1", kStreamStereo, 4},
    {"OWL2", kStreamMono, 4},       {"OWL2", kStreamStereo, 4},     {"RATSNAKE", kStreamMono, 4},
    {"RATSNAKE", kStreamStereo, 4}, {"RIVERMED", kStreamStereo, 2}, {"RIVERSM", kStreamStereo, 2},
    {"SAWMILL", kStreamStereo, 3},  {"SEAGULL", kStreamMono, 4},    {"SEAGULL", kStreamStereo, 4},
    {"SHEEP", kStreamMono, 4},      {"SHEEP", kStreamStereo, 4},    {"SINE", kStreamStereo, 4},
    {"TAVERN", kStreamStereo, 3},   {"VICTORY", kStreamStereo, 4},  {"WAVES1", kStreamStereo, 3},
    {"WAVESBBE", kStreamStereo, 3}, {"WINDBRDS", kStreamStereo, 1}, {"WINDFOR", kStreamStereo, 1},
    {"WINDGUST", kStreamStereo, 1}, {"WINDMT", kStreamStereo, 1},   {"WINDONLY", kStreamStereo, 1},
    {"WINDRIVR", kStreamStereo, 1}, {"WINDWAVE", kStreamStereo, 1}, {"WINDWS", kStreamStereo, 1},
    {"WOLFHWL1", kStreamMono, 4},   {"WOLFHWL1", kStreamStereo, 4}, {"WOLFHWL2", kStreamMono, 4},
    {"WOLFHWL2", kStreamStereo, 4},
};

// The table index each button last moved to. Index 0 belongs to channel 3, so the first plain
// press of button 4 moves on from there and lands on 16.
std::array<int, kButtons> g_browser_index{};

// Indexes the table unchecked, so the index must already be wrapped.
bool Fits(int index, int button) {
    return button == 0 || kSoundTable[index].channel == button;
}

// In C++ the remainder of a negative number is not positive, so the size is added before the
// second remainder: with 121 entries, -2 stays -2, plus 121 gives 119. An index past the end comes
// round the same way, 121 to 0.
int Wrap(int index) {
    return ((index % kSoundTableSize) + kSoundTableSize) % kSoundTableSize;
}

// One move by the keys' step, then on until an entry fits the button. Ctrl
// alone keeps an entry that fits; one that does not makes the search step
// forward, so it always ends.
int NextIndex(int index, int button, int shift_flags) {
    const bool shift = (shift_flags & (platform::kShiftLeft | platform::kShiftRight)) != 0;
    const bool ctrl = (shift_flags & platform::kShiftCtrl) != 0;
    // The keys give four steps: none 1, Shift -1, Ctrl 0, Shift with Ctrl -2.
    const int step = (shift ? -1 : 1) - (ctrl ? 1 : 0);
    index = Wrap(index + step);
    // The search repeats the step. With Shift and Ctrl, button 4 goes from 16 to 14, tries every
    // second entry down to 0, then takes 119. The table's odd size lets steps of two reach every
    // entry; an even size would confine them to half of it.
    const int search = step == 0 ? 1 : step;
    // Relies on each channel from 1 to 4 having at least one entry in the table.
    while (!Fits(index, button))
        index = Wrap(index + search);
    return index;
}

}  // namespace

const SoundTableEntry* GetSoundTable() {
    return kSoundTable;
}

// Gives -1 for a button without a place, button 5 included.
int GetSoundBrowserIndex(int button) {
    if (button < 0 || button >= kButtons) return -1;
    return g_browser_index[button];
}

void ResetSoundBrowser() {
    g_browser_index.fill(0);
}

// Returns 0 on every path, so the result does not tell a refused sound from one that plays. The
// place moves before a stream is asked for, so it advances even when none is granted.
int StepSoundBrowser(int button, int shift_flags) {
    if (button == kFadeOutButton) {
        FadeOutAllStreams();
        return 0;
    }
    if (button < 0 || button >= kButtons) {
        CountAnomaly();
        return 0;
    }
    const int index = NextIndex(g_browser_index[button], button, shift_flags);
    g_browser_index[button] = index;
    const bool looping = button >= 1 && button <= 3;
    if (looping) {
        // The button's number is the stream's tag. The old stream must be found before the new one
        // takes the same tag, because a search from the list's head would then meet the new one
        // first.
        if (SoundStream* old = FindSoundStream(button)) old->FadeTo(0, kCrossFadeMs);
    }
    SoundStream* stream = NewSoundStream();
    if (stream == nullptr) return 0;
    // The mode comes before Open, which picks the file ending and the decoding by it.
    stream->SetChannelMode(kSoundTable[index].mode);
    if (looping) {
        // Set before Open, which reads ahead and would close a short file at its end if no passes
        // were left.
        stream->SetLoops(-1);
        // FadeTo works out its rate from the current volume, so silence must come first.
        stream->SetVolume(0);
        stream->FadeTo(kStreamVolumeMax, kCrossFadeMs);
        stream->SetTag(button);
    }
    stream->Open(kSoundTable[index].name);
    stream->Start();
    return 0;
}

int StepSoundBrowser(int button) {
    return StepSoundBrowser(button, platform::ShiftFlags());
}

}  // namespace vantor
