#include "base/startup.hpp"

int main(int argc, char** argv) {
    return vantor::RunProgram(argc, argv);
}
