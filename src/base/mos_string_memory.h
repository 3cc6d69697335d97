// String storage MOS_StringMemory<T,N,G>: NUL-terminated text of UTF-16 units or bytes, inline below
// N units, else in one heap block (movable by the memory system when G is 1).
#pragma once

#include "base/mem_allocator.h"
#include "base/mos_string_temp.h"
#include "base/mos_wide_format.h"

#include <algorithm>
#include <bit>
#include <cstdarg>
#include <cstdint>
#include <cstring>

// Writes the decimal digits of value and a NUL into buffer (at least 21 bytes); returns the digits.
int MOS_FormatDecimal(uint64_t value, char* buffer);

class MOS_StringMemoryBase
{
public:
    static constexpr uint32_t LengthMask = 0x1FFFFFFFu;
    static constexpr uint32_t FlagBits = 0x60000000u;
    static constexpr uint32_t HeapBit = 0x80000000u;

    // Bits 0-28 length, bits 29-30 carried over unchanged, bit 31 heap form.
    uint32_t StringMemory_GetLengthWord() const { return m_LengthWord; }

protected:
    uint32_t m_LengthWord = 0;
};

template <class T, int N, int G> class MOS_StringMemory : public MOS_StringMemoryBase
{
    static_assert(N >= 1, "inline capacity must be positive");
    template <class, int, int> friend class MOS_StringMemory;

public:
    using Unit = T;
    static constexpr int InlineCapacity = N;

    MOS_StringMemory() { m_Inline[0] = 0; }
    MOS_StringMemory(const MOS_StringMemory& other) : MOS_StringMemory() { StringMemory_Assign(other); }
    template <int N2, int G2> MOS_StringMemory(const MOS_StringMemory<T, N2, G2>& other) : MOS_StringMemory()
    {
        StoreUnits(other.Text(), other.Length(), 0);
    }
    MOS_StringMemory(const char* text) : MOS_StringMemory() { StringMemory_ConstructFromChars(text); }
    MOS_StringMemory(const char16_t* text) : MOS_StringMemory() { StoreUnits(text, -1, 0); }
    MOS_StringMemory(const MOS_StringTemp& view) : MOS_StringMemory()
    {
        StringMemory_ConstructFromTemp(view);
    }
    MOS_StringMemory(const MOS_CStringTemp& view) : MOS_StringMemory()
    {
        StoreUnits(view.m_Text, view.m_Length, 0);
    }
    MOS_StringMemory(const MOS_StringConcat& concat) : MOS_StringMemory()
    {
        StringMemory_ConstructFromConcat(concat);
    }
    explicit MOS_StringMemory(int64_t value) : MOS_StringMemory() { StringMemory_ConstructFromS64(value); }
    explicit MOS_StringMemory(int32_t value) : MOS_StringMemory() { StringMemory_ConstructFromS32(value); }
    explicit MOS_StringMemory(uint32_t value) : MOS_StringMemory() { StringMemory_ConstructFromU32(value); }

    // The constructors' work: the text of 8-bit NUL-terminated text (null: empty), a wide view, a
    // pending concatenation, or the decimal text of an integer (a '-' before negative values, no
    // leading zeros).
    void StringMemory_ConstructFromChars(const char* text) { StoreUnits(text, -1, 0); }
    void StringMemory_ConstructFromTemp(const MOS_StringTemp& view)
    {
        StoreUnits(view.m_Text, view.m_Length, 0);
    }
    void StringMemory_ConstructFromConcat(const MOS_StringConcat& concat) { StringMemory_SetConcat(concat); }
    void StringMemory_ConstructFromS64(int64_t value)
    {
        char buf[24];
        int n;
        if (value < 0)
        {
            buf[0] = '-';
            n = 1 + MOS_FormatDecimal(uint64_t(0) - static_cast<uint64_t>(value), buf + 1);
        }
        else
            n = MOS_FormatDecimal(static_cast<uint64_t>(value), buf);
        StoreUnits(buf, n, 0);
    }
    void StringMemory_ConstructFromS32(int32_t value) { StringMemory_ConstructFromS64(value); }
    void StringMemory_ConstructFromU32(uint32_t value)
    {
        char buf[24];
        StoreUnits(buf, MOS_FormatDecimal(value, buf), 0);
    }

    virtual ~MOS_StringMemory() { Release(); }

    MOS_StringMemory& operator=(const MOS_StringMemory& other) { return StringMemory_Assign(other); }
    template <int N2, int G2> MOS_StringMemory& operator=(const MOS_StringMemory<T, N2, G2>& other)
    {
        StoreUnits(other.Text(), other.Length(), 0);
        return *this;
    }
    MOS_StringMemory& operator=(const char* text)
    {
        StoreUnits(text, -1, 0);
        return *this;
    }
    MOS_StringMemory& operator=(const char16_t* text)
    {
        StoreUnits(text, -1, 0);
        return *this;
    }
    MOS_StringMemory& operator=(const MOS_StringTemp& view)
    {
        StoreUnits(view.m_Text, view.m_Length, 0);
        return *this;
    }
    MOS_StringMemory& operator=(const MOS_CStringTemp& view)
    {
        StoreUnits(view.m_Text, view.m_Length, 0);
        return *this;
    }
    MOS_StringMemory& operator=(const MOS_StringConcat& concat) { return StringMemory_SetConcat(concat); }

    MOS_StringMemory& operator+=(const MOS_StringTemp& view) { return StringMemory_AppendTemp(view); }
    MOS_StringMemory& operator+=(const MOS_CStringTemp& view) { return StringMemory_AppendChars(view); }
    MOS_StringMemory& operator+=(const char16_t* text)
    {
        return StringMemory_AppendTemp(MOS_StringTemp(text));
    }
    MOS_StringMemory& operator+=(const char* text) { return StringMemory_AppendChars(MOS_CStringTemp(text)); }
    template <int N2, int G2> MOS_StringMemory& operator+=(const MOS_StringMemory<T, N2, G2>& other)
    {
        StoreUnits(other.Text(), other.Length(), 1);
        return *this;
    }
    MOS_StringMemory& operator+=(const MOS_StringConcat& concat) { return StringMemory_AppendConcat(concat); }

    // ---- access ----
    const T* StringMemory_GetText() const { return Text(); }
    // Writable text; units up to the length may be changed, the terminator must stay.
    T* StringMemory_GetBuffer() { return Text(); }
    int32_t StringMemory_GetLength() const { return Length(); }
    bool StringMemory_IsEmpty() const { return Length() == 0; }
    int32_t StringMemory_IsOnHeap() const { return (m_LengthWord & HeapBit) ? 1 : 0; }
    // Heap capacity in units (terminator not counted), or N while inline.
    int32_t StringMemory_GetCapacity() const { return StringMemory_IsOnHeap() ? m_Heap.m_Capacity : N; }
    T operator[](int32_t index) const { return Text()[index]; }

    operator MOS_StringTemp() const requires(sizeof(T) == 2)
    {
        return MOS_StringTemp(reinterpret_cast<const char16_t*>(Text()), Length());
    }
    operator MOS_CStringTemp() const requires(sizeof(T) == 1)
    {
        return MOS_CStringTemp(reinterpret_cast<const char*>(Text()), Length());
    }
    void StringMemory_ToTemp(MOS_StringTemp& out) const requires(sizeof(T) == 2)
    {
        out.m_Text = Text();
        out.m_Length = Length();
    }

    // ---- searching and testing (wide instances) ----
    // Index of the first unit at or after start, or -1 (start compared as unsigned).
    int32_t StringMemory_FindChar(T unit, int32_t start) const
    {
        const uint32_t length = static_cast<uint32_t>(Length());
        if (length == 0 || static_cast<uint32_t>(start) >= length) return -1;
        const T* t = Text();
        for (uint32_t i = static_cast<uint32_t>(start); i < length; ++i)
            if (t[i] == unit) return static_cast<int32_t>(i);
        return -1;
    }
    int32_t StringMemory_ContainsChar(T unit, int32_t start) const
    {
        return StringMemory_FindChar(unit, start) >= 0;
    }

    int32_t StringMemory_EndsWith(const MOS_StringTemp& view) const requires(sizeof(T) == 2)
    {
        if (view.m_Length > Length()) return 0;
        return Tail(view.m_Length).StringTemp_Compare(view) == 0;
    }
    int32_t StringMemory_EndsWithChars(const MOS_CStringTemp& view) const requires(sizeof(T) == 2)
    {
        if (view.m_Length > Length()) return 0;
        return Tail(view.m_Length).StringTemp_EqualsChars(view);
    }
    int32_t StringMemory_EndsWithCharsNoCase(const MOS_CStringTemp& view) const requires(sizeof(T) == 2)
    {
        if (view.m_Length > Length()) return 0;
        return Tail(view.m_Length).StringTemp_CompareNoCaseChars(view) == 0;
    }
    // 1 when the 8-bit text occurs at a position from start on ('A' to 'Z' folded).
    int32_t StringMemory_ContainsCharsNoCase(const MOS_CStringTemp& view, int32_t start) const
        requires(sizeof(T) == 2)
    {
        const int32_t length = Length();
        if (start < 0 || view.m_Length > length - start) return 0;
        for (int32_t pos = start; pos + view.m_Length <= length; ++pos)
            if (MOS_StringTemp(Text() + pos, view.m_Length).StringTemp_CompareNoCaseChars(view) == 0)
                return 1;
        return 0;
    }

    // ---- copies (wide instances) ----
    // The text without leading and trailing white space (0x20 and 9 to 13).
    MOS_StringMemory<char16_t, 510, 1> StringMemory_GetTrimmed() const requires(sizeof(T) == 2)
    {
        const T* t = Text();
        int32_t from = 0;
        int32_t to = Length();
        while (from < to && IsWhite(t[from])) ++from;
        while (to > from && IsWhite(t[to - 1])) --to;
        MOS_StringMemory<char16_t, 510, 1> out;
        out.StringMemory_SetWide(t + from, to - from, 0);
        return out;
    }
    // The units [from, to), limited to the text.
    MOS_StringMemory<char16_t, 510, 1> StringMemory_GetRange(int32_t from, int32_t to) const
        requires(sizeof(T) == 2)
    {
        from = std::max(from, 0);
        to = std::min(to, Length());
        MOS_StringMemory<char16_t, 510, 1> out;
        if (to > from) out.StringMemory_SetWide(Text() + from, to - from, 0);
        return out;
    }

    // ---- single units ----
    // Appends one unit; the inline buffer may fill up to N units, heap growth goes by powers of two.
    MOS_StringMemory& StringMemory_AppendChar(T unit)
    {
        const int32_t length = Length();
        if ((m_LengthWord & HeapBit) ? length < m_Heap.m_Capacity : length < N)
        {
            T* t = Text();
            t[length] = unit;
            SetWord(length + 1, (m_LengthWord & HeapBit) != 0);
            t[length + 1] = 0;
            return *this;
        }
        T* t = StringMemory_SetLength(length + 1, 1, 1);
        t[length] = unit;
        return *this;
    }

    // ---- formatting (wide instances) ----
    // Sets the text from a wide format; on a format that cannot be printed the string is left
    // empty and 0 is returned, else 1.
    int32_t StringMemory_VFormat(const char16_t* format, va_list args) requires(sizeof(T) == 2)
    {
        // Printed into a temporary first: an argument may be this string's own text.
        va_list counting;
        va_copy(counting, args);
        char16_t small[512];
        int count = MOS_WideVPrint(small, sizeof small / sizeof small[0], format, counting);
        va_end(counting);
        if (count < 0)
        {
            Release();
            return 0;
        }
        char16_t* printed = small;
        char16_t* big = nullptr;
        if (count >= 512)
        {
            big = static_cast<char16_t*>(MEM_Allocator::Allocator_Alloc(uint32_t(count + 1) * 2u));
            if (MOS_WideVPrint(big, size_t(count) + 1, format, args) != count) count = -1;
            printed = big;
        }
        if (count >= 0)
        {
            T* buffer;
            if (count + 1 <= N - 1)
                buffer = StringMemory_SetLength(count, 0, 0);
            else if ((m_LengthWord & HeapBit) && m_Heap.m_Capacity >= count + 1 &&
                     count + 1 >= m_Heap.m_Capacity / 2)
                buffer = m_Heap.m_Text;
            else
            {
                T* block = AllocUnits(count + 2);
                if (m_LengthWord & HeapBit) FreeHeap();
                m_Heap.m_Text = block;
                m_Heap.m_Capacity = count + 1;
                buffer = block;
            }
            std::memcpy(buffer, printed, size_t(count) * sizeof(T));
            SetWord(count, buffer != m_Inline);
            buffer[count] = 0;
        }
        else
            Release();
        if (big) MEM_Allocator::Allocator_Free(big);
        return count >= 0;
    }
    // Sets the text from an 8-bit format (widened first) and the arguments.
    MOS_StringMemory& StringMemory_Format(const MOS_CStringTemp format, ...) requires(sizeof(T) == 2)
    {
        MOS_StringMemory<char16_t, 510, 1> wide;
        wide.StringMemory_SetChars(format.m_Text, format.m_Length, 0);
        va_list ap;
        va_start(ap, format);
        StringMemory_VFormat(wide.StringMemory_GetText(), ap);
        va_end(ap);
        return *this;
    }

    // ---- clearing ----
    void StringMemory_ClearWide() { Release(); }
    void StringMemory_ClearChar() { Release(); }

    // Sizes the text to length units and returns the (possibly moved) buffer; see the storage rules.
    T* StringMemory_SetLength(int32_t length, int32_t keep, int32_t powerOfTwo)
    {
        if (length < 0) length = 0;
        const int32_t old = Length();
        const bool heap = StringMemory_IsOnHeap();
        if (length >= N)
        {
            if (heap && m_Heap.m_Capacity >= length && length >= m_Heap.m_Capacity / 2)
            {
                SetWord(length, true);
                m_Heap.m_Text[length] = 0;
                return m_Heap.m_Text;
            }
            const int32_t capacity =
                powerOfTwo ? static_cast<int32_t>(std::bit_ceil(static_cast<uint32_t>(length))) : length;
            if constexpr (G != 0)
                if (heap && keep && length > m_Heap.m_Capacity &&
                    MEM_HeapGrowMovable(m_Heap.m_Text, size_t(capacity + 1) * sizeof(T)))
                {
                    m_Heap.m_Capacity = capacity;
                    SetWord(length, true);
                    m_Heap.m_Text[length] = 0;
                    return m_Heap.m_Text;
                }
            T* block = AllocUnits(capacity + 1);
            if (keep)
            {
                const int32_t k = std::min(old, length);
                if (k > 0) std::memcpy(block, Text(), size_t(k) * sizeof(T));
            }
            if (heap) FreeHeap();
            m_Heap.m_Text = block;
            m_Heap.m_Capacity = capacity;
            SetWord(length, true);
            block[length] = 0;
            return block;
        }
        if (heap)
        {
            T* block = TakeHeap();
            if (keep)
            {
                const int32_t k = std::min(old, length);
                if (k > 0) std::memcpy(m_Inline, block, size_t(k) * sizeof(T));
            }
            FreeTaken(block);
        }
        SetWord(length, false);
        m_Inline[length] = 0;
        return m_Inline;
    }

    // Set (append = 0) or append count units of 16-bit text; a negative count measures the text.
    int32_t StringMemory_SetWide(const char16_t* text, int32_t count, int32_t append)
    {
        return StoreUnits(text, count, append);
    }
    // Set or append count bytes of 8-bit text, each widened as an unsigned byte.
    int32_t StringMemory_SetChars(const char* text, int32_t count, int32_t append)
    {
        return StoreUnits(text, count, append);
    }
    MOS_StringMemory& StringMemory_AssignChars(const char* text)
    {
        StoreUnits(text, -1, 0);
        return *this;
    }
    MOS_StringMemory& StringMemory_AssignAnsi(const char* text) { return StringMemory_AssignChars(text); }

    MOS_StringMemory& StringMemory_AppendTemp(const MOS_StringTemp& view)
    {
        if (view.m_Length > 0) StoreUnits(view.m_Text, view.m_Length, 1);
        return *this;
    }
    MOS_StringMemory& StringMemory_Append(const MOS_StringTemp& view)
    {
        return StringMemory_AppendTemp(view);
    }
    MOS_StringMemory& StringMemory_AppendChars(const MOS_CStringTemp& view)
    {
        if (view.m_Length > 0) StoreUnits(view.m_Text, view.m_Length, 1);
        return *this;
    }
    MOS_StringMemory& StringMemory_AppendConcat(const MOS_StringConcat& concat)
    {
        const int32_t n = concat.m_TotalLength;
        if (n <= 0) return *this;
        if (ReferencedBy(concat))
        {
            MOS_StringMemory<char16_t, 1024, 1> temp;
            temp.StringMemory_SetConcat(concat);
            StoreUnits(temp.Text(), n, 1);
            return *this;
        }
        const int32_t old = Length();
        T* buffer = StringMemory_SetLength(old + n, 1, 0);
        concat.Concat_Write(buffer + old);
        return *this;
    }

    MOS_StringMemory& StringMemory_Assign(const MOS_StringMemory& other)
    {
        if (&other == this) return *this;
        // Inline into inline for small strings: the whole buffer in one fixed-size copy.
        if constexpr (sizeof(m_Inline) <= 64)
            if (!((m_LengthWord | other.m_LengthWord) & HeapBit))
            {
                std::memcpy(m_Inline, other.m_Inline, sizeof(m_Inline));
                SetWord(other.Length(), false);
                return *this;
            }
        StoreUnits(other.Text(), other.Length(), 0);
        return *this;
    }
    template <int N2, int G2>
    MOS_StringMemory& StringMemory_AssignFrom510(const MOS_StringMemory<T, N2, G2>& other)
    {
        StoreUnits(other.Text(), other.Length(), 0);
        return *this;
    }
    // 0 and no change when both texts are equal, else assigns and returns 1.
    int32_t StringMemory_AssignIfDifferent(const MOS_StringMemory& other)
    {
        if (other.Length() == Length() &&
            std::memcmp(other.Text(), Text(), size_t(Length()) * sizeof(T)) == 0)
            return 0;
        StringMemory_Assign(other);
        return 1;
    }
    // Sets the text to the concatenation's, which may contain this string itself.
    MOS_StringMemory& StringMemory_SetConcat(const MOS_StringConcat& concat)
    {
        const int32_t n = concat.m_TotalLength;
        if (ReferencedBy(concat))
        {
            MOS_StringMemory<char16_t, 1024, 1> temp;
            temp.StringMemory_SetConcat(concat);
            StoreUnits(temp.Text(), n, 0);
            return *this;
        }
        T* buffer = StringMemory_SetLength(n, 0, 0);
        concat.Concat_Write(buffer);
        return *this;
    }

protected:
    T* Text() const { return (m_LengthWord & HeapBit) ? m_Heap.m_Text : const_cast<T*>(m_Inline); }
    int32_t Length() const { return static_cast<int32_t>(m_LengthWord & LengthMask); }
    void SetWord(int32_t length, bool heap)
    {
        m_LengthWord = (m_LengthWord & FlagBits) | static_cast<uint32_t>(length) | (heap ? HeapBit : 0u);
    }
    // Tests reach the two spare bits through derived classes.
    void SetFlagBits(uint32_t bits) { m_LengthWord = (m_LengthWord & ~FlagBits) | (bits & FlagBits); }

    T* AllocUnits(int32_t units)
    {
        const size_t bytes = size_t(units) * sizeof(T);
        if constexpr (G != 0)
            return static_cast<T*>(MEM_HeapAllocMovable(bytes, reinterpret_cast<void**>(&m_Heap.m_Text)));
        else
            return static_cast<T*>(MEM_Allocator::Allocator_Alloc(static_cast<uint32_t>(bytes)));
    }
    // A string is used by one thread at a time, so its own block is taken out of its field without
    // the allocator lock (which guards fields that several threads may release).
    T* TakeHeap()
    {
        T* block = m_Heap.m_Text;
        m_Heap.m_Text = nullptr;
        return block;
    }
    static void FreeTaken(T* block) { MEM_Allocator::Allocator_Free(block); }
    void FreeHeap() { FreeTaken(TakeHeap()); }
    void Release()
    {
        if (m_LengthWord & HeapBit) FreeHeap();
        SetWord(0, false);
        m_Inline[0] = 0;
    }

    static bool IsWhite(T u) { return u == 0x20 || (u >= 9 && u <= 13); }
    MOS_StringTemp Tail(int32_t n) const requires(sizeof(T) == 2)
    {
        return MOS_StringTemp(Text() + (Length() - n), n);
    }

    bool Overlaps(const void* src, size_t bytes) const
    {
        const auto a = reinterpret_cast<uintptr_t>(src);
        const auto b = reinterpret_cast<uintptr_t>(Text());
        const size_t mine = (size_t(Length()) + 1) * sizeof(T);
        return a < b + mine && a + bytes > b;
    }
    bool ReferencedBy(const MOS_StringConcat& concat) const
    {
        const T* t = Text();
        return concat.Concat_References(t, t + Length() + 1) != 0;
    }

    template <class S> static void CopyUnits(T* out, const S* src, int32_t n)
    {
        if constexpr (sizeof(S) == sizeof(T))
            std::memcpy(out, src, size_t(n) * sizeof(T));
        else if constexpr (sizeof(S) == 1)
            for (int32_t i = 0; i < n; ++i) out[i] = static_cast<T>(static_cast<unsigned char>(src[i]));
        else
            for (int32_t i = 0; i < n; ++i) out[i] = static_cast<T>(src[i] & 0xFF);
    }

    // Set or append from a text of unit S (the common body of SetWide and SetChars).
    template <class S> int32_t StoreUnits(const S* src, int32_t count, int32_t append)
    {
        // A short set into inline storage frees nothing, and memmove covers a source inside it.
        if constexpr (sizeof(S) == sizeof(T))
            if (!append && count > 0 && count < N && !(m_LengthWord & HeapBit) && src)
            {
                std::memmove(m_Inline, src, size_t(count) * sizeof(T));
                SetWord(count, false);
                m_Inline[count] = 0;
                return 1;
            }
        if (!src || count == 0)
        {
            if (!append) Release();
            return 1;
        }
        if (count < 0)
        {
            count = 0;
            while (src[count]) ++count;
            if (count == 0)
            {
                if (!append) Release();
                return 1;
            }
        }
        if (Overlaps(src, size_t(count) * sizeof(S)))
        {
            if (!append && sizeof(S) == sizeof(T) && static_cast<const void*>(src) == Text() &&
                count == Length())
                return 1;
            // The text lies in this string's own storage, which the set or append may give back.
            MOS_StringMemory<S, 1024, 1> temp;
            temp.StoreUnits(src, count, 0);
            return StoreUnits(temp.Text(), count, append);
        }
        if (append)
        {
            const int32_t old = Length();
            T* buffer = StringMemory_SetLength(old + count, 1, 0);
            CopyUnits(buffer + old, src, count);
            return 1;
        }
        T* buffer;
        if (count < N)
        {
            if (m_LengthWord & HeapBit) FreeHeap();
            SetWord(count, false);
            buffer = m_Inline;
        }
        else if ((m_LengthWord & HeapBit) && m_Heap.m_Capacity >= count && count >= m_Heap.m_Capacity / 2)
        {
            SetWord(count, true);
            buffer = m_Heap.m_Text;
        }
        else
        {
            T* block = AllocUnits(count + 1);
            if (m_LengthWord & HeapBit) FreeHeap();
            m_Heap.m_Text = block;
            m_Heap.m_Capacity = count;
            SetWord(count, true);
            buffer = block;
        }
        CopyUnits(buffer, src, count);
        buffer[count] = 0;
        return 1;
    }

    struct HeapForm
    {
        T* m_Text;
        int32_t m_Capacity;
    };
    union
    {
        T m_Inline[N + 1];
        HeapForm m_Heap;
    };
};

using MOS_StringMemory24 = MOS_StringMemory<char16_t, 24, 1>;
using MOS_StringMemory510 = MOS_StringMemory<char16_t, 510, 1>;
using MOS_StringMemory1024 = MOS_StringMemory<char16_t, 1024, 1>;
