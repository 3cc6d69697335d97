// The text of the block allocators' reports.
#pragma once

#include "base/mos_string.h"

#include <cstdint>

using APP_ReportText = MOS_StringMemory<char16_t, 510, 1>;

// Counts the blocks of an allocator's list (linked by next) and adds up their capacity.
template <class Block> void APP_ReportSumBlocks(const Block* first, uint64_t& blocks, uint64_t& capacity)
{
    for (const Block* block = first; block; block = block->next)
    {
        ++blocks;
        capacity += block->capacity;
    }
}

// Appends the number in decimal.
inline void APP_ReportNumber(APP_ReportText& text, uint64_t value)
{
    char digits[24];
    MOS_FormatDecimal(value, digits);
    text.StringMemory_AppendChars(MOS_CStringTemp(digits));
}

// Appends the head of a report: "<blocks> Blocks = <capacity>MB (used:<used>MB)    ", the
// amounts in whole megabytes.
inline void APP_ReportBlocks(APP_ReportText& text, uint64_t blocks, uint64_t capacity, uint64_t used)
{
    APP_ReportNumber(text, blocks);
    text.StringMemory_AppendChars(MOS_CStringTemp(" Blocks = "));
    APP_ReportNumber(text, capacity / 1048576);
    text.StringMemory_AppendChars(MOS_CStringTemp("MB (used:"));
    APP_ReportNumber(text, used / 1048576);
    text.StringMemory_AppendChars(MOS_CStringTemp("MB)    "));
}
