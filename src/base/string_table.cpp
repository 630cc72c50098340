// The string tables of the chosen language and the FACT file's multi-line
// entries.
//
// Both files are read the same way: through a window of 10,800 bytes that is
// topped up from its source whenever fewer than 1,800 unread bytes remain, so
// a whole line (at most 1,799 characters and its carriage return) is always
// inside the window. The source is a data stream or a block of memory.
#include "base/string_table.hpp"

#include <algorithm>
#include <array>
#include <cstring>
#include <new>
#include <string>
#include <unordered_map>

#include "base/data_stream.hpp"
#include "base/debug.hpp"
#include "base/guard.hpp"
#include "base/memory.hpp"
#include "base/options.hpp"

namespace vantor {
namespace {

constexpr uint32_t kHashTag = 0x48534854u;    // "HSHT"
constexpr uint32_t kPoolTag = 0x53545250u;    // "STRP"
constexpr uint32_t kFactTag = 0x46414354u;    // "FACT"
constexpr uint32_t kOffsetTag = 0x464F4653u;  // "FOFS"

constexpr const char* kNotFound = "STRING NOT FOUND";
constexpr uint32_t kNotFoundAnomalies = 7;

constexpr size_t kWindowSize = 10800;
// Unread bytes below which the window is topped up: one longest line and its
// carriage return.
constexpr size_t kTopUpLimit = 1800;
constexpr size_t kLineBufferSize = kMaxStringLine + 1;

constexpr int kFactSlots = 10;
constexpr int kFactSlot = 1;
constexpr int32_t kFactFirstCapacity = 10;
constexpr int32_t kFactCapacityStep = 20;
constexpr int kFactLineChars = kFactLineSize - 1;

// Latin-1 letters of the French and German tables and their codes in the
// game's code page.
struct CodePair {
    uint8_t latin1;
    uint8_t game;
};
constexpr CodePair kCodePairs[] = {
    {163, 163}, {192, 203}, {193, 231}, {194, 229}, {195, 204}, {196, 128}, {197, 129}, {198, 174},
    {199, 130}, {200, 233}, {201, 131}, {202, 230}, {203, 232}, {204, 237}, {205, 234}, {206, 235},
    {207, 236}, {209, 132}, {210, 241}, {211, 238}, {212, 239}, {213, 205}, {214, 133}, {217, 244},
    {218, 242}, {219, 243}, {220, 134}, {223, 167}, {224, 136}, {225, 135}, {226, 137}, {227, 139},
    {228, 138}, {229, 140}, {230, 190}, {231, 141}, {232, 143}, {233, 142}, {234, 144}, {235, 145},
    {236, 147}, {237, 146}, {238, 148}, {239, 149}, {241, 150}, {242, 152}, {243, 151}, {244, 153},
    {245, 155}, {246, 154}, {249, 157}, {250, 156}, {251, 158}, {252, 159},
};

constexpr std::array<uint8_t, 256> MakeCharTable() {
    std::array<uint8_t, 256> table{};
    for (int code = 0; code < 127; ++code)
        table[code] = static_cast<uint8_t>(code);
    table[127] = 15;
    for (int code = 128; code < 256; ++code)
        table[code] = '*';
    for (const CodePair& pair : kCodePairs)
        table[pair.latin1] = pair.game;
    return table;
}
constexpr std::array<uint8_t, 256> kCharTable = MakeCharTable();

// Where lines come from: a data stream (read up to its length) or memory.
struct ByteSource {
    DataStream* stream = nullptr;
    const char* label = nullptr;
    std::span<const uint8_t> bytes;
    size_t offset = 0;

    size_t Remaining() const {
        if (stream != nullptr) {
            return stream->position < stream->length
                       ? static_cast<size_t>(stream->length - stream->position)
                       : 0;
        }
        return bytes.size() - offset;
    }

    size_t Read(uint8_t* dest, size_t count) {
        count = std::min(count, Remaining());
        if (count == 0) return 0;
        if (stream != nullptr) {
            ReadStream(stream, dest, static_cast<int32_t>(count), label);
        } else {
            std::memcpy(dest, bytes.data() + offset, count);
            offset += count;
        }
        return count;
    }
};

// The lines of a source, as the file format defines them: each ends at a
// carriage return; line feeds and further carriage returns after it are
// skipped (CR LF ends and blank lines); a line feed alone stays in the line;
// a last line without its carriage return is not a line.
class LineReader {
  public:
    explicit LineReader(ByteSource& source) : source_(source) {}

