// mksound <data-dir> <out-dir> <soundfont> [<name>...]: makes the game's
// sound files into out-dir: the music from the scores under
// <data-dir>/sound/music rendered with the soundfont, everything else from
// our own synthesiser. With names, only those are made (and nothing is
// removed or stamped).
#include <cstdio>
#include <string>
#include <vector>

#include "mkdata/sound_build.hpp"

int main(int argc, char** argv) {
    if (argc < 4) {
        std::fprintf(stderr, "usage: mksound <data-dir> <out-dir> <soundfont> [<name>...]\n");
        return 2;
    }
    std::vector<std::string> only(argv + 4, argv + argc);
    vantor::mkdata::Diagnostics diagnostics;
    const bool ok = vantor::mkdata::WriteSoundSet(argv[1], argv[2], argv[3], only, diagnostics);
    for (const std::string& message : diagnostics.Messages())
        std::fprintf(stderr, "%s\n", message.c_str());
    if (!ok) {
        std::fprintf(stderr, "mksound: the sound set was not made\n");
        return 1;
    }
    return 0;
}
