/*
 * Turns JSON text into nodes. The reader holds a text and a position; Reader_ReadNode chooses the
 * node kind from the next unit and calls its Node_Read, and sections and arrays call back into
 * Reader_ReadNode for their children. A failed section or array is deleted and the position put
 * back, so the enclosing container finds no comma or closing bracket there and fails in turn, up
 * to Json_Read. Nodes come from the reader's arena, which also interns member names, so that
 * within one read equal names are equal pointers. File text is decoded first and, on request, has
 * its includes expanded.
 */
#include "data/jsn_reader.h"

#include <cfloat>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "base/mos_unicode.h"
#include "data/jsn_file_access.h"
#include "data/jsn_json.h"

namespace
{

const char16_t kIncludeKeyword[] = u"#include";

// Tells which units belong to a number run, not whether the run is a well-formed number: "1-2" and
// "1.2.3" pass as a whole, and the parse functions below decide their value.
bool IsNumberChar(char16_t u)
{
    return (u >= u'0' && u <= u'9') || u == u'+' || u == u'-' || u == u'.' || u == u'e' || u == u'E';
}

// The first position from pos on that holds a quotation mark, a backslash or a NUL, else length.
int32_t FindStringStop(const char16_t* t, int32_t pos, int32_t length)
{
#if defined(__SSE2__)
    const __m128i quote = _mm_set1_epi16(u'"');
    const __m128i backslash = _mm_set1_epi16(u'\\');
    const __m128i zero = _mm_setzero_si128();
    // The bound keeps each load of eight units inside the text; the plain loop further down
    // handles the rest, fewer than eight units.
    for (; pos + 8 <= length; pos += 8)
    {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(t + pos));
        const __m128i hit = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi16(v, quote), _mm_cmpeq_epi16(v, backslash)),
                                         _mm_cmpeq_epi16(v, zero));
        // The mask has two bits per unit, so half the index of its lowest set bit is the unit's
        // index: a first hit in the third unit sets bit 4, and 4 / 2 = 2.
        if (const int mask = _mm_movemask_epi8(hit)) return pos + __builtin_ctz(static_cast<unsigned>(mask)) / 2;
    }
#endif
    while (pos < length && t[pos] != u'"' && t[pos] != u'\\' && t[pos] != 0) ++pos;
    return pos;
}

// Lowers A to Z only and leaves other letters alone, so that matching a keyword does not depend on
// a locale.
char16_t FoldAZ(char16_t u)
{
    return (u >= u'A' && u <= u'Z') ? static_cast<char16_t>(u + 32) : u;
}

// A name that an "#include" may use: relative, inside the pack or install folder.
bool IsSafeIncludeName(std::u16string_view name)
{
    if (name.empty() || name[0] == u'/' || name[0] == u'\\') return false;
    size_t begin = 0;
    // Goes one step past the end with a made-up '/', so that the last component is checked like
    // the others. "a/../b" is refused at its second slash, where begin is 2 and i is 4; "a..b/c"
    // passes, since ".." counts only as a whole component.
    for (size_t i = 0; i <= name.size(); ++i)
    {
        const char16_t u = i < name.size() ? name[i] : u'/';
        if (u < 0x20 || u == u':') return false;
        if (u == u'/' || u == u'\\')
        {
            if (i - begin == 2 && name[begin] == u'.' && name[begin + 1] == u'.') return false;
            begin = i + 1;
        }
    }
    return true;
}

// Digits and a count of fraction digits as a number: with at most 19 digits that make at most 2^53
// both are exact doubles, so that one division rounds as from_chars does. False beyond that.
bool PlainDecimal(uint64_t digits, int32_t count, int32_t fraction, bool minus, double& out)
{
    static const double kPowers[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,
                                     1e10, 1e11, 1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19};
    // Beyond 19 digits the 64-bit sum may have wrapped, and fraction could run past the table.
    // Leading zeros count as digits too. "12.50" arrives as digits 1250, count 4 and fraction 2,
    // and gives 1250 / 100 = 12.5.
    if (count > 19 || digits > (uint64_t(1) << 53)) return false;
    const double d = static_cast<double>(digits) / kPowers[fraction];
    out = minus ? -d : d;
    return true;
}

