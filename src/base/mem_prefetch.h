// Asks for memory ahead of use, for walks over many objects that are bound by memory latency
// rather than by their arithmetic. A hint only: never faults, changes no value.
#pragma once

#include <cstddef>

// Every 64-byte line of [start, start + bytes): a byte every 64 from the start, and the last. With a
// constant size (an offset within one object) the walk unrolls into bare prefetches. Always inlined:
// a call of its own would look free of effects to the compiler and be dropped with its prefetches.
[[gnu::always_inline]] inline void MEM_PrefetchRange(const void* start, size_t bytes)
{
    const char* p = static_cast<const char*>(start);
#pragma GCC unroll 16
    for (size_t offset = 0; offset < bytes; offset += 64) __builtin_prefetch(p + offset);
    if (bytes > 0) __builtin_prefetch(p + bytes - 1);
}
