/*
 * Registers the front ports, start-up table, main pass and option parser before RunProgram, whose
 * result becomes the exit code.
 */
#include "base/startup.hpp"
#include "gameflow/front_ports.hpp"
#include "gameflow/screen_states.hpp"
#include "gameflow/startup_table.hpp"

int main(int argc, char** argv) {
    vantor::InstallFrontPorts();
    vantor::SetStartupTable(vantor::GameStartupTable());
    vantor::SetMainPass(vantor::Main);
    vantor::SetArgumentParser(vantor::ParseGameOption);
    return vantor::RunProgram(argc, argv);
}
