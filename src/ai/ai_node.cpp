/*
 * Keeps the links of a tree whose nodes name game objects by id, so a node may outlive its thing.
 * Linking goes through MoveTo and Unlink, and a node deletes its whole subtree when destroyed, so
 * a node placed under a parent must come from new. The queries look the thing up at each call and
 * fall back to 0, -1 or null when it is gone.
 */
#include "ai/ai_node.hpp"

#include "objects/thing.hpp"
#include "objects/thing_kinds.hpp"
#include "objects/thing_pool.hpp"
#include "objects/tile_map.hpp"

namespace vantor {

const AiNodeClass AiNode::kClass = {nullptr, "AiNode"};
const AiNodeClass AiRoot::kClass = {&AiNode::kClass, "AiRoot"};
const AiNodeClass AiUnitNode::kClass = {&AiNode::kClass, "AiUnitNode"};

AiNode::AiNode(int32_t thing_id, AiNode* parent) : id_(thing_id) {
    if (parent != nullptr) MoveTo(parent);
}

AiNode::AiNode(Thing* thing, int32_t thing_id, AiNode* parent)
    : AiNode(thing_id == -1 && thing != nullptr ? thing->GetId() : thing_id, parent) {}

AiNode::~AiNode() {
    DeleteChildren();
    Unlink();
}

void AiNode::DeleteChildren() {
    // Each child is taken off before it is deleted, and its own children are
    // moved up into this list first: no destructor ever finds children, so
    // nothing recurses however deep or wide the tree is.
    while (AiNode* child = first_child_) {
        while (AiNode* grandchild = child->first_child_)
            grandchild->MoveTo(this);
        // The grandchildren now stand in front of child, so Unlink walks past them. A node is
        // moved up and passed over this way only once, which keeps the total work linear.
        child->Unlink();
        delete child;
    }
}

void AiNode::Unlink() {
    if (parent_ == nullptr) return;
    // Holding the address of the link, not the node before, lets the first child and later ones be
    // taken out by the same assignment.
    AiNode** link = &parent_->first_child_;
    while (*link != nullptr && *link != this)
        link = &(*link)->next_sibling_;
    if (*link == this) *link = next_sibling_;
    parent_ = nullptr;
    next_sibling_ = nullptr;
}

void AiNode::MoveTo(AiNode* new_parent) {
    Unlink();
    if (new_parent == nullptr) return;
    // Nothing here checks for a cycle: new_parent must not be this node or lie in its subtree.
    parent_ = new_parent;
    next_sibling_ = new_parent->first_child_;
    new_parent->first_child_ = this;
}

const AiNodeClass* AiNode::TypeId() const {
    return &kClass;
}

bool AiNode::HoldsUnitClass(int unit_class) {
    for (AiNode* child = first_child_; child != nullptr; child = child->next_sibling_) {
        if (child->HoldsUnitClass(unit_class)) return true;
    }
    return false;
}

int32_t AiNode::Value() {
    Thing* thing = GetThing();
    return thing != nullptr ? thing->GetLevel() : 0;
}

int32_t AiNode::Strength() {
    return 0;
}

void AiNode::AddRings(AiNode*, bool) {}

bool AiNode::IsA(const AiNodeClass* descriptor) const {
    for (const AiNodeClass* at = TypeId(); at != nullptr; at = at->base) {
        if (at == descriptor) return true;
    }
    return false;
}

Thing* AiNode::GetThing() const {
    return id_ == -1 ? nullptr : LookupThing(id_);
}

uint32_t AiNode::TilePos() const {
    Thing* thing = GetThing();
    if (thing == nullptr) return 0;
    const auto x = static_cast<uint32_t>(thing->MapX() / kTileUnits) & 0xFFFFu;
    const auto y = static_cast<uint32_t>(thing->MapY() / kTileUnits) & 0xFFFFu;
    // Tile x 5, y 3 gives 0x00030005. The result 0 means either no thing or tile 0, 0.
    return y << 16 | x;
}

int AiNode::UnitClass() const {
    Unit* unit = AsUnit(GetThing());
    return unit != nullptr ? unit->unitClass : -1;
}

AiRoot& OwnAiTree() {
    static AiRoot root;
    return root;
}

AiRoot& OtherAiTree() {
    static AiRoot root;
    return root;
}

bool AiUnitNode::HoldsUnitClass(int unit_class) {
    return UnitClass() == unit_class || AiNode::HoldsUnitClass(unit_class);
}

int32_t AiUnitNode::Value() {
    Thing* thing = GetThing();
    return thing != nullptr ? thing->GetLevel() : 0;
}

}  // namespace vantor
