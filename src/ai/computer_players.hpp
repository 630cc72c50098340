// What the game rules need of the computer players.
#pragma once

#include <cstdint>

#include "rules/players.hpp"  // IsComputerPlayer

namespace vantor {

// Names landmark index from the name template of its type and issues the
// naming command for the current player.
void AINameLandmark(int index);

}  // namespace vantor

namespace vantor {

class ByteWriter;
class ByteReader;

// The computer players' state for a new game.
void ResetAI();
// The diplomacy step at the start of the current player's turn.
void PlanCurrentDiplomacy();
// Runs the colony manager on the colony (its reason text is dropped).
void RunAutocolony(int32_t colony_id);
// Chunk AIAI: the writer writes into the writer (count-only without a
// block) and returns its bytes; the reader consumes at most its chunk and
// returns its bytes, -1 when damaged.
int WriteAIState(ByteWriter& out);
int ReadAIState(ByteReader& in);

}  // namespace vantor
