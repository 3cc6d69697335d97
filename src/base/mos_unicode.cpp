#include "base/mos_unicode.h"

#include "base/os_log.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <vector>

namespace
{
void LogCodingError(const char16_t* text)
{
    if (OS_IsLogFileActiveStatic()) MOS_LogWrite(text);
}

inline int DecodeUTF8Sequence(const unsigned char* p, const unsigned char* end, uint32_t* cp)
{
    unsigned b = p[0];
    uint32_t value;
    int extra;
    if (b < 0x80)
    {
        if (cp) *cp = b;
        return 1;
    }
    if (b < 0xC0 || b > 0xF7) return 0;
    if (b < 0xE0)
    {
        value = b & 0x1F;
        extra = 1;
    }
    else if (b < 0xF0)
    {
        value = b & 0x0F;
        extra = 2;
    }
    else
    {
        value = b & 0x07;
        extra = 3;
    }
    for (int i = 1; i <= extra; ++i)
    {
        if (end && p + i >= end) return 0;
        unsigned c = p[i];
        if (c < 0x80 || c > 0xBF) return 0;
        value = (value << 6) | (c & 0x3F);
    }
    if ((value >= 0xD800 && value <= 0xDFFF) || value >= 0x110000) return 0;
    if (cp) *cp = value;
    return extra + 1;
}
} // namespace

template <> int MOS_StringT<24, 1>::StringT_DecodeUTF8(const unsigned char* p, uint32_t* cp)
{
    int used = DecodeUTF8Sequence(p, nullptr, cp);
    if (!used) LogCodingError(u"wrong utf 8 encoding");
    return used;
}

int MOS_UTF8_DecodeCharN(const unsigned char* p, const unsigned char* end, uint32_t* cp)
{
    int used = p < end ? DecodeUTF8Sequence(p, end, cp) : 0;
    if (!used) LogCodingError(u"wrong utf 8 encoding");
    return used;
}

template <> int MOS_StringT<24, 1>::StringT_DecodeUTF16(const char16_t* p, uint32_t* cp)
{
    unsigned a = p[0];
    if (a >= 0xD800 && a <= 0xDBFF)
    {
        unsigned b = p[1];
        if (b >= 0xDC00 && b <= 0xDFFF)
        {
            if (cp) *cp = ((a - 0xD800) << 10) + (b - 0xDC00) + 0x10000;
            return 2;
        }
        LogCodingError(u"wrong utf 16 encoding");
        return 0;
    }
    if (a >= 0xDC00 && a <= 0xDFFF)
    {
        LogCodingError(u"wrong utf 16 encoding");
        return 0;
    }
    if (cp) *cp = a;
    return 1;
}

int MOS_UTF16_DecodeCharN(const char16_t* p, const char16_t* end, uint32_t* cp)
{
    if (p >= end || (p + 1 == end && p[0] >= 0xD800 && p[0] <= 0xDBFF))
    {
        LogCodingError(u"wrong utf 16 encoding");
        return 0;
    }
    return MOS_StringT<24, 1>::StringT_DecodeUTF16(p, cp);
}

template <> int MOS_StringT<24, 1>::StringT_EncodeUTF16(char16_t* out, uint32_t cp)
{
    if (cp > 0xFFFF)
    {
        out[0] = static_cast<char16_t>((cp >> 10) - 10304);
        out[1] = static_cast<char16_t>((cp & 0x3FF) | 0xDC00);
        return 2;
    }
    out[0] = static_cast<char16_t>(cp);
    return 1;
}

