#include "render/material/dre_material_properties.h"

#include "base/con_array.h"
#include "base/mos_string.h"
#include "data/des_file.h"
#include "data/des_writer.h"
#include "data/jsn_json.h"
#include "data/mos_member_visitors.h"
#include "files/mos_stream.h"
#include "render/material/dre_material.h"

namespace
{
bool PropertiesReadString(MOS_ReadStream& stream, std::u16string& out)
{
    uint32_t length = 0;
    if (!stream.File_ReadBytes(&length, 4)) return false;
    if (static_cast<uint64_t>(length) * 2 > stream.File_GetBytesLeft()) return false;
    out.resize(length);
    return length == 0 || stream.File_ReadBytes(out.data(), length * 2);
}

bool PropertiesReadDESString(DES_Section& section, const char16_t* key, std::u16string& out)
{
    DES_String text;
    if (!section.Section_GetString(key, text, 0)) return false;
    out = DES_View(text);
    return true;
}

MOS_StringT<24, 1> PropertiesToString(const std::u16string& text)
{
    MOS_StringT<24, 1> out;
    out.StringMemory_SetWide(text.data(), int32_t(text.size()), 0);
    return out;
}

// The JSON read that leaves the members named in an ignore list.
class PropertiesReadJsonWithIgnore : public MOS_MemberVisitors::ReadFromJson
{
public:
    PropertiesReadJsonWithIgnore(JSN_Node* root, const JSN_Array* ignore)
        : ReadFromJson(root, MOS_StringTemp(), 0), m_Ignore(ignore)
    {
    }
    int Visitor_OnRead(MOS_Member* member, int32_t before) override
    {
        if (!before || !m_Ignore) return 1;
        const MOS_StringT<24, 1> path = member->Member_GetPath(nullptr, 1);
        return m_Ignore->Array_FindString(MOS_StringTemp(path), 1) ? 3 : 1;
    }

private:
    const JSN_Array* m_Ignore;
};

// Writes every member with a key under its first key; a member with children opens a group.
class PropertiesWriteJson : public MOS_MemberVisitor
{
public:
    explicit PropertiesWriteJson(JSN_Node* root) : MOS_MemberVisitor(0, 0) { m_Stack[0] = root; }
    int Visitor_Visit(MOS_Member* member, int32_t, int32_t phase) override
    {
        const MOS_StringTemp key(member->Member_GetTags().Tags_GetItem(0));
        switch (phase)
        {
        case PHASE_MEMBER:
            if (member->Member_HasChildren() || key.m_Length <= 0) return 1;
            return member->Member_WriteJson(m_Stack[m_Top]) == 0 ? 0 : 1;
        case PHASE_BEFORE_CHILDREN:
        {
            if (m_Top + 1 >= MOS_MemberVisitors::STACK_SIZE) return 0;
            JSN_Node* group = m_Stack[m_Top];
            if (key.m_Length > 0)
            {
                JSN_Section* section = JSN_Node::Node_AsSection(group);
                group = section ? section->Section_GetSection(key, 1) : nullptr;
                if (!group) return 0;
            }
            m_Stack[++m_Top] = group;
            return 1;
        }
        case PHASE_AFTER_CHILDREN:
            if (m_Top > 0) --m_Top;
            return 1;
        default:
            return 1;
        }
    }

private:
    JSN_Node* m_Stack[MOS_MemberVisitors::STACK_SIZE] = {};
    int32_t m_Top = 0;
};

class PropertiesWriteDes : public MOS_MemberVisitor
{
public:
    explicit PropertiesWriteDes(DES_Writer& writer) : MOS_MemberVisitor(0, 0), m_Writer(writer) {}
    int Visitor_Visit(MOS_Member* member, int32_t, int32_t phase) override
    {
        const MOS_StringTemp key(member->Member_GetTags().Tags_GetItem(0));
        if (key.m_Length <= 0) return 1;
        switch (phase)
        {
        case PHASE_MEMBER:
            if (member->Member_HasChildren()) return 1;
            return member->Member_WriteDes(m_Writer) == 0 ? 0 : 1;
        case PHASE_BEFORE_CHILDREN:
            return m_Writer.Writer_BeginSection(key) ? 1 : 0;
        case PHASE_AFTER_CHILDREN:
            return m_Writer.Writer_EndSection() ? 1 : 0;
        default:
            return 1;
        }
    }

private:
    DES_Writer& m_Writer;
};

// Calls an operation on every enabled block when the walk leaves the member that holds it.
template <class Step> class PropertiesBlockWalk : public MOS_MemberVisitor
{
public:
    explicit PropertiesBlockWalk(Step step) : MOS_MemberVisitor(0, 0), m_Step(step) {}
    int Visitor_Visit(MOS_Member* member, int32_t, int32_t phase) override
    {
        if (phase != PHASE_AFTER_CHILDREN) return 1;
        DRE_MaterialMember* holder = dynamic_cast<DRE_MaterialMember*>(member);
        if (!holder || !(holder->m_HolderWord & DRE_MaterialMember::HOLDS_PROPERTY)) return 1;
        DRE_MaterialProperty* block = holder->MaterialMember_GetProperty();
        if (block) m_Step(*holder, *block);
        return 1;
    }

private:
    Step m_Step;
};
template <class Step> int PropertiesWalkBlocks(MOS_Member& root, Step step)
{
    PropertiesBlockWalk<Step> walk(step);
    return root.Member_AcceptVisitor(walk);
}
} // namespace

