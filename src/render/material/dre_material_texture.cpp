#include "render/material/dre_material_texture.h"

#include "base/con_array.h"
#include "files/mos_file.h"
#include "render/dre_device.h"
#include "render/dre_resource_manager.h"
#include "render/dre_texture_resources.h"
#include "render/material/dre_material_properties.h"

#include <cmath>

DRE_MaterialTexture::TEXTURE_FLAG::Table* DRE_MaterialTexture::TEXTURE_FLAG::GetStaticEnumByString()
{
    static MOS_Static::Node<Table, 1> node;
    return CON_EnumByString_GetStatic(node, "DRE_MaterialTexture::TEXTURE_FLAG::ITEM",
                                      {{TF_CLAMP, "Clamp"},
                                       {TF_CAN_BE_COARSENED, "CanBeCoarsened"},
                                       {TF_CAN_BE_SHARED, "CanBeShared"},
                                       {TF_MIRROR, "Mirror"},
                                       {TF_FLIP, "Flip"}});
}

DRE_MaterialTexture::TEXTURE_FILTER::Table* DRE_MaterialTexture::TEXTURE_FILTER::GetStaticEnumByString()
{
    static MOS_Static::Node<Table, 1> node;
    return CON_EnumByString_GetStatic(node, "DRE_MaterialTexture::TEXTURE_FILTER::ITEM",
                                      {{Point, "Point"},
                                       {Bilinear, "Bilinear"},
                                       {Trilinear, "Trilinear"},
                                       {Anisotrophic, "Anisotrophic"},
                                       {PercentageClosest, "PercentageClosest"}});
}

DRE_MaterialTexture::TEXTURE_PURPOSE::Table* DRE_MaterialTexture::TEXTURE_PURPOSE::GetStaticEnumByString()
{
    static MOS_Static::Node<Table, 1> node;
    return CON_EnumByString_GetStatic(node, "DRE_MaterialTexture::TEXTURE_PURPOSE::ITEM",
                                      {{DiffuseColor, "DiffuseColor"},
                                       {AmbientColor, "AmbientColor"},
                                       {EmissiveColor, "EmissiveColor"},
                                       {ReflectionColor, "ReflectionColor"},
                                       {Bump, "Bump"},
                                       {SpecularColor, "SpecularColor"},
                                       {ShininessExponent, "ShininessExponent"},
                                       {EnvironmentMap, "EnvironmentMap"},
                                       {ShadowMap, "ShadowMap"},
                                       {RoughnessMap, "RoughnessMap"},
                                       {MetalnessMap, "MetalnessMap"},
                                       {IrradianceIBLMap, "IrradianceIBLMap"},
                                       {SpecularIBLMap, "SpecularIBLMap"},
                                       {Undefined, "Undefined"}});
}

int32_t DRE_MaterialTexture::MaterialTexture_GetAlphaState(DRE_Texture* texture)
{
    return texture ? texture->Texture_GetAlphaState().m_Value : 0;
}

DRE_MaterialTexture::DRE_MaterialTexture(int32_t purpose) : m_Purpose(purpose)
{
    if (purpose == TEXTURE_PURPOSE::Bump) TextureFilter.m_Value.m_Value = TEXTURE_FILTER::Trilinear;
}

DRE_MaterialTexture::~DRE_MaterialTexture() = default;

void DRE_MaterialTexture::Record_Attach(DRE_MaterialMember* holder)
{
    Property_AttachBase(holder);
    if (!holder) return;
    holder->Member_AddMember(&TextureFlags);
    holder->Member_AddMember(&TextureFileName);
    holder->Member_AddMember(&TextureChannel);
    holder->Member_AddMember(&TextureFilter);
    holder->Member_AddMember(&TextureTranslation);
    holder->Member_AddMember(&TextureRotation);
    holder->Member_AddMember(&TextureTiling);
    holder->Member_AddMember(&TextureMeta);
    holder->m_HolderWord |= DRE_MaterialMember::HOLDS_TEXTURE;
}

