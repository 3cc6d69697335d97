// Asks for memory ahead of use, for walks over many objects that are bound by memory latency
// rather than by their arithmetic. A hint only: never faults, changes no value.
#pragma once

#include <cstddef>

// Every 64-byte line of [start, start + bytes).
inline void MEM_PrefetchRange(const void* start, size_t bytes)
{
    const char* p = static_cast<const char*>(start);
    const char* end = p + bytes;
    for (p = reinterpret_cast<const char*>(reinterpret_cast<size_t>(p) & ~size_t(63)); p < end; p += 64)
        __builtin_prefetch(p);
}
