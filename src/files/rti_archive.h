// The file through which RTI_Class objects serialise themselves: one code path reads (mode 0) or
// writes (mode 1) 32-bit integers and counted UTF-16 strings, little-endian, without a header.
#pragma once

#include "base/mos_file_name.h"
#include "base/mos_string.h"
#include "files/mos_file.h"

#include <cstdint>

class RTTI_Class;

class RTI_Archive
{
public:
    enum MODE : int32_t
    {
        MODE_READ = 0,
        MODE_WRITE = 1
    };

    // A missing or unopenable file to read, or another mode, is a fatal stop.
    RTI_Archive(MOS_FileName fileName, int32_t mode);
    RTI_Archive(const RTI_Archive&) = delete;
    RTI_Archive& operator=(const RTI_Archive&) = delete;
    virtual ~RTI_Archive();

    // 1 when the item was read or written. A read past the end marks the archive corrupt, sets the
    // value to 0 or the empty string and fails; so does every read after it.
    int Archive_SerializeInt(int32_t* value);
    int Archive_SerializeString(MOS_StringT<24, 1>& text);

    int32_t Archive_GetMode() const { return m_Mode; }
    int Archive_IsReading() const { return m_Mode == MODE_READ; }
    // 1 once a read found the file shorter than its items announce.
    int Archive_IsCorrupt() const { return m_Corrupt; }
    // Bytes not yet read (reading archives).
    int64_t Archive_GetBytesLeft() const { return m_Left; }

    void* m_Context = nullptr; // set by the archive's user for the objects' serialisers

    static RTTI_Class* GetLogClass();

private:
    int Archive_Read(void* destination, size_t count);
    int Archive_Write(const void* data, size_t count);
    void Archive_SetCorrupt(const char* what);

    int32_t m_Mode;
    MOS_File m_File;
    MOS_StringT<24, 1> m_FileName;
    int64_t m_Left = 0;
    int m_Corrupt = 0;
};
