// Unit movement: the movement code of a tile entered in a direction, the
// movement cost of a tile for a movement class or a unit, the straight-line
// passability test and the helpers of the exploration choices. The move
// step, move orders and exploration choices themselves are Unit operations
// (objects/unit.cpp).
#pragma once

#include <cstdint>

namespace vantor {

class Thing;

// Movement codes: the columns of the movement-cost table.
constexpr int kMoveCodeSea = 0;
constexpr int kMoveCodeLake = 1;
constexpr int kMoveCodeAgainstFlow = 2;
constexpr int kMoveCodeWithFlow = 3;
constexpr int kMoveCodeAcrossFlow = 4;
constexpr int kMoveCodeFrozenSea = 5;
constexpr int kMoveCodeFrozenLake = 6;
constexpr int kMoveCodeFrozenFlow = 7;
constexpr int kMoveCodeLand = 8;        // 8..12 by land sub-type
constexpr int kMoveCodeMountains = 13;  // 13..17 by mountain sub-type
constexpr int kNoMovementCode = -1;

// Movement costs of 200 or more are impassable; 201 marks a tile outside
// the usable map (tiles 4..252 on both axes).
constexpr int kImpassableMoveCost = 200;
constexpr int kOffUsableMapCost = 201;
constexpr int kUsableMapMin = 4;
constexpr int kUsableMapMax = 252;

// The movement code of entering a tile of terrain byte t by the step
// (dx, dy) (any scale; only the signs count): 0..17, or -1 for terrain
// classes 0, 5 and 7 (no column: impassable).
int GetMovementCode(int dx, int dy, int terrain);

// The movement-cost table entry of a movement class for a step (dx, dy)
// into a tile of terrain byte t. A terrain without movement code and a
// class outside the table are impassable (kImpassableMoveCost), never read as
// an index.
int GetMovementCost(int movement_class, int dx, int dy, int terrain);

// The movement cost of tile (x, y) for a unit: 201 outside tiles 4..252 on
// either axis; 200 for an exploring unit (activity 6) on unfriendly native
// land; otherwise its class's cost of the tile entered with no direction.
int GetUnitTileCost(Thing* unit, int x, int y);

// The mark bits (unfriendly native land, built on, landmark area) of tile
// (x, y); 0 off the map.
int GetTileMarks(int x, int y);
// Whether the player 0..6 has explored tile (x, y); false off the map.
bool IsExploredBy(int player, int x, int y);

// Whether every tile on the straight line from the unit to its
// destination costs below 200 for it (true at the destination itself).
bool IsStraightPathPassable(Thing* unit);

// Direction code 1 north, 2 east, 3 south, 4 west: the forward vector and
// the side vector (forward turned left for side 0, right for side 1).
// 0; any other code counts an anomaly, leaves (0, 0) and answers -1.
int GetDirectionVectors(int code, int side, int* forward_x, int* forward_y, int* side_x,
                        int* side_y);

// The score of tile (x, y) as the next destination of an exploring unit
// (with the notes of the last PickExploreTargetNearby).
int ScoreExploreTile(Thing* unit, int x, int y);

// The three exploration methods; each sets the unit's destination (or
// leaves it) and answers whether it chose one (1) or not (0).
int PickExploreTargetNearby(Thing* unit);
int PickExploreTargetAlongEdge(Thing* unit);
int PickExploreTargetInRings(Thing* unit);

// A far tile for a ship of the owner to explore: 1 and (x, y), or 0 and
// (0, 0) when no tile qualifies. Draws from the game's generator.
int PickRandomExploreTarget(int owner, int* tile_x, int* tile_y);

// Clears the explore notes (tests, new game).
void ResetMovementState();

}  // namespace vantor
