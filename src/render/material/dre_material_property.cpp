#include "render/material/dre_material_property.h"

#include "data/des_writer.h"
#include "data/jsn_json.h"
#include "data/mos_member_visitors.h"

// ---- keys ----

MOS_StringTemp DRE_MaterialMember::MaterialMember_KeyOfDes(DES_Section& section, const MOS_StringTemp& key)
{
    if (key.m_Length > 0) return key;
    const FoundDes found = Member_FindInDes(this, section);
    if (found.index < 0) return MOS_StringTemp();
    return MOS_StringTemp(Member_GetTags().Tags_GetItem(found.index));
}

MOS_StringTemp DRE_MaterialMember::MaterialMember_KeyOfJson(JSN_Node* node, const MOS_StringTemp& key)
{
    if (key.m_Length > 0) return key;
    const FoundJson found = Member_FindInJson(this, node);
    if (found.index < 0) return MOS_StringTemp();
    return MOS_StringTemp(Member_GetTags().Tags_GetItem(found.index));
}

MOS_StringTemp DRE_MaterialMember::MaterialMember_WriteKey() const
{
    return MOS_StringTemp(Member_GetTags().Tags_GetItem(0));
}

// ---- value kinds ----

namespace
{
template <class T> int MaterialKindTake(T& variable, T value)
{
    if (variable == value) return 2;
    variable = value;
    return 3;
}

// An integer's low 32 bits or a boolean (1 or 0) of a JSON entry; false for any other kind.
bool MaterialKindJsonInteger(JSN_Node* node, const MOS_StringTemp& key, uint32_t& out)
{
    out = 0;
    return MOS_MemberAdapter_ReadJsonU32(node, key, &out) != 1;
}
} // namespace

int DRE_MemberKindF32::ReadJson(JSN_Node* n, const MOS_StringTemp& k, float& v)
{
    return MOS_MemberAdapter_ReadJsonF32(n, k, &v);
}
int DRE_MemberKindF32::ReadDes(DES_Section& s, const MOS_StringTemp& k, float& v)
{
    return MOS_MemberAdapter_ReadDesF32(s, k, &v);
}
int DRE_MemberKindF32::WriteJson(JSN_Node* n, const MOS_StringTemp& k, const float& v)
{
    return MOS_MemberAdapter_WriteJsonF32(n, k, &v);
}
int DRE_MemberKindF32::WriteDes(DES_Writer& w, const MOS_StringTemp& k, const float& v)
{
    return MOS_MemberAdapter_WriteDesF32(w, k, &v);
}

int DRE_MemberKindU8::ReadJson(JSN_Node* n, const MOS_StringTemp& k, uint8_t& v)
{
    uint32_t number = 0;
    if (!MaterialKindJsonInteger(n, k, number)) return 1;
    return MaterialKindTake(v, static_cast<uint8_t>(number));
}
int DRE_MemberKindU8::ReadDes(DES_Section& s, const MOS_StringTemp& k, uint8_t& v)
{
    uint8_t read = 0;
    if (!s.Section_IsValid() || !s.Section_GetU8(k, read, 0)) return 1;
    return MaterialKindTake(v, read);
}
int DRE_MemberKindU8::WriteJson(JSN_Node* n, const MOS_StringTemp& k, const uint8_t& v)
{
    const uint32_t number = v;
    return MOS_MemberAdapter_WriteJsonU32(n, k, &number);
}
int DRE_MemberKindU8::WriteDes(DES_Writer& w, const MOS_StringTemp& k, const uint8_t& v)
{
    return w.Writer_WriteS32(k, v) ? 2 : 0;
}

// A kind that the member adapters read and write; a DES section that is not valid reads as absent.
#define DRE_MATERIAL_ADAPTER_KIND(Kind, T, readJson, readDes, writeJson, writeDes)                          \
    int Kind::ReadJson(JSN_Node* n, const MOS_StringTemp& k, T& v)                                           \
    {                                                                                                        \
        return readJson(n, k, &v);                                                                           \
    }                                                                                                        \
    int Kind::ReadDes(DES_Section& s, const MOS_StringTemp& k, T& v)                                         \
    {                                                                                                        \
        if (!s.Section_IsValid()) return 1;                                                                  \
        return readDes(s, k, &v);                                                                            \
    }                                                                                                        \
    int Kind::WriteJson(JSN_Node* n, const MOS_StringTemp& k, const T& v)                                    \
    {                                                                                                        \
        return writeJson(n, k, &v);                                                                          \
    }                                                                                                        \
    int Kind::WriteDes(DES_Writer& w, const MOS_StringTemp& k, const T& v)                                   \
    {                                                                                                        \
        return writeDes(w, k, &v);                                                                           \
    }

