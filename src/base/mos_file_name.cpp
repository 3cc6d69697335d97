/*
 * Splits a path into directory, name and extension and joins them again on demand. FileName_Set
 * does the splitting, and the operations that rewrite the whole path end in it; smaller edits
 * change a part in place. Either way, changed parts must be followed by clearing the cache flags,
 * or FileName_GetFullName would return the old joined text. FileName_MakeCanonical builds on
 * FileName_Normalize to give a lower-case form with "\" separators, and the URL and drive tests
 * run on a canonical copy so that the object keeps its own spelling.
 */
#include "base/mos_file_name.h"

#include "base/mem_allocator.h"
#include "base/mos_static.h"
#include "base/mos_unicode.h"

#include <climits>
#include <cstring>
#include <new>
#include <string>

namespace
{
bool IsPathSeparator(char16_t c)
{
    return c == u'\\' || c == u'/';
}
bool IsTrimUnit(char16_t c)
{
    return c == 32 || (c >= 9 && c <= 13);
}
char16_t FoldAZ(char16_t c)
{
    return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c + 32) : c;
}

std::u16string_view TextOf(const MOS_StringT<24, 1>& s)
{
    return std::u16string_view(s.StringMemory_GetText(), static_cast<size_t>(s.StringMemory_GetLength()));
}

bool EqualFoldAZ(std::u16string_view a, std::u16string_view b)
{
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (FoldAZ(a[i]) != FoldAZ(b[i])) return false;
    return true;
}

void AssignView(MOS_StringT<24, 1>& s, std::u16string_view v)
{
    s = MOS_StringTemp(v.data(), static_cast<int32_t>(v.size()));
}

// Whether a component of the name (separators "\\") is "." or "..".
bool HasDotComponent(std::u16string_view p)
{
    for (size_t i = 0; i < p.size(); ++i)
    {
        // A dot counts only at the start of a component, and after one or two dots the component
        // must end, so "..." and ".svn" are ordinary names.
        if (p[i] != u'.' || (i > 0 && p[i - 1] != u'\\')) continue;
        size_t end = i + 1;
        if (end < p.size() && p[end] == u'.') ++end;
        if (end == p.size() || p[end] == u'\\') return true;
    }
    return false;
}
} // namespace

MOS_FileName::MOS_FileName(const char* text)
{
    MOS_StringT<24, 1> wide;
    wide.StringMemory_SetChars(text ? text : "", -1, 0);
    FileName_Set(wide);
}

MOS_FileName::MOS_FileName(const MOS_StringConcat& concat)
{
    FileName_SetFromConcat(concat);
}

MOS_FileName::MOS_FileName(const MOS_StringT<24, 1>& text)
{
    FileName_Set(text);
}

const MOS_StringT<24, 1>* MOS_FileName::FileName_GetURLPrefixes()
{
    static MOS_Static::Node<MOS_StringT<24, 1>, 5> node;
    return node.Node_GetInstance(
        [](MOS_StringT<24, 1>* prefixes)
        {
            static const char* const texts[5] = {"http://", "https://", "http:\\", "https:\\", "www."};
            for (int i = 0; i < 5; ++i) new (prefixes + i) MOS_StringT<24, 1>(texts[i]);
        });
}

MOS_FileName& MOS_FileName::FileName_Assign(const MOS_FileName& other)
{
    if (&other == this) return *this;
    m_Flags = other.m_Flags;
    m_Directory = other.m_Directory;
    m_Name = other.m_Name;
    m_Extension = other.m_Extension;
    m_FullName = other.m_FullName;
    return *this;
}

// Saves copying the other's joined text; with its flag cleared, the next FileName_GetFullName
// joins the parts again.
MOS_FileName& MOS_FileName::FileName_AssignParts(const MOS_FileName& other)
{
    if (&other == this) return *this;
    m_Flags = other.m_Flags & ~uint32_t(FLAG_FULL_NAME);
    m_Directory = other.m_Directory;
    m_Name = other.m_Name;
    m_Extension = other.m_Extension;
    m_FullName.StringMemory_ClearWide();
    return *this;
}

