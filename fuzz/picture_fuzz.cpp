// Pictures come from data files: any bytes must load into a surface without
// reading or writing outside it or the file, and end in a result code.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "base/data_library.hpp"
#include "base/drawing.hpp"
#include "base/picture.hpp"
#include "base/startup.hpp"

namespace {

namespace fs = std::filesystem;

// A directory of its own, entered once; the library's lines go nowhere.
void EnterWorkDirectory() {
    static bool entered = false;
    if (entered) return;
    entered = true;
    static std::string pattern =
        (fs::temp_directory_path() / "vantor_picture_fuzz_XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) std::abort();
    fs::current_path(pattern);
    std::atexit([] {
        std::error_code ignored;
        fs::remove_all(pattern, ignored);
    });
    setenv("V6DATA", pattern.c_str(), 1);
    vantor::ProgramPath = "/nonexistent-vantor-fuzz/vantor";
    if (std::freopen("/dev/null", "w", stdout) == nullptr) std::abort();
}

// The two off-screen surfaces as exact heap blocks, so any stray access is
// caught; no window is needed.
void SetUpSurfaces(std::vector<uint8_t>& background, std::vector<uint8_t>& compose) {
    const vantor::Rect screen{0, 0, vantor::kScreenWidth, vantor::kScreenHeight};
    *vantor::GetDrawBuffer(vantor::kBackgroundSurface) = {background.data(), screen, 480, 640, 640};
    *vantor::GetDrawBuffer(vantor::kComposeSurface) = {compose.data(), screen, 480, 640, 640};
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    EnterWorkDirectory();
    static std::vector<uint8_t> background(640 * 480);
    static std::vector<uint8_t> compose(640 * 480);
    SetUpSurfaces(background, compose);
    {
        std::ofstream out("FUZZ.LBM", std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    const int keep = size > 0 ? data[size - 1] & 1 : 0;
    for (int target : {vantor::kBackgroundSurface, vantor::kComposeSurface}) {
        const int result = vantor::LoadImage(target, "FUZZ.LBM", keep);
        if (result < 0 || result > vantor::kImageBadBody) __builtin_trap();
    }
    vantor::DataLibraryShutdown();
    return 0;
}
