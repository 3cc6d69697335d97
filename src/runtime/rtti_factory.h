// Creation of nodes from the name of their class: allocators registered under lower-case class names.
#pragma once

#include "runtime/con_tree_avl.h"
#include "runtime/rtti_node.h"

class RTTI_Factory : public RTTI_Node
{
    RTTI_DECLARE_CLASS(RTTI_Factory)

public:
    class NodeAllocatorBase
    {
    };

    // An allocator as the tree holds it.
    class NodeAllocatorKey : public NodeAllocatorBase, public CON_TreeAVL::NodeKeyString
    {
    public:
        virtual RTTI_Node* NodeAllocator_Create() = 0;
    };

    // The allocator of one class; its key points at the class record's lower-case name.
    template <class T> class NodeAllocator : public NodeAllocatorKey
    {
    public:
        NodeAllocator() { m_Key = &T::GetStaticClass()->Class_GetLowerName(); }
        RTTI_Node* NodeAllocator_Create() override { return new T; }
    };

    // Registers RTTI_Node itself.
    RTTI_Factory();
    // Removes and deletes every allocator.
    ~RTTI_Factory() override;

    // 1 when added; 0 when a class of the same lower-case name was registered before.
    template <class T> int Factory_RegisterClass()
    {
        auto* allocator = new NodeAllocator<T>;
        if (m_Allocators.TreeAVL_Insert(allocator)) return 1;
        delete allocator;
        return 0;
    }

    // A new instance of the named class, or null. exact 0: "A"-"Z" are lowered first.
    RTTI_Node* Factory_CreateNode(const MOS_StringT<24, 1>& className, int exact);
    int32_t Factory_GetCount() const { return m_Allocators.TreeAVL_GetCount(); }

private:
    CON_TreeAVL m_Allocators;
};
