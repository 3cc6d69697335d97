// Formatted print and scan over UTF-16 text. Numbers are printed and read by the C library's 8-bit
// functions, which give the same digits as the wide ones.
#include "base/mos_wide_format.h"

#include <cstdarg>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <type_traits>

namespace
{

class Output
{
public:
    Output(char16_t* buffer, size_t size) : m_Buffer(buffer), m_Size(size) {}
    void Put(char16_t u)
    {
        if (m_Buffer && m_Count + 1 < m_Size) m_Buffer[m_Count] = u;
        ++m_Count;
    }
    void PutBytes(const char* s, size_t n)
    {
        for (size_t i = 0; i < n; ++i) Put(static_cast<unsigned char>(s[i]));
    }
    void Pad(int n, char16_t u)
    {
        for (int i = 0; i < n; ++i) Put(u);
    }
    void Finish()
    {
        if (m_Buffer && m_Size > 0) m_Buffer[m_Count < m_Size ? m_Count : m_Size - 1] = 0;
    }
    size_t Count() const { return m_Count; }

private:
    char16_t* m_Buffer;
    size_t m_Size;
    size_t m_Count = 0;
};

struct Spec
{
    std::string flags;
    int width = -1;
    int precision = -1;
    enum Length
    {
        None,
        HH,
        H,
        L,
        LL,
        BigL,
        Size,
        Max,
        Diff,
        Wide
    } length = None;
    bool minus() const { return flags.find('-') != std::string::npos; }
};

// The next integer argument of the length modifier, converted to T (long long or unsigned long long)
// from the type the modifier names, of T's signedness.
template <class T> T IntegerArgument(Spec::Length length, va_list* ap)
{
    constexpr bool kSigned = std::is_signed_v<T>;
    using Int = std::conditional_t<kSigned, int, unsigned>;
    using Char = std::conditional_t<kSigned, signed char, unsigned char>;
    using Short = std::conditional_t<kSigned, short, unsigned short>;
    using Long = std::conditional_t<kSigned, long, unsigned long>;
    using Size = std::conditional_t<kSigned, ptrdiff_t, size_t>;
    using Max = std::conditional_t<kSigned, intmax_t, uintmax_t>;
    switch (length)
    {
    case Spec::HH:
        return T(static_cast<Char>(va_arg(*ap, Int)));
    case Spec::H:
        return T(static_cast<Short>(va_arg(*ap, Int)));
    case Spec::L:
        return T(va_arg(*ap, Long));
    case Spec::LL:
        return va_arg(*ap, T);
    case Spec::Size:
        return T(va_arg(*ap, Size));
    case Spec::Max:
        return T(va_arg(*ap, Max));
    case Spec::Diff:
        return T(va_arg(*ap, ptrdiff_t));
    default:
        return T(va_arg(*ap, Int));
    }
}

int ReadNumber(const char16_t*& p)
{
    int n = 0;
    while (*p >= u'0' && *p <= u'9')
    {
        if (n < 100000000) n = n * 10 + (*p - u'0');
        ++p;
    }
    return n;
}

// The 8-bit format for one conversion, with width and precision already resolved.
std::string NarrowSpec(const Spec& s, const char* length, char conversion)
{
    std::string f = "%" + s.flags;
    if (s.width >= 0) f += std::to_string(s.width);
    if (s.precision >= 0) f += "." + std::to_string(s.precision);
    f += length;
    f += conversion;
    return f;
}

template <class V> void PrintNarrow(Output& out, const std::string& fmt, V value)
{
    char small[128];
    int n = std::snprintf(small, sizeof small, fmt.c_str(), value);
    if (n < 0) return;
    if (size_t(n) < sizeof small)
    {
        out.PutBytes(small, size_t(n));
        return;
    }
    std::string big(size_t(n) + 1, '\0');
    std::snprintf(big.data(), big.size(), fmt.c_str(), value);
    out.PutBytes(big.data(), size_t(n));
}

template <class U> void PrintText(Output& out, const Spec& s, const U* text, int length)
{
    int n = length;
    if (s.precision >= 0 && s.precision < n) n = s.precision;
    const int pad = s.width > n ? s.width - n : 0;
    if (!s.minus()) out.Pad(pad, u' ');
    for (int i = 0; i < n; ++i)
    {
        if constexpr (sizeof(U) == 1)
            out.Put(static_cast<unsigned char>(text[i]));
        else
            out.Put(static_cast<char16_t>(text[i]));
    }
    if (s.minus()) out.Pad(pad, u' ');
}

// The floating-point conversions, which the print and the scan both know.
bool IsFloatConversion(char16_t c)
{
    return std::u16string_view(u"fFeEgGaA").find(c) != std::u16string_view::npos;
}

bool IsSpace(char16_t u)
{
    return u == u' ' || (u >= 9 && u <= 13);
}

} // namespace

