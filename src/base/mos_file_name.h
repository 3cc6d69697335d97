// A file or folder name held as directory, name and extension, with its cached full name.
#pragma once

#include "base/mos_string.h"

#include <cstdint>
#include <string>
#include <vector>

struct MOS_FileTime;

class MOS_FileName
{
public:
    enum : uint32_t
    {
        FLAG_FULL_NAME = 1,
        FLAG_NORMALIZED = 2,
        FLAG_CANONICAL = 4,
        FLAGS_CACHE = 7,
    };

    MOS_FileName() = default;
    explicit MOS_FileName(const char* text);
    explicit MOS_FileName(const MOS_StringConcat& concat);
    explicit MOS_FileName(const MOS_StringT<24, 1>& text);
    MOS_FileName(const MOS_FileName& other) = default;
    MOS_FileName& operator=(const MOS_FileName& other) { return FileName_Assign(other); }
    ~MOS_FileName() = default;

    static const MOS_StringT<24, 1>* FileName_GetURLPrefixes();

    MOS_FileName& FileName_Assign(const MOS_FileName& other);
    void FileName_Set(MOS_StringTemp text);
    void FileName_SetFromConcat(const MOS_StringConcat& concat);
    void FileName_SetDirectory(MOS_StringTemp directory);
    void FileName_Clear();
    void FileName_ReplaceChar(char16_t from, char16_t to);
    void FileName_RemoveSuffix(const MOS_StringT<24, 1>* suffixes, int32_t count, int32_t ignoreCase);
    void FileName_ToDirectory();
    void FileName_Normalize(int32_t lowerCase);
    void FileName_MakeCanonical();

    const MOS_StringT<24, 1>& FileName_GetFullName();
    MOS_StringMemory<char, 1024, 1> FileName_GetFullNameChars();
    MOS_StringT<24, 1> FileName_GetFullNameUTF8(int32_t canonical);
    int32_t FileName_EndsWithSeparator(int32_t allowEmpty) const;
    int32_t FileName_HasExtension(MOS_StringTemp extension, int32_t ignoreCase) const;
    int32_t FileName_HasNoExtension() const { return m_Extension.StringMemory_IsEmpty() ? 1 : 0; }
    int32_t FileName_IsPlainName() const;
    int32_t FileName_IsValidNameAndExtension(int32_t defaultResult) const;
    int32_t FileName_IsAbsolute() const;
    int32_t FileName_IsURL();

    // ---- resolution and tests in the file system and the depots (defined in files/mos_file.cpp) ----
    // Kind 0: against the application folder, kind 1: the current folder; canonical result. An
    // absolute name (canonical form starting with "\" or holding a drive colon) is copied.
    static MOS_FileName FileName_MakeAbsolute(const MOS_FileName& name, int32_t kind);
    static bool FileName_IsAbsoluteName(const MOS_FileName& name);
    // A regular file in the file system (open mode 0: no open test).
    static bool FileName_ExistsInFileSystem(const MOS_FileName& name, int32_t openMode);
    // In the current folder, then the application folder.
    static bool FileName_ExistsInFolders(const MOS_FileName& name, int32_t openMode);
    // In the depots or the folders, in the pack file's order.
    static bool FileName_Exists(const MOS_FileName& name, int32_t openMode);
    // The last system error's text followed by " (" canonical name ")".
    static std::u16string FileName_GetLastErrorText(const MOS_FileName& name);
    // Folder, name and extension equal ignoring case.
    static bool FileName_IsEqual(const MOS_FileName& a, const MOS_FileName& b);
    static uint32_t FileName_GetFileSize(const MOS_FileName& name, uint32_t defaultSize);
    // Writes count bytes from offset (count 0xFFFFFFFF: the whole array) to a new file; a file
    // that could not be written completely is removed.
    static bool FileName_WriteArray(const MOS_FileName& name, const std::vector<uint8_t>& bytes,
                                    uint32_t offset, uint32_t count);
    // which: 0x1 creation, 0x2 last access, 0x4 last write.
    static bool FileName_GetFileTimes(MOS_FileTime& times, const MOS_FileName& name, uint32_t which);

    const MOS_StringT<24, 1>& FileName_GetDirectory() const { return m_Directory; }
    const MOS_StringT<24, 1>& FileName_GetName() const { return m_Name; }
    const MOS_StringT<24, 1>& FileName_GetExtension() const { return m_Extension; }
    uint32_t FileName_GetFlags() const { return m_Flags; }

private:
    bool AllPartsEmpty() const
    {
        return m_Directory.StringMemory_IsEmpty() && m_Name.StringMemory_IsEmpty() &&
               m_Extension.StringMemory_IsEmpty();
    }

    uint32_t m_Flags = 0;
    MOS_StringT<24, 1> m_Directory;
    MOS_StringT<24, 1> m_Name;
    MOS_StringT<24, 1> m_Extension;
    MOS_StringT<24, 1> m_FullName;
};

// An array of count empty values, or null when the memory cannot be had.
MOS_FileName* MOS_FileName_NewArray(int32_t count);
// Takes the array out of its holder under the allocator lock, then destroys and frees it.
void MOS_FileName_DeleteArray(MOS_FileName** holder);
