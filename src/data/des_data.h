#pragma once
// The parsed DES document: a tree of named sections holding named, typed data items.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "data/des_text.h"

class DES_Data
{
public:
    enum DATA_TYPE : int32_t
    {
        DT_S32 = 0,
        DT_F32 = 1,
        DT_STRING = 2,
        DT_VECTOR2 = 3,
        DT_VECTOR3 = 4,
        DT_VECTOR4 = 5,
        DT_NUMOF = 6
    };

    struct DataNode;

    struct SectionNode
    {
        const char16_t* name;
        SectionNode* parent;
        SectionNode* firstChild;
        SectionNode* nextSibling;
        DataNode* firstData;
    };

    struct DataNode
    {
        int32_t type;
        const char16_t* name;
        DataNode* next;
        union
        {
            int32_t s32;
            float f32;
            const char16_t* string;
            float v[4];
        } value;
    };

    // Deepest nesting of sections a reader accepts; deeper files are rejected as corrupt.
    static constexpr int32_t MAX_SECTION_DEPTH = 256;

    DES_Data();
    ~DES_Data();
    DES_Data(const DES_Data&) = delete;
    DES_Data& operator=(const DES_Data&) = delete;

    void Data_ResetCursor();
    void Data_OpenSection(const MOS_StringTemp& name);
    void Data_CloseSection();
    void Data_AddS32(const MOS_StringTemp& name, int32_t value);
    void Data_AddF32(const MOS_StringTemp& name, float value);
    void Data_AddString(const MOS_StringTemp& name, const MOS_StringTemp& text);
    void Data_AddVector2(const MOS_StringTemp& name, const float* v);
    void Data_AddVector3(const MOS_StringTemp& name, const float* v);
    void Data_AddVector4(const MOS_StringTemp& name, const float* v);

    SectionNode* Data_GetRoot() const { return m_root; }
    SectionNode* Data_GetCurrentSection() const { return m_current; }

    // Reads the binary form from a file (looked up like every file). 1 read, 0 failed; on
    // failure the document stays empty and Data_GetErrorWhere/Data_GetErrorText describe why.
    int32_t LoadBinary(const MOS_StringTemp& fileName);
    // The same from bytes in memory; the name only labels messages.
    int32_t Data_ReadBinary(const uint8_t* bytes, size_t size, const MOS_StringTemp& fileName);

    const DES_String& Data_GetErrorWhere() const { return m_errorWhere; }
    const DES_String& Data_GetErrorText() const { return m_errorText; }

    uint32_t Data_GetNumOfSectionsRead() const { return m_numSections; }
    uint32_t Data_GetNumOfItemsRead() const { return m_numItems; }
    uint32_t Data_GetNumOfStringUnitsRead() const { return m_numStringUnits; }

private:
    struct Chunk;
    struct BuildFrame
    {
        SectionNode* section;
        SectionNode* lastChild;
        DataNode* lastData;
    };
    class BinaryReader;

    void* Data_Allocate(size_t bytes);
    const char16_t* Data_CopyText(std::u16string_view text);
    DataNode* Data_NewItem(int32_t type, std::u16string_view name);
    void Data_AppendItem(DataNode* item);
    // A new item of the type appended to the open section; null while no section is open.
    DataNode* Data_AddItem(int32_t type, const MOS_StringTemp& name);
    void Data_FreeAll();

    SectionNode* m_root = nullptr;
    SectionNode* m_current = nullptr;
    std::vector<BuildFrame> m_frames; // the open sections while building, root first

    Chunk* m_chunks = nullptr;  // text documents: records and texts
    uint8_t* m_block = nullptr; // binary documents: one block for everything
    size_t m_blockSize = 0;
    size_t m_blockUsed = 0;

    uint32_t m_numSections = 0;
    uint32_t m_numItems = 0;
    uint32_t m_numStringUnits = 0;

    DES_String m_errorWhere;
    DES_String m_errorText;
};
