// Unit movement: movement codes and costs, straight-line passability and
// the exploration choices.
#include "objects/movement.hpp"

#include <algorithm>
#include <cstdint>
#include <cstdlib>

#include "base/guard.hpp"
#include "base/int_sqrt.hpp"
#include "base/random.hpp"
#include "objects/game_data.hpp"
#include "objects/landmarks.hpp"
#include "objects/thing.hpp"
#include "objects/thing_kinds.hpp"
#include "objects/tile_map.hpp"
#include "objects/type_tables.hpp"
#include "rules/players.hpp"

namespace vantor {
namespace {

// Capacity of g_notes. PickExploreTargetNearby stops collecting as soon as the count reaches it,
// so a write never passes the end of the array.
constexpr int kMaxExploreNotes = 40;
constexpr int kNoteReach = 8;  // tiles (|dx| + |dy|)
constexpr int kMaxEdgeActions = 200;
constexpr int kPeakScore = 1000;
constexpr int kRandomTries = 20;

// Scores by the number of passable unexplored tiles of the 5 x 5 square.
constexpr int kLandOpenScore[26] = {0, 5, 6, 7, 5, 4, 3, 2, 1, 1, 1, 1, 1,
                                    1, 2, 3, 2, 1, 1, 1, 1, 1, 1, 1, 1, 1};
// Indexed by a count from 0 to 25. A few open tiles score best (8 at four tiles, against 7 at
// three for land units), and a count of 0 adds nothing.
constexpr int kShipOpenScore[26] = {0, 5, 6, 7, 8, 6, 4, 2, 1, 1, 1, 1, 1,
                                    2, 4, 6, 4, 2, 1, 1, 1, 1, 1, 1, 1, 1};
// Scores by the number of impassable unexplored tiles of the 3 x 3 square.
constexpr int kLandBlockedScore[10] = {0, 2, 3, 2, 1, 0, 0, 0, 0, 0};
constexpr int kShipBlockedScore[10] = {0, 6, 6, 7, 8, 8, 7, 5, 5, 0};

// A destination in map units, not tiles, narrowed to 16 bits. Multiply a tile number by kTileUnits
// before comparing it with these fields.
struct ExplorePoint {
    int16_t x = 0;
    int16_t y = 0;
};

// The explore notes: rebuilt by every PickExploreTargetNearby.
ExplorePoint g_notes[kMaxExploreNotes];
// Only the first g_note_count entries of g_notes are valid; older entries beyond it are left in
// place and must not be read.
int g_note_count = 0;
// Distance origin for ScoreExploreTile when the unit has no anchor. It is borrowed, may be null,
// and keeps its value between calls until the next pick or ResetMovementState.
Thing* g_note_colony = nullptr;

// Division truncates toward zero, so a slightly negative position would also give tile 0. Callers
// that can go negative must test the sign first.
int TileOf(int32_t map_units) {
    return map_units / kTileUnits;
}

int32_t TileCentre(int tile) {
    return tile * kTileUnits + 64;
}

// Accepts one step past either end: 0 becomes (0 - 1 + 4) % 4 + 1 = 4, and 5 becomes 8 % 4 + 1 =
// 1.
int WrapDirection(int h) {
    return (h - 1 + 4) % 4 + 1;  // 1..4
}

int CostAt(Thing* unit, int x, int y) {
    return GetUnitTileCost(unit, x, y);
}

// Compares with >= so that a cost above the impassable constant also blocks.
bool Blocked(Thing* unit, int x, int y) {
    return CostAt(unit, x, y) >= kImpassableMoveCost;
}

// Rounds a 256-step heading to the nearest quarter. Adding 32 centres each quarter on its
// direction: 31 gives 63 / 64 + 1 = 1, 32 gives 64 / 64 + 1 = 2, and 224 wraps to 0 and gives 1
// again.
int DirectionFromHeading(int heading) {
    return ((heading + 32) & 255) / 64 + 1;
}

// Result of one WalkEdge. The steps include turns on the spot, not just tiles moved; turned tells
// whether the starting direction had to change, which later breaks ties between the two walks.
struct EdgeWalk {
    int steps = 0;
    int endX = 0;
    int endY = 0;
    bool turned = false;
    bool failed = false;
};

// Turns the direction h until the side tile or the tile behind it is
// blocked (four turns at most: after that every direction was tried).
bool TurnToEdge(Thing* unit, int px, int py, int side, int* h) {
    bool turned = false;
    for (int turns = 0; turns < 4; ++turns) {
        int fx, fy, sx, sy;
        GetDirectionVectors(*h, side, &fx, &fy, &sx, &sy);
        // The tile behind the side tile counts too, because just past a corner the side tile is
        // already open while the obstacle lies diagonally behind. EdgeAction then turns round that
        // corner.
        if (Blocked(unit, px + sx, py + sy) || Blocked(unit, px + sx - fx, py + sy - fy)) break;
        *h = WrapDirection(*h + 1);
        turned = true;
    }
    return turned;
}

// One action of the edge walk from (px, py) with direction h; whether it
// stepped forward.
bool EdgeAction(Thing* unit, int side, int* h, int* px, int* py) {
    int fx, fy, sx, sy;
    GetDirectionVectors(*h, side, &fx, &fy, &sx, &sy);
    // Keeping the obstacle at hand comes first: an open side tile means the edge has turned away,
    // so the walker turns toward it and steps. With h = 1 and side = 1 the side tile is (+1, 0); h
    // becomes 2, whose forward vector is the same (+1, 0), so the tile entered is the one just
    // tested.
    if (!Blocked(unit, *px + sx, *py + sy)) {
        *h = WrapDirection(side == 0 ? *h - 1 : *h + 1);
        GetDirectionVectors(*h, side, &fx, &fy, &sx, &sy);
        *px += fx;
        *py += fy;
        return true;
    }
    // The side is blocked here, so going straight on follows the edge. If the way ahead is blocked
    // as well, the walker only turns away from the obstacle and the next action tries the new
    // direction.
    if (!Blocked(unit, *px + fx, *py + fy)) {
        *px += fx;
        *py += fy;
        return true;
    }
    *h = WrapDirection(side == 0 ? *h + 1 : *h - 1);
    return false;
}

// Tests the 3 x 3 square including the centre. Tiles off the map are skipped, since IsExploredBy
// returns false for them and the map border would otherwise look like unexplored land.
bool AnyUnexploredAround(int owner, int x, int y) {
    for (int dx = -1; dx <= 1; ++dx) {
        for (int dy = -1; dy <= 1; ++dy) {
            if (IsOnMap(x + dx, y + dy) && !IsExploredBy(owner, x + dx, y + dy)) return true;
        }
    }
    return false;
}

// Follows the obstacle on the given side until a step lands beside an unexplored tile. The
// starting tile is not tested, and the unit itself does not move.
EdgeWalk WalkEdge(Unit* unit, int side, int cx, int cy) {
    EdgeWalk walk;
    int h = DirectionFromHeading(unit->heading);
    walk.turned = TurnToEdge(unit, cx, cy, side, &h);
    int px = cx;
    int py = cy;
    for (;;) {
        if (walk.steps >= kMaxEdgeActions) {
            walk.failed = true;
            break;
        }
        ++walk.steps;
        // A turn on the spot returns false and skips the search, so a successful walk ends on a
        // tile it has just stepped onto.
        if (EdgeAction(unit, side, &h, &px, &py) && AnyUnexploredAround(unit->owner, px, py)) break;
    }
    walk.endX = px;
    walk.endY = py;
    return walk;
}

}  // namespace

// The slope byte also carries mark bits. They are returned in place, unshifted, so callers can
// test them directly with flags such as kTileUnfriendlyNative.
int GetTileMarks(int x, int y) {
    GameData* data = GetGameData();
    if (data == nullptr || !IsOnMap(x, y)) return 0;
    const MapTile* tile = data->GetTile(x, y);
    return tile != nullptr ? (tile->slope & ~kTileSlopeMask) : 0;
}

// An invalid player or a tile off the map also gives false, so false alone does not prove an
// unexplored tile. Callers looking for one need their own map check.
bool IsExploredBy(int player, int x, int y) {
    GameData* data = GetGameData();
    if (data == nullptr || !IsOnMap(x, y) || player < 0 || player >= kPlayerSlots) return false;
    return data->IsTileExplored(player, x, y) > 0;
}

// The low three bits of terrain hold the class and the remaining bits the sub type, in steps of 8.
// Only flowing terrain uses dx and dy.
int GetMovementCode(int dx, int dy, int terrain) {
    const int terrain_class = terrain & 7;
    const int sub_type = terrain & 248;
    switch (terrain_class) {
        case kTerrainSea:
            return sub_type == 48 ? kMoveCodeFrozenSea : kMoveCodeSea;
        case kTerrainLake:
            return sub_type == 48 ? kMoveCodeFrozenLake : kMoveCodeLake;
        case kTerrainFlowing: {
            if (sub_type == 48) return kMoveCodeFrozenFlow;
            // Sub types 0, 8, 16 and 24 are the four flow directions and 48 was handled above.
            // Anything else is counted and treated as crossing the flow.
            if (terrain >= 32) {
                CountAnomaly();
                return kMoveCodeAcrossFlow;
            }
            // The flow direction s / 8: 0 east, 1 south, 2 west, 3 north.
            int along = 0;
            switch (sub_type / 8) {
                case 0:
                    along = dx;
                    break;
                case 1:
                    along = dy;
                    break;
                case 2:
                    along = -dx;
                    break;
                default:
                    along = -dy;
                    break;
            }
            // The sign of the step projected on the flow decides. Moving east (dx = 1) on a
            // westward flow (sub type 16) gives along = -1, hence against the flow; a step of (0,
            // 0) always counts as across.
            if (along > 0) return kMoveCodeWithFlow;
            if (along < 0) return kMoveCodeAgainstFlow;
            return kMoveCodeAcrossFlow;
        }
        case kTerrainLand:
        case kTerrainMountains: {
            int code = terrain_class == kTerrainLand ? kMoveCodeLand : kMoveCodeMountains;
            // The ranges select a sub type whatever the class bits are. The offsets require each
            // base code to be followed by its four variants in order: sub type 40 on land gives
            // kMoveCodeLand + 3. Sub types not listed keep the base code.
            if (terrain >= 16 && terrain <= 23)
                code += 1;
            else if (terrain >= 24 && terrain <= 31)
                code += 2;
            else if (terrain >= 40 && terrain <= 47)
                code += 3;
            else if (terrain >= 48 && terrain <= 55)
                code += 4;
            return code;
        }
        default:
            return kNoMovementCode;
    }
}

// Every invalid input, as well as an absent cost table, yields the impassable cost, so callers
// need no separate error path. The table has one row of kMovementCodes entries per movement class.
int GetMovementCost(int movement_class, int dx, int dy, int terrain) {
    if (movement_class < 0 || movement_class >= kMovementClasses) return kImpassableMoveCost;
    const int code = GetMovementCode(dx, dy, terrain);
    if (code < 0 || code >= kMovementCodes) return kImpassableMoveCost;
    const uint8_t* costs = GetMovementCosts();
    if (costs == nullptr) return kImpassableMoveCost;
    return costs[movement_class * kMovementCodes + code];
}

int GetUnitTileCost(Thing* unit, int x, int y) {
    // Tested before anything else, so scans that run over the border never read terrain out there
    // and do not count as anomalies.
    if (x < kUsableMapMin || x > kUsableMapMax || y < kUsableMapMin || y > kUsableMapMax) {
        return kOffUsableMapCost;
    }
    GameData* data = GetGameData();
    if (unit == nullptr || data == nullptr) {
        CountAnomaly();
        return kImpassableMoveCost;
    }
    // Activity 6 is also what PickExploreTargetNearby looks for in other units. For such a unit a
    // marked tile is closed whatever its terrain, and this reaches scoring, edge walks and path
    // tests alike.
    if (unit->GetActivity() == 6 && (GetTileMarks(x, y) & kTileUnfriendlyNative) != 0) {
        return kImpassableMoveCost;
    }
    // The step is passed as (0, 0), so flowing terrain is charged as crossing the flow, whichever
    // way the unit would enter.
    return GetMovementCost(unit->GetMovementClass(), 0, 0, data->GetTileTerrain(x, y));
}

// Tests the line to the destination already stored in the unit, so callers must call
// SetDestination first.
bool IsStraightPathPassable(Thing* thing) {
    Unit* unit = AsUnit(thing);
    if (unit == nullptr) return false;
    const int64_t dx = TileOf(unit->destX) - TileOf(unit->MapX());
    const int64_t dy = TileOf(unit->destY) - TileOf(unit->MapY());
    // One sample per tile of length: offsets of 3 and 4 tiles give n = 5. For a destination in the
    // unit's own tile n is 0, so the loop, and with it the division by n, is skipped and the
    // result is true. The starting tile is never sampled.
    const int64_t n = IntSqrt(dx * dx + dy * dy);
    for (int64_t i = 1; i <= n; ++i) {
        const int64_t px = unit->MapX() + dx * kTileUnits * i / n;
        const int64_t py = unit->MapY() + dy * kTileUnits * i / n;
        // Must come before the division, which would turn a small negative position into tile 0.
        if (px < 0 || py < 0) return false;
        if (CostAt(unit, static_cast<int>(px / kTileUnits), static_cast<int>(py / kTileUnits)) >=
            kImpassableMoveCost) {
            return false;
        }
    }
    return true;
}

// Codes 1 to 4 are north, east, south and west, with y growing southward. A bad code writes zero
// vectors and returns -1. Any output pointer may be null.
int GetDirectionVectors(int code, int side, int* forward_x, int* forward_y, int* side_x,
                        int* side_y) {
    static constexpr int kForward[4][2] = {{0, -1}, {1, 0}, {0, 1}, {-1, 0}};
    int fx = 0;
    int fy = 0;
    int sx = 0;
    int sy = 0;
    int result = 0;
    if (code < 1 || code > 4) {
        CountAnomaly();
        result = -1;
    } else {
        fx = kForward[code - 1][0];
        fy = kForward[code - 1][1];
        // Turned left (side 0): (x, y) -> (y, -x); turned right: (-y, x).
        sx = side == 0 ? fy : -fy;
        sy = side == 0 ? -fx : fx;
    }
    if (forward_x != nullptr) *forward_x = fx;
    if (forward_y != nullptr) *forward_y = fy;
    if (side_x != nullptr) *side_x = sx;
    if (side_y != nullptr) *side_y = sy;
    return result;
}

// Depends on the notes and colony prepared by PickExploreTargetNearby. That caller accepts only
// scores above 0, so both 0 and -20 reject the tile.
int ScoreExploreTile(Thing* thing, int x, int y) {
    Unit* unit = AsUnit(thing);
    GameData* data = GetGameData();
    if (unit == nullptr || data == nullptr) return 0;
    if (CostAt(unit, x, y) >= kImpassableMoveCost) return 0;
    int distance = 1;
    // An anchorX of 0 means no anchor. Anchor coordinates are in tiles, while the colony position
    // has to be converted. With neither, the distance stays 1.
    if (unit->anchorX != 0) {
        distance = std::abs(unit->anchorX - x) + std::abs(unit->anchorY - y);
    } else if (g_note_colony != nullptr) {
        distance = std::abs(TileOf(g_note_colony->MapX()) - x) +
                   std::abs(TileOf(g_note_colony->MapY()) - y);
    }
    const int owner = unit->owner;
    int open = 0;
    int blocked = 0;
    for (int dx = -2; dx <= 2; ++dx) {
        for (int dy = -2; dy <= 2; ++dy) {
            const int tx = x + dx;
            const int ty = y + dy;
            if (!IsOnMap(tx, ty) || IsExploredBy(owner, tx, ty)) continue;
            const int cost = CostAt(unit, tx, ty);
            if (cost < kImpassableMoveCost) ++open;
            // Equality is deliberate in its effect: a cost above the impassable constant counts
            // neither as open nor as blocked.
            if (std::abs(dx) <= 1 && std::abs(dy) <= 1 && cost == kImpassableMoveCost) ++blocked;
        }
    }
    int penalty = 0;
    for (int i = 0; i < g_note_count; ++i) {
        const int q =
            (std::abs(g_notes[i].x - x * kTileUnits) + std::abs(g_notes[i].y - y * kTileUnits)) /
            kTileUnits;
        // A tile less than 2 tiles from another unit's destination is rejected outright. At 2 to 4
        // tiles the penalty is -5, once however many notes are that near; the loop continues
        // because a later note may still reject the tile.
        if (q < 2) return -20;
        if (q < 5) penalty = -5;
    }
    // An explored tile stays a candidate only if an unexplored obstacle touches it.
    if (blocked == 0 && IsExploredBy(owner, x, y)) return 0;
    if (unit->unitClass == kUnitClassShip) {
        return kShipOpenScore[open] + 1000 + kShipBlockedScore[blocked] + penalty;
    }
    int score = 0;
    const int terrain_class = TerrainClass(data->GetTileTerrain(x, y));
    if (terrain_class == kTerrainFlowing) score = 500;
    if (terrain_class == kTerrainMountains) score = -50;
    // The base of 1000 keeps ordinary deductions from making a usable tile look rejected. A plain
    // land tile with 3 open and 2 blocked tiles at distance 6 scores 1000 + 7 + 3 - 6 = 1004;
    // flowing terrain would make it 1504. Ships, handled above, ignore distance.
    return score + 1000 + kLandOpenScore[open] + kLandBlockedScore[blocked] + penalty - distance;
}

// Returns 1 with a new destination set, or 0 with the old one untouched.
int PickExploreTargetNearby(Thing* thing) {
    Unit* unit = AsUnit(thing);
    GameData* data = GetGameData();
    if (unit == nullptr || data == nullptr) return 0;
    const int a = TileOf(unit->MapX());
    const int b = TileOf(unit->MapY());
    const int32_t own_id = unit->GetId();
    g_note_count = 0;
    const ThingListEntry* list = GetThingList();
    for (int i = 0; i < GetThingCount(); ++i) {
        // The unit's own previous destination must not become a note, or it would push the unit
        // away from its own goal.
        if (list[i].id == kThingHole || list[i].id == own_id) continue;
        Unit* other = AsUnit(list[i].thing);
        if (other == nullptr || other->owner != unit->owner) continue;
        if (other->GetActivity() != 6) continue;
        if (std::abs(TileOf(other->destX) - a) + std::abs(TileOf(other->destY) - b) > kNoteReach) {
            continue;
        }
        g_notes[g_note_count].x = other->destX;
        g_notes[g_note_count].y = other->destY;
        if (++g_note_count >= kMaxExploreNotes) {
            CountAnomaly();  // the list is full
            break;
        }
    }
    // Has to be set before the first ScoreExploreTile call below, which may measure distance from
    // it.
    g_note_colony = unit->FindNearestColony();
    int best = 0;
    int best_x = 0;
    int best_y = 0;
    const bool on_mountains = TerrainClass(data->GetTileTerrain(a, b)) == kTerrainMountains;
    for (int r = 2; r <= 7; ++r) {
        for (int dx = -r; dx <= r; ++dx) {
            for (int dy = -r; dy <= r; ++dy) {
                // Keeps only the border of the square, so each ring visits new tiles: 16 of them
                // for r = 2.
                if (std::abs(dx) != r && std::abs(dy) != r) continue;
                const int score = ScoreExploreTile(unit, a + dx, b + dy);
                // On equal scores the first tile in scan order stays, the one with the lowest dx
                // and then the lowest dy.
                if (score > best) {
                    best = score;
                    best_x = a + dx;
                    best_y = b + dy;
                }
            }
        }
        if (on_mountains) {
            // The peak comes packed, x in the low 16 bits and y in the high 16. It does not change
            // with r, but the accepted reach does: a peak 12 tiles away fails at r = 2 (limit 10)
            // and passes at r = 3 (limit 15), provided no nearer ring ended the search.
            const int32_t peak = FindLocalPeak(a, b);
            const int px = peak & 0xFFFF;
            const int py = (peak >> 16) & 0xFFFF;
            if (IsOnMap(px, py) && !IsExploredBy(unit->owner, px, py) &&
                std::abs(px - a) <= 5 * r && std::abs(py - b) <= 5 * r && best < kPeakScore) {
                best = kPeakScore;
                best_x = px;
                best_y = py;
            }
        }
        // The first ring with a positive score ends the search, even if a wider ring holds a
        // better tile.
        if (best > 0) {
            unit->SetDestination(TileCentre(best_x), TileCentre(best_y));
            return 1;
        }
    }
    return 0;
}

// Away from obstacles it heads for an explored tile touching an unexplored obstacle. Beside one it
// walks the edge both ways and aims at the nearer end.
int PickExploreTargetAlongEdge(Thing* thing) {
    Unit* unit = AsUnit(thing);
    if (unit == nullptr) return 0;
    const int cx = TileOf(unit->MapX());
    const int cy = TileOf(unit->MapY());
    const int owner = unit->owner;
    bool beside_obstacle = false;
    for (int dx = -1; dx <= 1 && !beside_obstacle; ++dx) {
        for (int dy = -1; dy <= 1; ++dy) {
            if (Blocked(unit, cx + dx, cy + dy)) {
                beside_obstacle = true;
                break;
            }
        }
    }
    if (!beside_obstacle) {
        for (int dx = -5; dx <= 5; ++dx) {
            for (int dy = -5; dy <= 5; ++dy) {
                const int tx = cx + dx;
                const int ty = cy + dy;
                // Leaves 2 to 254, so the neighbours read below stay within 1 to 255.
                if (tx <= 1 || ty <= 1 || tx >= 255 || ty >= 255) continue;
                if (!IsExploredBy(owner, tx, ty)) continue;
                for (int nx = -1; nx <= 1; ++nx) {
                    for (int ny = -1; ny <= 1; ++ny) {
                        if (Blocked(unit, tx + nx, ty + ny) &&
                            !IsExploredBy(owner, tx + nx, ty + ny)) {
                            unit->SetDestination(TileCentre(tx), TileCentre(ty));
                            return 1;
                        }
                    }
                }
            }
        }
        return 0;
    }
    const EdgeWalk right = WalkEdge(unit, 1, cx, cy);
    const EdgeWalk left = WalkEdge(unit, 0, cx, cy);
    if (left.failed) return 0;
    int side = 0;
    int sx = 0;
    int sy = 0;
    // The shorter walk supplies the target, but side is set to the opposite hand. Holding the same
    // obstacle on the other side traces the edge backwards, from the target toward the unit.
    if (left.steps < right.steps) {
        side = 1;
        sx = left.endX;
        sy = left.endY;
    } else if (left.steps > right.steps) {
        side = 0;
        sx = right.endX;
        // Reached after unequal step counts are settled. On a tie, a walk that started without
        // turning wins, the left one first.
        sy = right.endY;
    } else if (!left.turned) {
        side = 1;
        sx = left.endX;
        sy = left.endY;
    } else if (!right.turned) {
        side = 0;
        sx = right.endX;
        sy = right.endY;
    } else {
        CountAnomaly();
        return 0;
    }
    int h = DirectionFromHeading(unit->heading);
    TurnToEdge(unit, sx, sy, side, &h);
    int px = sx;
    int py = sy;
    // Backs up along the edge until the unit can go straight to the point. If no point qualifies
    // within the limit, the last one tried remains the destination and the result is still 1.
    for (int action = 0; action < kMaxEdgeActions; ++action) {
        unit->SetDestination(TileCentre(px), TileCentre(py));
        if (IsStraightPathPassable(unit)) return 1;
        EdgeAction(unit, side, &h, &px, &py);
    }
    return 1;
}

int PickExploreTargetInRings(Thing* thing) {
    Unit* unit = AsUnit(thing);
    if (unit == nullptr) return 0;
    const int cx = TileOf(unit->MapX());
    const int cy = TileOf(unit->MapY());
    for (int r = 1; r <= 20; ++r) {
        for (int dx = -r; dx <= r; ++dx) {
            for (int dy = -r; dy <= r; ++dy) {
                if (std::abs(dx) != r && std::abs(dy) != r) continue;
                const int tx = cx + dx;
                const int ty = cy + dy;
                if (!IsOnMap(tx, ty) || IsExploredBy(unit->owner, tx, ty)) continue;
                if (CostAt(unit, tx, ty) >= kImpassableMoveCost) continue;
                // Stored before the test because IsStraightPathPassable reads the destination from
                // the unit.
                unit->SetDestination(TileCentre(tx), TileCentre(ty));
                if (IsStraightPathPassable(unit)) return 1;
            }
        }
    }
    // The failed trials overwrote the destination, so it is set to the unit's own position.
    unit->SetDestination(unit->MapX(), unit->MapY());
    return 0;
}

int PickRandomExploreTarget(int owner, int* tile_x, int* tile_y) {
    // Every call is counted, successful ones included.
    CountAnomaly();
    if (tile_x != nullptr) *tile_x = 0;
    if (tile_y != nullptr) *tile_y = 0;
    GameData* data = GetGameData();
    if (data == nullptr || owner < 0 || owner >= kPlayerSlots) return 0;
    int best_distance = -1;
    int best_x = 0;
    int best_y = 0;
    for (int attempt = 0; attempt < kRandomTries; ++attempt) {
        // Gives 5 to 249. Each attempt draws x and then y from the shared game generator, and no
        // attempt ends the loop early, so changing the number or order of draws changes later
        // random results.
        const int x = static_cast<int>(NextRandom(GetGameRandom()) % 245) + 5;
        const int y = static_cast<int>(NextRandom(GetGameRandom()) % 245) + 5;
        // State of the eight rays: 0 still running, 1 stopped at explored terrain other than sea,
        // 2 gone off the map.
        int mark[8] = {};
        int first_hit = -1;
        bool reached_edge = false;
        for (int r = 1; r <= kMapSide; ++r) {
            bool any_open = false;
            int ray = 0;
            for (int a = -1; a <= 1; ++a) {
                for (int b = -1; b <= 1; ++b) {
                    if (a == 0 && b == 0) continue;
                    // Advances before the stopped-ray check so that each direction keeps the same
                    // index at every r.
                    const int index = ray++;
                    if (mark[index] != 0) continue;
                    const int tx = x + a * r;
                    const int ty = y + b * r;
                    if (!IsOnMap(tx, ty)) {
                        mark[index] = 2;
                        reached_edge = true;
                        if (first_hit < 0) first_hit = r;
                        continue;
                    }
                    if (IsExploredBy(owner, tx, ty)) {
                        // Records the smallest r at which any ray met an explored tile or left the
                        // map. Explored sea sets it too, but the ray goes on.
                        if (first_hit < 0) first_hit = r;
                        if (TerrainClass(data->GetTileTerrain(tx, ty)) != kTerrainSea) {
                            mark[index] = 1;
                            continue;
                        }
                    }
                    any_open = true;
                }
            }
            if (!any_open) break;
        }
        // A point qualifies only if some ray reached the map border; among those the largest
        // first_hit wins, so 7 beats 5, and ties keep the earlier point.
        if (reached_edge && first_hit > best_distance) {
            best_distance = first_hit;
            best_x = x;
            best_y = y;
        }
    }
    // Also covers the case where no point qualified, since best_distance is then still -1. The
    // outputs stay 0.
    if (best_distance < 5) return 0;
    if (tile_x != nullptr) *tile_x = best_x;
    if (tile_y != nullptr) *tile_y = best_y;
    return 1;
}

// Drops the borrowed colony pointer so it cannot outlast the object it refers to. Zeroing the
// count is enough to discard the notes.
void ResetMovementState() {
    g_note_count = 0;
    g_note_colony = nullptr;
}

}  // namespace vantor
