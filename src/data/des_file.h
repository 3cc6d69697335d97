/*
 * Declares the reading side of DES documents: an owner that loads a tree and small section objects
 * that walk it. A caller loads through DES_File, receives a DES_Section for the root, and asks
 * that for items or further sections. The lookups are not const because they move the section's
 * cursors to speed up the next search. Apart from Section_CheckData, the int32_t getters return 1
 * for success and 0 for failure.
 */
#pragma once
// DES files: loading a document from text, from its binary sibling ("~" appended) or from
// memory, and section cursors that find sub-sections and typed items by name.

#include "base/mos_file_name.h"
#include "data/des_data.h"

#include <memory>
#include <string>
#include <string_view>
#include <vector>

class DES_File;
class RTTI_Class;
struct MOS_FloatList;

// A small value type that owns nothing and can be copied freely; every copy has separate cursors.
// It stays usable only while the DES_File keeps the same document loaded.
class DES_Section
{
public:
    // Null marks an empty section: item searches then find nothing and Section_GetName gives an
    // empty text.
    DES_Data::SectionNode* section = nullptr;
    // The child found last, or the first child at the start; the next section search begins here.
    DES_Data::SectionNode* childCursor = nullptr;
    // The item found last, or the first item at the start, where the next item search begins.
    DES_Data::DataNode* dataCursor = nullptr;
    // Position of dataCursor in the section's item list, counted from 0; both must be changed
    // together.
    int32_t dataIndex = 0;
    // Needed for the file name in error texts and handed on to every section found below this one.
    DES_File* file = nullptr;

    DES_Section() = default;
    DES_Section(DES_Data::SectionNode* node, DES_File* owner);

    // Both pointers are needed: a section over a node without a file still searches, yet does not
    // count as valid.
    bool Section_IsValid() const { return section && file; }
    const char16_t* Section_GetName() const { return section ? section->name : u""; }
    DES_File* Section_GetFile() const { return file; }

    // Returns a pointer into the document, which stays the owner, or null when the name is absent.
    DES_Data::DataNode* Section_FindData(const MOS_StringTemp& name);
    int32_t Section_FindSection(const MOS_StringTemp& name, DES_Section& out, int32_t mustExist);
    // Returns 0 for a good item and 1 for a bad one, so a caller leaves on a nonzero result.
    int32_t Section_CheckData(const DES_Data::DataNode* item, int32_t type, const MOS_StringTemp& name,
                              int32_t mustExist, int32_t secondType = DES_Data::DT_NUMOF) const;

    int32_t Section_GetS32(const MOS_StringTemp& name, int32_t& out, int32_t mustExist);
    int32_t Section_GetU32(const MOS_StringTemp& name, uint32_t& out, int32_t mustExist);
    int32_t Section_GetU16(const MOS_StringTemp& name, uint16_t& out, int32_t mustExist);
    int32_t Section_GetU8(const MOS_StringTemp& name, uint8_t& out, int32_t mustExist);
    int32_t Section_GetBool(const MOS_StringTemp& name, int32_t& out, int32_t mustExist);
    int32_t Section_GetF32(const MOS_StringTemp& name, float& out, int32_t mustExist);
    int32_t Section_GetString(const MOS_StringTemp& name, DES_String& out, int32_t mustExist);
    // out must have room for two floats; the Vector3 and Vector4 forms need three and four.
    int32_t Section_GetVector2(const MOS_StringTemp& name, float* out, int32_t mustExist);
    int32_t Section_GetVector3(const MOS_StringTemp& name, float* out, int32_t mustExist);
    int32_t Section_GetVector4(const MOS_StringTemp& name, float* out, int32_t mustExist);

    static DES_String Section_MakeIndexedName(const MOS_StringTemp& name, int32_t index);
    static const char16_t* const* Section_GetAxisNames();

