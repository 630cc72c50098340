/*
 * Gathers the art members into one list, which starts with the fonts and then takes pictures, map
 * tiles, sprites and the nearest-colour table. Each step appends to that list and reports faults
 * to the shared diagnostics instead of stopping the build, so one run can show several faults. The
 * caller must therefore check the diagnostics, since a list with members in it may still be
 * incomplete.
 */
#include "mkdata/art_set.hpp"

#include <optional>
#include <string>

#include "mkdata/advisor_icons.hpp"
#include "mkdata/cursor_sprites.hpp"
#include "mkdata/font_writer.hpp"
#include "mkdata/iff_writer.hpp"
#include "mkdata/map_sprites.hpp"
#include "mkdata/map_tiles.hpp"
#include "mkdata/newspaper_art.hpp"
#include "mkdata/palette.hpp"
#include "mkdata/sprite_writer.hpp"
#include "mkdata/terrain_textures.hpp"
#include "mkdata/title_pictures.hpp"

namespace vantor::mkdata {

namespace {

// A picture that fails to encode is left out of the list; name serves both as the member's name
// and as the label given to the encoder for its reports.
void AddPicture(std::vector<Member>& members, const std::string& name, const IndexedImage& image,
                Diagnostics& diagnostics) {
    std::optional<std::vector<uint8_t>> bytes =
        EncodePicture(image, MasterPalette(), name, diagnostics);
    if (bytes) members.push_back(Member{name, std::move(*bytes)});
}

void AddSprites(std::vector<Member>& members, Diagnostics& diagnostics) {
    SpriteSet set;
    // Groups are numbered from 1 but stored from 0, so index 0 is group 1.
    set.groups[0] = MakeCursorSprites();
    AddMapSprites(set, diagnostics);
    set.groups[kNewspaperGroup - 1] = MakeNewspaperSprites();
    AddAdvisorIcons(set);
    for (size_t i = 0; i < set.groups[0].size(); ++i) {
        const IndexedImage& image = set.groups[0][i].image;
        // The limit applies to group 1 alone. Going over it is only recorded, and encoding still
        // goes ahead.
        if (image.Width() * image.Height() > kPointerPixelLimit) {
            diagnostics.Error("sprite 1:" + std::to_string(i + 1), 0,
                              "a pointer sprite covers more than 1,000 pixels");
        }
    }
    std::optional<std::vector<Member>> files = EncodeSpriteSet(set, diagnostics);
    if (files) members.insert(members.end(), files->begin(), files->end());
}

}  // namespace

std::filesystem::path DefaultFontDir() {
    return MKDATA_FONT_DIR;
}

std::vector<Member> BuildArtMembers(const std::filesystem::path& font_dir,
                                    Diagnostics& diagnostics) {
    std::vector<Member> members = BuildFontMembers(font_dir, diagnostics);
    const Palette& palette = MasterPalette();

    const std::optional<TextCoverage> title =
        RenderTextCoverage(font_dir / kTitleFace, kTitlePixelSize, kGameName, 8, diagnostics);
    const std::optional<TextCoverage> small_title =
        RenderTextCoverage(font_dir / kTitleFace, kLogoTitlePixelSize, kGameName, 8, diagnostics);
    // The four titled pictures are made only when both title sizes were rendered; the texture
    // picture below needs no title and is made regardless.
    if (title && small_title) {
        AddPicture(members, "SSTARTUP.LBM", MakeStartPicture(palette, *title, TimeOfDay::kDawn),
                   diagnostics);
        AddPicture(members, "SSTART2.LBM", MakeStartPicture(palette, *title, TimeOfDay::kDusk),
                   diagnostics);
        AddPicture(members, "HVLOGO.LBM", MakeCompassPicture(palette, *small_title), diagnostics);
        AddPicture(members, "TWILOGO.LBM", MakeNightPicture(palette, *small_title), diagnostics);
    }
    AddPicture(members, "STexture.LBM", MakeTexturePicture(palette), diagnostics);
    members.push_back(MakeMapTilesMember(diagnostics));
    AddSprites(members, diagnostics);
    members.push_back(Member{"Nearest.dat", MakeNearestTable(palette)});
    return members;
}

}  // namespace vantor::mkdata
