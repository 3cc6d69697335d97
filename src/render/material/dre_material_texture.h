// A material's texture slot: which picture file, how it is sampled and how its coordinates are
// transformed; at run time the resolved file name and the texture made from it.
#pragma once

#include "base/mos_file_name.h"
#include "render/dre_texture.h"
#include "render/material/dre_material_property.h"

class DRE_MaterialTexture : public DRE_MaterialProperty
{
public:
    // Bits of a texture slot's flag word.
    struct TEXTURE_FLAG : MOS_StaticEnum<TEXTURE_FLAG, 5>
    {
        enum ITEM : int32_t
        {
            TF_CLAMP,
            TF_CAN_BE_COARSENED,
            TF_CAN_BE_SHARED,
            TF_MIRROR,
            TF_FLIP,
        };
        using Table = CON_EnumByString<ITEM, 5>;
        static Table* GetStaticEnumByString();
    };
    struct TEXTURE_FILTER : MOS_StaticEnum<TEXTURE_FILTER, 5>
    {
        enum ITEM : int32_t
        {
            Point,
            Bilinear,
            Trilinear,
            Anisotrophic,
            PercentageClosest,
        };
        using Table = CON_EnumByString<ITEM, 5>;
        static Table* GetStaticEnumByString();
    };
    struct TEXTURE_PURPOSE : MOS_StaticEnum<TEXTURE_PURPOSE, 15>
    {
        enum ITEM : int32_t
        {
            DiffuseColor,
            AmbientColor,
            EmissiveColor,
            ReflectionColor,
            Bump,
            SpecularColor,
            ShininessExponent,
            EnvironmentMap,
            ShadowMap,
            RoughnessMap,
            MetalnessMap,
            IrradianceIBLMap,
            SpecularIBLMap,
            Undefined,
            NotGiven, // no text: a purpose that was never given
        };
        using Table = CON_EnumByString<ITEM, 15>;
        static Table* GetStaticEnumByString();
    };

    // The slot's record of the file name it had when its mesh was loaded.
    class Meta
    {
    public:
        Meta() = default;
        Meta& operator=(const Meta& other)
        {
            if (this != &other) TextureFileName.MaterialMember_Copy(other.TextureFileName);
            return *this;
        }
        void Record_Attach(DRE_MaterialMember* holder)
        {
            if (holder) holder->Member_AddMember(&TextureFileName);
        }
        DRE_MATERIAL_MEMBER(TextureFileName, DRE_MaterialMemberT<DRE_MemberKindString>, "MOS_String", "FileName")
    };

    // The alpha state of the texture's pixels (a DRE_Alpha::ALPHA_STATE; 0 without texture).
    static int32_t MaterialTexture_GetAlphaState(DRE_Texture* texture);

    explicit DRE_MaterialTexture(int32_t purpose);
    ~DRE_MaterialTexture() override;
    DRE_MaterialTexture& operator=(const DRE_MaterialTexture& other);
    void Record_Attach(DRE_MaterialMember* holder);

    int32_t Property_AllocateResources(const DRE_TextureResources* resources, DRE_ResourceManager* manager) override;
    void Property_CollectTextures(CON_Array1D<DRE_MaterialTexture*>& textures) override;
    void Property_InvalidateResources() override;
    int32_t Property_RestoreResources() override;
    void Property_OnModified(int32_t resourcesAllocated, DRE_MaterialProperties& properties) override;

    // 1 when the slot holds a texture afterwards.
    int32_t MaterialTexture_LoadTexture(const DRE_TextureResources* resources, DRE_ResourceManager* manager);
    void MaterialTexture_ReleaseTexture();
    void MaterialTexture_SetTexture(DRE_Resource* resource);
    void MaterialTexture_UpdateTransform();
    void MaterialTexture_InitMetaFileName();
    DRE_MaterialMember* MaterialTexture_GetMember() const { return Property_GetMember(); }
    // The flags a new texture is created with: bit 3 always, bit 2 coarsening, bit 0 clamping.
    uint32_t MaterialTexture_GetCreationFlags() const;
    DRE_Texture* MaterialTexture_GetTexture() const { return m_Texture.Get(); }
    const MOS_FileName& MaterialTexture_GetResolvedName() const { return m_ResolvedName; }
    int32_t MaterialTexture_GetPurpose() const { return m_Purpose; }
    bool MaterialTexture_HasFlag(int32_t item) const { return (TextureFlags.m_Value >> item) & 1u; }

    DRE_MATERIAL_MEMBER(TextureFlags, DRE_MaterialMemberT<DRE_MemberKindFlags<TEXTURE_FLAG>>,
                        "MOS_Flags<TEXTURE_FLAG>", "Flags", 2u)
    DRE_MATERIAL_MEMBER(TextureFileName, DRE_MaterialMemberT<DRE_MemberKindString>, "MOS_String", "FileName")
    DRE_MATERIAL_MEMBER(TextureChannel, DRE_MaterialMemberT<DRE_MemberKindS32>, "s32", "Channel")
    DRE_MATERIAL_MEMBER(TextureFilter, DRE_MaterialMemberT<DRE_MemberKindEnum<TEXTURE_FILTER>>, "TEXTURE_FILTER",
                        "Filter", int32_t(TEXTURE_FILTER::Bilinear))
    DRE_MATERIAL_MEMBER(TextureTranslation, DRE_MaterialMemberT<DRE_MemberKindVector2>, "MAT_Vector2",
                        "Translation")
    DRE_MATERIAL_MEMBER(TextureRotation, DRE_MaterialMemberT<DRE_MemberKindF32>, "f32", "Rotation")
    DRE_MATERIAL_MEMBER(TextureTiling, DRE_MaterialMemberT<DRE_MemberKindVector2>, "MAT_Vector2", "Tiling",
                        MAT_Vector2{1.0f, 1.0f})
    DRE_MATERIAL_MEMBER(TextureMeta, DRE_MaterialRecordMember<Meta>, "Meta", "Meta")

    float m_Offset[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    float m_Matrix[4] = {1.0f, 0.0f, 0.0f, 1.0f};

private:
    RTTI_Reference<DRE_Texture> m_Texture;
    MOS_FileName m_ResolvedName;
    int32_t m_Purpose = TEXTURE_PURPOSE::NotGiven;
};
