// A parsed command line: switches with optional values, looked up by name.
#pragma once

#include "base/con_array.h"
#include "base/mos_file_name.h"
#include "base/mos_string.h"
#include "runtime/con_tree_avl.h"
#include "runtime/rtti_node.h"

#include <cstdint>
#include <string>
#include <string_view>

class OS_CommandLine : public RTTI_Node
{
    RTTI_DECLARE_CLASS(OS_CommandLine)

public:
    // A switch and its value, keyed in the parameter tree by the switch name (case-sensitive).
    class Parameter : public CON_TreeAVL::NodeKeyString
    {
    public:
        Parameter(MOS_StringTemp key, MOS_StringTemp value)
            : CON_TreeAVL::NodeKeyString(MOS_StringT<24, 1>(key)), m_Value(value)
        {
        }

        const MOS_StringT<24, 1>& Parameter_GetKey() const { return NodeKeyString_GetKey(); }
        const MOS_StringT<24, 1>& Parameter_GetValue() const { return m_Value; }
        // The value as an integer, computed once: see the parsing rules in the source.
        int32_t Parameter_GetInt();
        // The value as a float, computed once (0 for an empty value).
        float Parameter_GetFloat();

    private:
        MOS_StringT<24, 1> m_Value;
        int32_t m_CachedInt = 0;
        float m_CachedFloat = 0.0f;
        uint32_t m_CacheBits = 0;
    };

    OS_CommandLine();
    ~OS_CommandLine() override;
    OS_CommandLine(const OS_CommandLine&) = delete;
    OS_CommandLine& operator=(const OS_CommandLine&) = delete;

    // The default separators: space, carriage return, line feed, tab and the double quote.
    // An empty separator set selects them.
    static MOS_StringTemp CommandLine_GetDefaultSeparators();

    // Splits the text and adds its parameters; returns the number actually added.
    int CommandLine_ParseText(MOS_StringTemp text, MOS_StringTemp separators = MOS_StringTemp());
    // Reads a whole file (bytes widened one by one) and parses it; 0 when it cannot be read.
    int CommandLine_ParseFile(MOS_StringTemp fileName, MOS_StringTemp separators = MOS_StringTemp());
    int CommandLine_ParseFile(const MOS_FileName& fileName, MOS_StringTemp separators = MOS_StringTemp())
    {
        MOS_FileName name(fileName);
        return CommandLine_ParseFile(MOS_StringTemp(name.FileName_GetFullName()), separators);
    }
    int CommandLine_AddArguments(MOS_StringTemp text, MOS_StringTemp separators = MOS_StringTemp())
    {
        return CommandLine_ParseText(text, separators);
    }
    int CommandLine_AddArgumentsFromFile(MOS_StringTemp fileName,
                                         MOS_StringTemp separators = MOS_StringTemp())
    {
        return CommandLine_ParseFile(fileName, separators);
    }
    // 0 for an empty name or a name already present (the first one wins), else 1.
    int CommandLine_AddParameter(MOS_StringTemp name, MOS_StringTemp value);
    // Removes and deletes the switch of the name; 1 when there was one.
    int CommandLine_RemoveParameter(MOS_StringTemp name);
    // Replaces out with the tokens of the text; returns their number.
    static int CommandLine_SplitText(MOS_StringTemp text, CON_Array1D<MOS_StringT<24, 1>>& out,
                                     MOS_StringTemp separators = MOS_StringTemp());

    // The switch's parameter; null when absent.
    Parameter* CommandLine_FindParameter(MOS_StringTemp name) const;
    bool CommandLine_HasParameter(MOS_StringTemp name) const { return CommandLine_FindParameter(name); }
    // The value (empty when absent or without value); valid while the command line lives.
    const MOS_StringT<24, 1>& CommandLine_GetValue(MOS_StringTemp name) const;
    // 0 when absent (out untouched), else 1 with the value.
    int CommandLine_GetString(MOS_StringTemp name, MOS_StringT<24, 1>& out) const;
    int CommandLine_GetInt(MOS_StringTemp name, int32_t& out) const;
    int CommandLine_GetFloat(MOS_StringTemp name, float& out) const;
    // The whole command line as one text: names and values in order of adding, single spaces.
    const MOS_StringMemory<char16_t, 510, 1>& CommandLine_GetText();

    int CommandLine_GetCount() const { return int(m_List.Array_GetCount()); }
    const CON_Array1D<Parameter*>& CommandLine_GetParameters() const { return m_List; }

private:
    CON_TreeAVL m_Tree;             // the parameters by name; owns them
    CON_Array1D<Parameter*> m_List; // the same parameters in the order of adding
    MOS_StringMemory<char16_t, 510, 1> m_CachedText;
};

// 1 when the process command line holds "-donottell"; decided once per run.
int OS_GetDoNotTellFlag();