// Compares exact UTF-16 units, so names differing only in case count as different.
int32_t MOS_FileName::FileName_HasSameParts(const MOS_FileName& other) const
{
    const auto same = [](const MOS_StringT<24, 1>& a, const MOS_StringT<24, 1>& b)
    {
        const int32_t n = a.StringMemory_GetLength();
        return n == b.StringMemory_GetLength() &&
               std::memcmp(a.StringMemory_GetText(), b.StringMemory_GetText(),
                           sizeof(char16_t) * size_t(n)) == 0;
    };
    return same(m_Name, other.m_Name) && same(m_Extension, other.m_Extension) &&
                   same(m_Directory, other.m_Directory)
               ? 1
               : 0;
}

// Cuts after the last "\", "/" or ":" and before the last dot: "c:\dir\a.txt" gives directory
// "c:\dir\", name "a" and extension ".txt". The directory keeps its separator and the extension
// its dot, so joining the three parts restores the text.
void MOS_FileName::FileName_Set(MOS_StringTemp text)
{
    // Copy first: the text may be one of the parts.
    std::u16string t(text.m_Text, static_cast<size_t>(text.m_Length));
    ptrdiff_t dot = -1, sep = -1;
    for (size_t i = 0; i < t.size(); ++i)
    {
        if (t[i] == u'.') dot = static_cast<ptrdiff_t>(i);
        if (t[i] == u'\\' || t[i] == u'/' || t[i] == u':') sep = static_cast<ptrdiff_t>(i);
    }
    std::u16string_view v(t);
    size_t nameEnd = v.size();
    // A dot before the last separator belongs to a folder: in "a.b\c" the dot is at 1 and the
    // separator at 3, so the extension is empty and the name is "c".
    if (dot >= 0 && sep <= dot)
    {
        AssignView(m_Extension, v.substr(static_cast<size_t>(dot)));
        nameEnd = static_cast<size_t>(dot);
    }
    else
    {
        AssignView(m_Extension, {});
    }
    size_t nameStart = 0;
    if (sep >= 0)
    {
        AssignView(m_Directory, v.substr(0, static_cast<size_t>(sep) + 1));
        nameStart = static_cast<size_t>(sep) + 1;
    }
    else
    {
        AssignView(m_Directory, {});
    }
    AssignView(m_Name, v.substr(nameStart, nameEnd - nameStart));
    m_Flags &= ~FLAGS_CACHE;
}

void MOS_FileName::FileName_SetFromConcat(const MOS_StringConcat& concat)
{
    MOS_StringT<24, 1> text(concat);
    FileName_Set(text);
}

void MOS_FileName::FileName_SetDirectory(MOS_StringTemp directory)
{
    std::u16string d(directory.m_Text, static_cast<size_t>(directory.m_Length));
    // An empty directory becomes "\" here, since a separator is added whenever the last unit isn't
    // one.
    if (d.empty() || !IsPathSeparator(d.back())) d += u'\\';
    if (TextOf(m_Directory) == std::u16string_view(d)) return;
    AssignView(m_Directory, d);
    m_Flags &= ~FLAGS_CACHE;
}

void MOS_FileName::FileName_Clear()
{
    m_Directory = MOS_StringTemp();
    m_Name = MOS_StringTemp();
    m_Extension = MOS_StringTemp();
    m_FullName = MOS_StringTemp();
    m_Flags = 0;
}