int MOS_UTF8_EncodeChar(char* out, uint32_t c)
{
    if (c & 0x80000000u) return 0;
    if (c < 0x80)
    {
        out[0] = static_cast<char>(c);
        return 1;
    }
    int n;
    unsigned lead;
    if (c < 0x800)
    {
        n = 2;
        lead = 0xC0;
    }
    else if (c <= 0xFFFF)
    {
        n = 3;
        lead = 0xE0;
    }
    else if (c <= 0x1FFFFF)
    {
        n = 4;
        lead = 0xF0;
    }
    else if (c <= 0x3FFFFFF)
    {
        n = 5;
        lead = 0xF8;
    }
    else
    {
        n = 6;
        lead = 0xFC;
    }
    for (int i = n - 1; i > 0; --i)
    {
        out[i] = static_cast<char>(0x80 | (c & 0x3F));
        c >>= 6;
    }
    out[0] = static_cast<char>(lead | c);
    return n;
}

namespace
{
static_assert(std::endian::native == std::endian::little, "the word-wise paths assume little-endian units");

// Four bytes to four 16-bit units.
inline uint64_t WidenFourBytes(uint32_t v)
{
    uint64_t x = v;
    x = (x | (x << 16)) & 0x0000FFFF0000FFFFull;
    x = (x | (x << 8)) & 0x00FF00FF00FF00FFull;
    return x;
}
} // namespace

ptrdiff_t MOS_UTF8ToUTF16(const char* src, size_t n, char16_t* dst)
{
    const unsigned char* p = reinterpret_cast<const unsigned char*>(src);
    const unsigned char* end = p + n;
    char16_t* out = dst;
    while (p < end)
    {
        if (end - p >= 8)
        {
            // ASCII eight bytes at a time; a word with a non-ASCII byte gives its ASCII prefix.
            uint64_t w;
            std::memcpy(&w, p, 8);
            uint64_t high = w & 0x8080808080808080ull;
            if (!high)
            {
                uint64_t lo = WidenFourBytes(static_cast<uint32_t>(w)),
                         hi = WidenFourBytes(static_cast<uint32_t>(w >> 32));
                std::memcpy(out, &lo, 8);
                std::memcpy(out + 4, &hi, 8);
                p += 8;
                out += 8;
                continue;
            }
            int ascii = std::countr_zero(high) >> 3;
            for (int i = 0; i < ascii; ++i) out[i] = p[i];
            p += ascii;
            out += ascii;
        }
        // A run of multi-byte sequences, up to the next ASCII byte.
        while (p < end && *p >= 0x80)
        {
            unsigned b = *p;
            if (b >= 0xC0 && b < 0xE0 && end - p >= 2 && (p[1] & 0xC0) == 0x80)
            {
                *out++ = static_cast<char16_t>(((b & 0x1F) << 6) | (p[1] & 0x3F));
                p += 2;
                continue;
            }
            if (b >= 0xE0 && b < 0xF0 && end - p >= 3)
            {
                unsigned c1 = p[1], c2 = p[2];
                if ((c1 & 0xC0) == 0x80 && (c2 & 0xC0) == 0x80)
                {
                    uint32_t v = ((b & 0x0F) << 12) | ((c1 & 0x3F) << 6) | (c2 & 0x3F);
                    if (v < 0xD800 || v > 0xDFFF)
                    {
                        *out++ = static_cast<char16_t>(v);
                        p += 3;
                        continue;
                    }
                }
            }
            uint32_t cp;
            int used = MOS_UTF8_DecodeCharN(p, end, &cp);
            if (!used) return -1;
            p += used;
            out += MOS_StringT<24, 1>::StringT_EncodeUTF16(out, cp);
        }
        if (p < end && end - p < 8) *out++ = *p++;
    }
    return out - dst;
}

std::string MOS_UTF16ToUTF8Replacing(std::u16string_view text, size_t maxBytes)
{
    std::string out;
    out.reserve(std::min(text.size(), maxBytes));
    for (size_t i = 0; i < text.size(); ++i)
    {
        uint32_t c = text[i];
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF)
            c = 0x10000 + ((c - 0xD800) << 10) + (text[++i] - 0xDC00u);
        else if (c >= 0xD800 && c <= 0xDFFF)
            c = 0xFFFD;
        char encoded[6];
        const int count = MOS_UTF8_EncodeChar(encoded, c);
        if (out.size() + size_t(count) > maxBytes) break;
        out.append(encoded, size_t(count));
    }
    return out;
}

