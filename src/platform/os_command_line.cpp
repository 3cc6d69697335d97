#include "platform/os_command_line.h"

#include "platform/os_windows.h"
#include "port/kernel/kernel_files.h"

#include <cstdlib>
#include <string>

namespace
{
const std::u16string& EmptyString()
{
    static const std::u16string empty;
    return empty;
}
} // namespace

std::int32_t OS_CommandLine::Parameter::Parameter_GetInt()
{
    if (m_CacheBits & 1) return m_CachedInt;
    bool negative = false;
    std::size_t i = 0;
    for (; i < m_Value.size() && !(m_Value[i] >= u'0' && m_Value[i] <= u'9'); ++i)
    {
        if (m_Value[i] == u' ') continue;
        negative = m_Value[i] == u'-' ? !negative : false;
    }
    std::uint32_t value = 0; // wraps without an overflow test
    for (; i < m_Value.size() && m_Value[i] >= u'0' && m_Value[i] <= u'9'; ++i)
        value = value * 10u + std::uint32_t(m_Value[i] - u'0');
    m_CachedInt = std::int32_t(negative ? 0u - value : value);
    m_CacheBits |= 1;
    return m_CachedInt;
}

float OS_CommandLine::Parameter::Parameter_GetFloat()
{
    if (m_CacheBits & 2) return m_CachedFloat;
    // wcstod on the value: the text is ASCII where it is a number; other units end the number.
    std::string narrow;
    for (char16_t c : m_Value) narrow += (c < 0x80) ? char(c) : '\x7f';
    m_CachedFloat = narrow.empty() ? 0.0f : float(std::strtod(narrow.c_str(), nullptr));
    m_CacheBits |= 2;
    return m_CachedFloat;
}

OS_CommandLine::OS_CommandLine() = default;
OS_CommandLine::~OS_CommandLine() = default;

std::u16string_view OS_CommandLine::CommandLine_GetDefaultSeparators()
{
    static const char16_t separators[] = {u' ', 13, 10, 9, 34};
    return std::u16string_view(separators, 5);
}

int OS_CommandLine::CommandLine_SplitText(std::u16string_view text, std::vector<std::u16string>& out,
                                          std::u16string_view separators)
{
    if (separators.empty()) separators = CommandLine_GetDefaultSeparators();
    out.clear();
    std::u16string token;
    bool quoted = false;
    for (char16_t c : text)
    {
        if (quoted)
        {
            if (c == u'"')
            {
                quoted = false;
                if (!token.empty()) out.push_back(std::move(token)), token.clear();
            }
            else
                token += c;
        }
        else if (separators.find(c) != std::u16string_view::npos)
        {
            if (!token.empty()) out.push_back(std::move(token)), token.clear();
            quoted = c == u'"';
        }
        else
            token += c;
    }
    if (!token.empty()) out.push_back(std::move(token));
    return int(out.size());
}

int OS_CommandLine::CommandLine_ParseText(std::u16string_view text, std::u16string_view separators)
{
    std::vector<std::u16string> tokens;
    const std::size_t n = std::size_t(CommandLine_SplitText(text, tokens, separators));
    int added = 0;
    for (std::size_t j = 0; j < n;)
    {
        if (j + 1 < n && tokens[j + 1].front() != u'-')
        {
            added += CommandLine_AddParameter(tokens[j], tokens[j + 1]);
            j += 2;
        }
        else
        {
            added += CommandLine_AddParameter(tokens[j], {});
            j += 1;
        }
    }
    return added;
}

int OS_CommandLine::CommandLine_ParseFile(std::u16string_view fileName, std::u16string_view separators)
{
    const auto content = port::kernel::ReadWholeFile(fileName);
    if (!content) return 0;
    std::u16string text;
    text.reserve(content->size());
    for (std::uint8_t b : *content)
    {
        if (b == 0) break; // the text ends at its first zero
        text += char16_t(b);
    }
    return CommandLine_ParseText(text, separators);
}

int OS_CommandLine::CommandLine_AddParameter(std::u16string_view name, std::u16string_view value)
{
    if (name.empty()) return 0;
    if (m_Tree.find(name) != m_Tree.end()) return 0;
    auto parameter = std::make_unique<Parameter>(name, value);
    m_List.push_back(parameter.get());
    m_Tree.emplace(std::u16string(name), std::move(parameter));
    m_CachedText.clear();
    return 1;
}

OS_CommandLine::Parameter* OS_CommandLine::CommandLine_FindParameter(std::u16string_view name) const
{
    const auto it = m_Tree.find(name);
    return it == m_Tree.end() ? nullptr : it->second.get();
}

const std::u16string& OS_CommandLine::CommandLine_GetValue(std::u16string_view name) const
{
    const Parameter* p = CommandLine_FindParameter(name);
    return p ? p->Parameter_GetValue() : EmptyString();
}

int OS_CommandLine::CommandLine_GetString(std::u16string_view name, std::u16string& out) const
{
    const Parameter* p = CommandLine_FindParameter(name);
    if (!p) return 0;
    if (&out != &p->Parameter_GetValue()) out = p->Parameter_GetValue();
    return 1;
}

int OS_CommandLine::CommandLine_GetInt(std::u16string_view name, std::int32_t& out) const
{
    Parameter* p = CommandLine_FindParameter(name);
    if (!p) return 0;
    out = p->Parameter_GetInt();
    return 1;
}

int OS_CommandLine::CommandLine_GetFloat(std::u16string_view name, float& out) const
{
    Parameter* p = CommandLine_FindParameter(name);
    if (!p) return 0;
    out = p->Parameter_GetFloat();
    return 1;
}

const std::u16string& OS_CommandLine::CommandLine_GetText()
{
    if (!m_CachedText.empty()) return m_CachedText;
    for (const Parameter* p : m_List)
    {
        if (!m_CachedText.empty()) m_CachedText += u' ';
        m_CachedText += p->Parameter_GetKey();
        if (!p->Parameter_GetValue().empty())
        {
            m_CachedText += u' ';
            m_CachedText += p->Parameter_GetValue();
        }
    }
    return m_CachedText;
}

int OS_GetDoNotTellFlag()
{
    static const int flag = []
    {
        OS_Windows* os = OS_GetInstance();
        return (os && os->OS_GetCommandLine().CommandLine_HasParameter(u"-donottell")) ? 1 : 0;
    }();
    return flag;
}
