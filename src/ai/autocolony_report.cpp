// Placeholder until the colony manager writes its report: it runs, and
// reports nothing.
#include "ai/autocolony_report.hpp"

#include "ai/computer_players.hpp"

namespace vantor {

void RunAutocolonyWithReport(int32_t colony_id, std::string* report) {
    if (report != nullptr) report->clear();
    RunAutocolony(colony_id);
}

}  // namespace vantor
