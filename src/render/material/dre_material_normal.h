// The normal-map block of a material: the map's slot and strength, the corrections of its axes and
// whether the tangent space is mirrored, turned into the values the shaders receive.
#pragma once

#include "render/material/dre_material_texture.h"

class DRE_MaterialNormal : public DRE_MaterialProperty
{
public:
    struct NORMAL_FLAG : MOS_StaticEnum<NORMAL_FLAG, 5>
    {
        enum ITEM : int32_t
        {
            FlipX,
            FlipY,
            FlipZ,
            SwapXY,
            FollowRotation,
        };
        using Table = CON_EnumByString<ITEM, 5>;
        static Table* GetStaticEnumByString();
    };

    DRE_MaterialNormal() = default;
    DRE_MaterialNormal& operator=(const DRE_MaterialNormal& other);
    void Record_Attach(DRE_MaterialMember* holder);

    // Recomputes the flip-and-swap and rotation values; both arguments are not used.
    void Property_OnModified(int32_t resourcesAllocated, DRE_MaterialProperties& properties) override;
    void Normal_Update();

    DRE_MATERIAL_MEMBER(NormalFlags, DRE_MaterialMemberT<DRE_MemberKindFlags<NORMAL_FLAG>>, "MOS_Flags<NORMAL_FLAG>",
                        "Flags", 16u)
    DRE_MATERIAL_MEMBER(NormalAmount, DRE_MaterialMemberT<DRE_MemberKindF32>, "f32", "Amount", 1.0f)
    DRE_MATERIAL_MEMBER(NormalTexture, DRE_MaterialRecordMember<DRE_MaterialTexture>, "DRE_MaterialTexture",
                        "Texture", int32_t(DRE_MaterialTexture::TEXTURE_PURPOSE::Bump))
    DRE_MATERIAL_MEMBER(NormalHasMirroredTangentSpace, DRE_MaterialMemberT<DRE_MemberKindB32>, "b32",
                        "HasMirroredTangentSpace")

    float m_Rotation[4] = {1.0f, 0.0f, 0.0f, 1.0f};
    float m_FlipSwap[4] = {1.0f, 1.0f, 1.0f, 0.0f};
};
