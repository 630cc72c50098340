// A small generic singly linked list in two layers: chains of records that
// begin with a Link (the record is its own element), and Lists of ListNodes
// that point at payloads owned by someone else.
#pragma once

#include <cstdint>

namespace vantor {

struct Link {
    Link* next = nullptr;
    Link* Next() const { return next; }
};

struct ListNode : Link {
    explicit ListNode(void* payload_in) : payload(payload_in) {}
    void* payload;
};

// Asked whether the element of the first chain may go before the element of
// the second: non-zero for yes. A compare that answers yes for equal payloads
// gives a stable sort.
using LinkCompare = int (*)(void* first, void* second);

// The record n steps from the start, or null (with an anomaly) when the chain
// is shorter.
Link* LinkNth(Link* chain, int n);
// Hangs other after the last record of chain; returns the chain's start.
Link* LinkAppend(Link* chain, Link* other);
// Unlinks record; returns the chain's new start. A record not in the chain
// leaves it unchanged; the removed record's own next is not changed.
Link* LinkRemove(Link* chain, Link* record);
int LinkCount(const Link* chain);

// Top-down merge sort of the first n (>= 1) nodes of a chain of ListNodes;
// returns the new start. The nodes after the first n follow the sorted part
// in their old order; an n beyond the chain's length counts an anomaly and
// sorts the whole chain.
ListNode* LinkSort(ListNode* chain, int n, LinkCompare compare);
// Merges two sorted chains; on a tie a's node goes first when compare
// answers non-zero, b's otherwise.
ListNode* LinkMerge(ListNode* a, ListNode* b, LinkCompare compare);

class List {
  public:
    List() = default;
    ~List() { Clear(); }
    List(const List&) = delete;
    List& operator=(const List&) = delete;

    // A new node with that payload at the end.
    ListNode* Append(void* payload);
    // Deletes every node (not the payloads).
    void Clear();
    int Count() const;
    // Sorts the nodes by payload and sets last again.
    void Sort(LinkCompare compare);

    ListNode* first = nullptr;
    ListNode* last = nullptr;
};

class ListIter {
  public:
    explicit ListIter(List* list_in) : list(list_in), current(list_in ? list_in->first : nullptr) {}

    // A new node before current, which then becomes current; with current
    // null the node goes at the end.
    ListNode* Insert(void* payload);
    // Unlinks current and deletes its node at once (the payload stays with
    // its owner), sets the removed flag and makes the next node current;
    // nothing when current is null.
    void Remove();
    // Steps to the next node; after a Remove, current already is the next
    // node, so this only clears the removed flag.
    void Next() {
        if (removed) {
            removed = 0;
        } else if (current) {
            current = static_cast<ListNode*>(current->next);
        }
    }

    List* list;
    ListNode* current;
    int32_t removed = 0;
};

}  // namespace vantor
