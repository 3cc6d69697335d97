// Views of text (MOS_StringTemp wide, MOS_CStringTemp 8-bit), pending concatenations
// (MOS_StringConcat) built by the sum operator, and comparison of views and concatenations.
#pragma once

#include <cstdint>
#include <cstring>
#include <type_traits>

template <class T, int N, int G> class MOS_StringMemory;
struct MOS_StringConcat;
struct MOS_CStringTemp;

// Length of a NUL-terminated 8-bit text.
inline int32_t MOS_CStringLength(const char* text)
{
    return static_cast<int32_t>(std::strlen(text));
}
// Length of a NUL-terminated UTF-16 text.
inline int32_t MOS_WStringLength(const char16_t* text)
{
    const char16_t* p = text;
    while (*p) ++p;
    return static_cast<int32_t>(p - text);
}

// Index of the first unit where a and b differ within n units, or n when none does.
// GCC 12 cannot see that n bounds a short literal's length once this is inlined into a comparison
// with one, and flags the 8-byte reads of the block loop that n >= 4 keeps out of reach.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Warray-bounds"
#endif
inline int32_t MOS_FirstDifference(const char16_t* a, const char16_t* b, int32_t n)
{
    int32_t i = 0;
    for (; i + 4 <= n; i += 4)
    {
        uint64_t x, y;
        std::memcpy(&x, a + i, 8);
        std::memcpy(&y, b + i, 8);
        if (x != y)
        {
            for (;; ++i)
                if (a[i] != b[i]) return i;
        }
    }
    for (; i < n; ++i)
        if (a[i] != b[i]) return i;
    return n;
}
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif

// A borrowed run of UTF-16 units; the text pointer is never null, the text need not end in NUL.
struct MOS_StringTemp
{
    const char16_t* m_Text;
    int32_t m_Length;

    MOS_StringTemp() : m_Text(u""), m_Length(0) {}
    MOS_StringTemp(const char16_t* text) // NOLINT: views are made implicitly from literals
        : m_Text(text ? text : u""), m_Length(text ? MOS_WStringLength(text) : 0)
    {
    }
    MOS_StringTemp(const char16_t* text, int32_t length)
        : m_Text(text ? text : u""), m_Length(text ? length : 0)
    {
    }

    static const MOS_StringTemp& StringTemp_GetEmpty();

    // First differing unit (this - other, as unsigned 16-bit values), else the length difference.
    int32_t StringTemp_Compare(const MOS_StringTemp& other) const
    {
        const int32_t n = m_Length < other.m_Length ? m_Length : other.m_Length;
        const int32_t i = m_Text == other.m_Text ? n : MOS_FirstDifference(m_Text, other.m_Text, n);
        if (i < n) return static_cast<int32_t>(m_Text[i]) - static_cast<int32_t>(other.m_Text[i]);
        return m_Length - other.m_Length;
    }
    // Same length and same units.
    bool StringTemp_IsEqual(const MOS_StringTemp& other) const
    {
        return m_Length == other.m_Length && StringTemp_Compare(other) == 0;
    }
    // As StringTemp_Compare with 'A' to 'Z' folded to lower case.
    int32_t StringTemp_CompareNoCase(const MOS_StringTemp& other) const;
    int32_t StringTemp_CompareNoCaseChars(const MOS_CStringTemp& other) const;
    // 1 when the lengths match and every unit equals its byte (taken as unsigned).
    int32_t StringTemp_EqualsChars(const MOS_CStringTemp& other) const;
    int32_t StringTemp_EqualsConcat(const MOS_StringConcat& concat) const;
    int32_t StringTemp_EqualsConcatNoCase(const MOS_StringConcat& concat) const;
};

// A borrowed run of bytes; the text pointer is never null.
struct MOS_CStringTemp
{
    const char* m_Text;
    int32_t m_Length;

    MOS_CStringTemp() : m_Text(""), m_Length(0) {}
    MOS_CStringTemp(const char* text) // NOLINT: views are made implicitly from literals
        : m_Text(text ? text : ""), m_Length(text ? MOS_CStringLength(text) : 0)
    {
    }
    MOS_CStringTemp(const char* text, int32_t length) : m_Text(text ? text : ""), m_Length(text ? length : 0)
    {
    }

    static const MOS_CStringTemp& CStringTemp_GetEmpty();
};

// One piece of a sum: a wide or an 8-bit run of units. Made implicitly from strings, views and
// NUL-terminated literals of either width.
struct MOS_ConcatPiece
{
    const char16_t* m_Wide = nullptr;
    const char* m_Chars = nullptr;
    int32_t m_Length = 0;