DRE_MaterialTexture& DRE_MaterialTexture::operator=(const DRE_MaterialTexture& other)
{
    if (this == &other) return *this;
    DRE_MaterialProperty::operator=(other);
    TextureFlags.MaterialMember_Copy(other.TextureFlags);
    TextureFileName.MaterialMember_Copy(other.TextureFileName);
    TextureChannel.MaterialMember_Copy(other.TextureChannel);
    TextureFilter.MaterialMember_Copy(other.TextureFilter);
    TextureTranslation.MaterialMember_Copy(other.TextureTranslation);
    TextureRotation.MaterialMember_Copy(other.TextureRotation);
    TextureTiling.MaterialMember_Copy(other.TextureTiling);
    TextureMeta.MaterialMember_Copy(other.TextureMeta);
    if (m_Texture.Get() != other.m_Texture.Get()) m_Texture = other.m_Texture.Get();
    m_ResolvedName = other.m_ResolvedName;
    m_Purpose = other.m_Purpose;
    for (int i = 0; i < 4; ++i)
    {
        m_Offset[i] = other.m_Offset[i];
        m_Matrix[i] = other.m_Matrix[i];
    }
    return *this;
}

int32_t DRE_MaterialTexture::Property_AllocateResources(const DRE_TextureResources* resources,
                                                        DRE_ResourceManager* manager)
{
    return MaterialTexture_LoadTexture(resources, manager);
}

void DRE_MaterialTexture::Property_CollectTextures(CON_Array1D<DRE_MaterialTexture*>& textures)
{
    if (Property_IsFlagSet(PROPERTY_FLAG::IsEnabled)) textures.Array_Append(this);
}

void DRE_MaterialTexture::Property_InvalidateResources()
{
    if (DRE_Texture* texture = m_Texture.Get()) texture->Resource_ReleaseDeviceObjects();
}

int32_t DRE_MaterialTexture::Property_RestoreResources()
{
    if (!Property_IsFlagSet(PROPERTY_FLAG::IsEnabled)) return 0;
    DRE_Texture* texture = m_Texture.Get();
    return texture ? texture->Resource_OnDeviceRestored() : 1;
}

void DRE_MaterialTexture::Property_OnModified(int32_t resourcesAllocated, DRE_MaterialProperties& properties)
{
    MaterialTexture_UpdateTransform();
    if (!resourcesAllocated) return;
    DRE_MaterialMember* holder = Property_GetMember();
    if (!holder) return;
    if (m_Texture.Get() && !holder->Member_HasFlag(MOS_Member::MEMBER_FLAG::MF_CHANGED)) return;
    DRE_Device* device = DRE_Device::GetStaticDevice();
    DRE_ResourceManager* manager = device ? device->Device_GetResourceManager() : nullptr;
    if (!manager) return; // no device: the next allocation loads it
    MaterialTexture_LoadTexture(&properties.MaterialProperties_GetTextureResources(), manager);
}

void DRE_MaterialTexture::MaterialTexture_ReleaseTexture()
{
    m_ResolvedName.FileName_Clear();
    if (m_Texture.Get()) m_Texture = nullptr;
}

void DRE_MaterialTexture::MaterialTexture_SetTexture(DRE_Resource* resource)
{
    m_Texture.Reference_Assign(resource);
}

uint32_t DRE_MaterialTexture::MaterialTexture_GetCreationFlags() const
{
    uint32_t flags = 8;
    if (MaterialTexture_HasFlag(TEXTURE_FLAG::TF_CAN_BE_COARSENED)) flags |= 4;
    if (MaterialTexture_HasFlag(TEXTURE_FLAG::TF_CLAMP)) flags |= 1;
    return flags;
}