// The number of a float token: the leading part that forms a number (0 when none), rounded to
// 32-bit float precision.
double ParseFloatToken(JSN_View view)
{
    const std::u16string_view token(view.m_Text, view.m_Length);
    char small[64];
    std::string large;
    char* buffer = small;
    if (token.size() > sizeof(small))
    {
        large.resize(token.size());
        buffer = large.data();
    }
    // The narrowing loses nothing, because callers pass only units that IsNumberChar accepted,
    // which are all ASCII.
    for (size_t i = 0; i < token.size(); ++i) buffer[i] = static_cast<char>(token[i]);
    const char* begin = buffer;
    const char* end = buffer + token.size();
    // from_chars takes no leading '+', so it is stepped over here. A second sign must be refused
    // by hand, or from_chars would read "+-5" as -5.
    if (begin < end && *begin == '+')
    {
        ++begin;
        if (begin < end && (*begin == '+' || *begin == '-')) return 0.0;
    }
    double d = 0.0;
    const auto result = std::from_chars(begin, end, d, std::chars_format::general);
    if (result.ec == std::errc::result_out_of_range)
    {
        // Too large or too small for a double: infinity when the integer digits and the exponent
        // make the magnitude large, else zero; the sign stays.
        const char* p = begin;
        const bool minus = p < end && *p == '-';
        if (minus) ++p;
        while (p < end && *p == '0') ++p;
        // On a range error from_chars leaves d untouched, so the text itself has to tell large
        // from small. magnitude is the number of integer digits without leading zeros plus the
        // exponent: "1e400" gives 1 + 400 = 401 and so infinity, "1e-400" gives 1 - 400 = -399 and
        // so zero.
        int64_t magnitude = 0;
        while (p < end && *p >= '0' && *p <= '9') ++p, ++magnitude;
        while (p < end && *p != 'e' && *p != 'E') ++p;
        if (p < end)
        {
            ++p;
            const bool negative = p < end && *p == '-';
            if (p < end && (*p == '-' || *p == '+')) ++p;
            // The loop stops once the exponent has six figures, so an exponent of any length
            // cannot overflow.
            int64_t exponent = 0;
            while (p < end && *p >= '0' && *p <= '9' && exponent < 100000)
                exponent = exponent * 10 + (*p++ - '0');
            magnitude += negative ? -exponent : exponent;
        }
        d = magnitude > 0 ? HUGE_VAL : 0.0;
        if (minus) d = -d;
    }
    else if (result.ec != std::errc())
    {
        return 0.0;
    }
    const double a = std::fabs(d);
    // The range is tested before the cast, because converting a double beyond the float range is
    // undefined in C++.
    if (a <= FLT_MAX || std::isnan(d)) return static_cast<double>(static_cast<float>(d));
    // Beyond the float range: rounds to the largest float within half a unit, else infinity.
    const double limit = 3.4028235677973366e38;
    // The comparison is strict, so the halfway value itself becomes infinity.
    const double r = a < limit ? static_cast<double>(FLT_MAX) : HUGE_VAL;
    return d < 0 ? -r : r;
}

// Before the first digit each '-' flips the sign and any other unit makes it positive; digits
// accumulate in 64-bit arithmetic that wraps; no digit gives -1.
int64_t ParseIntegerToken(JSN_View view)
{
    const std::u16string_view token(view.m_Text, view.m_Length);
    size_t i = 0;
    bool minus = false;
    // "--5" gives 5, "+-5" gives -5 and "-+5" gives 5, as the '+' clears the sign.
    for (; i < token.size() && !(token[i] >= u'0' && token[i] <= u'9'); ++i)
        minus = token[i] == u'-' ? !minus : false;
    if (i == token.size()) return -1;
    uint64_t value = 0;
    for (; i < token.size() && token[i] >= u'0' && token[i] <= u'9'; ++i)
        value = value * 10u + (token[i] - u'0');
    // Negating in unsigned arithmetic avoids signed overflow: "-9223372036854775808" comes out as
    // the smallest int64_t.
    return static_cast<int64_t>(minus ? 0u - value : value);
}

} // namespace

// ---- text of a file ----

std::u16string JSN_BytesToText(const uint8_t* data, size_t size)
{
    // The byte order mark picks the encoding: FF FE means little-endian UTF-16, where an odd last
    // byte is dropped, EF BB BF means UTF-8, and without a mark each byte becomes one unit.
    std::u16string text;
    if (size >= 2 && data[0] == 0xFF && data[1] == 0xFE)
    {
        text.resize((size - 2) / 2);
        for (size_t i = 0; i < text.size(); ++i)
            text[i] = static_cast<char16_t>(data[2 + 2 * i] | (data[3 + 2 * i] << 8));
        return text;
    }
    if (size >= 3 && data[0] == 0xEF && data[1] == 0xBB && data[2] == 0xBF)
    {
        text.resize(size - 3);
        // UTF-16 never needs more units than UTF-8 has bytes, so size - 3 units are room enough,
        // and the text is then cut to the count. A negative result falls through to the reading of
        // one unit per byte.
        const ptrdiff_t n = MOS_UTF8ToUTF16(reinterpret_cast<const char*>(data + 3), size - 3, text.data());
        if (n >= 0)
        {
            text.resize(static_cast<size_t>(n));
            return text;
        }
    }
    text.resize(size);
    for (size_t i = 0; i < size; ++i) text[i] = data[i];
    return text;
}

// ---- JSN_Reader ----

JSN_Reader::JSN_Reader(const char16_t* text, int32_t length)
{
    // Only the pointer is kept, so the caller's text must outlive the reader and the views it
    // hands out. A null text or a length below 1 reads as empty text.
    m_SourceText = m_Text = text ? text : u"";
    m_SourceLength = m_Length = text && length > 0 ? length : 0;
}