DRE_MaterialProperties::DRE_MaterialProperties()
{
#define DRE_MATERIAL_PROPERTIES_APPEND(Name, ...) m_Holder.Member_AddMember(&Name);
    DRE_MATERIAL_PROPERTIES_MEMBERS(DRE_MATERIAL_PROPERTIES_APPEND)
#undef DRE_MATERIAL_PROPERTIES_APPEND
    using PF = DRE_MaterialProperty::PROPERTY_FLAG;
    Specular.m_Value.PropertyFlags.m_Value &= ~(1u << PF::IsForPBR);
    Reflective.m_Value.PropertyFlags.m_Value &= ~(1u << PF::IsForPBR);
    Metalness.m_Value.PropertyFlags.m_Value &= ~(1u << PF::IsForBlinnPhong);
    Roughness.m_Value.PropertyFlags.m_Value &= ~(1u << PF::IsForBlinnPhong);
}

DRE_MaterialProperties& DRE_MaterialProperties::operator=(const DRE_MaterialProperties& other)
{
    if (this == &other) return *this;
    DRE_MATERIAL_PROPERTIES_MEMBERS(DRE_MATERIAL_MEMBER_COPY)
    Dimension.MaterialMember_Copy(other.Dimension);
    m_Base = other.m_Base;
    m_Normal = other.m_Normal;
    m_MemberText = other.m_MemberText;
    return *this;
}

int32_t DRE_MaterialProperties::MaterialProperties_ReadJson(JSN_Node* group, const JSN_Array* ignore)
{
    if (!group) return 0;
    PropertiesReadJsonWithIgnore read(group, ignore);
    return m_Holder.Member_AcceptVisitor(read);
}

int32_t DRE_MaterialProperties::MaterialProperties_ReadDes(DES_Section& group)
{
    if (!group.Section_IsValid()) return 0;
    MOS_MemberVisitors::ReadFromDesFile read(group, MOS_StringTemp(), 0);
    return m_Holder.Member_AcceptVisitor(read);
}

int32_t DRE_MaterialProperties::MaterialProperties_WriteJson(JSN_Node* group)
{
    if (!group || !JSN_Node::Node_AsSection(group)) return 0;
    PropertiesWriteJson write(group);
    return m_Holder.Member_AcceptVisitor(write);
}

int32_t DRE_MaterialProperties::MaterialProperties_WriteDes(DES_Writer& writer)
{
    PropertiesWriteDes write(writer);
    return m_Holder.Member_AcceptVisitor(write);
}

int32_t DRE_MaterialProperties::MaterialProperties_AllocateResources(const DRE_TextureResources* resources,
                                                                     DRE_ResourceManager* manager)
{
    if (resources)
        m_TextureResources = *resources;
    else
        m_TextureResources = DRE_TextureResources();
    PropertiesWalkBlocks(m_Holder,
                         [&](DRE_MaterialMember&, DRE_MaterialProperty& block)
                         {
                             if (block.Property_IsFlagSet(DRE_MaterialProperty::PROPERTY_FLAG::IsEnabled))
                                 block.Property_AllocateResources(&m_TextureResources, manager);
                             else if (DRE_MaterialTexture* slot = dynamic_cast<DRE_MaterialTexture*>(&block))
                                 slot->MaterialTexture_ReleaseTexture();
                         });
    Base.m_Value.BaseInternalFlags.m_Value |= 1u << DRE_MaterialBase::BASE_FLAG::ResourcesAllocated;
    return 1;
}

void DRE_MaterialProperties::MaterialProperties_DataWasModified()
{
    const int32_t allocated =
        (Base.m_Value.BaseInternalFlags.m_Value >> DRE_MaterialBase::BASE_FLAG::ResourcesAllocated) & 1;
    PropertiesWalkBlocks(m_Holder,
                         [&](DRE_MaterialMember& holder, DRE_MaterialProperty& block)
                         {
                             if (holder.Member_HasFlag(MOS_Member::MEMBER_FLAG::MF_CHANGED) &&
                                 block.Property_IsFlagSet(DRE_MaterialProperty::PROPERTY_FLAG::IsEnabled))
                                 block.Property_OnModified(allocated, *this);
                         });
    m_Holder.Member_ClearFlag(MOS_Member::MEMBER_FLAG::MF_CHANGED, 0, 1);
    Base.m_Value.BaseMaterialVersion.m_Value = 4;
}

