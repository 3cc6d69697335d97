/*
 * Keeps named nodes in lists by state and deletes them once they are garbaged. Manager_InsertNode
 * gives a node a Handle, whose two links sit in a list of the manager and a list of the node's
 * class record; reference changes reported by the node then move both links through
 * Manager_SetState. Garbaging only moves a node to the last state, and Manager_CollectGarbage does
 * the deleting. Name lookup uses one tree per class, which holds inserted and referenced nodes
 * only. Event handlers run in the middle of these steps, so insertion and collection test the
 * handle or list again after firing.
 */
#include "runtime/rtti_manager.h"

#include <string>

RTTI_DEFINE_CLASS(RTTI_Manager, "RTTI_Manager", RTTI_Node)

RTTI_Manager::NODE_STATE::Table* RTTI_Manager::NODE_STATE::GetStaticEnumByString()
{
    // A new state needs its pair here and a higher count in the header's MOS_StaticEnum and Table;
    // NS_NUMOF is a bound, not a state, and has no pair.
    static MOS_Static::Node<Table, 1> node;
    return CON_EnumByString_GetStatic(node, "RTTI_Manager::NODE_STATE::ITEM",
                                      {{NS_INSERTED, "NS_INSERTED"},
                                       {NS_REFERENCED, "NS_REFERENCED"},
                                       {NS_DEREFERENCED, "NS_DEREFERENCED"},
                                       {NS_GARBAGED, "NS_GARBAGED"}});
}

RTTI_Manager::NODE_EVENT::Table* RTTI_Manager::NODE_EVENT::GetStaticEnumByString()
{
    static MOS_Static::Node<Table, 1> node;
    return CON_EnumByString_GetStatic(node, "RTTI_Manager::NODE_EVENT::ITEM",
                                      {{NE_NODE_GETS_INSERTED, "NE_NODE_GETS_INSERTED"},
                                       {NE_NODE_GOT_REFERENCED, "NE_NODE_GOT_REFERENCED"},
                                       {NE_NODE_GOT_DEREFERENCED, "NE_NODE_GOT_DEREFERENCED"},
                                       {NE_NODE_GETS_GARBAGED, "NE_NODE_GETS_GARBAGED"},
                                       {NE_NODE_GETS_DELETED, "NE_NODE_GETS_DELETED"}});
}

RTTI_Manager::INSERT_RESULT::Table* RTTI_Manager::INSERT_RESULT::GetStaticEnumByString()
{
    static MOS_Static::Node<Table, 1> node;
    return CON_EnumByString_GetStatic(node, "RTTI_Manager::INSERT_RESULT::ITEM",
                                      {{IR_NODE_IS_NULL, "IR_NODE_IS_NULL"},
                                       {IR_NODE_ALREADY_MANAGED, "IR_NODE_ALREADY_MANAGED"},
                                       {IR_SUCCEEDED, "IR_SUCCEEDED"}});
}

RTTI_Manager::IMPORT_RESULT::Table* RTTI_Manager::IMPORT_RESULT::GetStaticEnumByString()
{
    static MOS_Static::Node<Table, 1> node;
    return CON_EnumByString_GetStatic(node, "RTTI_Manager::IMPORT_RESULT::ITEM",
                                      {{IR_NODE_IS_NULL, "IR_NODE_IS_NULL"},
                                       {IR_SOURCE_MANAGER_IS_NULL, "IR_SOURCE_MANAGER_IS_NULL"},
                                       {IR_NODE_NOT_IN_SOURCE_MANAGER, "IR_NODE_NOT_IN_SOURCE_MANAGER"},
                                       {IR_SUCCEEDED, "IR_SUCCEEDED"}});
}

// ---- state lists ----

RTTI_Manager::NodeLists::~NodeLists()
{
    for (auto& list : m_Lists)
        while (CON_ListDLL<RTTI_Node>::Node* first = list.ListDLL_GetFirst()) list.ListBase_Unlink(first);
}