    int32_t Section_GetIndexedS32(const MOS_StringTemp& name, int32_t index, int32_t& out, int32_t mustExist);
    int32_t Section_GetIndexedF32(const MOS_StringTemp& name, int32_t index, float& out, int32_t mustExist);
    int32_t Section_GetIndexedBool(const MOS_StringTemp& name, int32_t index, int32_t& out,
                                   int32_t mustExist);
    int32_t Section_GetIndexedString(const MOS_StringTemp& name, int32_t index, DES_String& out,
                                     int32_t mustExist);
    int32_t Section_GetIndexedVector4(const MOS_StringTemp& name, int32_t index, float* out,
                                      int32_t mustExist);
    int32_t Section_GetIndexedSection(const MOS_StringTemp& name, int32_t index, DES_Section& out,
                                      int32_t mustExist);
    int32_t Section_HasIndexedData(const MOS_StringTemp& name, int32_t index);

    int32_t Section_HasData(const MOS_StringTemp& name);
    int32_t Section_GetNumOfIndexedData(const MOS_StringTemp& name);
    int32_t Section_GetNumOfIndexedSections(const MOS_StringTemp& name);
    DES_Section Section_GetSubSection(const MOS_StringTemp& name, int32_t fallBack, int32_t mustExist);

    // Float lists (mos_float_list.cpp): 1 not found, 2 read and unchanged, 3 read and changed.
    int32_t Section_ReadFloatList(const MOS_StringTemp& key, const MOS_FloatList& list);
    // Colours: components read are clamped into the finite colour range.
    int32_t Section_ReadColor3(const MOS_StringTemp& key, float* color);
    int32_t Section_ReadColor4(const MOS_StringTemp& key, float* color);

private:
    // count and type must agree, for example 3 with DT_VECTOR3, because count floats are copied
    // from the item.
    int32_t Section_GetVector(std::u16string_view name, float* out, int32_t count, int32_t type,
                              int32_t mustExist);
};

// Sole owner of the loaded document. Copying is disabled, since sections point back to this object
// and the tree has one owner.
class DES_File
{
public:
    // One way to quote a string; opening and closing may each be longer than one unit.
    struct StringDelimiter
    {
        // Key by which File_SetStringDelimiters finds a pair to replace.
        int32_t id;
        std::u16string opening;
        std::u16string closing;
    };

    DES_File();
    ~DES_File();
    DES_File(const DES_File&) = delete;
    DES_File& operator=(const DES_File&) = delete;

    void File_Clear();
    void File_SetStringDelimiters(int32_t id, const MOS_StringTemp& opening, const MOS_StringTemp& closing);
    const std::vector<StringDelimiter>& File_GetStringDelimiters() const { return m_delimiters; }

    int32_t Load(const MOS_StringTemp& fileName, DES_Section* out, int32_t mustSucceed, int32_t preferText);
    int32_t Load(const uint8_t* buffer, size_t size, const MOS_StringTemp& fileName, DES_Section* out,
                 int32_t mustSucceed);
    // Same as an optional load without a returned section; follow it with File_GetRoot.
    int32_t Load(const MOS_StringTemp& fileName);
    int32_t File_LoadBinary(const MOS_StringTemp& fileName, DES_Section* out, int32_t mustSucceed);
    int32_t File_GetRoot(DES_Section& out);

    // Null until a load has succeeded and again after File_Clear or a failed parse. The file keeps
    // ownership.
    DES_Data* File_GetData() const { return m_data.get(); }
    const DES_String& File_GetFullName() const { return m_fileName.FileName_GetFullName(); }

    // 1 when the name with "~" appended or the name itself exists.
    static int32_t File_ExistsAsDes(const MOS_StringTemp& fileName);

    // The class record whose log switch governs the error lines of DES loading.
    static RTTI_Class* GetLogClass();

private:
    int32_t File_Loaded(DES_Section* out);

    // Passed by reference to the parser, so it must not change during a load.
    std::vector<StringDelimiter> m_delimiters;
    std::unique_ptr<DES_Data> m_data;
    mutable MOS_FileName m_fileName; // of the last load, named in every error text
};
