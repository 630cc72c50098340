/*
 * Exercises both layers of the list code: bare Link chains, and List with ListIter on top of them.
 * Sorting is compared with std::stable_sort, and the order of equal keys is checked for both kinds
 * of compare. Results are read back as the payloads' original positions, while ExpectWhole checks
 * that first, last and the chain still agree. Misuse is detected through the growth of
 * AnomalyCount.
 */
#include "base/list.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

#include "base/guard.hpp"

namespace vantor {
namespace {

// The payload of the list tests. Only key takes part in sorting; index tells items with equal keys
// apart. The items live in the test itself, since a List deletes its nodes but not the payloads.
struct Item {
    int key;
    int index;  // position in the original order
};

// Answers yes on a tie, so LinkMerge takes the node of the earlier half first and equal keys keep
// their order.
int LessOrEqual(void* a, void* b) {
    return static_cast<Item*>(a)->key <= static_cast<Item*>(b)->key;
}
// Answers no on a tie, so at every merge the later half's equal nodes go first, which turns each
// run of equal keys around.
int Less(void* a, void* b) {
    return static_cast<Item*>(a)->key < static_cast<Item*>(b)->key;
}

// Follows next from first and ignores last, so a wrong last goes unnoticed here; ExpectWhole
// covers that.
std::vector<int> Indexes(const List& list) {
    std::vector<int> out;
    for (const ListNode* node = list.first; node; node = static_cast<const ListNode*>(node->next))
        out.push_back(static_cast<Item*>(node->payload)->index);
    return out;
}

// first and last agree with the chain.
void ExpectWhole(const List& list) {
    if (!list.first) {
        EXPECT_EQ(list.last, nullptr);
        return;
    }
    // Must be an ASSERT: it leaves this helper before the next line would read through a null
    // last.
    ASSERT_NE(list.last, nullptr);
    EXPECT_EQ(list.last->next, nullptr);
    EXPECT_EQ(LinkNth(list.first, list.Count() - 1), list.last);
}

TEST(ListTest, SortMatchesStableSortWithTieOrder) {
    // The fixed seed gives the same rounds on every run, so a failing round can be repeated.
    std::mt19937 random(42);
    for (int round = 0; round < 100; ++round) {
        // Between 1 and 60 items share only 8 keys, so most larger rounds contain many ties.
        std::vector<Item> items(1 + random() % 60);
        for (size_t i = 0; i < items.size(); ++i)
            items[i] = {static_cast<int>(random() % 8), static_cast<int>(i)};
        std::vector<Item> stable = items;
        std::stable_sort(stable.begin(), stable.end(),
                         [](const Item& a, const Item& b) { return a.key < b.key; });
        std::vector<int> keep, reversed;
        for (const Item& item : stable)
            keep.push_back(item.index);
        // With a compare that says no on ties, equal keys come out exactly reversed.
        reversed = keep;
        // Turns around each run of equal keys in place. For sorted keys 1, 1, 2 with indexes 4, 7,
        // 2 the expected order becomes 7, 4, 2.
        for (size_t begin = 0; begin < stable.size();) {
            size_t end = begin;
            while (end < stable.size() && stable[end].key == stable[begin].key)
                ++end;
            std::reverse(reversed.begin() + begin, reversed.begin() + end);
            begin = end;
        }
        for (auto [compare, expected] :
             {std::pair{&LessOrEqual, keep}, std::pair{&Less, reversed}}) {
            // A fresh list for each compare, so both sorts start from the original order; sorting
            // relinks nodes and leaves items untouched.
            List list;
            for (Item& item : items)
                list.Append(&item);
            list.Sort(compare);
            EXPECT_EQ(Indexes(list), expected) << "round " << round;
            ExpectWhole(list);
        }
    }
}

TEST(ListTest, SmallSorts) {
    Item items[] = {{3, 0}, {1, 1}, {2, 2}};
    List list;
    list.Append(&items[0]);
    list.Sort(&LessOrEqual);
    EXPECT_EQ(Indexes(list), std::vector<int>{0});
    ExpectWhole(list);
    list.Append(&items[1]);
    list.Append(&items[2]);
    list.Sort(&LessOrEqual);
    EXPECT_EQ(Indexes(list), (std::vector<int>{1, 2, 0}));
    ExpectWhole(list);
    list.Sort(&LessOrEqual);  // sorting sorted nodes changes nothing
    EXPECT_EQ(Indexes(list), (std::vector<int>{1, 2, 0}));

    Item equal[] = {{5, 0}, {5, 1}};
    List pair;
    pair.Append(&equal[0]);
    pair.Append(&equal[1]);
    pair.Sort(&LessOrEqual);
    EXPECT_EQ(Indexes(pair), (std::vector<int>{0, 1}));
    // The list holds 0, 1 at this point; the compare of 5 with 5 says no, so the second node goes
    // first.
    pair.Sort(&Less);
    EXPECT_EQ(Indexes(pair), (std::vector<int>{1, 0}));
    ExpectWhole(pair);
}

TEST(ListTest, LinkSortOfAPrefixKeepsTheTail) {
    Item items[] = {{4, 0}, {2, 1}, {3, 2}, {1, 3}, {0, 4}, {9, 5}};
    List list;
    for (Item& item : items)
        list.Append(&item);
    // Only the first four are sorted; the last two follow in their old order.
    list.first = LinkSort(list.first, 4, &LessOrEqual);
    // The first four keys 4, 2, 3, 1 become 1, 2, 3, 4, which are indexes 3, 1, 2, 0.
    EXPECT_EQ(Indexes(list), (std::vector<int>{3, 1, 2, 0, 4, 5}));
    EXPECT_EQ(list.Count(), 6);
    // LinkSort knows nothing of the List; last stays right only because the final node was outside
    // the sorted part.
    EXPECT_EQ(list.last, LinkNth(list.first, 5));

    // An n beyond the chain is counted and sorts the whole chain.
    const uint32_t before = AnomalyCount;
    list.first = LinkSort(list.first, 100, &LessOrEqual);
    EXPECT_EQ(AnomalyCount, before + 1);
    EXPECT_EQ(Indexes(list), (std::vector<int>{4, 3, 1, 2, 0, 5}));
    // After a direct LinkSort the caller has to set last itself, as List::Sort does.
    list.last = static_cast<ListNode*>(LinkNth(list.first, 5));
}

// A record that is its own chain element: the links run through the Link base, so no nodes are
// allocated and nothing has to be deleted.
struct Record : Link {
    int value = 0;
};

TEST(ListTest, ChainEdgeCases) {
    Record r[3];
    Link* chain = nullptr;
    for (Record& record : r)
        chain = LinkAppend(chain, &record);
    EXPECT_EQ(LinkCount(chain), 3);

    uint32_t before = AnomalyCount;
    EXPECT_EQ(LinkNth(chain, 0), &r[0]);
    EXPECT_EQ(LinkNth(chain, 2), &r[2]);
    EXPECT_EQ(AnomalyCount, before);
    // Index 3 is one step past the last of three records.
    EXPECT_EQ(LinkNth(chain, 3), nullptr);
    EXPECT_EQ(AnomalyCount, before + 1);

    // Hanging a record that is already in the chain would make a loop.
    before = AnomalyCount;
    EXPECT_EQ(LinkAppend(chain, &r[1]), chain);
    EXPECT_EQ(AnomalyCount, before + 1);
    EXPECT_EQ(LinkCount(chain), 3);

    Record stranger;
    EXPECT_EQ(LinkRemove(chain, &stranger), chain);
    EXPECT_EQ(LinkCount(chain), 3);
    // Removing the start gives the second record; the removed one keeps its next.
    Link* rest = LinkRemove(chain, &r[0]);
    EXPECT_EQ(rest, &r[1]);
    EXPECT_EQ(r[0].next, &r[1]);
    EXPECT_EQ(LinkRemove(rest, &r[2]), rest);
    EXPECT_EQ(LinkCount(rest), 1);
    // Removing r[2] left r[1] with a null next, and that null is returned as the new, empty chain.
    EXPECT_EQ(LinkRemove(rest, &r[1]), nullptr);
}

TEST(ListTest, IteratorInsert) {
    Item items[5] = {{0, 0}, {0, 1}, {0, 2}, {0, 3}, {0, 4}};
    List list;
    // Built on an empty list, so current is null and Insert takes the append path, which sets both
    // first and last.
    ListIter into_empty(&list);
    EXPECT_EQ(into_empty.Insert(&items[1]), list.first);
    EXPECT_EQ(list.first, list.last);
    EXPECT_EQ(into_empty.current, list.first);

    ListIter at_first(&list);
    at_first.Insert(&items[0]);  // before the first: becomes the new first
    EXPECT_EQ(Indexes(list), (std::vector<int>{0, 1}));

    ListIter past_end(&list);
    // A null current is the position past the end, where Insert appends instead of looking for a
    // predecessor.
    past_end.current = nullptr;
    ListNode* appended = past_end.Insert(&items[3]);
    EXPECT_EQ(list.last, appended);
    EXPECT_EQ(past_end.current, appended);
    list.Append(&items[4]);  // goes after the inserted node
    EXPECT_EQ(Indexes(list), (std::vector<int>{0, 1, 3, 4}));

    // Inserting before a node in the middle makes Insert walk from first to find the predecessor
    // it must relink.
    ListIter middle(&list);
    middle.current = appended;
    middle.Insert(&items[2]);
    EXPECT_EQ(Indexes(list), (std::vector<int>{0, 1, 2, 3, 4}));
    EXPECT_EQ(static_cast<Item*>(middle.current->payload)->index, 2);
    ExpectWhole(list);
}

TEST(ListTest, IteratorRemove) {
    Item items[3] = {{0, 0}, {0, 1}, {0, 2}};
    List list;
    for (Item& item : items)
        list.Append(&item);

    ListIter iter(&list);
    iter.Next();
    iter.Next();
    iter.Remove();  // the last: its predecessor becomes last
    EXPECT_EQ(iter.current, nullptr);
    EXPECT_EQ(iter.removed, 1);
    EXPECT_EQ(Indexes(list), (std::vector<int>{0, 1}));
    ExpectWhole(list);
    iter.Remove();  // nothing when past the end
    EXPECT_EQ(list.Count(), 2);

    ListIter front(&list);
    front.Remove();  // the first: the next becomes current and first
    EXPECT_EQ(front.current, list.first);
    EXPECT_EQ(Indexes(list), std::vector<int>{1});
    // No Next is needed between the two calls, because Remove has already moved current to the
    // following node.
    front.Remove();  // the only node: the list is empty
    EXPECT_EQ(list.first, nullptr);
    EXPECT_EQ(list.last, nullptr);
    EXPECT_EQ(front.current, nullptr);
    EXPECT_EQ(list.Count(), 0);
}

}  // namespace
}  // namespace vantor
