// The computer player's picture of the game: the own tree (its colonies and
// units, each unit under the colony, ship or leader holding it) and the tree
// of the other players' things on tiles it has explored. Nodes hold their
// thing by id and look it up at each use: a thing gone meanwhile leaves its
// node without a thing, never with a dangling pointer.
#pragma once

#include <cstdint>

#include "ai/ai_node.hpp"

namespace vantor {

// Units of class 3, 4, 5 and leaders (class 6): they add to strength sums.
class AiMilitaryNode : public AiUnitNode {
  public:
    AiMilitaryNode(int32_t thing_id, AiNode* parent) : AiUnitNode(thing_id, parent) {}
    const AiNodeClass* TypeId() const override { return &kClass; }
    int32_t Strength() override;
    void AddRings(AiNode* tree, bool own) override;
    static const AiNodeClass kClass;
};

// Colonies and native villages. The centre building and the store are held
// by id too (filled for the own colonies).
class AiColonyNode : public AiNode {
  public:
    AiColonyNode(int32_t thing_id, AiNode* parent) : AiNode(thing_id, parent) {}
    const AiNodeClass* TypeId() const override { return &kClass; }
    int32_t Value() override;
    int32_t Strength() override;
    void AddRings(AiNode* tree, bool own) override;

    // The centre building and the store, looked up now; null (counted)
    // when the id no longer names a thing of the right kind.
    Thing* CentreBuilding() const;
    Thing* Store() const;

    int32_t centreId = -1;
    int32_t storeId = -1;
    static const AiNodeClass kClass;
};

// Tile distance (truncated square root) and the finer distance (80 x).
int32_t AiNodeTileDistance(const AiNode* a, const AiNode* b);
int32_t AiNodeDistance(const AiNode* a, const AiNode* b);
int32_t TileDistance(uint32_t a, uint32_t b);
int32_t IntSqrt(int64_t value);
// The larger of the unit's moves per turn and 4,000.
int32_t AiNodeMovesPerTurn(const AiNode* node);
int32_t SubtreeStrength(AiNode* node);

// keep 0: both trees rebuilt; keep 1: only missing things of the other
// players are added.
void BuildSituationTrees(int player, int keep);
AiNode* AddThingNode(Thing* thing, int32_t id, AiNode* tree);
void MoveNodesToContainers();
void ClearSituationTrees();
void RefreshRings();
int32_t ComputeNetScore(const AiNode* node);
// The base rule of the rings: every top-level military node of tree.
void AddRingsBaseRule(AiNode* node, AiNode* tree, bool own, bool colony_rule);

AiNode* FindAiNodeById(AiNode* subtree, int32_t id);
AiNode* FindAiNodeByThing(AiNode* subtree, const Thing* thing);
using AiNodeTest = bool (*)(AiNode* node, intptr_t argument);
AiNode* FindNearestAiNode(const AiNode* from, AiNode* tree, const AiNodeClass* descriptor,
                          AiNodeTest test, intptr_t argument);
// The nearest to a tile (same rule, from a packed tile).
AiNode* FindNearestAiNodeToTile(uint32_t tile, AiNode* tree, const AiNodeClass* descriptor,
                                AiNodeTest test, intptr_t argument);

// How the AI player stands toward the node's owner (8 own, -1 not met).
int RelationLevelToward(const AiNode* node);

// Moves a unit out of its container onto the map (tile: its new tile, or
// -1 for none). 1 when out (or already out), 0 when refused (counted).
int LeaveContainer(AiNode* unit, int32_t tile);
int UnloadAllChildren(AiNode* node, int32_t tile);
// Every child goes into the node's own container.
void UnloadChildren(AiNode* node);
bool TakeAboard(AiNode* container, AiNode* unit);

// Whether a node stands for a thing of kind 1 (colony or village).
bool IsColonyNode(const AiNode* node);
bool IsUnitNodeOfClass(const AiNode* node, int unit_class);

}  // namespace vantor
