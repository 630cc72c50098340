// The errors of one data-set build. Every check adds its message here and
// goes on, so one run reports every fault of the sources; the build fails
// when any message was added.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace vantor::mkdata {

class Diagnostics {
  public:
    // "file:line: message"; a line of 0 leaves the line out.
    void Error(std::string_view file, int line, std::string_view message);
    void Error(std::string_view message);

    bool Ok() const { return messages_.empty(); }
    const std::vector<std::string>& Messages() const { return messages_; }
    // True when some message contains text (for tests).
    bool Mentions(std::string_view text) const;

  private:
    std::vector<std::string> messages_;
};

}  // namespace vantor::mkdata
