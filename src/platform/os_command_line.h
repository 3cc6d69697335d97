// A parsed command line: switches with optional values, looked up by name.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

class OS_CommandLine
{
public:
    class Parameter
    {
    public:
        Parameter(std::u16string_view key, std::u16string_view value) : m_Key(key), m_Value(value) {}

        const std::u16string& Parameter_GetKey() const { return m_Key; }
        const std::u16string& Parameter_GetValue() const { return m_Value; }
        // The value as an integer, computed once: see the parsing rules in the source.
        std::int32_t Parameter_GetInt();
        // The value as a float, computed once (0 for an empty value).
        float Parameter_GetFloat();

    private:
        std::u16string m_Key;
        std::u16string m_Value;
        std::int32_t m_CachedInt = 0;
        float m_CachedFloat = 0.0f;
        std::uint32_t m_CacheBits = 0;
    };

    OS_CommandLine();
    ~OS_CommandLine();
    OS_CommandLine(const OS_CommandLine&) = delete;
    OS_CommandLine& operator=(const OS_CommandLine&) = delete;

    // The default separators: space, carriage return, line feed, tab and the double quote.
    // An empty separator set selects them.
    static std::u16string_view CommandLine_GetDefaultSeparators();

    // Splits the text and adds its parameters; returns the number actually added.
    int CommandLine_ParseText(std::u16string_view text, std::u16string_view separators = {});
    // Reads a whole file (bytes widened one by one) and parses it; 0 when it cannot be read.
    int CommandLine_ParseFile(std::u16string_view fileName, std::u16string_view separators = {});
    int CommandLine_AddArguments(std::u16string_view text, std::u16string_view separators = {})
    {
        return CommandLine_ParseText(text, separators);
    }
    int CommandLine_AddArgumentsFromFile(std::u16string_view fileName, std::u16string_view separators = {})
    {
        return CommandLine_ParseFile(fileName, separators);
    }
    // 0 for an empty name or a name already present (the first one wins), else 1.
    int CommandLine_AddParameter(std::u16string_view name, std::u16string_view value);
    // Replaces out with the tokens of the text; returns their number.
    static int CommandLine_SplitText(std::u16string_view text, std::vector<std::u16string>& out,
                                     std::u16string_view separators = {});

    // The switch's parameter; null when absent.
    Parameter* CommandLine_FindParameter(std::u16string_view name) const;
    bool CommandLine_HasParameter(std::u16string_view name) const { return CommandLine_FindParameter(name); }
    // The value (empty when absent or without value); valid while the command line lives.
    const std::u16string& CommandLine_GetValue(std::u16string_view name) const;
    // 0 when absent (out untouched), else 1 with the value.
    int CommandLine_GetString(std::u16string_view name, std::u16string& out) const;
    int CommandLine_GetInt(std::u16string_view name, std::int32_t& out) const;
    int CommandLine_GetFloat(std::u16string_view name, float& out) const;
    // The whole command line as one text: names and values in order of adding, single spaces.
    const std::u16string& CommandLine_GetText();

    int CommandLine_GetCount() const { return int(m_List.size()); }
    const std::vector<Parameter*>& CommandLine_GetParameters() const { return m_List; }

private:
    std::map<std::u16string, std::unique_ptr<Parameter>, std::less<>> m_Tree;
    std::vector<Parameter*> m_List;
    std::u16string m_CachedText;
};

// 1 when the process command line holds "-donottell"; decided once per run.
int OS_GetDoNotTellFlag();