void DRE_MaterialProperties::MaterialProperties_ExportTextures(CON_Array1D<DRE_MaterialTexture*>& out,
                                                               int32_t enabledOnly)
{
    PropertiesWalkBlocks(m_Holder,
                         [&](DRE_MaterialMember& holder, DRE_MaterialProperty& block)
                         {
                             if (!(holder.m_HolderWord & DRE_MaterialMember::HOLDS_TEXTURE)) return;
                             DRE_MaterialTexture& slot = static_cast<DRE_MaterialTexture&>(block);
                             if (enabledOnly)
                                 slot.Property_CollectTextures(out);
                             else
                                 out.Array_Append(&slot);
                         });
}

void DRE_MaterialProperties::MaterialProperties_NotifyModified(int32_t code)
{
    if (!m_Owner) return;
    MOS_StringT<24, 1>* name = &m_Owner->m_Name;
    m_Owner->MaterialModified.Event_Fire(name, code);
}

// ---- the reduced form of mesh loading ----

uint64_t DRE_MaterialProperties::GetKey(const std::u16string& text)
{
    return MOS_StringT<24, 1>::StringT_Hash(text.c_str(), static_cast<int32_t>(text.size()), 0);
}

int32_t DRE_MaterialProperties::Properties_ReadBinary(MOS_ReadStream& stream, const std::u16string& name,
                                                      int32_t index, int32_t, uint64_t* pendingKey)
{
    uint64_t key = 0;
    if (pendingKey && *pendingKey != UINT64_MAX)
    {
        key = *pendingKey;
        *pendingKey = UINT64_MAX;
    }
    else if (!stream.File_ReadBytes(&key, 8))
        return 0;
    if (key != GetKey(name))
    {
        if (pendingKey) *pendingKey = key;
        return 1;
    }
    uint32_t length = 0;
    if (!stream.File_ReadBytes(&length, 4) || length > stream.File_GetBytesLeft()) return 0;
    m_MemberText.resize(length);
    if (length && !stream.File_ReadBytes(m_MemberText.data(), length)) return 0;
    if (m_Base.index == INT_MAX) m_Base.index = index;
    return 1;
}

int32_t DRE_MaterialProperties::Properties_ReadFromDES(DES_Section& section, int32_t index)
{
    if (PropertiesReadDESString(section, u"BaseMaterialName", m_Base.name))
        Base.m_Value.BaseMaterialName.m_Value = PropertiesToString(m_Base.name);
    if (m_Base.index == INT_MAX) m_Base.index = index;
    return 1;
}

int32_t DRE_MaterialProperties::Properties_ReadLegacyBinary(MOS_ReadStream& stream, int32_t index, int32_t)
{
    if (!PropertiesReadString(stream, m_Base.name)) return 0;
    Base.m_Value.BaseMaterialName.m_Value = PropertiesToString(m_Base.name);
    if (m_Base.index == INT_MAX) m_Base.index = index;
    return 1;
}

int32_t DRE_MaterialProperties::Properties_ReadLegacyFromDES(DES_Section& section, int32_t index, int32_t)
{
    if (PropertiesReadDESString(section, u"Name", m_Base.name))
        Base.m_Value.BaseMaterialName.m_Value = PropertiesToString(m_Base.name);
    if (m_Base.index == INT_MAX) m_Base.index = index;
    return 1;
}

void DRE_MaterialProperties::Properties_SetHasMirroredTangentSpace(int32_t value)
{
    m_Normal.hasMirroredTangentSpace = value;
    m_Normal.memberFlags |= kMemberSetMark;
    Normal.m_Value.NormalHasMirroredTangentSpace.m_Value = value;
    Normal.m_Value.NormalHasMirroredTangentSpace.Member_SetFlag(MOS_Member::MEMBER_FLAG::MF_IS_WRITE_PROTECTED, 0, 0);
}

void DRE_MaterialProperties::MaterialBase_SetAutoGenerated(int32_t on)
{
    if (on)
    {
        if (!(m_Base.flags & IsAutoGenerated))
        {
            m_Base.plainName = m_Base.name;
            m_Base.name += DES_View(DRE_MaterialBase::GetStaticAutoGeneratedSuffix());
        }
        m_Base.flags |= IsAutoGenerated;
    }
    else
        m_Base.flags &= ~static_cast<uint32_t>(IsAutoGenerated);
    Base.m_Value.BaseMaterialName.m_Value = PropertiesToString(Properties_GetPlainName());
    Base.m_Value.Base_SetAutoGenerated(on);
}
