// The fatal stop's overloads for wide texts and concatenations.
#include "base/mos_string_memory.h"
#include "base/mos_terminate.h"

namespace
{
using Narrow = MOS_StringMemory<char, 1024, 1>;

void FromWide(Narrow& out, const MOS_StringTemp& text)
{
    out.StringMemory_SetWide(text.m_Text, text.m_Length, 0);
}

void FromConcat(Narrow& out, const MOS_StringConcat& concat)
{
    MOS_StringMemory<char16_t, 1024, 1> wide;
    wide.StringMemory_SetConcat(concat);
    out.StringMemory_SetWide(wide.StringMemory_GetText(), wide.StringMemory_GetLength(), 0);
}
} // namespace

void MOS_Terminate_StringConcat(const MOS_StringTemp& where, const MOS_StringConcat& message)
{
    Narrow w, m;
    FromWide(w, where);
    FromConcat(m, message);
    MOS_Terminate(w.StringMemory_GetText(), m.StringMemory_GetText());
}

void MOS_Terminate_ConcatString(const MOS_StringConcat& where, const MOS_StringTemp& message)
{
    Narrow w, m;
    FromConcat(w, where);
    FromWide(m, message);
    MOS_Terminate(w.StringMemory_GetText(), m.StringMemory_GetText());
}

void MOS_Terminate_ConcatText(const MOS_StringConcat& where, const char* message)
{
    Narrow w;
    FromConcat(w, where);
    MOS_Terminate(w.StringMemory_GetText(), message);
}

void MOS_Terminate_TextString(const char* where, const MOS_StringTemp& message)
{
    Narrow m;
    FromWide(m, message);
    MOS_Terminate(where, m.StringMemory_GetText());
}

void MOS_Terminate_TextConcat(const char* where, const MOS_StringConcat& message)
{
    Narrow m;
    FromConcat(m, message);
    MOS_Terminate(where, m.StringMemory_GetText());
}