DRE_MATERIAL_ADAPTER_KIND(DRE_MemberKindU32, uint32_t, MOS_MemberAdapter_ReadJsonU32, MOS_MemberAdapter_ReadDesU32,
                          MOS_MemberAdapter_WriteJsonU32, MOS_MemberAdapter_WriteDesU32)
// Read as JSON like the unsigned kind and written to DES like it: the same 32 bits.
DRE_MATERIAL_ADAPTER_KIND(DRE_MemberKindS32, int32_t, MOS_MemberAdapter_ReadJsonU32, MOS_MemberAdapter_ReadDesS32,
                          MOS_MemberAdapter_WriteJsonS32, MOS_MemberAdapter_WriteDesU32)
DRE_MATERIAL_ADAPTER_KIND(DRE_MemberKindString, DRE_MaterialString, MOS_MemberAdapter_ReadJsonString,
                          MOS_MemberAdapter_ReadDesString, MOS_MemberAdapter_WriteJsonString,
                          MOS_MemberAdapter_WriteDesString)
#undef DRE_MATERIAL_ADAPTER_KIND

// Vectors: a DES sub-section of the name alone reads nothing.
#define DRE_MATERIAL_VECTOR_KIND(KindName, T, N)                                                             \
    int KindName::ReadJson(JSN_Node* n, const MOS_StringTemp& k, T& v)                                       \
    {                                                                                                        \
        return MOS_MemberAdapter_ReadJsonVector##N(n, k, &v);                                                \
    }                                                                                                        \
    int KindName::ReadDes(DES_Section& s, const MOS_StringTemp& k, T& v)                                     \
    {                                                                                                        \
        if (!s.Section_IsValid() || !s.Section_HasData(k)) return 1;                                         \
        return MOS_MemberAdapter_ReadDesVector##N(s, k, &v);                                                 \
    }                                                                                                        \
    int KindName::WriteJson(JSN_Node* n, const MOS_StringTemp& k, const T& v)                                \
    {                                                                                                        \
        return MOS_MemberAdapter_WriteJsonVector##N(n, k, &v);                                               \
    }                                                                                                        \
    int KindName::WriteDes(DES_Writer& w, const MOS_StringTemp& k, const T& v)                               \
    {                                                                                                        \
        return MOS_MemberAdapter_WriteDesVector##N(w, k, &v);                                                \
    }
DRE_MATERIAL_VECTOR_KIND(DRE_MemberKindVector2, MAT_Vector2, 2)
DRE_MATERIAL_VECTOR_KIND(DRE_MemberKindVector4, MAT_Vector4, 4)
#undef DRE_MATERIAL_VECTOR_KIND

// Colours: components are limited to the finite colour range after a read that changed them.
int DRE_MemberKindColor3::ReadJson(JSN_Node* n, const MOS_StringTemp& k, MAT_Vector3& v)
{
    return n ? n->Node_ReadColor3(k, &v.x) : 1;
}
int DRE_MemberKindColor3::ReadDes(DES_Section& s, const MOS_StringTemp& k, MAT_Vector3& v)
{
    if (!s.Section_IsValid() || !s.Section_HasData(k)) return 1;
    return s.Section_ReadColor3(k, &v.x);
}
int DRE_MemberKindColor3::WriteJson(JSN_Node* n, const MOS_StringTemp& k, const MAT_Vector3& v)
{
    return MOS_MemberAdapter_WriteJsonVector3(n, k, &v);
}
int DRE_MemberKindColor3::WriteDes(DES_Writer& w, const MOS_StringTemp& k, const MAT_Vector3& v)
{
    return MOS_MemberAdapter_WriteDesVector3(w, k, &v);
}

