// The art of the data set: the pictures, the terrain textures, the sprite
// bank and its indexes, the fonts and the nearest-colour table, all drawn
// or rasterised at build time on the one master palette (palette.hpp).
#pragma once

#include <filesystem>
#include <vector>

#include "mkdata/diagnostics.hpp"
#include "mkdata/member.hpp"

namespace vantor::mkdata {

// The directory of the TrueType fonts found when the build was configured.
std::filesystem::path DefaultFontDir();

// The face the pictures' titles are drawn in, and the sizes.
constexpr const char* kTitleFace = "DejaVuSerif-Bold.ttf";
constexpr int kTitlePixelSize = 118;
constexpr int kLogoTitlePixelSize = 72;
constexpr const char* kGameName = "Vantor";

// Every art member, rasterising the fonts from the faces in font_dir.
std::vector<Member> BuildArtMembers(const std::filesystem::path& font_dir,
                                    Diagnostics& diagnostics);

}  // namespace vantor::mkdata