ptrdiff_t MOS_UTF16ToUTF8(const char16_t* src, size_t n, char* dst)
{
    const char16_t* p = src;
    const char16_t* end = src + n;
    char* out = dst;
    while (p < end)
    {
        if (end - p >= 4)
        {
            // ASCII four units at a time; a word with other units gives its ASCII prefix. The
            // output never needs less room than the input units it came from, so four bytes fit.
            uint64_t w;
            std::memcpy(&w, p, 8);
            uint64_t other = w & 0xFF80FF80FF80FF80ull;
            uint32_t packed = static_cast<uint32_t>((w & 0xFF) | ((w >> 8) & 0xFF00) |
                                                    ((w >> 16) & 0xFF0000) | ((w >> 24) & 0xFF000000));
            std::memcpy(out, &packed, 4);
            if (!other)
            {
                p += 4;
                out += 4;
                continue;
            }
            int ascii = std::countr_zero(other) >> 4;
            p += ascii;
            out += ascii;
        }
        // A run of other units, up to the next ASCII unit.
        while (p < end && *p >= 0x80)
        {
            unsigned a = *p;
            if (a < 0x800)
            {
                out[0] = static_cast<char>(0xC0 | (a >> 6));
                out[1] = static_cast<char>(0x80 | (a & 0x3F));
                out += 2;
                ++p;
            }
            else if (a < 0xD800 || a > 0xDFFF)
            {
                out[0] = static_cast<char>(0xE0 | (a >> 12));
                out[1] = static_cast<char>(0x80 | ((a >> 6) & 0x3F));
                out[2] = static_cast<char>(0x80 | (a & 0x3F));
                out += 3;
                ++p;
            }
            else
            {
                uint32_t cp;
                int used = MOS_UTF16_DecodeCharN(p, end, &cp);
                if (!used) return -1;
                p += used;
                out += MOS_UTF8_EncodeChar(out, cp);
            }
        }
        if (p < end && end - p < 4) *out++ = static_cast<char>(*p++);
    }
    return out - dst;
}

// ---- Base64 ----

namespace
{
const char kBase64Alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// 0-63 alphabet, 64 '=', 255 skipped
struct Base64Table
{
    unsigned char v[256];
    // The value of an alphabet character at each place of a group of four, shifted to where its
    // six bits go; any other character gives the flag kNotInGroup.
    uint32_t placed[4][256];
    static constexpr uint32_t kNotInGroup = 0x80000000u;
    Base64Table()
    {
        std::memset(v, 255, sizeof v);
        for (int i = 0; i < 64; ++i)
            v[static_cast<unsigned char>(kBase64Alphabet[i])] = static_cast<unsigned char>(i);
        v[static_cast<unsigned char>('=')] = 64;
        for (int k = 0; k < 4; ++k)
            for (int c = 0; c < 256; ++c)
                placed[k][c] = v[c] < 64 ? uint32_t(v[c]) << (18 - 6 * k) : kNotInGroup;
    }
};
const Base64Table kBase64Table;
} // namespace

size_t MOS_Base64_EncodedSize(size_t n)
{
    return (n / 3) * 4 + (n % 3 ? 4 : 0);
}

void MOS_Base64_EncodeTo(const unsigned char* src, size_t n, char* dst)
{
    size_t i = 0;
    for (; i + 3 <= n; i += 3)
    {
        uint32_t v = (src[i] << 16) | (src[i + 1] << 8) | src[i + 2];
        *dst++ = kBase64Alphabet[v >> 18];
        *dst++ = kBase64Alphabet[(v >> 12) & 63];
        *dst++ = kBase64Alphabet[(v >> 6) & 63];
        *dst++ = kBase64Alphabet[v & 63];
    }
    if (n - i == 2)
    {
        uint32_t v = (src[i] << 16) | (src[i + 1] << 8);
        *dst++ = kBase64Alphabet[v >> 18];
        *dst++ = kBase64Alphabet[(v >> 12) & 63];
        *dst++ = kBase64Alphabet[(v >> 6) & 63];
        *dst++ = '=';
    }
    else if (n - i == 1)
    {
        uint32_t v = src[i] << 16;
        *dst++ = kBase64Alphabet[v >> 18];
        *dst++ = kBase64Alphabet[(v >> 12) & 63];
        *dst++ = '=';
        *dst++ = '=';
    }
}

