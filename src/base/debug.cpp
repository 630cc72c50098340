/*
 * Holds one diagnostic channel in file-level state and passes text on to a log file, a serial
 * device or a text screen kept in memory. DebugInit closes what was open, picks the mode, opens
 * its sink and then sets g_active, without which DebugLog drops its text. DebugLog writes to the
 * log if one is open and, in the two character modes, feeds DebugPutChar, which leads to
 * MonoPutChar or SerialPutChar. The screen is a window of 25 lines on a ring of 350; its functions
 * do not look at the mode and work without DebugInit.
 */
#include "base/debug.hpp"

#include <cstring>
#include <string>

#include "base/clock.hpp"
#include "base/guard.hpp"
#include "base/startup.hpp"
#include "base/text.hpp"
#include "platform/console.hpp"
#include "platform/file.hpp"
#include "platform/process.hpp"
#include "platform/serial.hpp"

namespace vantor {
namespace {

constexpr uint32_t kSerialBaud = 19200;
constexpr int kXoff = 19;
constexpr int kXon = 17;
constexpr int kFormFeed = 12;
constexpr uint8_t kMonoAttribute = 7;

// One serial port: the name TWDEBUG gives it, its I/O base, the host device
// it stands for and the variable that can point it elsewhere.
struct SerialPortName {
    const char* name;
    uint16_t base;
    const char* device;
    const char* override_variable;
};

constexpr SerialPortName kSerialPorts[] = {
    {"COM1", 0x3F8, "/dev/ttyS0", "VANTOR_COM1"},
    {"COM2", 0x2F8, "/dev/ttyS1", "VANTOR_COM2"},
    {"COM3", 0x2E8, "/dev/ttyS2", "VANTOR_COM3"},
};

// The channel.
DebugMode g_mode = DebugMode::None;
uint16_t g_port_base = 0;
platform::FileHandle g_log = platform::kNoFile;
platform::SerialHandle g_serial = platform::kNoSerial;
bool g_active = false;
// While set, ServeRemoteKeys waits for a key before the next character goes out.
bool g_hold = false;
// The output character that starts a hold, or -1 for none. It works once and is cleared when it
// matches.
int g_stop_character = -1;

// The monochrome screen and its review buffer.
struct MonoCell {
    uint8_t character;
    uint8_t attribute;
};
// Rows use the first 80 * 25 = 2000 cells; the remaining 48 are written only by ResetMono.
MonoCell g_screen[kMonoCells];
// A ring of lines padded with spaces, without terminators.
char g_review[kMonoReviewLines][kMonoColumns];
int g_top_line = 0;
int g_current_line = 0;
int g_column = 0;
int g_current_row = 0;  // the current line's screen row

int ReviewIndex(int line) {
    return ((line % kMonoReviewLines) + kMonoReviewLines) % kMonoReviewLines;
}

void BlankReviewLine(int line) {
    std::memset(g_review[line], ' ', kMonoColumns);
}

// Starts an empty log; what an earlier v6.dbg held is gone.
void OpenLog() {
    g_log = platform::CreateForWrite(kDebugLogName);
}

void CloseLog() {
    platform::CloseFile(g_log);
    g_log = platform::kNoFile;
}

void OpenSerialPort(const SerialPortName& port) {
    g_port_base = port.base;
    const char* device = platform::GetEnv(port.override_variable);
    // An override that is set but empty counts as not set.
    if (device == nullptr || *device == '\0') device = port.device;
    // A port that cannot be opened leaves the channel in serial mode with
    // nowhere to write: a missing diagnostic sink must not stop the game.
    g_serial = platform::OpenSerial(device, kSerialBaud);
    if (g_serial != platform::kNoSerial) {
        // Drain whatever the device still holds.
        platform::SerialReadByte(g_serial);
        platform::SerialReadByte(g_serial);
    }
}

// Closes whatever the channel holds and returns it to its initial state.
void CloseChannel() {
    CloseLog();
    platform::CloseSerial(g_serial);
    g_serial = platform::kNoSerial;
    g_mode = DebugMode::None;
    g_port_base = 0;
    g_active = false;
    g_hold = false;
    g_stop_character = -1;
}

// A received byte, waiting for one when wait is set; -1 when none. A device
// that fails is closed, so the channel goes quiet instead of stalling.
int ReceiveSerial(bool wait) {
    const int byte = wait ? platform::SerialWaitByte(g_serial) : platform::SerialReadByte(g_serial);
    // Only a failed wait means a broken device. A negative result from the polling read just says
    // that no byte has come yet.
    if (byte < 0 && wait) {
        platform::CloseSerial(g_serial);
        g_serial = platform::kNoSerial;
        g_hold = false;
    }
    return byte;
}

// The remote terminal's flow control: XOFF waits for XON, '=' releases the
// hold, '-' holds every character until a key arrives, any other key
// releases the hold and becomes the character that holds the output next.
void ServeRemoteKeys() {
    int received = ReceiveSerial(false);
    // Without a hold this is a mere poll, so output does not wait for the remote end.
    if (received < 0 && !g_hold) return;
    if (received < 0) received = ReceiveSerial(true);
    if (received == kXoff) {
        // Other bytes arriving before XON, '=' and '-' included, are discarded. A device that
        // fails also ends the loop, and the hold state stays as it was.
        do {
            received = ReceiveSerial(true);
        } while (received >= 0 && received != kXon);
        return;
    }
    if (received == '=') {
        g_hold = false;
        g_stop_character = -1;
    } else if (received == '-') {
        // The character now being sent still goes out and the next one waits, so repeated '-' keys
        // step through the output one character at a time.
        g_hold = true;
        g_stop_character = -1;
    } else if (received > 0) {
        // After 'x', for example, output runs on until an 'x' is due, and SerialPutChar then holds
        // before sending it. A zero byte is ignored.
        g_hold = false;
        g_stop_character = received;
    }
}

void SerialPutChar(int character) {
    // The carriage return takes the same path, so it too obeys the flow control. The recursion
    // ends after one level.
    if (character == '\n') SerialPutChar('\r');
    if (g_serial == platform::kNoSerial) return;
    // Must come before ServeRemoteKeys, so that the hold already applies to this character.
    if (character == g_stop_character) {
        g_hold = true;
        g_stop_character = -1;
    }
    ServeRemoteKeys();
    // Tested again because ServeRemoteKeys may have closed a failed device.
    if (g_serial == platform::kNoSerial) return;
    platform::SerialWriteByte(g_serial, static_cast<uint8_t>(character));
}

void ResetMono() {
    for (MonoCell& cell : g_screen)
        cell = MonoCell{' ', kMonoAttribute};
    std::memset(g_review, ' ', sizeof g_review);
    g_top_line = 0;
    g_current_line = 0;
    g_column = 0;
    g_current_row = 0;
}

// The initial state of the screen: blank cells on attribute 7.
[[maybe_unused]] const bool g_mono_ready = (ResetMono(), true);

}  // namespace

int DebugInit() {
    // Makes a second DebugInit start clean, without leaving the earlier log or device open.
    CloseChannel();
    const char* value = platform::GetEnv("TWDEBUG");
    // Only an unset variable selects the log by default. An empty value matches no name and ends
    // in the error branch below.
    if (value == nullptr || EqualsIgnoringCase(value, "FILE")) {
        OpenLog();
        g_mode = DebugMode::LogFile;
    } else if (EqualsIgnoringCase(value, "MONO")) {
        OpenLog();
        g_mode = DebugMode::Mono;
        MonoInit();
    } else if (EqualsIgnoringCase(value, "NONE")) {
        g_mode = DebugMode::None;
    } else {
        const SerialPortName* port = nullptr;
        for (const SerialPortName& candidate : kSerialPorts) {
            if (EqualsIgnoringCase(value, candidate.name)) port = &candidate;
        }
        if (port == nullptr) {
            platform::ConsolePrintf("Bogus TWDEBUG: %s\n", value);
            // The state is still the one CloseChannel left: mode None and g_active false.
            return 1;
        }
        g_mode = DebugMode::Serial;
        OpenSerialPort(*port);
    }
    g_active = true;
    g_hold = false;
    // Raises the count by 2 without a log line, so a fresh log is empty.
    CountAnomalyUnlogged(2);
    SetGameTicks(0);
    return 0;
}

int DebugShutdown() {
    CountAnomalyUnlogged();
    CloseChannel();
    // CloseChannel leaves the screen alone, so it is reset separately.
    ResetMono();
    return 0;
}

void DebugPutChar(int character) {
    if (g_mode == DebugMode::Mono) MonoPutChar(character);
    if (g_mode != DebugMode::Serial) return;
    SerialPutChar(character);
}

void DebugLog(const char* text) {
    if (!g_active || text == nullptr) return;
    if (g_log != platform::kNoFile) {
        platform::WriteFile(g_log, text, std::strlen(text));
        platform::WriteFile(g_log, "\n", 1);
    }
    if (g_mode == DebugMode::Mono || g_mode == DebugMode::Serial) {
        // The cast keeps bytes above 127 positive, in the same range as the key codes that
        // SerialPutChar compares them with.
        for (const char* c = text; *c != '\0'; ++c)
            DebugPutChar(static_cast<unsigned char>(*c));
        DebugPutChar('\n');
    }
}

void DebugLogFile(const char* file, const char* problem) {
    const std::string line =
        std::string(file != nullptr ? file : "?") + ": " + (problem != nullptr ? problem : "");
    DebugLog(line.c_str());
}

int CopyDebugLog(const char* directory) {
    // Mono mode has a log file too, but it is not copied.
    if (g_mode != DebugMode::LogFile) return 0;
    CountAnomalyUnlogged();
    // The log is closed before copying and reopened empty afterwards. With a null or empty
    // directory no copy is made and the old text is dropped.
    CloseLog();
    if (directory != nullptr && *directory != '\0') {
        platform::MakeDirectory(directory);
        if (platform::PathExists(kDebugLogName)) {
            const std::string copy = std::string(directory) + "/" + kDebugLogName;
            platform::CopyFile(kDebugLogName, copy.c_str());
        }
    }
    OpenLog();
    CountAnomalyUnlogged();
    return 0;
}

int DumpMonoScreen(int value) {
    if (g_mode == DebugMode::Mono) return WriteMonoSave();
    return value;
}

DebugMode GetDebugMode() {
    return g_mode;
}

uint16_t GetDebugPortBase() {
    return g_mode == DebugMode::Serial ? g_port_base : 0;
}

void MonoInit() {
    MonoClear();
}

void MonoClear() {
    ResetMono();
    MonoRefresh();
}

void MonoRefresh() {
    // Kept so that MonoPutChar can draw a character into its cell without a full refresh.
    g_current_row = ReviewIndex(g_current_line - g_top_line);
    for (int row = 0; row < kMonoRows; ++row) {
        const char* line = g_review[ReviewIndex(g_top_line + row)];
        for (int column = 0; column < kMonoColumns; ++column) {
            g_screen[row * kMonoColumns + column].character = static_cast<uint8_t>(line[column]);
        }
    }
}

// Stores the character in both ring and screen; a line change redraws the screen. A carriage
// return keeps the text, which later characters overwrite, and control codes not handled here are
// ignored.
void MonoPutChar(int character) {
    int c = character & 0xFF;  // a signed char's high half is Latin-1
    if (c == '\t') c = ' ';
    if (c == kFormFeed) {
        MonoClear();
        return;
    }
    if (c == '\r') g_column = 0;
    if (c >= ' ') {
        g_review[g_current_line][g_column] = static_cast<char>(c);
        g_screen[g_current_row * kMonoColumns + g_column].character = static_cast<uint8_t>(c);
        ++g_column;
    }
    // The 80th character already moves on, so a line feed right after it leaves a blank line.
    if (g_column >= kMonoColumns || c == '\n') {
        g_column = 0;
        g_current_line = ReviewIndex(g_current_line + 1);
        // Once the ring has wrapped, this slot still holds the oldest line.
        BlankReviewLine(g_current_line);
        if (ReviewIndex(g_current_line - g_top_line) > kMonoRows - 1) {
            g_top_line = ReviewIndex(g_top_line + 1);
        }
        MonoRefresh();
    }
}

int WriteMonoSave() {
    std::string text = "----------- MONO SCREEN DUMP ----------\n";
    for (int i = 0; i < kMonoReviewLines; ++i) {
        // Starts just below the screen, where the oldest lines lie once the ring has wrapped, and
        // ends with the last screen row. Before that, the unused lines come first and are skipped
        // as blank.
        const char* line = g_review[ReviewIndex(g_top_line + kMonoRows + i)];
        int length = kMonoColumns;
        while (length > 0 && static_cast<unsigned char>(line[length - 1]) <= ' ')
            --length;
        if (length == 0) continue;
        text.append(line, static_cast<size_t>(length));
        text += '\n';
    }
    if (!platform::WriteFileAtomic(kMonoSaveName, text.data(), text.size())) {
        FatalError(300, platform::LastErrorText());
    }
    CountAnomalyUnlogged();
    return 0;
}

int MonoTopLine() {
    return g_top_line;
}

int MonoCurrentLine() {
    return g_current_line;
}

int MonoColumn() {
    return g_column;
}

// A row outside the screen gives an empty string, otherwise 80 characters and a terminator.
const char* MonoScreenRow(int row, char out[kMonoColumns + 1]) {
    int length = 0;
    if (row >= 0 && row < kMonoRows) {
        for (; length < kMonoColumns; ++length) {
            out[length] = static_cast<char>(g_screen[row * kMonoColumns + length].character);
        }
    }
    out[length] = '\0';
    return out;
}

// Here line is a place in the ring, not a distance from the top of the screen.
const char* MonoReviewLine(int line, char out[kMonoColumns + 1]) {
    int length = 0;
    if (line >= 0 && line < kMonoReviewLines) {
        std::memcpy(out, g_review[line], kMonoColumns);
        length = kMonoColumns;
    }
    out[length] = '\0';
    return out;
}

}  // namespace vantor
