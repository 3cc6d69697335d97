// Helpers of the JSON tests: an in-memory file layer and conversions of texts.
#pragma once

#include <map>
#include <string>

#include "data/jsn_file_access.h"

// The size goes along with the pointer, so the string's length does not hang on a terminating
// zero; it must fit an int32_t.
inline JSN_String U(const std::string& ascii)
{
    JSN_String s;
    s.StringMemory_SetChars(ascii.data(), static_cast<int32_t>(ascii.size()), 0);
    return s;
}

// The text with units beyond ASCII shown as '?'.
inline std::string A(const JSN_View& text)
{
    // Each unit from 0x80 up turns into one '?', so the length stays but different texts can look
    // equal; compare with W where that matters.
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
    int FileAccess_ReadContent(const JSN_String& name, JSN_Bytes& out) override
    {
        // Logged before the lookup, so failed reads are listed too.
        reads.push_back(W(name));
        auto it = files.find(W(name));
        // A miss leaves out as it was.
        if (it == files.end()) return 0;
        out = it->second;
        return 1;
    }
    int FileAccess_WriteContent(const JSN_String& name, const uint8_t* data, int32_t size) override
    {
        // Such a name is refused wherever the word stands in it, and files stays unchanged.
        if (W(name).find(u"readonly") != std::u16string::npos) return 0;
        files[W(name)] = JSN_Bytes(data, data + size);
        return 1;
    }
    int FileAccess_Decode(JSN_Bytes&) override { return decodeResult; }
};