int MOS_WideVPrint(char16_t* buffer, size_t size, const char16_t* format, va_list args)
{
    Output out(buffer, size);
    if (!format)
    {
        out.Finish();
        return -1;
    }
    va_list ap;
    va_copy(ap, args);
    int result = 0;
    for (const char16_t* p = format; *p;)
    {
        if (*p != u'%')
        {
            out.Put(*p++);
            continue;
        }
        ++p;
        if (*p == u'%')
        {
            out.Put(u'%');
            ++p;
            continue;
        }
        Spec s;
        while (*p == u'-' || *p == u'+' || *p == u' ' || *p == u'#' || *p == u'0')
        {
            if (s.flags.find(char(*p)) == std::string::npos) s.flags += char(*p);
            ++p;
        }
        if (*p == u'*')
        {
            s.width = va_arg(ap, int);
            if (s.width < 0)
            {
                if (s.flags.find('-') == std::string::npos) s.flags += '-';
                s.width = -s.width;
            }
            ++p;
        }
        else if (*p >= u'0' && *p <= u'9')
            s.width = ReadNumber(p);
        if (*p == u'.')
        {
            ++p;
            if (*p == u'*')
            {
                s.precision = va_arg(ap, int);
                if (s.precision < 0) s.precision = -1;
                ++p;
            }
            else
                s.precision = ReadNumber(p);
        }
        // Length modifiers, including the wide run time's I64, I32, I and w.
        if (p[0] == u'h' && p[1] == u'h')
            s.length = Spec::HH, p += 2;
        else if (*p == u'h')
            s.length = Spec::H, ++p;
        else if (p[0] == u'l' && p[1] == u'l')
            s.length = Spec::LL, p += 2;
        else if (*p == u'l')
            s.length = Spec::L, ++p;
        else if (*p == u'L')
            s.length = Spec::BigL, ++p;
        else if (p[0] == u'I' && p[1] == u'6' && p[2] == u'4')
            s.length = Spec::LL, p += 3;
        else if (p[0] == u'I' && p[1] == u'3' && p[2] == u'2')
            s.length = Spec::None, p += 3;
        else if (*p == u'I' || *p == u'z')
            s.length = Spec::Size, ++p;
        else if (*p == u'j')
            s.length = Spec::Max, ++p;
        else if (*p == u't')
            s.length = Spec::Diff, ++p;
        else if (*p == u'w')
            s.length = Spec::Wide, ++p;

        const char16_t c = *p;
        if (!c)
        {
            result = -1;
            break;
        }
        ++p;
        if (IsFloatConversion(c))
        {
            if (s.length == Spec::BigL)
                PrintNarrow(out, NarrowSpec(s, "L", char(c)), va_arg(ap, long double));
            else
                PrintNarrow(out, NarrowSpec(s, "", char(c)), va_arg(ap, double));
        }
        else
            switch (c)
            {
            case u'd':
            case u'i':
                PrintNarrow(out, NarrowSpec(s, "ll", char(c)), IntegerArgument<long long>(s.length, &ap));
                break;
            case u'u':
            case u'o':
            case u'x':
            case u'X':
                PrintNarrow(out, NarrowSpec(s, "ll", char(c)),
                            IntegerArgument<unsigned long long>(s.length, &ap));
                break;
            case u'p':
            {
                Spec ps;
                ps.flags = "0";
                ps.width = 16;
                PrintNarrow(out, NarrowSpec(ps, "ll", 'X'),
                            static_cast<unsigned long long>(reinterpret_cast<uintptr_t>(va_arg(ap, void*))));
                break;
            }
            case u'c':
            case u'C':
            {
                const int v = va_arg(ap, int);
                const bool narrow =
                    (c == u'C' && s.length != Spec::L && s.length != Spec::Wide) || s.length == Spec::H;
                const char16_t unit = narrow ? char16_t(static_cast<unsigned char>(v)) : char16_t(v);
                PrintText(out, s, &unit, 1);
                break;
            }
            case u's':
            case u'S':
            {
                const bool narrow =
                    (c == u'S' && s.length != Spec::L && s.length != Spec::Wide) || s.length == Spec::H;
                if (narrow)
                {
                    const char* t = va_arg(ap, const char*);
                    if (!t) t = "(null)";
                    int n = 0;
                    while (t[n] && (s.precision < 0 || n < s.precision)) ++n;
                    PrintText(out, s, t, n);
                }
                else
                {
                    const char16_t* t = va_arg(ap, const char16_t*);
                    if (!t) t = u"(null)";
                    int n = 0;
                    while (t[n] && (s.precision < 0 || n < s.precision)) ++n;
                    PrintText(out, s, t, n);
                }
                break;
            }
            default:
                // %n and unknown conversions are refused, as the wide run time does.
                result = -1;
                break;
            }
        if (result < 0) break;
    }
    va_end(ap);
    out.Finish();
    if (result < 0) return -1;
    return out.Count() > size_t(INT32_MAX) ? -1 : static_cast<int>(out.Count());
}

