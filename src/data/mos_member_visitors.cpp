#include "data/mos_member_visitors.h"

#include "data/mos_float_list.h"

#include "base/mos_terminate.h"
#include "data/des_writer.h"
#include "data/jsn_json.h"

#include <cmath>

namespace
{

template <class T> int Take(T* variable, T value)
{
    if (*variable == value) return 2;
    *variable = value;
    return 3;
}

int TakeFloat(float* variable, float value)
{
    if (!std::isnan(value) && !std::isnan(*variable) && value == *variable) return 2;
    *variable = value;
    return 3;
}

int TakeString(MOS_StringT<24, 1>* variable, const MOS_StringT<24, 1>& value)
{
    if (MOS_StringTemp(*variable).StringTemp_IsEqual(value)) return 2;
    *variable = value;
    return 3;
}

// Compares with and applies a number to an enumeration wrapper.
int TakeEnumNumber(MOS_StaticEnumBase* value, int32_t number)
{
    if (number == value->StaticEnumBase_GetValue()) return 2;
    return value->StaticEnumBase_SetValue(number) ? 3 : 2;
}

// The node as a section, an array or a value; null for null or another kind.
JSN_Section* SectionOf(JSN_Node* node)
{
    return node ? JSN_Node::Node_AsSection(node) : nullptr;
}
JSN_Array* ArrayOf(JSN_Node* node)
{
    return node ? JSN_Node::Node_AsArray(node) : nullptr;
}
JSN_Value* ValueOf(JSN_Node* node)
{
    return node ? JSN_Node::Node_AsValue(node) : nullptr;
}

// The number a JSON value holds for the integer types: an integer or a boolean.
bool JsonInteger(const JSN_Value* v, int64_t& out)
{
    if (!v) return false;
    if (v->Value_GetKind() == JSN_Value::KIND_INTEGER)
        out = v->Value_GetInteger();
    else if (v->Value_GetKind() == JSN_Value::KIND_BOOLEAN)
        out = v->Value_GetFlag() ? 1 : 0;
    else
        return false;
    return true;
}

// What the key names in the node: inSection(section, key) for a section, inArray(array, index) for
// an array and a decimal index; null otherwise.
template <class Result, class InSection, class InArray>
Result* KeyedLookup(JSN_Node* node, const MOS_StringTemp& key, InSection&& inSection, InArray&& inArray)
{
    if (JSN_Section* section = SectionOf(node)) return inSection(*section, key);
    if (JSN_Array* array = ArrayOf(node))
    {
        const int32_t index = MOS_Member::Member_ParseIndex(key);
        return index < 0 ? nullptr : inArray(*array, index);
    }
    return nullptr;
}
} // namespace

// ---- JSON key lookups ----

JSN_Node* MOS_MemberAdapter_GetJsonNode(JSN_Node* node, const MOS_StringTemp& key)
{
    if (JSN_Section* section = SectionOf(node))
    {
        JSN_Section::Connector* c = section->Section_FindMember(key);
        return c ? c->Connector_GetChild() : nullptr;
    }
    if (JSN_Array* array = ArrayOf(node)) return array->Array_GetNode(MOS_Member::Member_ParseIndex(key));
    return nullptr;
}

JSN_Value* MOS_MemberAdapter_FindJsonValue(JSN_Node* node, const MOS_StringTemp& key)
{
    return ValueOf(MOS_MemberAdapter_GetJsonNode(node, key));
}

JSN_Value* MOS_MemberAdapter_GetJsonValue(JSN_Node* node, const MOS_StringTemp& key, int create)
{
    return KeyedLookup<JSN_Value>(
        node, key,
        [create](JSN_Section& section, const MOS_StringTemp& name)
        { return section.Section_GetValue(name, create); },
        [create](JSN_Array& array, int32_t index) { return array.Array_GetValue(index, create); });
}

JSN_Array* MOS_MemberAdapter_GetJsonArray(JSN_Node* node, const MOS_StringTemp& key, int create)
{
    return KeyedLookup<JSN_Array>(
        node, key,
        [create](JSN_Section& section, const MOS_StringTemp& name)
        { return section.Section_LookupArray(name, create); },
        [create](JSN_Array& array, int32_t index) { return array.Array_GetArray(index, create); });
}

