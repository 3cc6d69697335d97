// File objects: one C stream or one byte array in memory, optionally restricted to a window of a
// larger file (a depot item). MOS_FileBase works on the file system only; MOS_File also finds
// relative names opened for reading in the depots of the pack file.
//
// Names keep the program's form ("\" separators); the kernel port maps them to POSIX paths.
// A name is absolute when its canonical form starts with "\" (the root) or has a drive colon.
// Errors are logged on the class and reported by the result. One object is used by one thread at a
// time; an object open for writing holds the named lock of (its class, its name), so there is one
// writer per name and class at a time.
#pragma once

#include "base/mos_file_name.h"
#include "platform/os_critical_section_string.h"
#include "runtime/rtti_node.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

class MOS_FileBase : public RTTI_Node
{
    RTTI_DECLARE_CLASS(MOS_FileBase)

public:
    enum : int32_t
    {
        MODE_READ = 0,
        MODE_WRITE = 1,
        MODE_APPEND = 2,
        MODE_READ_WRITE = 3,
        MODE_READ_WRITE_TRUNCATE = 4,
        MODE_READ_APPEND = 5,
        MODE_CLOSED = 6,
    };
    enum : uint32_t
    {
        FLAG_BINARY = 0x1,
        FLAG_TEXT = 0x2,
        FLAG_COMMIT = 0x4,
        FLAG_DENY_READ = 0x8, // no share modes on Linux: accepted and ignored
        FLAG_DENY_WRITE = 0x10,
        FLAG_LOAD_INTO_MEMORY = 0x20,
        FLAG_CHECKSUM = 0x40,
        FLAG_BORROWED_BUFFER = 0x80,
        FLAG_NO_POSITION_CHECK = 0x100,
    };
    static constexpr uint32_t kInvalidSize = 0xFFFFFFFFu;
    static constexpr uint32_t kCopyBlock = 0x40000;

    MOS_FileBase();
    ~MOS_FileBase() override;
    MOS_FileBase(const MOS_FileBase&) = delete;
    MOS_FileBase& operator=(const MOS_FileBase&) = delete;

    virtual bool File_OpenForWrite(const MOS_FileName& name, uint32_t flags);
    virtual bool File_OpenForAppend(const MOS_FileName& name, uint32_t flags);
    // Opens a named file; offset and size (0 and kInvalidSize for the whole file) give a window.
    virtual bool File_Open(const MOS_FileName& name, int32_t mode, uint32_t flags, uint32_t offset,
                           uint32_t size);
    // Opens bytes [offset, offset + size) of an array as a read-only file. With FLAG_BORROWED_BUFFER,
    // offset 0 and size kInvalidSize the caller's array is used and must outlive the object's use.
    virtual bool File_Open(std::vector<uint8_t>& bytes, const MOS_FileName& name, uint32_t flags,
                           uint32_t offset, uint32_t size);
    virtual bool File_OpenForRead(const MOS_FileName& name, uint32_t flags, uint32_t offset = 0,
                                  uint32_t size = kInvalidSize);
    virtual bool File_IsOpen();
    virtual bool File_IsClosed() { return !File_IsOpen(); }
    // True also when nothing was open. A checksum file gets its trailer here.
    virtual bool File_Close();
    virtual bool File_Flush();
    // Size in bytes of the content (of the window), or kInvalidSize.
    virtual uint32_t File_GetSize();
    virtual int32_t File_GetPosition();
    virtual bool File_SeekBeg(int32_t position);
    virtual bool File_SeekCur(int32_t distance) { return File_SeekBeg(m_Position + distance); }
    virtual bool File_SeekEnd(int32_t distance);
    // True only when all count bytes were written; written (may be null) receives the count written.
    virtual bool File_Write(const void* source, uint32_t count, uint32_t* written);
    // True only when exactly count bytes were read; without advance the position stays.
    virtual bool File_Read(void* destination, uint32_t count, bool advance, uint32_t* read);

    // Strings: u32 count of UTF-16 units, then the units. bytes receives 4 + 2 * count.
    bool File_Read(std::u16string& text, uint32_t* bytes = nullptr);
    bool File_Write(std::u16string_view text, uint32_t* bytes = nullptr);
    int File_PrintF(const char* format, ...) __attribute__((format(printf, 2, 3)));
    bool File_PutString(const char* text);
    // Copies this open file from its position (File_GetSize bytes) into a write-enabled one.
    bool File_Copy(MOS_FileBase& destination);
    std::FILE* File_GetHandle();

    bool File_OpenInFileSystem(const MOS_FileName& name, int32_t mode, uint32_t flags, uint32_t offset,
                               uint32_t size);
    bool File_LoadFileIntoMemory();
    bool File_ValidateFilePosition();
    static std::string File_GetModeString(int32_t mode, uint32_t flags);
    void File_ResetPath();

