/*
 * Gathers named byte blocks from text sources, tables, sound files and generated art, closes the
 * list with a stamp, and writes the resulting archives to disk. Faults are collected in the shared
 * Diagnostics, and each stage goes ahead only while that is still empty, so faulty sources leave
 * the output directory untouched. BuildDataSet() chains the stages: BuildMembers(),
 * BuildArchiveSet(), then WriteArchives(), which clears out old archives last.
 */
#include "mkdata/data_set.hpp"

#include <fstream>
#include <iterator>
#include <set>
#include <system_error>

#include "mkdata/credits_files.hpp"
#include "mkdata/source_file.hpp"
#include "mkdata/string_files.hpp"
#include "mkdata/wadstamp.hpp"

namespace vantor::mkdata {

namespace {

std::string UpperCase(std::string text) {
    for (char& c : text) {
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    }
    return text;
}

// "VTR<digits>.WAD" in any case.
bool IsArchiveName(const std::string& name) {
    const std::string upper = UpperCase(name);
    // Eight characters is the shortest match, "VTR1.WAD", so "VTR.WAD" without a digit is refused
    // here. The digits are what is left after 3 + 4 fixed characters: "vtr17.wad" has 9, giving
    // "17".
    if (upper.size() < 8 || !upper.starts_with("VTR") || !upper.ends_with(".WAD")) return false;
    const std::string digits = upper.substr(3, upper.size() - 7);
    for (const char c : digits) {
        if (c < '0' || c > '9') return false;
    }
    return true;
}

bool WriteFile(const std::filesystem::path& path, const std::vector<uint8_t>& bytes,
               Diagnostics& diagnostics) {
    std::filesystem::path temporary = path;
    temporary += ".tmp";
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(bytes.data()),
                  static_cast<std::streamsize>(bytes.size()));
        // Closing flushes the buffer, so a full disk may show up only here; the stream is tested
        // afterwards for that reason.
        out.close();
        if (!out) {
            diagnostics.Error(temporary.string(), 0, "cannot be written");
            std::error_code ignored;
            std::filesystem::remove(temporary, ignored);
            return false;
        }
    }
    std::error_code error;
    // The temporary file sits beside its target, so this replaces the archive in one step. Until
    // then an earlier archive keeps its old contents, even when writing the new one fails.
    std::filesystem::rename(temporary, path, error);
    if (error) {
        // The message is put together first because the clean-up below reuses the same error
        // variable.
        diagnostics.Error(path.string(), 0, "cannot be replaced: " + error.message());
        std::filesystem::remove(temporary, error);
        return false;
    }
    return true;
}

// The game's type tables are authored in the game's own text format: each
// "data/tables/*.dat" becomes a member of the same name, byte for byte.
void AppendTableMembers(const std::filesystem::path& data_dir, std::vector<Member>& members,
                        Diagnostics& diagnostics) {
    for (const std::filesystem::path& path : ListSourceFiles(data_dir / "tables", ".dat")) {
        std::optional<std::string> content = ReadSourceFile(path, diagnostics);
        // An unreadable file is skipped rather than ending the loop, so the files after it are
        // still read and checked.
        if (!content) continue;
        members.push_back(Member{path.filename().string(),
                                 std::vector<uint8_t>(content->begin(), content->end())});
    }
}

// The sound files mksound made, byte for byte; its stamp says it finished.
void AppendSoundMembers(const std::filesystem::path& sound_dir, std::vector<Member>& members,
                        Diagnostics& diagnostics) {
    if (sound_dir.empty()) return;
    if (!std::filesystem::exists(sound_dir / "sound.stamp")) {
        diagnostics.Error(sound_dir.string(), 0, "holds no finished sound set (run mksound)");
        return;
    }
    for (const char* extension : {".SCP", ".MCP"}) {
        for (const std::filesystem::path& path : ListSourceFiles(sound_dir, extension)) {
            std::optional<std::string> content = ReadSourceFile(path, diagnostics);
            if (!content) continue;
            members.push_back(Member{path.filename().string(),
                                     std::vector<uint8_t>(content->begin(), content->end())});
        }
    }
}

}  // namespace

std::vector<Member> BuildMembers(const std::filesystem::path& data_dir, Diagnostics& diagnostics,
                                 const std::filesystem::path& font_dir,
                                 const std::filesystem::path& sound_dir) {
    std::error_code error;
    if (!std::filesystem::is_directory(data_dir, error)) {
        diagnostics.Error(data_dir.string(), 0, "is not a directory");
        return {};
    }
    std::vector<Member> members = BuildStringMembers(data_dir, diagnostics);
    AppendTableMembers(data_dir, members, diagnostics);
    std::vector<Member> credits = BuildCreditsMembers(data_dir, diagnostics);
    members.insert(members.end(), std::make_move_iterator(credits.begin()),
                   std::make_move_iterator(credits.end()));
    AppendSoundMembers(sound_dir, members, diagnostics);
    // Art is generated only from here on, so a fault in the sources is reported without
    // rasterising the fonts first.
    if (!diagnostics.Ok()) return {};
    std::vector<Member> art = BuildArtMembers(font_dir, diagnostics);
    members.insert(members.end(), std::make_move_iterator(art.begin()),
                   std::make_move_iterator(art.end()));
    if (!diagnostics.Ok()) return {};
    // The stamp has to come last: it is computed from the members present at this moment, and one
    // added later would not be covered.
    members.push_back(MakeWadStamp(members));
    return members;
}

bool WriteArchives(const std::filesystem::path& out_dir, const std::vector<ArchiveFile>& files,
                   Diagnostics& diagnostics) {
    std::error_code error;
    std::filesystem::create_directories(out_dir, error);
    if (error) {
        diagnostics.Error(out_dir.string(), 0, "cannot be created: " + error.message());
        return false;
    }
    std::set<std::string> written;
    for (const ArchiveFile& file : files) {
        if (!WriteFile(out_dir / file.name, file.bytes, diagnostics)) return false;
        // Kept in upper case so that a directory entry "vtr1.wad" matches a written "VTR1.WAD" and
        // is not taken for an old archive.
        written.insert(UpperCase(file.name));
    }
    // Old archives are listed first and removed after the walk, since it is unspecified whether a
    // directory iterator notices changes made under it. A failed write above returns before this
    // point, so they then remain.
    std::vector<std::filesystem::path> stale;
    for (std::filesystem::directory_iterator it(out_dir, error), end; !error && it != end;
         it.increment(error)) {
        const std::string name = it->path().filename().string();
        if (IsArchiveName(name) && written.count(UpperCase(name)) == 0) {
            stale.push_back(it->path());
        }
    }
    for (const std::filesystem::path& path : stale) {
        if (!std::filesystem::remove(path, error)) {
            diagnostics.Error(path.string(), 0, "an old archive that cannot be removed");
            return false;
        }
    }
    return true;
}

bool BuildDataSet(const std::filesystem::path& data_dir, const std::filesystem::path& out_dir,
                  Diagnostics& diagnostics, const std::filesystem::path& font_dir,
                  const std::filesystem::path& sound_dir) {
    // The caller should pass a Diagnostics without messages: Ok() looks at all it holds, so an
    // earlier error would stop this build too.
    std::vector<Member> members = BuildMembers(data_dir, diagnostics, font_dir, sound_dir);
    if (!diagnostics.Ok()) return false;
    const std::vector<ArchiveFile> files = BuildArchiveSet(std::move(members), diagnostics);
    if (!diagnostics.Ok()) return false;
    return WriteArchives(out_dir, files, diagnostics);
}

}  // namespace vantor::mkdata
