// The program's allocator is the memory system: the allocator facade (MEM_HeapAlloc and its
// siblings) and every form of operator new and delete go to the process's APP_MemoryS. A program
// links this source or app_memorys_system.cpp, never both.
#include "base/mem_heap.h"
#include "platform/app_memorys.h"

void* MEM_HeapAlloc(std::size_t size)
{
    return APP_MemoryS::MemoryS_GetInstance()->Memory_Alloc(size, 0, nullptr);
}

void* MEM_HeapAllocMovable(std::size_t size, void** owner)
{
    return APP_MemoryS::MemoryS_AllocMovable(size, owner);
}

bool MEM_HeapGrowMovable(void* block, std::size_t size)
{
    return APP_MemoryS::MemoryS_GetInstance()->MemoryS_GetMovable().MovableAllocator_GrowInPlace(block, size);
}

void MEM_HeapFree(void* block)
{
    if (block) APP_MemoryS::MemoryS_GetInstance()->Memory_Free(block);
}

bool APP_MemoryS::MemoryS_IsGlobal()
{
    return true;
}
void* operator new(std::size_t size)
{
    return APP_MemoryS::MemoryS_GetInstance()->Memory_Alloc(size, 1, nullptr);
}
void* operator new[](std::size_t size)
{
    return APP_MemoryS::MemoryS_GetInstance()->Memory_Alloc(size, 0, nullptr);
}
void* operator new(std::size_t size, const std::nothrow_t&) noexcept
{
    return APP_MemoryS::MemoryS_GetInstance()->Memory_Alloc(size, 1, nullptr);
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept
{
    return APP_MemoryS::MemoryS_GetInstance()->Memory_Alloc(size, 0, nullptr);
}
void operator delete(void* block) noexcept
{
    MEM_HeapFree(block);
}
void operator delete[](void* block) noexcept
{
    MEM_HeapFree(block);
}
void operator delete(void* block, std::size_t) noexcept
{
    MEM_HeapFree(block);
}
void operator delete[](void* block, std::size_t) noexcept
{
    MEM_HeapFree(block);
}
void operator delete(void* block, const std::nothrow_t&) noexcept
{
    MEM_HeapFree(block);
}
void operator delete[](void* block, const std::nothrow_t&) noexcept
{
    MEM_HeapFree(block);
}
