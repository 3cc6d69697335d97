// The program's allocator is the C library's: the global entry points and the allocator facade's
// blocks use malloc and free, and operator new stays the standard library's (TARVO_SYSTEM_ALLOCATOR;
// the sanitizer builds use it). The memory system still serves private instances. A program links
// this source or app_memorys_global.cpp, never both.
#include "platform/app_memorys.h"

void* APP_MemoryEntry::MemoryS_Alloc(std::size_t size)
{
    void* p = std::malloc(size ? size : 1);
    if (!p) throw std::bad_alloc();
    return p;
}

void* APP_MemoryEntry::MemoryS_AllocMovable(std::size_t size, void**)
{
    return MemoryS_Alloc(size);
}

void APP_MemoryEntry::MemoryS_Free(void* block)
{
    std::free(block);
}

bool APP_MemoryEntry::MemoryS_IsGlobal()
{
    return false;
}
