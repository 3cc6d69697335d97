// Global entry points of the memory system. Until the memory system is built they forward to the
// C library's allocator; the collector never moves blocks, so owners are only recorded by callers.
#pragma once

#include <cstddef>
#include <cstdlib>
#include <new>

class APP_MemoryS
{
public:
    // A block as the global array allocation gives it. Never returns null.
    static void* MemoryS_Alloc(std::size_t size)
    {
        void* p = std::malloc(size ? size : 1);
        if (!p) throw std::bad_alloc();
        return p;
    }
    // A block that the collector may move; owner is the pointer field that will hold it.
    static void* MemoryS_AllocMovable(std::size_t size, void** /*owner*/) { return MemoryS_Alloc(size); }
    // Gives a block back; null is ignored.
    static void MemoryS_Free(void* block) { std::free(block); }
};