int DRE_MemberKindColor4::ReadJson(JSN_Node* n, const MOS_StringTemp& k, PIG_Color::RGBA_F32& v)
{
    return n ? n->Node_ReadColor4(k, &v.r) : 1;
}
int DRE_MemberKindColor4::ReadDes(DES_Section& s, const MOS_StringTemp& k, PIG_Color::RGBA_F32& v)
{
    if (!s.Section_IsValid() || !s.Section_HasData(k)) return 1;
    return s.Section_ReadColor4(k, &v.r);
}
int DRE_MemberKindColor4::WriteJson(JSN_Node* n, const MOS_StringTemp& k, const PIG_Color::RGBA_F32& v)
{
    return n && n->Node_WriteColor4(k, &v.r) ? 2 : 0;
}
int DRE_MemberKindColor4::WriteDes(DES_Writer& w, const MOS_StringTemp& k, const PIG_Color::RGBA_F32& v)
{
    return w.Writer_WriteColor4(k, &v.r) ? 2 : 0;
}

// ---- enumerations ----

int DRE_MaterialEnum_ReadJson(JSN_Node* node, const MOS_StringTemp& key, MOS_StaticEnumBase& value)
{
    return MOS_MemberAdapter_ReadJsonEnum(node, key, &value);
}
int DRE_MaterialEnum_ReadDes(DES_Section& section, const MOS_StringTemp& key, MOS_StaticEnumBase& value)
{
    if (!section.Section_IsValid()) return 1;
    return MOS_MemberAdapter_ReadDesEnum(section, key, &value);
}
int DRE_MaterialEnum_WriteJson(JSN_Node* node, const MOS_StringTemp& key, MOS_StaticEnumBase& value)
{
    return MOS_MemberAdapter_WriteJsonEnum(node, key, &value);
}
int DRE_MaterialEnum_WriteDes(DES_Writer& writer, const MOS_StringTemp& key, MOS_StaticEnumBase& value)
{
    return MOS_MemberAdapter_WriteDesEnum(writer, key, &value);
}

// ---- flag sets ----

namespace
{
// Applies one item entry (its low 8 bits) to bit i; 1 absent, 2 unchanged, 3 changed.
int MaterialFlagsApply(bool present, int64_t entry, uint32_t& word, int32_t i)
{
    if (!present) return 1;
    const uint8_t low = static_cast<uint8_t>(entry);
    const uint8_t current = (word >> i) & 1u;
    if (low == current) return 2;
    if (low)
        word |= 1u << i;
    else
        word &= ~(1u << i);
    return 3;
}
} // namespace

int DRE_MaterialFlags_ReadJson(CON_EnumByStringBase* table, JSN_Node* node, const MOS_StringTemp& key,
                               uint32_t& word)
{
    JSN_Node* group = MOS_MemberAdapter_FindJsonSection(node, key, 1);
    if (!group || !JSN_Node::Node_AsSection(group)) return 1;
    int result = 1;
    for (int32_t i = 0; i < table->EnumByString_GetCount() && i < 32; ++i)
    {
        const MOS_StringT<24, 1>& text = table->EnumByString_GetString(uint32_t(i));
        if (text.StringMemory_IsEmpty()) continue;
        uint32_t entry = 0;
        const bool present = MaterialKindJsonInteger(group, MOS_StringTemp(text), entry);
        const int r = MaterialFlagsApply(present, entry, word, i);
        if (r > result) result = r;
    }
    return result;
}

int DRE_MaterialFlags_ReadDes(CON_EnumByStringBase* table, DES_Section& section, const MOS_StringTemp& key,
                              uint32_t& word)
{
    if (!section.Section_IsValid()) return 1;
    DES_Section group;
    if (!section.Section_FindSection(key, group, 0)) group = section;
    int result = 1;
    for (int32_t i = 0; i < table->EnumByString_GetCount() && i < 32; ++i)
    {
        const MOS_StringT<24, 1>& text = table->EnumByString_GetString(uint32_t(i));
        if (text.StringMemory_IsEmpty()) continue;
        int32_t entry = 0;
        const bool present = group.Section_GetS32(MOS_StringTemp(text), entry, 0) != 0;
        const int r = MaterialFlagsApply(present, entry, word, i);
        if (r > result) result = r;
    }
    return result;
}

