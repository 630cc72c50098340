// What the game objects and the turn rules need of the diplomatic relations
// between players and toward the mother countries.
#pragma once

#include <cstdint>

namespace vantor {

class ByteWriter;
class ByteReader;

// The toll percentage (0..100) the owner charges the player on goods whose
// route crosses the owner's colonies; 0 for owners or players outside 0..6.
int32_t GetTollPercent(int owner, int player);
// For tests until the relations are built.
void SetTollPercent(int owner, int player, int32_t percent);
void ResetTollPercents();

// The relations of a new game, and their end-of-turn step.
void ResetDiplomacy();
void UpdateDiplomacy();
// The level of a's relation toward b; negative when they have not met.
int GetRelationLevel(int a, int b);
// The level of the player's relation toward its mother country.
int GetMotherRelationLevel(int player);
// The player's standing toward its mother country as the score windows and
// the game's end name it: 0 colony (also for players outside 0..6).
int GetColonialStatus(int player);
// Chunks DIPn, DIPL (read only) and MOTH. Each writer writes into the
// writer (count-only without a block) and returns its bytes; each reader
// consumes at most its chunk and returns its bytes, -1 when damaged.
int WriteRelations(ByteWriter& out);
int ReadRelations(ByteReader& in);
int ReadLegacyDiplomacy(ByteReader& in);
int WriteMotherRelations(ByteWriter& out);
int ReadMotherRelations(ByteReader& in);

}  // namespace vantor
