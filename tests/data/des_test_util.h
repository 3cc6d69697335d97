#pragma once

#include "data/des_data.h"
#include "data/des_text.h"

#include <cstdio>
#include <filesystem>
#include <random>
#include <string>

// Compact text of a document tree: sections as name{...}, items as name:TYPE=value.
inline std::string DesNarrow(const char16_t* text)
{
    std::string out;
    for (; *text; ++text)
    {
        if (*text < 0x80)
            out += char(*text);
        else
        {
            char buf[12];
            std::snprintf(buf, sizeof buf, "<U+%04X>", unsigned(*text));
            out += buf;
        }
    }
    return out;
}

inline std::string DesFloat(float f)
{
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.9g", double(f));
    return buf;
}

inline void DesDumpSection(const DES_Data::SectionNode* s, std::string& out)
{
    out += DesNarrow(s->name);
    out += '{';
    bool first = true;
    for (const DES_Data::DataNode* d = s->firstData; d; d = d->next)
    {
        if (!first) out += ';';
        first = false;
        out += DesNarrow(d->name);
        switch (d->type)
        {
        case DES_Data::DT_S32:
            out += ":S32=" + std::to_string(d->value.s32);
            break;
        case DES_Data::DT_F32:
            out += ":F32=" + DesFloat(d->value.f32);
            break;
        case DES_Data::DT_STRING:
            out += ":STR=" + DesNarrow(d->value.string);
            break;
        default:
        {
            int n = d->type - DES_Data::DT_VECTOR2 + 2;
            out += ":V" + std::to_string(n) + "=";
            for (int i = 0; i < n; ++i) out += (i ? "," : "") + DesFloat(d->value.v[i]);
        }
        }
    }
    for (const DES_Data::SectionNode* c = s->firstChild; c; c = c->nextSibling)
    {
        if (!first) out += ';';
        first = false;
        DesDumpSection(c, out);
    }
    out += '}';
}

inline std::string DesDump(const DES_Data* data)
{
    std::string out;
    if (data && data->Data_GetRoot()) DesDumpSection(data->Data_GetRoot(), out);
    return out;
}

inline std::u16string DesWiden(const std::string& s)
{
    std::u16string out;
    for (unsigned char c : s) out += char16_t(c);
    return out;
}

// A private folder below the system's temporary folder, removed at the end of the test.
class DesTempDir
{
public:
    DesTempDir()
    {
        static int counter = 0;
        m_path = std::filesystem::temp_directory_path() /
                 ("des_test_" + std::to_string(std::random_device{}()) + "_" + std::to_string(++counter));
        std::filesystem::create_directories(m_path);
    }
    ~DesTempDir()
    {
        std::error_code ec;
        std::filesystem::remove_all(m_path, ec);
    }
    DES_String File(const std::string& name) const
    {
        return DES_String(DES_Temp(DesWiden((m_path / name).string())));
    }
    std::string Path(const std::string& name) const { return (m_path / name).string(); }

private:
    std::filesystem::path m_path;
};
