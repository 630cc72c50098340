// Placeholder until the data library is built: the row works out and reports
// the data path, then fails because it cannot open archives yet.
#include "base/data_library.hpp"

#include <string>

#include "base/guard.hpp"
#include "base/startup.hpp"
#include "platform/console.hpp"
#include "platform/process.hpp"

namespace vantor {
namespace {
std::string g_data_path;
}

const char* GetDataPath() {
    return g_data_path.c_str();
}

int DataLibraryInit() {
    std::string path;
    if (const char* from_env = platform::GetEnv("V6DATA")) {
        while (*from_env != '\0' && static_cast<unsigned char>(*from_env) <= 32)
            ++from_env;
        path = from_env;
    } else {
        const std::string program = ProgramPath ? ProgramPath : "";
        const size_t slash = program.rfind('/');
        path = slash == std::string::npos ? "./" : program.substr(0, slash + 1);
    }
    while (!path.empty() && static_cast<unsigned char>(path.back()) <= 32)
        path.pop_back();
    if (path.empty() || path.back() != '/') path += '/';
    g_data_path = path;
    platform::ConsolePrintf("DataPath is %s  ... ", g_data_path.c_str());
    CountAnomaly();
    return 1;
}

int DataLibraryShutdown() {
    g_data_path.clear();
    return 0;
}

}  // namespace vantor