JSN_Node* MOS_MemberAdapter_FindJsonSection(JSN_Node* node, const MOS_StringTemp& name, int fallBackToSelf)
{
    if (JSN_Section* named = SectionOf(MOS_MemberAdapter_GetJsonNode(node, name))) return named;
    return fallBackToSelf ? node : nullptr;
}

// ---- reading DES ----

int MOS_MemberAdapter_ReadDesBool(DES_Section& section, const MOS_StringTemp& key, bool* value)
{
    uint8_t read = 0;
    if (!section.Section_GetU8(key, read, 0)) return 1;
    return Take(value, read != 0);
}

int MOS_MemberAdapter_ReadDesFlags(DES_Section& section, const MOS_StringTemp& subSection, uint32_t* word,
                                   CON_EnumByStringBase* table, int32_t count)
{
    DES_Section group = section;
    if (subSection.m_Length && !section.Section_FindSection(subSection, group, 0)) return 1;
    if (!group.Section_IsValid() || !table || !word) return 1;
    int result = 1;
    for (int32_t i = 0; i < count && i < 32 && i < table->EnumByString_GetCount(); ++i)
    {
        const MOS_StringT<24, 1>& text = table->EnumByString_GetString(uint32_t(i));
        if (text.StringMemory_IsEmpty()) continue;
        int32_t read = 0;
        if (!group.Section_GetS32(MOS_StringTemp(text), read, 0)) continue;
        const uint32_t bit = 1u << i;
        const uint32_t next = read != 0 ? (*word | bit) : (*word & ~bit);
        const int r = next != *word ? 3 : 2;
        *word = next;
        if (r > result) result = r;
    }
    return result;
}

int MOS_MemberAdapter_ReadDesS32(DES_Section& section, const MOS_StringTemp& key, int32_t* value)
{
    int32_t read = 0;
    if (!section.Section_GetS32(key, read, 0)) return 1;
    return Take(value, read);
}

int MOS_MemberAdapter_ReadDesU32(DES_Section& section, const MOS_StringTemp& key, uint32_t* value)
{
    uint32_t read = 0;
    if (!section.Section_GetU32(key, read, 0)) return 1;
    return Take(value, read);
}

int MOS_MemberAdapter_ReadDesF32(DES_Section& section, const MOS_StringTemp& key, float* value)
{
    float read = 0.0f;
    if (!section.Section_GetF32(key, read, 0)) return 1;
    return TakeFloat(value, read);
}

int MOS_MemberAdapter_ReadDesString(DES_Section& section, const MOS_StringTemp& key,
                                    MOS_StringT<24, 1>* value)
{
    DES_String read;
    if (!section.Section_GetString(key, read, 0)) return 1;
    return TakeString(value, read);
}

int MOS_MemberAdapter_ReadDesEnum(DES_Section& section, const MOS_StringTemp& key, MOS_StaticEnumBase* value)
{
    DES_String text;
    if (section.Section_GetString(key, text, 0) &&
        !MOS_StringTemp(text).StringTemp_IsEqual(value->StaticEnumBase_ToString()))
        return value->StaticEnumBase_FromString(MOS_StringTemp(text)) ? 3 : 2;
    int32_t number = 0;
    if (!section.Section_GetS32(key, number, 0)) return 1;
    return TakeEnumNumber(value, number);
}

// ---- reading JSON ----

int MOS_MemberAdapter_ReadJsonBool(JSN_Node* node, const MOS_StringTemp& key, bool* value)
{
    int64_t number = 0;
    if (!JsonInteger(MOS_MemberAdapter_FindJsonValue(node, key), number)) return 1;
    return Take(value, static_cast<uint8_t>(number) != 0);
}

int MOS_MemberAdapter_ReadJsonU32(JSN_Node* node, const MOS_StringTemp& key, uint32_t* value)
{
    int64_t number = 0;
    if (!JsonInteger(MOS_MemberAdapter_FindJsonValue(node, key), number)) return 1;
    return Take(value, static_cast<uint32_t>(number));
}

int MOS_MemberAdapter_ReadJsonU32(JSN_Node* node, const MOS_StringTemp& key, int32_t* value)
{
    int64_t number = 0;
    if (!JsonInteger(MOS_MemberAdapter_FindJsonValue(node, key), number)) return 1;
    return Take(value, static_cast<int32_t>(static_cast<uint32_t>(number)));
}

