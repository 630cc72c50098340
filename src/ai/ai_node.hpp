// The node base of the computer players' situation model: one node wraps one
// game object (by its thing id; the thing is looked up when used), sits in a
// tree (first child, parent, next sibling; a new child goes to the front of
// its parent's children), and carries nine distance rings of own and enemy
// strength with a net score computed from them. The colony manager's
// building tree derives from it too.
#pragma once

#include <cstdint>

namespace vantor {

class Thing;
class Goal;  // the computer players' goal framework
class AiNode;

// One node class's descriptor: the descriptor of its base class, or null for
// the base AiNode's.
struct AiNodeClass {
    const AiNodeClass* base;
    const char* name;
};

// Own and enemy strength of one distance ring.
struct AiRing {
    int32_t own = 0;
    int32_t enemy = 0;
};
constexpr int kAiRings = 9;

class AiNode {
  public:
    // Links the node under parent (at the front of its children) when parent
    // is given.
    AiNode(int32_t thing_id, AiNode* parent);
    // The same for a thing at hand: only its id is kept (id, when not -1,
    // names it; -1 takes the thing's own id), and the thing is looked up
    // again whenever it is used.
    AiNode(Thing* thing, int32_t thing_id, AiNode* parent);
    AiNode(const AiNode&) = delete;
    AiNode& operator=(const AiNode&) = delete;
    // Unlinks the node from its parent and deletes its subtree (without
    // recursion: a tree of any depth or width is safe).
    virtual ~AiNode();

    // The slots, in their order.
    virtual const AiNodeClass* TypeId() const;  // 0
    // (1 is the destructor.)
    virtual bool HoldsUnitClass(int unit_class);  // 2: a unit of that class in the subtree
    virtual int32_t Value();                      // 3: the object's level
    virtual int32_t Strength();                   // 4: contribution to strength sums
    virtual int32_t ZeroQuery() { return 0; }     // 5: 0 in every class
    // 6: adds the strength of tree's military nodes into the rings; the
    // base does nothing, military and colony nodes add their rings.
    virtual void AddRings(AiNode* tree, bool own);

    // Whether the node's class is descriptor or derives from it.
    bool IsA(const AiNodeClass* descriptor) const;

    // The thing id, -1 for a root; the thing, looked up now (null when it
    // is gone or for a root).
    int32_t Id() const { return id_; }
    Thing* GetThing() const;
    // The thing's tile packed as y << 16 | x (0 without a thing).
    uint32_t TilePos() const;
    // The unit class 0..6 of a unit's node, -1 otherwise.
    int UnitClass() const;

    AiNode* Parent() const { return parent_; }
    AiNode* FirstChild() const { return first_child_; }
    AiNode* NextSibling() const { return next_sibling_; }
    // Moves the node to the front of new_parent's children (null: unlinked).
    void MoveTo(AiNode* new_parent);
    // Deletes every child (the node stays).
    void DeleteChildren();

    AiRing rings[kAiRings];
    int32_t netScore = 0;

    static const AiNodeClass kClass;

  private:
    void Unlink();

    int32_t id_;
    AiNode* parent_ = nullptr;
    AiNode* first_child_ = nullptr;
    AiNode* next_sibling_ = nullptr;
};

// The root of a tree (id -1, no thing).
class AiRoot : public AiNode {
  public:
    AiRoot() : AiNode(-1, nullptr) {}
    const AiNodeClass* TypeId() const override { return &kClass; }
    static const AiNodeClass kClass;
};

// The two roots: the player's own things, and the other players' things it
// has seen. Filled by BuildSituationTrees for the player whose turn it is.
AiRoot& OwnAiTree();
AiRoot& OtherAiTree();

// A unit of class 0, 1 or 2 (ships, scouts, colonists); the military units
// derive from it.
class AiUnitNode : public AiNode {
  public:
    AiUnitNode(int32_t thing_id, AiNode* parent) : AiNode(thing_id, parent) {}
    const AiNodeClass* TypeId() const override { return &kClass; }
    bool HoldsUnitClass(int unit_class) override;
    int32_t Value() override;

    // No goal controls the unit.
    bool IsFree() const { return goal == nullptr; }

    int32_t replanCount = 0;
    Goal* goal = nullptr;  // the controlling goal, or null

    static const AiNodeClass kClass;
};

}  // namespace vantor
