#include "ui/usi_file.h"

#include "base/mos_terminate.h"
#include "base/mos_unicode.h"
#include "data/des_file.h"
#include "data/des_writer.h"

#include <string>

namespace
{
MOS_StringT<24, 1> TextKey(int32_t id, const char* suffix)
{
    MOS_StringT<24, 1> key;
    key.StringT_Format("ID%03i", int(id));
    key += suffix;
    return key;
}

// The UTF-8 bytes of a text, one character per byte.
MOS_StringT<24, 1> ToByteCharacters(const MOS_StringT<24, 1>& text)
{
    std::string bytes(size_t(text.StringMemory_GetLength()) * 3, '\0');
    const ptrdiff_t n =
        MOS_UTF16ToUTF8(text.StringMemory_GetText(), size_t(text.StringMemory_GetLength()), bytes.data());
    MOS_StringT<24, 1> out;
    if (n <= 0) return out;
    char16_t* units = out.StringMemory_SetLength(int32_t(n), 0, 0);
    for (ptrdiff_t i = 0; i < n; ++i) units[i] = char16_t(uint8_t(bytes[size_t(i)]));
    return out;
}

// The low byte of each character, decoded as UTF-8.
MOS_StringT<24, 1> FromByteCharacters(const MOS_StringT<24, 1>& stored)
{
    const int32_t n = stored.StringMemory_GetLength();
    std::string bytes(size_t(n), '\0');
    for (int32_t i = 0; i < n; ++i) bytes[size_t(i)] = char(stored.StringMemory_GetText()[i] & 0xFF);
    MOS_StringT<24, 1> text;
    if (n > 0) MOS_StringT_SetFromUTF8(text, bytes.data(), n);
    return text;
}
} // namespace

MOS_StringT<24, 1> USI_File::LoadTextResource(int32_t id, MOS_StringT<24, 1>& comment)
{
    MOS_StringT<24, 1> text("???MissingText???");
    if (!m_TextResource)
    {
        if (MOS_CheckFlag)
        {
            MOS_CheckFlag = 0;
            MOS_Terminate("USI_File::LoadTextResource", "No text resource file opened");
        }
        comment.StringMemory_ClearWide();
        return text;
    }
    DES_String stored;
    if (m_TextResource->Section_GetString(TextKey(id, "_text"), stored, 0)) text = FromByteCharacters(stored);
    if (!m_TextResource->Section_GetString(TextKey(id, "_cmnt"), comment, 0))
        comment.StringMemory_ClearWide();
    return text;
}

void USI_File::SaveTextResource(int32_t id, const MOS_StringT<24, 1>& text, const MOS_StringT<24, 1>& comment)
{
    if (!m_TextWriter)
    {
        if (MOS_CheckFlag)
        {
            MOS_CheckFlag = 0;
            MOS_Terminate("USI_File::SaveTextResource", "No text resource file opened");
        }
        return;
    }
    m_TextWriter->Writer_WriteString(TextKey(id, "_text"), ToByteCharacters(text));
    if (!comment.StringMemory_IsEmpty())
        m_TextWriter->Writer_WriteString(TextKey(id, "_cmnt"), ToByteCharacters(comment));
}
