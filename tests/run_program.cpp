/*
 * Starts a program as a child process, waits for it to end and hands back its exit status and what
 * it wrote. RunProgram only fills in the game's binary; RunCommand prepares the environment and
 * argument strings before the fork, and the child redirects its streams, changes directory and
 * executes. Output goes through two files in the working directory, read after the child has
 * ended, so a long output cannot block it as a full pipe would.
 */
#include "run_program.hpp"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

extern char** environ;

namespace vantor::test {
namespace {

// A file that cannot be opened reads as an empty string.
std::string ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream content;
    content << in.rdbuf();
    return content.str();
}

}  // namespace

std::string MakeTempDirectory(const std::string& prefix) {
    std::string pattern = (std::filesystem::temp_directory_path() / (prefix + "XXXXXX")).string();
    // mkdtemp replaces the six X's in the string's own buffer, so pattern then holds the real
    // path; a failure gives an empty string.
    if (!mkdtemp(pattern.data())) return {};
    return pattern;
}

ProgramRun RunProgram(const std::vector<std::string>& arguments, const std::string& directory,
                      const std::map<std::string, std::string>& env) {
    return RunCommand(VANTOR_BINARY, arguments, directory, env);
}

ProgramRun RunCommand(const std::string& binary, const std::vector<std::string>& arguments,
                      const std::string& directory, const std::map<std::string, std::string>& env) {
    std::map<std::string, std::string> environment;
    for (char** entry = environ; *entry; ++entry) {
        const char* equals = std::strchr(*entry, '=');
        if (equals)
            environment[std::string(*entry, static_cast<size_t>(equals - *entry))] = equals + 1;
    }
    // The game runs headless: the video and sound systems' own offscreen
    // drivers, unless the caller asks for others.
    environment["SDL_VIDEODRIVER"] = "offscreen";
    environment["SDL_AUDIODRIVER"] = "dummy";
    for (const auto& [name, value] : env) {
        if (value.empty()) {
            environment.erase(name);
        } else {
            environment[name] = value;
        }
    }
    std::vector<std::string> env_strings;
    for (const auto& [name, value] : environment)
        env_strings.push_back(name + "=" + value);

    std::vector<std::string> argv_strings = {binary};
    argv_strings.insert(argv_strings.end(), arguments.begin(), arguments.end());

    const std::string out_path = directory + "/.stdout";
    const std::string err_path = directory + "/.stderr";
    const pid_t child = fork();
    if (child == 0) {
        std::vector<char*> argv;
        for (auto& a : argv_strings)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        std::vector<char*> envp;
        for (auto& e : env_strings)
            envp.push_back(e.data());
        envp.push_back(nullptr);
        // Opened before chdir, so a relative directory still resolves against the parent's current
        // one.
        const int out = open(out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        const int err = open(err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        const int in = open("/dev/null", O_RDONLY);
        // _exit leaves without flushing the stdio buffers copied from the test process, whose text
        // could otherwise appear twice.
        if (out < 0 || err < 0 || in < 0 || chdir(directory.c_str()) != 0) _exit(127);
        dup2(in, 0);
        dup2(out, 1);
        dup2(err, 2);
        execve(argv[0], argv.data(), envp.data());
        _exit(127);
    }
    ProgramRun run;
    int wait_status = 0;
    // A failed fork gives -1, which waitpid would take to mean any child; a child killed by a
    // signal leaves the status at -1.
    if (child > 0 && waitpid(child, &wait_status, 0) == child && WIFEXITED(wait_status)) {
        run.status = WEXITSTATUS(wait_status);
    }
    run.output = ReadAll(out_path);
    run.errors = ReadAll(err_path);
    std::filesystem::remove(out_path);
    std::filesystem::remove(err_path);
    return run;
}

}  // namespace vantor::test
