// The diplomacy step every player runs at the start of its turn: a computer
// player (or a human who set the mother-country flag) pays the mother
// country's demands, the proposals other players made become messages and
// changes of the relation's drift weight, and an own proposal whose answer
// asks for it is sent again. It acts only through game commands 25 and 19
// and message posts. PlanCurrentDiplomacy (ai/computer_players.hpp) runs it
// for the current player.
#pragma once

#include <cstdint>

namespace vantor {

class Unit;

void PlanDiplomacy(int player);

// The first ship (a unit of class 0) of the player in thing-list order whose
// id is not the excluded one (-1: none excluded), or null.
Unit* FindPlayerShip(int player, int32_t excluded_id);

}  // namespace vantor
