// Statics registry and lock.
#include "base/mos_static.h"
#include "base/mos_zero_float.h"

namespace MOS_Static
{

// Being function-local, the lock is ready even when another source file's static initialisation
// asks for it first.
OS_CriticalSection& Static_GetLock()
{
    static OS_CriticalSection s_lock;
    return s_lock;
}

void Static_Lock()
{
    Static_GetLock().CriticalSection_Enter();
}

void Static_Unlock()
{
    Static_GetLock().CriticalSection_Leave();
}

CON_ListDLL<NodeBase>& Static_GetNodeList()
{
    static CON_ListDLL<NodeBase> s_list;
    return s_list;
}

void Static_RegisterNode(NodeBase* node)
{
    // Node_GetInstance already holds this lock when it calls here, so the lock has to be
    // re-entrant.
    Static_Lock();
    if (node)
    {
        CON_ListDLL<NodeBase>& list = Static_GetNodeList();
        // A node already at the tail of this list needs no move; otherwise it must leave its
        // present list before being appended.
        if (list.ListDLL_GetLast() != node || node->Node_GetList() != &list)
        {
            if (CON_ListDLL<NodeBase>* owner = node->Node_GetList()) owner->ListBase_Unlink(node);
            list.ListDLL_AppendNode(node);
        }
    }
    Static_Unlock();
}

void Static_UnregisterNode(NodeBase* node)
{
    Static_Lock();
    if (node)
    {
        CON_ListDLL<NodeBase>& list = Static_GetNodeList();
        // The unlink is only for a node in this list, but the release runs for one that was never
        // registered too.
        if (node->Node_GetList() == &list) list.ListBase_Unlink(node);
        node->NodeBase_Release();
    }
    Static_Unlock();
}

} // namespace MOS_Static

unsigned int MOS_GetInvalidIndex()
{
    static MOS_Static::Node<unsigned int, 1> s_node;
    return *s_node.Node_GetInstance([](unsigned int* p) { new (p) unsigned int(0xFFFFFFFFu); });
}

// Returns a reference into the node's storage, so callers may keep its address; const guards the
// shared value.
const float& MOS_GetZeroFloat()
{
    static MOS_Static::Node<float, 1> s_node;
    return *s_node.Node_GetInstance([](float* p) { new (p) float(0.0f); });
}

const int32_t& MOS_GetZeroInt()
{
    static MOS_Static::Node<int32_t, 1> s_node;
    return *s_node.Node_GetInstance([](int32_t* p) { new (p) int32_t(0); });
}
