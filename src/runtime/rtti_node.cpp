/*
 * Ties nodes to the lists, references, manager and event connections that point at them, so that
 * either side can let go when the other ends. A reference is linked into its target's
 * m_References, and the length of that list is the reference count. Adding or dropping a link can
 * run the node's hook and report the new count to its manager. Membership in an RTTI_List is a
 * separate RTTI_ConnectorNode, linked both in the list and in the node, which lets a dying node
 * leave its lists.
 */
#include "runtime/rtti_node.h"

#include "runtime/rtti_graph.h"
#include "runtime/rtti_manager.h"

#include <atomic>

// ---- lists of nodes ----

RTTI_ConnectorNode::RTTI_ConnectorNode(RTTI_Connector* connector, RTTI_Node* object)
    : CON_ListDLL<RTTI_Node>::Node(object), m_Connector(connector), m_MemberNode(this)
{
    connector->m_Memberships.ListDLL_AppendNode(&m_MemberNode);
}

RTTI_ConnectorNode::~RTTI_ConnectorNode()
{
    if (CON_ListDLL<RTTI_ConnectorNode>* memberships = m_MemberNode.Node_GetList())
        memberships->ListBase_Unlink(&m_MemberNode);
    if (CON_ListDLL<RTTI_Node>* list = Node_GetList()) list->ListBase_Unlink(this);
}

// Deletes itself, so a membership must be created with new, as List_AddNode does.
void RTTI_ConnectorNode::NodeBase_Release()
{
    delete this;
}

RTTI_Connector::~RTTI_Connector()
{
    while (CON_ListDLL<RTTI_ConnectorNode>::Node* first = m_Memberships.ListDLL_GetFirst())
        delete first->Node_GetItem();
}

RTTI_ConnectorNode* RTTI_Connector::Connector_FindNode(const CON_ListDLL<RTTI_Node>* list) const
{
    // Walks the lists this node is in, not the entries of the list, so the cost grows with the
    // node's memberships.
    for (CON_ListDLL<RTTI_ConnectorNode>::Node* n = m_Memberships.ListDLL_GetFirst(); n;
         n = n->Node_GetNext())
        if (n->Node_GetItem()->Node_GetList() == list) return n->Node_GetItem();
    return nullptr;
}

int RTTI_List::List_AddNode(RTTI_Node* node, RTTI_List* from)
{
    if (!node) return 0;
    if (from && from != this)
        if (RTTI_ConnectorNode* old = node->Connector_FindNode(from)) from->ListBase_Remove(old);
    // An existing membership is reused, so a node is in a list at most once; adding it again moves
    // it to the tail.
    RTTI_ConnectorNode* cn = node->Connector_FindNode(this);
    if (!cn) cn = new RTTI_ConnectorNode(node, node);
    return ListDLL_AppendNode(cn);
}

int RTTI_List::List_RemoveNode(RTTI_Node* node)
{
    if (!node) return 0;
    RTTI_ConnectorNode* cn = node->Connector_FindNode(this);
    if (!cn) return 0;
    return ListBase_Remove(cn);
}

int RTTI_List::List_Contains(const RTTI_Node* node) const
{
    return node && node->Connector_FindNode(this) ? 1 : 0;
}

// ---- node ----

namespace
{
// Process-wide node numbers. A plain atomic has no exit destructor, so threads still running
// while the process exits (after a fatal stop) can draw numbers too.
uint64_t NextNodeId()
{
    static std::atomic<uint64_t> s_next{0};
    // Relaxed order is enough: the numbers must differ, but no other data is published with them.
    return s_next.fetch_add(1, std::memory_order_relaxed);
}
} // namespace

RTTI_Class* RTTI_Node::BuildStaticClass()
{
    alignas(RTTI_Class) static unsigned char storage[sizeof(RTTI_Class)];
    return RTTI_BuildStaticClass(s_StaticClass, storage, "RTTI_Node", sizeof(RTTI_Node), nullptr);
}

RTTI_Node::RTTI_Node()
    : RTTI_Connector(this), m_Handlers(this), m_Events(this), m_NodeId(NextNodeId()), m_References(this)
{
    GetStaticClass()->Class_IncreaseInstanceCount();
}

RTTI_Node::~RTTI_Node()
{
    // Refusing new references first keeps the list from being refilled by code that the manager
    // runs during the loop below.
    m_ReferenceFlags &= ~REFERENCE_ACCEPT;
    while (CON_ListDLL<RTTI_ReferenceBase>::Node* first = m_References.ListDLL_GetFirst())
    {
        m_References.ListBase_Remove(first);
        // Tells the manager directly, without the virtual Node_OnReferenceCount, whose derived
        // override is already out of reach during destruction. With 3 references the manager hears
        // counts 2, 1 and 0.
        Node_TellManager(0, m_References.ListDLL_GetCount());
    }
    // A node being deleted is no longer shared: without a graph or handle there is nothing to take.
    if (m_Graph) MOS_DeleteObjectPointer(m_Graph);
    // Must follow the reference loop, which reaches the manager through this handle.
    if (m_ManagerHandle) MOS_DeleteObjectPointer(m_ManagerHandle);
    GetStaticClass()->Class_DecreaseInstanceCount();
    // Connections whose event or handler is not a member of the node would otherwise point at it.
    m_NodeFlags &= ~(NODE_ALIVE | NODE_CONNECTABLE);
    Node_DisconnectEvents(this);
}

