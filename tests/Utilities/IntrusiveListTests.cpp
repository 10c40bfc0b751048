/*
 * Exercises a doubly linked ring whose nodes sit inside the items they link, with the list's head
 * as one node of the ring. The tests change a list by pushing, moving, removing, swapping and
 * appending, then compare the order of the values with the expected one. A second helper follows
 * the links once round to show that the ring still closes after a change. The last test changes
 * the list from inside a walk over it.
 */
#include "Runtime/Utilities/IntrusiveList.h"

#include <gtest/gtest.h>
#include <vector>

namespace
{
    struct Item
    {
        int value;
        // The node keeps a pointer to its item, which is how Values gets from a node back to the
        // value.
        IntrusiveListNode node{this};
        explicit Item(int v) : value(v) {}
    };

    std::vector<int> Values(const IntrusiveList& list)
    {
        std::vector<int> out;
        for (IntrusiveListNode* n = list.front(); n && n != list.end(); n = n->GetNext())
            out.push_back(n->GetData<Item>()->value);
        return out;
    }

    // Every link of the ring agrees with its neighbour, through the head.
    void ExpectClosedRing(const IntrusiveList& list)
    {
        const IntrusiveListNode* head = list.end();
        const IntrusiveListNode* n = head;
        do
        {
            ASSERT_EQ(n, n->GetNext()->GetPrevious());
            n = n->GetNext();
        } while (n != head);
    }
}

TEST(IntrusiveList, PushBackRemoveAndInsertBefore)
{
    IntrusiveList list;
    Item a(1), b(2), c(3), loose(9);
    loose.node.RemoveFromList(); // in no list: unchanged
    EXPECT_FALSE(loose.node.IsInList());

    list.PushBack(a.node);
    list.PushBack(b.node);
    list.PushBack(c.node);
    EXPECT_EQ((std::vector<int>{1, 2, 3}), Values(list));

    list.PushBack(a.node); // already here: moves to the end
    EXPECT_EQ((std::vector<int>{2, 3, 1}), Values(list));

    b.node.InsertBefore(b.node); // before itself: nothing
    EXPECT_EQ((std::vector<int>{2, 3, 1}), Values(list));
    // The argument moves and the receiver stays: from 2, 3, 1 the node of 1 goes in front of 2,
    // giving 1, 2, 3.
    b.node.InsertBefore(a.node);
    EXPECT_EQ((std::vector<int>{1, 2, 3}), Values(list));

    b.node.RemoveFromList();
    EXPECT_FALSE(b.node.IsInList());
    EXPECT_EQ(nullptr, b.node.GetNext());
    EXPECT_EQ((std::vector<int>{1, 3}), Values(list));
    EXPECT_EQ(2u, list.Count());
    ExpectClosedRing(list);

    list.Clear();
    EXPECT_TRUE(list.empty());
    EXPECT_FALSE(a.node.IsInList());
    EXPECT_FALSE(c.node.IsInList());
}

TEST(IntrusiveList, SwapAndAppendCloseTheirRings)
{
    IntrusiveList empty, full;
    Item a(1), b(2), c(3);
    full.PushBack(a.node);
    full.PushBack(b.node);
    full.PushBack(c.node);

    empty.Swap(full);
    EXPECT_EQ((std::vector<int>{1, 2, 3}), Values(empty));
    EXPECT_TRUE(full.empty());
    // A head linked to itself both ways is the empty ring; links left pointing at the swapped
    // nodes would show here.
    EXPECT_EQ(full.end(), full.end()->GetNext());
    EXPECT_EQ(full.end(), full.end()->GetPrevious());
    ExpectClosedRing(empty);

    Item d(4);
    full.PushBack(d.node);
    full.Append(empty);
    EXPECT_EQ((std::vector<int>{4, 1, 2, 3}), Values(full));
    EXPECT_TRUE(empty.empty());
    ExpectClosedRing(full);
    ExpectClosedRing(empty);
}

TEST(IntrusiveList, SafeIterationSkipsNodesRemovedBeforeTheirTurn)
{
    IntrusiveList list;
    Item a(1), b(2), c(3), added(4);
    list.PushBack(a.node);
    list.PushBack(b.node);
    list.PushBack(c.node);

    std::vector<int> visited;
    list.SafeIterate([&](IntrusiveListNode& node) {
        Item* item = node.GetData<Item>();
        visited.push_back(item->value);
        if (item == &a)
        {
            b.node.RemoveFromList(); // the next one: not visited
            list.PushBack(added.node); // joins the list, not this walk
        }
    });
    EXPECT_EQ((std::vector<int>{1, 3}), visited);
    // 4 was pushed while 3 still waited for its turn, so it stands right after the visited 1 and
    // ahead of 3.
    EXPECT_EQ((std::vector<int>{1, 4, 3}), Values(list));
    ExpectClosedRing(list);
}