    const MOS_FileName& File_GetName() const { return m_Name; }
    std::u16string File_GetFullName() const;
    int32_t File_GetMode() const { return m_Mode; }
    uint32_t File_GetFlags() const { return m_Flags; }
    uint32_t File_GetWindowOffset() const { return m_WindowOffset; }

    // ---- operations by name, file system only ----
    static bool Directory_Create(const MOS_FileName& name);
    static bool Directory_Delete(const MOS_FileName& name);
    static bool File_Delete(const MOS_FileName& name, bool makeWritable);
    static bool File_Rename(const MOS_FileName& source, const MOS_FileName& destination, bool replace);
    // 0 read-only, 1 normal.
    static bool File_SetAttribute(const MOS_FileName& name, int32_t attribute);
    // Reads a whole file of the file system into bytes.
    static bool File_ReadContentInFileSystem(const MOS_FileName& name, std::vector<uint8_t>& bytes);

protected:
    void Log(int32_t level, const char* method, const std::u16string& text) const;
    // Logs the text followed by the file's full name; false, for the caller to return.
    bool Failed(int32_t level, const char* method, const std::u16string& text) const;
    bool SeekStream(long offset, int whence);

    MOS_FileName m_Name;
    int32_t m_Mode = MODE_CLOSED;
    uint32_t m_Flags = 0;
    uint32_t m_WindowOffset = 0;
    uint32_t m_Size = kInvalidSize;
    std::FILE* m_Stream = nullptr;
    std::vector<uint8_t>* m_Buffer = nullptr;
    std::vector<uint8_t> m_OwnedBuffer;
    int32_t m_Position = 0;
    OS_CriticalSectionString m_NameLock;
};

// Creation, last access and last write times (Windows file times).
struct MOS_FileTime
{
    explicit MOS_FileTime(bool zero = true)
    {
        if (zero) created = accessed = written = 0;
    }
    uint64_t created, accessed, written;
};

class MOS_File : public MOS_FileBase
{
    RTTI_DECLARE_CLASS(MOS_File)

public:
    MOS_File();
    ~MOS_File() override;

    using MOS_FileBase::File_Open;
    bool File_Open(const MOS_FileName& name, int32_t mode, uint32_t flags, uint32_t offset,
                   uint32_t size) override;

    // ---- operations by name; relative names are found like File_Open finds them ----
    static bool File_ReadContent(const MOS_FileName& name, std::vector<uint8_t>& bytes, uint32_t offset = 0,
                                 uint32_t size = kInvalidSize);
    static bool File_Copy(const MOS_FileName& source, const MOS_FileName& destination, bool commit);
    static bool File_Rename(const MOS_FileName& source, const MOS_FileName& destination, bool replace);
};

// ---- file names resolved and tested in the file system and the depots ----
bool MOS_FileName_IsAbsoluteName(const MOS_FileName& name);
// MOS_FileName::FileName_MakeAbsolute, FileName_ExistsInFileSystem, FileName_ExistsInFolders,
// FileName_GetLastErrorText and FileName_IsEqual are defined with these (mos_file.cpp).
// In the depots or the folders, in the pack file's order.
bool MOS_FileName_Exists(const MOS_FileName& name, int32_t openMode);

// While one lives on a thread, MOS_FileName_Exists answers a name that thread asked before (spelled
// the same, same open mode) from memory. Files written, deleted or renamed, folders made or removed
// and depots mounted or unmounted through this layer, on any thread, make it ask again. For a burst
// of look-ups of a few names, such as a layout and its includes being read; scopes nest.
class MOS_FileLookupScope
{
public:
    MOS_FileLookupScope();
    ~MOS_FileLookupScope();
    MOS_FileLookupScope(const MOS_FileLookupScope&) = delete;
    MOS_FileLookupScope& operator=(const MOS_FileLookupScope&) = delete;
};
// Makes every lookup scope ask the file system and the depots again.
void MOS_FileLookup_Forget();
uint32_t MOS_FileName_GetFileSize(const MOS_FileName& name, uint32_t defaultSize);
// Writes count bytes from offset (count 0xFFFFFFFF: the whole array) to a new file; a file
// that could not be written completely is removed.
bool MOS_FileName_WriteArray(const MOS_FileName& name, const std::vector<uint8_t>& bytes, uint32_t offset,
                             uint32_t count);
// which: 0x1 creation, 0x2 last access, 0x4 last write.
bool MOS_FileName_GetFileTimes(MOS_FileTime& times, const MOS_FileName& name, uint32_t which);
// The size as MOS_FileName_GetFileSize finds it and all three times of a regular file of the file
// system that opens for reading, in one look-up; the name must be absolute. False otherwise.
bool MOS_FileName_GetFileInfo(const MOS_FileName& name, uint32_t& size, MOS_FileTime& times);

// A file name from a text.
inline MOS_FileName MOS_MakeFileName(MOS_StringTemp text)
{
    MOS_FileName name;
    name.FileName_Set(text);
    return name;
}
