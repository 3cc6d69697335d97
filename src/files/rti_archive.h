// The file through which RTI_Class objects serialise themselves: one code path reads (mode 0),
// writes (mode 1) or only measures (mode 2) their fields, little-endian, without a header. The bytes
// lie in a file or in memory (a cursor that advances); a running count tells how many were moved.
#pragma once

#include "base/con_array.h"
#include "base/mos_file_name.h"
#include "base/mos_string.h"
#include "files/mos_file.h"

#include <cstdint>
#include <type_traits>
#include <vector>

class RTTI_Class;

class RTI_Archive
{
public:
    enum MODE : int32_t
    {
        MODE_READ = 0,
        MODE_WRITE = 1,
        MODE_SIZE = 2
    };

    // A file read (mode 0; read whole when opened) or written (mode 1). A missing or unopenable
    // file to read, or another mode, is a fatal stop.
    RTI_Archive(MOS_FileName fileName, int32_t mode);
    // A memory cursor: mode 0 reads the size bytes, mode 1 writes at most size bytes into them,
    // mode 2 only counts (bytes may be null). Another mode is a fatal stop. The bytes stay the
    // caller's and must outlive the archive.
    RTI_Archive(int32_t mode, void* bytes, int64_t size);
    RTI_Archive(const RTI_Archive&) = delete;
    RTI_Archive& operator=(const RTI_Archive&) = delete;
    virtual ~RTI_Archive();

    // Every operation answers 1 when the item was read, written or counted. A read past the end
    // marks the archive corrupt, sets the value to its default (0, the empty string, no records)
    // and fails; so does every read after it.
    int Archive_SerializeInt(int32_t* value);
    int Archive_SerializeFloat(float* value);
    // Two, three or four 32-bit values (a vector, a colour, a rotation), each little-endian.
    int Archive_SerializeWords(void* words, int32_t count);
    int Archive_Serialize8(void* words) { return Archive_SerializeWords(words, 2); }
    int Archive_Serialize12(void* words) { return Archive_SerializeWords(words, 3); }
    int Archive_Serialize16(void* words) { return Archive_SerializeWords(words, 4); }
    // A count of UTF-16 units, then the units. A count beyond the bytes left marks the archive
    // corrupt before anything is allocated.
    int Archive_SerializeString(MOS_StringT<24, 1>& text);
    // The full name as a string; reading splits it into folder, name and extension again.
    int Archive_SerializeFileName(MOS_FileName& name);
    // A localized text by its ID, -1 for none.
    int Archive_SerializeTextID(int32_t* id) { return Archive_SerializeInt(id); }
    // Bytes as they lie in memory.
    int Archive_SerializeBytes(void* bytes, int64_t count);

    // A signed count, then the records as they lie in memory. Reading a negative count is the fatal
    // stop of the array's resize while checks are on; with checks off it, or a count whose records
    // run past the end, marks the archive corrupt and leaves no records.
    template <class T> int Archive_SerializeRecords(CON_Array1D<T>& records)
    {
        static_assert(std::is_trivially_copyable_v<T>, "records are copied as bytes");
        int32_t count = records.Array_GetCount();
        if (!Archive_SerializeRecordCount(&count, sizeof(T)))
        {
            if (m_Mode == MODE_READ) records.Resize(0, 0);
            return 0;
        }
        if (m_Mode == MODE_READ) records.Resize(count, 0);
        return count == 0
                   ? 1
                   : Archive_SerializeBytes(records.Array_GetItems(), int64_t(count) * int64_t(sizeof(T)));
    }

    int32_t Archive_GetMode() const { return m_Mode; }
    int Archive_IsReading() const { return m_Mode == MODE_READ; }
    // 1 once a read found the bytes shorter than their items announce.
    int Archive_IsCorrupt() const { return m_Corrupt; }
    // Bytes not yet read (reading archives).
    int64_t Archive_GetBytesLeft() const { return m_Left; }
    // Bytes read, written or counted so far.
    int64_t Archive_GetByteCount() const { return m_Count; }

    // Marks the archive corrupt (logged once): every later read fails.
    void Archive_SetCorrupt(const char* what);

    void* m_Context = nullptr; // set by the archive's user for the objects' serialisers

    static RTTI_Class* GetLogClass();

private:
    int Archive_Read(void* destination, size_t count);
    int Archive_Write(const void* data, size_t count);
    int Archive_SerializeRecordCount(int32_t* count, size_t recordSize);

    int32_t m_Mode;
    MOS_File m_File;
    MOS_StringT<24, 1> m_FileName;
    std::vector<uint8_t> m_Bytes; // a file being read, read whole
    uint8_t* m_Memory = nullptr;  // the memory cursor's bytes, or m_Bytes
    int64_t m_MemorySize = 0;
    int64_t m_Left = 0;
    int64_t m_Count = 0;
    int m_Corrupt = 0;
    bool m_InMemory = false;
};