void RTTI_Manager::NodeLists::NodeLists_SetState(RTTI_Node* node, int32_t membership, int32_t state)
{
    if (!node || !node->m_ManagerHandle) return;
    CON_ListDLL<RTTI_Node>::Node* link =
        static_cast<Handle*>(node->m_ManagerHandle)->Handle_GetListNode(membership);
    if (state < 0 || state >= NODE_STATE::NS_NUMOF)
    {
        if (CON_ListDLL<RTTI_Node>* list = link->Node_GetList()) list->ListBase_Unlink(link);
        return;
    }
    m_Lists[state].ListDLL_AppendNode(link);
}

RTTI_Manager::NodeClass::~NodeClass()
{
    if (!m_Names) return;
    while (CON_TreeAVL::Node* root = m_Names->TreeAVL_GetRoot()) m_Names->TreeAVL_Remove(root);
    MOS_DeleteObjectPointer(m_Names);
}

void RTTI_Manager::NodeClass::NodeClass_SetState(RTTI_Node* node, int32_t state)
{
    if (!node || !node->m_ManagerHandle) return;
    Handle* handle = static_cast<Handle*>(node->m_ManagerHandle);
    // Inserted and referenced nodes can be found by name; a dereferenced or garbaged one gives its
    // name up, so another node of the class can take it.
    if (state == NODE_STATE::NS_INSERTED || state == NODE_STATE::NS_REFERENCED)
    {
        if (!m_Names) m_Names = new CON_TreeAVL;
        if (handle->m_Tree != m_Names) m_Names->TreeAVL_Insert(handle); // a name taken first stays
    }
    else
    {
        NodeClass_RemoveName(handle);
    }
    NodeLists_SetState(node, 1, state);
}

void RTTI_Manager::NodeClass::NodeClass_RemoveName(Handle* handle)
{
    // A handle whose name was already taken is not in the tree, so it must not be removed from it.
    if (!m_Names || handle->m_Tree != m_Names) return;
    m_Names->TreeAVL_Remove(handle);
    if (m_Names->TreeAVL_GetCount() == 0) MOS_DeleteObjectPointer(m_Names);
}

RTTI_Node* RTTI_Manager::NodeClass::NodeClass_FindByName(const MOS_StringT<24, 1>& name) const
{
    if (!m_Names) return nullptr;
    CON_TreeAVL::NodeKeyString probe;
    // The probe borrows the caller's string for the search. The casts below hold because
    // NodeClass_SetState puts nothing but Handles in the tree.
    probe.m_Key = &name;
    CON_TreeAVL::Node* hit = m_Names->TreeAVL_Find(probe);
    return hit ? static_cast<Handle*>(static_cast<CON_TreeAVL::NodeKeyString*>(hit))->m_Node : nullptr;
}

// ---- manager ----

RTTI_Manager::RTTI_Manager()
{
    GetStaticClass()->Class_IncreaseInstanceCount();
}

RTTI_Manager::~RTTI_Manager()
{
    // Set first, so that reference changes during teardown no longer move nodes between states.
    // Nodes go before the class records, because a deleted handle still looks up its record in
    // Manager_OnHandleDeleted.
    m_ShuttingDown = 1;
    Manager_GarbageStates(NODE_STATE::NS_DEREFERENCED);
    Manager_CollectGarbage();
    for (NodeClass*& record : m_Classes) MOS_DeleteObjectPointer(record);
    GetStaticClass()->Class_DecreaseInstanceCount();
}

void RTTI_Manager::Manager_Fire(RTTI_Node* node, NODE_EVENT::ITEM event)
{
    if (NodeEvent.Event_IsFireable()) NodeEvent.Event_Fire(node, event);
}

RTTI_Manager::Handle* RTTI_Manager::Manager_GetHandle(const RTTI_Node* node) const
{
    if (!node || !node->m_ManagerHandle || node->m_ManagerHandle->m_Manager != this) return nullptr;
    return static_cast<Handle*>(node->m_ManagerHandle);
}

RTTI_Manager::NodeClass* RTTI_Manager::Manager_GetNodeClass(RTTI_Node* node, int create)
{
    if (!node) return nullptr;
    Handle* handle = Manager_GetHandle(node);
    // The index saved at insertion is preferred, so a managed node keeps the same record until its
    // handle goes.
    int32_t index = handle ? handle->m_ClassIndex : node->Node_GetClassIndex();
    if (index < 0 || index >= RTTI_MAX_NUM_OF_CLASSES) return nullptr;
    if (!m_Classes[index] && create) m_Classes[index] = new NodeClass;
    return m_Classes[index];
}

