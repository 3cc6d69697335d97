/*
 * Finds the digits that end a name by scanning back, then adds them up from the left.
 */
#include "ui/observers/aui_node_lookup.h"

int32_t AUI_TrailingNumber(const MOS_StringTemp& name)
{
    int32_t start = name.m_Length;
    while (start > 0 && name.m_Text[start - 1] >= u'0' && name.m_Text[start - 1] <= u'9') --start;
    if (start == name.m_Length) return -1;
    int64_t value = 0;
    for (int32_t i = start; i < name.m_Length; ++i)
    {
        value = value * 10 + (name.m_Text[i] - u'0');
        // Tested after each digit, so the 64-bit value cannot overflow however long the digit run
        // is.
        if (value > INT32_MAX) return -1;
    }
    return int32_t(value);
}
