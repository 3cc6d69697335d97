// The record of one render pass that the mesh draws read: its kind, view, lights, image-based
// lighting textures and the renderer's feature switches. Passes are short-lived and own nothing.
#pragma once

#include <cstdint>

class DOB_Illumination;
class DOB_Transformation;
class DRE_Texture;

class DRE_RenderPass
{
public:
    enum KIND : int32_t
    {
        KIND_COLOR = 0,
        KIND_SHADOW = 1,
    };
    // Feature switches of m_Options.
    enum OPTION : uint32_t
    {
        OPTION_DIFFUSE_FROM_PARAMETERS = 0x1, // diffuse colour from the draw parameters, texture mode 1
        OPTION_NO_OCCLUSION = 0x2,
        OPTION_NO_EMISSIVE = 0x4, // also: nothing is drawn unlit
        OPTION_NO_REFLECTION = 0x8,
        OPTION_NO_NORMAL_MAP = 0x10,
        OPTION_NO_SPECULAR = 0x20,
        OPTION_NO_ROUGHNESS_MAP = 0x40,
        OPTION_NO_METALNESS_MAP = 0x80,
        OPTION_NO_IRRADIANCE = 0x100,
        OPTION_NO_SPECULAR_IBL = 0x200,
        OPTION_NO_SPHERICAL_LIGHTS = 0x400,
        OPTION_PBR = 0x1000,
        OPTION_NO_INSTANCING = 0x2000, // every item drawn on its own, in the list's order
    };

    explicit DRE_RenderPass(int32_t kind = KIND_COLOR) : m_Kind(kind) {}
    virtual ~DRE_RenderPass() = default;

    int32_t m_Kind;
    DOB_Transformation* m_Transformation = nullptr;
    DOB_Illumination* m_Illumination = nullptr;
    DRE_Texture* m_EnvironmentMap = nullptr;
    DRE_Texture* m_IrradianceMap = nullptr;
    DRE_Texture* m_SpecularMap = nullptr;
    DRE_Texture* m_BrdfLookup = nullptr;
    int32_t m_ShadowSetting = 0;
    float m_ShadowStrength = 0.0f; // how much light a full shadow takes, 0 to 1
    uint32_t m_Options = 0;
    float m_Factors[3] = {0.0f, 0.0f, 0.0f};
};
