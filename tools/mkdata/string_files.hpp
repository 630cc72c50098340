// The string files of each language ("ENGLISH.STR", ...) and the FACT files
// ("FACTENG.STR", ...) from data/strings/<language>.txt and
// data/facts/<language>.txt.
//
// .STR: one line per key, the key's four characters directly followed by
// the text, CR LF. FACT: "~~KEY" CR LF opens an entry, each of its lines
// follows with CR LF.
//
// Across languages: English is the reference. Every language has exactly the
// English keys (and FACT entry keys), and every text has the placeholders of
// the English text of its key. The lines of a FACT entry are
// interchangeable, so each of them has the placeholders of the English
// entry's first line.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "mkdata/diagnostics.hpp"
#include "mkdata/member.hpp"
#include "mkdata/text_source.hpp"

namespace vantor::mkdata {

struct Language {
    const char* source;       // "english": data/strings/english.txt, data/facts/english.txt
    const char* string_file;  // "ENGLISH.STR"
    const char* fact_file;    // "FACTENG.STR"
};

// English first.
const std::vector<Language>& Languages();

// The game's string table: 250,000 pool bytes from offset 1, each text
// with its zero; a line is refused when offset + line length (unescaped,
// key included) reaches the pool size. Its hash table has 16,384 slots, one
// of which always stays empty.
constexpr size_t kStringPoolSize = 250000;
constexpr size_t kMaxStringKeys = 16383;

// Checks one language's strings against English (sources[0]) and the
// table limits; sources holds one source per language.
void CheckStringSources(const std::vector<StringSource>& sources, Diagnostics& diagnostics);
void CheckFactSources(const std::vector<FactSource>& sources, Diagnostics& diagnostics);

std::vector<uint8_t> EncodeStringFile(const StringSource& source);
std::vector<uint8_t> EncodeFactFile(const FactSource& source);

// Reads, checks and encodes every language's sources under data_dir.
std::vector<Member> BuildStringMembers(const std::filesystem::path& data_dir,
                                       Diagnostics& diagnostics);

}  // namespace vantor::mkdata
