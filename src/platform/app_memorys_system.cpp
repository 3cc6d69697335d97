// The program's allocator is the C library's: the allocator facade (MEM_HeapAlloc and its siblings)
// uses malloc and free, and operator new stays the standard library's (TARVO_SYSTEM_ALLOCATOR; the
// sanitizer builds use it). The memory system still serves private instances. A program links this
// source or app_memorys_global.cpp, never both.
#include "base/mem_heap.h"
#include "platform/app_memorys.h"

#include <cstdlib>
#include <new>

void* MEM_HeapAlloc(std::size_t size)
{
    void* p = std::malloc(size ? size : 1);
    if (!p) throw std::bad_alloc();
    return p;
}

void* MEM_HeapAllocMovable(std::size_t size, void**)
{
    return MEM_HeapAlloc(size);
}

bool MEM_HeapGrowMovable(void*, std::size_t)
{
    return false;
}

void MEM_HeapFree(void* block)
{
    std::free(block);
}

bool APP_MemoryS::MemoryS_IsGlobal()
{
    return false;
}
