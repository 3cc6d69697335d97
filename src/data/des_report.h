#pragma once
// How the DES readers report: the consistency-check flag, the fatal stop and error lines.

#include <string_view>

bool DES_ChecksEnabled();
[[noreturn]] void DES_Terminate(std::u16string_view where, std::u16string_view message);
// ERROR line under the class record "DES_File"; method is "Class::Method".
void DES_LogError(const char* method, std::u16string_view text);
