// A shader resource and the texture registers its programs bind.
#pragma once

#include "runtime/con_enum_by_string.h"
#include "render/dre_resource.h"

class DRE_Shader : public DRE_Resource
{
    RTTI_DECLARE_CLASS(DRE_Shader)

public:
    // The value is the texture register a program binds for that kind of texture.
    struct TEXTURE_RESOURCE_TYPE : MOS_StaticEnum<TEXTURE_RESOURCE_TYPE, 14>
    {
        enum ITEM : int32_t
        {
            DIFFUSE,
            DEPTH_MAP,
            LIGHT_OCCLUSION,
            SELF_ILLUMINATION,
            ENVIRONMENT_MASK,
            ENVIRONMENT_MAP,
            NORMAL_MAP,
            SPECULAR_MAP,
            ROUGHNESS_MAP,
            METALNESS_MAP,
            IRRADIANCE_IBL_MAP,
            SPECULAR_IBL_MAP,
            BRDF_LUT,
            SKY_BOX,
        };
        using Table = CON_EnumByString<ITEM, 14>;
        static Table* GetStaticEnumByString();
    };

    explicit DRE_Shader(const MOS_StringT<24, 1>& name);
    ~DRE_Shader() override;
};
