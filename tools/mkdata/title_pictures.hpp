// The full-screen pictures of the intro and start screens, drawn at build
// time: "SSTARTUP.LBM" (the start screen: a coast at dawn with a ship and
// the game's name), "SSTART2.LBM" (the same coast at dusk), "HVLOGO.LBM"
// (a compass rose over a dark chart) and "TWILOGO.LBM" (a ship on a
// moonlit sea). The six small hot spots of the start screen each sit on a
// detail of the picture: three stars, a distant sail, a floating cask and
// the title's "n".
#pragma once

#include "mkdata/font_writer.hpp"
#include "mkdata/image.hpp"
#include "mkdata/palette.hpp"

namespace vantor::mkdata {

enum class TimeOfDay { kDawn, kDusk };

// title: the game's name as smooth coverage, drawn centred near the top.
IndexedImage MakeStartPicture(const Palette& palette, const TextCoverage& title, TimeOfDay time);
IndexedImage MakeCompassPicture(const Palette& palette, const TextCoverage& title);
IndexedImage MakeNightPicture(const Palette& palette, const TextCoverage& title);

}  // namespace vantor::mkdata
