// Typed value adapters between variables and DES sections, DES writers and JSON nodes; the members
// over one value (MOS_MemberSingle<T>); the visitors that read a whole member tree; typed settings.
//
// Result codes of reads: 1 no item under the key (or one of a kind the type cannot take), 2 found
// and unchanged, 3 found and changed. Writes: 2 written, 0 failed.
#pragma once

#include "base/mat_vector.h"
#include "data/des_file.h"
#include "data/mos_member.h"
#include "runtime/con_enum_by_string.h"

#include <algorithm>
#include <cstddef>
#include <type_traits>

class DES_Writer;
class JSN_Node;
class JSN_Array;
class JSN_Value;

int MOS_MemberAdapter_ReadDesBool(DES_Section& section, const MOS_StringTemp& key, bool* value);
int MOS_MemberAdapter_ReadDesS32(DES_Section& section, const MOS_StringTemp& key, int32_t* value);
int MOS_MemberAdapter_ReadDesU32(DES_Section& section, const MOS_StringTemp& key, uint32_t* value);
int MOS_MemberAdapter_ReadDesF32(DES_Section& section, const MOS_StringTemp& key, float* value);
int MOS_MemberAdapter_ReadDesString(DES_Section& section, const MOS_StringTemp& key,
                                    MOS_StringT<24, 1>* value);
int MOS_MemberAdapter_ReadDesEnum(DES_Section& section, const MOS_StringTemp& key, MOS_StaticEnumBase* value);
// Flag keys: the text of each table value below count (empty texts skipped) is read from the named
// sub-section (the section itself for an empty name) as an integer, non-zero setting the value's bit
// of the word and zero clearing it. 1 no key found, 2 keys found but no bit changed, 3 a bit changed.
int MOS_MemberAdapter_ReadDesFlags(DES_Section& section, const MOS_StringTemp& subSection, uint32_t* word,
                                   CON_EnumByStringBase* table, int32_t count);
template <class E>
int MOS_MemberAdapter_ReadDesFlags(DES_Section& section, const MOS_StringTemp& subSection, uint32_t* word)
{
    CON_EnumByStringBase* table = E::GetStaticEnumByString();
    return MOS_MemberAdapter_ReadDesFlags(section, subSection, word, table, table->EnumByString_GetCount());
}

int MOS_MemberAdapter_ReadJsonBool(JSN_Node* node, const MOS_StringTemp& key, bool* value);
int MOS_MemberAdapter_ReadJsonU32(JSN_Node* node, const MOS_StringTemp& key, uint32_t* value);
int MOS_MemberAdapter_ReadJsonU32(JSN_Node* node, const MOS_StringTemp& key, int32_t* value);
int MOS_MemberAdapter_ReadJsonF32(JSN_Node* node, const MOS_StringTemp& key, float* value);
int MOS_MemberAdapter_ReadJsonString(JSN_Node* node, const MOS_StringTemp& key, MOS_StringT<24, 1>* value);
int MOS_MemberAdapter_ReadJsonEnum(JSN_Node* node, const MOS_StringTemp& key, MOS_StaticEnumBase* value);

int MOS_MemberAdapter_WriteDesBool(DES_Writer& writer, const MOS_StringTemp& key, const bool* value);
int MOS_MemberAdapter_WriteDesU32(DES_Writer& writer, const MOS_StringTemp& key, const int32_t* value);
int MOS_MemberAdapter_WriteDesU32(DES_Writer& writer, const MOS_StringTemp& key, const uint32_t* value);
int MOS_MemberAdapter_WriteDesF32(DES_Writer& writer, const MOS_StringTemp& key, const float* value);
int MOS_MemberAdapter_WriteDesString(DES_Writer& writer, const MOS_StringTemp& key,
                                     const MOS_StringT<24, 1>* value);
int MOS_MemberAdapter_WriteDesEnum(DES_Writer& writer, const MOS_StringTemp& key, MOS_StaticEnumBase* value);

int MOS_MemberAdapter_WriteJsonBool(JSN_Node* node, const MOS_StringTemp& key, const bool* value);
int MOS_MemberAdapter_WriteJsonS32(JSN_Node* node, const MOS_StringTemp& key, const int32_t* value);
int MOS_MemberAdapter_WriteJsonU32(JSN_Node* node, const MOS_StringTemp& key, const uint32_t* value);
int MOS_MemberAdapter_WriteJsonF32(JSN_Node* node, const MOS_StringTemp& key, const float* value);
int MOS_MemberAdapter_WriteJsonString(JSN_Node* node, const MOS_StringTemp& key,
                                      const MOS_StringT<24, 1>* value);
