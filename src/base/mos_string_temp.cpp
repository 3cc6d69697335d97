// Views, concatenations and their comparisons.
#include "base/mos_string_temp.h"

#include "base/mos_static.h"

#include <string>

namespace
{
inline uint32_t Fold(uint32_t u)
{
    return (u >= 0x41 && u <= 0x5A) ? u + 32 : u;
}

// Compares the common prefix first and falls back to the length difference, so "ab" against "abcd"
// gives -2. Each side may be wide or 8-bit. Nothing is read when the shorter length is 0.
template <bool NoCase, class A, class B> int32_t CompareUnits(const A* a, int32_t na, const B* b, int32_t nb)
{
    const int32_t n = na < nb ? na : nb;
    for (int32_t i = 0; i < n; ++i)
    {
        // Going through the unsigned type first keeps a byte such as 0xE9 at 0xE9. Where char is
        // signed, a direct conversion would sign-extend it to 0xFFFFFFE9, and it would no longer
        // match the wide unit 0x00E9.
        uint32_t x = static_cast<std::make_unsigned_t<A>>(a[i]);
        uint32_t y = static_cast<std::make_unsigned_t<B>>(b[i]);
        if constexpr (NoCase)
        {
            x = Fold(x);
            y = Fold(y);
        }
        if (x != y) return static_cast<int32_t>(x) - static_cast<int32_t>(y);
    }
    return na - nb;
}

// Compares the units of piece (wide or 8-bit) with text[0, n).
template <bool NoCase>
bool PieceEquals(const char16_t* text, const char16_t* wide, const char* chars, int32_t n)
{
    // This test must precede the pointer use: a link that only adds a right piece has both left
    // pointers null and a left length of 0.
    if (n <= 0) return true;
    if (wide) return CompareUnits<NoCase>(text, n, wide, n) == 0;
    return CompareUnits<NoCase>(text, n, chars, n) == 0;
}

// Links point only backwards, so the text is matched from its end towards its start, with end as
// the offset of the current piece. For "a" + "b" + "c" the last link checks "c" at 2 and has left
// length 3 - 2 - 1 = 0; the previous link then checks "b" at 1 and "a" at 0.
template <bool NoCase> int32_t EqualsConcat(const MOS_StringTemp& view, const MOS_StringConcat& concat)
{
    // Equal totals also keep end from dropping below 0 during the walk.
    if (view.m_Length != concat.m_TotalLength) return 0;
    int32_t end = view.m_Length;
    for (const MOS_StringConcat* link = &concat; link; link = link->m_Previous)
    {
        const int32_t right = link->m_RightLength;
        const int32_t left = link->Concat_GetLeftLength();
        end -= right;
        if (!PieceEquals<NoCase>(view.m_Text + end, link->m_RightWide, link->m_RightChars, right)) return 0;
        end -= left;
        if (!PieceEquals<NoCase>(view.m_Text + end, link->m_LeftWide, link->m_LeftChars, left)) return 0;
    }
    return 1;
}

// Overlap of two half-open ranges: bytes 10 to 14 do not overlap a range that begins at 14. The
// addresses are compared as integers because ordering pointers into unrelated objects is
// unspecified.
bool Inside(const void* p, size_t bytes, const void* begin, const void* end)
{
    auto a = reinterpret_cast<uintptr_t>(p);
    return a < reinterpret_cast<uintptr_t>(end) && a + bytes > reinterpret_cast<uintptr_t>(begin);
}
} // namespace

const MOS_StringTemp& MOS_StringTemp::StringTemp_GetEmpty()
{
    static MOS_Static::Node<MOS_StringTemp, 1> s_node;
    return *s_node.Node_GetInstance();
}

const MOS_CStringTemp& MOS_CStringTemp::CStringTemp_GetEmpty()
{
    static MOS_Static::Node<MOS_CStringTemp, 1> s_node;
    return *s_node.Node_GetInstance();
}

