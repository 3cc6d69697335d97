// Helpers of the JSON tests: an in-memory file layer and UTF-16 literals from ASCII.
#pragma once

#include <map>
#include <string>

#include "data/jsn_file_access.h"

inline JSN_String U(const std::string& ascii)
{
    JSN_String s;
    for (unsigned char c : ascii) s.push_back(c);
    return s;
}

inline std::string A(const JSN_String& text)
{
    std::string s;
    for (char16_t u : text) s.push_back(u < 0x80 ? static_cast<char>(u) : '?');
    return s;
}

class MemoryFiles : public JSN_FileAccess
{
public:
    std::map<JSN_String, JSN_Bytes> files;
    std::vector<JSN_String> reads;
    int decodeResult = 1;

    void Put(const std::string& name, const std::string& content)
    {
        files[U(name)] = JSN_Bytes(content.begin(), content.end());
    }
    int FileAccess_ReadContent(const JSN_String& name, JSN_Bytes& out) override
    {
        reads.push_back(name);
        auto it = files.find(name);
        if (it == files.end()) return 0;
        out = it->second;
        return 1;
    }
    int FileAccess_WriteContent(const JSN_String& name, const uint8_t* data, int32_t size) override
    {
        if (name.find(u"readonly") != JSN_String::npos) return 0;
        files[name] = JSN_Bytes(data, data + size);
        return 1;
    }
    int FileAccess_Decode(JSN_Bytes&) override { return decodeResult; }
};