int32_t RTTI_Manager::Manager_GetNodeState(const RTTI_Node* node) const
{
    Handle* handle = Manager_GetHandle(node);
    if (!handle) return NODE_STATE::NS_NUMOF;
    // The state is not stored in the handle: it is the index of the manager list that holds the
    // handle's first link, found by comparing addresses. A link in none of the lists gives 4.
    const CON_ListDLL<RTTI_Node>* list = handle->m_Memberships[0].Node_GetList();
    for (int32_t s = 0; s < NODE_STATE::NS_NUMOF; ++s)
        if (list == &m_Lists.m_Lists[s]) return s;
    return NODE_STATE::NS_NUMOF;
}

void RTTI_Manager::Manager_SetState(RTTI_Node* node, int32_t state)
{
    m_Lists.NodeLists_SetState(node, 0, state);
    if (NodeClass* record = Manager_GetNodeClass(node, 1)) record->NodeClass_SetState(node, state);
}

void RTTI_Manager::Manager_OnHandleDeleted(Handle* handle)
{
    int32_t index = handle->m_ClassIndex;
    if (index >= 0 && index < RTTI_MAX_NUM_OF_CLASSES && m_Classes[index])
        m_Classes[index]->NodeClass_RemoveName(handle);
}

RTTI_Manager::INSERT_RESULT::ITEM
RTTI_Manager::Manager_InsertNode(RTTI_Node* node, const MOS_StringT<24, 1>& name, int checkOnly)
{
    if (!node) return INSERT_RESULT::IR_NODE_IS_NULL;
    // A name already in use is no failure: the node is inserted and listed, but lookups in its
    // class keep returning the earlier node while that one holds the name.
    if (node->m_ManagerHandle) return INSERT_RESULT::IR_NODE_ALREADY_MANAGED;
    if (checkOnly) return INSERT_RESULT::IR_SUCCEEDED;
    // Fired before the handle exists, so handlers see a node that has no state here yet.
    Manager_Fire(node, NODE_EVENT::NE_NODE_GETS_INSERTED);
    if (node->m_ManagerHandle) return INSERT_RESULT::IR_NODE_ALREADY_MANAGED; // a handler inserted it
    node->m_ManagerHandle = new Handle(name, this, node, node->Node_GetClassIndex());
    Manager_SetState(node, NODE_STATE::NS_INSERTED);
    return INSERT_RESULT::IR_SUCCEEDED;
}

RTTI_Node* RTTI_Manager::Manager_FindNode(const RTTI_Class* cls, const MOS_StringT<24, 1>& name) const
{
    if (!cls) return nullptr;
    // Indices are read from slot 1 to count, hence the extra slot. Names are kept per class, so
    // two classes may both hold the name; the first class in the order of the indices wins.
    int32_t indices[RTTI_MAX_NUM_OF_CLASSES + 1];
    int32_t count = cls->Class_GetClassIndices(indices, 1);
    for (int32_t i = 1; i <= count; ++i)
    {
        int32_t index = indices[i];
        if (index < 0 || index >= RTTI_MAX_NUM_OF_CLASSES || !m_Classes[index]) continue;
        if (RTTI_Node* hit = m_Classes[index]->NodeClass_FindByName(name)) return hit;
    }
    return nullptr;
}

int32_t RTTI_Manager::Manager_CollectNodes(const RTTI_Class* cls, CON_Array1D<RTTI_Node*, 0>& nodes) const
{
    // The array is appended to, not cleared, and receives plain pointers that do not count as
    // references; garbaged nodes still waiting for deletion are among them.
    if (!cls) return 0;
    int32_t indices[RTTI_MAX_NUM_OF_CLASSES + 1];
    int32_t count = cls->Class_GetClassIndices(indices, 1);
    int32_t appended = 0;
    for (int32_t i = 1; i <= count; ++i)
    {
        int32_t index = indices[i];
        if (index < 0 || index >= RTTI_MAX_NUM_OF_CLASSES || !m_Classes[index]) continue;
        for (const auto& list : m_Classes[index]->m_Lists)
            for (CON_ListDLL<RTTI_Node>::Node* n = list.ListDLL_GetFirst(); n; n = n->Node_GetNext())
            {
                nodes.Array_Append(n->Node_GetItem());
                ++appended;
            }
    }
    return appended;
}

