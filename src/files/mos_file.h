#pragma once
// File objects. Only what the DES readers and writer use so far: open a named file for
// reading or writing, read, write, size, close, read a whole file, test existence.
// Names are opened as given; packs are not searched yet.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "base/mos_file_name.h"
#include "base/mos_string_temp.h"

class MOS_FileBase
{
public:
    MOS_FileBase() = default;
    virtual ~MOS_FileBase();
    MOS_FileBase(const MOS_FileBase&) = delete;
    MOS_FileBase& operator=(const MOS_FileBase&) = delete;

    // 1 opened, 0 not. Reads from the given position; size -1 means up to the end.
    int32_t File_OpenForRead(const MOS_StringTemp& fileName, uint32_t mode = 1, int64_t position = 0,
                             int64_t size = -1);
    // 1 opened (created or truncated), 0 not.
    int32_t File_OpenForWrite(const MOS_StringTemp& fileName, uint32_t mode = 1);
    // Closes; closing a closed file does nothing. False when data could not be written out.
    bool File_Close();
    bool File_IsOpen() const { return m_handle != nullptr; }

    // Reads up to count bytes; *read receives the number read. 1 when all were read.
    int32_t File_Read_2(void* destination, size_t count, int32_t unused = 1, size_t* read = nullptr);
    // 1 when all bytes were written (a count of 0 succeeds at once); 0 when not open, data is
    // null or the write fell short.
    int32_t File_Write(const void* data, size_t count, size_t* written = nullptr);
    // Size of the open file in bytes (of the opened range for reading), -1 when not open.
    int64_t File_GetSize() const { return m_handle ? m_size : -1; }

    // Deletes a file; true when it is gone afterwards (a missing file counts as gone).
    static bool File_Delete(const MOS_FileName& name, bool makeWritable);
    // Renames a file; with replace an existing file of the new name is replaced. True on success.
    static bool File_Rename(const MOS_FileName& source, const MOS_FileName& destination, bool replace);

protected:
    std::FILE* m_handle = nullptr;
    int64_t m_size = 0;
    int64_t m_left = 0;
    bool m_writing = false;
};

class MOS_File : public MOS_FileBase
{
public:
    MOS_File() = default;
    ~MOS_File() override;

    // Reads a whole file into bytes; non-zero on success, 0 when it cannot be opened or read.
    static int32_t File_ReadContent(const MOS_StringTemp& fileName, std::vector<uint8_t>& bytes,
                                    uint32_t flags = 0, uint32_t sourceIndex = 0xFFFFFFFFu);
    // 1 when the name exists as a regular file.
    static int32_t File_Exists(const MOS_StringTemp& fileName);
    // Size in bytes, or the default when the file does not exist.
    static int64_t File_GetFileSize(const MOS_StringTemp& fileName, int64_t defaultSize);
};
