// The base of every material block: its flag set, the walk operations, the link to the member that
// holds it and the flag rule; and the reflected members that blocks keep their values in.
#pragma once

#include "base/con_array.h"
#include "base/mat_vector.h"
#include "data/mos_member.h"
#include "picture/pig_bitmap.h"
#include "runtime/con_enum_by_string.h"

#include <cstdint>
#include <type_traits>
#include <utility>

class DES_Writer;
class JSN_Node;
class DRE_MaterialProperties;
class DRE_MaterialTexture;
class DRE_ResourceManager;
class DRE_TextureResources;
class DRE_MaterialProperty;


// A reflected member of a material: the member header with its holder word.
class DRE_MaterialMember : public MOS_Member
{
public:
    enum HOLDER : uint32_t
    {
        HOLDS_PROPERTY = 1, // the value is a material block
        HOLDS_TEXTURE = 2,  // the value is a texture slot
    };

    // The material block held, or null.
    virtual DRE_MaterialProperty* MaterialMember_GetProperty() { return nullptr; }
    void MaterialMember_CopyFlags(const DRE_MaterialMember& other)
    {
        m_Flags = other.m_Flags;
        m_HolderWord = other.m_HolderWord;
    }

    uint32_t m_HolderWord = 0;

protected:
    // The key of a read: the given one, else the first tag present; empty when none is.
    MOS_StringTemp MaterialMember_KeyOfDes(DES_Section& section, const MOS_StringTemp& key);
    MOS_StringTemp MaterialMember_KeyOfJson(JSN_Node* node, const MOS_StringTemp& key);
    // The first tag; empty when the member has none.
    MOS_StringTemp MaterialMember_WriteKey() const;
};

// A member without value that holds the blocks of one material (the outermost member, no key).
class DRE_MaterialRootMember : public DRE_MaterialMember
{
public:
    const char* Member_GetTypeName() const override { return "DRE_MaterialProperties"; }
    const char* Member_GetClassName() const override { return "MaterialProperties"; }
    int Member_ReadJson(JSN_Node*, const MOS_StringTemp&) override { return 1; }
    int Member_ReadDes(DES_Section&, const MOS_StringTemp&) override { return 1; }
    int Member_WriteJson(JSN_Node*) override { return 1; }
    int Member_WriteDes(DES_Writer&) override { return 1; }
};

// ---- value kinds: how each kind of value is read, written and copied under an explicit key ----

#define DRE_MATERIAL_SCALAR_KIND(KindName, T)                                                                \
    struct KindName                                                                                          \
    {                                                                                                        \
        using Type = T;                                                                                      \
        static int ReadJson(JSN_Node* node, const MOS_StringTemp& key, T& value);                            \
        static int ReadDes(DES_Section& section, const MOS_StringTemp& key, T& value);                       \
        static int WriteJson(JSN_Node* node, const MOS_StringTemp& key, const T& value);                     \
        static int WriteDes(DES_Writer& writer, const MOS_StringTemp& key, const T& value);                  \
        static void Init(T& value, const T& initial) { value = initial; }                                    \
        static void Copy(T& value, const T& other) { value = other; }                                        \
    };
DRE_MATERIAL_SCALAR_KIND(DRE_MemberKindF32, float)
DRE_MATERIAL_SCALAR_KIND(DRE_MemberKindU8, uint8_t)
DRE_MATERIAL_SCALAR_KIND(DRE_MemberKindU32, uint32_t)
DRE_MATERIAL_SCALAR_KIND(DRE_MemberKindS32, int32_t)
using DRE_MaterialString = MOS_StringT<24, 1>;
DRE_MATERIAL_SCALAR_KIND(DRE_MemberKindString, DRE_MaterialString)
DRE_MATERIAL_SCALAR_KIND(DRE_MemberKindVector2, MAT_Vector2)
DRE_MATERIAL_SCALAR_KIND(DRE_MemberKindVector4, MAT_Vector4)
DRE_MATERIAL_SCALAR_KIND(DRE_MemberKindColor3, MAT_Vector3)
DRE_MATERIAL_SCALAR_KIND(DRE_MemberKindColor4, PIG_Color::RGBA_F32)
#undef DRE_MATERIAL_SCALAR_KIND
using DRE_MemberKindB32 = DRE_MemberKindS32;

// Flag sets over an enumeration table: one truth entry per item text, in a group named by the key.
int DRE_MaterialFlags_ReadJson(CON_EnumByStringBase* table, JSN_Node* node, const MOS_StringTemp& key,
                               uint32_t& word);