void RTTI_Node::Node_OnReferenceCount(int32_t, int32_t) {}

void RTTI_Node::Node_OnGarbage() {}

void RTTI_Node::RTTI_HeartBeatHandler(uint32_t, uint32_t, int32_t, float, float) {}

void RTTI_Node::Node_OnReferenceCountChanged(int32_t added, int32_t count)
{
    if (m_ReferenceFlags & REFERENCE_NOTIFY) Node_OnReferenceCount(added, count);
    Node_TellManager(added, count);
}

void RTTI_Node::Node_TellManager(int32_t added, int32_t count)
{
    if (m_ManagerHandle && m_ManagerHandle->m_Manager)
        m_ManagerHandle->m_Manager->Manager_OnNodeReferenceChanged(this, added, count);
}

void RTTI_Node::Node_MarkGarbage()
{
    // Set before the hook and the event, so both find the node already marked.
    m_ReferenceFlags |= REFERENCE_GARBAGE;
    Node_OnGarbage();
    if (NodeGetsDeleted.Event_IsFireable()) NodeGetsDeleted.Event_Fire();
}

void RTTI_Node::Node_ReleaseReferences()
{
    while (CON_ListDLL<RTTI_ReferenceBase>::Node* first = m_References.ListDLL_GetFirst())
    {
        m_References.ListBase_Remove(first);
        Node_OnReferenceCountChanged(0, m_References.ListDLL_GetCount());
    }
}

void RTTI_Node::Node_UnlinkReference(RTTI_ReferenceBase* reference, int notify)
{
    if (!reference || reference->m_Link.Node_GetList() != &m_References) return;
    m_References.ListBase_Remove(&reference->m_Link);
    if (notify) Node_OnReferenceCountChanged(0, m_References.ListDLL_GetCount());
}

void RTTI_Node::Node_MoveReferences(RTTI_Node* target, RTTI_Node* source, int notifySource, int notifyTarget)
{
    if (!source || source == target) return;
    while (CON_ListDLL<RTTI_ReferenceBase>::Node* first = source->m_References.ListDLL_GetFirst())
    {
        RTTI_ReferenceBase* reference = first->Node_GetItem();
        // A null target, or one that refuses references, leaves the reference empty rather than on
        // source.
        reference->Reference_Retarget(target, notifySource, notifyTarget);
        if (reference->m_Link.Node_GetList() == &source->m_References) break; // cannot move: stop
    }
}

void RTTI_Node::Node_DisconnectEvents(RTTI_Node* node)
{
    if (!node) return;
    node->m_NodeFlags &= ~(NODE_ALIVE | NODE_CONNECTABLE);
    while (CON_ListDLL<EVS_Handler>::Node* first = node->m_Handlers.ListDLL_GetFirst())
    {
        EVS_Handler* handler = first->Node_GetItem();
        handler->Handler_DisconnectAll();
        if (node->m_Handlers.ListDLL_GetFirst() == first) handler->Handler_ReleaseData();
    }
    while (CON_ListDLL<EVS_Event>::Node* first = node->m_Events.ListDLL_GetFirst())
    {
        EVS_Event* event = first->Node_GetItem();
        event->Event_DisconnectAll();
        // Each step runs only if the one before left this event at the front, since it may be gone
        // by then; the last unlink makes sure the loop advances.
        if (node->m_Events.ListDLL_GetFirst() == first) event->Event_ReleaseData();
        if (node->m_Events.ListDLL_GetFirst() == first) node->m_Events.ListBase_Unlink(first);
    }
}

// ---- references ----

void RTTI_ReferenceBase::Reference_Retarget(RTTI_Node* node, int notifyOld, int notifyNew)
{
    // The old link is removed before the new target is tested, because one link can sit in one
    // list at a time; a null target or one without REFERENCE_ACCEPT leaves the reference empty.
    // The old node's hook therefore runs while the reference points nowhere.
    RTTI_Node* old = Reference_Get();
    if (node == old) return;
    if (old)
    {
        old->m_References.ListBase_Remove(&m_Link);
        if (notifyOld) old->Node_OnReferenceCountChanged(0, old->m_References.ListDLL_GetCount());
    }
    if (node && (node->m_ReferenceFlags & RTTI_Node::REFERENCE_ACCEPT))
    {
        node->m_References.ListDLL_AppendNode(&m_Link);
        if (notifyNew) node->Node_OnReferenceCountChanged(1, node->m_References.ListDLL_GetCount());
    }
}

void RTTI_ReferenceBase::Reference_Release()
{
    RTTI_Node* old = Reference_Get();
    // An empty reference returns here, so releasing twice changes no count. Otherwise the node is
    // always notified, while Reference_Retarget leaves that to its flags.
    if (!old) return;
    old->m_References.ListBase_Remove(&m_Link);
    old->Node_OnReferenceCountChanged(0, old->m_References.ListDLL_GetCount());
}