int MOS_MemberAdapter_WriteJsonEnum(JSN_Node* node, const MOS_StringTemp& key, MOS_StaticEnumBase* value);

// Vectors of 2, 3 and 4 floats, through the float-list operations.
int MOS_MemberAdapter_ReadDesVector2(DES_Section& section, const MOS_StringTemp& key, MAT_Vector2* value);
int MOS_MemberAdapter_ReadDesVector3(DES_Section& section, const MOS_StringTemp& key, MAT_Vector3* value);
int MOS_MemberAdapter_ReadDesVector4(DES_Section& section, const MOS_StringTemp& key, MAT_Vector4* value);
int MOS_MemberAdapter_ReadJsonVector2(JSN_Node* node, const MOS_StringTemp& key, MAT_Vector2* value);
int MOS_MemberAdapter_ReadJsonVector3(JSN_Node* node, const MOS_StringTemp& key, MAT_Vector3* value);
int MOS_MemberAdapter_ReadJsonVector4(JSN_Node* node, const MOS_StringTemp& key, MAT_Vector4* value);
int MOS_MemberAdapter_WriteDesVector2(DES_Writer& writer, const MOS_StringTemp& key,
                                      const MAT_Vector2* value);
int MOS_MemberAdapter_WriteDesVector3(DES_Writer& writer, const MOS_StringTemp& key,
                                      const MAT_Vector3* value);
int MOS_MemberAdapter_WriteDesVector4(DES_Writer& writer, const MOS_StringTemp& key,
                                      const MAT_Vector4* value);
int MOS_MemberAdapter_WriteJsonVector2(JSN_Node* node, const MOS_StringTemp& key, const MAT_Vector2* value);
int MOS_MemberAdapter_WriteJsonVector3(JSN_Node* node, const MOS_StringTemp& key, const MAT_Vector3* value);
int MOS_MemberAdapter_WriteJsonVector4(JSN_Node* node, const MOS_StringTemp& key, const MAT_Vector4* value);

// Key lookups: a key names a member of a section, or (as a decimal) an element of an array.
JSN_Node* MOS_MemberAdapter_FindJsonSection(JSN_Node* node, const MOS_StringTemp& name, int fallBackToSelf);
JSN_Array* MOS_MemberAdapter_GetJsonArray(JSN_Node* node, const MOS_StringTemp& key, int create);
JSN_Node* MOS_MemberAdapter_GetJsonNode(JSN_Node* node, const MOS_StringTemp& key);
JSN_Value* MOS_MemberAdapter_GetJsonValue(JSN_Node* node, const MOS_StringTemp& key, int create);
JSN_Value* MOS_MemberAdapter_FindJsonValue(JSN_Node* node, const MOS_StringTemp& key);

// The adapters of each value type, for MOS_MemberSingle<T>.
template <class T, class = void> struct MOS_MemberAdapters;

// A type's name as a template argument.
template <size_t N> struct MOS_MemberTypeName
{
    constexpr MOS_MemberTypeName(const char (&text)[N]) { std::copy_n(text, N, m_Text); }
    char m_Text[N];
};

// The adapters of a value type made of its name and its four functions.
template <class T, MOS_MemberTypeName Name, int (*ReadDesFunction)(DES_Section&, const MOS_StringTemp&, T*),
          int (*ReadJsonFunction)(JSN_Node*, const MOS_StringTemp&, T*),
          int (*WriteDesFunction)(DES_Writer&, const MOS_StringTemp&, const T*),
          int (*WriteJsonFunction)(JSN_Node*, const MOS_StringTemp&, const T*)>
struct MOS_MemberAdapterSet
{
    static const char* TypeName() { return Name.m_Text; }
    static int ReadDes(DES_Section& s, const MOS_StringTemp& k, T* v) { return ReadDesFunction(s, k, v); }
    static int ReadJson(JSN_Node* n, const MOS_StringTemp& k, T* v) { return ReadJsonFunction(n, k, v); }
    static int WriteDes(DES_Writer& w, const MOS_StringTemp& k, T* v) { return WriteDesFunction(w, k, v); }
    static int WriteJson(JSN_Node* n, const MOS_StringTemp& k, T* v) { return WriteJsonFunction(n, k, v); }
};