void RTTI_Manager::Manager_SetReferenced(RTTI_Node* node)
{
    Manager_Fire(node, NODE_EVENT::NE_NODE_GOT_REFERENCED);
    Manager_SetState(node, NODE_STATE::NS_REFERENCED);
}

// Going from 2 references to 1 changes nothing; going from 1 to 0 moves a referenced node to
// NS_DEREFERENCED, where it waits. A new reference brings it back to NS_REFERENCED and, if its
// name is still free, into the name tree. A garbaged node matches neither branch, so a late
// reference does not rescue it.
void RTTI_Manager::Manager_OnNodeReferenceChanged(RTTI_Node* node, int32_t added, int32_t count)
{
    if (m_ShuttingDown || !Manager_GetHandle(node)) return;
    int32_t state = Manager_GetNodeState(node);
    if (added)
    {
        if (state == NODE_STATE::NS_INSERTED || state == NODE_STATE::NS_DEREFERENCED)
            Manager_SetReferenced(node);
    }
    else if (count == 0 && state == NODE_STATE::NS_REFERENCED)
    {
        Manager_Fire(node, NODE_EVENT::NE_NODE_GOT_DEREFERENCED);
        Manager_SetState(node, NODE_STATE::NS_DEREFERENCED);
    }
}

void RTTI_Manager::Manager_GarbageNode(RTTI_Node* node)
{
    if (!Manager_GetHandle(node)) return;
    Manager_Fire(node, NODE_EVENT::NE_NODE_GETS_GARBAGED);
    Manager_SetState(node, NODE_STATE::NS_GARBAGED);
}

void RTTI_Manager::Manager_CollectGarbage()
{
    CON_ListDLL<RTTI_Node>& garbage = m_Lists.m_Lists[NODE_STATE::NS_GARBAGED];
    // Handlers can change the list, so the tail is read anew each round. A node garbaged by a
    // handler lands at the tail and is taken first; the one before it then gets its
    // NE_NODE_GETS_DELETED event again on its turn.
    while (CON_ListDLL<RTTI_Node>::Node* last = garbage.ListDLL_GetLast())
    {
        RTTI_Node* node = last->Node_GetItem();
        Manager_Fire(node, NODE_EVENT::NE_NODE_GETS_DELETED);
        if (garbage.ListDLL_GetLast() != last) continue; // a handler moved or deleted it
        node->Node_MarkGarbage();
        if (garbage.ListDLL_GetLast() != last) continue;
        // The node's destructor deletes the handle, which unlinks the node from this list; the
        // loop advances by that.
        delete node;
    }
}

void RTTI_Manager::Manager_GarbageStates(int32_t lastState)
{
    // lastState must be below NS_GARBAGED. At 3, Manager_GarbageNode would put the node back at
    // the tail of the same list, and the check below would unlink it uncollected.
    for (int32_t s = 0; s <= lastState; ++s)
    {
        CON_ListDLL<RTTI_Node>& list = m_Lists.m_Lists[s];
        while (CON_ListDLL<RTTI_Node>::Node* last = list.ListDLL_GetLast())
        {
            Manager_GarbageNode(last->Node_GetItem());
            if (list.ListDLL_GetLast() == last) list.ListBase_Unlink(last); // cannot stay: avoid a loop
        }
    }
}

void RTTI_Manager::Manager_DeleteUnreferenced()
{
    // Referenced nodes are left out. A node that becomes dereferenced during the final collection
    // waits for the next call.
    for (int32_t s : {int32_t(NODE_STATE::NS_INSERTED), int32_t(NODE_STATE::NS_DEREFERENCED)})
    {
        CON_ListDLL<RTTI_Node>& list = m_Lists.m_Lists[s];
        while (CON_ListDLL<RTTI_Node>::Node* last = list.ListDLL_GetLast())
        {
            Manager_GarbageNode(last->Node_GetItem());
            if (list.ListDLL_GetLast() == last) list.ListBase_Unlink(last);
        }
    }
    Manager_CollectGarbage();
}