int DRE_MaterialFlags_ReadDes(CON_EnumByStringBase* table, DES_Section& section, const MOS_StringTemp& key,
                              uint32_t& word);
int DRE_MaterialFlags_WriteJson(CON_EnumByStringBase* table, JSN_Node* node, const MOS_StringTemp& key,
                                uint32_t word);
int DRE_MaterialFlags_WriteDes(CON_EnumByStringBase* table, DES_Writer& writer, const MOS_StringTemp& key,
                               uint32_t word);

template <class E> struct DRE_MemberKindFlags
{
    using Type = uint32_t;
    static int ReadJson(JSN_Node* n, const MOS_StringTemp& k, uint32_t& v)
    {
        return DRE_MaterialFlags_ReadJson(E::GetStaticEnumByString(), n, k, v);
    }
    static int ReadDes(DES_Section& s, const MOS_StringTemp& k, uint32_t& v)
    {
        return DRE_MaterialFlags_ReadDes(E::GetStaticEnumByString(), s, k, v);
    }
    static int WriteJson(JSN_Node* n, const MOS_StringTemp& k, const uint32_t& v)
    {
        return DRE_MaterialFlags_WriteJson(E::GetStaticEnumByString(), n, k, v);
    }
    static int WriteDes(DES_Writer& w, const MOS_StringTemp& k, const uint32_t& v)
    {
        return DRE_MaterialFlags_WriteDes(E::GetStaticEnumByString(), w, k, v);
    }
    static void Init(uint32_t& value, uint32_t initial) { value = initial; }
    static void Copy(uint32_t& value, const uint32_t& other) { value = other; }
};

int DRE_MaterialEnum_ReadJson(JSN_Node* node, const MOS_StringTemp& key, MOS_StaticEnumBase& value);
int DRE_MaterialEnum_ReadDes(DES_Section& section, const MOS_StringTemp& key, MOS_StaticEnumBase& value);
int DRE_MaterialEnum_WriteJson(JSN_Node* node, const MOS_StringTemp& key, MOS_StaticEnumBase& value);
int DRE_MaterialEnum_WriteDes(DES_Writer& writer, const MOS_StringTemp& key, MOS_StaticEnumBase& value);

template <class E> struct DRE_MemberKindEnum
{
    using Type = E;
    static int ReadJson(JSN_Node* n, const MOS_StringTemp& k, E& v) { return DRE_MaterialEnum_ReadJson(n, k, v); }
    static int ReadDes(DES_Section& s, const MOS_StringTemp& k, E& v) { return DRE_MaterialEnum_ReadDes(s, k, v); }
    static int WriteJson(JSN_Node* n, const MOS_StringTemp& k, const E& v)
    {
        return DRE_MaterialEnum_WriteJson(n, k, const_cast<E&>(v));
    }
    static int WriteDes(DES_Writer& w, const MOS_StringTemp& k, const E& v)
    {
        return DRE_MaterialEnum_WriteDes(w, k, const_cast<E&>(v));
    }
    static void Init(E& value, int32_t initial) { value.m_Value = initial; }
    static void Copy(E& value, const E& other) { value.m_Value = other.m_Value; }
};

// A member over one value of a kind.
template <class Kind> class DRE_MaterialMemberT : public DRE_MaterialMember
{
public:
    using Type = typename Kind::Type;

    DRE_MaterialMemberT() = default;
    template <class A> explicit DRE_MaterialMemberT(const A& initial) { Kind::Init(m_Value, initial); }

    int Member_ReadJson(JSN_Node* node, const MOS_StringTemp& key) override
    {
        const MOS_StringTemp k = MaterialMember_KeyOfJson(node, key);
        return k.m_Length > 0 ? Kind::ReadJson(node, k, m_Value) : 1;
    }
    int Member_ReadDes(DES_Section& section, const MOS_StringTemp& key) override
    {
        const MOS_StringTemp k = MaterialMember_KeyOfDes(section, key);
        return k.m_Length > 0 ? Kind::ReadDes(section, k, m_Value) : 1;
    }
    int Member_WriteJson(JSN_Node* node) override
    {
        const MOS_StringTemp k = MaterialMember_WriteKey();
        return k.m_Length > 0 ? Kind::WriteJson(node, k, m_Value) : 1;
    }
    int Member_WriteDes(DES_Writer& writer) override
    {
        const MOS_StringTemp k = MaterialMember_WriteKey();
        return k.m_Length > 0 ? Kind::WriteDes(writer, k, m_Value) : 1;
    }
    void MaterialMember_Copy(const DRE_MaterialMemberT& other)
    {
        MaterialMember_CopyFlags(other);
        Kind::Copy(m_Value, other.m_Value);
    }

    Type m_Value{};
};