template <>
struct MOS_MemberAdapters<bool>
    : MOS_MemberAdapterSet<bool, "bool", MOS_MemberAdapter_ReadDesBool, MOS_MemberAdapter_ReadJsonBool,
                           MOS_MemberAdapter_WriteDesBool, MOS_MemberAdapter_WriteJsonBool>
{
};
template <>
struct MOS_MemberAdapters<int32_t>
    : MOS_MemberAdapterSet<int32_t, "int", MOS_MemberAdapter_ReadDesS32, MOS_MemberAdapter_ReadJsonU32,
                           MOS_MemberAdapter_WriteDesU32, MOS_MemberAdapter_WriteJsonS32>
{
};
template <>
struct MOS_MemberAdapters<uint32_t>
    : MOS_MemberAdapterSet<uint32_t, "unsigned int", MOS_MemberAdapter_ReadDesU32,
                           MOS_MemberAdapter_ReadJsonU32, MOS_MemberAdapter_WriteDesU32,
                           MOS_MemberAdapter_WriteJsonU32>
{
};
template <>
struct MOS_MemberAdapters<float>
    : MOS_MemberAdapterSet<float, "float", MOS_MemberAdapter_ReadDesF32, MOS_MemberAdapter_ReadJsonF32,
                           MOS_MemberAdapter_WriteDesF32, MOS_MemberAdapter_WriteJsonF32>
{
};
template <>
struct MOS_MemberAdapters<MAT_Vector2>
    : MOS_MemberAdapterSet<MAT_Vector2, "MAT_Vector2", MOS_MemberAdapter_ReadDesVector2,
                           MOS_MemberAdapter_ReadJsonVector2, MOS_MemberAdapter_WriteDesVector2,
                           MOS_MemberAdapter_WriteJsonVector2>
{
};
template <>
struct MOS_MemberAdapters<MAT_Vector3>
    : MOS_MemberAdapterSet<MAT_Vector3, "MAT_Vector3", MOS_MemberAdapter_ReadDesVector3,
                           MOS_MemberAdapter_ReadJsonVector3, MOS_MemberAdapter_WriteDesVector3,
                           MOS_MemberAdapter_WriteJsonVector3>
{
};
template <>
struct MOS_MemberAdapters<MAT_Vector4>
    : MOS_MemberAdapterSet<MAT_Vector4, "MAT_Vector4", MOS_MemberAdapter_ReadDesVector4,
                           MOS_MemberAdapter_ReadJsonVector4, MOS_MemberAdapter_WriteDesVector4,
                           MOS_MemberAdapter_WriteJsonVector4>
{
};
template <>
struct MOS_MemberAdapters<MOS_StringT<24, 1>>
    : MOS_MemberAdapterSet<MOS_StringT<24, 1>, "MOS_String", MOS_MemberAdapter_ReadDesString,
                           MOS_MemberAdapter_ReadJsonString, MOS_MemberAdapter_WriteDesString,
                           MOS_MemberAdapter_WriteJsonString>
{
};
template <class E> struct MOS_MemberAdapters<E, std::enable_if_t<std::is_base_of_v<MOS_StaticEnumBase, E>>>
{
    static const char* TypeName() { return "enum"; }
    static int ReadDes(DES_Section& s, const MOS_StringTemp& k, E* v)
    {
        return MOS_MemberAdapter_ReadDesEnum(s, k, v);
    }
    static int ReadJson(JSN_Node* n, const MOS_StringTemp& k, E* v)
    {
        return MOS_MemberAdapter_ReadJsonEnum(n, k, v);
    }
    static int WriteDes(DES_Writer& w, const MOS_StringTemp& k, E* v)
    {
        return MOS_MemberAdapter_WriteDesEnum(w, k, v);
    }
    static int WriteJson(JSN_Node* n, const MOS_StringTemp& k, E* v)
    {
        return MOS_MemberAdapter_WriteJsonEnum(n, k, v);
    }
};

