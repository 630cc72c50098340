// The sound build: every spec of the catalog made into its files. A score
// is rendered at 44,100 Hz, its tail wrapped onto its start and the rate
// halved round the loop; a recipe is made at the game's rate. A loop then
// starts at its quietest frame near the start (the decoder reaches it from
// a running sample of 0), a one-shot loses its silent end; the level is
// matched to the kind's loudness under the peak limit, and the mono file is
// the two sides' mean, matched again.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "mkdata/diagnostics.hpp"
#include "mkdata/member.hpp"
#include "mkdata/sound_catalog.hpp"

namespace vantor::mkdata {

// The finished stereo signal of a spec, before encoding.
std::optional<Stereo> MakeSoundSignal(const SoundSpec& spec, const std::filesystem::path& data_dir,
                                      const std::string& soundfont, Diagnostics& diagnostics);

// The spec's files (NAME.SCP and/or NAME.MCP).
std::vector<Member> BuildSoundFiles(const SoundSpec& spec, const std::filesystem::path& data_dir,
                                    const std::string& soundfont, Diagnostics& diagnostics);

// Writes the files of every spec (or of those named) into out_dir; a whole
// run also removes sound files no spec makes and writes the stamp
// "sound.stamp" last.
bool WriteSoundSet(const std::filesystem::path& data_dir, const std::filesystem::path& out_dir,
                   const std::string& soundfont, const std::vector<std::string>& only,
                   Diagnostics& diagnostics);

}  // namespace vantor::mkdata
