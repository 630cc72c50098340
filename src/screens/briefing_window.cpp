// Placeholder until the briefing window is built: the welcome window of the
// advisor stands in for it.
#include "screens/briefing_window.hpp"

#include "rules/advisor_flags.hpp"
#include "rules/briefing.hpp"

namespace vantor {

void ShowOpeningBriefing() {
    ShowAdvisorMessage(kBriefingAdvisorMessage);
}

}  // namespace vantor
