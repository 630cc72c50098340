// Keyboard and mouse on SDL2. Keys are translated as the keyboard BIOS of a
// PC would give them: typed characters come from SDL's text input (so the
// user's keyboard layout and accented letters work), every other key from
// its key-down event through a table of BIOS pairs. Modifier state is taken
// from the key events themselves, so injected events and real ones are
// treated alike. Mouse positions are scaled to the 640 x 480 frame and
// reported in 1/8 pixel, as the mouse driver did.
#include "platform/events.hpp"

#include <SDL.h>

#include <algorithm>
#include <cstring>

#include "platform/video.hpp"

namespace vantor::platform {
namespace {

constexpr int kDriverUnitsPerPixel = 8;

// Character and scan code of one key. In the tables a pair of zeros means that the combination
// gives no key, while a zero character with a scan code is an extended key.
struct BiosKey {
    uint8_t character = 0;
    uint8_t scan = 0;
};

// Ring buffer of waiting keys: head is the oldest key and count the number stored, so an empty and
// a full queue can be told apart even though head is the same in both.
struct KeyQueue {
    BiosKey keys[kKeyQueueSize];
    int head = 0;
    int count = 0;
};

// Everything the input code remembers between calls, kept in one object so that StopInput can
// reset it by assigning a fresh one. The mouse position is held in frame pixels and becomes driver
// units only in ReportMouse.
struct InputState {
    KeyQueue queue;
    uint16_t mods = KMOD_NONE;  // SDL modifier bits held, from the key events
    int buttons = 0;
    int frame_x = 0;
    int frame_y = 0;
    MouseHandler handler = nullptr;
    bool close_requested = false;
    bool pointing_device_absent = false;
    // Modifiers held through InjectModifiers (SDL bits).
    uint16_t injected_mods = KMOD_NONE;
};

InputState state;

// Guards the functions that touch SDL's event queue, so that calls made before StartInput do
// nothing or return a neutral answer.
bool EventsRunning() {
    return SDL_WasInit(SDL_INIT_EVENTS) != 0;
}

void QueueKey(uint8_t character, uint8_t scan) {
    KeyQueue& q = state.queue;
    if (q.count >= kKeyQueueSize) {
        return;  // the type-ahead buffer is full: the key is lost, as on the BIOS
    }
    // The first free slot lies count places after head, wrapped at the end. With head 14 and 3
    // keys waiting, the new key goes to slot 17 % 16 = 1.
    q.keys[(q.head + q.count) % kKeyQueueSize] = BiosKey{character, scan};
    ++q.count;
}

// BIOS pairs of a key without modifiers, with Shift, with Ctrl and with Alt;
// a pair of 0 and 0 gives no key.
struct KeyRow {
    SDL_Keycode sym;
    BiosKey plain, shift, ctrl, alt;
};

// clang-format off
const KeyRow kSpecialKeys[] = {
    {SDLK_F1,  {0, 59}, {0, 84}, {0, 94},  {0, 104}},
    {SDLK_F2,  {0, 60}, {0, 85}, {0, 95},  {0, 105}},
    {SDLK_F3,  {0, 61}, {0, 86}, {0, 96},  {0, 106}},
    {SDLK_F4,  {0, 62}, {0, 87}, {0, 97},  {0, 107}},
    {SDLK_F5,  {0, 63}, {0, 88}, {0, 98},  {0, 108}},
    {SDLK_F6,  {0, 64}, {0, 89}, {0, 99},  {0, 109}},
    {SDLK_F7,  {0, 65}, {0, 90}, {0, 100}, {0, 110}},
    {SDLK_F8,  {0, 66}, {0, 91}, {0, 101}, {0, 111}},
    {SDLK_F9,  {0, 67}, {0, 92}, {0, 102}, {0, 112}},
    {SDLK_F10, {0, 68}, {0, 93}, {0, 103}, {0, 113}},
    {SDLK_F11, {0, 133}, {0, 135}, {0, 137}, {0, 139}},
    {SDLK_F12, {0, 134}, {0, 136}, {0, 138}, {0, 140}},
    {SDLK_HOME,     {0, 71}, {0, 71}, {0, 119}, {0, 151}},
    {SDLK_UP,       {0, 72}, {0, 72}, {0, 141}, {0, 152}},
    {SDLK_PAGEUP,   {0, 73}, {0, 73}, {0, 132}, {0, 153}},
    {SDLK_LEFT,     {0, 75}, {0, 75}, {0, 115}, {0, 155}},
    {SDLK_RIGHT,    {0, 77}, {0, 77}, {0, 116}, {0, 157}},
    {SDLK_END,      {0, 79}, {0, 79}, {0, 117}, {0, 159}},
    {SDLK_DOWN,     {0, 80}, {0, 80}, {0, 145}, {0, 154}},
    {SDLK_PAGEDOWN, {0, 81}, {0, 81}, {0, 118}, {0, 161}},
    {SDLK_INSERT,   {0, 82}, {0, 82}, {0, 146}, {0, 162}},
    {SDLK_DELETE,   {0, 83}, {0, 83}, {0, 147}, {0, 163}},
    {SDLK_RETURN,    {13, 28}, {13, 28}, {10, 28},  {0, 28}},
    {SDLK_KP_ENTER,  {13, 28}, {13, 28}, {10, 28},  {0, 166}},
    {SDLK_ESCAPE,    {27, 1},  {27, 1},  {27, 1},   {0, 1}},
    {SDLK_BACKSPACE, {8, 14},  {8, 14},  {127, 14}, {0, 14}},
    {SDLK_TAB,       {9, 15},  {0, 15},  {0, 148},  {0, 165}},
};

// The keypad without Num Lock: the cursor keys.
const KeyRow kKeypadKeys[] = {
    {SDLK_KP_7, {0, 71}, {0, 71}, {0, 119}, {0, 151}},
    {SDLK_KP_8, {0, 72}, {0, 72}, {0, 141}, {0, 152}},
    {SDLK_KP_9, {0, 73}, {0, 73}, {0, 132}, {0, 153}},
    {SDLK_KP_4, {0, 75}, {0, 75}, {0, 115}, {0, 155}},
    {SDLK_KP_5, {0, 76}, {0, 76}, {0, 143}, {0, 0}},
    {SDLK_KP_6, {0, 77}, {0, 77}, {0, 116}, {0, 157}},
    {SDLK_KP_1, {0, 79}, {0, 79}, {0, 117}, {0, 159}},
    {SDLK_KP_2, {0, 80}, {0, 80}, {0, 145}, {0, 154}},
    {SDLK_KP_3, {0, 81}, {0, 81}, {0, 118}, {0, 161}},
    {SDLK_KP_0, {0, 82}, {0, 82}, {0, 146}, {0, 162}},
    {SDLK_KP_PERIOD, {0, 83}, {0, 83}, {0, 147}, {0, 163}},
};

// The PC scan codes of the letters a..z.
const uint8_t kLetterScan[26] = {30, 48, 46, 32, 18, 33, 34, 35, 23, 36, 37, 38, 50,
                                 49, 24, 25, 16, 19, 31, 20, 22, 47, 17, 45, 21, 44};

// Alt and Ctrl forms of the other keys that type characters.
struct CharRow {
    char key;
    BiosKey ctrl, alt;
};
// Searched only while Ctrl or the left Alt is held, since the plain characters come as text.
// Ctrl+2 is {0, 3}: its character is 0, but the scan code makes it a key. Ctrl+1 is {0, 0} and
// gives none.
const CharRow kCharKeys[] = {
    {'1', {0, 0}, {0, 120}},   {'2', {0, 3}, {0, 121}},   {'3', {0, 0}, {0, 122}},
    {'4', {0, 0}, {0, 123}},   {'5', {0, 0}, {0, 124}},   {'6', {30, 7}, {0, 125}},
    {'7', {0, 0}, {0, 126}},   {'8', {0, 0}, {0, 127}},   {'9', {0, 0}, {0, 128}},
    {'0', {0, 0}, {0, 129}},   {'-', {31, 12}, {0, 130}}, {'=', {0, 0}, {0, 131}},
    {'[', {27, 26}, {0, 26}},  {']', {29, 27}, {0, 27}},  {'\\', {28, 43}, {0, 43}},
    {';', {0, 0}, {0, 39}},    {'\'', {0, 0}, {0, 40}},   {'`', {0, 0}, {0, 41}},
    {',', {0, 0}, {0, 51}},    {'.', {0, 0}, {0, 52}},    {'/', {0, 0}, {0, 53}},
    {' ', {32, 57}, {32, 57}},
};
// clang-format on

bool IsKeypadDigit(SDL_Keycode sym) {
    // SDL numbers the keypad digits 1 to 9 and then 0, so this range covers all ten.
    return (sym >= SDLK_KP_1 && sym <= SDLK_KP_0) || sym == SDLK_KP_PERIOD;
}

// Keys whose characters arrive as text input.
bool TypesText(SDL_Keycode sym, uint16_t mods) {
    // SDL uses the character itself as the keycode of a key that types one, and sets the mask bit
    // for other keys. Enter, Esc, Tab and Backspace are character codes too, but lie below the
    // space.
    if ((sym & SDLK_SCANCODE_MASK) == 0) {
        return sym >= SDLK_SPACE && sym != SDLK_DELETE;
    }
    if (IsKeypadDigit(sym)) {
        // With Num Lock on the digits arrive as text; with it off TranslateKey has already looked
        // in kKeypadKeys.
        return (mods & KMOD_NUM) != 0;
    }
    return sym == SDLK_KP_DIVIDE || sym == SDLK_KP_MULTIPLY || sym == SDLK_KP_MINUS ||
           sym == SDLK_KP_PLUS;
}

// When several modifiers are held, Alt wins over Ctrl and Ctrl over Shift, so Ctrl+Shift+F1 gives
// 94. The caller decides what counts as Alt, because the right Alt is included for these keys but
// not for typing keys.
BiosKey Pick(const KeyRow& row, uint16_t mods, bool alt) {
    if (alt) {
        return row.alt;
    }
    if (mods & KMOD_CTRL) {
        return row.ctrl;
    }
    if (mods & KMOD_SHIFT) {
        return row.shift;
    }
    return row.plain;
}

// The BIOS pair of a key-down, or false when it gives no key (modifiers,
// characters left to text input, combinations the BIOS ignores).
bool TranslateKey(SDL_Keycode sym, uint16_t mods, BiosKey* out) {
    bool left_alt = (mods & KMOD_LALT) != 0;
    // Right Alt types characters on many layouts (AltGr); it counts as Alt
    // only with the keys that type nothing.
    bool any_alt = (mods & (KMOD_ALT | KMOD_MODE)) != 0;
    bool ctrl = (mods & KMOD_CTRL) != 0;
    // This table comes before the text test, so Enter, Esc, Tab and Backspace get their pairs here
    // with or without modifiers.
    for (const KeyRow& row : kSpecialKeys) {
        if (row.sym == sym) {
            *out = Pick(row, mods, any_alt);
            return out->character != 0 || out->scan != 0;
        }
    }
    if ((mods & KMOD_NUM) == 0) {
        for (const KeyRow& row : kKeypadKeys) {
            if (row.sym == sym) {
                *out = Pick(row, mods, any_alt);
                // Alt+Keypad 5 has a row but holds two zeros, so it ends here as no key.
                return out->character != 0 || out->scan != 0;
            }
        }
    }
    // Mirrors the test at the start of OnText: a typing key is taken here when Ctrl or the left
    // Alt is held and from the text event otherwise. The two tests must change together, or a
    // press would be queued twice or lost.
    if (!TypesText(sym, mods) || (!ctrl && !left_alt)) {
        return false;
    }
    if (sym >= SDLK_a && sym <= SDLK_z) {
        // SDL's letter keycodes are consecutive, so one subtraction serves both as table index and
        // as control code. Ctrl+C has index 2 and gives character 3 with scan code 46. If the left
        // Alt is held as well, it wins and the character is 0.
        uint8_t scan = kLetterScan[sym - SDLK_a];
        *out = left_alt ? BiosKey{0, scan} : BiosKey{static_cast<uint8_t>(sym - SDLK_a + 1), scan};
        return true;
    }
    for (const CharRow& row : kCharKeys) {
        if (static_cast<SDL_Keycode>(row.key) == sym) {
            *out = left_alt ? row.alt : row.ctrl;
            return out->character != 0 || out->scan != 0;
        }
    }
    // Keypad operators, and keypad digits with Num Lock on, end here when Ctrl or the left Alt is
    // held. They have no row above, and OnText ignores text in that state, so they give no key.
    return false;
}

bool IsReturn(SDL_Keycode sym) {
    return sym == SDLK_RETURN || sym == SDLK_KP_ENTER;
}

void OnKeyDown(const SDL_KeyboardEvent& key) {
    // Stored before anything else because a text event carries no modifiers of its own: OnText
    // judges the text that follows by this copy.
    state.mods = key.keysym.mod;
    SDL_Keycode sym = key.keysym.sym;
    if (IsReturn(sym) && (state.mods & KMOD_ALT) != 0) {
        // Holding the keys down sends repeats, which would flip the window back and forth. They
        // are swallowed like the first press, but do not toggle.
        if (!key.repeat) {
            ToggleFullscreen();
        }
        return;
    }
    BiosKey bios;
    if (TranslateKey(sym, state.mods, &bios)) {
        QueueKey(bios.character, bios.scan);
    }
}

// One code point from UTF-8 at text[*i] (advancing *i); -1 for a malformed
// sequence (one byte skipped).
int32_t NextCodePoint(const char* text, size_t length, size_t* i) {
    // Where char is signed, bytes from 0x80 up are negative, so they are made unsigned before the
    // comparisons and masks below.
    auto byte = [&](size_t k) { return static_cast<uint8_t>(text[k]); };
    uint8_t lead = byte(*i);
    int extra = 0;
    int32_t code = 0;
    if (lead < 0x80) {
        ++*i;
        return lead;
    } else if ((lead & 0xE0) == 0xC0) {
        extra = 1;
        code = lead & 0x1F;
    } else if ((lead & 0xF0) == 0xE0) {
        extra = 2;
        code = lead & 0x0F;
    } else if ((lead & 0xF8) == 0xF0) {
        extra = 3;
        code = lead & 0x07;
    } else {
        // A continuation byte without a lead, or a byte that cannot start a sequence.
        ++*i;
        return -1;
    }
    // The last byte of the sequence sits at *i + extra and must lie inside the text. If the text
    // ends early only the lead is skipped; the continuation bytes left over are then rejected one
    // by one as stray.
    if (*i + static_cast<size_t>(extra) >= length) {
        ++*i;
        return -1;
    }
    for (int k = 1; k <= extra; ++k) {
        uint8_t next = byte(*i + static_cast<size_t>(k));
        if ((next & 0xC0) != 0x80) {
            // The byte that broke the sequence is not skipped, so it is read again as the start of
            // the next character. In C3 followed by '(' the '(' survives.
            ++*i;
            return -1;
        }
        // Each continuation byte adds six bits. For C3 A9 the lead leaves 3, and (3 << 6) | 0x29
        // is 0xE9.
        code = (code << 6) | (next & 0x3F);
    }
    *i += static_cast<size_t>(extra) + 1;
    return code;
}

void OnText(const SDL_TextInputEvent& text) {
    // With Ctrl or the left Alt held the key-down already gave the key.
    if ((state.mods & (KMOD_CTRL | KMOD_LALT)) != 0) {
        return;
    }
    // Bounded by the array, so the scan stops at its end even if no terminator is found.
    size_t length = strnlen(text.text, sizeof text.text);
    size_t i = 0;
    while (i < length) {
        int32_t code = NextCodePoint(text.text, length, &i);
        // Printable ISO 8859-1; anything else has no code in the game.
        if ((code >= 0x20 && code <= 0x7E) || (code >= 0xA0 && code <= 0xFF)) {
            // The range test keeps the code at or below 0xFF, so the cast loses nothing. The scan
            // code 0 marks the key as typed text.
            QueueKey(static_cast<uint8_t>(code), 0);
        }
    }
}

void ReportMouse() {
    if (state.handler != nullptr) {
        state.handler(state.buttons, state.frame_x * kDriverUnitsPerPixel,
                      state.frame_y * kDriverUnitsPerPixel);
    }
}

void MoveTo(int window_x, int window_y) {
    WindowToFrame(window_x, window_y, &state.frame_x, &state.frame_y);
}

int ButtonBit(uint8_t button) {
    switch (button) {
        case SDL_BUTTON_LEFT:
            return kButtonLeft;
        case SDL_BUTTON_RIGHT:
            return kButtonRight;
        case SDL_BUTTON_MIDDLE:
            return kButtonMiddle;
        default:
            // Other buttons have no bit in the reports. Setting or clearing 0 leaves the held
            // buttons as they are, though HandleEvent still sends a report with the new position.
            return 0;
    }
}

void OnWindowEvent(const SDL_WindowEvent& window) {
    switch (window.event) {
        case SDL_WINDOWEVENT_CLOSE:
            // SDL may send both this event and SDL_QUIT for one closing window. Both set the same
            // flag, so they count as one request until it is read.
            state.close_requested = true;
            break;
        case SDL_WINDOWEVENT_EXPOSED:
        case SDL_WINDOWEVENT_SIZE_CHANGED:
            RepaintWindow();
            break;
        // Num Lock and Caps Lock are toggles rather than held keys, so their bits are kept.
        case SDL_WINDOWEVENT_FOCUS_LOST:
            // Keys released elsewhere are never seen: nothing stays held.
            state.mods &= static_cast<uint16_t>(KMOD_NUM | KMOD_CAPS);
            break;
        default:
            break;
    }
}

void HandleEvent(const SDL_Event& event) {
    switch (event.type) {
        case SDL_KEYDOWN:
            OnKeyDown(event.key);
            break;
        case SDL_KEYUP:
            // The modifiers in a key-up event are those left after the release, so copying them
            // drops the released key. PushModifiers builds its events the same way.
            state.mods = event.key.keysym.mod;
            break;
        case SDL_TEXTINPUT:
            OnText(event.text);
            break;
        case SDL_MOUSEMOTION:
            MoveTo(event.motion.x, event.motion.y);
            ReportMouse();
            break;
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP: {
            int bit = ButtonBit(event.button.button);
            // The position is updated before the report, so the handler gets the place of the
            // click and not that of the last move.
            MoveTo(event.button.x, event.button.y);
            if (event.type == SDL_MOUSEBUTTONDOWN) {
                state.buttons |= bit;
            } else {
                state.buttons &= ~bit;
            }
            ReportMouse();
            break;
        }
        case SDL_QUIT:
            state.close_requested = true;
            break;
        case SDL_WINDOWEVENT:
            OnWindowEvent(event.window);
            break;
        default:
            break;
    }
}

// SDL modifier bits for shift-flag bits.
uint16_t SdlMods(uint8_t flags) {
    // The flags do not tell left from right for Ctrl and Alt, so the left keys stand for both. For
    // Alt the side matters: TranslateKey would not take the right Alt as Alt on a typing key, and
    // Alt+A would lose its pair.
    uint16_t mods = KMOD_NONE;
    if (flags & kShiftRight) mods |= KMOD_RSHIFT;
    if (flags & kShiftLeft) mods |= KMOD_LSHIFT;
    if (flags & kShiftCtrl) mods |= KMOD_LCTRL;
    if (flags & kShiftAlt) mods |= KMOD_LALT;
    return mods;
}

void PushKey(Uint32 type, SDL_Keycode sym, uint16_t mods) {
    SDL_Event event{};
    event.type = type;
    event.key.type = type;
    event.key.timestamp = SDL_GetTicks();
    event.key.state = type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
    event.key.keysym.sym = sym;
    event.key.keysym.scancode = SDL_GetScancodeFromKey(sym);
    // OnKeyDown and the key-up case read the modifiers from the event and do not ask SDL for its
    // keyboard state, so an injected event has to bring them along.
    event.key.keysym.mod = mods;
    // SDL copies the event into its queue. Nothing is translated until PumpEvents takes it out.
    SDL_PushEvent(&event);
}

// Presses and releases modifier keys, one event each, from held to wanted.
void PushModifiers(uint16_t held, uint16_t wanted) {
    struct Modifier {
        uint16_t bit;
        SDL_Keycode sym;
    };
    const Modifier modifiers[] = {{KMOD_LSHIFT, SDLK_LSHIFT},
                                  {KMOD_RSHIFT, SDLK_RSHIFT},
                                  {KMOD_LCTRL, SDLK_LCTRL},
                                  {KMOD_LALT, SDLK_LALT}};
    // Follows the state from one event to the next, so each event shows the modifiers as they are
    // after its own change. From left Shift to Ctrl, the Shift release carries no modifiers and
    // the Ctrl press carries Ctrl.
    uint16_t mods = held;
    for (const Modifier& m : modifiers) {
        if ((held & m.bit) == (wanted & m.bit)) {
            continue;
        }
        bool down = (wanted & m.bit) != 0;
        mods = static_cast<uint16_t>(down ? (mods | m.bit) : (mods & ~m.bit));
        PushKey(down ? SDL_KEYDOWN : SDL_KEYUP, m.sym, mods);
    }
}

// The character a US keyboard types for sym, or 0.
char UsText(SDL_Keycode sym, uint16_t mods) {
    // The two strings run in step: '2' is at index 2 of the first, and index 2 of the second is
    // '@'. A character added to one needs its partner at the same place in the other.
    static const char kPlain[] = "`1234567890-=[]\\;',./";
    static const char kShifted[] = "~!@#$%^&*()_+{}|:\"<>?";
    bool shift = (mods & KMOD_SHIFT) != 0;
    if (sym >= SDLK_a && sym <= SDLK_z) {
        // Shift and Caps Lock cancel each other out for letters.
        bool upper = shift != ((mods & KMOD_CAPS) != 0);
        return static_cast<char>((upper ? 'A' : 'a') + (sym - SDLK_a));
    }
    if (sym == SDLK_SPACE) {
        return ' ';
    }
    // strchr also finds the terminating zero, so a sym of 0 must be kept out. The upper limit
    // keeps keypad and function keys from being cut down to a wrong character by the cast.
    if (sym > 0 && sym < 128) {
        const char* at = std::strchr(kPlain, static_cast<char>(sym));
        if (at != nullptr) {
            return shift ? kShifted[at - kPlain] : *at;
        }
    }
    switch (sym) {
        case SDLK_KP_DIVIDE:
            return '/';
        case SDLK_KP_MULTIPLY:
            return '*';
        case SDLK_KP_MINUS:
            return '-';
        case SDLK_KP_PLUS:
            return '+';
        default:
            return 0;
    }
}

}  // namespace

bool StartInput() {
    if (!StartVideoSystem()) {
        return false;
    }
    SDL_EventState(SDL_TEXTINPUT, SDL_ENABLE);
    // SDL sends text events only while text input is active. Without them the typed characters
    // would be missing, since TranslateKey leaves them to OnText.
    SDL_StartTextInput();
    return true;
}

// Clears the state but leaves SDL and its text input running, so PumpEvents goes on working
// afterwards.
void StopInput() {
    if (EventsRunning()) {
        // Events still in SDL's queue would otherwise be handled by the next PumpEvents and fill
        // the fresh state with old keys.
        SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
    }
    // The one setting that outlives the reset; it changes only through SetPointingDeviceAbsent.
    bool absent = state.pointing_device_absent;
    state = InputState{};
    state.pointing_device_absent = absent;
}

void PumpEvents() {
    if (!EventsRunning()) {
        return;
    }
    SDL_Event event;
    // The mouse handler runs inside this loop, so a handler that calls KeyWaiting or ShiftFlags
    // starts a nested pump.
    while (SDL_PollEvent(&event) != 0) {
        HandleEvent(event);
    }
    PresentIfDue();
}

bool KeyWaiting() {
    PumpEvents();
    return state.queue.count > 0;
}

bool ReadKey(uint8_t* character, uint8_t* scan) {
    // Keys already waiting are handed out without taking new events, which leaves the later ones
    // in SDL's queue until this one is empty.
    if (state.queue.count == 0) {
        PumpEvents();
    }
    KeyQueue& q = state.queue;
    if (q.count == 0) {
        return false;
    }
    BiosKey key = q.keys[q.head];
    q.head = (q.head + 1) % kKeyQueueSize;
    --q.count;
    // Either pointer may be null when the caller does not need that half; the key is removed all
    // the same.
    if (character != nullptr) {
        *character = key.character;
    }
    if (scan != nullptr) {
        *scan = key.scan;
    }
    return true;
}

uint8_t ShiftFlags() {
    PumpEvents();
    uint8_t flags = 0;
    // Shift keeps its two sides apart, while either Ctrl key sets the one Ctrl bit and AltGr
    // counts as Alt.
    if (state.mods & KMOD_RSHIFT) flags |= kShiftRight;
    if (state.mods & KMOD_LSHIFT) flags |= kShiftLeft;
    if (state.mods & KMOD_CTRL) flags |= kShiftCtrl;
    if (state.mods & (KMOD_ALT | KMOD_MODE)) flags |= kShiftAlt;
    return flags;
}

void SetMouseHandler(MouseHandler handler) {
    state.handler = handler;
}

bool MousePresent() {
    return EventsRunning() && !state.pointing_device_absent;
}

void WarpMouse(int x, int y) {
    if (!EventsRunning()) {
        return;
    }
    // The stored position changes even if the system pointer stays where it is. A position outside
    // the frame is pulled to the edge: x = 700 becomes 639. The handler is not called from here.
    state.frame_x = std::clamp(x, 0, kFrameWidth - 1);
    state.frame_y = std::clamp(y, 0, kFrameHeight - 1);
    // Only a pointer over the game's window belongs to the game.
    SDL_Window* focus = SDL_GetMouseFocus();
    if (focus == nullptr) {
        return;
    }
    int window_x = 0;
    int window_y = 0;
    FrameToWindow(state.frame_x, state.frame_y, &window_x, &window_y);
    SDL_WarpMouseInWindow(focus, window_x, window_y);
}

bool TakeCloseRequest() {
    // Reads and clears in one call, so one request is reported once.
    bool requested = state.close_requested;
    state.close_requested = false;
    return requested;
}

bool HeadlessEvents() {
    if (!EventsRunning()) {
        // Without an event system there is no keyboard to wait for either.
        return true;
    }
    const char* driver = SDL_GetCurrentVideoDriver();
    return driver != nullptr &&
           (std::strcmp(driver, "offscreen") == 0 || std::strcmp(driver, "dummy") == 0);
}

bool InjectKey(const char* key, uint8_t mods) {
    if (!EventsRunning() || key == nullptr) {
        return false;
    }
    SDL_Keycode sym = SDL_GetKeyFromName(key);
    if (sym == SDLK_UNKNOWN) {
        return false;
    }
    // The given modifiers replace those held through InjectModifiers for this one key and are not
    // added to them. The second PushModifiers call swaps the two sets back.
    uint16_t held = state.injected_mods;
    uint16_t wanted = SdlMods(mods);
    PushModifiers(held, wanted);
    PushKey(SDL_KEYDOWN, sym, wanted);
    char typed = UsText(sym, wanted);
    // The text goes between press and release, as with a real key, and after the press so that
    // OnText sees the right modifiers. Ctrl and Alt combinations type nothing; TranslateKey gives
    // their key from the press.
    if (typed != 0 && (wanted & (KMOD_CTRL | KMOD_ALT)) == 0) {
        char text[2] = {typed, '\0'};
        InjectText(text);
    }
    PushKey(SDL_KEYUP, sym, wanted);
    PushModifiers(wanted, held);
    return true;
}

void InjectModifiers(uint8_t mods) {
    if (!EventsRunning()) {
        return;
    }
    uint16_t wanted = SdlMods(mods);
    // Sends events for the differences only. The new set is remembered at once, but ShiftFlags
    // sees it through the events.
    PushModifiers(state.injected_mods, wanted);
    state.injected_mods = wanted;
}

void InjectText(const char* text) {
    if (!EventsRunning() || text == nullptr) {
        return;
    }
    size_t length = std::strlen(text);
    size_t done = 0;
    while (done < length) {
        // Pieces that fit the event, cut between whole characters.
        size_t piece = std::min(length - done, sizeof(SDL_TextInputEvent::text) - 1);
        // Steps back while the first byte after the cut is a continuation byte. In a long run of
        // two-byte characters an odd piece length would split one, so the piece becomes a byte
        // shorter.
        while (piece > 0 && done + piece < length &&
               (static_cast<uint8_t>(text[done + piece]) & 0xC0) == 0x80) {
            --piece;
        }
        // Reached when a piece would consist of continuation bytes alone. Sending one byte keeps
        // the loop moving; NextCodePoint drops it later.
        if (piece == 0) {
            piece = 1;
        }
        SDL_Event event{};
        event.type = SDL_TEXTINPUT;
        event.text.type = SDL_TEXTINPUT;
        event.text.timestamp = SDL_GetTicks();
        // The piece is at most one byte shorter than the array, which leaves room for the
        // terminator.
        std::memcpy(event.text.text, text + done, piece);
        event.text.text[piece] = '\0';
        SDL_PushEvent(&event);
        done += piece;
    }
}

void InjectMouseMove(int x, int y) {
    if (!EventsRunning()) {
        return;
    }
    SDL_Event event{};
    event.type = SDL_MOUSEMOTION;
    event.motion.type = SDL_MOUSEMOTION;
    event.motion.timestamp = SDL_GetTicks();
    // Real motion events are in window coordinates, so the frame position is converted here and
    // MoveTo converts it back when the event is handled.
    FrameToWindow(x, y, &event.motion.x, &event.motion.y);
    SDL_PushEvent(&event);
}

void InjectMouseButton(int button, bool down, int x, int y) {
    if (!EventsRunning()) {
        return;
    }
    static const uint8_t kButtons[] = {SDL_BUTTON_LEFT, SDL_BUTTON_RIGHT, SDL_BUTTON_MIDDLE};
    // An unknown button number is ignored before it can index the table.
    if (button < 0 || button > 2) {
        return;
    }
    SDL_Event event{};
    Uint32 type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
    event.type = type;
    event.button.type = type;
    event.button.timestamp = SDL_GetTicks();
    event.button.button = kButtons[button];
    event.button.state = down ? SDL_PRESSED : SDL_RELEASED;
    event.button.clicks = 1;
    FrameToWindow(x, y, &event.button.x, &event.button.y);
    SDL_PushEvent(&event);
}

void InjectCloseRequest() {
    if (!EventsRunning()) {
        return;
    }
    SDL_Event event{};
    // Sent as SDL_QUIT, which HandleEvent turns into the same flag as a close of the window.
    event.type = SDL_QUIT;
    event.quit.type = SDL_QUIT;
    event.quit.timestamp = SDL_GetTicks();
    SDL_PushEvent(&event);
}

void SetPointingDeviceAbsent(bool absent) {
    state.pointing_device_absent = absent;
}

}  // namespace vantor::platform
