/*
 * Cuts a text into fields at a separator unit, optionally keeping separators inside double quotes
 * from splitting a field. GetNextToken does the cutting and moves m_Position forward, returning 0
 * once the text is used up. The integer and float forms convert the token it delivers, so calls of
 * different forms can be mixed and each continues where the last one stopped. The rest of the text
 * can be taken from that same position, with or without consuming it, and setting a text starts
 * again at 0.
 */
#include "base/mos_string_tokenizer.h"

#include "base/os_log.h"

#include <cstdlib>

namespace
{
// The integer rules of the typed forms: spaces skipped and '-' flipping the sign before the first
// digit, any other unit clearing it; the digits that follow, wrapping on overflow.
int64_t TokenToInteger(const MOS_StringT<24, 1>& token)
{
    uint64_t value = 0;
    int32_t negative = 0;
    if (!token.StringT_ParseInteger(0, -1, value, negative)) return 0;
    // Negating while still unsigned keeps the wrap-around defined: 5 with a minus sign becomes
    // 2^64 - 5, which converts to -5.
    return negative ? static_cast<int64_t>(0 - value) : static_cast<int64_t>(value);
}
} // namespace

MOS_StringTokenizer::MOS_StringTokenizer(const MOS_StringT<24, 1>& text, int32_t quotation,
                                         char16_t separator)
    : m_Text(text), m_Quotation(quotation), m_Separator(separator)
{
}

void MOS_StringTokenizer::Tokenizer_SetText(const MOS_StringT<24, 1>& text, int32_t quotation,
                                            char16_t separator)
{
    // A caller may pass the tokenizer's own text to rescan it; only the copy is skipped then, and
    // the position still returns to 0.
    if (&text != &m_Text) m_Text = text;
    m_Quotation = quotation;
    m_Separator = separator;
    m_Position = 0;
}

void MOS_StringTokenizer::MissingQuotationEnd()
{
    // The text comes from outside (server lines, files): reject the rest, never stop the program.
    if (OS_IsLogFileActiveStatic())
        MOS_LogWrite(u"[ERROR] MOS_StringTokenizer::GetNextToken() - missing quotation end");
    // With the position at the length, the next GetNextToken returns 0.
    m_Position = m_Text.StringMemory_GetLength();
}

// start is the index of the opening quote. For "ab",c with start 0 the closing quote is at 3, so
// next becomes 4 and the result is the two units between the quotes. Backslashes stay in the
// result, and next is -1 when no closing quote is found.
MOS_StringT<24, 1> MOS_StringTokenizer::Tokenizer_ReadQuoted(int32_t start, int32_t& next) const
{
    const char16_t* t = m_Text.StringMemory_GetText();
    int32_t length = m_Text.StringMemory_GetLength();
    for (int32_t i = start + 1; i < length; ++i)
    {
        if (t[i] == u'\\')
        {
            ++i; // the escaped unit is taken whatever it is
            continue;
        }
        if (t[i] == u'"')
        {
            next = i + 1;
            return MOS_StringT<24, 1>(MOS_StringTemp(t + start + 1, i - start - 1));
        }
    }
    next = -1;
    return MOS_StringT<24, 1>();
}

int MOS_StringTokenizer::GetNextToken(MOS_StringT<24, 1>& out, const MOS_StringT<24, 1>& defaultToken)
{
    // The default is stored first, so it is what the caller gets at the end of the text and for
    // empty fields.
    if (&out != &defaultToken) out = defaultToken;
    const int32_t length = m_Text.StringMemory_GetLength();
    const int32_t last = length - 1;
    if (length == 0 || m_Position > last) return 0;
    const char16_t* t = m_Text.StringMemory_GetText();
    int32_t p = m_Position;
    // After an unquoted token the position rests on the separator that ended it, so that one is
    // stepped over here. In "a,,b" the second call moves from 1 to 2, finds another separator and
    // reports an empty field; the third moves to 3 and reads "b".
    if (t[p] == m_Separator && p < last)
    {
        ++p;
        m_Position = p;
        if (t[p] == m_Separator && p < last) return 1; // empty field between two separators
    }
    // A separator as the last unit stands for one more empty field: "a," gives "a", then the
    // default, then 0.
    if (t[p] == m_Separator && p == last)
    {
        m_Position = length;
        return 1;
    }
    if (m_Quotation && t[p] == u'"')
    {
        int32_t next;
        MOS_StringT<24, 1> inner = Tokenizer_ReadQuoted(p, next);
        if (next < 0)
        {
            MissingQuotationEnd();
            // The default is replaced by an empty token here, yet the call still returns 1; the
            // end shows only on the next call.
            out = MOS_StringT<24, 1>();
            return 1;
        }
        out = inner;
        m_Position = next;
        return 1;
    }
    // i is the last unit accepted into the token and the loop looks one ahead. t[p] is not a
    // separator at this point, so the token has at least one unit.
    int32_t i = p;
    while (i < last)
    {
        char16_t u = t[i + 1];
        if (u == m_Separator) break;
        if (m_Quotation && u == u'"')
        {
            int32_t next;
            // Only next is wanted: a quoted stretch inside a token is jumped over whole and keeps
            // its quotes. With a comma as separator, k="a,b",c gives k="a,b" as its first token.
            Tokenizer_ReadQuoted(i + 1, next);
            if (next < 0)
            {
                // The token runs to the end of the text.
                MissingQuotationEnd();
                out = MOS_StringT<24, 1>(MOS_StringTemp(t + p, length - p));
                return 1;
            }
            i = next - 1;
            continue;
        }
        ++i;
    }
    out = MOS_StringT<24, 1>(MOS_StringTemp(t + p, i - p + 1));
    m_Position = i + 1;
    return 1;
}