    // The next line into out (kLineBufferSize bytes, terminated), its length
    // and the source position of its first character; false at the end. A
    // line longer than kMaxStringLine is cut to that length (counted).
    bool Next(char* out, size_t* length, int64_t* position) {
        cut_ = false;
        TopUp();
        if (pos_ >= end_) return false;
        const size_t scan_end = std::min(end_, pos_ + kMaxStringLine + 1);
        const uint8_t* start = window_.data() + pos_;
        const void* cr = std::memchr(start, '\r', scan_end - pos_);
        *position = window_start_ + static_cast<int64_t>(pos_);
        if (cr != nullptr) {
            const size_t count = static_cast<const uint8_t*>(cr) - start;
            std::memcpy(out, start, count);
            out[count] = '\0';
            *length = count;
            pos_ += count + 1;
        } else if (scan_end == end_ && source_.Remaining() == 0) {
            // The last line has no carriage return.
            pos_ = end_;
            return false;
        } else {
            // Too long: keep its first characters, skip the rest of it.
            CountAnomaly();
            cut_ = true;
            const size_t count = std::min<size_t>(scan_end - pos_, kMaxStringLine);
            std::memcpy(out, start, count);
            out[count] = '\0';
            *length = count;
            pos_ += count;
            if (!SkipPastCarriageReturn()) return false;
        }
        SkipLineEnds();
        return true;
    }

    // Whether the last line handed out was cut to kMaxStringLine.
    bool cut() const { return cut_; }
    // Whether the source holds bytes not yet handed out.
    bool more() const { return pos_ < end_ || source_.Remaining() > 0; }

  private:
    void TopUp() {
        if (end_ - pos_ >= kTopUpLimit || source_.Remaining() == 0) return;
        const size_t unread = end_ - pos_;
        std::memmove(window_.data(), window_.data() + pos_, unread);
        window_start_ += static_cast<int64_t>(pos_);
        pos_ = 0;
        end_ = unread + source_.Read(window_.data() + unread, kWindowSize - unread);
        window_[end_] = 0;
    }

    // False when the source ends before a carriage return.
    bool SkipPastCarriageReturn() {
        for (;;) {
            const void* cr = std::memchr(window_.data() + pos_, '\r', end_ - pos_);
            if (cr != nullptr) {
                pos_ = static_cast<size_t>(static_cast<const uint8_t*>(cr) - window_.data()) + 1;
                return true;
            }
            pos_ = end_;
            TopUp();
            if (pos_ >= end_) return false;
        }
    }

    void SkipLineEnds() {
        for (;;) {
            if (pos_ >= end_) {
                TopUp();
                if (pos_ >= end_) return;
            }
            const uint8_t c = window_[pos_];
            if (c != '\r' && c != '\n') return;
            ++pos_;
        }
    }

    ByteSource& source_;
    std::array<uint8_t, kWindowSize + 1> window_{};
    size_t pos_ = 0;
    size_t end_ = 0;
    int64_t window_start_ = 0;  // source position of window_[0]
    bool cut_ = false;
};

// What a reader found wrong with a text file: the first problem, on which
// line, and how many there were; one line of the debug log.
class TextProblems {
  public:
    void Note(int line, const char* what) {
        if (count_++ == 0) {
            first_ = what;
            line_ = line;
        }
    }
    void Report(const char* file) const {
        if (count_ == 0) return;
        std::string text = first_;
        if (line_ > 0) text += " (line " + std::to_string(line_) + ")";
        if (count_ > 1) text += ", and " + std::to_string(count_ - 1) + " more";
        DebugLogFile(file, text.c_str());
    }

