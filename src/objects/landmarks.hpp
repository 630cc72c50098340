// Landmarks: named features of the map (mountains, regions, rivers) that a
// player discovers by exploring all of their tiles.
#pragma once

namespace vantor {

class LandmarkTable {
  public:
    // Called when player p explores tile (x, y) of a landmark area: starts
    // the naming of a landmark whose tiles p has now all explored.
    static void ClaimIfExplored(int player, int x, int y);
};

}  // namespace vantor
