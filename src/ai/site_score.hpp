// Scoring of colony sites on the tiles a player has explored, and the search
// for a large land mass next to a ship.
#pragma once

#include <cstdint>
#include <vector>

namespace vantor {

struct CurvePoint {
    int x;
    int y;
};
// The curves: flat buildable land, land of sub-type 1, of sub-type 3.
enum class SiteCurve { kFlat, kSub1, kSub3 };
int ScoreCurve(int a, SiteCurve curve);

// (a + s (k + 1)) / (k + 2) with a call counter k that Reset clears.
class RunningAverage {
  public:
    int operator()(int a, int s) {
        const int value = (a + s * (k_ + 1)) / (k_ + 2);
        ++k_;
        return value;
    }
    void Reset() { k_ = 0; }

  private:
    int k_ = 0;
};

// -2: the 2 x 2 block at (x, y) cannot take a colony; -1: a building within
// the radius; else 0..100. bitmap: the player's reachable water (null: any).
int SiteScore(int player, int x, int y, int r, int w, bool sea_only, const uint8_t* bitmap);
// The best site near the packed tile; its score, and its position in *pos.
// The scores do not depend on the tile: one grid of them per player and
// sea flag is kept while nothing it reads has changed (the map's terrain,
// slope and marks, the player's explored tiles, the colonies of both
// trees, the start the reachable water is filled from, the radii).
int FindBestSite(int player, int32_t near, int minimum, bool sea_only, int32_t* pos);
// The same answer with every explored tile scored by SiteScore on the
// spot, without grids (the reference the grids are held to).
int FindBestSiteDirect(int player, int32_t near, int minimum, bool sea_only, int32_t* pos);
// Drops the kept score grids and their memory.
void ForgetSiteScoreGrids();
// A land tile within 3 tiles whose land region exceeds 300 tiles.
bool FindLargeLandNear(int32_t tile, int32_t* pos);

// Overland reachability from one tile, asked for many targets: the answer
// of !IsUnreachableByLand(from, to) for each. One fill from the tile, made
// at the first question, serves them all (the map as it was then).
class ReachabilityFromTile {
  public:
    explicit ReachabilityFromTile(int32_t from) : from_(from) {}
    bool Reaches(int32_t to) const;

  private:
    int32_t from_;
    mutable std::vector<uint8_t> touched_;  // the fill's touched tiles, once made
};

}  // namespace vantor