namespace
{
// The key of a shared texture: the full name in lower case with "/" for every separator.
MOS_StringT<24, 1> MaterialTextureSharedKey(const MOS_FileName& name)
{
    const MOS_StringT<24, 1>& full = name.FileName_GetFullName();
    MOS_StringT<24, 1> key;
    for (int32_t i = 0; i < full.StringMemory_GetLength(); ++i)
    {
        char16_t c = full.StringMemory_GetText()[i];
        if (c == u'\\') c = u'/';
        if (c >= u'A' && c <= u'Z') c = char16_t(c - u'A' + u'a');
        key.StringT_AppendChar(c);
    }
    return key;
}
} // namespace

int32_t DRE_MaterialTexture::MaterialTexture_LoadTexture(const DRE_TextureResources* resources,
                                                         DRE_ResourceManager* manager)
{
    if (Property_IsFlagMissing(PROPERTY_FLAG::IsEnabled) || !manager)
    {
        MaterialTexture_ReleaseTexture();
        return 0;
    }
    const MOS_FileName given(TextureFileName.m_Value);
    MOS_FileName resolved;
    const int32_t code = DRE_TextureResources::TextureResources_Resolve(given, resolved, resources);
    if (code != 1 && code != 2)
    {
        MaterialTexture_ReleaseTexture();
        return 0;
    }
    if (resolved.FileName_IsEqual(m_ResolvedName)) return m_Texture.Get() ? 1 : 0;

    m_ResolvedName = resolved;
    DRE_Texture* texture = nullptr;
    if (code == 1)
        texture = manager->ResourceManager_GetTexture(resolved.FileName_GetName(), 1);
    else if (MaterialTexture_HasFlag(TEXTURE_FLAG::TF_CAN_BE_SHARED))
        texture = manager->ResourceManager_GetTexture(MaterialTextureSharedKey(resolved), 1);
    else
        texture = manager->ResourceManager_GetTexture(resolved.FileName_GetFullName(), 2);
    MaterialTexture_SetTexture(texture);
    texture = m_Texture.Get();
    if (!texture)
    {
        MaterialTexture_ReleaseTexture();
        return 0;
    }
    if (!texture->Resource_IsNew()) return 1;

    texture->m_Purpose = m_Purpose;
    const uint32_t flags = MaterialTexture_GetCreationFlags();
    const int32_t failed = code == 1 ? texture->Texture_CreateEmpty(&flags)
                                     : texture->Texture_CreateFromFile(resolved, &flags, -1);
    if (failed)
    {
        MaterialTexture_ReleaseTexture();
        return 0;
    }
    return 1;
}

void DRE_MaterialTexture::MaterialTexture_UpdateTransform()
{
    const MAT_Vector2& s = TextureTiling.m_Value;
    const MAT_Vector2& t = TextureTranslation.m_Value;
    const float theta = TextureRotation.m_Value;
    const float cosT = std::cos(theta), sinT = std::sin(theta);
    float a = s.x * cosT, b = -s.y * sinT, c = s.x * sinT, d = s.y * cosT;
    float offset[4] = {t.x, t.y, 0.0f, 0.0f};
    if (MaterialTexture_HasFlag(TEXTURE_FLAG::TF_MIRROR))
    {
        a = -a;
        c = -c;
        offset[0] = -offset[0];
    }
    if (MaterialTexture_HasFlag(TEXTURE_FLAG::TF_FLIP))
    {
        b = -b;
        d = -d;
        offset[1] = -offset[1];
    }
    m_Matrix[0] = a;
    m_Matrix[1] = b;
    m_Matrix[2] = c;
    m_Matrix[3] = d;
    for (int i = 0; i < 4; ++i) m_Offset[i] = offset[i];
}

void DRE_MaterialTexture::MaterialTexture_InitMetaFileName()
{
    MOS_StringT<24, 1>& meta = TextureMeta.m_Value.TextureFileName.m_Value;
    if (meta.StringMemory_IsEmpty()) meta = TextureFileName.m_Value;
}
