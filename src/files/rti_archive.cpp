#include "files/rti_archive.h"

#include "base/mos_terminate.h"
#include "runtime/rtti_class.h"
#include "runtime/rtti_node.h"

#include <vector>

namespace
{
[[noreturn]] void ArchiveStop(const char* where, const MOS_StringT<24, 1>& message)
{
    MOS_CheckFlag = 0;
    MOS_Terminate_TextString(
        where, MOS_StringTemp(message.StringMemory_GetText(), message.StringMemory_GetLength()));
}
} // namespace

RTTI_Class* RTI_Archive::GetLogClass()
{
    static MOS_Static::Node<RTTI_Class, 1> node;
    return RTTI_BuildStaticClass<RTI_Archive>(node, "RTI_Archive", &RTTI_Node::GetStaticClass);
}

RTI_Archive::RTI_Archive(MOS_FileName fileName, int32_t mode) : m_Mode(mode)
{
    m_FileName = fileName.FileName_GetFullName();
    const MOS_StringTemp name(m_FileName.StringMemory_GetText(), m_FileName.StringMemory_GetLength());
    if (mode == MODE_READ)
    {
        if (!MOS_FileName_Exists(fileName, MOS_FileBase::MODE_READ))
        {
            MOS_StringT<24, 1> message;
            message += "ERROR: File \"";
            message += name;
            message += "\" not found.";
            if (MOS_CheckFlag) ArchiveStop("RTI_Archive::RTI_Archive", message);
            m_Corrupt = 1;
            return;
        }
        if (!m_File.File_OpenForRead(fileName, MOS_FileBase::FLAG_BINARY))
        {
            MOS_StringT<24, 1> message;
            message += "ERROR: could not open \"";
            message += name;
            message += "\".";
            if (MOS_CheckFlag) ArchiveStop("RTI_Archive::RTI_Archive", message);
            m_Corrupt = 1;
            return;
        }
        m_Left = m_File.File_GetSize();
    }
    else if (mode == MODE_WRITE)
    {
        m_File.File_OpenForWrite(fileName, MOS_FileBase::FLAG_BINARY);
    }
    else if (MOS_CheckFlag)
    {
        MOS_StringT<24, 1> message;
        message += "illegal mode";
        ArchiveStop("RTI_Archive::RTI_Archive()", message);
    }
}

RTI_Archive::~RTI_Archive()
{
    m_File.File_Close();
}

void RTI_Archive::Archive_SetCorrupt(const char* what)
{
    if (m_Corrupt) return;
    m_Corrupt = 1;
    RTTI_Class* cls = GetLogClass();
    if (!cls->Class_IsLogEnabled(RTTI_Class::LOG_ERROR, cls)) return;
    MOS_StringT<24, 1> text;
    text += "corrupt file \"";
    text += m_FileName;
    text += "\": ";
    text += what;
    cls->Class_Log(RTTI_Class::LOG_ERROR, "RTI_Archive::Archive_Serialize",
                   MOS_StringTemp(text.StringMemory_GetText(), text.StringMemory_GetLength()));
}

int RTI_Archive::Archive_Read(void* destination, size_t count)
{
    if (m_Corrupt || !m_File.File_IsOpen()) return 0;
    if (static_cast<uint64_t>(m_Left) < count)
    {
        Archive_SetCorrupt("an item runs past the end of the file");
        return 0;
    }
    uint32_t read = 0;
    const int ok = m_File.File_Read(destination, static_cast<uint32_t>(count), true, &read);
    m_Left -= static_cast<int64_t>(read);
    if (!ok || read != count)
    {
        Archive_SetCorrupt("the file could not be read");
        return 0;
    }
    return 1;
}

int RTI_Archive::Archive_Write(const void* data, size_t count)
{
    uint32_t written = 0;
    return m_File.File_IsOpen() && m_File.File_Write(data, static_cast<uint32_t>(count), &written) &&
                   written == count
               ? 1
               : 0;
}

int RTI_Archive::Archive_SerializeInt(int32_t* value)
{
    uint8_t bytes[4];
    if (m_Mode == MODE_WRITE)
    {
        const uint32_t v = static_cast<uint32_t>(*value);
        for (int i = 0; i < 4; ++i) bytes[i] = static_cast<uint8_t>(v >> (8 * i));
        return Archive_Write(bytes, 4);
    }
    if (m_Mode != MODE_READ) return 0;
    if (!Archive_Read(bytes, 4))
    {
        *value = 0;
        return 0;
    }
    *value = static_cast<int32_t>(uint32_t(bytes[0]) | uint32_t(bytes[1]) << 8 | uint32_t(bytes[2]) << 16 |
                                  uint32_t(bytes[3]) << 24);
    return 1;
}

int RTI_Archive::Archive_SerializeString(MOS_StringT<24, 1>& text)
{
    if (m_Mode == MODE_WRITE)
    {
        const int32_t length = text.StringMemory_GetLength();
        int32_t count = length;
        if (!Archive_SerializeInt(&count)) return 0;
        std::vector<uint8_t> bytes(size_t(length) * 2);
        const char16_t* units = text.StringMemory_GetText();
        for (int32_t i = 0; i < length; ++i)
        {
            bytes[size_t(i) * 2] = static_cast<uint8_t>(units[i]);
            bytes[size_t(i) * 2 + 1] = static_cast<uint8_t>(units[i] >> 8);
        }
        return Archive_Write(bytes.data(), bytes.size());
    }
    if (m_Mode != MODE_READ) return 0;
    int32_t stored = 0;
    if (!Archive_SerializeInt(&stored))
    {
        text.StringMemory_ClearWide();
        return 0;
    }
    // The count is checked against what is left before anything is allocated.
    const uint64_t count = static_cast<uint32_t>(stored);
    if (count * 2 > static_cast<uint64_t>(m_Left) || count > INT32_MAX)
    {
        Archive_SetCorrupt("a string is longer than the rest of the file");
        text.StringMemory_ClearWide();
        return 0;
    }
    std::vector<uint8_t> bytes(size_t(count) * 2);
    if (count && !Archive_Read(bytes.data(), bytes.size()))
    {
        text.StringMemory_ClearWide();
        return 0;
    }
    MOS_StringT<24, 1> result;
    char16_t* units = result.StringMemory_SetLength(static_cast<int32_t>(count), 0, 0);
    for (uint64_t i = 0; i < count; ++i) units[i] = char16_t(bytes[i * 2] | bytes[i * 2 + 1] << 8);
    text = result;
    return 1;
}
