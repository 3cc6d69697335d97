#pragma once
// DES files: loading a document from text, from its binary sibling ("~" appended) or from
// memory, and section cursors that find sub-sections and typed items by name.

#include "data/des_data.h"

#include <memory>
#include <string>
#include <string_view>
#include <vector>

class DES_File;

class DES_Section
{
public:
    DES_Data::SectionNode* section = nullptr;
    DES_Data::SectionNode* childCursor = nullptr;
    DES_Data::DataNode* dataCursor = nullptr;
    int32_t dataIndex = 0;
    DES_File* file = nullptr;

    DES_Section() = default;
    DES_Section(DES_Data::SectionNode* node, DES_File* owner);

    bool Section_IsValid() const { return section && file; }
    const char16_t* Section_GetName() const { return section ? section->name : u""; }
    DES_File* Section_GetFile() const { return file; }

    DES_Data::DataNode* Section_FindData(std::u16string_view name);
    int32_t Section_FindSection(std::u16string_view name, DES_Section& out, int32_t mustExist);
    int32_t Section_CheckData(const DES_Data::DataNode* item, int32_t type, std::u16string_view name,
                              int32_t mustExist, int32_t secondType = DES_Data::DT_NUMOF) const;

    int32_t Section_GetS32(std::u16string_view name, int32_t& out, int32_t mustExist);
    int32_t Section_GetU32(std::u16string_view name, uint32_t& out, int32_t mustExist);
    int32_t Section_GetU16(std::u16string_view name, uint16_t& out, int32_t mustExist);
    int32_t Section_GetU8(std::u16string_view name, uint8_t& out, int32_t mustExist);
    int32_t Section_GetBool(std::u16string_view name, int32_t& out, int32_t mustExist);
    int32_t Section_GetF32(std::u16string_view name, float& out, int32_t mustExist);
    int32_t Section_GetString(std::u16string_view name, std::u16string& out, int32_t mustExist);
    int32_t Section_GetVector2(std::u16string_view name, float* out, int32_t mustExist);
    int32_t Section_GetVector3(std::u16string_view name, float* out, int32_t mustExist);
    int32_t Section_GetVector4(std::u16string_view name, float* out, int32_t mustExist);

    static std::u16string Section_MakeIndexedName(std::u16string_view name, int32_t index);
    static const char16_t* const* Section_GetAxisNames();

    int32_t Section_GetIndexedS32(std::u16string_view name, int32_t index, int32_t& out, int32_t mustExist);
    int32_t Section_GetIndexedF32(std::u16string_view name, int32_t index, float& out, int32_t mustExist);
    int32_t Section_GetIndexedBool(std::u16string_view name, int32_t index, int32_t& out, int32_t mustExist);
    int32_t Section_GetIndexedString(std::u16string_view name, int32_t index, std::u16string& out,
                                     int32_t mustExist);
    int32_t Section_GetIndexedVector4(std::u16string_view name, int32_t index, float* out, int32_t mustExist);
    int32_t Section_GetIndexedSection(std::u16string_view name, int32_t index, DES_Section& out,
                                      int32_t mustExist);
    int32_t Section_HasIndexedData(std::u16string_view name, int32_t index);

    int32_t Section_HasData(std::u16string_view name);
    int32_t Section_GetNumOfIndexedData(std::u16string_view name);
    int32_t Section_GetNumOfIndexedSections(std::u16string_view name);
    DES_Section Section_GetSubSection(std::u16string_view name, int32_t fallBack, int32_t mustExist);

private:
    int32_t Section_GetVector(std::u16string_view name, float* out, int32_t count, int32_t type,
                              int32_t mustExist);
};

class DES_File
{
public:
    struct StringDelimiter
    {
        int32_t id;
        std::u16string opening;
        std::u16string closing;
    };

    DES_File();
    ~DES_File();
    DES_File(const DES_File&) = delete;
    DES_File& operator=(const DES_File&) = delete;

    void File_Clear();
    void File_SetStringDelimiters(int32_t id, std::u16string_view opening, std::u16string_view closing);
    const std::vector<StringDelimiter>& File_GetStringDelimiters() const { return m_delimiters; }

    int32_t Load(std::u16string_view fileName, DES_Section* out, int32_t mustSucceed, int32_t preferText);
    int32_t Load(const uint8_t* buffer, size_t size, std::u16string_view fileName, DES_Section* out,
                 int32_t mustSucceed);
    int32_t Load(std::u16string_view fileName);
    int32_t File_LoadBinary(std::u16string_view fileName, DES_Section* out, int32_t mustSucceed);
    int32_t File_GetRoot(DES_Section& out);

    DES_Data* File_GetData() const { return m_data.get(); }
    const std::u16string& File_GetFullName() const { return m_fileName; }

    // 1 when the name with "~" appended or the name itself exists.
    static int32_t File_ExistsAsDes(std::u16string_view fileName);

private:
    int32_t File_Loaded(DES_Section* out);

    std::vector<StringDelimiter> m_delimiters;
    std::unique_ptr<DES_Data> m_data;
    std::u16string m_fileName;
};