int MOS_WidePrint(char16_t* buffer, size_t size, const char16_t* format, ...)
{
    va_list ap;
    va_start(ap, format);
    const int n = MOS_WideVPrint(buffer, size, format, ap);
    va_end(ap);
    return n;
}

double MOS_WideToDouble(const char16_t* text, const char16_t** end)
{
    if (end) *end = text;
    if (!text) return 0.0;
    const char16_t* p = text;
    while (IsSpace(*p)) ++p;
    std::string narrow;
    for (const char16_t* q = p; *q && *q < 0x80; ++q)
    {
        const char ch = static_cast<char>(*q);
        if (!((ch >= '0' && ch <= '9') || (ch >= 'a' && ch <= 'z') || (ch >= 'A' && ch <= 'Z') || ch == '.' ||
              ch == '+' || ch == '-' || ch == '(' || ch == ')' || ch == '_'))
            break;
        narrow += ch;
    }
    char* stop = nullptr;
    const double v = std::strtod(narrow.c_str(), &stop);
    const size_t used = size_t(stop - narrow.c_str());
    if (used == 0) return 0.0;
    if (end) *end = p + used;
    return v;
}

namespace
{

struct ScanState
{
    const char16_t* src;
    const char16_t* start;
};

// Reads an integer of the given base (0: as %i) from at most width units; false when no digit.
bool ScanInteger(ScanState& st, int width, int base, unsigned long long& value, bool& negative)
{
    const char16_t* p = st.src;
    int left = width > 0 ? width : INT32_MAX;
    negative = false;
    if (left > 0 && (*p == u'+' || *p == u'-'))
    {
        negative = *p == u'-';
        ++p;
        --left;
    }
    if (base == 0)
    {
        if (left > 0 && *p == u'0')
        {
            if (left > 1 && (p[1] == u'x' || p[1] == u'X'))
                base = 16;
            else
                base = 8;
        }
        else
            base = 10;
    }
    if (base == 16 && left > 1 && p[0] == u'0' && (p[1] == u'x' || p[1] == u'X'))
    {
        p += 2;
        left -= 2;
        // "0x" without hex digits still reads the zero.
        auto hex = [](char16_t u)
        { return (u >= u'0' && u <= u'9') || (u >= u'a' && u <= u'f') || (u >= u'A' && u <= u'F'); };
        if (left <= 0 || !hex(*p))
        {
            value = 0;
            st.src = p - 1;
            return true;
        }
    }
    unsigned long long v = 0;
    int digits = 0;
    while (left > 0 && *p)
    {
        int d;
        if (*p >= u'0' && *p <= u'9')
            d = *p - u'0';
        else if (*p >= u'a' && *p <= u'z')
            d = *p - u'a' + 10;
        else if (*p >= u'A' && *p <= u'Z')
            d = *p - u'A' + 10;
        else
            break;
        if (d >= base) break;
        v = v * unsigned(base) + unsigned(d);
        ++digits;
        ++p;
        --left;
    }
    if (digits == 0) return false;
    value = v;
    st.src = p;
    return true;
}

bool ScanFloat(ScanState& st, int width, double& value)
{
    std::string narrow;
    const char16_t* p = st.src;
    int left = width > 0 ? width : INT32_MAX;
    while (left > 0 && *p && *p < 0x80)
    {
        const char ch = static_cast<char>(*p);
        if (!((ch >= '0' && ch <= '9') || (ch >= 'a' && ch <= 'z') || (ch >= 'A' && ch <= 'Z') || ch == '.' ||
              ch == '+' || ch == '-'))
            break;
        narrow += ch;
        ++p;
        --left;
    }
    char* stop = nullptr;
    const double v = std::strtod(narrow.c_str(), &stop);
    const size_t used = size_t(stop - narrow.c_str());
    if (used == 0) return false;
    value = v;
    st.src += used;
    return true;
}

} // namespace

