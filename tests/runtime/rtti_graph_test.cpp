/*
 * Checks the lists that a node keeps per enumeration value. MOS_EnumToIndex turns the value into a
 * small key, Node_GetGraphList looks that key up in the owner's map and creates the list on
 * request, and the graph, its list holder and the map come into being with the first list. The
 * later tests follow the teardown: deleting the last list, the death of the owner, the death of a
 * member, and the map on its own.
 */
#include "runtime/rtti_graph.h"

#include <gtest/gtest.h>

#include <memory>

namespace
{
enum class SceneList
{
    SIMULATE = 3,
    RENDER = 7,
    SOUND = 255,
    // One past the largest value that gets a key: 255 is accepted, 256 yields -1.
    TOO_LARGE = 256
};
enum class OtherList
{
    FIRST = 9
};

TEST(RttiGraph, KeysAreSmallStableAndPerEnumeration)
{
    const int32_t render = MOS_EnumToIndex<SceneList>::EnumToIndex_Get(SceneList::RENDER);
    const int32_t simulate = MOS_EnumToIndex<SceneList>::EnumToIndex_Get(SceneList::SIMULATE);
    EXPECT_NE(render, simulate);
    EXPECT_EQ(render, MOS_EnumToIndex<SceneList>::EnumToIndex_Get(SceneList::RENDER));
    // The key does not follow the enumerator's value: FIRST is 9 and still gets key 0.
    EXPECT_EQ(0, MOS_EnumToIndex<OtherList>::EnumToIndex_Get(OtherList::FIRST)); // its own counter
    EXPECT_EQ(-1, MOS_EnumToIndex<SceneList>::EnumToIndex_Get(SceneList::TOO_LARGE));
    EXPECT_LE(0, MOS_EnumToIndex<SceneList>::EnumToIndex_Get(SceneList::SOUND));
}

TEST(RttiGraph, ListsAreCreatedOnDemandPerOwner)
{
    RTTI_Node owner, other;
    // The second argument says whether a missing list is created. With 0 the lookup must not even
    // allocate m_Graph.
    EXPECT_EQ(nullptr, owner.Node_GetGraphList(SceneList::RENDER, 0));
    EXPECT_EQ(nullptr, owner.m_Graph);

    RTTI_List* render = owner.Node_GetGraphList(SceneList::RENDER, 1);
    ASSERT_NE(nullptr, render);
    ASSERT_NE(nullptr, owner.m_Graph);
    ASSERT_NE(nullptr, owner.m_Graph->m_Lists);
    ASSERT_NE(nullptr, owner.m_Graph->m_Lists->GraphListsMap);
    EXPECT_EQ(256, owner.m_Graph->m_Lists->GraphListsMap->Map_GetSlotCount());
    EXPECT_EQ(render, owner.Node_GetGraphList(SceneList::RENDER, 0));
    EXPECT_EQ(render, owner.Node_GetGraphList(SceneList::RENDER, 1));
    EXPECT_EQ(nullptr, owner.Node_GetGraphList(SceneList::SIMULATE, 0));
    // The key is -1 here, so there is no list even though creation is asked for.
    EXPECT_EQ(nullptr, owner.Node_GetGraphList(SceneList::TOO_LARGE, 1));

    auto* otherRender =
        static_cast<RTTI_Graph::GraphLists::GraphList*>(other.Node_GetGraphList(SceneList::RENDER, 1));
    EXPECT_NE(render, otherRender);
    // The key depends on the enumeration value alone, so two owners hold different lists under the
    // same key.
    EXPECT_EQ(static_cast<RTTI_Graph::GraphLists::GraphList*>(render)->m_Key, otherRender->m_Key);
}

TEST(RttiGraph, DeletingTheLastListFreesTheMap)
{
    RTTI_Node owner;
    auto* list =
        static_cast<RTTI_Graph::GraphLists::GraphList*>(owner.Node_GetGraphList(SceneList::SIMULATE, 1));
    // This pointer is used after the last list is gone: the holder stays, while its map is freed
    // and later allocated again.
    RTTI_Graph::GraphLists* lists = owner.m_Graph->m_Lists;
    EXPECT_EQ(0, lists->GraphLists_DeleteList(nullptr));
    EXPECT_EQ(1, lists->GraphLists_DeleteList(list));
    EXPECT_EQ(nullptr, lists->GraphListsMap);
    EXPECT_EQ(0, lists->m_Lists.ListDLL_GetCount());
    EXPECT_EQ(nullptr, owner.Node_GetGraphList(SceneList::SIMULATE, 0));
    ASSERT_NE(nullptr, owner.Node_GetGraphList(SceneList::SIMULATE, 1));
    EXPECT_NE(nullptr, lists->GraphListsMap);
}

TEST(RttiGraph, OwnerDeathEmptiesItsListsAndKeepsTheMembers)
{
    RTTI_Node member;
    RTTI_List plain;
    plain.List_AddNode(&member);
    {
        RTTI_Node owner;
        owner.Node_GetGraphList(SceneList::RENDER, 1)->List_AddNode(&member);
        owner.Node_GetGraphList(SceneList::SIMULATE, 1)->List_AddNode(&member);
        // One membership each for plain, RENDER and SIMULATE. The owner's death takes away the
        // last two.
        EXPECT_EQ(3, member.m_Memberships.ListDLL_GetCount());
    }
    EXPECT_EQ(1, member.m_Memberships.ListDLL_GetCount());
    EXPECT_EQ(1, plain.List_Contains(&member));

    // The reverse case: the member dies first and must take itself out of a list whose owner lives
    // on.
    auto owner = std::make_unique<RTTI_Node>();
    {
        RTTI_Node shortLived;
        owner->Node_GetGraphList(SceneList::RENDER, 1)->List_AddNode(&shortLived);
    }
    EXPECT_EQ(0, owner->Node_GetGraphList(SceneList::RENDER, 0)->ListDLL_GetCount());
    plain.List_RemoveNode(&member);
}

TEST(RttiGraph, MapChainsCollidingKeysAndGrows)
{
    // The map holds plain pointers and the vector owns the lists. The vector is declared later and
    // so destroyed first, which means the map must not touch its entries when it dies.
    RTTI_Graph::GraphLists::Map map;
    std::vector<std::unique_ptr<RTTI_Graph::GraphLists::GraphList>> lists;
    for (int32_t key = 0; key < 600; key += 3) // keys above 255 share home slots with smaller ones
        lists.push_back(std::make_unique<RTTI_Graph::GraphLists::GraphList>(key));
    for (auto& list : lists) map.Map_Insert(list->m_Key, list.get());
    // Keys 0, 3, 6 up to 597 make 200 entries.
    EXPECT_EQ(200, map.Map_GetUsed());
    for (auto& list : lists) map.Map_Insert(list->m_Key, list.get()); // present: unchanged
    EXPECT_EQ(200, map.Map_GetUsed());
    EXPECT_GE(map.Map_GetSlotCount(), 256);
    for (auto& list : lists) EXPECT_EQ(list.get(), map.Map_Find(list->m_Key)) << list->m_Key;
    for (size_t i = 0; i < lists.size(); i += 2) map.Map_Remove(lists[i]->m_Key);
    EXPECT_EQ(100, map.Map_GetUsed());
    // Even positions were removed. The odd ones must still be reachable, so a removal may not cut
    // off other entries.
    for (size_t i = 0; i < lists.size(); ++i)
        EXPECT_EQ(i % 2 ? lists[i].get() : nullptr, map.Map_Find(lists[i]->m_Key)) << lists[i]->m_Key;
    EXPECT_EQ(nullptr, map.Map_Find(1));
}
} // namespace
