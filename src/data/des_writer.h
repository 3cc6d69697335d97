#pragma once
// Writer of the DES text form, line by line into a file, 8-bit or UTF-16LE.

#include "data/des_text.h"
#include "files/mos_file.h"

#include <cstdint>

struct MOS_FloatList;
#include <string>
#include <string_view>

class DES_Writer
{
public:
    DES_Writer();
    virtual ~DES_Writer();

    // headerName: the name shown in the header comment when it differs from the file written.
    int32_t Writer_Open(const MOS_StringTemp& fileName, int32_t wide, int32_t header,
                        const MOS_StringTemp* headerName = nullptr);
    // 0 when the writer was not open or any write since the open failed. With commit the file is
    // also flushed to the disk before it is closed.
    int32_t Writer_Close(int32_t commit = 0);

    int32_t Writer_BeginSection(const MOS_StringTemp& name, int32_t index = -1);
    int32_t Writer_EndSection();
    int32_t Writer_WriteS32(const MOS_StringTemp& name, int32_t value);
    int32_t Writer_WriteF32(const MOS_StringTemp& name, float value);
    int32_t Writer_WriteVector2(const MOS_StringTemp& name, const float* v);
    int32_t Writer_WriteVector3(const MOS_StringTemp& name, const float* v);
    int32_t Writer_WriteVector4(const MOS_StringTemp& name, const float* v);
    int32_t Writer_WriteString(const MOS_StringTemp& name, const MOS_StringTemp& text);
    int32_t Writer_WriteIndexedString(const MOS_StringTemp& name, int32_t index, const MOS_StringTemp& text);

    // Float lists (mos_float_list.cpp): 2 written, 0 failed.
    int32_t Writer_WriteFloatList(const MOS_StringTemp& key, const MOS_FloatList& list);
    int32_t Writer_WriteColor3(const MOS_StringTemp& key, const float* color);
    int32_t Writer_WriteColor4(const MOS_StringTemp& key, const float* color);

    int32_t Writer_GetDepth() const { return m_depth; }

    // The float text of the format: "%f" with the zeros at the end of the fraction removed
    // while one digit stays after the point.
    static void Writer_AppendFloat(std::u16string& out, float value);

private:
    void Writer_WriteIndent();
    void Writer_WriteText(std::u16string_view text);
    void Writer_Flush();
    std::u16string Writer_MakeIndexedName(std::u16string_view name, int32_t index) const;
    char16_t Writer_Unit(char16_t c) const { return m_wide ? c : char16_t(c & 0xFF); }
    // A name of at least one unit, none of them (as written) at or below U+0020 or equal to stop.
    bool Writer_IsPlainName(std::u16string_view name, char16_t stop) const;
    bool Writer_IsItemName(std::u16string_view name) const;
    bool Writer_IsSectionName(std::u16string_view name) const;
    int32_t Writer_WriteItem(std::u16string_view name, const float* v, int32_t count);
    void Writer_BeginItem(std::u16string_view name);
    void Writer_EndLine();

    MOS_File m_file;
    bool m_open = false;
    int32_t m_depth = 0;
    bool m_wide = false;
    bool m_failed = false;
    std::u16string m_line;
    std::string m_bytes;
};
