// The localised string tables: every text a player sees is looked up by a
// four-character key in the table of the chosen language ("ENGLISH.STR",
// "FRENCH.STR", "GERMAN.STR"); longer multi-line texts live in the FACT file
// of the language, indexed at start-up and read line by line on demand.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace vantor {

struct DataStream;

// A key: four characters, the first in the most significant byte. Families
// of keys add an index to the key ("CO00" + 3 is "CO03").
constexpr uint32_t StringKey(const char (&text)[5]) {
    return (static_cast<uint32_t>(static_cast<unsigned char>(text[0])) << 24) |
           (static_cast<uint32_t>(static_cast<unsigned char>(text[1])) << 16) |
           (static_cast<uint32_t>(static_cast<unsigned char>(text[2])) << 8) |
           static_cast<uint32_t>(static_cast<unsigned char>(text[3]));
}

// Open addressing over 32-bit keys and values; key 0 marks an empty slot and
// value 0 means "not present".
struct HashTable {
    struct Slot {
        uint32_t key;
        uint32_t value;
    };
    uint32_t size = 0;  // a power of two
    uint32_t mask = 0;
    uint32_t used = 0;  // slots holding a key
    Slot* slots = nullptr;
};
void HashInit(HashTable& table, uint32_t n);
void HashFree(HashTable& table);
int HashClear(HashTable& table);
// The slot holding key, or the complement of the empty slot where it would
// go; the complement of size when the table is full and key is absent.
int32_t HashProbe(const HashTable& table, uint32_t key);
// Stores or replaces; value 0 stores nothing and returns 0. A new key into a
// table with one empty slot left is refused (counted) and returns -1.
int32_t HashPut(HashTable& table, uint32_t key, uint32_t value);
uint32_t HashGet(const HashTable& table, uint32_t key);
uint32_t HashGetSlot(const HashTable& table, uint32_t key, int32_t* slot);

constexpr uint32_t kStringTableKeys = 9270;
constexpr uint32_t kStringPoolSize = 250000;
constexpr int kMaxStringLine = 1799;  // key and text together

class StringTable {
  public:
    // Loads a .STR file through the data library (fatal when missing).
    int Load(const char* name);
    // Loads a .STR file held in memory (the same rules).
    int LoadBytes(std::span<const uint8_t> bytes);
    int Free();
    // Copies at most length characters of Get(key); not terminated when the
    // text has length characters or more.
    void Copy(uint32_t key, size_t length, char* buffer) const;
    // The text, or "STRING NOT FOUND".
    const char* Get(uint32_t key) const;
    // Number of keys held.
    uint32_t Count() const { return hash_.used; }

  private:
    HashTable hash_;
    char* pool_ = nullptr;
    uint32_t pool_next_ = 1;
};

// The text of a key in the loaded language, or "STRING NOT FOUND".
const char* GetString(uint32_t key);
// The loaded table, or null before the "Strings" row.
StringTable* GetStringTable();

// One multi-line entry of the FACT file.
struct FactEntry {
    FactEntry* next = nullptr;
    uint32_t key = 0;
    int32_t file_slot = 1;
    int32_t* line_offsets = nullptr;
    int32_t line_count = 0;
    int32_t capacity = 0;
};
constexpr int kFactLineSize = 1801;  // 1,800 characters and the terminating zero
// 0 when no entry has the key or index is not below its line count;
// otherwise line index of the entry into buffer (kFactLineSize bytes), 1.
int GetFactLine(char* buffer, uint32_t key, int index);
int GetFactLineCount(uint32_t key);
const FactEntry* FindFactEntry(uint32_t key);
// Indexes a FACT file through the data library (fatal when missing); 1.
int LoadFactFile(const char* name);
// Indexes a FACT file held in memory (the bytes must stay valid while it is
// in use); 1.
int LoadFactBytes(std::span<const uint8_t> bytes);
// Forgets the FACT file and its entries.
void FreeFacts();

// The game's code for a Latin-1 character of a text file (the mapping the
// string tables get).
uint8_t GameCodeOfLatin1(uint8_t c);
// In place: backslash-n becomes a line break, characters above 126 go
// through the character table (Latin-1 to the game's code page).
void UnescapeText(char* text);
// ReadLine of up to 1,800 characters, unescaped, its last character cut when
// it is a line feed. buffer holds kFactLineSize bytes.
char* ReadTextLine(DataStream* stream, char* buffer);

// The start-up row: loads the table and FACT file of the language.
int StringsInit();
int StringsShutdown();

}  // namespace vantor
