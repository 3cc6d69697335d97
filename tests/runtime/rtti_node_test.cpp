/*
 * Exercises the references and lists that runtime nodes keep track of, with each test building its
 * own nodes and ending some lifetimes early to see what is left behind. Counted records the count
 * notifications it receives, so a test can compare the exact sequence with an expected one. Other
 * supplies a second node class for the type check and the id sequence.
 */
#include "runtime/rtti_node.h"

#include <gtest/gtest.h>

#include <memory>
#include <utility>
#include <vector>

namespace
{
class Counted : public RTTI_Node
{
    RTTI_DECLARE_CLASS(Counted)

public:
    Counted() { m_ReferenceFlags |= REFERENCE_NOTIFY; }
    void Node_OnReferenceCount(int32_t added, int32_t count) override { m_Notes.emplace_back(added, count); }
    // Each pair is (added, count): {1, 2} is a reference gained that makes two, {0, 1} one lost
    // that leaves one.
    std::vector<std::pair<int32_t, int32_t>> m_Notes;
};
RTTI_DEFINE_CLASS(Counted, "T_Counted", RTTI_Node)

class Other : public RTTI_Node
{
    RTTI_DECLARE_CLASS(Other)
};
RTTI_DEFINE_CLASS(Other, "T_Other", RTTI_Node)

using Notes = std::vector<std::pair<int32_t, int32_t>>;

TEST(RttiReference, TargetDeathEmptiesEveryReferenceOldestFirst)
{
    RTTI_ReferenceBase first, second;
    auto node = std::make_unique<Counted>();
    first.Reference_Set(node.get());
    second.Reference_Set(node.get());
    EXPECT_EQ(2, node->Node_GetReferenceCount());
    EXPECT_EQ(&first, node->m_References.ListDLL_GetFirst()->Node_GetItem());
    EXPECT_EQ((Notes{{1, 1}, {1, 2}}), node->m_Notes);
    node.reset();
    EXPECT_EQ(nullptr, first.Reference_Get());
    EXPECT_EQ(nullptr, second.Reference_Get());
}

TEST(RttiReference, SettingTheSameTargetChangesNothing)
{
    Counted node;
    RTTI_ReferenceBase ref;
    ref.Reference_Set(&node);
    ref.Reference_Set(&node);
    EXPECT_EQ((Notes{{1, 1}}), node.m_Notes);
    ref.Reference_Release();
    EXPECT_EQ((Notes{{1, 1}, {0, 0}}), node.m_Notes);
    EXPECT_EQ(nullptr, ref.Reference_Get());
}

TEST(RttiReference, NodeThatRefusesReferencesLeavesTheReferenceEmpty)
{
    Counted old, refusing;
    refusing.m_ReferenceFlags &= ~RTTI_Node::REFERENCE_ACCEPT;
    RTTI_ReferenceBase ref;
    ref.Reference_Set(&old);
    // The old target is let go even though the new one refuses, so the reference does not fall
    // back to it.
    ref.Reference_Set(&refusing);
    EXPECT_EQ(nullptr, ref.Reference_Get());
    EXPECT_EQ((Notes{{1, 1}, {0, 0}}), old.m_Notes);
    EXPECT_TRUE(refusing.m_Notes.empty());
}

TEST(RttiReference, TypedReferenceChecksTheClass)
{
    Counted counted;
    Other other;
    RTTI_Reference<Counted> ref(&counted);
    EXPECT_EQ(&counted, ref.Get());
    // Other is a node but not a Counted, so the assignment empties the reference instead of
    // keeping &counted.
    ref = &other;
    EXPECT_EQ(nullptr, ref.Get());
    ref = &counted;
    EXPECT_EQ(&counted, ref.Get());
    ref = nullptr;
    EXPECT_FALSE(ref);
}

TEST(RttiReference, ReleaseReferencesAndMove)
{
    Counted a, b;
    RTTI_ReferenceBase r1, r2;
    r1.Reference_Set(&a);
    r2.Reference_Set(&a);
    RTTI_Node::Node_MoveReferences(&b, &a, 0, 1);
    EXPECT_EQ(&b, r1.Reference_Get());
    EXPECT_EQ(&b, r2.Reference_Get());
    EXPECT_EQ(0, a.Node_GetReferenceCount());
    // Drops whatever the move reported, so the comparison below sees the release alone: two
    // references going to one, then to none.
    b.m_Notes.clear();
    b.Node_ReleaseReferences();
    EXPECT_EQ(nullptr, r1.Reference_Get());
    EXPECT_EQ((Notes{{0, 1}, {0, 0}}), b.m_Notes);
}

TEST(RttiNode, IdsGrowByOne)
{
    Counted a;
    Other b;
    Counted c;
    // Both classes draw from one id sequence: 7, 8, 9 would pass, and a node created in between
    // would break the test.
    EXPECT_EQ(a.Node_GetId() + 1, b.Node_GetId());
    EXPECT_EQ(b.Node_GetId() + 1, c.Node_GetId());
}

TEST(RttiNode, LeavesEveryListWhenDestroyed)
{
    RTTI_List l1, l2, l3;
    Counted keep1, keep2;
    auto node = std::make_unique<Counted>();
    for (RTTI_List* l : {&l1, &l2, &l3})
    {
        l->List_AddNode(&keep1);
        l->List_AddNode(node.get());
        l->List_AddNode(&keep2);
    }
    // Adding again moves to the tail; a node is at most once in a list.
    l1.List_AddNode(node.get());
    EXPECT_EQ(3, l1.ListDLL_GetCount());
    EXPECT_EQ(node.get(), l1.ListDLL_GetLast()->Node_GetItem());
    EXPECT_EQ(3, node->m_Memberships.ListDLL_GetCount());

    // An iterator standing before the node on l2 moves past it when it dies.
    CON_ListDLL<RTTI_Node>::Iterator it;
    // Only l1 was reordered; l2 still runs keep1, node, keep2, so the node about to die is the
    // iterator's next stop.
    EXPECT_EQ(&keep1, it.Iterator_First(l2));
    node.reset();
    EXPECT_EQ(&keep2, it.Iterator_Next());
    EXPECT_EQ(nullptr, it.Iterator_Next());
    for (RTTI_List* l : {&l1, &l2, &l3}) EXPECT_EQ(2, l->ListDLL_GetCount());
}

TEST(RttiNode, MovingBetweenListsAndListDestruction)
{
    Counted n;
    {
        // The lists die before n here, so n must lose its membership with them or it would refer
        // to a dead list.
        RTTI_List from, to;
        from.List_AddNode(&n);
        to.List_AddNode(&n, &from);
        EXPECT_EQ(0, from.List_Contains(&n));
        EXPECT_EQ(1, to.List_Contains(&n));
        EXPECT_EQ(1, n.m_Memberships.ListDLL_GetCount());
    }
    EXPECT_EQ(0, n.m_Memberships.ListDLL_GetCount());
}
} // namespace
