/*
 * Turns the text of a score into notes and controller changes on a clock of ticks, in two passes.
 * The first takes in settings, voices and phrases from the whole text, so a line of notes may use
 * a voice or phrase that is declared below it. The second runs the lines of notes as small
 * programs, each voice with a clock and settings of its own that carry over from line to line. At
 * the end the clock of each voice must stand exactly at the length of the piece. A fault in a pass
 * ends the reading after that pass, and the caller then gets no score.
 */
#include "mkdata/sound_score.hpp"

#include <algorithm>
#include <cctype>
#include <map>
#include <sstream>

namespace vantor::mkdata {
namespace {

// A voice's line runs at depth 0 and each phrase or repeat adds one, so depth 16 still runs and 17
// is a fault. This is what ends a phrase that names itself.
constexpr int kMaxDepth = 16;
// Counted from 0: the channel that General MIDI keeps for percussion.
constexpr int kDrumChannel = 9;

// One line that is not blank, with its comment cut off. The number counts from 1 and includes the
// skipped lines, so messages match the file.
struct Line {
    int number = 0;
    std::string text;
};

// Where a voice stands while its notes are read. It outlives the line and the phrase: an octave or
// default length set inside a phrase still holds after it.
struct VoiceState {
    int octave = 4;
    // A quarter note, 96 ticks, until an 'l' changes it.
    int64_t length = kWholeTicks / 4;
    int velocity = 90;
    int gate = 90;
    int64_t tick = 0;
    // Set by '&' and used up by the next note, rest or chord.
    bool tie = false;
    int last_note = -1;     // index into the score's notes
    // Kept beside the note's own length, which the gate has already shortened; a tie needs the
    // full one to know where the note ends.
    int64_t last_full = 0;  // the last note's full length
};

bool IsNameChar(char c) {
    return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '_';
}

// Returns a view into the argument, so the text behind it must outlive the result. Carriage
// returns count as blanks and go too.
std::string_view Trim(std::string_view text) {
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.front())))
        text.remove_prefix(1);
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back())))
        text.remove_suffix(1);
    return text;
}

// Reads one score. Call Directive for every line first, then Sequence for the lines it turned
// down, then CheckLengths. It holds references to the file name, the diagnostics and the score,
// which must outlive it.
class ScoreReader {
  public:
    ScoreReader(const std::string& file, Diagnostics& diagnostics, Score& score)
        : file_(file), diagnostics_(diagnostics), score_(score) {}

    bool Ok() const { return ok_; }

    // Directives, voices and phrases; false for a voice line (read later).
    bool Directive(const Line& line);
    void Sequence(const Line& line);
    void CheckLengths();

  private:
    // Records the fault but does not leave the calling method: each caller returns or carries on
    // by itself, and Run's loop stops because it tests ok_.
    void Fault(int line, const std::string& message) {
        diagnostics_.Error(file_, line, message);
        ok_ = false;
    }
    void Voice(std::istringstream& words, int line);
    void Run(std::string_view text, int voice, int line, int depth);
    bool Number(std::string_view text, size_t& at, int64_t* value);
    int64_t Length(std::string_view text, size_t& at, int line, int64_t fallback);
    int Accidentals(std::string_view text, size_t& at);
    void Note(int voice, int key, int64_t length, int line);
    void Chord(std::string_view inner, int voice, int64_t length, int line);
    size_t Matching(std::string_view text, size_t open, char open_char, char close_char);

    const std::string& file_;
    Diagnostics& diagnostics_;
    Score& score_;
    bool ok_ = true;
    std::map<std::string, std::string> phrases_;
    // The index is good for both score_.voices and states_, which grow together.
    std::map<std::string, int> voice_index_;
    std::vector<VoiceState> states_;
};

// Semitones above the c of the same octave. Octaves begin at c, so a and b have the highest
// values.
constexpr int kSemitones[7] = {9, 11, 0, 2, 4, 5, 7};  // a b c d e f g

