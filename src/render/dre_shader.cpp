#include "render/dre_shader.h"

DRE_DEFINE_RESOURCE_CLASS(DRE_Shader, "DRE_Shader", DRE_Resource)

DRE_Shader::TEXTURE_RESOURCE_TYPE::Table* DRE_Shader::TEXTURE_RESOURCE_TYPE::GetStaticEnumByString()
{
    static MOS_Static::Node<Table, 1> node;
    return CON_EnumByString_GetStatic(node, "DRE_Shader::TEXTURE_RESOURCE_TYPE::ITEM",
                                      {{DIFFUSE, "DiffuseTexture"},
                                       {DEPTH_MAP, "DepthMapTexture"},
                                       {LIGHT_OCCLUSION, "LightOcclusionTexture"},
                                       {SELF_ILLUMINATION, "SelfIlluminationTexture"},
                                       {ENVIRONMENT_MASK, "EnvironmentMaskTexture"},
                                       {ENVIRONMENT_MAP, "EnvironmentMapTexture"},
                                       {NORMAL_MAP, "NormalMapTexture"},
                                       {SPECULAR_MAP, "SpecularMapTexture"},
                                       {ROUGHNESS_MAP, "RoughnessMapTexture"},
                                       {METALNESS_MAP, "MetalnessMapTexture"},
                                       {IRRADIANCE_IBL_MAP, "IrradianceIBLMapTexture"},
                                       {SPECULAR_IBL_MAP, "SpecularIBLMapTexture"},
                                       {BRDF_LUT, "BrdfLUTTexture"},
                                       {SKY_BOX, "SkyBoxTexture"}});
}