namespace
{
bool MaterialFlagsHaveText(CON_EnumByStringBase* table)
{
    for (int32_t i = 0; i < table->EnumByString_GetCount(); ++i)
        if (!table->EnumByString_GetString(uint32_t(i)).StringMemory_IsEmpty()) return true;
    return false;
}
} // namespace

int DRE_MaterialFlags_WriteJson(CON_EnumByStringBase* table, JSN_Node* node, const MOS_StringTemp& key,
                                uint32_t word)
{
    if (key.m_Length <= 0 || !MaterialFlagsHaveText(table)) return 1;
    JSN_Section* section = node ? JSN_Node::Node_AsSection(node) : nullptr;
    if (!section) return 0;
    JSN_Section* group = section->Section_GetSection(key, 1);
    if (!group) return 0;
    for (int32_t i = 0; i < table->EnumByString_GetCount() && i < 32; ++i)
    {
        const MOS_StringT<24, 1>& text = table->EnumByString_GetString(uint32_t(i));
        if (text.StringMemory_IsEmpty()) continue;
        JSN_Value* v = group->Section_GetValue(MOS_StringTemp(text), 1);
        if (!v) return 0;
        v->Value_SetInteger((word >> i) & 1u);
    }
    return 2;
}

int DRE_MaterialFlags_WriteDes(CON_EnumByStringBase* table, DES_Writer& writer, const MOS_StringTemp& key,
                               uint32_t word)
{
    if (key.m_Length <= 0 || !MaterialFlagsHaveText(table)) return 1;
    if (!writer.Writer_BeginSection(key)) return 0;
    for (int32_t i = 0; i < table->EnumByString_GetCount() && i < 32; ++i)
    {
        const MOS_StringT<24, 1>& text = table->EnumByString_GetString(uint32_t(i));
        if (text.StringMemory_IsEmpty()) continue;
        writer.Writer_WriteS32(MOS_StringTemp(text), int32_t((word >> i) & 1u));
    }
    return writer.Writer_EndSection() ? 2 : 0;
}

// ---- the block base ----

DRE_MaterialProperty::PROPERTY_FLAG::Table* DRE_MaterialProperty::PROPERTY_FLAG::GetStaticEnumByString()
{
    static MOS_Static::Node<Table, 1> node;
    return CON_EnumByString_GetStatic(node, "DRE_MaterialProperty::PROPERTY_FLAG::ITEM",
                                      {{IsEnabled, "IsEnabled"},
                                       {IsForBlinnPhong, "IsForBlinnPhong"},
                                       {IsForPBR, "IsForPBR"}});
}

int32_t DRE_MaterialProperty::Property_AllocateResources(const DRE_TextureResources*, DRE_ResourceManager*)
{
    return 1;
}

void DRE_MaterialProperty::Property_CollectTextures(CON_Array1D<DRE_MaterialTexture*>&) {}

void DRE_MaterialProperty::Property_OnModified(int32_t, DRE_MaterialProperties&) {}

DRE_MaterialProperty& DRE_MaterialProperty::operator=(const DRE_MaterialProperty& other)
{
    if (this != &other) PropertyFlags.MaterialMember_Copy(other.PropertyFlags);
    return *this;
}

void DRE_MaterialProperty::Property_AttachBase(DRE_MaterialMember* holder)
{
    m_Holder = holder;
    if (!holder) return;
    holder->Member_AddMember(&PropertyFlags);
    holder->m_HolderWord |= DRE_MaterialMember::HOLDS_PROPERTY;
}

int32_t DRE_MaterialProperty::Property_IsFlagMissing(int32_t item) const
{
    if (item < 0 || item >= 32) return 1;
    const uint32_t mask = 1u << item;
    if (!(PropertyFlags.m_Value & mask)) return 1;
    MOS_Member* h = m_Holder;
    if (!h) return 0;
    for (;;)
    {
        MOS_Member* p = h->Member_GetParent();
        if (!p) return 0;
        if (DRE_MaterialMember* m = dynamic_cast<DRE_MaterialMember*>(p))
            if (m->m_HolderWord & DRE_MaterialMember::HOLDS_PROPERTY)
                if (DRE_MaterialProperty* block = m->MaterialMember_GetProperty())
                    if (!(block->PropertyFlags.m_Value & mask)) return 1;
        h = p;
    }
}
