#include "runtime/rtti_graph.h"

// ---- map ----

void RTTI_Graph::GraphLists::Map::Map_Rebuild(int32_t bits)
{
    m_Bits = bits;
    m_SlotCount = 1 << bits;
    m_Mask = m_SlotCount - 1;
    m_Slots.Resize(m_SlotCount, 0);
    for (int32_t i = 0; i < m_SlotCount; ++i) m_Slots[i] = Entry{nullptr, 0, 0, -1, -1};
    m_Cursor = 0;
    m_Used = 0;
}

RTTI_Graph::GraphLists::GraphList* RTTI_Graph::GraphLists::Map::Map_Find(int32_t key) const
{
    for (int32_t i = key & m_Mask; i >= 0; i = m_Slots[i].m_Next)
        if (m_Slots[i].m_InUse && m_Slots[i].m_Key == key) return m_Slots[i].m_Value;
    return nullptr;
}

void RTTI_Graph::GraphLists::Map::Map_Insert(int32_t key, GraphList* list)
{
    for (;;)
    {
        const int32_t home = key & m_Mask;
        Entry& head = m_Slots[home];
        if (!head.m_InUse)
        {
            head = Entry{list, key, 1, -1, head.m_Next};
            ++m_Used;
            return;
        }
        if (Map_Find(key)) return;
        for (int32_t tries = 0; tries < m_SlotCount; ++tries)
        {
            const int32_t slot = m_Cursor;
            if (!m_Slots[slot].m_InUse && slot != home)
            {
                Entry& entry = m_Slots[slot];
                entry = Entry{list, key, 1, home, head.m_Next};
                if (head.m_Next >= 0) m_Slots[head.m_Next].m_Previous = slot;
                head.m_Next = slot;
                ++m_Used;
                return;
            }
            m_Cursor = (m_Cursor + 1) & m_Mask;
        }
        Map_Grow();
    }
}

void RTTI_Graph::GraphLists::Map::Map_Grow()
{
    CON_Array1D<Entry, 0> old;
    for (int32_t i = 0; i < m_SlotCount; ++i)
        if (m_Slots[i].m_InUse) old.Array_Append(m_Slots[i]);
    Map_Rebuild(m_Bits + 1);
    for (const Entry& entry : old) Map_Insert(entry.m_Key, entry.m_Value);
}

int32_t RTTI_Graph::GraphLists::Map::Map_Remove(int32_t key)
{
    if (!Map_Find(key)) return m_Used;
    // Entries of other chains may sit behind this one: the rest is inserted again.
    CON_Array1D<Entry, 0> kept;
    for (int32_t i = 0; i < m_SlotCount; ++i)
        if (m_Slots[i].m_InUse && m_Slots[i].m_Key != key) kept.Array_Append(m_Slots[i]);
    Map_Rebuild(m_Bits);
    for (const Entry& entry : kept) Map_Insert(entry.m_Key, entry.m_Value);
    return m_Used;
}

// ---- lists ----

RTTI_Graph::GraphLists::GraphList::~GraphList()
{
    if (CON_ListDLL<GraphList>* lists = m_Link.Node_GetList()) lists->ListBase_Unlink(&m_Link);
    while (CON_ListDLL<RTTI_Node>::Node* last = ListDLL_GetLast()) ListBase_Remove(last);
}

RTTI_Graph::GraphLists::~GraphLists()
{
    while (CON_ListDLL<GraphList>::Node* first = m_Lists.ListDLL_GetFirst()) m_Lists.ListBase_Unlink(first);
    delete GraphListsMap;
}

RTTI_Graph::GraphLists::GraphList* RTTI_Graph::GraphLists::GraphLists_AddList(int32_t key)
{
    GraphList* list = new GraphList(key);
    m_Lists.ListDLL_AppendNode(&list->m_Link);
    if (!GraphListsMap) GraphListsMap = new Map;
    GraphListsMap->Map_Insert(key, list);
    return list;
}

int RTTI_Graph::GraphLists::GraphLists_DeleteList(GraphList* list)
{
    if (!list) return 0;
    if (GraphListsMap)
    {
        if (GraphListsMap->Map_Remove(list->m_Key) == 0) MOS_DeleteObjectPointer(GraphListsMap);
    }
    else
    {
        RTTI_Node::GetStaticClass()->Class_LogIfEnabled(
            RTTI_Class::LOG_ERROR, "RTTI_Graph::GraphLists::GraphLists_DeleteList",
            MOS_StringTemp(u"GraphListsMap should exist, if we have a graphlist which we want to delete."));
    }
    delete list;
    return 1;
}

// ---- graph ----

RTTI_Graph::GraphLists::GraphList* RTTI_Graph::Graph_GetListByKey(int32_t key, int create)
{
    if (key < 0) return nullptr;
    if (!m_Lists)
    {
        if (!create) return nullptr;
        m_Lists = new GraphLists(this);
    }
    if (GraphLists::GraphList* list = m_Lists->GraphLists_FindList(key)) return list;
    return create ? m_Lists->GraphLists_AddList(key) : nullptr;
}

RTTI_Graph::~RTTI_Graph()
{
    GraphLists* lists = m_Lists;
    if (!lists) return;
    m_Lists = nullptr;
    CON_ListDLL<GraphLists::GraphList>::Iterator it;
    for (GraphLists::GraphList* list = it.Iterator_First(lists->m_Lists); list; list = it.Iterator_Next())
        lists->GraphLists_DeleteList(list);
    delete lists;
}
