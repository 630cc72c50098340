// Colony routes, trade limits and villages: how far and by which way another
// colony is, how many trade orders and how much trade a colony may hold,
// which native villages count as its friends, and whether a village
// confronts a unit. The answers serve the trade rules, the colony manager
// and the colony panel.
//
// Distances are integer square roots of dx^2 + dy^2, over the integer halves
// of the positions (map units) or over tiles (map units / 128).
#pragma once

#include <cstdint>

namespace vantor {

class Thing;

// Map units a delivery travels per end-of-turn step, and per leg.
constexpr int32_t kDeliveryUnitsPerTurn = 1920;
constexpr int32_t kLegUnits = 1280;
// A route's length: tiles x this.
constexpr int32_t kRouteUnitsPerTile = 64;
// Attitudes toward a player from which a village is peaceful, and a friend.
constexpr int kVillagePeacefulAttitude = 100;
constexpr int kVillageFriendAttitude = 120;
// A village within this many building radii of a colony may be its friend.
constexpr int kFriendRadii = 6;

// The distance between two things' positions in map units, and between
// their tiles; 0 (counted) when one is missing.
int64_t MapDistance(Thing* a, Thing* b);
int64_t TileDistance(Thing* a, Thing* b);

}  // namespace vantor
