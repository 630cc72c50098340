// Placeholder until the status line is built: the text is kept, not drawn.
#include "screens/status_line.hpp"

#include <string>

namespace vantor {
namespace {

std::string g_text;

}  // namespace

void ShowStatusLine(const char* text) {
    g_text = text != nullptr ? text : "";
}

const char* GetStatusLineText() {
    return g_text.c_str();
}

}  // namespace vantor