// True also for a faulty line, so that it is not read a second time as notes.
bool ScoreReader::Directive(const Line& line) {
    const std::string_view text = Trim(line.text);
    const size_t colon = text.find(':');
    std::istringstream words{std::string(text)};
    std::string word;
    words >> word;
    // Tested before the general colon rule below, because a phrase line has a colon as well.
    if (word == "phrase") {
        if (colon == std::string_view::npos) {
            Fault(line.number, "a phrase needs \"phrase <name>: <notes>\"");
            return true;
        }
        // The name lies between the word "phrase", six characters long, and the colon.
        const std::string name(Trim(text.substr(6, colon - 6)));
        if (name.empty() || !std::all_of(name.begin(), name.end(), IsNameChar)) {
            Fault(line.number, "a phrase's name is letters, digits and '_'");
            return true;
        }
        // Lines with the same name add up to one phrase; the blank keeps a number at the end of
        // one from running into digits at the start of the next. Only the text is stored, so a
        // fault in it is reported at the line of the voice that plays it.
        phrases_[name] += " " + std::string(text.substr(colon + 1));
        return true;
    }
    if (colon != std::string_view::npos) return false;  // a voice's notes
    if (word == "voice") {
        Voice(words, line.number);
        return true;
    }
    if (word == "tempo") {
        words >> score_.tempo;
        if (!words || score_.tempo < 20 || score_.tempo > 300) Fault(line.number, "tempo 20..300");
    } else if (word == "meter") {
        char slash = 0;
        // The slash is read as a character and compared, so "6 8" is refused. The allowed units
        // divide 384 evenly, which keeps a bar in whole ticks: 6/8 gives 6 * 384 / 8 = 288.
        words >> score_.beats >> slash >> score_.beat_unit;
        if (!words || slash != '/' || score_.beats < 1 || score_.beats > 16 ||
            (score_.beat_unit != 2 && score_.beat_unit != 4 && score_.beat_unit != 8))
            Fault(line.number, "meter <beats>/<2, 4 or 8>");
    } else if (word == "bars") {
        words >> score_.bars;
        if (!words || score_.bars < 1 || score_.bars > 1000) Fault(line.number, "bars 1..1000");
    } else if (word == "tail") {
        words >> score_.tail;
        if (!words || score_.tail < 0 || score_.tail > 20) Fault(line.number, "tail 0..20 s");
    } else {
        Fault(line.number, "unknown line \"" + word + "\"");
    }
    return true;
}

// Reads the settings as pairs of name and value in any order; "drums" alone has no value. The
// voice is entered in the tables only at the very end, so a faulty line leaves none of them half
// filled.
void ScoreReader::Voice(std::istringstream& words, int line) {
    ScoreVoice voice;
    words >> voice.name;
    if (voice.name.empty() || voice_index_.count(voice.name) != 0) {
        Fault(line, "a voice needs a name of its own");
        return;
    }
    std::string key;
    while (words >> key) {
        if (key == "drums") {
            voice.drums = true;
            continue;
        }
        double value = 0;
        if (!(words >> value)) {
            Fault(line, "voice setting \"" + key + "\" without a value");
            return;
        }
        // Only "timing" uses the fraction; the other settings take the whole part.
        const int v = static_cast<int>(value);
        const bool midi = v >= 0 && v <= 127;
        // The range is part of each condition, so a value out of range falls through to the last
        // branch and shares its message with an unknown setting.
        if (key == "program" && midi) {
            voice.program = v;
        } else if (key == "bank" && midi) {
            voice.bank = v;
        } else if (key == "volume" && midi) {
            voice.volume = v;
        } else if (key == "pan" && midi) {
            voice.pan = v;
        } else if (key == "reverb" && midi) {
            voice.reverb = v;
        } else if (key == "chorus" && midi) {
            voice.chorus = v;
        } else if (key == "gate" && v >= 1 && v <= 100) {
            voice.gate = v;
        } else if (key == "humanize" && v >= 0 && v <= 40) {
            voice.humanize = v;
        } else if (key == "timing" && value >= 0 && value <= 30) {
            voice.timing = value;
        } else {
            Fault(line, "voice setting \"" + key + "\" unknown or out of range");
            return;
        }
    }
    // Channels go to the melodic voices in the order of declaration, stepping over the drums': the
    // ninth gets 8, the tenth 10 and the fifteenth 15. A sixteenth would need 16, which MIDI does
    // not have. All drum voices share channel 9.
    int melodic = 0;
    for (const ScoreVoice& v : score_.voices)
        melodic += v.drums ? 0 : 1;
    if (voice.drums) {
        voice.channel = kDrumChannel;
    } else {
        voice.channel = melodic < kDrumChannel ? melodic : melodic + 1;
        if (voice.channel > 15) {
            Fault(line, "at most 15 voices besides the drums");
            return;
        }
    }
    // Taken before the push, when the size is the index the new voice will get.
    voice_index_[voice.name] = static_cast<int>(score_.voices.size());
    VoiceState state;
    state.gate = voice.gate;
    states_.push_back(state);
    score_.voices.push_back(voice);
}

