#include "data/des_report.h"

#include <cstdio>
#include <stdexcept>

namespace
{
std::string Narrow(const std::u16string& text)
{
    std::string out;
    for (char16_t c : text) out += c < 0x80 ? char(c) : '?';
    return out;
}
} // namespace

bool DES_ChecksEnabled()
{
    return true;
}

void DES_Terminate(const std::u16string& where, const std::u16string& message)
{
    throw std::runtime_error(Narrow(where) + ": " + Narrow(message));
}

void DES_LogError(const std::u16string& where, const std::u16string& message)
{
    std::fprintf(stderr, "[ERROR] %s: %s\n", Narrow(where).c_str(), Narrow(message).c_str());
}
