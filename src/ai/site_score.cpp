#include "ai/site_score.hpp"

#include <algorithm>
#include <vector>

#include "ai/ai_context.hpp"
#include "ai/map_flood.hpp"
#include "ai/situation.hpp"
#include "objects/current_player.hpp"
#include "objects/thing.hpp"
#include "objects/tile_map.hpp"
#include "rules/players.hpp"

namespace vantor {

namespace {

constexpr CurvePoint kFlatCurve[] = {{0, 0}, {50, 60}, {75, 85}, {100, 100}};
constexpr CurvePoint kSub1Curve[] = {{0, 0}, {50, 100}, {100, 70}};
constexpr CurvePoint kSub3Curve[] = {{0, 0}, {50, 100}, {100, 90}};

const MapTile* TileAt(int x, int y) {
    MapTile* map = GetMapTiles();
    if (map == nullptr || !IsOnMap(x, y)) return nullptr;
    return &map[y * kMapSide + x];
}

bool ExploredBy(const MapTile& tile, int player) {
    return player >= 0 && player < 8 && (tile.explored & (1u << player)) != 0;
}

int Class(const MapTile& tile) {
    return TerrainClass(tile.terrain);
}

int SubType(const MapTile& tile) {
    return (tile.terrain >> 3) & 7;
}

bool Flat(const MapTile& tile) {
    return (tile.slope & kTileSlopeMask) == 0;
}

// The colony nodes (villages excepted) of both trees, as packed tiles.
std::vector<uint32_t> ColonyTiles() {
    std::vector<uint32_t> tiles;
    for (AiNode* tree :
         {static_cast<AiNode*>(&OwnAiTree()), static_cast<AiNode*>(&OtherAiTree())}) {
        for (AiNode* n = tree->FirstChild(); n != nullptr; n = n->NextSibling()) {
            Thing* thing = n->GetThing();
            if (!IsColonyNode(n) || thing == nullptr || thing->owner == kOwnerNatives) continue;
            tiles.push_back(n->TilePos());
        }
    }
    return tiles;
}

bool BlockTileFits(int player, int x, int y, int r, const std::vector<uint32_t>& colonies) {
    const MapTile* tile = TileAt(x, y);
    if (tile == nullptr || !ExploredBy(*tile, player) || Class(*tile) < kTerrainLand ||
        !Flat(*tile) || (tile->slope & (kTileOccupied | kTileUnfriendlyNative)) != 0)
        return false;
    const uint32_t here = static_cast<uint32_t>(PackTile(x, y));
    for (uint32_t c : colonies) {
        if (TileDistance(here, c) < 2 * r + 1) return false;
    }
    return true;
}

int ScoreArea(int x, int y, int r, int w, bool sea_only, const uint8_t* bitmap) {
    int rivers = 0, mountains = 0, buildable = 0, total = 0;
    int sub[8] = {};
    bool access = bitmap == nullptr;
    const int x0 = std::max(1, x - r - 1), x1 = std::min(253, x + r + 3);
    const int y0 = std::max(1, y - r - 1), y1 = std::min(253, y + r + 3);
    for (int tx = x0; tx <= x1; ++tx) {
        for (int ty = y0; ty <= y1; ++ty) {
            const MapTile& tile = *TileAt(tx, ty);
            const int cls = Class(tile);
            if (cls == kTerrainFlowing) ++rivers;
            const int dx = tx - (tx < x ? x + 1 : x);
            const int dy = ty - (ty < y ? y + 1 : y);
            const int d = IntSqrt(dx * dx + dy * dy);
            if (d > r) continue;
            if ((tile.slope & kTileOccupied) != 0) return -1;
            const bool water = cls == kTerrainSea ||
                               (!sea_only && (cls == kTerrainLake || cls == kTerrainFlowing));
            if (!access && water && d <= w && TestTileBitmap(tx, ty, bitmap)) access = true;
            if (cls == kTerrainMountains) ++mountains;
            const int st = SubType(tile);
            if (cls >= kTerrainLand && Flat(tile) && st >= 1 && st <= 3) ++buildable;
            ++sub[st];
            ++total;
        }
    }
    if (total == 0) return 0;
    const int h = sub[2] / 2;
    sub[1] += h;
    sub[3] += h;
    int s = std::min(100, 70 + 6 * mountains);
    RunningAverage average;
    s = average(ScoreCurve(sub[1] * 100 / total, SiteCurve::kSub1), s);
    s = average(ScoreCurve(sub[3] * 100 / total, SiteCurve::kSub3), s);
    if (rivers > 0) s = average(100, s);
    s = ScoreCurve(buildable * 100 / total, SiteCurve::kFlat) * s / 100;
    if (w != 0 && !access) return 0;
    return s;
}

int SiteScoreWith(int player, int x, int y, int r, int w, bool sea_only, const uint8_t* bitmap,
                  const std::vector<uint32_t>& colonies) {
    for (int k = 0; k < 4; ++k) {
        if (!BlockTileFits(player, x + (k >> 1), y + (k & 1), r, colonies)) return -2;
    }
    return ScoreArea(x, y, r, w, sea_only, bitmap);
}

}  // namespace

int ScoreCurve(int a, SiteCurve curve) {
    const CurvePoint* points = kFlatCurve;
    int n = 4;
    if (curve == SiteCurve::kSub1) {
        points = kSub1Curve;
        n = 3;
    } else if (curve == SiteCurve::kSub3) {
        points = kSub3Curve;
        n = 3;
    }
    a = std::clamp(a, 0, 100);
    for (int i = 0; i + 1 < n; ++i) {
        const CurvePoint p = points[i];
        const CurvePoint q = points[i + 1];
        if (p.x <= a && a <= q.x) return (a * (q.y - p.y) + q.x * p.y - p.x * q.y) / (q.x - p.x);
    }
    return points[n - 1].y;
}

int SiteScore(int player, int x, int y, int r, int w, bool sea_only, const uint8_t* bitmap) {
    return SiteScoreWith(player, x, y, r, w, sea_only, bitmap, ColonyTiles());
}

int FindBestSite(int player, int32_t near, int minimum, bool sea_only, int32_t* pos) {
    int best = 0;
    int32_t best_pos = 0;
    const int r = BuildingDistanceFor(player, 3);
    const int w = BuildingDistanceFor(player, 2);
    std::vector<uint8_t> bitmap;
    const uint8_t* water = nullptr;
    if (GetPlayerNationType(player) != 5) {
        int32_t sx = 0, sy = 0;
        GetPlayerStartPosition(GetCurrentPlayer(), &sx, &sy);
        bitmap.assign(kTileBitmapBytes, 0);
        MarkKnownWaterFrom(player, PackTile(sx / kTileUnits, sy / kTileUnits), bitmap.data());
        water = bitmap.data();
    }
    const std::vector<uint32_t> colonies = ColonyTiles();
    const uint32_t p = static_cast<uint32_t>(near);
    int32_t best_d = TileDistance(p, 0);
    for (int x = r; x < 256 - r; ++x) {
        for (int y = r; y < 256 - r; ++y) {
            const MapTile* tile = TileAt(x, y);
            if (tile == nullptr || !ExploredBy(*tile, player)) continue;
            const int l = SiteScoreWith(player, x, y, r, w, sea_only, water, colonies);
            const uint32_t here = static_cast<uint32_t>(PackTile(x, y));
            const int32_t d = TileDistance(here, p);
            bool take = false;
            if (minimum > 0) {
                if (l < minimum) continue;
                take = static_cast<int64_t>(best) * (d + 10) / (best_d + 10) < l;
            } else {
                take = l > best || (l == best && d < best_d);
            }
            if (take) {
                best = l;
                best_pos = static_cast<int32_t>(here);
                best_d = d;
            }
        }
    }
    if (pos != nullptr) *pos = best_pos;
    return best;
}

bool FindLargeLandNear(int32_t tile, int32_t* pos) {
    const int cx = PackedTileX(tile), cy = PackedTileY(tile);
    for (int x = std::max(3, cx - 3); x <= std::min(253, cx + 3); ++x) {
        for (int y = std::max(3, cy - 3); y <= std::min(253, cy + 3); ++y) {
            const MapTile* t = TileAt(x, y);
            if (t == nullptr || (t->terrain & 0x04) == 0) continue;
            if (LandRegionSize(x, y, 302, false) > 300) {
                *pos = PackTile(x, y);
                return true;
            }
        }
    }
    return false;
}

bool ReachabilityFromTile::Reaches(int32_t to) const {
    return !IsUnreachableByLand(from_, to);
}

}  // namespace vantor
