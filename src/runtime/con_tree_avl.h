// Intrusive AVL tree whose nodes carry their own key comparison.
#pragma once

#include "runtime/rtti_node.h"

#include <cstdint>

class CON_TreeAVL : public RTTI_Node
{
public:
    class Node
    {
    public:
        enum : uint32_t
        {
            BALANCED = 0,
            LEFT_HEAVY = 3,
            RIGHT_HEAVY = 4,
            BALANCE_MASK = 7,
        };

        Node() = default;
        Node(const Node&) = delete;
        Node& operator=(const Node&) = delete;
        // A node still in a tree is logged and taken out of it.
        virtual ~Node();
        // Negative when this key sorts before other's, 0 when equal, positive after.
        virtual int32_t Node_Compare(const Node& other) const = 0;

        uint32_t Node_GetBalance() const { return m_Flags & BALANCE_MASK; }
        CON_TreeAVL* Node_GetTree() const { return m_Tree; }

        uint32_t m_Flags = 0; // bits 0-2 balance; bits 3-31 belong to the node's user
        void* m_Reserved = nullptr;
        Node* m_Left = nullptr;
        Node* m_Right = nullptr;
        CON_TreeAVL* m_Tree = nullptr;
    };

    class NodeKeyString : public Node
    {
    public:
        NodeKeyString();
        explicit NodeKeyString(const MOS_StringT<24, 1>& key);
        ~NodeKeyString() override;
        int32_t Node_Compare(const Node& other) const override { return NodeKeyString_Compare(other); }
        int32_t NodeKeyString_Compare(const Node& other) const;
        // Copies the text into the node's own key string and points the key at it.
        void NodeKeyString_SetKey(const MOS_StringT<24, 1>& key);
        const MOS_StringT<24, 1>& NodeKeyString_GetKey() const { return *m_Key; }

        const MOS_StringT<24, 1>* m_Key;
        MOS_StringT<24, 1> m_KeyString;
        int64_t m_Value = 0; // user data (enumeration tables keep the value here)
    };

    struct Iterator
    {
        explicit Iterator(Node* start) : m_Start(start) {}
        Node* m_Stack[64];
        int32_t m_Top = -1;
        Node* m_Start;
    };

    CON_TreeAVL();
    ~CON_TreeAVL() override;

    RTTI_DECLARE_CLASS(CON_TreeAVL)

    // 1 when inserted; 0 when a node with an equal key is present (the node stays free).
    int TreeAVL_Insert(Node* node);
    // 1 when the node was in this tree and is now out of it; 0 otherwise.
    int TreeAVL_Remove(Node* node);
    Node* TreeAVL_Find(const Node& probe) const;
    NodeKeyString* TreeAVL_FindByString(const MOS_StringT<24, 1>& text) const;
    NodeKeyString* TreeAVL_FindByString(MOS_StringTemp text) const;
    // Removes and deletes every node (the tree must own them); returns the former count.
    int32_t TreeAVL_DeleteAll();
    // Writes the nodes in key order into the array (behind its old elements with append); returns the count.
    int32_t TreeAVL_GetNodes(CON_Array1D<Node*, 0>& nodes, int append) const;
    static Node* TreeAVL_IteratorNext(Iterator& it);
    Iterator TreeAVL_Begin() const { return Iterator(m_Root); }

    int32_t TreeAVL_GetCount() const { return m_Count; }
    Node* TreeAVL_GetRoot() const { return m_Root; }

    Node* m_Root = nullptr;
    Node* m_Pending = nullptr;
    int32_t m_Count = 0;
    void* m_Owner = nullptr;

private:
    friend class Node;
    Node* TreeAVL_InsertAt(Node* s, bool& grew);
    Node* TreeAVL_RemoveAt(Node* s, bool& shrank, int depth);
    Node* TreeAVL_RemoveMin(Node* s, bool& shrank);
    static Node* TreeAVL_LeftShrunk(Node* s, bool& shrank);
    static Node* TreeAVL_RightShrunk(Node* s, bool& shrank);
    void RemoveByIdentity(Node* node);

    // Removal along a known path (bit i: 1 = right at depth i) instead of key comparisons.
    uint64_t m_Path = 0;
    int32_t m_PathDepth = -1;
};
