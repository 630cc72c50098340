// The colony manager run for the colony panel's management button, with the
// report the button shows.
#pragma once

#include <cstdint>
#include <string>

namespace vantor {

// Runs the colony manager on the colony at once; report (may be null)
// receives what it did. Placeholder until the manager's report is built:
// the manager runs and the report stays empty.
void RunAutocolonyWithReport(int32_t colony_id, std::string* report);

}  // namespace vantor
