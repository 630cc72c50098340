// Runs the game as a separate process for end-to-end tests.
#pragma once

#include <map>
#include <string>
#include <vector>

namespace vantor::test {

struct ProgramRun {
    int status = -1;     // exit status, or -1 when the process did not exit normally
    std::string output;  // standard output
    std::string errors;  // standard error
};

// Runs the game binary with arguments in directory, headless (offscreen video,
// dummy sound), with the environment of this process changed by env (an
// empty value removes the variable).
ProgramRun RunProgram(const std::vector<std::string>& arguments, const std::string& directory,
                      const std::map<std::string, std::string>& env = {});

// The same for any binary (a full path).
ProgramRun RunCommand(const std::string& binary, const std::vector<std::string>& arguments,
                      const std::string& directory,
                      const std::map<std::string, std::string>& env = {});
// A fresh empty directory below the system's temporary directory.
std::string MakeTempDirectory(const std::string& prefix);

}  // namespace vantor::test