// A file that cannot be read leaves m_Source empty, and Json_Read then returns 0 because the
// length is 0. The source text stays the file's own even with includes, since the expansion writes
// to m_Working.
JSN_Reader::JSN_Reader(const MOS_FileName& fileName, JSN_FileAccess& files, int includes)
{
    JSN_Bytes bytes;
    if (files.FileAccess_ReadContent(fileName, bytes))
    {
        const std::u16string text = JSN_BytesToText(bytes.data(), bytes.size());
        m_Source.StringMemory_SetWide(text.data(), static_cast<int32_t>(text.size()), 0);
    }
    m_SourceText = m_Source.StringMemory_GetText();
    m_SourceLength = m_Source.StringMemory_GetLength();
    if (includes)
        Reader_ExpandIncludes(kIncludeKeyword, files);
    else
        Reader_UseText(m_Source);
}

void JSN_Reader::Reader_UseText(const JSN_Text& text)
{
    m_Text = text.StringMemory_GetText();
    m_Length = text.StringMemory_GetLength();
    m_Position = 0;
}

// Works on a copy of the source text and puts the named file's text in place of a directive. A
// directive is the quoted keyword, in any letter case, up to the end of the next quoted string;
// what stands between the two is not looked at.
void JSN_Reader::Reader_ExpandIncludes(JSN_View keyword, JSN_FileAccess& files)
{
    std::u16string w(m_SourceText, m_SourceLength);
    const int32_t k_len = keyword.m_Length;
    struct Region
    {
        int32_t end;
        int32_t depth;
    };
    std::vector<Region> regions; // inserted texts that contain the scan position, innermost last
    int32_t p = 0;
    for (;;)
    {
        const int32_t len = static_cast<int32_t>(w.size());
        int32_t k = -1;
        for (int32_t i = p; i + k_len <= len; ++i)
        {
            if (FoldAZ(w[i]) != FoldAZ(keyword.m_Text[0])) continue;
            int32_t j = 1;
            while (j < k_len && FoldAZ(w[i + j]) == FoldAZ(keyword.m_Text[j])) ++j;
            if (j == k_len)
            {
                k = i;
                break;
            }
        }
        if (k < 0) break;
        // The keyword counts only as a complete quoted string; "#includes" or a keyword within a
        // longer string is passed over.
        if (k >= 1 && w[k - 1] == u'"' && k + k_len < len && w[k + k_len] == u'"')
        {
            const size_t q1 = w.find(u'"', k + k_len + 1);
            const size_t q2 = q1 == std::u16string::npos ? q1 : w.find(u'"', q1 + 1);
            if (q2 != std::u16string::npos)
            {
                const std::u16string_view nameView = std::u16string_view(w).substr(q1 + 1, q2 - q1 - 1);
                MOS_FileName name;
                name.FileName_Set(JSN_View(nameView.data(), static_cast<int32_t>(nameView.size())));
                // The cut runs from the keyword's opening quotation mark to the name's closing
                // one. For "#include":"a.txt" at the start of the text, k is 1, q1 is 11 and q2 is
                // 17, so start is 0 and removed is 18.
                const int32_t start = k - 1;
                const int32_t removed = static_cast<int32_t>(q2) - start + 1;
                while (!regions.empty() && regions.back().end <= start) regions.pop_back();
                // Inserted texts nest, so once those ending at or before the directive are
                // dropped, the last one left is the innermost around it. A directive outside them
                // has depth 1. The depth limit is what makes files that include each other come to
                // an end.
                const int32_t depth = regions.empty() ? 1 : regions.back().depth + 1;
                std::u16string content;
                const char* refused = nullptr;
                JSN_Bytes bytes;
                // The order matters: the file is opened only after its name and depth have passed.
                if (!IsSafeIncludeName(nameView))
                    refused = "not a relative name inside the data";
                else if (depth > MAX_INCLUDE_DEPTH)
                    refused = "includes nested too deep";
                else if (files.FileAccess_ReadContent(name, bytes))
                {
                    // The byte count serves as an upper bound for the units, as none of the
                    // encodings gives more units than bytes, so the length is judged before any
                    // conversion.
                    if (static_cast<int64_t>(len) - removed + static_cast<int64_t>(bytes.size()) >
                        MAX_INCLUDE_TEXT)
                        refused = "text too long";
                    else
                        content = JSN_BytesToText(bytes.data(), bytes.size());
                }
                // The message must be built before the replace below, because nameView points into
                // w. A refused or unreadable file leaves content empty, so its directive is just
                // cut out.
                if (refused)
                {
                    JSN_String text = u"Include refused (";
                    text += refused;
                    text += u"): ";
                    text += JSN_View(nameView.data(), static_cast<int32_t>(nameView.size()));
                    JSN_LogWarning("JSN_Reader::Reader_ExpandIncludes", text);
                }
                w.replace(start, removed, content);
                const int32_t delta = static_cast<int32_t>(content.size()) - removed;
                // The regions still listed all contain the directive, so their ends move by the
                // same amount: 18 units replaced by 100 move them by 82. The new region is added
                // afterwards, since its end is already right.
                for (Region& r : regions) r.end += delta;
                if (!content.empty())
                    regions.push_back({start + static_cast<int32_t>(content.size()), depth});
            }
        }
        p = k + k_len + 1;
    }
    m_Working.StringMemory_SetWide(w.data(), static_cast<int32_t>(w.size()), 0);
    Reader_UseText(m_Working);
}