// Edits the parts in place without splitting them again. A separator or dot written this way can
// therefore end up inside the name, which FileName_Set never produces.
void MOS_FileName::FileName_ReplaceChar(char16_t from, char16_t to)
{
    int32_t replaced = 0;
    for (MOS_StringT<24, 1>* part : {&m_Extension, &m_Name, &m_Directory})
    {
        char16_t* t = part->StringMemory_GetBuffer();
        for (int32_t i = 0; i < part->StringMemory_GetLength(); ++i)
        {
            if (t[i] != from) continue;
            t[i] = to;
            ++replaced;
        }
    }
    if (replaced) m_Flags &= ~FLAGS_CACHE;
}

// Removes at most one suffix, the first in the array that fits, so put longer suffixes before
// shorter ones they end with. Only the name is examined, not the extension, and a suffix equal to
// the whole name leaves it empty.
void MOS_FileName::FileName_RemoveSuffix(const MOS_StringT<24, 1>* suffixes, int32_t count,
                                         int32_t ignoreCase)
{
    std::u16string_view name = TextOf(m_Name);
    for (int32_t i = 0; i < count; ++i)
    {
        std::u16string_view suffix = TextOf(suffixes[i]);
        if (suffix.empty() || suffix.size() > name.size()) continue;
        std::u16string_view tail = name.substr(name.size() - suffix.size());
        if (ignoreCase ? !EqualFoldAZ(tail, suffix) : tail != suffix) continue;
        AssignView(m_Name, name.substr(0, name.size() - suffix.size()));
        m_Flags &= ~FLAGS_CACHE;
        return;
    }
}

// Turns "c:\a.b" into "c:\a.b\", which moves name and extension into the directory. An empty name
// stays empty instead of becoming "\", and a path already ending in a separator is left alone.
void MOS_FileName::FileName_ToDirectory()
{
    if (AllPartsEmpty()) return;
    if (m_Name.StringMemory_IsEmpty() && m_Extension.StringMemory_IsEmpty() && FileName_EndsWithSeparator(0))
        return;
    std::u16string whole(TextOf(FileName_GetFullName()));
    whole += u'\\';
    FileName_Set(MOS_StringTemp(whole.data(), static_cast<int32_t>(whole.size())));
}

// Blanks are trimmed from the joined text only; the parts keep theirs. The returned reference is
// to the cached member, so its text changes when the name is altered and asked for again.
const MOS_StringT<24, 1>& MOS_FileName::FileName_GetFullName() const
{
    if (m_Flags & FLAG_FULL_NAME) return m_FullName;
    m_Flags |= FLAG_FULL_NAME;
    std::u16string whole(TextOf(m_Directory));
    whole += TextOf(m_Name);
    whole += TextOf(m_Extension);
    size_t begin = 0, end = whole.size();
    while (begin < end && IsTrimUnit(whole[begin])) ++begin;
    while (end > begin && IsTrimUnit(whole[end - 1])) --end;
    AssignView(m_FullName, std::u16string_view(whole).substr(begin, end - begin));
    return m_FullName;
}

MOS_StringMemory<char, 1024, 1> MOS_FileName::FileName_GetFullNameChars()
{
    MOS_StringMemory<char, 1024, 1> out;
    const MOS_StringT<24, 1>& full = FileName_GetFullName();
    out.StringMemory_SetWide(full.StringMemory_GetText(), full.StringMemory_GetLength(), 0);
    return out;
}

MOS_StringT<24, 1> MOS_FileName::FileName_GetFullNameUTF8(int32_t canonical)
{
    // Declared outside the branch because full may point into it until the conversion below is
    // done.
    MOS_FileName copy;
    const MOS_StringT<24, 1>* full;
    if (canonical)
    {
        copy = *this;
        copy.FileName_MakeCanonical();
        full = &copy.FileName_GetFullName();
    }
    else
    {
        full = &FileName_GetFullName();
    }
    MOS_StringMemory<char, 1024, 1> bytes;
    MOS_StringT<24, 1> out;
    if (full->StringT_ToUTF8(bytes))
        out.StringMemory_SetChars(bytes.StringMemory_GetText(), bytes.StringMemory_GetLength(), 0);
    return out;
}

