/*
 * Moves values between objects and a file or memory block, with the mode deciding whether each
 * call reads, writes or only counts. The typed operations turn values into little-endian bytes and
 * end in Archive_Read or Archive_Write, the two places that move the cursor. Measuring runs the
 * same path as writing, so its count is the size a write of the same items needs. Reading is
 * guarded by m_Left, and the first failure there marks the archive corrupt, which stops all
 * further reads. Write failures are not remembered, so callers must test each result.
 */
#include "files/rti_archive.h"

#include "base/mos_terminate.h"
#include "runtime/rtti_class.h"
#include "runtime/rtti_node.h"

#include <cstring>
#include <vector>

namespace
{
[[noreturn]] void ArchiveStop(const char* where, const MOS_StringT<24, 1>& message)
{
    // Cleared before the stop, so code that tests the flag during termination takes its unchecked
    // path.
    MOS_CheckFlag = 0;
    MOS_Terminate_TextString(
        where, MOS_StringTemp(message.StringMemory_GetText(), message.StringMemory_GetLength()));
}
} // namespace

// RTI_Archive does not derive from RTTI_Node; this class object gives Archive_SetCorrupt a log
// level to test and a place to log.
RTTI_Class* RTI_Archive::GetLogClass()
{
    return RTTI_GetStaticClass<RTI_Archive>("RTI_Archive", &RTTI_Node::GetStaticClass);
}

RTI_Archive::RTI_Archive(MOS_FileName fileName, int32_t mode) : m_Mode(mode)
{
    m_FileName = fileName.FileName_GetFullName();
    const MOS_StringTemp name(m_FileName.StringMemory_GetText(), m_FileName.StringMemory_GetLength());
    if (mode == MODE_READ)
    {
        // The message is the file's name between the two texts.
        const auto fail = [&](const char* before, const char* after)
        {
            MOS_StringT<24, 1> message;
            message += before;
            message += name;
            message += after;
            // With checks on this does not return. With checks off the archive is left marked
            // corrupt, and Archive_Read refuses at once.
            if (MOS_CheckFlag) ArchiveStop("RTI_Archive::RTI_Archive", message);
            m_Corrupt = 1;
        };
        if (!MOS_FileName_Exists(fileName, MOS_FileBase::MODE_READ))
        {
            fail("ERROR: File \"", "\" not found.");
            return;
        }
        if (!m_File.File_OpenForRead(fileName, MOS_FileBase::FLAG_BINARY))
        {
            fail("ERROR: could not open \"", "\".");
            return;
        }
        // Read whole at once: the items are small and many. A file too large to hold (or of
        // unknown size) is read item by item from the open file instead.
        constexpr uint32_t kWholeReadLimit = 64u << 20;
        const uint32_t size = m_File.File_GetSize();
        // Up to 67108864 bytes are read whole. For an unknown size m_Left holds the kInvalidSize
        // marker and not a real count.
        if (size == MOS_FileBase::kInvalidSize || size > kWholeReadLimit)
        {
            m_Left = size;
            return;
        }
        uint32_t read = 0;
        m_Bytes.resize(size);
        // An empty file counts as read; the first item asked of it then marks the archive corrupt.
        const bool whole = size == 0 || (m_File.File_Read(m_Bytes.data(), size, true, &read) && read == size);
        m_File.File_Close();
        // m_Memory points into m_Bytes, so m_Bytes must not be resized from here on.
        m_Memory = m_Bytes.data();
        m_MemorySize = int64_t(m_Bytes.size());
        m_InMemory = true;
        m_Left = m_MemorySize;
        if (!whole) Archive_SetCorrupt("the file could not be read");
    }
    else if (mode == MODE_WRITE)
    {
        // A failed open shows later, when Archive_Write finds the file not open and returns 0.
        m_File.File_OpenForWrite(fileName, MOS_FileBase::FLAG_BINARY);
    }
    else if (MOS_CheckFlag)
    {
        MOS_StringT<24, 1> message;
        message += "illegal mode";
        ArchiveStop("RTI_Archive::RTI_Archive()", message);
    }
}

// A null pointer or a negative size becomes size 0, so no byte is read from or written to the
// block. Counting in mode 2 does not depend on the size.
RTI_Archive::RTI_Archive(int32_t mode, void* bytes, int64_t size)
    : m_Mode(mode), m_Memory(static_cast<uint8_t*>(bytes)), m_MemorySize(size < 0 || !bytes ? 0 : size),
      m_InMemory(true)
{
    m_FileName += "memory";
    if (mode == MODE_READ)
        m_Left = m_MemorySize;
    else if (mode != MODE_WRITE && mode != MODE_SIZE && MOS_CheckFlag)
    {
        MOS_StringT<24, 1> message;
        message += "illegal mode";
        ArchiveStop("RTI_Archive::RTI_Archive()", message);
    }
}

RTI_Archive::~RTI_Archive()
{
    if (!m_InMemory) m_File.File_Close();
}

// Only the first reason is logged, as later failures usually follow from it. The mark is set
// before the log level is tested, so it holds with logging off too.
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
    if (m_Corrupt || (!m_InMemory && !m_File.File_IsOpen())) return 0;
    // Checked before anything moves: with 3 bytes left a 4-byte item takes none of them.
    if (static_cast<uint64_t>(m_Left) < count)
    {
        Archive_SetCorrupt("an item runs past the end of the file");
        return 0;
    }
    if (m_InMemory)
    {
        // The read offset is derived from m_Left: a size of 10 with 6 left reads from offset 4.
        if (count) std::memcpy(destination, m_Memory + (m_MemorySize - m_Left), count);
        m_Left -= static_cast<int64_t>(count);
        m_Count += static_cast<int64_t>(count);
        return 1;
    }
    uint32_t read = 0;
    const int ok = m_File.File_Read(destination, static_cast<uint32_t>(count), true, &read);
    m_Left -= static_cast<int64_t>(read);
    m_Count += static_cast<int64_t>(read);
    if (!ok || read != count)
    {
        Archive_SetCorrupt("the file could not be read");
        return 0;
    }
    return 1;
}