// Takes the whole run of number units but returns it only when its kind fits: with floating set it
// needs a '.', 'e' or 'E', otherwise it may have none. The position stays behind the run even when
// the view is empty, so a caller that wants to try something else must put it back.
JSN_View JSN_Reader::Reader_ReadNumberToken(int skip, bool floating)
{
    if (skip) Reader_SkipWhitespace();
    const int32_t begin = m_Position;
    bool marks = false;
    while (m_Position < m_Length && IsNumberChar(m_Text[m_Position]))
    {
        const char16_t u = m_Text[m_Position++];
        marks |= u == u'.' || u == u'e' || u == u'E';
    }
    return marks == floating ? JSN_View(m_Text + begin, m_Position - begin) : JSN_View();
}

JSN_View JSN_Reader::Reader_ReadFloatToken(int skip)
{
    return Reader_ReadNumberToken(skip, true);
}

JSN_View JSN_Reader::Reader_ReadIntegerToken(int skip)
{
    return Reader_ReadNumberToken(skip, false);
}

// Returns a section the caller owns, or null with the position where it was. Deleting the
// half-read section takes the members linked so far with it.
JSN_Section* JSN_Reader::Reader_ReadSection()
{
    const int32_t begin = m_Position;
    JSN_Section* s = new (m_Arena) JSN_Section;
    if (s->Node_Read(*this)) return s;
    delete s;
    m_Position = begin;
    return nullptr;
}

// Returns a node for whatever text it meets, and the caller owns it. Text that cannot be read
// gives a null value that uses up no text, so the caller notices the failure when its comma or
// closing bracket does not follow.
JSN_Node* JSN_Reader::Reader_ReadNode()
{
    const int32_t begin = m_Position;
    const char16_t c = Reader_Peek(1);
    // A section or an array can only be read where its bracket stands; other attempts would fail
    // at once, so they are not made.
    if (c == u'{')
    {
        if (JSN_Section* s = Reader_ReadSection()) return s;
    }
    else if (c == u'[')
    {
        JSN_Array* a = new (m_Arena) JSN_Array;
        if (a->Node_Read(*this)) return a;
        delete a;
    }
    m_Position = begin;
    JSN_Value* v;
    if (c == u'"')
    {
        // A string value gets room for its string right after it, and its string at once.
        v = ::new (m_Arena.NodeArena_Alloc(sizeof(JSN_Value) + sizeof(JSN_String))) JSN_Value;
        // Marks that m_String lies in the value's own block and not on the heap, which its release
        // has to know.
        v->m_HasStringRoom = 1;
        // The position was put back to begin above, so the whitespace is skipped again before
        // stepping over the quotation mark.
        Reader_SkipWhitespace();
        ++m_Position;
        v->m_String = new (v->Value_GetStringRoom()) JSN_String(Reader_ReadStringBody());
        v->m_Kind = JSN_Value::KIND_STRING;
        return v;
    }
    v = new (m_Arena) JSN_Value;
    v->JSN_Value::Node_Read(*this);
    return v;
}

namespace
{
// The unit a one-letter escape stands for; 0 for any other letter.
char16_t SimpleEscape(char16_t letter)
{
    static constexpr char16_t kEscapes[][2] = {{u'"', u'"'}, {u'/', u'/'}, {u'\\', u'\\'}, {u'b', 8},
                                               {u'f', 12},   {u'n', 10},   {u'r', 13},     {u't', 9}};
    for (const auto& escape : kEscapes)
        if (escape[0] == letter) return escape[1];
    // The letter 'u' is not in the table, so it gives 0 like an unknown letter, and the switch in
    // Reader_ReadStringBody tells the two apart.
    return 0;
}
} // namespace

