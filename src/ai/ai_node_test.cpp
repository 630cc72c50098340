/*
 * Checks the links, class descriptors and deletion of the node tree, with no game objects behind
 * the ids. Nodes are made with new and left to the tree; each root is a local that deletes
 * whatever is still linked when the test ends.
 */
#include "ai/ai_node.hpp"

#include <gtest/gtest.h>

#include <vector>

namespace vantor {
namespace {

TEST(AiNodeTest, ChildrenGoToTheFrontAndDescriptorsFollowTheirBase) {
    AiRoot root;
    auto* a = new AiNode(1, &root);
    auto* b = new AiUnitNode(2, &root);
    std::vector<int32_t> ids;
    for (AiNode* n = root.FirstChild(); n != nullptr; n = n->NextSibling())
        ids.push_back(n->Id());
    EXPECT_EQ(ids, (std::vector<int32_t>{2, 1}));
    EXPECT_TRUE(b->IsA(&AiNode::kClass));
    EXPECT_TRUE(b->IsA(&AiUnitNode::kClass));
    EXPECT_FALSE(a->IsA(&AiUnitNode::kClass));
    EXPECT_FALSE(b->IsA(&AiRoot::kClass));
    EXPECT_TRUE(b->IsFree());
    EXPECT_EQ(root.Id(), -1);
    EXPECT_EQ(root.GetThing(), nullptr);
    // A thing id that names nothing has no thing and no class.
    EXPECT_EQ(a->GetThing(), nullptr);
    EXPECT_EQ(a->UnitClass(), -1);
    a->MoveTo(b);
    EXPECT_EQ(a->Parent(), b);
    EXPECT_EQ(root.FirstChild(), b);
    EXPECT_EQ(b->NextSibling(), nullptr);
    delete b;  // takes a with it
    EXPECT_EQ(root.FirstChild(), nullptr);
}

TEST(AiNodeTest, DeletingAWideOrDeepTreeDoesNotRecurse) {
    AiRoot root;
    auto* wide = new AiNode(1, &root);
    for (int i = 0; i < 100000; ++i)
        new AiNode(i + 10, wide);
    AiNode* deep = new AiNode(2, &root);
    // Each new node becomes the parent of the next, giving a chain 100000 levels deep, enough to
    // exhaust a usual stack if deletion took one call per level.
    for (int i = 0; i < 100000; ++i)
        deep = new AiNode(i + 200000, deep);
    root.DeleteChildren();
    EXPECT_EQ(root.FirstChild(), nullptr);
}

TEST(AiNodeTest, DeletingOneOfManySiblingsTakesOnlyItsOwnSubtree) {
    constexpr int kSiblings = 100000;
    AiRoot root;
    AiNode* middle = nullptr;
    for (int i = 0; i < kSiblings; ++i) {
        auto* node = new AiNode(i + 1, &root);
        if (i == kSiblings / 2) middle = node;
    }
    // The middle node holds a deep chain of its own.
    AiNode* chain = middle;
    for (int i = 0; i < kSiblings; ++i)
        chain = new AiNode(nullptr, kSiblings + i + 1, chain);
    delete middle;
    int left = 0;
    // New nodes go to the front, so ids must fall from 100000 to 1 along the list; starting one
    // above the highest lets the first node pass the same test.
    int32_t previous = kSiblings + 1;
    bool in_order = true;
    for (AiNode* n = root.FirstChild(); n != nullptr; n = n->NextSibling()) {
        ++left;
        in_order = in_order && n->Id() < previous && n->Parent() == &root;
        previous = n->Id();
    }
    // Only the middle node, id 50001, is missing; its chain hung below it and never counted among
    // the root's children.
    EXPECT_EQ(left, kSiblings - 1);
    EXPECT_TRUE(in_order);
    // Deleting the first of the rest leaves its followers too.
    delete root.FirstChild();
    // Id 100000 stood in front and was just deleted, so 99999 follows.
    EXPECT_EQ(root.FirstChild()->Id(), kSiblings - 1);
    root.DeleteChildren();
    EXPECT_EQ(root.FirstChild(), nullptr);
}

}  // namespace
}  // namespace vantor