void ScoreReader::Sequence(const Line& line) {
    const std::string_view text = Trim(line.text);
    // Always found, since Directive turns down only lines with a colon.
    const size_t colon = text.find(':');
    const std::string name(Trim(text.substr(0, colon)));
    const auto it = voice_index_.find(name);
    if (it == voice_index_.end()) {
        Fault(line.number, "no voice \"" + name + "\"");
        return;
    }
    Run(text.substr(colon + 1), it->second, line.number, 0);
}

// Reads digits from 'at' and moves it past them. Without a digit it returns false and leaves both
// 'at' and the value as they were, which callers use for defaults.
bool ScoreReader::Number(std::string_view text, size_t& at, int64_t* value) {
    if (at >= text.size() || !std::isdigit(static_cast<unsigned char>(text[at]))) return false;
    int64_t v = 0;
    while (at < text.size() && std::isdigit(static_cast<unsigned char>(text[at]))) {
        v = v * 10 + (text[at++] - '0');
        // Capping after each digit keeps a long number from overflowing, while the rest of its
        // digits are still consumed.
        if (v > 100000) v = 100000;
    }
    *value = v;
    return true;
}

// A length number (or the fallback when there is none; -1 stays -1) and its
// dots.
int64_t ScoreReader::Length(std::string_view text, size_t& at, int line, int64_t fallback) {
    int64_t length = fallback;
    int64_t divisor = 0;
    if (Number(text, at, &divisor)) {
        // 384 is 2^7 * 3, so 32 and 48 pass and 5 does not. Zero must be caught first, or the
        // remainder would divide by it.
        if (divisor < 1 || kWholeTicks % divisor != 0) {
            Fault(line, "length " + std::to_string(divisor) + " does not divide a whole note");
            return kWholeTicks / 4;
        }
        length = kWholeTicks / divisor;
    }
    // Each dot adds half of what the one before it added: "4." is 96 + 48 = 144 ticks and "4.." is
    // 168. An odd share cannot be halved in whole ticks, so a sixth dot on a quarter note is
    // refused.
    int64_t add = length;
    while (at < text.size() && text[at] == '.') {
        ++at;
        if (length < 0 || add % 2 != 0) {
            Fault(line, "a dot without a length, or too many dots");
            break;
        }
        add /= 2;
        length += add;
    }
    return length;
}

// Signs add up, so "c##" is two semitones up. The octave is not changed: "b#" in octave 4 is
// simply key 72.
int ScoreReader::Accidentals(std::string_view text, size_t& at) {
    int shift = 0;
    while (at < text.size() && (text[at] == '#' || text[at] == '+' || text[at] == '-'))
        shift += text[at++] == '-' ? -1 : 1;
    return shift;
}

// Adds a note at the voice's clock, or lengthens the last one after a '&', then moves the clock on
// by the full length, whatever the gate.
void ScoreReader::Note(int voice, int key, int64_t length, int line) {
    VoiceState& state = states_[static_cast<size_t>(voice)];
    // The '>' and '<' commands are not checked where they are read, so an octave that ran too far
    // is caught here. The highest key is g of octave 9: 12 * 10 + 7 = 127.
    if (key < 0 || key > 127) {
        Fault(line, "a note outside the keys 0..127");
        return;
    }
    if (state.tie) {
        state.tie = false;
        ScoreNote* last =
            state.last_note >= 0 ? &score_.notes[static_cast<size_t>(state.last_note)] : nullptr;
        // The last note must have the same key and end exactly now. In "c4 r4 & c4" it ended at 96
        // but the clock is at 192, so the tie is refused.
        if (last == nullptr || last->key != key || last->start + state.last_full != state.tick) {
            Fault(line, "'&' ties a note to a different one");
            return;
        }
        state.last_full += length;
        // The gate applies to the whole tied length, and it is the gate in force now. Two quarter
        // notes at gate 50 sound for 192 * 50 / 100 = 96 ticks without a gap. The velocity stays
        // that of the first.
        last->length = std::max<int64_t>(1, state.last_full * state.gate / 100);
        state.tick += length;
        return;
    }
    ScoreNote note;
    note.voice = voice;
    note.start = state.tick;
    // At least one tick, since a very short note would otherwise round down to nothing: 1 * 90 /
    // 100 is 0.
    note.length = std::max<int64_t>(1, length * state.gate / 100);
    note.key = key;
    note.velocity = state.velocity;
    // An index and not a pointer, because the notes move when their vector grows.
    state.last_note = static_cast<int>(score_.notes.size());
    state.last_full = length;
    score_.notes.push_back(note);
    state.tick += length;
}