    MOS_ConcatPiece(const char16_t* text) : m_Wide(text), m_Length(text ? MOS_WStringLength(text) : 0) {}
    MOS_ConcatPiece(const char* text) : m_Chars(text), m_Length(text ? MOS_CStringLength(text) : 0) {}
    MOS_ConcatPiece(const MOS_StringTemp& v) : m_Wide(v.m_Text), m_Length(v.m_Length) {}
    MOS_ConcatPiece(const MOS_CStringTemp& v) : m_Chars(v.m_Text), m_Length(v.m_Length) {}
    template <int N, int G>
    MOS_ConcatPiece(const MOS_StringMemory<char16_t, N, G>& s)
        : m_Wide(s.StringMemory_GetText()), m_Length(s.StringMemory_GetLength())
    {
    }
    template <int N, int G>
    MOS_ConcatPiece(const MOS_StringMemory<char, N, G>& s)
        : m_Chars(s.StringMemory_GetText()), m_Length(s.StringMemory_GetLength())
    {
    }
};

// One link of a pending concatenation; lives on the caller's stack until the end of the full
// expression. Its text: the previous link's text, then the left piece, then the right piece.
struct MOS_StringConcat
{
    const char16_t* m_LeftWide = nullptr;
    const char* m_LeftChars = nullptr;
    const char16_t* m_RightWide = nullptr;
    const char* m_RightChars = nullptr;
    int32_t m_RightLength = 0;
    int32_t m_TotalLength = 0;
    const MOS_StringConcat* m_Previous = nullptr;

    int32_t Concat_GetLeftLength() const
    {
        return m_TotalLength - (m_Previous ? m_Previous->m_TotalLength : 0) - m_RightLength;
    }

    // Writes the m_TotalLength units of the whole text into buffer (no terminator); 8-bit pieces
    // are widened as unsigned bytes, wide pieces narrowed to their low byte for 8-bit buffers.
    template <class D> void Concat_Write(D* buffer) const
    {
        D* pos = buffer + m_TotalLength;
        for (const MOS_StringConcat* link = this; link; link = link->m_Previous)
        {
            const int32_t right = link->m_RightLength;
            const int32_t left = link->Concat_GetLeftLength();
            pos -= right;
            WritePiece(pos, link->m_RightWide, link->m_RightChars, right);
            pos -= left;
            WritePiece(pos, link->m_LeftWide, link->m_LeftChars, left);
        }
    }

    // 1 when some piece's units lie in [begin, end) of memory.
    int32_t Concat_References(const void* begin, const void* end) const;

private:
    template <class D> static void WritePiece(D* out, const char16_t* wide, const char* chars, int32_t n)
    {
        if (n <= 0) return;
        if (wide)
        {
            if constexpr (sizeof(D) == sizeof(char16_t))
                std::memcpy(out, wide, size_t(n) * sizeof(char16_t));
            else
                for (int32_t i = 0; i < n; ++i) out[i] = static_cast<D>(wide[i] & 0xFF);
        }
        else if (chars)
        {
            if constexpr (sizeof(D) == 1)
                std::memcpy(out, chars, size_t(n));
            else
                for (int32_t i = 0; i < n; ++i) out[i] = static_cast<D>(static_cast<unsigned char>(chars[i]));
        }
    }
};

inline MOS_StringConcat operator+(const MOS_ConcatPiece& left, const MOS_ConcatPiece& right)
{
    MOS_StringConcat c;
    c.m_LeftWide = left.m_Wide;
    c.m_LeftChars = left.m_Wide ? nullptr : left.m_Chars;
    c.m_RightWide = right.m_Wide;
    c.m_RightChars = right.m_Wide ? nullptr : right.m_Chars;
    c.m_RightLength = right.m_Length;
    c.m_TotalLength = left.m_Length + right.m_Length;
    return c;
}

inline MOS_StringConcat operator+(const MOS_StringConcat& concat, const MOS_ConcatPiece& right)
{
    MOS_StringConcat c;
    c.m_RightWide = right.m_Wide;
    c.m_RightChars = right.m_Wide ? nullptr : right.m_Chars;
    c.m_RightLength = right.m_Length;
    c.m_TotalLength = concat.m_TotalLength + right.m_Length;
    c.m_Previous = &concat;
    return c;
}

// Equality of any two pieces (8-bit units taken as unsigned bytes).
bool operator==(const MOS_ConcatPiece& a, const MOS_ConcatPiece& b);
// Equality of a piece with a concatenation.
bool operator==(const MOS_ConcatPiece& a, const MOS_StringConcat& b);
