// mkdata <data-dir> <out-dir>: builds the game's data set from its sources.
#include <cstdio>

#include "mkdata/data_set.hpp"

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: mkdata <data-dir> <out-dir>\n");
        return 2;
    }
    vantor::mkdata::Diagnostics diagnostics;
    const bool ok = vantor::mkdata::BuildDataSet(argv[1], argv[2], diagnostics);
    for (const std::string& message : diagnostics.Messages())
        std::fprintf(stderr, "%s\n", message.c_str());
    if (!ok || !diagnostics.Ok()) {
        std::fprintf(stderr, "mkdata: the data set was not built\n");
        return 1;
    }
    return 0;
}
