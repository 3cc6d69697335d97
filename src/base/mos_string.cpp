// String operations of MOS_StringT.
#include "base/mos_string.h"
#include "base/mos_file_name.h"

#include "base/mos_static.h"
#include "base/mos_terminate.h"

#include <cstring>

namespace
{
constexpr uint64_t kHashModulus = 1000000009ull;
constexpr int kHashPowers = 1024;

// B^i mod P for the first positions of both bases.
struct HashPowers
{
    uint64_t base51[kHashPowers];
    uint64_t base31[kHashPowers];
    HashPowers()
    {
        uint64_t a = 1, b = 1;
        for (int i = 0; i < kHashPowers; ++i)
        {
            base51[i] = a;
            base31[i] = b;
            a = (a * 51) % kHashModulus;
            b = (b * 31) % kHashModulus;
        }
    }
};
} // namespace

// Same value as h := ((h + (u - 96) * w) mod 2^64) mod P, w := w * B mod P for every unit: for
// units from 96 on no term wraps, so the reduction can wait; below 96 the exact step runs on the
// reduced h.
template <int N, int G>
uint64_t MOS_StringT<N, G>::StringT_Hash(const char16_t* text, int32_t count, int32_t baseFlag)
{
    if (!text || count <= 0) return 0;
    static const HashPowers s_powers;
    const uint64_t B = baseFlag ? 31 : 51;
    const uint64_t* powers = baseFlag ? s_powers.base31 : s_powers.base51;
    uint64_t h = 0;
    uint64_t w = 1;
    for (int32_t i = 0; i < count; ++i)
    {
        if (i < kHashPowers)
            w = powers[i];
        else
            w = (w * B) % kHashModulus;
        const uint64_t u = static_cast<uint16_t>(text[i]);
        if (u >= 96)
        {
            h += (u - 96) * w;
            if ((i & 255) == 255) h %= kHashModulus;
        }
        else
        {
            h %= kHashModulus;
            h = (h + (u - 96) * w) % kHashModulus;
        }
    }
    return h % kHashModulus;
}

template <int N, int G> void MOS_StringT<N, G>::StringT_Delete(int32_t position, int32_t count)
{
    const int32_t length = this->Length();
    if (length == 0 || static_cast<uint32_t>(position) >= static_cast<uint32_t>(length) || count < 0) return;
    const int64_t rest = int64_t(length) - position - count;
    const int32_t newLength = rest > 0 ? position + static_cast<int32_t>(rest) : position;
    char16_t* t = this->Text();
    if (rest > 0) std::memmove(t + position, t + position + count, size_t(rest) * sizeof(char16_t));
    if (this->StringMemory_IsOnHeap() && newLength <= N)
    {
        this->StringMemory_SetLength(newLength, 1, 0);
        return;
    }
    this->SetWord(newLength, this->StringMemory_IsOnHeap() != 0);
    t[newLength] = 0;
}

template <int N, int G> int32_t MOS_StringT<N, G>::FindText(const MOS_StringTemp& text, int32_t start) const
{
    const int32_t length = Base::StringMemory_GetLength();
    if (start < 0 || start > length || text.m_Length < 0) return -1;
    const char16_t* units = Base::StringMemory_GetText();
    for (int32_t i = start; i + text.m_Length <= length; ++i)
    {
        int32_t k = 0;
        while (k < text.m_Length && units[i + k] == text.m_Text[k]) ++k;
        if (k == text.m_Length) return i;
    }
    return -1;
}

