// The global entry points of the memory system, declared apart from APP_MemoryS so that the strings,
// arrays and the allocator facade need not see the allocators. They are defined by the allocator
// source the program links: the memory system (app_memorys_global.cpp) or the C library's
// (app_memorys_system.cpp).
#pragma once

#include <cstddef>

struct APP_MemoryEntry
{
    // A block of size bytes; never null.
    static void* MemoryS_Alloc(std::size_t size);
    // A block whose address *owner holds; the collector may move it and rewrite *owner.
    static void* MemoryS_AllocMovable(std::size_t size, void** owner);
    // Gives a block back; null is ignored.
    static void MemoryS_Free(void* block);
    // Whether the entry points and operator new use the memory system.
    static bool MemoryS_IsGlobal();
};