// Adds one note for each letter, all at the same start, and moves the clock on once. Octave
// changes inside the brackets work on a copy and do not reach the voice.
void ScoreReader::Chord(std::string_view inner, int voice, int64_t length, int line) {
    VoiceState& state = states_[static_cast<size_t>(voice)];
    int octave = state.octave;
    const int64_t start = state.tick;
    bool any = false;
    for (size_t at = 0; at < inner.size();) {
        const char c = static_cast<char>(std::tolower(static_cast<unsigned char>(inner[at])));
        if (std::isspace(static_cast<unsigned char>(c))) {
            ++at;
        } else if (c == '>' || c == '<') {
            octave += c == '>' ? 1 : -1;
            ++at;
        } else if (c == 'o') {
            ++at;
            int64_t value = 0;
            if (!Number(inner, at, &value) || value > 9) {
                Fault(line, "'o' in a chord needs an octave 0..9");
                return;
            }
            octave = static_cast<int>(value);
        } else if (c >= 'a' && c <= 'g') {
            ++at;
            const int key = 12 * (octave + 1) + kSemitones[c - 'a'] + Accidentals(inner, at);
            // Note has moved the clock past the previous tone, so it goes back before each one.
            state.tick = start;
            // Otherwise a '&' before the chord would make Note compare its first tone with the
            // note before.
            state.tie = false;
            Note(voice, key, length, line);
            any = true;
        } else {
            Fault(line, std::string("'") + c + "' inside a chord");
            return;
        }
    }
    if (!any) Fault(line, "an empty chord");
    state.tick = start + length;
    // With no last note, a '&' after a chord is a fault: it could lengthen only one of the tones.
    state.last_note = -1;
}

// Finds the bracket that closes the one at 'open', counting those nested between: for the first
// '(' of "((c)2 d)3" it is the last ')'. Gives npos when there is none.
size_t ScoreReader::Matching(std::string_view text, size_t open, char open_char, char close_char) {
    int depth = 0;
    for (size_t i = open; i < text.size(); ++i) {
        if (text[i] == open_char) ++depth;
        if (text[i] == close_char && --depth == 0) return i;
    }
    return std::string_view::npos;
}

// Plays the text command by command on the voice's state. Repeats and phrases call it again on the
// same state, so they continue the clock and leave their settings behind.
void ScoreReader::Run(std::string_view text, int voice, int line, int depth) {
    if (depth > kMaxDepth) {
        Fault(line, "phrases or repeats nested too deep (a phrase that names itself?)");
        return;
    }
    // The reference stays good through the recursion because states_ grows only while voices are
    // declared, which is over by now.
    VoiceState& state = states_[static_cast<size_t>(voice)];
    size_t at = 0;
    // The first fault ends this text and all the calls around it; the notes of later lines are
    // then not run either.
    while (at < text.size() && ok_) {
        const char raw = text[at];
        const char c = static_cast<char>(std::tolower(static_cast<unsigned char>(raw)));
        int64_t value = 0;
        if (std::isspace(static_cast<unsigned char>(c))) {
            ++at;
        } else if (c >= 'a' && c <= 'g') {
            ++at;
            // The key is finished in a statement of its own because signs stand before the length,
            // and both readers move 'at'.
            const int key = 12 * (state.octave + 1) + kSemitones[c - 'a'] + Accidentals(text, at);
            Note(voice, key, Length(text, at, line, state.length), line);
        } else if (c == 'r') {
            ++at;
            state.tick += Length(text, at, line, state.length);
            state.tie = false;
        } else if (c == 'o' || c == 'v' || c == 'q' || c == 'x') {
            ++at;
            if (!Number(text, at, &value)) {
                Fault(line, std::string("'") + c + "' needs a number");
                return;
            }
            if (c == 'o') {
                if (value > 9) Fault(line, "octave 0..9");
                state.octave = static_cast<int>(value);
            } else if (c == 'v') {
                if (value < 1 || value > 127) Fault(line, "velocity 1..127");
                state.velocity = static_cast<int>(value);
            } else if (c == 'q') {
                if (value < 1 || value > 100) Fault(line, "gate 1..100");
                state.gate = static_cast<int>(value);
            } else {
                if (value > 127) Fault(line, "expression 0..127");
                // Controller 11 is expression in MIDI. It is stamped with the present clock, so it
                // takes effect where the next note starts.
                score_.controls.push_back({voice, state.tick, 11, static_cast<int>(value)});
            }
        } else if (c == 'l') {
            ++at;
            // The fallback of -1 tells a missing number from a real length.
            const int64_t length = Length(text, at, line, -1);
            if (length < 0) {
                Fault(line, "'l' needs a length");
                return;
            }
            state.length = length;
        } else if (c == '>' || c == '<') {
            state.octave += c == '>' ? 1 : -1;
            ++at;
        } else if (c == '&') {
            state.tie = true;
            ++at;
        } else if (c == '|') {
            // Only a check, it moves nothing. It needs the final meter, one reason why settings
            // are read in the first pass.
            if (state.tick % score_.BarTicks() != 0)
                Fault(line, "a bar line at " + std::to_string(state.tick) +
                                " ticks, not at the end of a bar");
            ++at;
        } else if (c == '[') {
            const size_t close = Matching(text, at, '[', ']');
            if (close == std::string_view::npos) {
                Fault(line, "'[' without ']'");
                return;
            }
            size_t after = close + 1;
            // The length stands behind the bracket but applies to the tones within, so it is read
            // first.
            const int64_t length = Length(text, after, line, state.length);
            Chord(text.substr(at + 1, close - at - 1), voice, length, line);
            at = after;
        } else if (c == '(') {
            const size_t close = Matching(text, at, '(', ')');
            if (close == std::string_view::npos) {
                Fault(line, "'(' without ')'");
                return;
            }
            size_t after = close + 1;
            // Number leaves this alone when no digits follow, so "(c)" plays twice; "(c)0" plays
            // nothing.
            int64_t times = 2;
            Number(text, after, &times);
            for (int64_t i = 0; i < times && ok_; ++i)
                Run(text.substr(at + 1, close - at - 1), voice, line, depth + 1);
            at = after;
        } else if (c == '$') {
            size_t end = at + 1;
            while (end < text.size() && IsNameChar(text[end]))
                ++end;
            const std::string name(text.substr(at + 1, end - at - 1));
            // Looked up only when played, so a phrase may name one that is declared after it.
            const auto it = phrases_.find(name);
            if (it == phrases_.end()) {
                Fault(line, "no phrase \"" + name + "\"");
                return;
            }
            Run(it->second, voice, line, depth + 1);
            at = end;
        } else {
            Fault(line, std::string("'") + raw + "' is not a note, rest or command");
            return;
        }
    }
}

