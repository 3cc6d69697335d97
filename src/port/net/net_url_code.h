// URL percent-encoding of bytes. Stateless; thread-safe; results are owned by the caller.
#pragma once

#include <string>
#include <string_view>

namespace port::net
{

// Letters, digits and "-_.~" stay; every other byte becomes "%XX" (upper-case hex), the
// space included.
std::string UrlEncode(std::string_view bytes);
// "%XX" (either case) becomes its byte and "+" a space; a "%" without two hex digits after
// it stays as it is.
std::string UrlDecode(std::string_view text);

} // namespace port::net
