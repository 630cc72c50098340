// mkdata <data-dir> <out-dir> [<font-dir> [<sound-dir>]]: builds the game's
// data set from its sources; the fonts are rasterised from the TrueType faces
// in font-dir (by default the directory found when the build was
// configured); the sound files made by mksound come from sound-dir.
#include <cstdio>
#include <filesystem>

#include "mkdata/data_set.hpp"

int main(int argc, char** argv) {
    if (argc < 3 || argc > 5) {
        std::fprintf(stderr, "usage: mkdata <data-dir> <out-dir> [<font-dir> [<sound-dir>]]\n");
        return 2;
    }
    vantor::mkdata::Diagnostics diagnostics;
    const bool ok = vantor::mkdata::BuildDataSet(
        argv[1], argv[2], diagnostics,
        argc >= 4 ? std::filesystem::path(argv[3]) : vantor::mkdata::DefaultFontDir(),
        argc == 5 ? std::filesystem::path(argv[4]) : std::filesystem::path());
    for (const std::string& message : diagnostics.Messages())
        std::fprintf(stderr, "%s\n", message.c_str());
    if (!ok || !diagnostics.Ok()) {
        std::fprintf(stderr, "mkdata: the data set was not built\n");
        return 1;
    }
    return 0;
}
