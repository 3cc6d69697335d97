// Decimal text and the instances of the string storage.
#include "base/mos_string_memory.h"

int MOS_FormatDecimal(uint64_t value, char* buffer)
{
    char digits[21];
    int n = 0;
    do
    {
        digits[n++] = static_cast<char>('0' + value % 10);
        value /= 10;
    } while (value);
    for (int i = 0; i < n; ++i) buffer[i] = digits[n - 1 - i];
    buffer[n] = 0;
    return n;
}

template class MOS_StringMemory<char16_t, 24, 1>;
template class MOS_StringMemory<char16_t, 32, 1>;
template class MOS_StringMemory<char16_t, 256, 1>;
template class MOS_StringMemory<char16_t, 510, 1>;
template class MOS_StringMemory<char16_t, 1024, 1>;
// clang up to at least version 14 instantiates the members whose constraints fail in an explicit
// instantiation of the class; the 8-bit instances are then made where they are used.
#if !defined(__clang__)
template class MOS_StringMemory<char, 1024, 1>;
template class MOS_StringMemory<char, 1024, 0>;
#endif
