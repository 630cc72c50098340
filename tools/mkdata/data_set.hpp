// The driver: gathers the members every writer makes from the sources in
// the data directory and the generated art, adds "WADSTAMP", spreads them over the archives and
// writes those into the output directory. Inputs are read in a fixed,
// sorted order and nothing depends on time or place, so two builds give
// identical bytes.
#pragma once

#include <filesystem>
#include <vector>

#include "mkdata/archive_writer.hpp"
#include "mkdata/art_set.hpp"
#include "mkdata/diagnostics.hpp"
#include "mkdata/member.hpp"

namespace vantor::mkdata {

// Every member of the data set, "WADSTAMP" included; the fonts are
// rasterised from the TrueType faces in font_dir; the sound files (".SCP",
// ".MCP") are those mksound made in sound_dir (none when it is empty).
std::vector<Member> BuildMembers(const std::filesystem::path& data_dir, Diagnostics& diagnostics,
                                 const std::filesystem::path& font_dir = DefaultFontDir(),
                                 const std::filesystem::path& sound_dir = {});

// Writes the archives into out_dir (created when missing), each through a
// temporary name, and removes archives "VTR<n>.WAD" of an earlier, larger
// set so they cannot shadow the new one.
bool WriteArchives(const std::filesystem::path& out_dir, const std::vector<ArchiveFile>& files,
                   Diagnostics& diagnostics);

// All of it: true when the data set was written.
bool BuildDataSet(const std::filesystem::path& data_dir, const std::filesystem::path& out_dir,
                  Diagnostics& diagnostics,
                  const std::filesystem::path& font_dir = DefaultFontDir(),
                  const std::filesystem::path& sound_dir = {});

}  // namespace vantor::mkdata