// Expects the position just behind the opening quotation mark. Without escapes the view points
// into the text; otherwise it points into m_Scratch, which a later string overwrites, so the
// result must be copied or interned before reading on. A string without a closing mark ends at a
// NUL or the end of the text and is returned as far as it goes.
JSN_View JSN_Reader::Reader_ReadStringBody()
{
    const char16_t* t = m_Text;
    int32_t pos = m_Position;
    const int32_t begin = pos;
    // Fast path: a run without escapes that ends with the closing quotation mark.
    pos = FindStringStop(t, pos, m_Length);
    if (pos < m_Length && t[pos] == u'"')
    {
        m_Position = pos + 1;
        return JSN_View(t + begin, pos - begin);
    }
    m_Scratch.assign(t + begin, size_t(pos - begin));
    while (pos < m_Length && t[pos] != 0)
    {
        const char16_t u = t[pos++];
        if (u == u'"') break;
        if (u != u'\\')
        {
            // The run up to the next quotation mark, backslash or NUL goes at once.
            const int32_t run = FindStringStop(t, pos, m_Length);
            // pos is already behind u, so the run to copy starts one unit earlier.
            m_Scratch.append(t + pos - 1, size_t(run - pos + 1));
            pos = run;
            continue;
        }
        if (pos >= m_Length || t[pos] == 0)
        {
            m_Scratch.push_back(u); // a backslash at the very end stays
            break;
        }
        const char16_t e = t[pos++];
        if (const char16_t unit = SimpleEscape(e))
        {
            m_Scratch.push_back(unit);
            continue;
        }
        switch (e)
        {
        case u'u':
        {
            uint32_t value = 0;
            for (int i = 0; i < 4; ++i)
            {
                const char16_t h = pos < m_Length ? t[pos++] : 0;
                if (h == u'x' || h == u'X')
                    value = 0;
                else if (h >= u'0' && h <= u'9')
                    value = value * 16 + (h - u'0');
                else if (h >= u'a' && h <= u'f')
                    value = value * 16 + (h - u'a' + 10);
                else if (h >= u'A' && h <= u'F')
                    value = value * 16 + (h - u'A' + 10);
                else
                    value = value * 16;
            }
            m_Scratch.push_back(static_cast<char16_t>(value));
            break;
        }
        default:
            // Set only so that the message points at the backslash; the assignment after the loop
            // gives the final position. The backslash and its letter both stay in the string.
            m_Position = pos - 2; // the backslash
            Reader_LogEscape();
            m_Scratch.push_back(u'\\');
            m_Scratch.push_back(e);
            break;
        }
    }
    m_Position = pos;
    return JSN_View(m_Scratch.data(), static_cast<int32_t>(m_Scratch.size()));
}

// Each nesting level is a recursive call, so the limit bounds the use of the call stack. The level
// is counted even when it is refused, because DepthGuard calls Reader_Leave in either case.
int JSN_Reader::Reader_Enter()
{
    if (++m_Depth <= MAX_DEPTH) return 1;
    Reader_LogError("JSN_Reader::Reader_Enter", ">: Nesting too deep.");
    return 0;
}

void JSN_Reader::Reader_LogEscape()
{
    if (m_LoggedEscape) return;
    m_LoggedEscape = 1;
    JSN_LogWarning("JSN_Value::Value_ReadAsString", Reader_DescribeError(">: Unknown escape sequence."));
}

void JSN_Reader::Reader_LogError(const char* method, const char* message)
{
    if (m_LoggedError) return; // the first failure tells where; the enclosing ones follow from it
    m_LoggedError = 1;
    JSN_LogWarning(method, Reader_DescribeError(message));
}

// Shows up to 24 units on each side of the position: at 100 in a text of 110 the excerpt runs from
// 76 to 110. Control characters become spaces, so a line break does not split the message.
// Messages start with ">" to close the "<" opened here.
JSN_String JSN_Reader::Reader_DescribeError(const char* message) const
{
    enum
    {
        EXCERPT = 24
    };
    JSN_String text = u"Parse error at ";
    text += std::to_string(m_Position).c_str();
    text += u" near <";
    const int32_t from = m_Position > EXCERPT ? m_Position - EXCERPT : 0;
    const int32_t to = m_Length - m_Position > EXCERPT ? m_Position + EXCERPT : m_Length;
    for (int32_t i = from; i < to; ++i) JSN_AppendUnit(text, m_Text[i] < 0x20 ? u' ' : m_Text[i]);
    text += message;
    return text;
}

// ---- Node_Read ----

namespace
{

// Pairs Reader_Enter with Reader_Leave on every way out of a Node_Read, early returns included. ok
// must be checked before reading on.
struct DepthGuard
{
    explicit DepthGuard(JSN_Reader& r) : reader(r), ok(r.Reader_Enter()) {}
    ~DepthGuard() { reader.Reader_Leave(); }
    JSN_Reader& reader;
    int ok;
};

} // namespace

