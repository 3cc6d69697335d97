/*
 * Turns command-line text or a file into switches with optional values and answers lookups by
 * name. Text is split into tokens, the tokens are paired into parameters, and an accepted
 * parameter goes into a tree for lookup and a list that keeps the order of adding. Both hold the
 * same objects, so adding and removing must change both and also clear the cached full text.
 */
#include "platform/os_command_line.h"

#include "platform/os_windows.h"
#include "port/kernel/kernel_files.h"

#include <cstdlib>
#include <string>

namespace
{
const MOS_StringT<24, 1>& EmptyString()
{
    static const MOS_StringT<24, 1> empty;
    return empty;
}

} // namespace

// Skips to the first run of digits and reads only that. On the way a minus flips the sign, a space
// keeps it and any other character resets it to plus: "- 12" gives -12, "--5" gives 5, "-x5" gives
// 5. No digits give 0, and large values wrap modulo 2^32, so 4294967297 gives 1.
int32_t OS_CommandLine::Parameter::Parameter_GetInt()
{
    if (m_CacheBits & 1) return m_CachedInt;
    const std::u16string_view v = OS_ToView(m_Value);
    bool negative = false;
    std::size_t i = 0;
    for (; i < v.size() && !(v[i] >= u'0' && v[i] <= u'9'); ++i)
    {
        if (v[i] == u' ') continue;
        negative = v[i] == u'-' ? !negative : false;
    }
    uint32_t value = 0; // wraps without an overflow test
    for (; i < v.size() && v[i] >= u'0' && v[i] <= u'9'; ++i) value = value * 10u + uint32_t(v[i] - u'0');
    m_CachedInt = int32_t(negative ? 0u - value : value);
    m_CacheBits |= 1;
    return m_CachedInt;
}

float OS_CommandLine::Parameter::Parameter_GetFloat()
{
    if (m_CacheBits & 2) return m_CachedFloat;
    // A number is ASCII; any other unit ends it.
    std::string narrow;
    // Plain narrowing could invent digits: U+0135 would become 0x35, the digit 5. The replacement
    // 0x7F stops strtod instead.
    for (char16_t c : OS_ToView(m_Value)) narrow += (c < 0x80) ? char(c) : '\x7f';
    m_CachedFloat = narrow.empty() ? 0.0f : float(std::strtod(narrow.c_str(), nullptr));
    m_CacheBits |= 2;
    return m_CachedFloat;
}

RTTI_DEFINE_CLASS(OS_CommandLine, "OS_CommandLine", RTTI_Node)

OS_CommandLine::OS_CommandLine()
{
    GetStaticClass()->Class_IncreaseInstanceCount();
}

OS_CommandLine::~OS_CommandLine()
{
    while (CON_TreeAVL::Node* root = m_Tree.TreeAVL_GetRoot())
    {
        m_Tree.TreeAVL_Remove(root);
        delete static_cast<Parameter*>(root);
    }
    m_List.Resize(0, 0);
    GetStaticClass()->Class_DecreaseInstanceCount();
}

MOS_StringTemp OS_CommandLine::CommandLine_GetDefaultSeparators()
{
    static const char16_t separators[] = {u' ', 13, 10, 9, 34, 0};
    return MOS_StringTemp(separators, 5);
}

int OS_CommandLine::CommandLine_SplitText(MOS_StringTemp text, CON_Array1D<MOS_StringT<24, 1>>& out,
                                          MOS_StringTemp separators)
{
    if (separators.m_Length == 0) separators = CommandLine_GetDefaultSeparators();
    const std::u16string_view seps = OS_ToView(separators);
    out.Resize(0, 0);
    std::u16string token;
    bool quoted = false;
    auto flush = [&]
    {
        if (token.empty()) return;
        out.Array_Append(MOS_StringT<24, 1>(MOS_StringTemp(token.data(), int32_t(token.size()))));
        token.clear();
    };
    for (char16_t c : OS_ToView(text))
    {
        if (quoted)
        {
            if (c == u'"')
            {
                quoted = false;
                flush();
            }
            else
                token += c;
        }
        else if (seps.find(c) != std::u16string_view::npos)
        {
            flush();
            // A quote opens a quoted part only if it is among the separators; inside, separators
            // are ordinary characters until the next quote. So -a "b c" gives the tokens -a and b
            // c, while "" gives none.
            quoted = c == u'"';
        }
        else
            token += c;
    }
    flush();
    return out.Array_GetCount();
}