int MOS_MemberAdapter_ReadJsonF32(JSN_Node* node, const MOS_StringTemp& key, float* value)
{
    const JSN_Value* v = MOS_MemberAdapter_FindJsonValue(node, key);
    if (!v) return 1;
    if (v->Value_GetKind() == JSN_Value::KIND_NUMBER)
        return TakeFloat(value, static_cast<float>(v->Value_GetNumber()));
    if (v->Value_GetKind() == JSN_Value::KIND_INTEGER)
        return TakeFloat(value, static_cast<float>(v->Value_GetInteger()));
    return 1;
}

int MOS_MemberAdapter_ReadJsonString(JSN_Node* node, const MOS_StringTemp& key, MOS_StringT<24, 1>* value)
{
    const JSN_Value* v = MOS_MemberAdapter_FindJsonValue(node, key);
    const JSN_String* text = v ? v->Value_GetStringPointer() : nullptr;
    if (!text) return 1;
    return TakeString(value, *text);
}

int MOS_MemberAdapter_ReadJsonEnum(JSN_Node* node, const MOS_StringTemp& key, MOS_StaticEnumBase* value)
{
    const JSN_Value* v = MOS_MemberAdapter_FindJsonValue(node, key);
    if (!v) return 1;
    if (const JSN_String* text = v->Value_GetStringPointer())
        if (!MOS_StringTemp(*text).StringTemp_IsEqual(value->StaticEnumBase_ToString()))
            return value->StaticEnumBase_FromString(MOS_StringTemp(*text)) ? 3 : 2;
    int64_t number = 0;
    if (!JsonInteger(v, number)) return 1;
    return TakeEnumNumber(value, static_cast<int32_t>(number));
}

// ---- writing DES ----

int MOS_MemberAdapter_WriteDesBool(DES_Writer& writer, const MOS_StringTemp& key, const bool* value)
{
    return writer.Writer_WriteS32(key, *value ? 1 : 0) ? 2 : 0;
}

int MOS_MemberAdapter_WriteDesU32(DES_Writer& writer, const MOS_StringTemp& key, const int32_t* value)
{
    return writer.Writer_WriteS32(key, *value) ? 2 : 0;
}

int MOS_MemberAdapter_WriteDesU32(DES_Writer& writer, const MOS_StringTemp& key, const uint32_t* value)
{
    return writer.Writer_WriteS32(key, static_cast<int32_t>(*value)) ? 2 : 0;
}

int MOS_MemberAdapter_WriteDesF32(DES_Writer& writer, const MOS_StringTemp& key, const float* value)
{
    return writer.Writer_WriteF32(key, *value) ? 2 : 0;
}

int MOS_MemberAdapter_WriteDesString(DES_Writer& writer, const MOS_StringTemp& key,
                                     const MOS_StringT<24, 1>* value)
{
    return writer.Writer_WriteString(key, MOS_StringTemp(*value)) ? 2 : 0;
}

int MOS_MemberAdapter_WriteDesEnum(DES_Writer& writer, const MOS_StringTemp& key, MOS_StaticEnumBase* value)
{
    return writer.Writer_WriteString(key, MOS_StringTemp(value->StaticEnumBase_ToString())) ? 2 : 0;
}

// ---- writing JSON ----

int MOS_MemberAdapter_WriteJsonBool(JSN_Node* node, const MOS_StringTemp& key, const bool* value)
{
    JSN_Value* v = MOS_MemberAdapter_GetJsonValue(node, key, 1);
    if (!v) return 0;
    v->Value_SetInteger(*value ? 1 : 0);
    return 2;
}

int MOS_MemberAdapter_WriteJsonS32(JSN_Node* node, const MOS_StringTemp& key, const int32_t* value)
{
    JSN_Value* v = MOS_MemberAdapter_GetJsonValue(node, key, 1);
    if (!v) return 0;
    v->Value_SetInteger(*value);
    return 2;
}

int MOS_MemberAdapter_WriteJsonU32(JSN_Node* node, const MOS_StringTemp& key, const uint32_t* value)
{
    JSN_Value* v = MOS_MemberAdapter_GetJsonValue(node, key, 1);
    if (!v) return 0;
    v->Value_SetInteger(*value);
    return 2;
}