int MOS_WideScanPointers(const char16_t* source, const char16_t* format, void* const* pointers, int count)
{
    if (!source || !format) return -1;
    ScanState st{source, source};
    int assigned = 0;
    int next = 0;
    bool converted = false;
    auto nextPointer = [&]() -> void* { return next < count ? pointers[next++] : nullptr; };

    for (const char16_t* f = format; *f;)
    {
        if (IsSpace(*f))
        {
            while (IsSpace(*f)) ++f;
            while (IsSpace(*st.src)) ++st.src;
            continue;
        }
        if (*f != u'%' || f[1] == u'%')
        {
            if (*f == u'%')
            {
                ++f;
                while (IsSpace(*st.src)) ++st.src;
            }
            if (!*st.src) return converted ? assigned : -1;
            if (*st.src != *f) return assigned;
            ++st.src;
            ++f;
            continue;
        }
        ++f;
        bool suppress = false;
        if (*f == u'*')
        {
            suppress = true;
            ++f;
        }
        int width = 0;
        while (*f >= u'0' && *f <= u'9') width = width * 10 + (*f++ - u'0');
        Spec::Length length = Spec::None;
        if (f[0] == u'h' && f[1] == u'h')
            length = Spec::HH, f += 2;
        else if (*f == u'h')
            length = Spec::H, ++f;
        else if (f[0] == u'l' && f[1] == u'l')
            length = Spec::LL, f += 2;
        else if (*f == u'l')
            length = Spec::L, ++f;
        else if (*f == u'L')
            length = Spec::BigL, ++f;
        else if (f[0] == u'I' && f[1] == u'6' && f[2] == u'4')
            length = Spec::LL, f += 3;
        else if (f[0] == u'I' && f[1] == u'3' && f[2] == u'2')
            length = Spec::None, f += 3;
        else if (*f == u'z' || *f == u'I')
            length = Spec::Size, ++f;
        else if (*f == u'j')
            length = Spec::Max, ++f;
        else if (*f == u't')
            length = Spec::Diff, ++f;
        else if (*f == u'w')
            length = Spec::Wide, ++f;
        const char16_t c = *f;
        if (!c) break;
        ++f;

        if (c == u'n')
        {
            if (!suppress)
            {
                int* out = static_cast<int*>(nextPointer());
                if (!out) return assigned;
                *out = static_cast<int>(st.src - st.start);
            }
            continue;
        }
        if (c != u'c' && c != u'C' && c != u'[')
            while (IsSpace(*st.src)) ++st.src;
        if (!*st.src) return converted ? assigned : -1;

        void* target = suppress ? nullptr : nextPointer();
        if (!suppress && !target) return assigned;

        if (IsFloatConversion(c))
        {
            double v;
            if (!ScanFloat(st, width, v)) return assigned;
            converted = true;
            if (!suppress)
            {
                if (length == Spec::L)
                    *static_cast<double*>(target) = v;
                else if (length == Spec::BigL)
                    *static_cast<long double*>(target) = v;
                else
                    *static_cast<float*>(target) = static_cast<float>(v);
                ++assigned;
            }
        }
        else
            switch (c)
            {
            case u'd':
            case u'i':
            case u'u':
            case u'o':
            case u'x':
            case u'X':
            case u'p':
            {
                const int base = (c == u'd' || c == u'u') ? 10 : c == u'i' ? 0 : c == u'o' ? 8 : 16;
                unsigned long long v;
                bool negative;
                if (!ScanInteger(st, width, base, v, negative)) return assigned;
                if (negative) v = 0ull - v;
                converted = true;
                if (suppress) break;
                if (c == u'p')
                    *static_cast<void**>(target) = reinterpret_cast<void*>(static_cast<uintptr_t>(v));
                else
                    switch (length)
                    {
                    case Spec::HH:
                        *static_cast<unsigned char*>(target) = static_cast<unsigned char>(v);
                        break;
                    case Spec::H:
                        *static_cast<unsigned short*>(target) = static_cast<unsigned short>(v);
                        break;
                    case Spec::L:
                        *static_cast<unsigned long*>(target) = static_cast<unsigned long>(v);
                        break;
                    case Spec::LL:
                        *static_cast<unsigned long long*>(target) = v;
                        break;
                    case Spec::Size:
                    case Spec::Diff:
                        *static_cast<size_t*>(target) = static_cast<size_t>(v);
                        break;
                    case Spec::Max:
                        *static_cast<uintmax_t*>(target) = static_cast<uintmax_t>(v);
                        break;
                    default:
                        *static_cast<unsigned*>(target) = static_cast<unsigned>(v);
                        break;
                    }
                ++assigned;
                break;
            }
            case u's':
            case u'S':
            case u'c':
            case u'C':
            case u'[':
            {
                // Which units the field takes.
                std::u16string set;
                bool invert = false;
                if (c == u'[')
                {
                    if (*f == u'^')
                    {
                        invert = true;
                        ++f;
                    }
                    if (*f == u']') set += *f++;
                    while (*f && *f != u']') set += *f++;
                    if (*f == u']') ++f;
                }
                auto accepts = [&](char16_t u)
                {
                    if (c == u's' || c == u'S') return !IsSpace(u);
                    if (c == u'c' || c == u'C') return true;
                    bool in = false;
                    for (size_t i = 0; i < set.size(); ++i)
                    {
                        if (i + 2 < set.size() && set[i + 1] == u'-')
                        {
                            if (u >= set[i] && u <= set[i + 2]) in = true;
                            i += 2;
                        }
                        else if (set[i] == u)
                            in = true;
                    }
                    return in != invert;
                };
                const int limit = width > 0 ? width : ((c == u'c' || c == u'C') ? 1 : INT32_MAX);
                const bool narrow = ((c == u'S' || c == u'C') && length != Spec::L && length != Spec::Wide) ||
                                    length == Spec::H;
                int n = 0;
                while (n < limit && st.src[n] && accepts(st.src[n])) ++n;
                if (n == 0 || ((c == u'c' || c == u'C') && n < limit)) return assigned;
                converted = true;
                if (!suppress)
                {
                    if (narrow)
                    {
                        char* out = static_cast<char*>(target);
                        for (int i = 0; i < n; ++i) out[i] = static_cast<char>(st.src[i]);
                        if (c != u'c' && c != u'C') out[n] = 0;
                    }
                    else
                    {
                        char16_t* out = static_cast<char16_t*>(target);
                        for (int i = 0; i < n; ++i) out[i] = st.src[i];
                        if (c != u'c' && c != u'C') out[n] = 0;
                    }
                    ++assigned;
                }
                st.src += n;
                break;
            }
            default:
                return assigned;
            }
    }
    return assigned;
}