void ScoreReader::CheckLengths() {
    if (score_.bars == 0) Fault(0, "no \"bars\" line");
    if (score_.voices.empty()) Fault(0, "no voice");
    for (size_t v = 0; v < score_.voices.size(); ++v) {
        if (states_[v].tick != score_.LengthTicks()) {
            Fault(0, "voice \"" + score_.voices[v].name + "\" lasts " +
                         std::to_string(states_[v].tick) + " ticks, the piece " +
                         std::to_string(score_.LengthTicks()) + " (" + std::to_string(score_.bars) +
                         " bars)");
        }
    }
}

}  // namespace

std::optional<Score> ParseScore(std::string_view text, const std::string& file,
                                Diagnostics& diagnostics) {
    std::vector<Line> lines;
    int number = 0;
    size_t start = 0;
    // With '<=' the empty rest after a final line break counts as one more line, which is dropped
    // as blank; the start then lies past the end and the loop stops.
    while (start <= text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string_view::npos) end = text.size();
        ++number;
        std::string content(text.substr(start, end - start));
        // '#' is also a sharp: a comment starts at a '#' at the line's start
        // or after a blank.
        for (size_t i = 0; i < content.size(); ++i) {
            // So "f#8" keeps its sharp, while "c4 # low" loses everything from the '#'.
            if (content[i] == '#' &&
                (i == 0 || std::isspace(static_cast<unsigned char>(content[i - 1])))) {
                content.resize(i);
                break;
            }
        }
        if (!Trim(content).empty()) lines.push_back({number, content});
        start = end + 1;
    }
    Score score;
    ScoreReader reader(file, diagnostics, score);
    std::vector<const Line*> sequences;
    for (const Line& line : lines) {
        // Pointers are enough, as the list of lines no longer grows.
        if (!reader.Directive(line)) sequences.push_back(&line);
    }
    // Stops here so that a voice whose own line was faulty does not also bring up faults about its
    // missing name.
    if (!reader.Ok()) return std::nullopt;
    for (const Line* line : sequences)
        reader.Sequence(*line);
    if (!reader.Ok()) return std::nullopt;
    reader.CheckLengths();
    if (!reader.Ok()) return std::nullopt;
    return score;
}

}  // namespace vantor::mkdata