// Adds to the members already present. When it returns 0, the members read so far are still
// linked, and Reader_ReadSection deletes them with the section.
int JSN_Section::Node_Read(JSN_Reader& reader)
{
    DepthGuard depth(reader);
    if (!depth.ok) return 0;
    if (reader.Reader_Next(1) != u'{') return 0;
    JSN_NodeArena& arena = reader.Reader_GetArena();
    // The members a read makes share the read's name strings, so that a name in this section is
    // the same string as an earlier one exactly when their texts are equal. Members that were here
    // before have names of their own and are compared by text.
    const bool fresh = m_Count == 0;
    // Large objects find earlier members of the same name through a hash index, so that reading
    // stays linear in the number of members.
    std::unordered_map<const JSN_String*, Connector*> index;
    // A clear bit proves that a name is new and saves the walk through the list. Bits stay set
    // when a member is replaced, and two names may share one; both cost only a needless walk,
    // since the pointer comparison decides.
    uint64_t seen = 0;
    for (;;)
    {
        reader.Reader_SkipWhitespace();
        if (reader.Reader_Peek(0) == u'}')
        {
            reader.Reader_Next(0);
            return 1;
        }
        JSN_View name;
        int error = 0;
        bool named = false;
        if (reader.Reader_Peek(0) == u'"')
        {
            reader.Reader_Next(0);
            name = reader.Reader_ReadStringBody();
            named = true;
        }
        else
        {
            // A key that is no string is read only to report its kind, 2 for a value and 1 for a
            // section or an array.
            JSN_Node* key = reader.Reader_ReadNode();
            error = key->Node_GetType() == TYPE_VALUE ? 2 : 1;
            delete key;
        }
        if (!named)
        {
            const std::string m = ">: ':' expected (error:" + std::to_string(error) + ").";
            reader.Reader_LogError("JSN_Section::Node_Read", m.c_str());
            return 0;
        }
        // Before the value is read: the name may lie in the reader's scratch text.
        const JSN_String* shared = name.m_Length ? arena.NodeArena_Intern(name) : nullptr;
        if (reader.Reader_Peek(1) != u':')
        {
            reader.Reader_LogError("JSN_Section::Node_Read", ">: ':' expected.");
            return 0;
        }
        reader.Reader_Next(0);
        JSN_Node* value = reader.Reader_ReadNode();
        if (!shared)
        {
            delete value; // an empty name drops the member
        }
        else if (m_Count < INDEX_FROM && index.empty())
        {
            Connector* old = nullptr;
            if (fresh)
            {
                // A bit for each name string seen here: only a name whose bit is set may be here.
                const uint64_t bit = uint64_t(1)
                                     << ((reinterpret_cast<uintptr_t>(shared) * 0x9E3779B97F4A7C15ull) >> 58);
                if (seen & bit)
                    for (Connector* c = m_First; c && !old; c = c->m_Next)
                        if (c->Connector_GetNameString() == shared) old = c;
                seen |= bit;
            }
            else
            {
                old = Section_FindMember(JSN_ToView(*shared));
            }
            // Deleting the child also unlinks it and ends old, which lies in the child's own
            // storage, so old must not be used after this line.
            if (old) delete old->m_Child; // a later member of the same name replaces it and goes last
            Section_Link(new (value->Node_GetConnectorStorage()) Connector(this, value, shared));
        }
        else
        {
            // Built once, when the section has 32 members, and used from then on. Keys are
            // compared as pointers, so the names of members from before this read must be interned
            // first.
            if (index.empty())
                for (Connector* c = m_First; c; c = c->m_Next)
                    index.emplace(fresh ? c->Connector_GetNameString()
                                        : arena.NodeArena_Intern(JSN_ToView(*c->Connector_GetNameString())),
                                  c);
            const auto found = index.find(shared);
            if (found != index.end())
            {
                Connector* old = found->second;
                // The entry has to go before the new one is added, because emplace leaves an
                // existing key as it is and would keep the dead connector.
                index.erase(found);
                delete old->m_Child; // a later member of the same name replaces it and goes last
            }
            index.emplace(
                shared, Section_Link(new (value->Node_GetConnectorStorage()) Connector(this, value, shared)));
        }
        // After a comma the loop starts over and accepts a closing brace as well, so {"a":1,} is
        // read as one member.
        if (reader.Reader_Expect(u',', 1)) continue;
        reader.Reader_SkipWhitespace();
        if (reader.Reader_Peek(0) == u'}') continue;
        reader.Reader_LogError("JSN_Section::Node_Read",
                               ">: Next member (',') or end of section ('}') expected.");
        return 0;
    }
}

int JSN_Array::Node_Read(JSN_Reader& reader)
{
    DepthGuard depth(reader);
    if (!depth.ok) return 0;
    if (reader.Reader_Next(1) != u'[') return 0;
    Array_Resize(0);
    // The elements wait on the reader's stack, so that the slots are made once at their final size.
    std::vector<JSN_Node*>& pending = reader.Reader_GetPending();
    // Nested arrays share this stack. An inner array works above its own mark and cuts back to it,
    // so the outer array's elements stay untouched. Positions are kept as indices, because inner
    // reads may make the vector move its memory.
    const size_t mark = pending.size();
    int closed = 0;
    for (;;)
    {
        reader.Reader_SkipWhitespace();
        if (reader.Reader_Peek(0) == u']')
        {
            closed = 1;
            break;
        }
        // Since a node always comes back, "[1,,2]" gives three elements with a null value in the
        // middle, while "[1,]" gives one.
        pending.push_back(reader.Reader_ReadNode());
        if (reader.Reader_Expect(u',', 1)) continue;
        reader.Reader_SkipWhitespace();
        if (reader.Reader_Peek(0) != u']') break;
    }
    m_Slots.Slots_ReserveIn(pending.size() - mark, reader.Reader_GetArena());
    // This happens even when the closing bracket is missing, so that the nodes have an owner and
    // are freed with the array.
    for (size_t i = mark; i < pending.size(); ++i) Array_Append(pending[i]);
    pending.resize(mark);
    if (!closed) return 0; // the caller discards the array and its elements
    reader.Reader_Next(0);
    return 1;
}

