// Asks for memory ahead of use, for walks over many objects that are bound by memory latency
// rather than by their arithmetic. A hint only: never faults, changes no value.
#pragma once

#include <cstddef>

// Every 64-byte line of [start, start + bytes): a byte every 64 from the start, and the last. The
// first sixteen lines are a jump into straight prefetches, so that a constant size (an offset
// within one object) leaves only the bare prefetches whatever the code around it. Always inlined:
// a call of its own would look free of effects to the compiler and be dropped with its prefetches.
[[gnu::always_inline]] inline void MEM_PrefetchRange(const void* start, size_t bytes)
{
    if (bytes == 0) return;
    const char* p = static_cast<const char*>(start);
    const size_t lines = (bytes + 63) / 64;
    switch (lines < 16 ? lines : 16)
    {
    case 16: __builtin_prefetch(p + 15 * 64); [[fallthrough]];
    case 15: __builtin_prefetch(p + 14 * 64); [[fallthrough]];
    case 14: __builtin_prefetch(p + 13 * 64); [[fallthrough]];
    case 13: __builtin_prefetch(p + 12 * 64); [[fallthrough]];
    case 12: __builtin_prefetch(p + 11 * 64); [[fallthrough]];
    case 11: __builtin_prefetch(p + 10 * 64); [[fallthrough]];
    case 10: __builtin_prefetch(p + 9 * 64); [[fallthrough]];
    case 9: __builtin_prefetch(p + 8 * 64); [[fallthrough]];
    case 8: __builtin_prefetch(p + 7 * 64); [[fallthrough]];
    case 7: __builtin_prefetch(p + 6 * 64); [[fallthrough]];
    case 6: __builtin_prefetch(p + 5 * 64); [[fallthrough]];
    case 5: __builtin_prefetch(p + 4 * 64); [[fallthrough]];
    case 4: __builtin_prefetch(p + 3 * 64); [[fallthrough]];
    case 3: __builtin_prefetch(p + 2 * 64); [[fallthrough]];
    case 2: __builtin_prefetch(p + 1 * 64); [[fallthrough]];
    default: __builtin_prefetch(p);
    }
    for (size_t i = 16; i < lines; ++i) __builtin_prefetch(p + i * 64);
    __builtin_prefetch(p + bytes - 1);
}
