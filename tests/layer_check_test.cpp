// tools/check-layers: it passes on the source tree and names every include
// that runs upward through the layers.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "run_program.hpp"

namespace vantor::test {
namespace {

namespace fs = std::filesystem;

const std::string kChecker = std::string(VANTOR_SOURCE_DIR) + "/tools/check-layers";

TEST(LayerCheckTest, TheSourceTreeHasNoUpwardInclude) {
    const std::string scratch = MakeTempDirectory("vantor_layers_");
    const ProgramRun run = RunCommand("/bin/bash", {kChecker, VANTOR_SOURCE_DIR}, scratch);
    EXPECT_EQ(run.status, 0) << run.output << run.errors;
    fs::remove_all(scratch);
}

TEST(LayerCheckTest, AnUpwardIncludeFailsTheCheckWithItsFileAndLine) {
    const std::string root = MakeTempDirectory("vantor_layers_");
    const struct {
        const char* file;
        const char* include;
        bool upward;
    } cases[] = {
        {"src/base/font.cpp", "objects/thing.hpp", true},        // engine -> model
        {"src/objects/unit_test.cpp", "screens/map.hpp", true},  // a test is held too
        {"src/rules/trade.cpp", "gameflow/turns.hpp", true},     // model -> front
        {"src/platform/file.cpp", "base/guard.hpp", true},       // platform -> engine
        {"tools/vantor-sim/main.cpp", "ui/window.hpp", true},    // the tool -> front
        {"src/screens/map.cpp", "objects/thing.hpp", false},     // front -> model
        {"src/session/files.cpp", "rules/players.hpp", false},   // within the model
        {"src/media/sound.cpp", "base/clock.hpp", false},        // within the engine
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        fs::remove_all(fs::path(root) / "src");
        fs::remove_all(fs::path(root) / "tools");
        const fs::path path = fs::path(root) / c.file;
        fs::create_directories(path.parent_path());
        std::ofstream(path) << "// one line first\n#include \"" << c.include << "\"\n";
        const ProgramRun run = RunCommand("/bin/bash", {kChecker, root}, root);
        EXPECT_EQ(run.status, c.upward ? 1 : 0) << run.output;
        const std::string named = std::string(c.file) + ":2:";
        EXPECT_EQ(run.output.find(named) != std::string::npos, c.upward) << run.output;
    }
    fs::remove_all(root);
}

}  // namespace
}  // namespace vantor::test