int MOS_MemberAdapter_WriteJsonF32(JSN_Node* node, const MOS_StringTemp& key, const float* value)
{
    JSN_Value* v = MOS_MemberAdapter_GetJsonValue(node, key, 1);
    if (!v) return 0;
    v->Value_SetFloat(*value);
    return 2;
}

int MOS_MemberAdapter_WriteJsonString(JSN_Node* node, const MOS_StringTemp& key,
                                      const MOS_StringT<24, 1>* value)
{
    JSN_Value* v = MOS_MemberAdapter_GetJsonValue(node, key, 1);
    if (!v) return 0;
    v->Value_SetString(MOS_StringTemp(*value));
    return 2;
}

int MOS_MemberAdapter_WriteJsonEnum(JSN_Node* node, const MOS_StringTemp& key, MOS_StaticEnumBase* value)
{
    JSN_Value* v = MOS_MemberAdapter_GetJsonValue(node, key, 1);
    if (!v) return 0;
    v->Value_SetString(MOS_StringTemp(value->StaticEnumBase_ToString()));
    return 2;
}

// ---- reading visitors ----

namespace MOS_MemberVisitors
{
namespace
{
int ReadFlags(MOS_Member* member, DES_Section& section, const MOS_StringTemp& key)
{
    return MOS_Member::Member_ReadFlagsDes(member, section, key);
}
int ReadFlags(MOS_Member* member, JSN_Node* node, const MOS_StringTemp& key)
{
    return MOS_Member::Member_ReadFlagsJson(member, node, key);
}
int ReadValue(MOS_Member* member, DES_Section& section)
{
    return member->Member_ReadDes(section, MOS_StringTemp());
}
int ReadValue(MOS_Member* member, JSN_Node* node)
{
    return member->Member_ReadJson(node, MOS_StringTemp());
}

// The member phase of both readers, for a member found in the cursor under its tag of foundIndex
// (negative: not found): the reader's hook before and after, the flags and, unless the member is
// write-protected, its value.
template <class Reader, class Cursor>
int ReadMember(Reader& reader, MOS_Member* member, int32_t depth, Cursor& top, int32_t foundIndex)
{
    if (foundIndex < 0) return 2;
    const int pre = reader.Visitor_OnRead(member, 1);
    if (pre == 0) return 0;
    if (pre == 3) return 3;
    const MOS_StringTemp key = MOS_StringTemp(member->Member_GetTags().Tags_GetItem(foundIndex));
    if (ReadFlags(member, top, key) == 0) return 0;
    const bool writeProtected = member->Member_HasFlag(MOS_Member::MEMBER_FLAG::MF_IS_WRITE_PROTECTED);
    if (!writeProtected)
    {
        const int r = reader.Visitor_Trace(member, depth, key, ReadValue(member, top));
        if (r == 3) member->Member_SetFlag(MOS_Member::MEMBER_FLAG::MF_CHANGED, 1, 0);
    }
    const int post = reader.Visitor_OnRead(member, 0);
    if (post == 0) return 0;
    return post == 2 || pre == 2 || writeProtected ? 2 : 1;
}
bool CursorValid(const DES_Section& section)
{
    return section.Section_IsValid();
}
bool CursorValid(JSN_Node* node)
{
    return node != nullptr;
}
MOS_Member::FoundDes FindIn(MOS_Member* member, DES_Section& section)
{
    return MOS_Member::Member_FindInDes(member, section);
}
MOS_Member::FoundJson FindIn(MOS_Member* member, JSN_Node* node)
{
    return MOS_Member::Member_FindInJson(member, node);
}
// The cursor of the children: an empty one when found as a plain item or not at all.
const DES_Section& ChildCursor(const MOS_Member::FoundDes& found)
{
    return found.section;
}
JSN_Node* ChildCursor(const MOS_Member::FoundJson& found)
{
    return found.node;
}
} // namespace

template <class Cursor>
ReaderStack<Cursor>::ReaderStack(const MOS_StringTemp& subPath, int32_t trace) : MOS_MemberVisitor(0, trace)
{
    m_SubPath += subPath;
}

template <class Cursor> int ReaderStack<Cursor>::Visitor_OnRead(MOS_Member*, int32_t)
{
    return 1;
}

template <class Cursor> bool ReaderStack<Cursor>::Push(const Cursor& cursor)
{
    if (m_Top + 1 >= STACK_SIZE) return false;
    m_Stack[++m_Top] = cursor;
    return true;
}

template <class Cursor>
int ReaderStack<Cursor>::Visitor_Visit(MOS_Member* member, int32_t depth, int32_t phase)
{
    const bool tagged = member && member->Member_GetTags().Tags_GetCount() > 0;
    switch (phase)
    {
    case PHASE_START:
    {
        const Cursor start = ReaderStack_GetStart();
        if (!Push(start)) return 0;
        return CursorValid(start) ? 1 : 0;
    }
    case PHASE_MEMBER:
    {
        if (!tagged || m_Top < 0) return 1;
        Cursor& top = m_Stack[m_Top];
        return ReadMember(*this, member, depth, top, FindIn(member, top).index);
    }
    case PHASE_BEFORE_CHILDREN:
        if (!tagged || m_Top < 0) return 1;
        return Push(ChildCursor(FindIn(member, m_Stack[m_Top]))) ? 1 : 0;
    case PHASE_AFTER_CHILDREN:
        if (tagged && m_Top >= 0) --m_Top;
        return 1;
    case PHASE_END:
        if (m_Top >= 0) --m_Top;
        return 1;
    default:
        return 1;
    }
}

template class ReaderStack<DES_Section>;
template class ReaderStack<JSN_Node*>;

ReadFromDesFile::ReadFromDesFile(const DES_Section& root, const MOS_StringTemp& subPath, int32_t trace)
    : ReaderStack(subPath, trace), m_Root(root)
{
}

DES_Section ReadFromDesFile::ReaderStack_GetStart()
{
    return m_SubPath.StringMemory_IsEmpty() ? m_Root
                                            : m_Root.Section_GetSubSection(MOS_StringTemp(m_SubPath), 0, 0);
}

ReadFromJson::ReadFromJson(JSN_Node* root, const MOS_StringTemp& subPath, int32_t trace)
    : ReaderStack(subPath, trace), m_Root(root)
{
}

JSN_Node* ReadFromJson::ReaderStack_GetStart()
{
    return m_SubPath.StringMemory_IsEmpty()
               ? m_Root
               : MOS_MemberAdapter_FindJsonSection(m_Root, MOS_StringTemp(m_SubPath), 1);
}
} // namespace MOS_MemberVisitors