// A member over one value of type T; each reflected field is a class of its own derived from it.
template <class T> class MOS_MemberSingle : public MOS_Member
{
public:
    using Adapters = MOS_MemberAdapters<T>;

    const char* Member_GetTypeName() const override { return Adapters::TypeName(); }

    int Member_ReadDes(DES_Section& section, const MOS_StringTemp& key) override
    {
        if (key.m_Length) return Adapters::ReadDes(section, key, &m_Value);
        FoundDes found = Member_FindInDes(this, section);
        if (found.index < 0) return 1;
        const MOS_StringT<24, 1>& tag = Member_GetTags().Tags_GetItem(found.index);
        return Adapters::ReadDes(
            section, MOS_StringTemp(tag.StringMemory_GetText(), tag.StringMemory_GetLength()), &m_Value);
    }
    int Member_ReadJson(JSN_Node* node, const MOS_StringTemp& key) override
    {
        if (key.m_Length) return Adapters::ReadJson(node, key, &m_Value);
        FoundJson found = Member_FindInJson(this, node);
        if (found.index < 0) return 1;
        const MOS_StringT<24, 1>& tag = Member_GetTags().Tags_GetItem(found.index);
        return Adapters::ReadJson(
            node, MOS_StringTemp(tag.StringMemory_GetText(), tag.StringMemory_GetLength()), &m_Value);
    }
    int Member_WriteDes(DES_Writer& writer) override
    {
        const MOS_StringT<24, 1>& tag = Member_GetTags().Tags_GetItem(0);
        if (tag.StringMemory_IsEmpty()) return 1;
        return Adapters::WriteDes(
            writer, MOS_StringTemp(tag.StringMemory_GetText(), tag.StringMemory_GetLength()), &m_Value);
    }
    int Member_WriteJson(JSN_Node* node) override
    {
        const MOS_StringT<24, 1>& tag = Member_GetTags().Tags_GetItem(0);
        if (tag.StringMemory_IsEmpty()) return 1;
        return Adapters::WriteJson(
            node, MOS_StringTemp(tag.StringMemory_GetText(), tag.StringMemory_GetLength()), &m_Value);
    }

    T m_Value{};
};

// Declares a member class Name over T with its key names (a comma list; the first is written).
#define MOS_MEMBER_CLASS(Name, T, TagText)                                                                   \
    class Name : public MOS_MemberSingle<T>                                                                  \
    {                                                                                                        \
    public:                                                                                                  \
        const char* Member_GetClassName() const override { return #Name; }                                   \
        const Tags& Member_GetTags() const override                                                          \
        {                                                                                                    \
            static const Tags* tags = new Tags(u"" TagText, 0);                                              \
            return *tags;                                                                                    \
        }                                                                                                    \
    };

namespace MOS_MemberVisitors
{
// Depth of the cursor stacks; deeper member trees stop the walk.
constexpr int32_t STACK_SIZE = 32;

// What both readers share: a stack of cursors into the source (DES sections or JSON nodes), one
// for each member level that is open.
template <class Cursor> class ReaderStack : public MOS_MemberVisitor
{
public:
    int Visitor_Visit(MOS_Member* member, int32_t depth, int32_t phase) override;
    // Called before (1) and after (0) a member's value is read: 0 stops the walk, 3 before the read
    // skips the member, 2 skips its children. 1 here.
    virtual int Visitor_OnRead(MOS_Member* member, int32_t before);

    MOS_StringT<24, 1> m_SubPath;

protected:
    ReaderStack(const MOS_StringTemp& subPath, int32_t trace);
    // The cursor at the sub-path: the root for an empty one.
    virtual Cursor ReaderStack_GetStart() = 0;

private:
    bool Push(const Cursor& cursor);
    Cursor m_Stack[STACK_SIZE]{};
    int32_t m_Top = -1;
};

// Fills a member tree from a DES section (or its sub-section named by the sub-path).
class ReadFromDesFile : public ReaderStack<DES_Section>
{
public:
    ReadFromDesFile(const DES_Section& root, const MOS_StringTemp& subPath, int32_t trace);

    DES_File m_File; // for owners that let the visitor hold the loaded file
    DES_Section m_Root;

protected:
    DES_Section ReaderStack_GetStart() override;
};

// Fills a member tree from a JSON section (or its member section named by the sub-path).
class ReadFromJson : public ReaderStack<JSN_Node*>
{
public:
    ReadFromJson(JSN_Node* root, const MOS_StringTemp& subPath, int32_t trace);

    JSN_Node* m_Root;

protected:
    JSN_Node* ReaderStack_GetStart() override;
};
} // namespace MOS_MemberVisitors

// A named setting with a type tag; type 2 holds a 32-bit float.
class MOS_CVar
{
public:
    enum TYPE : int32_t
    {
        TYPE_S32 = 1,
        TYPE_F32 = 2
    };
    // The float value; another type is a consistency failure.
    float F32_Get() const;

    MOS_StringT<24, 1> m_Name;
    int32_t m_Type = 0;
    union
    {
        int32_t s32;
        float f32;
    } m_Value{};
};
