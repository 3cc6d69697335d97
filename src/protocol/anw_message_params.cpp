/*
 * Fills the marshaller's parameter table from the text after a command and hands out its values,
 * with small text helpers beside it. A reader declares its names in order through
 * ANW_ReadParameters, and from then on a value is addressed by its position in that list. The
 * table lives in the marshaller and is rebuilt by the next read, so values must be taken before
 * another command is read. ANW_HasIntParameter goes back to the raw text, since it also judges the
 * word the number came from.
 */
#include "protocol/anw_message_params.h"

#include "base/mos_string_tokenizer.h"

namespace
{
using String = MOS_StringT<24, 1>;

char16_t Lower(char16_t c)
{
    // Folds A to Z alone: u'Ä' and u'ä' stay different in comparisons built on this.
    return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c + 32) : c;
}

int EqualsNoCase(const char16_t* a, int32_t length, const char16_t* b, int32_t lengthB)
{
    if (length != lengthB) return 0;
    for (int32_t i = 0; i < length; ++i)
        if (Lower(a[i]) != Lower(b[i])) return 0;
    return 1;
}

// A decimal integer with an optional sign and nothing else, inside the 32-bit range.
int IsInt32Text(const char16_t* t, int32_t n)
{
    int32_t i = 0;
    bool negative = false;
    if (i < n && (t[i] == u'-' || t[i] == u'+')) negative = t[i++] == u'-';
    // Empty text or a lone sign has no digits and is refused.
    if (i == n) return 0;
    int64_t value = 0;
    for (; i < n; ++i)
    {
        if (t[i] < u'0' || t[i] > u'9') return 0;
        value = value * 10 + (t[i] - u'0');
        // Stopping at the first value past 2147483648 keeps a long row of digits from overflowing
        // the 64-bit sum.
        if (value > 2147483648LL) return 0;
    }
    // The negative side reaches one further: "-2147483648" passes, "2147483648" does not.
    return negative || value <= 2147483647LL;
}

// 1 when the text holds the word's bytes, each unit compared after fold; else 0.
template <class Fold> int EqualsWord(const String& text, const char* word, Fold fold)
{
    int32_t n = 0;
    while (word[n]) ++n;
    if (text.StringMemory_GetLength() != n) return 0;
    const char16_t* t = text.StringMemory_GetText();
    // Going through unsigned char keeps a byte from 0x80 up at 0x80 to 0xFF, where a signed char
    // would widen to 0xFF80 and above.
    for (int32_t i = 0; i < n; ++i)
        if (fold(t[i]) != fold(static_cast<char16_t>(static_cast<unsigned char>(word[i])))) return 0;
    return 1;
}
} // namespace

void ANW_ReadParameters(ANW_Marshaler_Base& marshaler, std::initializer_list<ANW_ParamSpec> specs,
                        const String& rest)
{
    // Replacing the whole table drops the previous command's values. The names must be declared
    // before the parse below, which has nothing to match otherwise.
    marshaler.m_Parameters.assign(specs.size(), ANW_Marshaler_Base::Parameter());
    size_t i = 0;
    for (const ANW_ParamSpec& spec : specs)
    {
        if (spec.kind == ANW_INT)
            marshaler.m_Parameters[i].Parameter_DeclareInt(spec.name);
        else
            marshaler.m_Parameters[i].Parameter_DeclareText(spec.name);
        ++i;
    }
    marshaler.Marshaler_ParseParameters(rest);
}

