// Intrusive doubly linked lists (CON_ListDLL) with iterators that survive removals, and their bases.
#pragma once

#include <cstdint>
#include <cstring>

class DLL_ListBase;

class DLL_NodeBase
{
public:
    constexpr DLL_NodeBase() = default;
    virtual ~DLL_NodeBase() = default;
    // Called when a list lets go of the node (remove, list destruction). Empty here.
    virtual void NodeBase_Release() {}
};

// An iterator that a list tells about removals while it is registered there.
class DLL_IteratorBase
{
public:
    DLL_IteratorBase() = default;
    virtual ~DLL_IteratorBase() { IteratorBase_Unregister(); }
    DLL_IteratorBase(const DLL_IteratorBase&) = delete;
    DLL_IteratorBase& operator=(const DLL_IteratorBase&) = delete;

    virtual void IteratorBase_OnNodeRemoved(DLL_NodeBase* /*node*/) {}
    // After a node was linked into the list (anywhere), or a node of it was given another item.
    virtual void IteratorBase_OnNodeAdded(DLL_NodeBase* /*node*/) {}
    virtual void IteratorBase_OnItemChanged(DLL_NodeBase* /*node*/) {}
    virtual void IteratorBase_End() {}

    DLL_ListBase* IteratorBase_GetList() const { return m_List; }

protected:
    void IteratorBase_Register(DLL_ListBase* list);
    void IteratorBase_Unregister();
    // A list's mirror stays registered for the list's life and is not counted as an iterator.
    bool m_IsMirror = false;

private:
    friend class DLL_ListBase;
    DLL_ListBase* m_List = nullptr;
    DLL_IteratorBase* m_RegPrevious = nullptr;
    DLL_IteratorBase* m_RegNext = nullptr;
};

// Holds the registered iterators of a list; any number of them may be registered at once.
class DLL_ListBase
{
public:
    constexpr DLL_ListBase() = default;
    // Iterators still registered are detached so that they never touch the dead list.
    virtual ~DLL_ListBase();
    DLL_ListBase(const DLL_ListBase&) = delete;
    DLL_ListBase& operator=(const DLL_ListBase&) = delete;

    int ListBase_GetIteratorCount() const;

protected:
    // Tells every registered iterator that node is about to be unlinked.
    void ListBase_NotifyRemoved(DLL_NodeBase* node)
    {
        if (m_Iterators) ListBase_Tell(node, &DLL_IteratorBase::IteratorBase_OnNodeRemoved);
    }
    bool ListBase_HasIterators() const { return m_Iterators != nullptr; }
    // Tells every registered iterator that node was just linked in.
    void ListBase_NotifyAdded(DLL_NodeBase* node)
    {
        if (m_Iterators) ListBase_Tell(node, &DLL_IteratorBase::IteratorBase_OnNodeAdded);
    }
    void ListBase_NotifyItemChanged(DLL_NodeBase* node)
    {
        if (m_Iterators) ListBase_Tell(node, &DLL_IteratorBase::IteratorBase_OnItemChanged);
    }
    // The registered mirror; null when there is none.
    DLL_IteratorBase* ListBase_FindMirror() const
    {
        for (DLL_IteratorBase* it = m_Iterators; it; it = it->m_RegNext)
            if (it->m_IsMirror) return it;
        return nullptr;
    }

private:
    friend class DLL_IteratorBase;
    // Calls tell on every registered iterator with node.
    void ListBase_Tell(DLL_NodeBase* node, void (DLL_IteratorBase::*tell)(DLL_NodeBase*));
    DLL_IteratorBase* m_Iterators = nullptr;
};

void CON_ListDLL_ReportAssign();