template <int N, int G>
int32_t MOS_StringT<N, G>::Replace(const MOS_StringTemp& search, const MOS_StringTemp& replacement,
                                   int32_t maxCount)
{
    if (search.m_Length <= 0)
    {
        if (MOS_CheckFlag)
        {
            MOS_CheckFlag = 0;
            MOS_Terminate("MOS_StringT::Replace()", "Empty string replacement not allowed");
        }
        return 0;
    }
    if (maxCount <= 0 || this->Length() < search.m_Length) return 0;

    // Search and replacement may be views of this string, whose text each batch replaces.
    MOS_StringMemory<char16_t, 1024, 1> ownSearch, ownReplacement;
    MOS_StringTemp s = search, r = replacement;
    if (this->Overlaps(s.m_Text, size_t(s.m_Length) * 2))
    {
        ownSearch.StringMemory_SetWide(s.m_Text, s.m_Length, 0);
        ownSearch.StringMemory_ToTemp(s);
    }
    if (r.m_Length > 0 && this->Overlaps(r.m_Text, size_t(r.m_Length) * 2))
    {
        ownReplacement.StringMemory_SetWide(r.m_Text, r.m_Length, 0);
        ownReplacement.StringMemory_ToTemp(r);
    }

    const int32_t m = s.m_Length;
    const size_t bytes = size_t(m) * sizeof(char16_t);
    int32_t done = 0;
    int32_t from = 0;
    MOS_StringConcat links[256];
    while (done < maxCount)
    {
        const char16_t* text = this->Text();
        const int32_t length = this->Length();
        int32_t n = 0;
        int32_t previousEnd = 0;
        int32_t i = from;
        while (i + m <= length && n < 255 && done + n < maxCount)
        {
            if (text[i] != s.m_Text[0] || std::memcmp(text + i, s.m_Text, bytes) != 0)
            {
                ++i;
                continue;
            }
            MOS_StringConcat& link = links[n];
            link = MOS_StringConcat();
            link.m_LeftWide = text + previousEnd;
            link.m_RightWide = r.m_Text;
            link.m_RightLength = r.m_Length;
            link.m_Previous = n ? &links[n - 1] : nullptr;
            link.m_TotalLength = (n ? links[n - 1].m_TotalLength : 0) + (i - previousEnd) + r.m_Length;
            ++n;
            previousEnd = i + m;
            i += m;
        }
        if (n == 0) break;
        MOS_StringConcat& last = links[n];
        last = MOS_StringConcat();
        last.m_LeftWide = text + previousEnd;
        last.m_Previous = &links[n - 1];
        last.m_TotalLength = links[n - 1].m_TotalLength + (length - previousEnd);
        from = links[n - 1].m_TotalLength;
        const bool restMayHoldMore = previousEnd + m <= length;
        this->StringMemory_SetConcat(last);
        done += n;
        if (!restMayHoldMore) break;
    }
    return done;
}

template <int N, int G> MOS_StringT<N, G>& MOS_StringT<N, G>::StringT_SetFloat(double value)
{
    char16_t buffer[128];
    int n = MOS_WidePrint(buffer, 128, u"%f", value);
    if (n < 0)
    {
        this->StringMemory_ClearWide();
        return *this;
    }
    if (n > 127) n = 127;
    int dot = -1;
    for (int i = 0; i < n; ++i)
        if (buffer[i] == u'.') dot = i;
    if (dot >= 0)
        while (n - 1 > dot + 1 && buffer[n - 1] == u'0') --n;
    this->StringMemory_SetWide(buffer, n, 0);
    return *this;
}

template <int N, int G>
int32_t MOS_StringT<N, G>::StringT_ParseInteger(int32_t start, int32_t end, uint64_t& value,
                                                int32_t& negative) const
{
    const int32_t length = this->Length();
    if (length == 0) return 0;
    negative = 0;
    if (end < 0 || end >= length) end = length;
    if (start < 0) start = 0;
    if (start >= end) return 0;
    const char16_t* t = this->Text();
    int32_t i = start;
    for (; i < end; ++i)
    {
        const char16_t u = t[i];
        if (u >= u'0' && u <= u'9') break;
        if (u == u' ') continue;
        negative = u == u'-' ? !negative : 0;
    }
    if (i >= end) return 0;
    uint64_t v = 0;
    for (; i < end && t[i] >= u'0' && t[i] <= u'9'; ++i) v = v * 10 + uint64_t(t[i] - u'0');
    value = v;
    return 1;
}

template <int N, int G> float MOS_StringT<N, G>::StringT_ToFloat(float defaultValue, int32_t start) const
{
    if (static_cast<uint32_t>(start) >= static_cast<uint32_t>(this->Length())) return defaultValue;
    return static_cast<float>(MOS_WideToDouble(this->Text() + start, nullptr));
}

template <int N, int G>
int32_t MOS_StringT<N, G>::StringT_ToInt(int32_t defaultValue, int32_t start, int32_t end) const
{
    uint64_t value = 0;
    int32_t negative = 0;
    if (!StringT_ParseInteger(start, end, value, negative)) return defaultValue;
    uint32_t v = static_cast<uint32_t>(value);
    if (negative) v = 0u - v;
    return static_cast<int32_t>(v);
}

template <int N, int G> int MOS_StringT<N, G>::ScanFV(const char16_t* format, va_list args) const
{
    const int count = MOS_WideScanCount(format);
    if (count > 20 && MOS_CheckFlag)
    {
        MOS_CheckFlag = 0;
        MOS_Terminate("MOS_StringT::ScanFV", "Too many arguments for scanf");
    }
    void* pointers[20] = {};
    va_list ap;
    va_copy(ap, args);
    for (int i = 0; i < count && i < 20; ++i) pointers[i] = va_arg(ap, void*);
    va_end(ap);
    return MOS_WideScanPointers(this->Text(), format, pointers, 20);
}

