// Renders a score with FluidSynth and a General MIDI soundfont: one
// thread, float output, fixed reverb and chorus, no dither, the notes'
// humanising drawn from a generator seeded by the piece's name, so two
// builds give the same samples.
#pragma once

#include <optional>
#include <string>

#include "mkdata/diagnostics.hpp"
#include "mkdata/sound_score.hpp"
#include "mkdata/sound_signal.hpp"

namespace vantor::mkdata {

// The piece at 44,100 Hz: its length plus its tail (not yet wrapped).
std::optional<Stereo> RenderScore(const Score& score, const std::string& name,
                                  const std::string& soundfont, Diagnostics& diagnostics);

}  // namespace vantor::mkdata
