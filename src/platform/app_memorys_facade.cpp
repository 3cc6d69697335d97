// Fills the allocator facade of the base library with the memory system.
#include "base/mem_heap.h"
#include "platform/app_memorys.h"

void* MEM_HeapAlloc(std::size_t size)
{
    return APP_MemoryS::MemoryS_Alloc(size);
}

void* MEM_HeapAllocMovable(std::size_t size, void** owner)
{
    return APP_MemoryS::MemoryS_AllocMovable(size, owner);
}

void MEM_HeapFree(void* block)
{
    APP_MemoryS::MemoryS_Free(block);
}