template <int N, int G> int MOS_StringT<N, G>::ScanF(const MOS_StringTemp format, ...) const
{
    MOS_StringMemory<char16_t, 1024, 1> f;
    f.StringMemory_SetWide(format.m_Text, format.m_Length, 0);
    va_list ap;
    va_start(ap, format);
    const int n = ScanFV(f.StringMemory_GetText(), ap);
    va_end(ap);
    return n;
}

template <int N, int G>
MOS_StringT<N, G>& MOS_StringT<N, G>::StringT_Format(const MOS_CStringTemp format, ...)
{
    MOS_StringMemory<char16_t, 510, 1> wide;
    wide.StringMemory_SetChars(format.m_Text, format.m_Length, 0);
    va_list ap;
    va_start(ap, format);
    StringT_VFormat(wide.StringMemory_GetText(), ap);
    va_end(ap);
    return *this;
}

template class MOS_StringT<24, 1>;

const MOS_StringT<24, 1>& MOS_StringT_GetEmpty()
{
    static MOS_Static::Node<MOS_StringT<24, 1>, 1> s_node;
    return *s_node.Node_GetInstance();
}

int32_t MOS_FormatToBuffer(char16_t* buffer, int32_t size, int32_t maxCount, const char16_t* format, ...)
{
    if (!buffer || size <= 0) return -1;
    int32_t limit = size - 1;
    if (maxCount >= 0 && maxCount < limit) limit = maxCount;
    va_list ap;
    va_start(ap, format);
    const int n = MOS_WideVPrint(buffer, size_t(limit) + 1, format, ap);
    va_end(ap);
    if (n < 0 || n > limit) return -1;
    return n;
}

namespace
{
// A string block keeps its count in front of the strings.
constexpr size_t kArrayHeader = 16;
} // namespace

MOS_StringT<24, 1>* MOS_StringT_NewArray(MEM_Allocator* /*allocator*/, int32_t count)
{
    if (count <= 0) return nullptr;
    auto* block = static_cast<unsigned char*>(
        MEM_Allocator::Allocator_Alloc(uint32_t(kArrayHeader + size_t(count) * sizeof(MOS_StringT<24, 1>))));
    std::memcpy(block, &count, sizeof count);
    auto* strings = reinterpret_cast<MOS_StringT<24, 1>*>(block + kArrayHeader);
    for (int32_t i = 0; i < count; ++i) new (strings + i) MOS_StringT<24, 1>();
    return strings;
}

void MOS_StringT_DeleteArray(MEM_Allocator* /*allocator*/, MOS_StringT<24, 1>** field)
{
    MEM_Allocator::Allocator_Lock();
    MOS_StringT<24, 1>* strings = *field;
    *field = nullptr;
    MEM_Allocator::Allocator_Unlock();
    if (!strings) return;
    unsigned char* block = reinterpret_cast<unsigned char*>(strings) - kArrayHeader;
    int32_t count;
    std::memcpy(&count, block, sizeof count);
    for (int32_t i = count; i-- > 0;) strings[i].~MOS_StringT();
    MEM_Allocator::Allocator_Free(block);
}

void MOS_StringArray_Assign(MOS_StringArray& target, const MOS_StringArray& source)
{
    const int32_t count = source.Array_GetCount();
    target.Resize(count, 0);
    MOS_StringT<24, 1>* to = target.Array_GetItems();
    const MOS_StringT<24, 1>* from = source.Array_GetItems();
    if (count <= 0) return;
    if (from < to)
    {
        for (int32_t i = count; i-- > 0;)
            if (&to[i] != &from[i]) to[i] = from[i];
    }
    else
        for (int32_t i = 0; i < count; ++i)
            if (&to[i] != &from[i]) to[i] = from[i];
}

void MOS_StringArray_Append(MOS_StringArray& array, const MOS_StringT<24, 1>& string)
{
    array.Array_Append(string);
}

namespace
{
// In this order, before the entry.
const MOS_FileName g_applicationFolderName("Tarvoland");
const MOS_StringT<24, 1> g_applicationTitle("Tarvo Land");
} // namespace

const MOS_FileName& MOS_GetApplicationFolderName()
{
    return g_applicationFolderName;
}

const MOS_StringT<24, 1>& MOS_GetApplicationTitle()
{
    return g_applicationTitle;
}
