// Named lists of nodes owned by a node, one per value of an enumeration, created on first use.
#pragma once

#include "base/con_array.h"
#include "base/os_critical_section.h"
#include "runtime/rtti_node.h"

#include <atomic>
#include <cstdint>

// Small stable numbers for the values 0 to N-1 of an enumeration, handed out in order of first use.
template <class E, int N = 256> struct MOS_EnumToIndex
{
    struct IndexArray
    {
        IndexArray()
        {
            for (auto& entry : m_Entries) entry.store(-1, std::memory_order_relaxed);
        }
        std::atomic<int32_t> m_Entries[N];
        int32_t m_Next = 0;
        OS_CriticalSection m_Lock;
    };

    // -1 for a value outside 0 to N-1.
    static int32_t EnumToIndex_Get(E value)
    {
        const int64_t v = static_cast<int64_t>(value);
        if (v < 0 || v >= N) return -1;
        static IndexArray table;
        std::atomic<int32_t>& entry = table.m_Entries[v];
        int32_t index = entry.load(std::memory_order_acquire);
        if (index >= 0) return index;
        table.m_Lock.CriticalSection_Enter();
        index = entry.load(std::memory_order_relaxed);
        if (index < 0)
        {
            index = table.m_Next++;
            entry.store(index, std::memory_order_release);
        }
        table.m_Lock.CriticalSection_Leave();
        return index;
    }
};

class RTTI_Graph
{
public:
    class GraphLists
    {
    public:
        class GraphList : public RTTI_List
        {
        public:
            explicit GraphList(int32_t key) : m_Link(this), m_Key(key) {}
            // Leaves the graph's lists, then lets go of every node (the nodes stay alive).
            ~GraphList() override;

            CON_ListDLL<GraphList>::Node m_Link;
            int32_t m_Key;
        };

        // Key to list; chains through slots, grows by doubling when no slot is free.
        class Map
        {
        public:
            struct Entry
            {
                GraphList* m_Value;
                int32_t m_Key;
                int32_t m_InUse;
                int32_t m_Previous;
                int32_t m_Next;
            };

            Map() { Map_Rebuild(8); }
            GraphList* Map_Find(int32_t key) const;
            void Map_Insert(int32_t key, GraphList* list);
            // Frees the entries of the key; the number of entries left.
            int32_t Map_Remove(int32_t key);
            int32_t Map_GetSlotCount() const { return m_SlotCount; }
            int32_t Map_GetUsed() const { return m_Used; }

        private:
            void Map_Rebuild(int32_t bits);
            void Map_Grow();

            int32_t m_SlotCount = 0;
            CON_Array1D<Entry, 0> m_Slots;
            int32_t m_Cursor = 0;
            int32_t m_Used = 0;
            int32_t m_Bits = 0;
            int32_t m_Mask = 0;
        };

        explicit GraphLists(RTTI_Graph* graph) : m_Graph(graph), m_Lists(this) {}
        GraphLists(const GraphLists&) = delete;
        GraphLists& operator=(const GraphLists&) = delete;
        ~GraphLists();

        GraphList* GraphLists_AddList(int32_t key);
        GraphList* GraphLists_FindList(int32_t key) const
        {
            return GraphListsMap ? GraphListsMap->Map_Find(key) : nullptr;
        }
        int GraphLists_DeleteList(GraphList* list);

        RTTI_Graph* m_Graph;
        CON_ListDLL<GraphList> m_Lists;
        Map* GraphListsMap = nullptr;
    };

    explicit RTTI_Graph(RTTI_Node* owner) : m_Owner(owner) {}
    RTTI_Graph(const RTTI_Graph&) = delete;
    RTTI_Graph& operator=(const RTTI_Graph&) = delete;
    virtual ~RTTI_Graph();

    static RTTI_Graph* Graph_Create(RTTI_Node* owner) { return new RTTI_Graph(owner); }

    template <class E> GraphLists::GraphList* Graph_GetList(E value, int create)
    {
        return Graph_GetListByKey(MOS_EnumToIndex<E, 256>::EnumToIndex_Get(value), create);
    }
    GraphLists::GraphList* Graph_GetListByKey(int32_t key, int create);

    RTTI_Node* m_Owner;
    GraphLists* m_Lists = nullptr;
};

template <class E> RTTI_List* RTTI_Node::Node_GetGraphList(E value, int create)
{
    if (!m_Graph)
    {
        if (!create) return nullptr;
        m_Graph = RTTI_Graph::Graph_Create(this);
    }
    return m_Graph->Graph_GetList(value, create);
}