  private:
    int count_ = 0;
    int line_ = 0;
    const char* first_ = "";
};

uint32_t KeyOf(const char* text) {
    return (static_cast<uint32_t>(static_cast<unsigned char>(text[0])) << 24) |
           (static_cast<uint32_t>(static_cast<unsigned char>(text[1])) << 16) |
           (static_cast<uint32_t>(static_cast<unsigned char>(text[2])) << 8) |
           static_cast<uint32_t>(static_cast<unsigned char>(text[3]));
}

// The one table of the "Strings" row.
StringTable g_table;
bool g_table_made = false;

// The FACT file: its slots (only kFactSlot is used), or the memory it was
// indexed from, and its entries in file order.
struct FactState {
    std::array<DataStream*, kFactSlots> slots{};
    std::span<const uint8_t> memory;
    bool in_memory = false;
    FactEntry* first = nullptr;
    FactEntry* last = nullptr;
    std::unordered_map<uint32_t, FactEntry*> by_key;
};
FactState g_facts;

void CloseFactSlots() {
    for (DataStream*& stream : g_facts.slots) {
        if (stream != nullptr) CloseStream(stream);
        stream = nullptr;
    }
    g_facts.memory = {};
    g_facts.in_memory = false;
}

FactEntry* NewFactEntry(uint32_t key) {
    FactEntry* entry = new (AllocMem(sizeof(FactEntry), kFactTag)) FactEntry;
    entry->key = key;
    entry->file_slot = kFactSlot;
    entry->capacity = kFactFirstCapacity;
    entry->line_offsets = static_cast<int32_t*>(
        AllocMem(sizeof(int32_t) * static_cast<size_t>(kFactFirstCapacity), kOffsetTag));
    entry->line_count = 0;
    return entry;
}

void AddFactLine(FactEntry& entry, int32_t offset) {
    if (entry.line_count == entry.capacity) {
        const int32_t capacity = entry.capacity + kFactCapacityStep;
        auto* offsets = static_cast<int32_t*>(
            AllocMem(sizeof(int32_t) * static_cast<size_t>(capacity), kOffsetTag));
        std::copy(entry.line_offsets, entry.line_offsets + entry.line_count, offsets);
        FreeMem(entry.line_offsets);
        entry.line_offsets = offsets;
        entry.capacity = capacity;
    }
    entry.line_offsets[entry.line_count++] = offset;
}

// Builds the entries from the lines of source.
void IndexFacts(ByteSource& source, TextProblems& problems) {
    LineReader reader(source);
    char line[kLineBufferSize];
    size_t length = 0;
    int64_t position = 0;
    FactEntry* current = nullptr;
    for (int number = 1; reader.Next(line, &length, &position); ++number) {
        if (reader.cut()) problems.Note(number, "a line too long, cut");
        if (length == 0) continue;  // blank
        if (length > 5 && line[0] == '~' && line[1] == '~') {
            const uint32_t key = KeyOf(line + 2);
            if (g_facts.by_key.contains(key)) {
                // The rest of the file is not indexed.
                CountAnomaly();
                problems.Note(number, "an entry's key again; the rest is not read");
                return;
            }
            current = NewFactEntry(key);
            if (g_facts.last != nullptr) {
                g_facts.last->next = current;
            } else {
                g_facts.first = current;
            }
            g_facts.last = current;
            g_facts.by_key.emplace(key, current);
            continue;
        }
        if (current == nullptr) {
            CountAnomaly();
            problems.Note(number, "a line before the first entry");
            continue;
        }
        AddFactLine(*current, static_cast<int32_t>(position));
    }
}

// Unescapes a line read back and cuts its line feed.
void FinishTextLine(char* buffer) {
    UnescapeText(buffer);
    const size_t length = std::strlen(buffer);
    if (length > 0 && buffer[length - 1] == '\n') buffer[length - 1] = '\0';
}

// ReadLine's rule over the indexed memory: carriage returns skipped, a line
// feed stored and ends the line, at most n characters.
void ReadMemoryLine(std::span<const uint8_t> bytes, size_t from, char* buffer, int n) {
    int stored = 0;
    for (size_t at = from; at < bytes.size() && stored < n; ++at) {
        const uint8_t c = bytes[at];
        if (c == '\r') continue;
        buffer[stored++] = static_cast<char>(c);
        if (c == '\n') break;
    }
    buffer[stored] = '\0';
}

}  // namespace

// ---- Hash tables ----

void HashInit(HashTable& table, uint32_t n) {
    HashFree(table);
    constexpr uint32_t kLargest = 1u << 30;
    if (n > kLargest) {
        CountAnomaly();
        n = kLargest;
    }
    uint32_t size = 1;
    while (size < n)
        size <<= 1;
    table.slots = static_cast<HashTable::Slot*>(AllocMem(sizeof(HashTable::Slot) * size, kHashTag));
    table.size = size;
    table.mask = size - 1;
    table.used = 0;
}

void HashFree(HashTable& table) {
    if (table.slots != nullptr) FreeMem(table.slots);
    table.slots = nullptr;
    table.size = 0;
    table.mask = 0;
    table.used = 0;
}

int HashClear(HashTable& table) {
    if (table.slots == nullptr) return -108;
    std::fill(table.slots, table.slots + table.size, HashTable::Slot{0, 0});
    table.used = 0;
    return 0;
}

int32_t HashProbe(const HashTable& table, uint32_t key) {
    if (table.slots == nullptr) return ~int32_t{0};
    uint32_t slot = (key + (key >> 16)) & table.mask;
    for (uint32_t step = 0; step < table.size; ++step) {
        const uint32_t held = table.slots[slot].key;
        if (held == 0) return ~static_cast<int32_t>(slot);
        if (held == key) return static_cast<int32_t>(slot);
        slot = (slot + 1) & table.mask;
    }
    return ~static_cast<int32_t>(table.size);
}

int32_t HashPut(HashTable& table, uint32_t key, uint32_t value) {
    if (value == 0) return 0;
    if (key == 0 || table.slots == nullptr) {
        CountAnomaly();
        return -1;
    }
    const int32_t found = HashProbe(table, key);
    if (found >= 0) {
        table.slots[found].value = value;
        return found;
    }
    // A new key. One slot always stays empty, so every probe ends.
    const uint32_t slot = static_cast<uint32_t>(~found);
    if (table.size - table.used <= 1 || slot >= table.size) {
        CountAnomaly();
        return -1;
    }
    table.slots[slot] = {key, value};
    ++table.used;
    return static_cast<int32_t>(slot);
}

uint32_t HashGet(const HashTable& table, uint32_t key) {
    const int32_t slot = HashProbe(table, key);
    return slot >= 0 ? table.slots[slot].value : 0;
}

uint32_t HashGetSlot(const HashTable& table, uint32_t key, int32_t* slot) {
    const int32_t found = HashProbe(table, key);
    if (slot != nullptr) *slot = found >= 0 ? found : -1;
    return found >= 0 ? table.slots[found].value : 0;
}

// ---- Texts ----

uint8_t GameCodeOfLatin1(uint8_t c) {
    return c > 126 ? kCharTable[c] : c;
}

void UnescapeText(char* text) {
    if (text == nullptr) {
        CountAnomaly();
        return;
    }
    size_t out = 0;
    size_t in = 0;
    for (; text[in] != '\0'; ++out) {
        if (text[in] == '\\' && text[in + 1] == 'n') {
            text[out] = '\n';
            in += 2;
            continue;
        }
        const auto c = static_cast<unsigned char>(text[in++]);
        text[out] = static_cast<char>(c > 126 ? kCharTable[c] : c);
    }
    if (in >= static_cast<size_t>(kMaxStringLine)) CountAnomaly();
    text[out] = '\0';
}

// ---- The string table ----

namespace {

int LoadTable(HashTable& hash, char* pool, uint32_t& pool_next, ByteSource& source,
              TextProblems& problems) {
    LineReader reader(source);
    char line[kLineBufferSize];
    size_t raw_length = 0;
    int64_t position = 0;
    int texts = 0;
    for (int number = 1; reader.Next(line, &raw_length, &position); ++number) {
        if (reader.cut()) problems.Note(number, "a line too long, cut");
        if (raw_length < 4) {
            // A line too short for a key ends the table.
            if (reader.more()) problems.Note(number, "a line without a key; the rest is not read");
            break;
        }
        UnescapeText(line);
        const size_t length = std::strlen(line);
        if (length < 4) {
            // A zero byte or an escape inside the key: no key to file it under.
            CountAnomaly();
            problems.Note(number, "a key broken by a zero or an escape");
            continue;
        }
        const uint32_t key = KeyOf(line);
        if (HashGet(hash, key) != 0) {
            CountAnomaly();  // the first text of a key wins
            problems.Note(number, "a key given twice");
            continue;
        }
        if (pool_next + length >= kStringPoolSize) {
            CountAnomaly();  // dropped; a shorter text may still fit
            problems.Note(number, "no room left for the text");
            continue;
        }
        if (HashPut(hash, key, pool_next) < 0) {  // table full (counted)
            problems.Note(number, "no room left for the key");
            continue;
        }
        const size_t text_length = length - 4;
        std::memcpy(pool + pool_next, line + 4, text_length + 1);
        pool_next += static_cast<uint32_t>(text_length + 1);
        ++texts;
    }
    if (texts == 0) problems.Note(0, "holds no texts");
    return 0;
}

}  // namespace

int StringTable::Load(const char* name) {
    Free();
    HashInit(hash_, kStringTableKeys);
    pool_ = static_cast<char*>(AllocMem(kStringPoolSize, kPoolTag));
    pool_next_ = 1;
    DataStream* stream = OpenStream(name, "rb", kDefaultStreamBuffer, 0);
    if (stream == nullptr) return 1;
    ByteSource source;
    source.stream = stream;
    source.label = "StringTable::Load";
    TextProblems problems;
    LoadTable(hash_, pool_, pool_next_, source, problems);
    CloseStream(stream);
    problems.Report(name);
    return 0;
}

int StringTable::LoadBytes(std::span<const uint8_t> bytes) {
    Free();
    HashInit(hash_, kStringTableKeys);
    pool_ = static_cast<char*>(AllocMem(kStringPoolSize, kPoolTag));
    pool_next_ = 1;
    ByteSource source;
    source.bytes = bytes;
    TextProblems problems;
    return LoadTable(hash_, pool_, pool_next_, source, problems);
}

int StringTable::Free() {
    HashFree(hash_);
    if (pool_ != nullptr) FreeMem(pool_);
    pool_ = nullptr;
    pool_next_ = 1;
    return 0;
}

void StringTable::Copy(uint32_t key, size_t length, char* buffer) const {
    if (length == 0) return;
    if (buffer == nullptr) {
        CountAnomaly();
        return;
    }
    const char* text = Get(key);
    const size_t count = std::min(std::strlen(text), length - 1);
    std::memcpy(buffer, text, count);
    buffer[count] = '\0';
}

const char* StringTable::Get(uint32_t key) const {
    const uint32_t offset = pool_ != nullptr ? HashGet(hash_, key) : 0;
    if (offset == 0 || offset >= pool_next_) {
        CountAnomaly(kNotFoundAnomalies);
        return kNotFound;
    }
    return pool_ + offset;
}

const char* GetString(uint32_t key) {
    if (!g_table_made) {
        CountAnomaly(kNotFoundAnomalies);
        return kNotFound;
    }
    return g_table.Get(key);
}

StringTable* GetStringTable() {
    return g_table_made ? &g_table : nullptr;
}

// ---- The FACT file ----

int LoadFactFile(const char* name) {
    FreeFacts();
    DataStream* stream = OpenStream(name, "rb", kDefaultStreamBuffer, 0);
    if (stream == nullptr) return 1;
    g_facts.slots[kFactSlot] = stream;
    ByteSource source;
    source.stream = stream;
    source.label = "LoadFactFile";
    TextProblems problems;
    IndexFacts(source, problems);
    problems.Report(name);
    return 1;
}

int LoadFactBytes(std::span<const uint8_t> bytes) {
    FreeFacts();
    if (bytes.size() > static_cast<size_t>(INT32_MAX)) {
        CountAnomaly();
        return 1;
    }
    g_facts.memory = bytes;
    g_facts.in_memory = true;
    ByteSource source;
    source.bytes = bytes;
    TextProblems problems;
    IndexFacts(source, problems);
    return 1;
}

void FreeFacts() {
    CloseFactSlots();
    for (FactEntry* entry = g_facts.first; entry != nullptr;) {
        FactEntry* next = entry->next;
        FreeMem(entry->line_offsets);
        entry->~FactEntry();
        FreeMem(entry);
        entry = next;
    }
    g_facts.first = nullptr;
    g_facts.last = nullptr;
    g_facts.by_key.clear();
}

const FactEntry* FindFactEntry(uint32_t key) {
    const auto found = g_facts.by_key.find(key);
    return found != g_facts.by_key.end() ? found->second : nullptr;
}

int GetFactLineCount(uint32_t key) {
    const FactEntry* entry = FindFactEntry(key);
    return entry != nullptr ? entry->line_count : 0;
}

char* ReadTextLine(DataStream* stream, char* buffer) {
    if (buffer == nullptr) {
        CountAnomaly();
        return nullptr;
    }
    ReadLine(stream, buffer, kFactLineChars);
    FinishTextLine(buffer);
    return buffer;
}

int GetFactLine(char* buffer, uint32_t key, int index) {
    const FactEntry* entry = FindFactEntry(key);
    if (entry == nullptr) return 0;
    if (buffer == nullptr || index < 0 || index >= entry->line_count ||
        entry->file_slot != kFactSlot) {
        CountAnomaly();
        return 0;
    }
    const int32_t offset = entry->line_offsets[index];
    if (g_facts.in_memory) {
        ReadMemoryLine(g_facts.memory, static_cast<size_t>(offset), buffer, kFactLineChars);
        FinishTextLine(buffer);
        return 1;
    }
    DataStream* stream = g_facts.slots[kFactSlot];
    if (stream == nullptr) {
        CountAnomaly();
        return 0;
    }
    SeekStream(stream, offset, 0);
    ReadTextLine(stream, buffer);
    return 1;
}

// ---- The "Strings" row ----

int StringsInit() {
    const int language = GetLanguage();
    g_table_made = true;
    g_table.Load(language == 1 ? "FRENCH.STR" : language == 2 ? "GERMAN.STR" : "ENGLISH.STR");
    FreeFacts();
    LoadFactFile(language == 1 ? "FACTFRE.STR" : language == 2 ? "FACTGER.STR" : "FACTENG.STR");
    return 0;
}

int StringsShutdown() {
    FreeFacts();
    g_table.Free();
    g_table_made = false;
    return 0;
}

}  // namespace vantor