MOS_StringT<24, 1> MOS_StringTokenizer::Tokenizer_NextToken(const MOS_StringT<24, 1>& defaultToken)
{
    MOS_StringT<24, 1> token;
    GetNextToken(token, defaultToken);
    return token;
}

int32_t MOS_StringTokenizer::Tokenizer_GetAllTokens(CON_Array1D<MOS_StringT<24, 1>>& tokens)
{
    if (m_Text.StringMemory_GetLength() == 0) return 0;
    // Rewinds, so tokens already read are delivered again. The array is not cleared here before
    // the tokens are added.
    m_Position = 0;
    MOS_StringT<24, 1> token;
    while (GetNextToken(token, MOS_StringT_GetEmpty())) tokens.Array_Append(token);
    return tokens.Array_GetCount();
}

int MOS_StringTokenizer::Tokenizer_GetNextS32(int32_t& out, int32_t defaultValue)
{
    out = defaultValue;
    MOS_StringT<24, 1> token;
    // An empty field also returns 0 with the default, although it has been consumed. In "5,,7" the
    // second call returns 0 and the third still delivers 7, so 0 alone does not mean the end.
    if (!GetNextToken(token, MOS_StringT_GetEmpty()) || token.StringMemory_IsEmpty()) return 0;
    // Only the low 32 bits are kept: 4294967297 becomes 1. A token that fails to parse gives 0,
    // not the default.
    out = static_cast<int32_t>(TokenToInteger(token));
    return 1;
}

int MOS_StringTokenizer::Tokenizer_GetNextS64(int64_t& out, int64_t defaultValue)
{
    out = defaultValue;
    MOS_StringT<24, 1> token;
    if (!GetNextToken(token, MOS_StringT_GetEmpty()) || token.StringMemory_IsEmpty()) return 0;
    out = TokenToInteger(token);
    return 1;
}

int MOS_StringTokenizer::Tokenizer_GetNextF32(float& out, float defaultValue)
{
    out = defaultValue;
    MOS_StringT<24, 1> token;
    if (!GetNextToken(token, MOS_StringT_GetEmpty()) || token.StringMemory_IsEmpty()) return 0;
    out = token.StringT_ToFloat(0.0f, 0);
    return 1;
}

int32_t MOS_StringTokenizer::Tokenizer_NextS32(int32_t defaultValue)
{
    // Needs no initial value, because the call below stores the default before anything else.
    int32_t value;
    Tokenizer_GetNextS32(value, defaultValue);
    return value;
}

int64_t MOS_StringTokenizer::Tokenizer_NextS64(int64_t defaultValue)
{
    int64_t value;
    Tokenizer_GetNextS64(value, defaultValue);
    return value;
}

float MOS_StringTokenizer::Tokenizer_NextF32(float defaultValue)
{
    float value;
    Tokenizer_GetNextF32(value, defaultValue);
    return value;
}

void MOS_StringTokenizer::Tokenizer_GetRest(MOS_StringT<24, 1>& out, int consume)
{
    int32_t length = m_Text.StringMemory_GetLength();
    // Clamped so that the remaining length cannot be negative; at the end of the text out becomes
    // empty.
    int32_t p = m_Position < length ? m_Position : length;
    out = MOS_StringTemp(m_Text.StringMemory_GetText() + p, length - p);
    if (consume) m_Position = length;
}

// After "a" has been read from "a,b", Tokenizer_GetRest gives ",b" while this gives "b", since the
// whole run of separators at the position is dropped. Without consume the position stays where it
// was.
void MOS_StringTokenizer::Tokenizer_GetRestSkipSeparators(MOS_StringT<24, 1>& out, int consume)
{
    int32_t length = m_Text.StringMemory_GetLength();
    const char16_t* t = m_Text.StringMemory_GetText();
    int32_t p = m_Position < length ? m_Position : length;
    while (p < length && t[p] == m_Separator) ++p;
    out = MOS_StringTemp(t + p, length - p);
    if (consume) m_Position = length;
}
