// Placeholder until the game-start and turn-processing screens are built:
// the status line is only a buffer that nothing shows yet.
#include "session/status_text.hpp"

namespace vantor {
namespace {

char g_status_text[kStatusTextSize] = {};

}  // namespace

const char* GetStatusText() {
    return g_status_text;
}

void SetStatusText(const char* text) {
    if (text == nullptr) {
        g_status_text[0] = '\0';
        return;
    }
    size_t i = 0;
    for (; i + 1 < kStatusTextSize && text[i] != '\0'; ++i)
        g_status_text[i] = text[i];
    g_status_text[i] = '\0';
}

}  // namespace vantor