int MOS_WideScanCount(const char16_t* format)
{
    int count = 0;
    for (const char16_t* f = format; f && *f; ++f)
    {
        if (*f != u'%') continue;
        if (!f[1]) break;
        ++f;
        if (*f == u'%' || *f == u'*') continue;
        ++count;
    }
    return count;
}

int MOS_WideScan(const char16_t* source, const char16_t* format, ...)
{
    void* pointers[32] = {};
    int count = MOS_WideScanCount(format);
    if (count > 32) count = 32;
    va_list ap;
    va_start(ap, format);
    for (int i = 0; i < count; ++i) pointers[i] = va_arg(ap, void*);
    va_end(ap);
    return MOS_WideScanPointers(source, format, pointers, count);
}

int32_t MOS_WideToInt32(const char16_t* text, int32_t length)
{
    if (!text) return 0;
    int32_t i = 0;
    while (i < length && (text[i] == u' ' || text[i] == u'\t')) ++i;
    bool negative = false;
    if (i < length && (text[i] == u'-' || text[i] == u'+')) negative = text[i++] == u'-';
    int64_t value = 0;
    for (; i < length && text[i] >= u'0' && text[i] <= u'9'; ++i)
    {
        value = value * 10 + (text[i] - u'0');
        if (value > int64_t(INT32_MAX) + 1) return 0;
    }
    if (negative) value = -value;
    if (value > INT32_MAX || value < INT32_MIN) return 0;
    return int32_t(value);
}