// Folds case if asked, turns "/" into "\" and resolves "." and ".." by walking the components from
// the end. Each ".." raises pending, and the next ordinary component to its left is dropped to pay
// for it: "a\b\..\c" keeps c, skips b and gives "a\c". A leading "\" is not kept, with or without
// dot components.
void MOS_FileName::FileName_Normalize(int32_t lowerCase)
{
    if (m_Flags & FLAG_NORMALIZED) return;
    m_Flags |= FLAG_NORMALIZED;
    if (AllPartsEmpty()) return;
    std::u16string p(TextOf(FileName_GetFullName()));
    for (char16_t& c : p)
    {
        if (lowerCase) c = FoldAZ(c);
        if (c == u'/') c = u'\\';
    }
    if (!HasDotComponent(p))
    {
        // Nothing to resolve: the text stays, less a leading separator.
        const size_t skip = !p.empty() && p[0] == u'\\' ? 1 : 0;
        FileName_Set(MOS_StringTemp(p.data() + skip, static_cast<int32_t>(p.size() - skip)));
        return;
    }
    std::u16string r;
    int32_t pending = 0;
    bool done = false;
    std::u16string result;
    ptrdiff_t i = static_cast<ptrdiff_t>(p.size()) - 1;
    while (i >= 0)
    {
        ptrdiff_t b = i;
        while (b >= 0 && p[static_cast<size_t>(b)] != u'\\') --b;
        std::u16string_view component(p.data() + b + 1, static_cast<size_t>(i - b));
        if (component == u".")
        {
        }
        else if (component == u"..")
        {
            ++pending;
        }
        else if (b >= 0)
        {
            if (pending == 0)
                r.insert(0, p.data() + b, static_cast<size_t>(i - b + 1));
            else
                --pending;
        }
        else
        {
            // A leading drive such as "c:" can't be cancelled by "..", so "c:\..\x" resolves to
            // "c:\x".
            if (pending == 0 || (component.size() >= 2 && component.back() == u':'))
            {
                result = std::u16string(component) + r;
                done = true;
                break;
            }
            --pending;
        }
        i = b - 1;
    }
    if (!done)
    {
        // Leftover ".." had nothing to cancel and goes back in front: "..\a" stays "..\a". The
        // substr then drops the separator that r begins with.
        for (int32_t k = 0; k < pending; ++k) r.insert(0, u"\\..");
        result = r.empty() ? std::u16string() : r.substr(1);
    }
    FileName_Set(MOS_StringTemp(result.data(), static_cast<int32_t>(result.size())));
}

bool MOS_FileName_IsCanonicalText(std::u16string_view text)
{
    if (text.empty()) return true;
    if (IsTrimUnit(text.front()) || IsTrimUnit(text.back())) return false;
    // Canonical form drops the leading "\", which would expose this blank to trimming and so
    // change the text.
    if (text.size() > 1 && text[0] == u'\\' && IsTrimUnit(text[1])) return false;
    for (size_t i = 0; i < text.size(); ++i)
    {
        const char16_t c = text[i];
        if ((c >= u'A' && c <= u'Z') || c == u'/' ||
            (c == u'\\' && i + 1 < text.size() && text[i + 1] == u'\\'))
            return false;
    }
    return !HasDotComponent(text);
}

// Normalizing has to come first, since it turns "/" into "\" and only then does the pair in
// "a//B.TXT" show up as "\\"; the result is "a\b.txt". The collapse edits the parts directly,
// hence the extra clearing of the cache flags.
void MOS_FileName::FileName_MakeCanonical()
{
    if (m_Flags & FLAG_CANONICAL) return;
    m_Flags |= FLAG_CANONICAL;
    if (AllPartsEmpty()) return;
    FileName_Normalize(1);
    int32_t count = 0;
    count += m_Extension.Replace(MOS_StringTemp(u"\\\\"), MOS_StringTemp(u"\\"), INT_MAX);
    count += m_Name.Replace(MOS_StringTemp(u"\\\\"), MOS_StringTemp(u"\\"), INT_MAX);
    count += m_Directory.Replace(MOS_StringTemp(u"\\\\"), MOS_StringTemp(u"\\"), INT_MAX);
    if (count > 0) m_Flags &= ~FLAGS_CACHE;
}

