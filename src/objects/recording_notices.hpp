// A recording stand-in for the player notices, for the unit tests: it
// installs itself while it lives and counts what the player was told.
#pragma once

#include <cstdint>
#include <vector>

#include "objects/player_notices.hpp"
#include "objects/thing.hpp"

namespace vantor {

// Overrides five of the notices to count calls or keep their arguments in public fields that a
// test reads directly; the others keep their base behaviour. Instances must not nest: when an
// inner one dies the default is installed, not the outer one.
class RecordingNotices final : public PlayerNotices {
  public:
    RecordingNotices() { SetPlayerNotices(this); }
    ~RecordingNotices() override { SetPlayerNotices(nullptr); }
    // A copy would not install itself, yet its destructor would still uninstall the original.
    RecordingNotices(const RecordingNotices&) = delete;
    RecordingNotices& operator=(const RecordingNotices&) = delete;

    void NextUnitCheck() override { ++nextUnitChecks; }
    void VillageEncounter(Thing* unit, int32_t village_id) override {
        ++villageEncounters;
        lastEncounterUnit = IdOf(unit);
        lastEncounterVillage = village_id;
    }
    void NoPath(Thing* unit) override {
        ++noPathNotices;
        lastNoPathUnit = IdOf(unit);
    }
    void LandmarkFound(int index, int, int) override { landmarks.push_back(index); }
    bool AdvisorMessage(int message) override {
        advisorMessages.push_back(message);
        return true;
    }

    int nextUnitChecks = 0;
    int villageEncounters = 0;
    int32_t lastEncounterUnit = -1;
    int32_t lastEncounterVillage = -1;
    int noPathNotices = 0;
    int32_t lastNoPathUnit = -1;
    std::vector<int> landmarks;
    std::vector<int> advisorMessages;

  private:
    // Null gives the same -1 the fields start with, so only the counters tell a null unit from no
    // call.
    static int32_t IdOf(Thing* thing) { return thing != nullptr ? thing->GetId() : -1; }
};

}  // namespace vantor
