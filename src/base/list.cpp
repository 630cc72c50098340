#include "base/list.hpp"

#include "base/guard.hpp"

namespace vantor {
namespace {

ListNode* NextNode(const ListNode* node) {
    return static_cast<ListNode*>(node->next);
}

// Sorts a chain of exactly n (>= 1) nodes whose last node ends the chain.
ListNode* SortExact(ListNode* chain, int n, LinkCompare compare) {
    if (n == 1) return chain;
    const int h = n / 2;
    ListNode* cut = chain;
    for (int i = 1; i < h; ++i)
        cut = NextNode(cut);
    ListNode* second = NextNode(cut);
    cut->next = nullptr;
    second = SortExact(second, n - h, compare);
    ListNode* first = SortExact(chain, h, compare);
    return LinkMerge(first, second, compare);
}

// The node whose next is node in list, or null when there is none.
ListNode* NodeBefore(const List& list, const ListNode* node) {
    ListNode* before = list.first;
    while (before && before->next != node)
        before = NextNode(before);
    return before;
}

}  // namespace

Link* LinkNth(Link* chain, int n) {
    Link* record = n >= 0 ? chain : nullptr;
    for (int i = 0; i < n && record; ++i)
        record = record->next;
    if (!record) CountAnomaly();
    return record;
}

Link* LinkAppend(Link* chain, Link* other) {
    if (!chain) return other;
    if (!other) return chain;
    Link* last = chain;
    for (;;) {
        // Hanging a record that is already in the chain would close a loop.
        if (last == other) {
            CountAnomaly();
            return chain;
        }
        if (!last->next) break;
        last = last->next;
    }
    last->next = other;
    return chain;
}

Link* LinkRemove(Link* chain, Link* record) {
    if (!chain || !record) return chain;
    if (chain == record) return chain->next;
    for (Link* before = chain; before->next; before = before->next) {
        if (before->next == record) {
            before->next = record->next;
            break;
        }
    }
    return chain;
}

int LinkCount(const Link* chain) {
    int count = 0;
    for (; chain; chain = chain->next)
        ++count;
    return count;
}

// Only the first n nodes take part; the nodes after them (if any) are hung,
// in their old order, after the sorted part, so nothing is lost. An n beyond
// the chain's length is a caller's mistake: it is counted and the whole chain
// is sorted.
ListNode* LinkSort(ListNode* chain, int n, LinkCompare compare) {
    if (!chain || n < 1) return chain;
    ListNode* end = chain;
    int length = 1;
    while (length < n && end->next) {
        end = NextNode(end);
        ++length;
    }
    if (length < n) CountAnomaly();
    ListNode* tail = NextNode(end);
    end->next = nullptr;
    ListNode* sorted = SortExact(chain, length, compare);
    if (tail) {
        ListNode* last = sorted;
        while (last->next)
            last = NextNode(last);
        last->next = tail;
    }
    return sorted;
}

// On a tie the compare decides: a non-zero answer lets a's node go first.
ListNode* LinkMerge(ListNode* a, ListNode* b, LinkCompare compare) {
    if (!a) return b;
    if (!b) return a;
    Link head;
    Link* end = &head;
    while (a && b) {
        if (compare(a->payload, b->payload)) {
            end->next = a;
            a = NextNode(a);
        } else {
            end->next = b;
            b = NextNode(b);
        }
        end = end->next;
    }
    end->next = a ? a : b;
    return static_cast<ListNode*>(head.next);
}

ListNode* List::Append(void* payload) {
    ListNode* node = new ListNode(payload);
    if (last) {
        last->next = node;
    } else {
        first = node;
    }
    last = node;
    return node;
}

void List::Clear() {
    ListNode* node = first;
    while (node) {
        ListNode* next = NextNode(node);
        delete node;
        node = next;
    }
    first = last = nullptr;
}

int List::Count() const {
    return LinkCount(first);
}

void List::Sort(LinkCompare compare) {
    if (!first) return;
    first = LinkSort(first, Count(), compare);
    last = first;
    while (last->next)
        last = NextNode(last);
}

ListNode* ListIter::Insert(void* payload) {
    if (!list) {
        CountAnomaly();
        return nullptr;
    }
    if (!current) {
        current = list->Append(payload);
        return current;
    }
    ListNode* node = new ListNode(payload);
    if (current == list->first) {
        list->first = node;
    } else {
        ListNode* before = NodeBefore(*list, current);
        if (!before) {
            // current is not a node of this list: keep the list whole and
            // put the node at the end.
            CountAnomaly();
            delete node;
            current = list->Append(payload);
            return current;
        }
        before->next = node;
    }
    node->next = current;
    current = node;
    return node;
}

// The unlinked node is deleted at once: it is no longer part of the list and
// nobody holds on to it. The payload stays with its owner.
void ListIter::Remove() {
    if (!current || !list) return;
    ListNode* before = nullptr;
    if (current != list->first) {
        before = NodeBefore(*list, current);
        if (!before) {
            CountAnomaly();
            return;
        }
    }
    ListNode* next = NextNode(current);
    if (before) {
        before->next = next;
    } else {
        list->first = next;
    }
    if (list->last == current) list->last = before;
    delete current;
    current = next;
    removed = 1;
}

}  // namespace vantor
