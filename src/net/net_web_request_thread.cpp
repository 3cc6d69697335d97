#include "net/net_web_request_thread.h"

#include <algorithm>
#include <string>

namespace
{
constexpr int64_t kMaxCodePoint = 0x10FFFF;
constexpr int64_t kTooLarge = kMaxCodePoint + 1; // values are held at this once above the range

int hexDigit(char16_t c)
{
    if (c >= u'0' && c <= u'9') return c - u'0';
    if (c >= u'a' && c <= u'f') return c - u'a' + 10;
    if (c >= u'A' && c <= u'F') return c - u'A' + 10;
    return -1;
}

// Hex value of [p, p + n): the digits after the first "x" or "X", else all; a character that is
// no digit adds 0.
int64_t parseHex(const char16_t* p, int32_t n)
{
    int32_t start = 0;
    for (int32_t i = 0; i < n; ++i)
        if (p[i] == u'x' || p[i] == u'X')
        {
            start = i + 1;
            break;
        }
    int64_t v = 0;
    for (int32_t i = start; i < n; ++i)
    {
        int d = hexDigit(p[i]);
        v = v * 16 + (d < 0 ? 0 : d);
        if (v > kMaxCodePoint) v = kTooLarge;
    }
    return v;
}

bool isSurrogate(int64_t v)
{
    return v >= 0xD800 && v <= 0xDFFF;
}

void appendCodePoint(std::u16string& out, int64_t v)
{
    if (v < 0 || v > kMaxCodePoint || isSurrogate(v)) v = 0xFFFD;
    if (v > 0xFFFF)
    {
        v -= 0x10000;
        out += static_cast<char16_t>(0xD800 + (v >> 10));
        out += static_cast<char16_t>(0xDC00 + (v & 0x3FF));
    }
    else
        out += static_cast<char16_t>(v);
}

// Value of a numeric entity name ("#x..." or "#..."); -1 when the name is not numeric.
int64_t numericEntity(const char16_t* name, int32_t n)
{
    if (n < 1 || name[0] != u'#') return -1;
    if (n >= 2 && name[1] == u'x') return parseHex(name, n);
    int32_t i = 1;
    bool negative = false;
    for (; i < n && !(name[i] >= u'0' && name[i] <= u'9'); ++i)
    {
        if (name[i] == u' ') continue;
        negative = name[i] == u'-' ? !negative : false;
    }
    int64_t v = 0;
    for (; i < n && name[i] >= u'0' && name[i] <= u'9'; ++i)
    {
        v = v * 10 + (name[i] - u'0');
        if (v > kMaxCodePoint) v = kTooLarge;
    }
    return negative ? -v : v;
}

bool nameIs(const char16_t* name, int32_t n, const char16_t* word)
{
    int32_t i = 0;
    for (; i < n && word[i]; ++i)
        if (name[i] != word[i]) return false;
    return i == n && !word[i];
}
} // namespace

MOS_StringT<24, 1> NET_WebRequestThread::WebRequestThread_UnescapeText(MOS_StringTemp text)
{
    const char16_t* t = text.m_Text;
    const int32_t n = text.m_Length;
    std::u16string out;
    out.reserve(static_cast<size_t>(n > 0 ? n : 0));
    for (int32_t i = 0; i < n;)
    {
        char16_t c = t[i];
        if (c == u'\\' && i + 1 < n && (t[i + 1] == u'u' || t[i + 1] == u'U') && n - (i + 2) >= 3)
        {
            int32_t digits = std::min(4, n - (i + 2));
            int64_t v = parseHex(t + i + 2, digits);
            i += 2 + digits;
            // A high surrogate escape followed by a low surrogate escape is one character.
            if (v >= 0xD800 && v <= 0xDBFF && i + 1 < n && t[i] == u'\\' &&
                (t[i + 1] == u'u' || t[i + 1] == u'U') && n - (i + 2) >= 4)
            {
                int64_t low = parseHex(t + i + 2, 4);
                if (low >= 0xDC00 && low <= 0xDFFF)
                {
                    appendCodePoint(out, 0x10000 + ((v - 0xD800) << 10) + (low - 0xDC00));
                    i += 6;
                    continue;
                }
            }
            appendCodePoint(out, v);
            continue;
        }
        if (c == u'&')
        {
            int32_t start = i + 1;
            int32_t end = start;
            while (end < n && t[end] != u';') ++end;
            const char16_t* name = t + start;
            int32_t len = end - start;
            i = end < n ? end + 1 : n;
            if (nameIs(name, len, u"quot"))
                out += u'"';
            else if (nameIs(name, len, u"apos"))
                out += u'\'';
            else if (nameIs(name, len, u"amp"))
                out += u'&';
            else if (nameIs(name, len, u"lt"))
                out += u'<';
            else if (nameIs(name, len, u"gt"))
                out += u'>';
            else if (len >= 1 && name[0] == u'#')
                appendCodePoint(out, numericEntity(name, len));
            continue;
        }
        out += c;
        ++i;
    }
    MOS_StringT<24, 1> result;
    result.StringMemory_SetWide(out.data(), static_cast<int32_t>(out.size()), 0);
    return result;
}