int32_t MOS_StringTemp::StringTemp_CompareNoCase(const MOS_StringTemp& other) const
{
    return CompareUnits<true>(m_Text, m_Length, other.m_Text, other.m_Length);
}

int32_t MOS_StringTemp::StringTemp_CompareNoCaseChars(const MOS_CStringTemp& other) const
{
    return CompareUnits<true>(m_Text, m_Length, other.m_Text, other.m_Length);
}

int32_t MOS_StringTemp::StringTemp_EqualsChars(const MOS_CStringTemp& other) const
{
    if (m_Length != other.m_Length) return 0;
    return CompareUnits<false>(m_Text, m_Length, other.m_Text, other.m_Length) == 0;
}

int32_t MOS_StringTemp::StringTemp_EqualsConcat(const MOS_StringConcat& concat) const
{
    return EqualsConcat<false>(*this, concat);
}

int32_t MOS_StringTemp::StringTemp_EqualsConcatNoCase(const MOS_StringConcat& concat) const
{
    return EqualsConcat<true>(*this, concat);
}

int32_t MOS_StringConcat::Concat_References(const void* begin, const void* end) const
{
    for (const MOS_StringConcat* link = this; link; link = link->m_Previous)
    {
        const int32_t right = link->m_RightLength;
        const int32_t left = link->Concat_GetLeftLength();
        // Empty pieces are skipped because Inside with 0 bytes would still report a pointer lying
        // strictly between begin and end.
        if (right > 0)
        {
            // Inside counts bytes, hence two per wide unit.
            if (link->m_RightWide && Inside(link->m_RightWide, size_t(right) * 2, begin, end)) return 1;
            if (!link->m_RightWide && link->m_RightChars &&
                Inside(link->m_RightChars, size_t(right), begin, end))
                return 1;
        }
        if (left > 0)
        {
            if (link->m_LeftWide && Inside(link->m_LeftWide, size_t(left) * 2, begin, end)) return 1;
            if (!link->m_LeftWide && link->m_LeftChars && Inside(link->m_LeftChars, size_t(left), begin, end))
                return 1;
        }
    }
    return 0;
}

bool operator==(const MOS_ConcatPiece& a, const MOS_ConcatPiece& b)
{
    if (a.m_Length != b.m_Length) return false;
    // Two empty pieces are equal whatever their width, and their pointers, which may be null, are
    // never used.
    if (a.m_Length == 0) return true;
    if (a.m_Wide)
    {
        if (b.m_Wide) return std::memcmp(a.m_Wide, b.m_Wide, size_t(a.m_Length) * 2) == 0;
        return CompareUnits<false>(a.m_Wide, a.m_Length, b.m_Chars, b.m_Length) == 0;
    }
    // The operands are swapped to put the wide one first; only a zero result matters, so the
    // reversed sign does no harm.
    if (b.m_Wide) return CompareUnits<false>(b.m_Wide, b.m_Length, a.m_Chars, a.m_Length) == 0;
    return std::memcmp(a.m_Chars, b.m_Chars, size_t(a.m_Length)) == 0;
}

bool operator==(const MOS_ConcatPiece& a, const MOS_StringConcat& b)
{
    // An empty 8-bit piece also passes here: its null m_Wide becomes an empty view, which equals
    // only a concatenation of total length 0.
    if (a.m_Wide || a.m_Length == 0) return EqualsConcat<false>(MOS_StringTemp(a.m_Wide, a.m_Length), b) != 0;
    // An 8-bit piece is widened first.
    if (a.m_Length != b.m_TotalLength) return false;
    // EqualsConcat takes a wide view, so the bytes need a temporary buffer, which lives until the
    // comparison has returned.
    std::u16string wide(size_t(a.m_Length), u'\0');
    for (int32_t i = 0; i < a.m_Length; ++i) wide[size_t(i)] = static_cast<unsigned char>(a.m_Chars[i]);
    return EqualsConcat<false>(MOS_StringTemp(wide.data(), a.m_Length), b) != 0;
}