// With "id=5 ID=abc" the value kept at the end is "abc", so the answer is 0 although an earlier
// word held a number. The index must be a position in the spec list last read.
int ANW_HasIntParameter(const ANW_Marshaler_Base& marshaler, int32_t index, const String& rest)
{
    const ANW_Marshaler_Base::Parameter& p = marshaler.m_Parameters[static_cast<size_t>(index)];
    if (p.m_Int == -1) return 0;
    // The reader takes the later of two words of one name; look at that word's value.
    MOS_StringTokenizer words(rest, 1, u' ');
    String word;
    String value;
    int found = 0;
    while (words.GetNextToken(word, MOS_StringT_GetEmpty()))
    {
        int32_t eq = word.StringMemory_FindChar(u'=', 0);
        if (eq < 0) continue;
        const char16_t* t = word.StringMemory_GetText();
        if (!EqualsNoCase(t, eq, p.m_Name.StringMemory_GetText(), p.m_Name.StringMemory_GetLength()))
            continue;
        value = MOS_StringTemp(t + eq + 1, word.StringMemory_GetLength() - eq - 1);
        found = 1;
    }
    return found && IsInt32Text(value.StringMemory_GetText(), value.StringMemory_GetLength());
}

int ANW_IsInt32Text(const String& text, int32_t start)
{
    int32_t n = text.StringMemory_GetLength();
    // A start equal to the length is allowed; it leaves an empty rest, which is no number.
    if (start < 0 || start > n) return 0;
    return IsInt32Text(text.StringMemory_GetText() + start, n - start);
}

void ANW_UnquoteParameter(ANW_Marshaler_Base& marshaler, int32_t index)
{
    ANW_UnquoteString(marshaler.m_Parameters[static_cast<size_t>(index)].m_Text);
}

ANW_Notification ANW_ReadNotification(ANW_Marshaler_Base& marshaler, const String& rest)
{
    ANW_ReadParameters(marshaler,
                       {{"hide", ANW_TEXT},
                        {"user", ANW_TEXT},
                        {"id", ANW_INT},
                        {"text", ANW_TEXT},
                        {"name", ANW_TEXT},
                        {"url", ANW_TEXT},
                        {"image", ANW_TEXT},
                        {"icon", ANW_TEXT},
                        {"type", ANW_INT},
                        {"sender", ANW_INT}},
                       rest);
    // Position 3 is "text" in the list above. Inserting a name there shifts this index and those
    // below, which follow the field order of ANW_Notification.
    ANW_UnquoteParameter(marshaler, 3);
    const auto& p = marshaler.m_Parameters;
    return ANW_Notification{p[0].m_Text, p[1].m_Text, p[2].m_Int, p[3].m_Text, p[4].m_Text,
                            p[5].m_Text, p[6].m_Text, p[7].m_Text, p[8].m_Int, p[9].m_Int};
}

void ANW_RemoveLineBreaks(String& text)
{
    text.Replace(MOS_StringTemp(u"\r", 1), MOS_StringTemp(u"", 0), 0x7FFFFFFF);
    text.Replace(MOS_StringTemp(u"\n", 1), MOS_StringTemp(u"", 0), 0x7FFFFFFF);
    text.Replace(MOS_StringTemp(u"\t", 1), MOS_StringTemp(u"", 0), 0x7FFFFFFF);
}

int ANW_EqualsNoCase(const String& text, const char* word)
{
    return EqualsWord(text, word, Lower);
}

int ANW_EqualsExact(const String& text, const char* word)
{
    return EqualsWord(text, word, [](char16_t c) { return c; });
}

String ANW_Decimal(int64_t value)
{
    return String(value);
}

String ANW_DecimalUnsigned(uint64_t value)
{
    // The largest 64-bit value, 18446744073709551615, has 20 digits and fits.
    char digits[24];
    int32_t n = String::StringT_FormatDecimal(value, digits);
    String out;
    out.StringMemory_SetChars(digits, n, 0);
    return out;
}

void ANW_NamedCommand::Unquote(std::initializer_list<int32_t> indices) const
{
    // Changes the table's texts in place, while rest stays as received, so Has gives the same
    // answer before and after.
    for (int32_t i : indices) ANW_UnquoteParameter(marshaler, i);
}

int ANW_NamedCommand::Is(const char* word) const
{
    return ANW_EqualsNoCase(command, word);
}