size_t MOS_Base64_DecodedBound(const char*, size_t n)
{
    return (n / 4) * 3;
}

size_t MOS_Base64_DecodedBound(const char16_t*, size_t n)
{
    return (n / 4) * 3;
}

namespace
{
// The alphabet value of a character: 0-63, 64 for '=', 255 for one that is skipped (also every
// unit above 0x7F of a 16-bit text).
inline unsigned char Base64Value(char c)
{
    return kBase64Table.v[static_cast<unsigned char>(c)];
}
inline unsigned char Base64Value(char16_t u)
{
    return u < 0x80 ? kBase64Table.v[u] : 255;
}

// A table index: a byte as it is, a 16-bit unit already known to be below 0x80.
inline unsigned char Base64Index(char c)
{
    return static_cast<unsigned char>(c);
}
inline char16_t Base64Index(char16_t u)
{
    return u;
}

template <class Unit> ptrdiff_t DecodeBase64Units(const Unit* src, size_t n, unsigned char* dst)
{
    unsigned char* out = dst;
    unsigned char group[4];
    int have = 0;
    bool padded = false; // a group with '=' was read: only skipped characters may follow
    for (size_t i = 0; i < n; ++i)
    {
        // Whole groups of four alphabet characters, the common case, in one step.
        while (have == 0 && !padded && i + 4 <= n)
        {
            // Units of a 16-bit text are looked up once all four are known to be below 0x80.
            if constexpr (sizeof(Unit) > 1)
                if ((src[i] | src[i + 1] | src[i + 2] | src[i + 3]) >= 0x80) break;
            const auto& t = kBase64Table.placed;
            const uint32_t bits = t[0][Base64Index(src[i])] | t[1][Base64Index(src[i + 1])] |
                                  t[2][Base64Index(src[i + 2])] | t[3][Base64Index(src[i + 3])];
            if (bits & Base64Table::kNotInGroup) break;
            out[0] = static_cast<unsigned char>(bits >> 16);
            out[1] = static_cast<unsigned char>(bits >> 8);
            out[2] = static_cast<unsigned char>(bits);
            out += 3;
            i += 4;
        }
        if (i >= n) break;
        unsigned char v = Base64Value(src[i]);
        if (v == 255) continue;
        if (padded) return -1;
        group[have++] = v;
        if (have < 4) continue;
        have = 0;
        if (group[0] == 64 || group[1] == 64) return -1;
        uint32_t bits = (group[0] << 18) | (group[1] << 12);
        if (group[2] == 64)
        {
            if (group[3] != 64) return -1;
            *out++ = static_cast<unsigned char>(bits >> 16);
            padded = true;
            continue;
        }
        bits |= group[2] << 6;
        if (group[3] == 64)
        {
            *out++ = static_cast<unsigned char>(bits >> 16);
            *out++ = static_cast<unsigned char>(bits >> 8);
            padded = true;
            continue;
        }
        bits |= group[3];
        *out++ = static_cast<unsigned char>(bits >> 16);
        *out++ = static_cast<unsigned char>(bits >> 8);
        *out++ = static_cast<unsigned char>(bits);
    }
    // An incomplete last group: padding in it is malformed; plain characters give nothing.
    for (int k = 0; k < have; ++k)
        if (group[k] == 64) return -1;
    return out - dst;
}
} // namespace