// Looks at the directory part alone; one ending in ":", as in "c:", gives 0.
int32_t MOS_FileName::FileName_EndsWithSeparator(int32_t allowEmpty) const
{
    int32_t n = m_Directory.StringMemory_GetLength();
    if (n == 0) return allowEmpty ? 1 : 0;
    return IsPathSeparator(m_Directory.StringMemory_GetText()[n - 1]) ? 1 : 0;
}

// The stored extension includes its dot, so pass ".txt" and not "txt". Ignoring case covers A to Z
// only.
int32_t MOS_FileName::FileName_HasExtension(MOS_StringTemp extension, int32_t ignoreCase) const
{
    std::u16string_view want(extension.m_Text, static_cast<size_t>(extension.m_Length));
    return (ignoreCase ? EqualFoldAZ(TextOf(m_Extension), want) : TextOf(m_Extension) == want) ? 1 : 0;
}

// Tests the name part only, whatever the directory holds. Separators get into it through
// FileName_ReplaceChar.
int32_t MOS_FileName::FileName_IsPlainName() const
{
    std::u16string_view name = TextOf(m_Name);
    if (name.empty()) return 0;
    return name.find_first_of(u"\\/") == std::u16string_view::npos ? 1 : 0;
}

int32_t MOS_FileName::FileName_IsValidNameAndExtension(int32_t defaultResult) const
{
    if (m_Extension.StringMemory_IsEmpty()) return defaultResult;
    if (m_Extension.StringMemory_GetText()[0] != u'.') return 0;
    return TextOf(m_Name).find_first_of(u"\\/") == std::u16string_view::npos ? 1 : 0;
}

// Means "has a drive": "C:\x" gives 1, while "\tmp" becomes "tmp" in canonical form and gives 0.
int32_t MOS_FileName::FileName_IsAbsolute() const
{
    MOS_FileName copy(*this);
    copy.FileName_MakeCanonical();
    const MOS_StringT<24, 1>& full = copy.FileName_GetFullName();
    return full.StringMemory_GetLength() > 1 && full.StringMemory_GetText()[1] == u':' ? 1 : 0;
}

int32_t MOS_FileName::FileName_IsURL()
{
    MOS_FileName copy;
    const MOS_StringT<24, 1>* full;
    if (m_Flags & FLAG_CANONICAL)
    {
        full = &FileName_GetFullName();
    }
    else
    {
        copy = *this;
        copy.FileName_MakeCanonical();
        full = &copy.FileName_GetFullName();
    }
    std::u16string_view text = TextOf(*full);
    const MOS_StringT<24, 1>* prefixes = FileName_GetURLPrefixes();
    for (int i = 4; i >= 0; --i)
    {
        std::u16string_view prefix = TextOf(prefixes[i]);
        if (text.size() >= prefix.size() && EqualFoldAZ(text.substr(0, prefix.size()), prefix)) return 1;
    }
    return 0;
}

MOS_FileName* MOS_FileName_NewArray(int32_t count)
{
    if (count <= 0) return nullptr;
    return new (std::nothrow) MOS_FileName[static_cast<size_t>(count)];
}

void MOS_FileName_DeleteArray(MOS_FileName** holder)
{
    if (!holder) return;
    // Reading and clearing the holder under one lock means that of two callers with the same
    // holder only one gets the array; the other deletes null, which does nothing. The destructors
    // run after the lock is released.
    MEM_Allocator::Allocator_Lock();
    MOS_FileName* array = *holder;
    *holder = nullptr;
    MEM_Allocator::Allocator_Unlock();
    delete[] array;
}
