// Nodes of the data tree: names, children kept in a name index and an ordered array, dotted paths,
// the generic value-row interface, and path references to nodes.
#pragma once

#include "base/con_array.h"
#include "base/con_list_dll.h"
#include "base/mos_string.h"
#include "runtime/con_tree_avl.h"
#include "runtime/rtti_node.h"

#include <cstdint>

class DAB_Node;
class DES_Section;
class DES_Writer;

using DAB_Text = MOS_StringT<24, 1>;

// The children of one node: an index by exact name and an array in attach order (until a detach
// moves the last entry into the freed place).
class DAB_NodeChildren : public CON_TreeAVL
{
public:
    // A node's entry in its parent's index; the key is the node's name.
    class Child : public CON_TreeAVL::NodeKeyString
    {
    public:
        explicit Child(DAB_Node* node) : m_Node(node) {}
        ~Child() override = default;

        DAB_Node* m_Node;
        int32_t m_Position = -1;
    };

    explicit DAB_NodeChildren(DAB_Node* owner) : m_OwnerNode(owner) {}
    ~DAB_NodeChildren() override;

    int32_t Children_GetCount() const { return m_Array.Array_GetCount(); }
    DAB_Node* Children_Get(int32_t i) const { return m_Array[i]->m_Node; }
    // A value no list of children had before, for a new list and after every attach and detach:
    // while a list's stamp stays, so does its array.
    static uint64_t Children_NextStamp();

    DAB_Node* m_OwnerNode;
    CON_Array1D<Child*> m_Array;
    uint64_t m_Stamp = Children_NextStamp();
};

class DAB_Node : public RTTI_Node
{
    RTTI_DECLARE_CLASS(DAB_Node)

public:
    enum : uint32_t
    {
        FLAG_CONFIG_ENTRY = 0x01,
        FLAG_CONFIG = 0x02,
        FLAG_HASH = 0x04,
        FLAG_GARBAGE = 0x08,
        FLAG_KEEP_CHILDREN = 0x10,
        FLAG_CONFIG_STAMPED = 0x20,
        FLAG_STRING_ROW0 = 0x40,
    };

    DAB_Node();
    // Only for a node that is detached and has no children (the factory sees to it).
    ~DAB_Node() override;

    // ---- value rows (no rows here) ----
    virtual void Value_SetCount(int32_t count);
    virtual int32_t Value_GetCount() const;
    virtual void Value_SetFromText(int32_t row, const DAB_Text& text);
    virtual DAB_Text Value_GetAsText(int32_t row);
    virtual int32_t Value_GetState(int32_t row) const;
    virtual void Node_CopyValues(DAB_Node* from);
    virtual int32_t Node_FindValueText(const DAB_Text& text);
    virtual int32_t Node_RemoveValue(int32_t row);

    // Every change of a row ends here; keeps the configuration entry of a config node up to date.
    void Node_OnValueChanged(int32_t row);

    // ---- tree ----
    void Node_ChildAttach(DAB_Node* child);
    void Node_ChildDetach(DAB_Node* child);
    DAB_Node* Node_GetChild(const MOS_StringTemp& name, int deep) const;
    // Whether a direct child is named "EditorVisual" (an item shown with an editor visual).
    bool Node_HasEditorVisual() const;
    DAB_Node* Node_GetChildByPath(const MOS_StringTemp& path, int32_t start) const;
    int32_t Node_FindAllByPath(const MOS_StringTemp& path, CON_Array1D<DAB_Node*>& out);
    DAB_Node* Node_FindNode(const MOS_StringTemp& nameOrPath) const;
    template <class T> T* FindNode(const MOS_StringTemp& nameOrPath) const
    {
        DAB_Node* node = Node_FindNode(nameOrPath);
        return RTTI_IsKindOf(node, T::GetStaticClass()) ? static_cast<T*>(node) : nullptr;
    }
    uint32_t Node_CountChildren(int recursive) const;
    DAB_Text Node_GetPath(const DAB_Node* relativeTo) const;
    void Node_SetName(const MOS_StringTemp& text);
    DAB_Node* Node_Clone(const MOS_StringTemp& name, int deep);
    void Node_MoveToList(CON_ListDLL<DAB_Node>* list, int skipSelf, int recursive, int mark);

    // ---- DES record ----
    void Node_ReadValuesFromDes(DES_Section& record);
    void Node_WriteToDes(DES_Writer& writer);

    // ---- reading the tree ----
    const DAB_Text& Node_GetName() const { return m_ChildEntry.m_KeyString; }
    DAB_Node* Node_GetParent() const
    {
        CON_TreeAVL* tree = m_ChildEntry.Node_GetTree();
        return tree ? static_cast<DAB_NodeChildren*>(tree)->m_OwnerNode : nullptr;
    }
    DAB_Node* Node_GetRoot();
    int32_t Node_GetNumOfChildren() const { return m_Children ? m_Children->Children_GetCount() : 0; }
    DAB_Node* Node_GetChildAt(int32_t i) const { return m_Children->Children_Get(i); }
    // The stamp of the children (DAB_NodeChildren::m_Stamp); 0 without any.
    uint64_t Node_GetChildrenStamp() const { return m_Children ? m_Children->m_Stamp : 0; }
    int32_t Node_GetPosition() const { return m_ChildEntry.m_Position; }
    // The owner of the node list the node is in, or null.
    void* Node_GetListOwner() const
    {
        CON_ListDLL<DAB_Node>* list = m_ListLink.Node_GetList();
        return list ? list->ListDLL_GetOwner() : nullptr;
    }

    uint32_t m_Flags = 0;
    DAB_NodeChildren::Child m_ChildEntry;
    DAB_NodeChildren* m_Children = nullptr;
    CON_ListDLL<DAB_Node>::Node m_ListLink;

private:
    // Attaches without the configuration step; 0 on a name clash.
    int Node_AttachEntry(DAB_Node* child);
};

// A node found below an owner by a child name or a dotted path; the result is cached until it dies.
template <class T> class DAB_PathReference
{
public:
    DAB_PathReference() = default;
    DAB_PathReference(const DAB_PathReference&) = delete;
    DAB_PathReference& operator=(const DAB_PathReference&) = delete;

    void PathReference_Set(DAB_Node* owner, const MOS_StringTemp& path)
    {
        m_Target.Reference_Set(nullptr);
        m_Owner.Reference_Assign(owner);
        m_Path = path;
    }
    void PathReference_SetTarget(RTTI_Node* target)
    {
        m_Target.Reference_Assign(target);
        m_Owner.Reference_Set(nullptr);
    }
    void PathReference_Clear()
    {
        m_Target.Reference_Set(nullptr);
        m_Owner.Reference_Set(nullptr);
        m_Path = MOS_StringTemp();
    }
    T* PathReference_Get()
    {
        if (T* target = m_Target.Get()) return target;
        DAB_Node* owner = m_Owner.Get();
        if (!owner) return nullptr;
        DAB_Node* found = m_Path.StringMemory_ContainsChar(u'.', 0) ? owner->Node_GetChildByPath(m_Path, 0)
                                                                    : owner->Node_GetChild(m_Path, 0);
        m_Target.Reference_Assign(found);
        return m_Target.Get();
    }

    RTTI_Reference<DAB_Node> m_Owner;
    RTTI_Reference<T> m_Target;
    DAB_Text m_Path;
};