int OS_CommandLine::CommandLine_ParseText(MOS_StringTemp text, MOS_StringTemp separators)
{
    CON_Array1D<MOS_StringT<24, 1>> tokens;
    const int32_t n = CommandLine_SplitText(text, tokens, separators);
    int added = 0;
    for (int32_t j = 0; j < n;)
    {
        // A following token that does not start with a minus becomes the value: -w 800 -full gives
        // -w with 800 and -full without value. In -x -5 the -5 becomes a switch of its own. Tokens
        // are never empty, so index 0 exists.
        if (j + 1 < n && tokens[j + 1][0] != u'-')
        {
            added += CommandLine_AddParameter(tokens[j], tokens[j + 1]);
            j += 2;
        }
        else
        {
            added += CommandLine_AddParameter(tokens[j], MOS_StringTemp());
            j += 1;
        }
    }
    return added;
}

int OS_CommandLine::CommandLine_ParseFile(MOS_StringTemp fileName, MOS_StringTemp separators)
{
    const auto content = port::kernel::ReadWholeFile(OS_ToView(fileName));
    if (!content) return 0;
    std::u16string text;
    text.reserve(content->size());
    for (uint8_t b : *content)
    {
        if (b == 0) break; // the text ends at its first zero
        text += char16_t(b);
    }
    return CommandLine_ParseText(MOS_StringTemp(text.data(), int32_t(text.size())), separators);
}

int OS_CommandLine::CommandLine_AddParameter(MOS_StringTemp name, MOS_StringTemp value)
{
    if (name.m_Length == 0) return 0;
    auto* parameter = new Parameter(name, value);
    // The tree decides about duplicates, so the list is extended only after the insert succeeded;
    // otherwise it would keep a deleted pointer.
    if (!m_Tree.TreeAVL_Insert(parameter))
    {
        delete parameter; // the first switch of a name wins
        return 0;
    }
    m_List.Array_Append(parameter);
    m_CachedText.StringMemory_ClearWide();
    return 1;
}

int OS_CommandLine::CommandLine_RemoveParameter(MOS_StringTemp name)
{
    Parameter* parameter = CommandLine_FindParameter(name);
    if (!parameter || !m_Tree.TreeAVL_Remove(parameter)) return 0;
    CON_Array1D<Parameter*> kept;
    for (Parameter* p : m_List)
        if (p != parameter) kept.Array_Append(p);
    m_List.Array_Clear();
    for (Parameter* p : kept) m_List.Array_Append(p);
    // The delete comes last, when neither container points to the parameter any more; pointers and
    // value references obtained earlier end with it. Rebuilding the list has kept the order of the
    // others.
    delete parameter;
    m_CachedText.StringMemory_ClearWide();
    return 1;
}

OS_CommandLine::Parameter* OS_CommandLine::CommandLine_FindParameter(MOS_StringTemp name) const
{
    return static_cast<Parameter*>(m_Tree.TreeAVL_FindByString(name));
}

const MOS_StringT<24, 1>& OS_CommandLine::CommandLine_GetValue(MOS_StringTemp name) const
{
    const Parameter* p = CommandLine_FindParameter(name);
    return p ? p->Parameter_GetValue() : EmptyString();
}

int OS_CommandLine::CommandLine_GetString(MOS_StringTemp name, MOS_StringT<24, 1>& out) const
{
    const Parameter* p = CommandLine_FindParameter(name);
    if (!p) return 0;
    if (&out != &p->Parameter_GetValue()) out = p->Parameter_GetValue();
    return 1;
}

int OS_CommandLine::CommandLine_GetInt(MOS_StringTemp name, int32_t& out) const
{
    Parameter* p = CommandLine_FindParameter(name);
    if (!p) return 0;
    // A switch without value or digits also returns 1, with out set to 0, so the result tells
    // presence, not a valid number.
    out = p->Parameter_GetInt();
    return 1;
}

int OS_CommandLine::CommandLine_GetFloat(MOS_StringTemp name, float& out) const
{
    Parameter* p = CommandLine_FindParameter(name);
    if (!p) return 0;
    out = p->Parameter_GetFloat();
    return 1;
}

const MOS_StringMemory<char16_t, 510, 1>& OS_CommandLine::CommandLine_GetText()
{
    // An empty text means not built yet. Quotes are not restored: a value b c is written bare, so
    // parsing the result again would split it.
    if (!m_CachedText.StringMemory_IsEmpty()) return m_CachedText;
    for (const Parameter* p : m_List)
    {
        if (!m_CachedText.StringMemory_IsEmpty()) m_CachedText += u" ";
        m_CachedText += p->Parameter_GetKey();
        if (!p->Parameter_GetValue().StringMemory_IsEmpty())
        {
            m_CachedText += u" ";
            m_CachedText += p->Parameter_GetValue();
        }
    }
    return m_CachedText;
}

int OS_GetDoNotTellFlag()
{
    // Evaluated at the first call and then fixed, so a call before the switch has been parsed, or
    // before the OS object exists, settles it at 0 for the run.
    static const int flag = []
    {
        OS_Windows* os = OS_GetInstance();
        return (os && os->OS_GetCommandLine().CommandLine_HasParameter(u"-donottell")) ? 1 : 0;
    }();
    return flag;
}
