#pragma once
// How the DES readers report: the consistency-check flag, the fatal stop and error lines.

#include <string>

bool DES_ChecksEnabled();
[[noreturn]] void DES_Terminate(const std::u16string& where, const std::u16string& message);
void DES_LogError(const std::u16string& where, const std::u16string& message);