ptrdiff_t MOS_Base64_DecodeTo(const char* src, size_t n, unsigned char* dst)
{
    return DecodeBase64Units(src, n, dst);
}

ptrdiff_t MOS_Base64_DecodeTo(const char16_t* src, size_t n, unsigned char* dst)
{
    return DecodeBase64Units(src, n, dst);
}

// ---- strings ----

template <> int MOS_StringT<24, 1>::StringT_ToUTF8(MOS_StringMemory<char, 1024, 1>& out) const
{
    const MOS_StringT& text = *this;
    // Converted into a per-thread scratch block first, so that a broken text leaves out as it was.
    // Texts up to the cap reuse the block; larger ones take a block of their own.
    constexpr size_t ScratchCap = 4u << 20;
    thread_local std::vector<char> scratch;
    const char16_t* units = text.StringMemory_GetText();
    size_t n = static_cast<size_t>(text.StringMemory_GetLength());
    size_t need = n * 3;
    std::vector<char> large;
    char* buffer;
    if (need <= ScratchCap)
    {
        if (scratch.size() < need) scratch.resize(need);
        buffer = scratch.data();
    }
    else
    {
        large.resize(need);
        buffer = large.data();
    }
    ptrdiff_t written = MOS_UTF16ToUTF8(units, n, buffer);
    if (written < 0) return 0;
    out.StringMemory_SetChars(buffer, static_cast<int32_t>(written), 0);
    return 1;
}

int MOS_StringT_SetFromUTF8(MOS_StringT<24, 1>& out, const char* bytes, int32_t length)
{
    if (!bytes)
        length = 0;
    else if (length < 0)
        length = static_cast<int32_t>(std::strlen(bytes));
    if (length == 0)
    {
        out = MOS_StringTemp();
        return 0;
    }
    char16_t* units = out.StringMemory_SetLength(length, 0, 0);
    ptrdiff_t n = MOS_UTF8ToUTF16(bytes, static_cast<size_t>(length), units);
    if (n < 0)
    {
        out = MOS_StringTemp();
        return 0;
    }
    out.StringMemory_SetLength(static_cast<int32_t>(n), 1, 0);
    return 1;
}

void DynamicAllocator_AppendCodePoint(CON_Array1D<char16_t, 1>& units, uint32_t codePoint)
{
    char16_t buffer[2];
    int n = MOS_StringT<24, 1>::StringT_EncodeUTF16(buffer, codePoint);
    for (int i = 0; i < n; ++i) units.Array_Append(buffer[i]);
}

void DynamicAllocator_AppendUTF8(CON_Array1D<char, 1>& bytes, uint32_t codePoint)
{
    char buffer[6];
    int n = MOS_UTF8_EncodeChar(buffer, codePoint);
    for (int i = 0; i < n; ++i) bytes.Array_Append(buffer[i]);
}

void MOS_Base64_Encode(const unsigned char* bytes, int32_t length, CON_Array1D<char, 1>& out)
{
    if (!bytes || length < 0) length = 0;
    size_t size = MOS_Base64_EncodedSize(static_cast<size_t>(length));
    out.Resize(static_cast<int32_t>(size), 0);
    if (size) MOS_Base64_EncodeTo(bytes, static_cast<size_t>(length), out.Array_GetItems());
}

int MOS_Base64_Decode(const char* text, int32_t length, CON_Array1D<unsigned char, 1>& out)
{
    if (!text || length <= 0) return 1;
    out.Resize(static_cast<int32_t>(MOS_Base64_DecodedBound(text, static_cast<size_t>(length))), 0);
    ptrdiff_t n = MOS_Base64_DecodeTo(text, static_cast<size_t>(length), out.Array_GetItems());
    if (n < 0)
    {
        out.Resize(0, 0);
        if (OS_IsLogFileActiveStatic()) MOS_LogWrite(u"[ERROR] MOS_Base64_Decode() - malformed base64 text");
        return 0;
    }
    out.Resize(static_cast<int32_t>(n), 1);
    return 1;
}
