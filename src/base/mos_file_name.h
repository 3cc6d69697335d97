// A file or folder name held as directory, name and extension, with its cached full name.
#pragma once

#include "base/mos_string.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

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
    // The other name's parts and flags; the full name is built from them when it is first asked for.
    MOS_FileName& FileName_AssignParts(const MOS_FileName& other);
    // 1 when directory, name and extension are the same texts (the full names are then the same).
    int32_t FileName_HasSameParts(const MOS_FileName& other) const;
    void FileName_Set(MOS_StringTemp text);
    void FileName_SetFromConcat(const MOS_StringConcat& concat);
    void FileName_SetDirectory(MOS_StringTemp directory);
    void FileName_Clear();
    void FileName_ReplaceChar(char16_t from, char16_t to);
    void FileName_RemoveSuffix(const MOS_StringT<24, 1>* suffixes, int32_t count, int32_t ignoreCase);
    void FileName_ToDirectory();
    void FileName_Normalize(int32_t lowerCase);
    void FileName_MakeCanonical();

    // Built on first use and cached (the cache is not shared between threads).
    const MOS_StringT<24, 1>& FileName_GetFullName() const;
    MOS_StringMemory<char, 1024, 1> FileName_GetFullNameChars();
    MOS_StringT<24, 1> FileName_GetFullNameUTF8(int32_t canonical);
    int32_t FileName_EndsWithSeparator(int32_t allowEmpty) const;
    int32_t FileName_HasExtension(MOS_StringTemp extension, int32_t ignoreCase) const;
    int32_t FileName_HasNoExtension() const { return m_Extension.StringMemory_IsEmpty() ? 1 : 0; }
    int32_t FileName_IsPlainName() const;
    int32_t FileName_IsValidNameAndExtension(int32_t defaultResult) const;
    int32_t FileName_IsAbsolute() const;
    int32_t FileName_IsURL();

    // The name resolved and tested in the file system; defined by the file layer (files/mos_file.cpp).
    // Kind 0: against the application folder, kind 1: the current folder; canonical result. An
    // absolute name (canonical form starting with "\" or holding a drive colon) is copied.
    MOS_FileName FileName_MakeAbsolute(int32_t kind) const;
    // A regular file in the file system (open mode 0: no open test).
    bool FileName_ExistsInFileSystem(int32_t openMode) const;
    // In the current folder, then the application folder.
    bool FileName_ExistsInFolders(int32_t openMode) const;
    // The last system error's text followed by " (" canonical name ")".
    std::u16string FileName_GetLastErrorText() const;
    // Folder, name and extension equal ignoring case.
    bool FileName_IsEqual(const MOS_FileName& other) const;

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

    mutable uint32_t m_Flags = 0;
    MOS_StringT<24, 1> m_Directory;
    MOS_StringT<24, 1> m_Name;
    MOS_StringT<24, 1> m_Extension;
    mutable MOS_StringT<24, 1> m_FullName;
};

// Whether a full name is already what a canonical copy of it gives, its leading "\" kept: no
// blank at either end or after a leading "\", no upper case ASCII letter, no "/", no "\\" and
// no "." or ".." component.
bool MOS_FileName_IsCanonicalText(std::u16string_view text);
// An array of count empty values, or null when the memory cannot be had.
MOS_FileName* MOS_FileName_NewArray(int32_t count);
// Takes the array out of its holder under the allocator lock, then destroys and frees it.
void MOS_FileName_DeleteArray(MOS_FileName** holder);