// ---- settings ----

float MOS_CVar::F32_Get() const
{
    if (m_Type == TYPE_F32) return m_Value.f32;
    if (MOS_CheckFlag)
    {
        MOS_CheckFlag = 0;
        MOS_Terminate_TextString("MOS_CVar::F32_Get() - type mismatch", MOS_StringTemp(m_Name));
    }
    return 0.0f;
}

// ---- vectors ----

#define MOS_MEMBER_VECTOR_FUNCTIONS(N)                                                                       \
    int MOS_MemberAdapter_ReadDesVector##N(DES_Section& section, const MOS_StringTemp& key,                  \
                                           MAT_Vector##N* value)                                             \
    {                                                                                                        \
        return section.Section_ReadFloatList(key, MOS_FloatList{&value->x, &value->x, N});                   \
    }                                                                                                        \
    int MOS_MemberAdapter_ReadJsonVector##N(JSN_Node* node, const MOS_StringTemp& key, MAT_Vector##N* value) \
    {                                                                                                        \
        return node ? node->Node_ReadFloatList(key, MOS_FloatList{&value->x, &value->x, N}) : 1;             \
    }                                                                                                        \
    int MOS_MemberAdapter_WriteDesVector##N(DES_Writer& writer, const MOS_StringTemp& key,                   \
                                            const MAT_Vector##N* value)                                      \
    {                                                                                                        \
        return writer.Writer_WriteFloatList(key, MOS_FloatList{&value->x, nullptr, N});                      \
    }                                                                                                        \
    int MOS_MemberAdapter_WriteJsonVector##N(JSN_Node* node, const MOS_StringTemp& key,                      \
                                             const MAT_Vector##N* value)                                     \
    {                                                                                                        \
        return node ? node->Node_WriteFloatList(key, MOS_FloatList{&value->x, nullptr, N}) : 0;              \
    }
MOS_MEMBER_VECTOR_FUNCTIONS(2)
MOS_MEMBER_VECTOR_FUNCTIONS(3)
MOS_MEMBER_VECTOR_FUNCTIONS(4)
#undef MOS_MEMBER_VECTOR_FUNCTIONS
