// The factory of the data tree: creates nodes by class name, clones them, and deletes them through
// garbage lists that are collected once per frame.
#pragma once

#include "data/dab_node.h"
#include "runtime/rtti_factory.h"

class DAB_DataBase;

class DAB_Factory : public RTTI_Factory
{
    RTTI_DECLARE_CLASS(DAB_Factory)

public:
    enum : uint32_t
    {
        FLAG_MIRROR = 1,
    };

    DAB_Factory();
    ~DAB_Factory() override;

    // A new unattached node of the named class (case of the name ignored), or null.
    DAB_Node* Node_Create(const MOS_StringTemp& typeName, const MOS_StringTemp& name, int32_t rows);
    // A copy of the node's class, flags and set rows (with deep, of its children); unattached.
    DAB_Node* Factory_CloneNode(DAB_Node* source, const MOS_StringTemp& name, int deep);
    // Deletes the node (or only its children); 1 done, 0 nothing to do.
    int Factory_DeleteNode(DAB_Node** node, int childrenOnly, int immediate);
    virtual void Factory_ReleaseNode(DAB_Node* node);
    void Factory_GarbageCollect();
    void Factory_GarbageImmediateCollect();
    void Factory_SetConfigLocation(DAB_Node* owner, const MOS_StringTemp& path);

    uint32_t m_Flags = FLAG_MIRROR;
    RTTI_Reference<DAB_DataBase> m_DataBase;
    DAB_PathReference<DAB_Node> m_ConfigLocation;
    CON_ListDLL<DAB_Node> m_Live;
    CON_ListDLL<DAB_Node> m_Garbage;
    CON_ListDLL<DAB_Node> m_Immediate;

private:
    void Factory_ReleaseList(CON_ListDLL<DAB_Node>& list);
};

// Hands the node that the reference holds to its factory's deferred deletion and empties the
// reference; nothing for an empty reference or a node of no factory.
void DAB_GarbageReferencedNode(RTTI_ReferenceBase& reference);
