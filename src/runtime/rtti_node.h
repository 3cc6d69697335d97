// The base of every managed object, lists of nodes, and weak typed references.
#pragma once

#include "base/con_list_dll.h"
#include "base/mem_allocator.h"
#include "runtime/evs_event.h"
#include "runtime/rtti_class.h"

#include <atomic>
#include <cstddef>
#include <cstdint>

class RTTI_Node;
class RTTI_ReferenceBase;
class RTTI_Connector;
class RTTI_Manager;
class RTTI_Graph;

// A manager's record of one node it holds; owned by the node.
class RTTI_HandleBase
{
public:
    RTTI_HandleBase(RTTI_Manager* manager, RTTI_Node* node) : m_Manager(manager), m_Node(node) {}
    RTTI_HandleBase(const RTTI_HandleBase&) = delete;
    RTTI_HandleBase& operator=(const RTTI_HandleBase&) = delete;
    virtual ~RTTI_HandleBase() = default;
    virtual const MOS_StringT<24, 1>& Handle_GetName() const = 0;

    RTTI_Manager* m_Manager;
    RTTI_Node* m_Node;
};

// The list node by which an object sits in one list of nodes; a list that lets go of it frees it.
class RTTI_ConnectorNode : public CON_ListDLL<RTTI_Node>::Node
{
public:
    RTTI_ConnectorNode(RTTI_Connector* connector, RTTI_Node* object);
    ~RTTI_ConnectorNode() override;
    void NodeBase_Release() override;

    RTTI_Connector* m_Connector;
    CON_ListDLL<RTTI_ConnectorNode>::Node m_MemberNode; // in the connector's memberships
};

// Membership of an object in any number of lists of nodes at once.
class RTTI_Connector
{
public:
    RTTI_Connector(RTTI_Node* owner) : m_Owner(owner), m_Memberships(this) {}
    RTTI_Connector(const RTTI_Connector&) = delete;
    RTTI_Connector& operator=(const RTTI_Connector&) = delete;
    // Leaves every list of nodes.
    virtual ~RTTI_Connector();

    RTTI_ConnectorNode* Connector_FindNode(const CON_ListDLL<RTTI_Node>* list) const;

    RTTI_Node* m_Owner;
    CON_ListDLL<RTTI_ConnectorNode> m_Memberships;
};

// A list of nodes: each node is at most once in it; adding it again moves it to the tail.
class RTTI_List : public CON_ListDLL<RTTI_Node>
{
public:
    explicit RTTI_List(void* owner = nullptr) : CON_ListDLL<RTTI_Node>(owner) {}
    // Adds the node at the tail (taking it out of from when given); returns 1, 0 for null.
    int List_AddNode(RTTI_Node* node, RTTI_List* from = nullptr);
    // Takes the node out of the list; 1 when it was in it.
    int List_RemoveNode(RTTI_Node* node);
    int List_Contains(const RTTI_Node* node) const;
};

class RTTI_Node : public RTTI_Connector
{
public:
    enum : uint32_t
    {
        NODE_ALIVE = 1,
        NODE_CONNECTABLE = 2,
        REFERENCE_NOTIFY = 1,
        REFERENCE_ACCEPT = 2,
        REFERENCE_GARBAGE = 8,
    };

    RTTI_Node();
    ~RTTI_Node() override;

    virtual void Node_OnReferenceCount(int32_t added, int32_t count);
    virtual void Node_OnGarbage();
    virtual RTTI_Class* GetClass() const { return RTTI_Node::GetStaticClass(); }
    virtual int32_t Node_GetClassIndex() const { return GetClass()->Class_GetIndex(); }
    virtual void RTTI_HeartBeatHandler(uint32_t callCounter, uint32_t beatNumber, int32_t rate,
                                       float beatTime, float elapsed);

    // The root's record: read inline, built by the first lookup (as RTTI_DECLARE_CLASS does).
    static RTTI_Class* GetStaticClass()
    {
        if (RTTI_Class* record = s_StaticClass.load(std::memory_order_acquire)) return record;
        return BuildStaticClass();
    }

    bool Node_IsKindOf(const RTTI_Class* cls) const { return GetClass()->Class_IsKindOf(cls); }
    bool Node_IsAlive() const { return (m_NodeFlags & NODE_ALIVE) != 0; }
    bool Node_IsConnectable() const { return (m_NodeFlags & NODE_CONNECTABLE) != 0; }
    bool Node_IsGarbage() const { return (m_ReferenceFlags & REFERENCE_GARBAGE) != 0; }
    uint64_t Node_GetId() const { return m_NodeId; }
    int32_t Node_GetReferenceCount() const { return m_References.ListDLL_GetCount(); }

    RTTI_Manager* Node_GetManager() const { return m_ManagerHandle ? m_ManagerHandle->m_Manager : nullptr; }
    const MOS_StringT<24, 1>& Node_GetManagedName(const MOS_StringT<24, 1>& defaultName) const
    {
        return m_ManagerHandle ? m_ManagerHandle->Handle_GetName() : defaultName;
    }
    // The list of the graph for an enumeration value (list keys: see rtti_graph.h).
    template <class E> RTTI_List* Node_GetGraphList(E value, int create);