int RTI_Archive::Archive_Write(const void* data, size_t count)
{
    if (m_Mode == MODE_SIZE)
    {
        m_Count += static_cast<int64_t>(count);
        return 1;
    }
    if (m_InMemory)
    {
        // An item that does not fit is refused whole and the count stays. With 6 of 8 bytes used a
        // 4-byte item fails, yet a 2-byte item after it would still be written.
        if (static_cast<uint64_t>(m_MemorySize - m_Count) < count) return 0;
        if (count) std::memcpy(m_Memory + m_Count, data, count);
        m_Count += static_cast<int64_t>(count);
        return 1;
    }
    uint32_t written = 0;
    const int ok = m_File.File_IsOpen() && m_File.File_Write(data, static_cast<uint32_t>(count), &written) &&
                   written == count;
    // Counts what reached the file, even when that is less than the item.
    m_Count += static_cast<int64_t>(written);
    return ok ? 1 : 0;
}

int RTI_Archive::Archive_SerializeBytes(void* bytes, int64_t count)
{
    if (count < 0) return 0;
    if (m_Mode == MODE_READ) return Archive_Read(bytes, static_cast<size_t>(count));
    if (m_Mode == MODE_WRITE || m_Mode == MODE_SIZE) return Archive_Write(bytes, static_cast<size_t>(count));
    return 0;
}

int RTI_Archive::Archive_SerializeWords(void* words, int32_t count)
{
    if (count <= 0) return count == 0 ? 1 : 0;
    uint8_t bytes[64];
    // The 64-byte buffer holds 16 words of 4 bytes.
    if (count > 16) return 0;
    uint8_t* at = static_cast<uint8_t*>(words);
    const size_t size = size_t(count) * 4;
    if (m_Mode == MODE_WRITE || m_Mode == MODE_SIZE)
    {
        // The values are read in mode 2 as well, so words must be valid even when only measuring.
        // Shifting makes the bytes independent of the machine's order: 0x11223344 is stored as 44
        // 33 22 11. Going through memcpy lets floats use the same path as integers.
        for (int32_t i = 0; i < count; ++i)
        {
            uint32_t v;
            std::memcpy(&v, at + 4 * i, 4);
            for (int b = 0; b < 4; ++b) bytes[4 * i + b] = static_cast<uint8_t>(v >> (8 * b));
        }
        return Archive_Write(bytes, size);
    }
    if (m_Mode != MODE_READ) return 0;
    if (!Archive_Read(bytes, size))
    {
        // Clears all words, so a vector cut off in the middle does not keep some of its old
        // values.
        std::memset(words, 0, size);
        return 0;
    }
    for (int32_t i = 0; i < count; ++i)
    {
        const uint8_t* b = bytes + 4 * i;
        const uint32_t v = uint32_t(b[0]) | uint32_t(b[1]) << 8 | uint32_t(b[2]) << 16 | uint32_t(b[3]) << 24;
        std::memcpy(at + 4 * i, &v, 4);
    }
    return 1;
}

int RTI_Archive::Archive_SerializeInt(int32_t* value)
{
    return Archive_SerializeWords(value, 1);
}

int RTI_Archive::Archive_SerializeFloat(float* value)
{
    return Archive_SerializeWords(value, 1);
}

int RTI_Archive::Archive_SerializeString(MOS_StringT<24, 1>& text)
{
    if (m_Mode == MODE_WRITE || m_Mode == MODE_SIZE)
    {
        // The count is in units, not bytes: "Hi" becomes 02 00 00 00 48 00 69 00. An empty string
        // is just the four count bytes.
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
    // The count was widened without its sign, so a stored -1 is 4294967295 and its doubled value
    // still fits 64 bits and fails here. The second test keeps the count within the int32_t that
    // StringMemory_SetLength takes.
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

int RTI_Archive::Archive_SerializeFileName(MOS_FileName& name)
{
    MOS_StringT<24, 1> text;
    // When reading, the old name is not needed; it is replaced on success and cleared on failure.
    if (m_Mode != MODE_READ) text = name.FileName_GetFullName();
    const int ok = Archive_SerializeString(text);
    if (m_Mode == MODE_READ)
    {
        if (ok)
            name.FileName_Set(text);
        else
            name.FileName_Clear();
    }
    return ok;
}

// Moves only the count; Archive_SerializeRecords moves the records after it. When reading, a
// result of 1 means that the records fit in m_Left, so the caller may resize its array to the
// count. On failure the count is 0.
int RTI_Archive::Archive_SerializeRecordCount(int32_t* count, size_t recordSize)
{
    if (!Archive_SerializeInt(count)) return 0;
    if (m_Mode != MODE_READ) return 1;
    if (*count < 0)
    {
        CON_Check(true, "CON_Array1::Resize()", "Negative size not allowed");
        Archive_SetCorrupt("a record array has a negative count");
        *count = 0;
        return 0;
    }
    // The records are checked against what is left before anything is allocated.
    if (static_cast<uint64_t>(*count) * recordSize > static_cast<uint64_t>(m_Left))
    {
        // For example, 1000 records of 12 bytes need 12000 bytes and are refused when 8000 are
        // left.
        Archive_SetCorrupt("a record array is longer than the rest of the file");
        *count = 0;
        return 0;
    }
    return 1;
}