// Returns 1 for any text. The peek moves past whitespace, so the reader's position is then that of
// c. "true" and "false" match in any letter case, "null" only in lower case.
int JSN_Value::Node_Read(JSN_Reader& reader)
{
    const int32_t begin = reader.Reader_GetPosition();
    const char16_t c = reader.Reader_Peek(1);
    if (c == u'"') return Value_ReadAsString(reader);
    if (c == u't' || c == u'T' || c == u'f' || c == u'F')
    {
        if (Value_ReadBool(reader)) return 1;
    }
    else if (c == u'n')
    {
        const char16_t* t = reader.Reader_GetText() + reader.Reader_GetPosition();
        // The length is tested first, so that t[1] to t[3] are not read beyond the text.
        if (reader.Reader_GetLength() - reader.Reader_GetPosition() >= 4 && t[1] == u'u' && t[2] == u'l' &&
            t[3] == u'l')
        {
            reader.Reader_SetPosition(reader.Reader_GetPosition() + 4);
            Value_SetNull();
            return 1;
        }
    }
    else if (IsNumberChar(c))
    {
        const char16_t* t = reader.Reader_GetText();
        const int32_t length = reader.Reader_GetLength();
        const int32_t start = reader.Reader_GetPosition();
        // The usual forms are read in one pass: a minus sign, digits, at most one point after a
        // digit. Integer digits wrap in 64 bits as the general reading does.
        const bool minus = t[start] == u'-';
        int32_t end = start + (minus ? 1 : 0);
        uint64_t digits = 0;
        int32_t count = 0;
        int32_t point = -1;
        for (; end < length; ++end)
        {
            // In unsigned arithmetic a unit below '0' becomes a huge number, so one comparison
            // checks both ends of the digit range.
            const uint32_t d = uint32_t(t[end]) - u'0';
            if (d <= 9)
            {
                digits = digits * 10 + d;
                ++count;
            }
            else if (t[end] == u'.' && point < 0 && count > 0)
                point = count;
            else
                break;
        }
        // "-7.25" gets here with digits 725, count 3 and point 1, so two fraction digits, and
        // gives -7.25. "1e5", ".5" and "1.2.3" fail this test and go to the general reading below.
        if (count > 0 && (end == length || !IsNumberChar(t[end])))
        {
            reader.Reader_SetPosition(end);
            // Both ways of reading a real end in float precision, so the stored number does not
            // depend on which one was taken.
            double plain;
            if (point < 0)
                Value_SetInteger(static_cast<int64_t>(minus ? 0u - digits : digits));
            else if (PlainDecimal(digits, count, count - point, minus, plain))
                Value_SetNumber(static_cast<double>(static_cast<float>(plain)));
            else
                Value_SetNumber(ParseFloatToken(JSN_View(t + start, end - start)));
            return 1;
        }
        // Any other run: with one of ".eE" it is a real, else an integer.
        end = start;
        bool marks = false;
        for (; end < length && IsNumberChar(t[end]); ++end)
            marks |= t[end] == u'.' || t[end] == u'e' || t[end] == u'E';
        // The whole run is used up even if only its start counts: "1.2.3" stores 1.2 and "1-2"
        // stores the integer 1.
        reader.Reader_SetPosition(end);
        const JSN_View token(t + start, end - start);
        if (marks)
            Value_SetNumber(ParseFloatToken(token));
        else
            Value_SetInteger(ParseIntegerToken(token));
        return 1;
    }
    // Going back to begin leaves the unknown text for the container, which then finds no comma or
    // bracket there. For "truth", Value_ReadBool fails at the second 't' and the reading ends
    // here.
    reader.Reader_SetPosition(begin);
    Value_SetNull();
    return 1;
}

int JSN_Value::Value_ReadAsString(JSN_Reader& reader)
{
    Value_Clear();
    if (reader.Reader_Next(1) != u'"') return 0;
    Value_SetString(reader.Reader_ReadStringBody());
    return 1;
}