    // Tells the node's own hook (when notifications are on), then its manager.
    void Node_OnReferenceCountChanged(int32_t added, int32_t count);
    void Node_MarkGarbage();
    void Node_ReleaseReferences();
    void Node_UnlinkReference(RTTI_ReferenceBase* reference, int notify);
    static void Node_MoveReferences(RTTI_Node* target, RTTI_Node* source, int notifySource, int notifyTarget);
    // Clears alive and connectable, then strips every connection of the node; null is ignored.
    static void Node_DisconnectEvents(RTTI_Node* node);

    // Beside the handlers list: a call to a receiver reads the list's owner and the flags.
    uint32_t m_NodeFlags = NODE_ALIVE | NODE_CONNECTABLE;
    CON_ListDLL<EVS_Handler> m_Handlers;
    CON_ListDLL<EVS_Event> m_Events;
    EVS_Event0<RTTI_Node, EVS_Tag::NodeGetsDeleted> NodeGetsDeleted;
    uint32_t m_ReferenceFlags = REFERENCE_ACCEPT;
    uint64_t m_NodeId;
    RTTI_HandleBase* m_ManagerHandle = nullptr;
    RTTI_Graph* m_Graph = nullptr;
    CON_ListDLL<RTTI_ReferenceBase> m_References;

    static RTTI_Node* Node_FromReferences(CON_ListDLL<RTTI_ReferenceBase>* list)
    {
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winvalid-offsetof"
        constexpr size_t offset = offsetof(RTTI_Node, m_References);
#pragma GCC diagnostic pop
        return reinterpret_cast<RTTI_Node*>(reinterpret_cast<char*>(list) - offset);
    }

private:
    void Node_TellManager(int32_t added, int32_t count);

    static inline constinit std::atomic<RTTI_Class*> s_StaticClass{nullptr};
    static RTTI_Class* BuildStaticClass();
};

bool EVS_Event::Event_IsFireable() const
{
    const EventConnections* connections = m_Connections;
    if (!connections) return false;
    const RTTI_Node* sender = static_cast<const RTTI_Node*>(connections->m_Handlers.ListDLL_GetOwner());
    return sender && sender->Node_IsAlive();
}

RTTI_Node* EVS_Handler::Handler_PrepareInvoke(const EVS_Record* record)
{
    if (m_Counting) return Handler_PrepareCountedInvoke(record);
    RTTI_Node* receiver = m_Receiver;
    return receiver && receiver->Node_IsConnectable() ? receiver : nullptr;
}

// Takes the object out of its owning pointer under the allocator lock, then destroys and frees it.
template <class T> void MOS_DeleteObjectPointer(T*& owner)
{
    MEM_Allocator::Allocator_Lock();
    T* object = owner;
    owner = nullptr;
    MEM_Allocator::Allocator_Unlock();
    delete object;
}

// Is the object (may be null) of the class or one derived from it.
inline bool RTTI_IsKindOf(const RTTI_Node* node, const RTTI_Class* cls)
{
    return node && node->GetClass()->Class_IsKindOf(cls);
}

// A weak reference: never keeps its target alive; the target empties it when it dies.
class RTTI_ReferenceBase
{
public:
    RTTI_ReferenceBase() : m_Link(this) {}
    RTTI_ReferenceBase(const RTTI_ReferenceBase&) = delete;
    RTTI_ReferenceBase& operator=(const RTTI_ReferenceBase&) = delete;
    virtual ~RTTI_ReferenceBase() { Reference_Release(); }

    // A reference is only ever linked into its target's m_References, so the target is the node that
    // holds that list: found from the list's address, without reading the list.
    RTTI_Node* Reference_Get() const
    {
        CON_ListDLL<RTTI_ReferenceBase>* list = m_Link.Node_GetList();
        return list ? RTTI_Node::Node_FromReferences(list) : nullptr;
    }
    void Reference_Set(RTTI_Node* node) { Reference_Retarget(node, 1, 1); }
    void Reference_Retarget(RTTI_Node* node, int notifyOld, int notifyNew);
    void Reference_Release();

    CON_ListDLL<RTTI_ReferenceBase>::Node m_Link;
};

template <class T> class RTTI_Reference : public RTTI_ReferenceBase
{
public:
    RTTI_Reference() = default;
    explicit RTTI_Reference(RTTI_Node* node) { Reference_Assign(node); }

    // Takes the node when it is null or of class T; becomes empty for another class.
    RTTI_Reference& operator=(RTTI_Node* node)
    {
        Reference_Assign(node);
        return *this;
    }
    void Reference_Assign(RTTI_Node* node)
    {
        RTTI_Node* target = node && node->GetClass()->Class_IsKindOf(T::GetStaticClass()) ? node : nullptr;
        if (target != Reference_Get()) Reference_Set(target);
    }
    T* Get() const { return static_cast<T*>(Reference_Get()); }
    T* operator->() const { return Get(); }
    explicit operator bool() const { return Reference_Get() != nullptr; }
};
