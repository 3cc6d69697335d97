// The program's allocator is the memory system: the global entry points, the allocator facade's
// blocks and every form of operator new and delete go to the process's APP_MemoryS. A program
// links this source or app_memorys_system.cpp, never both.
#include "platform/app_memorys.h"

void* APP_MemoryEntry::MemoryS_Alloc(std::size_t size)
{
    return APP_MemoryS::MemoryS_GetInstance()->Memory_Alloc(size, 0, nullptr);
}

void* APP_MemoryEntry::MemoryS_AllocMovable(std::size_t size, void** owner)
{
    return APP_MemoryS::MemoryS_GetInstance()->Memory_Alloc(size, 0, owner);
}

void APP_MemoryEntry::MemoryS_Free(void* block)
{
    if (block) APP_MemoryS::MemoryS_GetInstance()->Memory_Free(block);
}

bool APP_MemoryEntry::MemoryS_IsGlobal()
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
    APP_MemoryS::MemoryS_Free(block);
}
void operator delete[](void* block) noexcept
{
    APP_MemoryS::MemoryS_Free(block);
}
void operator delete(void* block, std::size_t) noexcept
{
    APP_MemoryS::MemoryS_Free(block);
}
void operator delete[](void* block, std::size_t) noexcept
{
    APP_MemoryS::MemoryS_Free(block);
}
void operator delete(void* block, const std::nothrow_t&) noexcept
{
    APP_MemoryS::MemoryS_Free(block);
}
void operator delete[](void* block, const std::nothrow_t&) noexcept
{
    APP_MemoryS::MemoryS_Free(block);
}
