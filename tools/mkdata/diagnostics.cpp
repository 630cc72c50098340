/*
 * Turns each fault into one line of text, kept in the order reported: Error("a.txt", 3, "bad")
 * stores "a.txt:3: bad". Mentions() searches that finished text, file name included.
 */
#include "mkdata/diagnostics.hpp"

namespace vantor::mkdata {

void Diagnostics::Error(std::string_view file, int line, std::string_view message) {
    std::string text(file);
    if (line > 0) text += ":" + std::to_string(line);
    text += ": ";
    text += message;
    messages_.push_back(std::move(text));
}

void Diagnostics::Error(std::string_view message) {
    messages_.emplace_back(message);
}

bool Diagnostics::Mentions(std::string_view text) const {
    for (const std::string& message : messages_) {
        if (message.find(text) != std::string::npos) return true;
    }
    return false;
}

}  // namespace vantor::mkdata
