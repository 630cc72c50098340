/*
 * Models the game's things for the AI as two trees of nodes, one for the player's own colonies and
 * units and one for foreign ones on explored tiles. BuildSituationTrees fills them in two scans of
 * the thing list and nests each node under the node of its container. RefreshRings then sorts the
 * strength around colonies and military nodes into rings by travel time and condenses it into a
 * net score. The finds search the trees by id or distance. The transfers move a thing in the game
 * and its node together, so that the own tree keeps matching the containers.
 */
#include "ai/situation.hpp"

#include <unordered_map>
#include <vector>

#include "ai/ai_context.hpp"
#include "base/guard.hpp"
#include "objects/game_data.hpp"
#include "objects/thing.hpp"
#include "objects/thing_kinds.hpp"
#include "objects/thing_pool.hpp"
#include "objects/tile_map.hpp"
#include "rules/colony_manager_model.hpp"
#include "rules/diplomacy.hpp"
#include "rules/players.hpp"

namespace vantor {

const AiNodeClass AiMilitaryNode::kClass = {&AiUnitNode::kClass, "AiMilitaryNode"};
const AiNodeClass AiColonyNode::kClass = {&AiNode::kClass, "AiColonyNode"};

namespace {

// RelationLevelToward uses the same limit: from 100 on, a village's level rises above 2.
constexpr int kFriendlyAttitude = 100;

NativeVillage* AsVillage(Thing* thing) {
    if (thing == nullptr || thing->kind != kKindColony || thing->owner != kOwnerNatives)
        return nullptr;
    return dynamic_cast<NativeVillage*>(thing);
}

// A root carries the id -1, the same value a thing has as containerId when nothing holds it.
// MoveNodesToContainers relies on this when it compares a parent's id with a containerId.
bool IsRoot(const AiNode* node) {
    return node != nullptr && node->Id() == -1;
}

// Every node of the subtree below node, children before parents.
void CollectPostOrder(AiNode* node, std::vector<AiNode*>* out) {
    for (AiNode* child = node->FirstChild(); child != nullptr; child = child->NextSibling())
        CollectPostOrder(child, out);
    out->push_back(node);
}

}  // namespace

// Rounds down and gives 0 for zero or negative input. It finds the root one binary digit at a
// time, starting from the largest power of four not above the value. For 10: bit 4 leaves 6 with r
// = 4, then bit 1 leaves 1 with r = 3, the result. The result fits 32 bits for values below 2^62,
// far above what the distances here pass in.
int32_t IntSqrt(int64_t value) {
    if (value <= 0) return 0;
    int64_t r = 0;
    int64_t bit = int64_t{1} << 62;
    while (bit > value)
        bit >>= 2;
    while (bit != 0) {
        if (value >= r + bit) {
            value -= r + bit;
            r = (r >> 1) + bit;
        } else {
            r >>= 1;
        }
        bit >>= 2;
    }
    return static_cast<int32_t>(r);
}

// A packed tile holds x in the low 16 bits and y in the high 16. Both are widened to signed 64
// bits before the subtraction, which would otherwise wrap for a smaller minus a larger coordinate.
// The result is in whole tiles, rounded down: offsets (3, 4) give 5, (1, 1) gives 1.
int32_t TileDistance(uint32_t a, uint32_t b) {
    const int64_t dx = static_cast<int64_t>(a & 0xFFFF) - static_cast<int64_t>(b & 0xFFFF);
    const int64_t dy = static_cast<int64_t>(a >> 16) - static_cast<int64_t>(b >> 16);
    return IntSqrt(dx * dx + dy * dy);
}

int32_t AiNodeTileDistance(const AiNode* a, const AiNode* b) {
    return TileDistance(a->TilePos(), b->TilePos());
}

int32_t AiNodeDistance(const AiNode* a, const AiNode* b) {
    const uint32_t p = a->TilePos();
    const uint32_t q = b->TilePos();
    const int64_t dx = static_cast<int64_t>(p & 0xFFFF) - static_cast<int64_t>(q & 0xFFFF);
    const int64_t dy = static_cast<int64_t>(p >> 16) - static_cast<int64_t>(q >> 16);
    // Multiplying by 6400, the square of 80, before the root gives 80 units per tile and keeps
    // part of the fraction: a diagonal step gives 113, not 80.
    return IntSqrt((dx * dx + dy * dy) * 6400);
}

int32_t AiNodeMovesPerTurn(const AiNode* node) {
    Unit* unit = AsUnit(node->GetThing());
    const int32_t moves = unit != nullptr ? unit->GetMovesPerTurn() : 0;
    // The lower bound of 4000 also covers nodes without a unit. It keeps the step in
    // AddRingsBaseRule at 312 or more, so that is never a division by zero.
    return moves > 4000 ? moves : 4000;
}

// Counts the node and all it carries, so a military node with units aboard weighs as much as the
// whole group.
int32_t SubtreeStrength(AiNode* node) {
    int32_t sum = node->Strength();
    for (AiNode* child = node->FirstChild(); child != nullptr; child = child->NextSibling())
        sum += SubtreeStrength(child);
    return sum;
}

bool IsColonyNode(const AiNode* node) {
    return node != nullptr && node->IsA(&AiColonyNode::kClass);
}

bool IsUnitNodeOfClass(const AiNode* node, int unit_class) {
    return node != nullptr && node->IsA(&AiUnitNode::kClass) && node->UnitClass() == unit_class;
}

// --- node classes ---

int32_t AiMilitaryNode::Strength() {
    return UnitClass() == kUnitClassLeader ? 0 : 1;
}

void AiMilitaryNode::AddRings(AiNode* tree, bool own) {
    AddRingsBaseRule(this, tree, own, false);
}

// SecondScan records a centre just for the player's own colonies. A colony without a recorded
// centre is worth 0.
int32_t AiColonyNode::Value() {
    Thing* centre = CentreBuilding();
    return centre != nullptr ? centre->GetLevel() : 0;
}

int32_t AiColonyNode::Strength() {
    Thing* thing = GetThing();
    if (thing == nullptr) return 0;
    if (NativeVillage* village = AsVillage(thing))
        return village->warriors[0] + village->warriors[1];
    return thing->GetLevel() + 5;
}

void AiColonyNode::AddRings(AiNode* tree, bool own) {
    // Assigned, not added: Refresh calls AddRings twice, and adding would count the colony and its
    // garrison double. The assignment loses nothing, because the first call fills only the enemy
    // side and the second sets this value again before it adds own units. The garrison has to be
    // counted here, since AddRingsBaseRule looks only at the tree's top level.
    rings[0].own = SubtreeStrength(this);
    AddRingsBaseRule(this, tree, own, true);
}

Thing* AiColonyNode::CentreBuilding() const {
    if (centreId < 0) return nullptr;
    Building* building = AsBuilding(LookupThing(centreId));
    // A negative id simply means no centre is recorded; an id that no longer leads to a building
    // is counted as an anomaly. Store follows the same rule.
    if (building == nullptr) {
        CountAnomaly();
        return nullptr;
    }
    return building;
}

Thing* AiColonyNode::Store() const {
    if (storeId < 0) return nullptr;
    CommodityStore* store = AsStore(LookupThing(storeId));
    if (store == nullptr) {
        CountAnomaly();
        return nullptr;
    }
    return store;
}

// Adds the strength of each top-level military node of the tree to the ring given by its travel
// time to node. With the least movement a step is 4000 * 10 / 128 = 312 units, so a unit 10 tiles
// (800 units) away gets 800 / 312 + 1 = ring 3. Ring 0 is left to the node itself, except under
// the colony rule.
void AddRingsBaseRule(AiNode* node, AiNode* tree, bool own, bool colony_rule) {
    for (AiNode* m = tree->FirstChild(); m != nullptr; m = m->NextSibling()) {
        if (!m->IsA(&AiMilitaryNode::kClass)) continue;
        const int32_t step = AiNodeMovesPerTurn(m) * 10 / 128;
        const int32_t d = step > 0 ? AiNodeDistance(m, node) / step : 0;
        int32_t ring = m == node ? 0 : d + 1;
        // Enemies near a colony count two rings closer, but not below ring 0: the unit from ring 3
        // lands in ring 1, and in ComputeNetScore its weight rises from 8 to 10.
        if (colony_rule && !own) ring = ring - 2 > 0 ? ring - 2 : 0;
        // Anything farther off than the last ring is left out of the score altogether.
        if (ring < 0 || ring >= kAiRings) continue;
        if (own) {
            node->rings[ring].own += SubtreeStrength(m);
        } else {
            node->rings[ring].enemy += SubtreeStrength(m);
        }
    }
}

// Nearer rings weigh more: 11 for ring 0 and one less for each ring outward. Own strength 5 in
// ring 0 against enemy strength 3 in ring 2 gives 55 - 27 = 28. A negative score means the enemy
// outweighs the own side.
int32_t ComputeNetScore(const AiNode* node) {
    int32_t score = 0;
    for (int i = 0; i < kAiRings; ++i)
        score += (11 - i) * (node->rings[i].own - node->rings[i].enemy);
    return score;
}

namespace {

// The rings are cleared first because AddRings accumulates into them. Enemies go before friends,
// an order AiColonyNode::AddRings depends on.
void Refresh(AiNode* node, AiNode* enemies, AiNode* friends) {
    for (AiRing& ring : node->rings)
        ring = AiRing{};
    node->netScore = 0;
    node->AddRings(enemies, false);
    node->AddRings(friends, true);
    node->netScore = ComputeNetScore(node);
}

}  // namespace

// Works on top-level nodes only. Own colonies and the military nodes of both trees get new rings;
// foreign colonies and plain unit nodes are not touched.
void RefreshRings() {
    AiNode& own = OwnAiTree();
    AiNode& other = OtherAiTree();
    for (AiNode* n = own.FirstChild(); n != nullptr; n = n->NextSibling()) {
        Thing* thing = n->GetThing();
        if (thing != nullptr && thing->kind == kKindColony) Refresh(n, &other, &own);
    }
    for (AiNode* n = own.FirstChild(); n != nullptr; n = n->NextSibling()) {
        if (n->IsA(&AiMilitaryNode::kClass)) Refresh(n, &other, &own);
    }
    // The roles are swapped here: the own tree is the enemy, and everyone in the other tree counts
    // as one side, whoever the owner is.
    for (AiNode* n = other.FirstChild(); n != nullptr; n = n->NextSibling()) {
        if (n->IsA(&AiMilitaryNode::kClass)) Refresh(n, &own, &other);
    }
}

// --- finds ---

AiNode* FindAiNodeById(AiNode* subtree, int32_t id) {
    if (subtree == nullptr) return nullptr;
    // Depth first without recursion, the node before its children, along
    // the links: down to the first child, else on to the next sibling of
    // the nearest node on the way up that has one.
    AiNode* node = subtree;
    for (;;) {
        if (node->Id() == id) return node;
        if (node->FirstChild() != nullptr) {
            node = node->FirstChild();
            continue;
        }
        // The climb ends at subtree, so its own siblings are never searched, even when subtree is
        // not a root.
        while (node != subtree && node->NextSibling() == nullptr)
            node = node->Parent();
        if (node == subtree) return nullptr;
        node = node->NextSibling();
    }
}

AiNode* FindAiNodeByThing(AiNode* subtree, const Thing* thing) {
    if (thing == nullptr) return nullptr;
    return FindAiNodeById(subtree, const_cast<Thing*>(thing)->GetId());
}

// Looks at the direct children of tree only, not at what they carry. A null descriptor or test
// lets every node pass, and the result is null when none does. Distances are whole tiles, so near
// ties are common; the strict comparison then keeps the earlier sibling.
AiNode* FindNearestAiNodeToTile(uint32_t tile, AiNode* tree, const AiNodeClass* descriptor,
                                AiNodeTest test, intptr_t argument) {
    AiNode* best = nullptr;
    int32_t best_distance = 0;
    for (AiNode* n = tree->FirstChild(); n != nullptr; n = n->NextSibling()) {
        if (descriptor != nullptr && !n->IsA(descriptor)) continue;
        if (test != nullptr && !test(n, argument)) continue;
        if (n->GetThing() == nullptr) continue;
        const int32_t d = TileDistance(tile, n->TilePos());
        if (best == nullptr || d < best_distance) {
            best = n;
            best_distance = d;
        }
    }
    return best;
}

AiNode* FindNearestAiNode(const AiNode* from, AiNode* tree, const AiNodeClass* descriptor,
                          AiNodeTest test, intptr_t argument) {
    return FindNearestAiNodeToTile(from->TilePos(), tree, descriptor, test, argument);
}

// Gives 8 for the player's own things and -1 where there is no thing or its owner is not a player
// slot. Villages are judged by their attitude to the player: 99 gives 2, 100 to 119 give 4, and
// 120 or more gives 8.
int RelationLevelToward(const AiNode* node) {
    Thing* thing = node->GetThing();
    if (thing == nullptr) return -1;
    const int player = AICurrentPlayer();
    if (thing->owner == player) return 8;
    if (NativeVillage* village = AsVillage(thing)) {
        if (player < 0 || player >= kVillagePlayers) return 2;
        const int attitude = village->attitude[player];
        return attitude < 100 ? 2 : attitude < 120 ? 4 : 8;
    }
    if (thing->owner >= kPlayerSlots) return -1;
    return GetRelation(player, thing->owner).GetLevel();
}

// --- building the trees ---

AiNode* AddThingNode(Thing* thing, int32_t id, AiNode* tree) {
    if (thing == nullptr) return nullptr;
    AiNode* parent = tree;
    if (thing->containerId != -1) {
        parent = FindAiNodeById(tree, thing->containerId);
        if (parent == nullptr) {
            Thing* container = FindThingById(thing->containerId);
            // A thing that names itself as its container would recurse without end.
            if (container == nullptr || container == thing) {
                CountAnomaly();
                return nullptr;
            }
            parent = AddThingNode(container, thing->containerId, tree);
            if (parent == nullptr) return nullptr;
        }
    }
    if (thing->kind == kKindColony) return new AiColonyNode(id, parent);
    Unit* unit = AsUnit(thing);
    if (unit == nullptr) {
        // Only colonies and units have nodes; a store or building holding a
        // unit is not a container of the model.
        CountAnomaly();
        return nullptr;
    }
    // Only these classes become military nodes, and only military nodes are counted into the rings
    // by AddRingsBaseRule.
    if (unit->unitClass >= 3 && unit->unitClass <= kUnitClassLeader)
        return new AiMilitaryNode(id, parent);
    return new AiUnitNode(id, parent);
}

namespace {

bool IsFriendlyVillage(NativeVillage* village, int player) {
    // For a federated native player the village's flag decides alone and its attitude is not
    // looked at.
    if (IsFederatedNativeAIPlayer()) return (village->villageFlags & kVillageFederated) != 0;
    return player >= 0 && player < kVillagePlayers &&
           village->attitude[player] >= kFriendlyAttitude;
}

// Null means the thing gets no node. That holds for own things when keep is set, as the own tree
// then stays as it is, and for foreign things on tiles the player has not explored.
AiNode* TreeFor(Thing* thing, int player, int keep) {
    if (thing->owner == player) return keep != 0 ? nullptr : &OwnAiTree();
    GameData* game = GetGameData();
    if (game == nullptr) return nullptr;
    const int tx = thing->MapX() / kTileUnits;
    const int ty = thing->MapY() / kTileUnits;
    if (game->IsTileExplored(player, tx, ty) != 0) return &OtherAiTree();
    return nullptr;
}

// The ids of the listed things as Thing::GetId finds them: the id of the
// first entry that holds the thing. A thing whose id is not cached yet
// (every thing of a game just loaded) would search the list on its own;
// the entries are gathered once, at the first such thing, instead.
class ListedIds {
  public:
    int32_t Of(Thing* thing) {
        if (thing->id == kNoThing) CacheFromList(thing);
        return thing->GetId();
    }