// Does not look at what follows the word: "trueish" sets true and leaves "ish" for the caller. On
// a mismatch the position goes back and the value is unchanged.
int JSN_Value::Value_ReadBool(JSN_Reader& reader)
{
    const int32_t begin = reader.Reader_GetPosition();
    const char16_t c = FoldAZ(reader.Reader_Next(1));
    const char* rest = c == u't' ? "rue" : c == u'f' ? "alse" : nullptr;
    if (!rest)
    {
        reader.Reader_SetPosition(begin);
        return 0;
    }
    for (const char* r = rest; *r; ++r)
        if (FoldAZ(reader.Reader_Next(0)) != static_cast<char16_t>(*r))
        {
            reader.Reader_SetPosition(begin);
            return 0;
        }
    Value_SetBoolean(c == u't');
    return 1;
}

// Returns 0 and leaves the value alone when the run is empty or a real such as "1.5"; in the
// latter case the position is already behind it.
int JSN_Value::Value_ReadInteger(JSN_Reader& reader)
{
    const JSN_View token = reader.Reader_ReadIntegerToken(1);
    if (token.m_Length == 0) return 0;
    Value_SetInteger(ParseIntegerToken(token));
    return 1;
}

// ---- JSN_Json reading ----

int JSN_Json::Json_Read(JSN_Reader& reader, int keep)
{
    Json_FreeSourceText();
    // Keeps the text from before include expansion, and keeps it even when the read then fails.
    if (keep) m_SourceText = new JSN_String(reader.Reader_GetSourceText());
    if (reader.Reader_GetLength() == 0) return 0;
    JSN_Section* s = reader.Reader_ReadSection();
    if (!s) return 0;
    // The old members go only after a whole section has been read, so a failed read leaves them in
    // place. The nodes move over with their names, and deleting s then frees just the empty
    // section. Text behind the closing brace is not looked at.
    Section_Clear();
    Section_TakeMembers(*s);
    delete s;
    return 1;
}

int JSN_Json::Json_ReadFromString(JSN_View text, int keep)
{
    JSN_Reader reader(text.m_Text, text.m_Length);
    return Json_Read(reader, keep);
}

int JSN_Json::Json_ReadFromFile(const MOS_FileName& fileName, int keep, JSN_FileAccess& files, int includes)
{
    JSN_Reader reader(fileName, files, includes);
    return Json_Read(reader, keep);
}

int JSN_Json::Json_ReadText(const char16_t* text, int32_t length)
{
    JSN_Reader reader(text, length);
    return Json_Read(reader, 0);
}

int JSN_Json::Json_ReadFromData(JSN_Bytes& data, int inPlace, JSN_FileAccess& files)
{
    Json_FreeSourceText();
    JSN_Bytes copy;
    JSN_Bytes* block = &data;
    // Decoding works on the block itself, so without inPlace it is given a copy and the caller's
    // bytes stay as they were.
    if (!inPlace)
    {
        copy = data;
        block = &copy;
    }
    if (!files.FileAccess_Decode(*block)) return 0;
    const uint8_t* b = block->data();
    const size_t size = block->size();
    if (size < 5) return 0;
    // The count is stored lowest byte first: 03 00 00 00 is 3. The top byte is made unsigned
    // before the shift, which could otherwise reach the sign bit of an int.
    const int32_t count =
        static_cast<int32_t>(b[0] | (b[1] << 8) | (b[2] << 16) | (static_cast<uint32_t>(b[3]) << 24));
    const size_t width = b[4] == 1 ? 1 : 2;
    // The product is taken in 64 bits so that a large count cannot wrap, and size is at least 5
    // here, so the subtraction cannot either. A count of 3 at width 2 needs 6 bytes behind the 5
    // header bytes.
    if (count < 0 || static_cast<uint64_t>(count) * width > size - 5)
    {
        JSN_LogWarning("JSN_Json::Json_ReadFromData", u"Stored block shorter than its character count.");
        return 0;
    }
    JSN_Text text;
    char16_t* out = text.StringMemory_SetLength(count, 0, 0);
    for (int32_t i = 0; i < count; ++i)
        out[i] = width == 1 ? b[5 + i] : static_cast<char16_t>(b[5 + 2 * i] | (b[6 + 2 * i] << 8));
    // The reader only points into text, which lives until this call returns.
    return Json_ReadText(text.StringMemory_GetText(), count);
}

// The caller owns the document; an empty or unreadable text gives null.
JSN_Json* JSN_Json::Json_CreateFromString(JSN_View text)
{
    if (text.m_Length == 0) return nullptr;
    JSN_Json* json = new JSN_Json();
    if (json->Json_ReadFromString(text, 0)) return json;
    delete json;
    return nullptr;
}

// Returns this in every case, so the result does not tell whether anything was merged. The text is
// read into a separate document first, and if that fails this one stays unchanged.
JSN_Json* JSN_Json::Json_MergeFromString(JSN_View text, int mode)
{
    if (text.m_Length == 0) return this;
    JSN_Json other;
    if (other.Json_ReadFromString(text, 0)) Node_Merge(&other, mode);
    return this;
}
