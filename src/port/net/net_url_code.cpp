/*
 * Converts between raw bytes and percent-encoded text, one pass over the input in each direction.
 * Decoding undoes encoding for any bytes, because the encoder also escapes "%" and "+", the two
 * characters the decoder treats specially.
 */
#include "port/net/net_url_code.h"

namespace port::net
{

namespace
{
int HexValue(char c)
{
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

bool Unreserved(unsigned char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
           c == '_' || c == '.' || c == '~';
}
} // namespace

std::string UrlEncode(std::string_view bytes)
{
    static const char hex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(bytes.size() * 3);
    for (char ch : bytes)
    {
        auto c = static_cast<unsigned char>(ch);
        if (Unreserved(c))
            out += ch;
        else
        {
            out += '%';
            // The unsigned value keeps both indices within 0 to 15: byte 0x2F gives 2 and 15,
            // written "%2F".
            out += hex[c >> 4];
            out += hex[c & 15];
        }
    }
    return out;
}

std::string UrlDecode(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i)
    {
        char c = text[i];
        // Both digits must lie inside the text, so "%4" at the very end is copied unchanged.
        if (c == '%' && i + 2 < text.size() && HexValue(text[i + 1]) >= 0 && HexValue(text[i + 2]) >= 0)
        {
            out += static_cast<char>(HexValue(text[i + 1]) * 16 + HexValue(text[i + 2]));
            i += 2;
        }
        else if (c == '+')
            out += ' ';
        else
            out += c;
    }
    return out;
}

} // namespace port::net