  private:
    void CacheFromList(Thing* thing) {
        const ThingListEntry* list = GetThingList();
        if (list == nullptr) return;
        if (!gathered_) {
            for (int i = 0; i < GetThingCount(); ++i) {
                // try_emplace keeps the first index when a thing is listed twice, which matches
                // the first entry that GetId would find.
                if (list[i].id != kThingHole && list[i].thing != nullptr)
                    first_.try_emplace(list[i].thing, i);
            }
            gathered_ = true;
        }
        // Entries changed since are left to GetId's own search.
        const auto it = first_.find(thing);
        if (it == first_.end() || it->second >= GetThingCount()) return;
        const ThingListEntry& entry = list[it->second];
        if (entry.thing == thing && entry.id != kThingHole) thing->id = entry.id;
    }

    bool gathered_ = false;
    std::unordered_map<const Thing*, int> first_;
};

// The lookup by id prevents double nodes: the second scan meets things the first has added, and
// containers may already have been made by AddThingNode.
void AddIfMissing(Thing* thing, int32_t id, int player, int keep) {
    if (thing->kind != kKindColony && thing->kind != kKindUnit) return;
    AiNode* tree = TreeFor(thing, player, keep);
    if (tree == nullptr || FindAiNodeById(tree, id) != nullptr) return;
    AddThingNode(thing, id, tree);
}

void FirstScan(int player, int keep, ListedIds* ids) {
    ForEachListedThing([&](Thing* thing) {
        // A leader's unspent skill points are spent before its strength is read.
        if (thing->owner == player) {
            Unit* unit = AsUnit(thing);
            if (unit != nullptr && unit->unitClass == kUnitClassLeader)
                AutoSpendLeaderPoints(AsLeader(unit));
        }
        // Contained things wait for the second scan, when the nodes of their containers are in
        // place. The leader step stands above this line so that leaders inside a container are
        // reached too.
        if (thing->containerId != -1) return;
        if (NativeVillage* village = AsVillage(thing)) {
            if (IsFriendlyVillage(village, player)) return;
        }
        AddIfMissing(thing, ids->Of(thing), player, keep);
    });
}

// Needs the first scan to be complete, since the list may name a building or store before the
// colony that holds it. It gives colony nodes their centre and store, then adds the colonies and
// units still without a node, above all those inside containers.
void SecondScan(int player, int keep, ListedIds* ids) {
    ForEachListedThing([&](Thing* thing) {
        if (thing->owner == player && thing->kind == kKindBuilding) {
            Building* building = AsBuilding(thing);
            // Building type 0 is the one recorded as the colony's centre. With keep set, the own
            // nodes and their ids are left alone.
            if (building != nullptr && building->buildingType == 0 && keep == 0) {
                auto* node =
                    dynamic_cast<AiColonyNode*>(FindAiNodeById(&OwnAiTree(), thing->containerId));
                if (node == nullptr) {
                    CountAnomaly();
                } else {
                    node->centreId = thing->GetId();
                }
            }
            return;
        }
        if (thing->owner == player && thing->kind == kKindStore) {
            if (keep != 0) return;
            auto* node =
                dynamic_cast<AiColonyNode*>(FindAiNodeById(&OwnAiTree(), thing->containerId));
            if (node != nullptr) node->storeId = thing->GetId();
            return;
        }
        if (NativeVillage* village = AsVillage(thing)) {
            if (player >= 0 && player < kVillagePlayers &&
                village->attitude[player] >= kFriendlyAttitude)
                return;
        }
        // Foreign buildings and stores get this far too; AddIfMissing drops them by their kind.
        AddIfMissing(thing, ids->Of(thing), player, keep);
    });
}

}  // namespace

// With keep at 0 both trees are rebuilt from nothing. Otherwise all existing nodes stay, and only
// foreign things without a node are added.
void BuildSituationTrees(int player, int keep) {
    if (keep == 0) ClearSituationTrees();
    // One id table serves both scans, so the list is gathered at most once per build.
    ListedIds ids;
    FirstScan(player, keep, &ids);
    SecondScan(player, keep, &ids);
}

// Node pointers taken from either tree must not be used after this call.
void ClearSituationTrees() {
    OwnAiTree().DeleteChildren();
    OtherAiTree().DeleteChildren();
}

void MoveNodesToContainers() {
    AiNode& root = OwnAiTree();
    // The nodes are gathered before any is moved, because MoveTo changes the links the walk
    // follows. With children first, a unit that has left its holder is already relinked when the
    // holder's turn comes, so the holder can even move below it.
    std::vector<AiNode*> order;
    for (AiNode* c = root.FirstChild(); c != nullptr; c = c->NextSibling())
        CollectPostOrder(c, &order);
    for (AiNode* node : order) {
        Thing* thing = node->GetThing();
        if (thing == nullptr) continue;
        const int32_t container = thing->containerId;
        if (node->Parent() != nullptr && node->Parent()->Id() == container) continue;
        AiNode* target = container == -1 ? &root : FindAiNodeById(&root, container);
        // A node whose container has no node in the own tree stays where it is.
        if (target == nullptr || target == node) continue;
        // Never under its own subtree.
        bool inside = false;
        // The walk starts at the target and goes up to the root. Meeting the node on the way means
        // the move would cut its subtree off into a loop.
        for (AiNode* up = target; up != nullptr; up = up->Parent()) {
            if (up == node) inside = true;
        }
        if (!inside) node->MoveTo(target);
    }
}

// --- transfers ---

int LeaveContainer(AiNode* unit, int32_t tile) {
    AiNode* parent = unit->Parent();
    Thing* thing = unit->GetThing();
    GameData* game = GetGameData();
    if (thing == nullptr || game == nullptr) {
        CountAnomaly();
        return 0;
    }
    if (parent == nullptr || IsRoot(parent)) {
        // A thing already standing free counts as success without any request, and the tile is
        // then ignored. If the node is at the root but the thing is still held, the transfer below
        // goes ahead.
        if (thing->containerId == -1) return 1;
    }
    const int player = AICurrentPlayer();
    // The request with 1 comes first, and a nonzero answer ends the attempt with the tree
    // unchanged. Only after it does the node move and the request with 2 follow; -1 stands for no
    // container.
    if (game->RequestTransfer(1, nullptr, player, -1, thing->GetId()) != 0) {
        CountAnomaly();
        return 0;
    }
    unit->MoveTo(&OwnAiTree());
    game->RequestTransfer(2, nullptr, player, -1, thing->GetId());
    // A low half of 0xFFFF, which -1 has as well, means no tile was given, and the position is
    // left alone.
    if (tile != -1 && (static_cast<uint32_t>(tile) & 0xFFFF) != 0xFFFF) {
        Thing* moved = unit->GetThing();
        if (moved != nullptr) {
            // The integer parts (16.16) become the tile's corner.
            const uint32_t x = static_cast<uint32_t>(tile) & 0xFFu;
            const uint32_t y = (static_cast<uint32_t>(tile) >> 16) & 0xFFu;
            const auto fraction = [](int32_t v) { return static_cast<uint32_t>(v) & 0xFFFFu; };
            // The low 16 bits, the fraction, are kept and the integer part is replaced. The
            // arithmetic is unsigned, so shifting into the top bit is well defined.
            moved->x = static_cast<int32_t>(fraction(moved->x) | (x * kTileUnits) << 16);
            moved->y = static_cast<int32_t>(fraction(moved->y) | (y * kTileUnits) << 16);
        }
    }
    return 1;
}

// The children are copied first because each LeaveContainer unlinks one from the sibling chain
// being walked. The result counts those that now stand free, so a caller can compare it with the
// number carried.
int UnloadAllChildren(AiNode* node, int32_t tile) {
    std::vector<AiNode*> children;
    for (AiNode* c = node->FirstChild(); c != nullptr; c = c->NextSibling())
        children.push_back(c);
    int left = 0;
    for (AiNode* child : children)
        left += LeaveContainer(child, tile);
    return left;
}

// Hands the children one level up, to whatever holds the holder itself (-1 if nothing does),
// whereas UnloadAllChildren sets them free at the root. No request with 1 is made, so there is no
// refusal to handle.
void UnloadChildren(AiNode* node) {
    GameData* game = GetGameData();
    Thing* holder = node->GetThing();
    AiNode* parent = node->Parent();
    if (game == nullptr || holder == nullptr || parent == nullptr) return;
    std::vector<AiNode*> children;
    for (AiNode* c = node->FirstChild(); c != nullptr; c = c->NextSibling())
        children.push_back(c);
    for (AiNode* child : children) {
        Thing* thing = child->GetThing();
        if (thing == nullptr) continue;
        child->MoveTo(parent);
        game->RequestTransfer(2, nullptr, AICurrentPlayer(), holder->containerId, thing->GetId());
    }
}

// The counterpart of LeaveContainer, with the same two requests around the node's move. On refusal
// it returns false before the tree is touched, and no anomaly is counted.
bool TakeAboard(AiNode* container, AiNode* unit) {
    GameData* game = GetGameData();
    Thing* holder = container->GetThing();
    Thing* thing = unit->GetThing();
    if (game == nullptr || holder == nullptr || thing == nullptr) return false;
    const int player = AICurrentPlayer();
    if (game->RequestTransfer(1, nullptr, player, holder->GetId(), thing->GetId()) != 0)
        return false;
    unit->MoveTo(container);
    game->RequestTransfer(2, nullptr, player, holder->GetId(), thing->GetId());
    return true;
}

}  // namespace vantor