// A member that holds a nested record (a block or the texture slot's meta record) by value. The
// record's own members become the children of this member; the walks read and write them in the
// group named by this member's key, so the member's own operations read and write nothing.
template <class B> class DRE_MaterialRecordMember : public DRE_MaterialMember
{
public:
    template <class... A> explicit DRE_MaterialRecordMember(A&&... args) : m_Value(std::forward<A>(args)...)
    {
        m_Value.Record_Attach(this);
    }

    DRE_MaterialProperty* MaterialMember_GetProperty() override
    {
        if constexpr (std::is_base_of_v<DRE_MaterialProperty, B>)
            return &m_Value;
        else
            return nullptr;
    }
    int Member_ReadJson(JSN_Node*, const MOS_StringTemp& key) override { return key.m_Length > 0 ? 2 : 1; }
    int Member_ReadDes(DES_Section&, const MOS_StringTemp&) override { return 1; }
    int Member_WriteJson(JSN_Node*) override { return 1; }
    int Member_WriteDes(DES_Writer&) override { return MaterialMember_WriteKey().m_Length > 0 ? 0 : 1; }
    void MaterialMember_Copy(const DRE_MaterialRecordMember& other)
    {
        MaterialMember_CopyFlags(other);
        m_Value = other.m_Value;
    }

    B m_Value;
};

// The descriptor class Name##Class of a member over Parent, with its type text and key text, and
// the member itself built with the initial value given (if any).
#define DRE_MATERIAL_MEMBER(Name, Parent, TypeText, KeyText, ...)                                            \
    class Name##Class : public Parent                                                                        \
    {                                                                                                        \
    public:                                                                                                  \
        using ParentMember = Parent;                                                                         \
        using ParentMember::ParentMember;                                                                    \
        const char* Member_GetTypeName() const override { return TypeText; }                                 \
        const char* Member_GetClassName() const override { return #Name; }                                   \
        const Tags& Member_GetTags() const override                                                          \
        {                                                                                                    \
            static const Tags* tags = new Tags(u"" KeyText, 0);                                              \
            return *tags;                                                                                    \
        }                                                                                                    \
    };                                                                                                       \
    Name##Class Name{__VA_ARGS__};
#define DRE_MATERIAL_MEMBER_REGISTER(Name, ...) holder->Member_AddMember(&Name);
#define DRE_MATERIAL_MEMBER_COPY(Name, ...) Name.MaterialMember_Copy(other.Name);

// The base of every material block.
class DRE_MaterialProperty
{
public:
    struct PROPERTY_FLAG : MOS_StaticEnum<PROPERTY_FLAG, 3>
    {
        enum ITEM : int32_t
        {
            IsEnabled,
            IsForBlinnPhong,
            IsForPBR,
        };
        using Table = CON_EnumByString<ITEM, 3>;
        static Table* GetStaticEnumByString();
    };

    DRE_MaterialProperty() = default;
    DRE_MaterialProperty(const DRE_MaterialProperty&) = delete;
    virtual ~DRE_MaterialProperty() = default;

    virtual int32_t Property_AllocateResources(const DRE_TextureResources* resources, DRE_ResourceManager* manager);
    virtual void Property_CollectTextures(CON_Array1D<DRE_MaterialTexture*>& textures);
    virtual void Property_InvalidateResources() {}
    virtual int32_t Property_RestoreResources() { return 1; }
    virtual void Property_OnModified(int32_t resourcesAllocated, DRE_MaterialProperties& properties);

    // The member that holds the block, or null when it is a plain value.
    DRE_MaterialMember* Property_GetMember() const { return m_Holder; }
    // 1 when the item's bit is clear here or in any enclosing block.
    int32_t Property_IsFlagMissing(int32_t item) const;
    int32_t Property_IsFlagSet(int32_t item) const { return Property_IsFlagMissing(item) ? 0 : 1; }

    DRE_MATERIAL_MEMBER(PropertyFlags, DRE_MaterialMemberT<DRE_MemberKindFlags<PROPERTY_FLAG>>,
                        "MOS_Flags<PROPERTY_FLAG>", "PropertyFlags", 6u)

protected:
    DRE_MaterialProperty& operator=(const DRE_MaterialProperty& other);
    // Links the block to its holder and appends the flags member to it.
    void Property_AttachBase(DRE_MaterialMember* holder);

private:
    DRE_MaterialMember* m_Holder = nullptr;
};
