/*
 * Parses replay text into a list of events and plays them back through the platform's input
 * injection calls. LoadReplayText parses the whole text before it replaces g_replay; StepReplay
 * then hands the current event to Run and moves on once Run reports it finished. A line that waits
 * stays current over several passes, with g_replay.waited as its counter. The main pass has to
 * step the replay before it polls input, so that an injected key is read in the same pass.
 */
#include "gameflow/replay.hpp"

#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <vector>

#include "base/startup.hpp"
#include "gameflow/screen_states.hpp"
#include "platform/events.hpp"

namespace vantor {
namespace {

constexpr long kMostWait = 1000000;
constexpr long kDefaultStateBound = 20000;

enum class Op { kWait, kState, kKey, kText, kMove, kClick, kQuit };

struct Event {
    Op op = Op::kWait;
    int line = 0;
    long a = 0;  // passes, state, x, button
    long b = 0;  // bound, y
    long c = 0;  // y of a click
    uint8_t mods = 0;
    std::string text;
};

// next is the index of the current event, and next equal to events.size() means the replay has run
// out. waited belongs to events[next] and must go back to 0 whenever next moves.
struct Replay {
    bool loaded = false;
    std::vector<Event> events;
    size_t next = 0;
    long waited = 0;  // passes spent on the current line
    bool keep_headless = false;
};

Replay g_replay;

// Takes a whole decimal word within low..high and writes value only then. errno is cleared first
// because strtol sets it on overflow but does not reset it; the end check turns down "12x", where
// parsing stops at the x.
bool Number(const std::string& word, long low, long high, long* value) {
    if (word.empty()) return false;
    char* end = nullptr;
    errno = 0;
    const long parsed = std::strtol(word.c_str(), &end, 10);
    if (errno != 0 || *end != '\0' || parsed < low || parsed > high) return false;
    *value = parsed;
    return true;
}

// Splits at '+' and ORs in one bit per name, so "lshift+ctrl" sets two. An unknown or empty part,
// as in "+ctrl", gives false, perhaps with earlier bits already set; the loader then drops the
// event.
bool Modifiers(const std::string& word, uint8_t* mods) {
    std::stringstream parts(word);
    std::string part;
    while (std::getline(parts, part, '+')) {
        if (part == "lshift" || part == "shift") {
            *mods |= platform::kShiftLeft;
        } else if (part == "rshift") {
            *mods |= platform::kShiftRight;
        } else if (part == "ctrl") {
            *mods |= platform::kShiftCtrl;
        } else if (part == "alt") {
            *mods |= platform::kShiftAlt;
        } else {
            return false;
        }
    }
    return true;
}

// One line into an event; false when it is not one.
bool ParseLine(const std::string& line, Event* event) {
    std::stringstream in(line);
    std::string op;
    in >> op;
    std::vector<std::string> words;
    for (std::string word; in >> word;)
        words.push_back(word);
    const size_t n = words.size();
    if (op == "wait") {
        event->op = Op::kWait;
        return n == 1 && Number(words[0], 1, kMostWait, &event->a);
    }
    if (op == "state") {
        event->op = Op::kState;
        // Set before the words are read, so that an optional second word overwrites it.
        event->b = kDefaultStateBound;
        return (n == 1 || n == 2) && Number(words[0], 0, 5, &event->a) &&
               (n == 1 || Number(words[1], 1, kMostWait, &event->b));
    }
    if (op == "key") {
        event->op = Op::kKey;
        if (n < 1 || n > 2) return false;
        event->text = words[0];
        return n == 1 || Modifiers(words[1], &event->mods);
    }
    if (op == "text") {
        event->op = Op::kText;
        // Works on the line rather than on words, to keep the spacing. One separator after the
        // keyword is dropped: "text Hello you" types from index 5, and a second blank would be
        // typed too.
        const size_t at = line.find("text") + 4;
        event->text = at < line.size() ? line.substr(at + 1) : "";
        return !event->text.empty();
    }
    if (op == "move") {
        event->op = Op::kMove;
        return n == 2 && Number(words[0], 0, 639, &event->a) && Number(words[1], 0, 479, &event->b);
    }
    if (op == "click") {
        event->op = Op::kClick;
        if (n != 3 || (words[0] != "left" && words[0] != "right")) return false;
        // The button takes a, so the position of a click sits in b and c, one field later than
        // that of a move.
        event->a = words[0] == "left" ? 0 : 1;
        return Number(words[1], 0, 639, &event->b) && Number(words[2], 0, 479, &event->c);
    }
    if (op == "quit") {
        event->op = Op::kQuit;
        return n == 0;
    }
    return false;
}

[[noreturn]] void FailLine(const Event& event, const char* why) {
    std::string text = "replay line " + std::to_string(event.line) + ": " + why;
    FatalError(1, text.c_str());
}

// Runs the event; false while it waits.
bool Run(const Event& event) {
    switch (event.op) {
        case Op::kWait:
            // The pass that starts the wait counts: "wait 2" returns false at 1 and true at 2, and
            // the next line runs on the third pass.
            return ++g_replay.waited >= event.a;
        case Op::kState:
            if (GetScreenState() == event.a) return true;
            // The state is tested before the pass is counted, so a bound of 3 holds for three
            // passes and fails on the fourth if the state is still another.
            if (++g_replay.waited > event.b) FailLine(event, "the screen state was not reached");
            return false;
        case Op::kKey:
            // Key names are not checked at load time, so an unknown one ends the run only when its
            // line comes up.
            if (!platform::InjectKey(event.text.c_str(), event.mods))
                FailLine(event, "no such key");
            return true;
        case Op::kText:
            platform::InjectText(event.text.c_str());
            return true;
        case Op::kMove:
            platform::InjectMouseMove(static_cast<int>(event.a), static_cast<int>(event.b));
            return true;
        case Op::kClick:
            // The pointer moves first, then the button goes down and up at the same place, all
            // within one pass.
            platform::InjectMouseMove(static_cast<int>(event.b), static_cast<int>(event.c));
            platform::InjectMouseButton(static_cast<int>(event.a), true, static_cast<int>(event.b),
                                        static_cast<int>(event.c));
            platform::InjectMouseButton(static_cast<int>(event.a), false, static_cast<int>(event.b),
                                        static_cast<int>(event.c));
            return true;
        case Op::kQuit:
            QuitRequested = 1;
            return true;
    }
    return true;
}

}  // namespace

void StartReplayFromEnvironment() {
    const char* name = std::getenv("VANTOR_REPLAY");
    if (name == nullptr || *name == '\0') return;
    std::ifstream file(name, std::ios::binary);
    if (!file) {
        const std::string text = std::string("replay file ") + name + " cannot be read";
        FatalError(1, text.c_str());
    }
    std::stringstream content;
    content << file.rdbuf();
    std::string error;
    if (!LoadReplayText(content.str(), &error)) FatalError(1, error.c_str());
}

bool LoadReplayText(const std::string& text, std::string* error) {
    // Built aside and moved into g_replay at the end, so a bad line leaves the replay loaded
    // before as it was.
    Replay replay;
    replay.loaded = true;
    replay.keep_headless = g_replay.keep_headless;
    std::stringstream lines(text);
    std::string line;
    // Skipped lines are counted too, so that the number in a message matches the line in the text.
    for (int number = 1; std::getline(lines, line); ++number) {
        // getline cuts at the line feed only; text with CR LF endings would otherwise keep a '\r'
        // in its last word.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        const size_t first = line.find_first_not_of(" \t");
        if (first == std::string::npos || line[first] == '#') continue;
        Event event;
        event.line = number;
        if (!ParseLine(line.substr(first), &event)) {
            if (error != nullptr) *error = "replay line " + std::to_string(number) + ": " + line;
            return false;
        }
        replay.events.push_back(std::move(event));
    }
    g_replay = std::move(replay);
    return true;
}

void StopReplay() {
    // The headless setting outlives the replay, here as in LoadReplayText; only
    // KeepHeadlessRunsGoing changes it.
    const bool keep = g_replay.keep_headless;
    g_replay = Replay{};
    g_replay.keep_headless = keep;
}

void StepReplay() {
    if (!g_replay.loaded || g_replay.next >= g_replay.events.size()) return;
    // At most one event finishes per pass, even when a state line finds its state already reached.
    if (Run(g_replay.events[g_replay.next])) {
        ++g_replay.next;
        g_replay.waited = 0;
    }
}

bool ReplayRunning() {
    return g_replay.loaded && g_replay.next < g_replay.events.size();
}

bool HeadlessRunShouldEnd() {
    // A loaded replay without events, such as one of comments alone, counts as run out.
    return platform::HeadlessEvents() && !g_replay.keep_headless && !ReplayRunning();
}

void KeepHeadlessRunsGoing(bool keep) {
    g_replay.keep_headless = keep;
}

}  // namespace vantor
