// Helpers of the JSON tests: an in-memory file layer and conversions of texts.
#pragma once

#include <map>
#include <memory>
#include <string>

#include "data/jsn_file_access.h"
#include "support/log_capture.h"

// WARN lines of JSN_Json are on for the whole test program (a class reads its switch once).
inline SwitchTable& JsnSwitches()
{
    static SwitchTable* table = []
    {
        SwitchTable* t = new SwitchTable();
        t->m_Values["-JSN_Json"] = "w";
        return t;
    }();
    return *table;
}
inline const bool g_JsnSwitchesOn = (JsnSwitches(), true);

// Collects the log lines written between the two calls, each ended by a line feed.
inline std::unique_ptr<LogCapture>& JsnLogSlot()
{
    static std::unique_ptr<LogCapture> capture;
    return capture;
}
inline void StartLog()
{
    JsnLogSlot() = std::make_unique<LogCapture>();
}
inline std::string StopLog()
{
    std::string text;
    for (const std::string& line : JsnLogSlot()->m_Lines) text += line + "\n";
    JsnLogSlot().reset();
    return text;
}

inline JSN_String U(const std::string& ascii)
{
    JSN_String s;
    s.StringMemory_SetChars(ascii.data(), static_cast<int32_t>(ascii.size()), 0);
    return s;
}

// The text with units beyond ASCII shown as '?'.
inline std::string A(const JSN_View& text)
{
    std::string s;
    for (int32_t i = 0; i < text.m_Length; ++i)
        s.push_back(text.m_Text[i] < 0x80 ? static_cast<char>(text.m_Text[i]) : '?');
    return s;
}

inline std::u16string W(const JSN_View& text)
{
    return std::u16string(text.m_Text, text.m_Length);
}

class MemoryFiles : public JSN_FileAccess
{
public:
    std::map<std::u16string, JSN_Bytes> files;
    std::vector<std::u16string> reads;
    int decodeResult = 1;

    void Put(const std::string& name, const std::string& content)
    {
        files[W(U(name))] = JSN_Bytes(content.begin(), content.end());
    }
    static std::u16string Full(const MOS_FileName& name)
    {
        MOS_FileName copy(name);
        return W(copy.FileName_GetFullName());
    }
    int FileAccess_ReadContent(const MOS_FileName& name, JSN_Bytes& out) override
    {
        reads.push_back(Full(name));
        auto it = files.find(Full(name));
        if (it == files.end()) return 0;
        out = it->second;
        return 1;
    }
    int FileAccess_WriteContent(const MOS_FileName& name, const uint8_t* data, int32_t size) override
    {
        if (Full(name).find(u"readonly") != std::u16string::npos) return 0;
        files[Full(name)] = JSN_Bytes(data, data + size);
        return 1;
    }
    int FileAccess_Decode(JSN_Bytes&) override { return decodeResult; }
};
