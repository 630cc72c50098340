// Unit helpers shared by the movement, transfer and battle rules: headings,
// container chains, a free spot beside a holder, stopping a unit and the
// default leader names. The Unit and Leader operations themselves are
// declared in thing.hpp; the movement ones are in unit.cpp too.
#pragma once

#include <cstdint>

namespace vantor {

class Thing;
class Unit;

// Activities (low nibble of Unit::activity).
constexpr int kActivityNone = 0;
constexpr int kActivityAttack = 1;
constexpr int kActivityAttackPlan = 2;
constexpr int kActivityFollowRoute = 4;
constexpr int kActivityExplore = 6;
constexpr int kActivityExploreFar = 7;

// What GameData::GetUnitInfo fills in.
struct UnitInfo {
    int32_t owner = 0;
    int32_t unitClass = 0;
    int32_t level = 0;
    int32_t containerId = -1;
    int16_t x = 0;  // integer map units
    int16_t y = 0;
    int16_t destX = 0;
    int16_t destY = 0;
    int32_t heading = 0;
    int32_t movesLeft = 0;
    int32_t allowance = 0;
};

// The heading 0..255 (clockwise from north, 64 east) of the vector
// (dx, dy); (0, 0) gives 64.
int HeadingFromDelta(int32_t dx, int32_t dy);

// 1 when thing_id lies in container_id directly or through other holders,
// 0 when its chain ends first (or reaches a holder that is not registered,
// counted); -1 (counted) when the thing is not registered.
int IsContainedIn(int32_t container_id, int32_t thing_id);

// The units of classes 3, 4 and 5 among the thing (when it is a unit) and
// everything inside it at any depth; each count may be null. The total.
int CountMilitaryUnitsIn(Thing* thing, int* count3, int* count4, int* count5);
void CountMilitaryUnitsRecursive(Thing* thing, int32_t id, int* count3, int* count4, int* count5);

// Moves the thing to a passable point near it that no other thing stands
// on: 1 when moved, 0 when no spot was found (the thing stays).
int MoveToFreeSpot(Thing* thing);

// The id of the outermost unit that holds the thing through a chain of
// units (its own id when its holder is not a unit); -1 (counted) when the
// thing is not registered.
int32_t GetOutermostUnitCarrier(int32_t id);

// A unit leaving its outermost holder keeps no more of its moves than the
// holder's share of its allowance.
void ScaleMovesToCarrier(int32_t id);

// A thing inside a holder takes the position of its outermost holder (and
// a unit its destination). 0, or -1 (counted) for a broken chain.
int SyncWithCarrierPosition(int32_t id);

// Stops a unit by its activity (route cleared, orders off, destination its
// position); the stopping call's result, or the activity when it is left.
int StopUnit(Unit* unit);

// The default leader names.
void LoadLeaderNames();
const char* PickDefaultLeaderName(int player);

// Small shared helpers.
int32_t AbsInt(int32_t n);
int32_t SignOf(int32_t n);
int TextLength(const char* text);

// Forgets the loaded leader names and the heading table (tests).
void ResetUnitState();

}  // namespace vantor
