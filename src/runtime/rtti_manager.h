// A population of named nodes, owned and moved through the states inserted, referenced,
// dereferenced and garbaged by their references; lookups by class and name; merging of managers.
#pragma once

#include "base/os_critical_section.h"
#include "runtime/con_enum_by_string.h"
#include "runtime/con_tree_avl.h"
#include "runtime/rtti_node.h"

class RTTI_Manager;

namespace EVS_Tag
{
struct NodeEvent;
}

// The manager's record of one node: its managed name (the tree key) and M list memberships.
template <int M> class RTTI_Handle : public RTTI_HandleBase, public CON_TreeAVL::NodeKeyString
{
public:
    RTTI_Handle(const MOS_StringT<24, 1>& name, RTTI_Manager* manager, RTTI_Node* node, int32_t classIndex)
        : RTTI_HandleBase(manager, node), CON_TreeAVL::NodeKeyString(name), m_ClassIndex(classIndex)
    {
        for (auto& membership : m_Memberships) membership.Node_SetItem(node);
    }
    // Leaves both lists and the name tree.
    ~RTTI_Handle() override;

    const MOS_StringT<24, 1>& Handle_GetName() const override { return NodeKeyString_GetKey(); }
    CON_ListDLL<RTTI_Node>::Node* Handle_GetListNode(int32_t index) { return &m_Memberships[index]; }

    CON_ListDLL<RTTI_Node>::Node m_Memberships[M]; // 0: a manager state list; 1: a class state list
    int32_t m_ClassIndex;                          // the class the node had when it was inserted
};

class RTTI_Manager : public RTTI_Node
{
    RTTI_DECLARE_CLASS(RTTI_Manager)

public:
    struct NODE_STATE : MOS_StaticEnum<NODE_STATE, 4>
    {
        enum ITEM : int32_t
        {
            NS_INSERTED,
            NS_REFERENCED,
            NS_DEREFERENCED,
            NS_GARBAGED,
            NS_NUMOF
        };
        using Table = CON_EnumByString<ITEM, 4>;
        static Table* GetStaticEnumByString();
    };
    struct NODE_EVENT : MOS_StaticEnum<NODE_EVENT, 5>
    {
        enum ITEM : int32_t
        {
            NE_NODE_GETS_INSERTED,
            NE_NODE_GOT_REFERENCED,
            NE_NODE_GOT_DEREFERENCED,
            NE_NODE_GETS_GARBAGED,
            NE_NODE_GETS_DELETED
        };
        using Table = CON_EnumByString<ITEM, 5>;
        static Table* GetStaticEnumByString();
    };
    struct INSERT_RESULT : MOS_StaticEnum<INSERT_RESULT, 3>
    {
        enum ITEM : int32_t
        {
            IR_NODE_IS_NULL,
            IR_NODE_ALREADY_MANAGED,
            IR_SUCCEEDED
        };
        using Table = CON_EnumByString<ITEM, 3>;
        static Table* GetStaticEnumByString();
    };
    struct IMPORT_RESULT : MOS_StaticEnum<IMPORT_RESULT, 4>
    {
        enum ITEM : int32_t
        {
            IR_NODE_IS_NULL,
            IR_SOURCE_MANAGER_IS_NULL,
            IR_NODE_NOT_IN_SOURCE_MANAGER,
            IR_SUCCEEDED
        };
        using Table = CON_EnumByString<ITEM, 4>;
        static Table* GetStaticEnumByString();
    };

    using Handle = RTTI_Handle<2>;

    // Four lists of nodes, one per state, for one membership of the handles.
    class NodeLists
    {
    public:
        NodeLists() = default;
        NodeLists(const NodeLists&) = delete;
        NodeLists& operator=(const NodeLists&) = delete;
        // Unlinks every entry.
        virtual ~NodeLists();
        // A state above 3 only unlinks the membership; otherwise it moves to that list's tail.
        void NodeLists_SetState(RTTI_Node* node, int32_t membership, int32_t state);

        CON_ListDLL<RTTI_Node> m_Lists[NODE_STATE::NS_NUMOF];
    };

    // The lists of one class and its name tree (nodes inserted or referenced).
    class NodeClass : public NodeLists
    {
    public:
        ~NodeClass() override;
        void NodeClass_SetState(RTTI_Node* node, int32_t state);
        RTTI_Node* NodeClass_FindByName(const MOS_StringT<24, 1>& name) const;
        void NodeClass_RemoveName(Handle* handle);

        CON_TreeAVL* m_Names = nullptr;
    };

    RTTI_Manager();
    ~RTTI_Manager() override;

    INSERT_RESULT::ITEM Manager_InsertNode(RTTI_Node* node, const MOS_StringT<24, 1>& name, int checkOnly);
    RTTI_Node* Manager_FindNode(const RTTI_Class* cls, const MOS_StringT<24, 1>& name) const;
    // Appends the nodes of the class and its derived classes in all states; the number appended.
    int32_t Manager_CollectNodes(const RTTI_Class* cls, CON_Array1D<RTTI_Node*, 0>& nodes) const;
    void Manager_SetReferenced(RTTI_Node* node);
    void Manager_OnNodeReferenceChanged(RTTI_Node* node, int32_t added, int32_t count);
    void Manager_GarbageNode(RTTI_Node* node);
    void Manager_CollectGarbage();
    void Manager_DeleteUnreferenced();
    void Manager_DeleteAll();
    IMPORT_RESULT::ITEM Manager_ImportNode(RTTI_Manager* source, RTTI_Node* node, int checkOnly);
    void Manager_ImportManager(RTTI_Manager* source);
    NodeClass* Manager_GetNodeClass(RTTI_Node* node, int create);
    // The state of a node of this manager (4: none).
    int32_t Manager_GetNodeState(const RTTI_Node* node) const;
    static MOS_StringT<24, 1> Manager_MakeUniqueName(const MOS_StringT<24, 1>& name);

    EVS_Event2<RTTI_Node*, NODE_EVENT::ITEM const, RTTI_Manager, EVS_Tag::NodeEvent> NodeEvent;

private:
    friend class RTTI_Handle<2>;
    void Manager_Fire(RTTI_Node* node, NODE_EVENT::ITEM event);
    void Manager_SetState(RTTI_Node* node, int32_t state);
    void Manager_GarbageStates(int32_t lastState);
    void Manager_OnHandleDeleted(Handle* handle);
    Handle* Manager_GetHandle(const RTTI_Node* node) const;

    int32_t m_ShuttingDown = 0;
    NodeLists m_Lists;
    NodeClass* m_Classes[RTTI_MAX_NUM_OF_CLASSES] = {};
    OS_CriticalSection m_Lock;
};

template <int M> RTTI_Handle<M>::~RTTI_Handle()
{
    for (auto& membership : m_Memberships)
        if (CON_ListDLL<RTTI_Node>* list = membership.Node_GetList()) list->ListBase_Unlink(&membership);
    if (m_Tree && m_Manager) m_Manager->Manager_OnHandleDeleted(this);
}
