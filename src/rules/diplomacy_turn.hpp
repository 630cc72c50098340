// The diplomacy step of the end of every turn: players who have not met may
// meet, pending proposals are resolved, relations drift toward the level
// their nations' positions suggest, spy missions run, each relation adds
// to the players' diplomacy score, and the mother countries judge their
// colonies, raise demands for gold and change their level. The six nations'
// positions drift and the newspaper reports when two of them come close or
// fall apart. Independence and Commonwealth happen here too.
//
// Everything reads only game state and draws only from the game's
// generator, in a fixed order, so every machine computes the same.
#pragma once

#include <cstdint>

namespace vantor {

class DiplomaticRelation;
class MotherCountryRelation;

// The whole step, once per processed turn.
void UpdateDiplomacy();
// Its last part: demands, opinions, levels, the nations' drift and news.
void UpdateMotherCountries();

// One drift step of the pair: true when it moved their level.
bool DriftRelationPair(int a, int b, bool set_weight);
// First contact of a and b, found by the discoverer at the colony.
void MakeContact(int a, int b, int discoverer, int32_t colony_id);
void ScoreRelationEffect(int a, int b, const DiplomaticRelation& relation);
void ScoreLevelChange(int player, int old_level, int new_level);

// The mother country's record of the player p against another player o:
// 1 when p's treaty level toward o strays from the default (the opinion
// falls), else 0.
int PenalizeTreaty(MotherCountryRelation& mother, int p, int o);
void AdjustMotherLevel(MotherCountryRelation& mother);
void SetOpinionFromLevel(MotherCountryRelation& mother);
void SetIndependent(MotherCountryRelation& mother);
void SetCommonwealth(MotherCountryRelation& mother);

void RaiseMotherDemand(int player, int rate);
void DeclareIndependence(int player);
void GrantCommonwealth(int player);
// Support after a battle against the mother country's forces; above 100
// (above 60 for a Commonwealth) the player declares independence. The
// support saturates at 0 and 65,535.
void AddIndependenceSupport(int player, int32_t amount);

// Per-turn score of a level 0..8, and the penalty of a fall of k levels.
int32_t RelationScore(int level);
int32_t LevelFallPenalty(int levels);

}  // namespace vantor
