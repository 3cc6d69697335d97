// The browser's network error names and codes: one table read both ways.
#pragma once

#include <cstdint>
#include <string_view>

namespace port::browser
{

// "ERR_CONNECTION_REFUSED" for -102; the empty text for a code not in the table. Any thread.
std::string_view ErrorName(int32_t code);

// The code of a name, with or without the "net::" prefix the browser puts in front of it
// ("net::ERR_CONNECTION_REFUSED" and "ERR_CONNECTION_REFUSED" give -102); -2 (ERR_FAILED) for a
// name not in the table. Any thread.
int32_t ErrorCode(std::string_view name);

} // namespace port::browser
