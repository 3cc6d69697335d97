// The allocator facade: where the heap blocks of the base containers and strings come from. The
// memory system fills it when the program is linked (or the C library's allocator, when built so).
#pragma once

#include <cstddef>

// A block of at least size bytes; never null (exhaustion ends in the memory system's stop).
void* MEM_HeapAlloc(std::size_t size);
// As MEM_HeapAlloc for a block that the memory system may move; it rewrites *owner when it does.
void* MEM_HeapAllocMovable(std::size_t size, void** owner);
// Grows a block of MEM_HeapAllocMovable to at least size bytes without moving it; false (the block
// unchanged) when it cannot grow where it stands.
bool MEM_HeapGrowMovable(void* block, std::size_t size);
// Gives a block back; null is ignored.
void MEM_HeapFree(void* block);