template <class T> class CON_ListDLL : public DLL_ListBase
{
public:
    class Node : public DLL_NodeBase
    {
    public:
        constexpr explicit Node(T* item = nullptr) : m_Item(item) {}
        // Unlinks the node from its list (the release called is the empty one of the base).
        ~Node() override
        {
            if (m_List) m_List->ListBase_Remove(this);
        }
        Node(const Node&) = delete;
        Node& operator=(const Node&) = delete;

        T* Node_GetItem() const { return m_Item; }
        void Node_SetItem(T* item)
        {
            m_Item = item;
            if (m_List) m_List->ListBase_NotifyItemChanged(this);
        }
        CON_ListDLL* Node_GetList() const { return m_List; }
        Node* Node_GetPrevious() const { return m_Previous; }
        Node* Node_GetNext() const { return m_Next; }

    private:
        friend class CON_ListDLL;
        T* m_Item = nullptr;
        CON_ListDLL* m_List = nullptr;
        Node* m_Previous = nullptr;
        Node* m_Next = nullptr;
    };

    // A dense copy of the list's order (node and item of each), kept by a list that asked for one
    // (ListDLL_KeepMirror) so that forward walks read an array instead of following the nodes. Any
    // change of the list bumps the version; an append at the tail and a removal of the last node
    // keep the copy, any other change marks it stale until the next walk starts.
    class Mirror : public DLL_IteratorBase
    {
    public:
        struct Entry
        {
            Node* node;
            T* item;
        };

        explicit Mirror(CON_ListDLL& list)
        {
            m_IsMirror = true;
            IteratorBase_Register(&list);
        }
        ~Mirror() override { delete[] m_Entries; }

        void IteratorBase_OnNodeRemoved(DLL_NodeBase* node) override
        {
            ++m_Version;
            if (m_Valid && m_Count > 0 && static_cast<DLL_NodeBase*>(m_Entries[m_Count - 1].node) == node)
                m_Entries[--m_Count] = {nullptr, nullptr};
            else
                m_Valid = false;
        }
        void IteratorBase_OnNodeAdded(DLL_NodeBase* base) override
        {
            ++m_Version;
            Node* node = static_cast<Node*>(base);
            if (m_Valid && !node->m_Next && (m_Count == 0 || m_Entries[m_Count - 1].node == node->m_Previous))
                Mirror_Push(node);
            else
                m_Valid = false;
        }
        void IteratorBase_OnItemChanged(DLL_NodeBase*) override
        {
            ++m_Version;
            m_Valid = false;
        }

        // Makes the copy match the list when it is stale.
        void Mirror_Refresh(const CON_ListDLL& list)
        {
            if (m_Valid) return;
            m_Count = 0;
            if (m_Entries) m_Entries[0] = {nullptr, nullptr};
            for (Node* node = list.m_First; node; node = node->m_Next) Mirror_Push(node);
            m_Valid = true;
        }

        uint32_t m_Version = 0;
        int32_t m_Count = 0;
        Entry* m_Entries = nullptr; // m_Count entries, then one of nulls

    private:
        // Appends the node and a new closing entry of nulls.
        void Mirror_Push(Node* node)
        {
            if (m_Count + 1 >= m_Capacity)
            {
                const int32_t capacity = m_Capacity ? m_Capacity * 2 : 16;
                Entry* entries = new Entry[size_t(capacity)];
                if (m_Count) std::memcpy(entries, m_Entries, sizeof(Entry) * size_t(m_Count));
                delete[] m_Entries;
                m_Entries = entries;
                m_Capacity = capacity;
            }
            m_Entries[m_Count] = {node, node->m_Item};
            m_Entries[++m_Count] = {nullptr, nullptr};
        }

        int32_t m_Capacity = 0;
        bool m_Valid = false;
    };

    // Walks a list forward or backward; the loop body may remove any node, the current one included.
    // A forward walk of a list with a mirror reads the mirror while the list stays unchanged, and
    // follows the nodes from the first change on.
    class Iterator : public DLL_IteratorBase
    {
    public:
        Iterator() = default;
        ~Iterator() override = default;

        T* Iterator_First(CON_ListDLL& list) { return Start(list, list.m_First, 0); }
        T* Iterator_Last(CON_ListDLL& list) { return Start(list, list.m_Last, 1); }
        T* Iterator_Next()
        {
            if (!m_Next)
            {
                IteratorBase_End();
                return nullptr;
            }
            ++m_Index;
            if (m_Mirror)
            {
                if (m_Mirror->m_Version == m_MirrorVersion)
                {
                    // Unchanged since the walk started: the next entry of the copy is m_Next.
                    const typename Mirror::Entry* entry = ++m_Cursor;
                    m_Current = entry->node;
                    m_Item = entry->item;
                    m_Next = entry[1].node; // null at the closing entry
                    __builtin_prefetch(entry[1].item);
                    return m_Item;
                }
                m_Mirror = nullptr;
            }
            m_Current = m_Next;
            m_Item = m_Current->m_Item;
            m_Next = m_State == 0 ? m_Current->m_Next : m_Current->m_Previous;
            Iterator_PrefetchAhead();
            return m_Item;
        }

        void IteratorBase_OnNodeRemoved(DLL_NodeBase* node) override
        {
            if (node != static_cast<DLL_NodeBase*>(m_Next) || !m_Next) return;
            m_Next = m_State == 0 ? m_Next->m_Next : m_Next->m_Previous;
            if (!m_Next) IteratorBase_End();
        }
        void IteratorBase_End() override
        {
            IteratorBase_Unregister();
            m_Index = -1;
            m_Next = nullptr;
            m_Current = nullptr;
            m_Item = nullptr;
            m_Mirror = nullptr;
            m_State = 2;
        }

        T* Iterator_GetItem() const { return m_Item; }
        int Iterator_GetIndex() const { return m_Index; }
        Node* Iterator_GetCurrent() const { return m_Current; }
        // 0 forward, 1 backward, 2 ended.
        int Iterator_GetState() const { return m_State; }

    private:
        T* Start(CON_ListDLL& list, Node* start, int state)
        {
            IteratorBase_Unregister();
            if (list.m_Count == 0 || !start || !start->m_List)
            {
                IteratorBase_End();
                return nullptr;
            }
            m_Index = 0;
            IteratorBase_Register(start->m_List);
            m_Current = start;
            m_State = state;
            m_Mirror = nullptr;
            if (state == 0 && start->m_List->m_Mirrored)
                if (DLL_IteratorBase* found = start->m_List->ListBase_FindMirror())
                {
                    auto* mirror = static_cast<Mirror*>(found);
                    mirror->Mirror_Refresh(*start->m_List);
                    if (mirror->m_Count > 0 && mirror->m_Entries[0].node == start)
                    {
                        m_Mirror = mirror;
                        m_MirrorVersion = mirror->m_Version;
                        m_Cursor = mirror->m_Entries;
                        m_Item = m_Cursor->item;
                        m_Next = m_Cursor[1].node;
                        __builtin_prefetch(m_Cursor[1].item);
                        return m_Item;
                    }
                }
            m_Item = start->m_Item;
            m_Next = state == 0 ? start->m_Next : start->m_Previous;
            Iterator_PrefetchAhead();
            return m_Item;
        }

        // Walks are mostly bound by memory latency: while the caller works on the current item, the
        // next item and the node after it are asked for (the next node itself was asked for one step
        // before). A hint only. Inlined by force: a call of a function that only prefetches counts
        // as free of effects and would be dropped.
        [[gnu::always_inline]] void Iterator_PrefetchAhead() const
        {
            if (!m_Next) return;
            __builtin_prefetch(m_State == 0 ? m_Next->m_Next : m_Next->m_Previous);
            __builtin_prefetch(m_Next->m_Item);
        }

        T* m_Item = nullptr;
        int32_t m_Index = -1;
        Node* m_Current = nullptr;
        Node* m_Next = nullptr;
        int32_t m_State = 2;
        uint32_t m_MirrorVersion = 0;
        Mirror* m_Mirror = nullptr;                       // while the walk reads the list's mirror
        const typename Mirror::Entry* m_Cursor = nullptr; // the current entry of the mirror
    };

    constexpr explicit CON_ListDLL(void* owner = nullptr) : m_Owner(owner) {}
    // Releases the nodes from last to first.
    ~CON_ListDLL() override
    {
        while (m_Count != 0 && m_Last)
        {
            Node* node = m_Last;
            ListBase_Unlink(node);
            node->NodeBase_Release();
        }
        // Every walk has ended or stands at its end by now.
        if (m_Mirrored) delete static_cast<Mirror*>(ListBase_FindMirror());
    }
    CON_ListDLL(const CON_ListDLL&) = delete;
    // Lists cannot be copied: the assignment changes nothing and is a consistency failure.
    CON_ListDLL& operator=(const CON_ListDLL& other)
    {
        ListDLL_Assign(other);
        return *this;
    }
    void ListDLL_Assign(const CON_ListDLL& /*other*/) { CON_ListDLL_ReportAssign(); }

    // Unlinks a node of this list (registered iterators are told first); no release.
    void ListBase_Unlink(Node* node)
    {
        if (!node || node->m_List != this) return;
        ListBase_NotifyRemoved(node);
        if (node->m_Previous)
            node->m_Previous->m_Next = node->m_Next;
        else
            m_First = node->m_Next;
        if (node->m_Next)
            node->m_Next->m_Previous = node->m_Previous;
        else
            m_Last = node->m_Previous;
        node->m_List = nullptr;
        node->m_Previous = nullptr;
        node->m_Next = nullptr;
        --m_Count;
    }

    // 0 for null; otherwise unlinks the node when it is in this list, releases it in any case, 1.
    int ListBase_Remove(Node* node)
    {
        if (!node) return 0;
        if (node->m_List == this) ListBase_Unlink(node);
        node->NodeBase_Release();
        return 1;
    }

    // Links the node at the tail, moving it out of whatever list holds it.
    int ListDLL_AppendNode(Node* node)
    {
        if (!node) return 0;
        if (node == m_Last && node->m_List == this) return 1;
        if (node->m_List) node->m_List->ListBase_Unlink(node);
        node->m_Previous = m_Last;
        node->m_Next = nullptr;
        node->m_List = this;
        if (m_Last)
            m_Last->m_Next = node;
        else
            m_First = node;
        ++m_Count;
        m_Last = node;
        ListBase_NotifyAdded(node);
        return 1;
    }

    // Links every node of the other list at the tail, in their order, as appending each in turn.
    void ListDLL_AppendAll(CON_ListDLL& other)
    {
        if (&other == this || !other.m_First) return;
        // Registered iterators are told of each node.
        if (ListBase_HasIterators() || other.ListBase_HasIterators())
        {
            while (Node* node = other.m_First) ListDLL_AppendNode(node);
            return;
        }
        for (Node* node = other.m_First; node; node = node->m_Next) node->m_List = this;
        other.m_First->m_Previous = m_Last;
        if (m_Last)
            m_Last->m_Next = other.m_First;
        else
            m_First = other.m_First;
        m_Last = other.m_Last;
        m_Count += other.m_Count;
        other.m_First = other.m_Last = nullptr;
        other.m_Count = 0;
    }

    // Links the node just before another node of this list (at the tail when before is null),
    // moving it out of whatever list holds it.
    int ListDLL_InsertBefore(Node* node, Node* before)
    {
        if (!node || node == before) return 0;
        if (!before || before->m_List != this) return ListDLL_AppendNode(node);
        if (node->m_List) node->m_List->ListBase_Unlink(node);
        node->m_List = this;
        node->m_Next = before;
        node->m_Previous = before->m_Previous;
        if (before->m_Previous)
            before->m_Previous->m_Next = node;
        else
            m_First = node;
        before->m_Previous = node;
        ++m_Count;
        ListBase_NotifyAdded(node);
        return 1;
    }

    Node* ListDLL_GetFirst() const { return m_First; }
    Node* ListDLL_GetLast() const { return m_Last; }
    int ListDLL_GetCount() const { return m_Count; }
    void* ListDLL_GetOwner() const { return m_Owner; }
    void ListDLL_SetOwner(void* owner) { m_Owner = owner; }
    // Keeps a mirror of the list from now on, for lists walked far more often than changed.
    void ListDLL_KeepMirror()
    {
        if (m_Mirrored) return;
        new Mirror(*this);
        m_Mirrored = true;
    }
    // The mirror made to match the list: its entries (count of them, then a closing entry of
    // nulls) and its version, which moves on with every change of the list. No entries when the
    // list keeps no mirror or is empty. Valid until the list next changes.
    struct MirrorView
    {
        const typename Mirror::Entry* entries = nullptr;
        int32_t count = 0;
        uint32_t version = 0;
    };
    MirrorView ListDLL_GetMirror()
    {
        if (!m_Mirrored || m_Count == 0) return {};
        auto* mirror = static_cast<Mirror*>(ListBase_FindMirror());
        if (!mirror) return {};
        mirror->Mirror_Refresh(*this);
        if (mirror->m_Count == 0) return {};
        return {mirror->m_Entries, mirror->m_Count, mirror->m_Version};
    }

private:
    void* m_Owner = nullptr;
    Node* m_First = nullptr;
    Node* m_Last = nullptr;
    int32_t m_Count = 0;
    bool m_Mirrored = false; // a mirror is registered (for the list's life)
};
