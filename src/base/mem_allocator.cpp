// The allocator and its lock as statics.
#include "base/mem_allocator.h"

#include "base/mos_static.h"

MEM_Allocator* MEM_Allocator::GetInstance()
{
    static MOS_Static::Node<MEM_Allocator, 1> s_node;
    return s_node.Node_GetInstance();
}

OS_CriticalSection* MEM_Allocator::Allocator_GetLock()
{
    // A node separate from the allocator's, so reaching the lock does not itself ask for the
    // allocator instance.
    static MOS_Static::Node<OS_CriticalSection, 1> s_node;
    return s_node.Node_GetInstance();
}
