// The automatic colony manager: what its callers (the computer players'
// colony phase, RunAutocolony) call.
#pragma once

#include <cstdint>
#include <string>

namespace vantor {

class AiNode;
class Colony;

constexpr int kManagerRequestClasses = 7;  // unit classes 0..6
constexpr int kManagerRequestLevels = 5;   // wanted levels per class

// One call of the manager for one colony: at most one action (or one
// bounded series). 1: an action was issued, call again with pass + 1; 0:
// nothing more to do. best_colony_node and colony_node are the owner's
// situation nodes of its most valued colony and of this colony, requests the
// units per class its goals want and request_levels the wanted levels; all
// null when the caller is not a computer player. text may be null.
int Autocolony(std::string* text, Colony* colony, AiNode* best_colony_node, AiNode* colony_node,
               int32_t* requests, int32_t (*request_levels)[kManagerRequestLevels], int pass);
// The most passes one run of the manager takes; a run still asking for more
// is stopped there (counted) and its building tree destroyed.
constexpr int kManagerPassLimit = 100;

// One whole run: Autocolony with pass 1, 2, ... until it answers 0, or
// stopped (counted, its tree destroyed) after kManagerPassLimit passes.
// The number of passes made.
int RunColonyManager(Colony* colony, AiNode* best_colony_node, AiNode* colony_node,
                     int32_t* requests, int32_t (*request_levels)[kManagerRequestLevels]);
// Ends a run that its caller stops early: the building tree is destroyed.
void EndColonyManagerRun();

}  // namespace vantor
