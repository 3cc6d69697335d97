// Shared helpers of the network layer's sources; not part of its interface.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace port::net
{

// Socket-level result code of an errno value.
int32_t CodeOfErrno(int err);
// Result code of a getaddrinfo failure.
int32_t CodeOfLookup(int gaiError);
// "Name=Value" split; false when there is no '='. Name and value are trimmed of spaces.
bool SplitSetting(std::string_view setting, std::string_view* name, std::string_view* value);
bool EqualNoCase(std::string_view a, std::string_view b);
// Non-negative decimal number; false when the text is not one or it exceeds max.
bool ParseCount(std::string_view text, int64_t max, int64_t* out);

} // namespace port::net