void RTTI_Manager::Manager_DeleteAll()
{
    Manager_GarbageStates(NODE_STATE::NS_DEREFERENCED);
    Manager_CollectGarbage();
}

RTTI_Manager::IMPORT_RESULT::ITEM RTTI_Manager::Manager_ImportNode(RTTI_Manager* source, RTTI_Node* node,
                                                                   int checkOnly)
{
    if (!node) return IMPORT_RESULT::IR_NODE_IS_NULL;
    if (!source) return IMPORT_RESULT::IR_SOURCE_MANAGER_IS_NULL;
    if (node->Node_GetManager() != source) return IMPORT_RESULT::IR_NODE_NOT_IN_SOURCE_MANAGER;
    if (checkOnly) return IMPORT_RESULT::IR_SUCCEEDED;
    // Copied, because the original sits in the handle deleted below.
    MOS_StringT<24, 1> name = node->m_ManagerHandle->Handle_GetName();
    // Takes the name out of the source's tree without firing a garbage event, as the node lives
    // on.
    source->Manager_SetState(node, NODE_STATE::NS_GARBAGED);
    MOS_DeleteObjectPointer(node->m_ManagerHandle);
    Manager_InsertNode(node, name, 0);
    // Insertion starts at NS_INSERTED, so a node that arrives with references is raised here; they
    // were added earlier and no change will report them.
    if (node->Node_GetReferenceCount() > 0) Manager_SetReferenced(node);
    return IMPORT_RESULT::IR_SUCCEEDED;
}

void RTTI_Manager::Manager_ImportManager(RTTI_Manager* source)
{
    if (!source || source == this) return;
    source->Manager_DeleteUnreferenced();

    // Nodes are gathered first because importing one unlinks it from the source lists being
    // walked.
    CON_Array1D<RTTI_Node*, 0> gathered;
    int32_t indices[RTTI_MAX_NUM_OF_CLASSES + 1];
    int32_t count = RTTI_Node::GetStaticClass()->Class_GetClassIndices(indices, 1);
    for (int32_t i = 1; i <= count; ++i)
    {
        int32_t index = indices[i];
        if (index < 0 || index >= RTTI_MAX_NUM_OF_CLASSES || !source->m_Classes[index]) continue;
        for (int32_t s : {int32_t(NODE_STATE::NS_REFERENCED), int32_t(NODE_STATE::NS_DEREFERENCED)})
            for (CON_ListDLL<RTTI_Node>::Node* n = source->m_Classes[index]->m_Lists[s].ListDLL_GetFirst(); n;
                 n = n->Node_GetNext())
                gathered.Array_Append(n->Node_GetItem());
    }

    for (RTTI_Node* node : gathered)
    {
        if (node->Node_GetManager() != source) continue;
        // Only a node of the same class (or one derived from it) may take the references over:
        // they are typed, and a node of another class of the same name must not receive them.
        RTTI_Node* existing = Manager_FindNode(node->GetClass(), node->m_ManagerHandle->Handle_GetName());
        // The zero flags leave both nodes' hooks and managers uninformed of the moves; the
        // duplicate itself stays with source.
        if (existing)
            RTTI_Node::Node_MoveReferences(existing, node, 0, 0);
        else
            Manager_ImportNode(source, node, 0);
    }
}

MOS_StringT<24, 1> RTTI_Manager::Manager_MakeUniqueName(const MOS_StringT<24, 1>& name)
{
    struct Counter
    {
        OS_CriticalSection lock;
        int32_t next = 0;
    };
    static MOS_Static::Node<Counter, 1> node;
    Counter* counter = node.Node_GetInstance();
    counter->lock.CriticalSection_Enter();
    int32_t number = counter->next;
    counter->next = number == INT32_MAX ? INT32_MIN : number + 1;
    counter->lock.CriticalSection_Leave();

    // With number 7, "door" becomes "door-7" and an empty name becomes "#7". No manager is asked
    // whether the result is free; uniqueness rests on the process-wide number.
    MOS_StringT<24, 1> result = name;
    result += name.StringMemory_IsEmpty() ? "#" : "-";
    result += std::to_string(number).c_str();
    return result;
}
