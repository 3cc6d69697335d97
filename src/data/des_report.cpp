#include "data/des_report.h"

#include "data/des_text.h"
#include "platform/mos_terminate.h"

#include <cstdio>

bool DES_ChecksEnabled()
{
    return MOS_CheckFlag.load() != 0;
}

void DES_Terminate(std::u16string_view where, std::u16string_view message)
{
    MOS_CheckFlag = 0;
    MOS_Terminate_StringConcat(DES_Temp(where), DES_Temp(message) + u"");
}

void DES_LogError(std::u16string_view where, std::u16string_view message)
{
    std::string line = "[ERROR] ";
    for (char16_t c : where) line += c < 0x80 ? char(c) : '?';
    line += ": ";
    for (char16_t c : message) line += c < 0x80 ? char(c) : '?';
    std::fprintf(stderr, "%s\n", line.c_str());
}
