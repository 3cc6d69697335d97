#include "render/dre_mesh.h"

#include "render/dre_fragment.h"
#include "render/dre_render_pass.h"
#include "render/dre_resource_manager.h"
#include "render/dre_shader.h"
#include "render/dre_substitution.h"
#include "render/dre_texture.h"
#include "render/material/dob_light.h"
#include "render/material/dob_transformation.h"
#include "render/mesh/mesh_parts.h"
#include "render/scene/ren_draw_item.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>

namespace
{
using S = DRE_Shader;
using T = DRE_Shader::TEXTURE_RESOURCE_TYPE;
using O = DRE_RenderPass;
using V4 = MAT_Vector4;

// A shader that uses every uniform and keeps what it was given.
class BindShader : public DRE_Shader
{
public:
    explicit BindShader(const MOS_StringT<24, 1>& name) : DRE_Shader(name) {}
    int32_t Shader_HasUniform(int32_t) override { return 1; }
    int32_t Shader_SetUniform(int32_t uniform, const Register* data, int32_t n) override
    {
        m_Uniforms[uniform].assign(data, data + n);
        return 1;
    }
    int32_t Shader_SetUniformInteger(int32_t, int32_t) override { return 1; }
    void Shader_SetSamplerState(int32_t uniform, int32_t address, int32_t filter) override
    {
        m_Samplers[uniform] = {address, filter};
    }
    void Shader_SetTexture(int32_t type, DRE_Texture* texture) override { m_Textures[type] = texture; }
    void Shader_ClearTexture(int32_t type) override { m_Textures[type] = nullptr; }

    V4 At(int32_t uniform, size_t row = 0) const
    {
        auto it = m_Uniforms.find(uniform);
        return it == m_Uniforms.end() || row >= it->second.size() ? V4{-9, -9, -9, -9} : it->second[row];
    }
    std::map<int32_t, std::vector<V4>> m_Uniforms;
    std::map<int32_t, std::pair<int32_t, int32_t>> m_Samplers;
    std::map<int32_t, DRE_Texture*> m_Textures;
};

// A texture whose device view exists when asked.
class BindTexture : public DRE_Texture
{
public:
    BindTexture(const MOS_StringT<24, 1>& name, int32_t view) : DRE_Texture(name), m_View(view) {}
    int32_t Texture_HasView() override { return m_View; }
    int32_t m_View;
};

void ExpectV4(const V4& v, float x, float y, float z, float w)
{
    EXPECT_FLOAT_EQ(v.x, x);
    EXPECT_FLOAT_EQ(v.y, y);
    EXPECT_FLOAT_EQ(v.z, z);
    EXPECT_FLOAT_EQ(v.w, w);
}

void BindEnable(DRE_MaterialProperty& block)
{
    block.PropertyFlags.m_Value |= 1u << DRE_MaterialProperty::PROPERTY_FLAG::IsEnabled;
}

// One item drawn with a material of its own, every block enabled, in a colour pass.
struct BindScene
{
    BindScene()
    {
        transformation.Transformation_Reset();
        pass.m_Transformation = &transformation;
        item.m_Material = &material;
        item.m_Parameters = &parameters;
        item.m_Color = {0.1f, 0.2f, 0.3f, 0.4f};
        parameters.m_Color = {0.5f, 0.6f, 0.7f, 0.8f};
        for (DRE_MaterialProperty* block : std::initializer_list<DRE_MaterialProperty*>{
                 &material.Base.m_Value, &material.Diffuse.m_Value, &material.Occlusion.m_Value,
                 &material.Emissive.m_Value, &material.Normal.m_Value, &material.Specular.m_Value,
                 &material.Reflective.m_Value, &material.Roughness.m_Value, &material.Metalness.m_Value})
            BindEnable(*block);
        for (DRE_MaterialTexture* slot : Slots()) BindEnable(*slot);
    }
    std::vector<DRE_MaterialTexture*> Slots()
    {
        return {&material.Diffuse.m_Value.DiffuseTexture.m_Value,
                &material.Occlusion.m_Value.OcclusionTexture.m_Value,
                &material.Emissive.m_Value.EmissiveTexture.m_Value,
                &material.Normal.m_Value.NormalTexture.m_Value,
                &material.Specular.m_Value.SpecularTexture.m_Value,
                &material.Reflective.m_Value.ReflectiveTexture.m_Value,
                &material.Roughness.m_Value.RoughnessTexture.m_Value,
                &material.Metalness.m_Value.MetalnessTexture.m_Value};
    }
    void Bind()
    {
        DRE_Mesh mesh(u"m");
        mesh.Mesh_BindLightingParameters(pass, item, &mapper, shader);
        mesh.Mesh_BindDiffuse(pass, item, &mapper, shader);
        mesh.Mesh_BindOcclusion(pass, item, &mapper, shader);
        mesh.Mesh_BindEmissive(pass, item, &mapper, shader);
        mesh.Mesh_BindNormal(pass, item, &mapper, shader);
        mesh.Mesh_BindSpecular(pass, item, &mapper, shader);
        mesh.Mesh_BindReflective(pass, item, &mapper, shader);
        mesh.Mesh_BindRoughness(pass, item, &mapper, shader);
        mesh.Mesh_BindMetalness(pass, item, &mapper, shader);
        mesh.Mesh_BindIrradiance(pass, item, &mapper, shader);
        mesh.Mesh_BindSpecularIBL(pass, item, &mapper, shader);
    }
    DOB_Transformation transformation;
    DRE_RenderPass pass;
    DRE_MaterialProperties material;
    REN_Visual::RenderParameters parameters;
    REN_DrawItem item;
    DRE_VertexBuffer::TextureChannelMapper mapper;
    BindShader shader{u"s"};
    BindTexture ready{u"ready", 1}, viewless{u"viewless", 0}, environment{u"sky", 1}, brdf{u"brdf", 1};
};
} // namespace

// Every block's bound and off states, including the values that an off block leaves alone.
TEST(MeshBinders, BlockStates)
{
    struct Case
    {
        const char* name;
        std::function<void(BindScene&)> setup;
        std::function<void(BindScene&)> check;
    };
    const Case cases[] = {
        {"diffuse off", [](BindScene& s) { s.material.Diffuse.m_Value.PropertyFlags.m_Value = 0; },
         [](BindScene& s)
         {
             EXPECT_EQ(s.shader.m_Textures.at(T::DIFFUSE), nullptr);
             EXPECT_EQ(s.shader.m_Samplers[S::UNIFORM_SAMPLER_DIFFUSE], std::make_pair(0, 1));
             ExpectV4(s.shader.At(S::UNIFORM_SAMPLER_DIFFUSE_TEXTURE_MODE), 0, 0, 0, 0);
             ExpectV4(s.shader.At(S::UNIFORM_SAMPLER_DIFFUSE_MATERIAL_COLOR), 1, 1, 1, 0);
             ExpectV4(s.shader.At(S::UNIFORM_SAMPLER_DIFFUSE_ALPHA_THRESHOLD_ALPHA_OFFSET), 1 / 255.0f, 0, 0,
                      0);
             ExpectV4(s.shader.At(S::UNIFORM_SAMPLER_DIFFUSE_TEXTURE_TRANSLATION), 0, 0, 0, 0);
             ExpectV4(s.shader.At(S::UNIFORM_SAMPLER_DIFFUSE_TEXTURE_ROTATION), 1, 0, 0, 1);
         }},
        {"diffuse textured, opaque, alpha-tested, channel 1 mapped to set 0",
         [](BindScene& s)
         {
             DRE_MaterialTexture& slot = s.material.Diffuse.m_Value.DiffuseTexture.m_Value;
             slot.MaterialTexture_SetTexture(&s.ready);
             slot.TextureFlags.m_Value |= 1u << DRE_MaterialTexture::TEXTURE_FLAG::TF_CLAMP;
             slot.TextureFilter.m_Value.m_Value = DRE_MaterialTexture::TEXTURE_FILTER::Trilinear;
             slot.TextureChannel.m_Value = 1;
             slot.m_Offset[0] = 0.25f;
             std::vector<MAT_Vector2> lists[1] = {{{-1, -1}, {0.5f, 0.5f}}};
             s.mapper.TextureChannelMapper_Create(1, &lists[0], sizeof(lists[0]), {-1, -1}, 2);
             s.parameters.m_RenderFlags |= REN_Visual::RenderParameters::FLAG_ALPHA_TEST;
         },
         [](BindScene& s)
         {
             EXPECT_EQ(s.shader.m_Textures.at(T::DIFFUSE), &s.ready);
             EXPECT_EQ(s.shader.m_Samplers[S::UNIFORM_SAMPLER_DIFFUSE], std::make_pair(1, 2));
             ExpectV4(s.shader.At(S::UNIFORM_SAMPLER_DIFFUSE_TEXTURE_MODE), 2, 0, 0, 0);
             ExpectV4(s.shader.At(S::UNIFORM_SAMPLER_DIFFUSE_MATERIAL_COLOR), 0.1f, 0.2f, 0.3f, 0.4f);
             ExpectV4(s.shader.At(S::UNIFORM_SAMPLER_DIFFUSE_ALPHA_THRESHOLD_ALPHA_OFFSET), 148 / 255.0f,
                      96 / 255.0f, 1, 0);
             ExpectV4(s.shader.At(S::UNIFORM_SAMPLER_DIFFUSE_TEXTURE_TRANSLATION), 0.25f, 0, 0, 0);
         }},
        {"diffuse from the draw parameters, blended, substituted",
         [](BindScene& s)
         {
             s.ready.m_SourceName = u"wood.png";
             s.material.Diffuse.m_Value.DiffuseTexture.m_Value.MaterialTexture_SetTexture(&s.ready);
             s.pass.m_Options = O::OPTION_DIFFUSE_FROM_PARAMETERS;
             s.item.m_Blended = 1;
             auto* list = new DRE_Substitution();
             list->Substitution_Set(u"wood.png", &s.environment);
             s.parameters.m_Substitution = list;
         },
         [](BindScene& s)
         {
             EXPECT_EQ(s.shader.m_Textures.at(T::DIFFUSE), &s.environment);
             ExpectV4(s.shader.At(S::UNIFORM_SAMPLER_DIFFUSE_TEXTURE_MODE), 1, 0, 0, 0);
             ExpectV4(s.shader.At(S::UNIFORM_SAMPLER_DIFFUSE_MATERIAL_COLOR), 0.5f, 0.6f, 0.7f, 0.8f);
             ExpectV4(s.shader.At(S::UNIFORM_SAMPLER_DIFFUSE_ALPHA_THRESHOLD_ALPHA_OFFSET), 1 / 255.0f, 0, 0,
                      0);
             delete s.parameters.m_Substitution.Get();
         }},
        {"diffuse texture without a view",
         [](BindScene& s)
         { s.material.Diffuse.m_Value.DiffuseTexture.m_Value.MaterialTexture_SetTexture(&s.viewless); },
         [](BindScene& s)
         {
             EXPECT_EQ(s.shader.m_Textures.at(T::DIFFUSE), nullptr);
             ExpectV4(s.shader.At(S::UNIFORM_SAMPLER_DIFFUSE_TEXTURE_MODE), 0, 0, 0, 0);
             ExpectV4(s.shader.At(S::UNIFORM_SAMPLER_DIFFUSE_MATERIAL_COLOR), 0.1f, 0.2f, 0.3f, 0.4f);
         }},
        {"occlusion at amount 0.5",
         [](BindScene& s)
         {
             s.material.Occlusion.m_Value.OcclusionTexture.m_Value.MaterialTexture_SetTexture(&s.ready);
             s.material.Occlusion.m_Value.OcclusionAmount.m_Value = 0.5f;
         },
         [](BindScene& s)
         {
             EXPECT_EQ(s.shader.m_Textures.at(T::LIGHT_OCCLUSION), &s.ready);
             ExpectV4(s.shader.At(S::UNIFORM_SAMPLER_LIGHT_OCCLUSION_AMOUNT), 0.99609375f, 0, 0, 0);
         }},
        {"occlusion switched off by the pass",
         [](BindScene& s)
         {
             s.material.Occlusion.m_Value.OcclusionTexture.m_Value.MaterialTexture_SetTexture(&s.ready);
             s.pass.m_Options = O::OPTION_NO_OCCLUSION;
         },
         [](BindScene& s)
         {
             EXPECT_EQ(s.shader.m_Textures.at(T::LIGHT_OCCLUSION), nullptr);
             ExpectV4(s.shader.At(S::UNIFORM_SAMPLER_LIGHT_OCCLUSION_AMOUNT), 0, 0, 0, 0);
         }},
        {"emissive amount 0 with a texture",
         [](BindScene& s)
         {
             s.material.Emissive.m_Value.EmissiveTexture.m_Value.MaterialTexture_SetTexture(&s.ready);
             s.material.Emissive.m_Value.EmissiveAmount.m_Value = 0.0f;
         },
         [](BindScene& s)
         {
             EXPECT_EQ(s.shader.m_Textures.at(T::SELF_ILLUMINATION), nullptr);
             EXPECT_EQ(s.shader.m_Samplers[S::UNIFORM_SAMPLER_SELF_ILLUMINATION], std::make_pair(0, 1));
             ExpectV4(s.shader.At(S::UNIFORM_SAMPLER_SELF_ILLUMINATION_ON_OFF), 0, 0, 0, 0);
         }},
        {"emissive textured and untextured",
         [](BindScene& s)
         {
             s.material.Emissive.m_Value.EmissiveTexture.m_Value.MaterialTexture_SetTexture(&s.ready);
             s.material.Emissive.m_Value.EmissiveColor.m_Value = {1.0f, 0.5f, 0.25f, 0.5f};
         },
         [](BindScene& s)
         {
             EXPECT_EQ(s.shader.m_Textures.at(T::SELF_ILLUMINATION), &s.ready);
             ExpectV4(s.shader.At(S::UNIFORM_SAMPLER_SELF_ILLUMINATION_ON_OFF), 1, 0.5f, 0.25f, -0.5f);
             s.material.Emissive.m_Value.EmissiveTexture.m_Value.MaterialTexture_SetTexture(nullptr);
             DRE_Mesh(u"m").Mesh_BindEmissive(s.pass, s.item, &s.mapper, s.shader);
             EXPECT_EQ(s.shader.m_Samplers[S::UNIFORM_SAMPLER_SELF_ILLUMINATION], std::make_pair(1, 1));
             ExpectV4(s.shader.At(S::UNIFORM_SAMPLER_SELF_ILLUMINATION_ON_OFF), 1, 0.5f, 0.25f, 0.5f);
         }},
        {"specular level 0 leaves the colour of the fragment before",
         [](BindScene& s)
         {
             const V4 before{7, 7, 7, 7};
             s.shader.Shader_SetUniform(S::UNIFORM_SPECULAR_COLOR, &before, 1);
             s.material.Specular.m_Value.SpecularLevel.m_Value = 0.0f;
         },
         [](BindScene& s)
         {
             ExpectV4(s.shader.At(S::UNIFORM_SPECULAR_COLOR), 7, 7, 7, 7);
             ExpectV4(s.shader.At(S::UNIFORM_SPECULAR_LEVEL_GLOSSINESS_TEXTURE_ON_OFF), 0, 0, 0, 0);
         }},
        {"specular textured",
         [](BindScene& s)
         {
             s.material.Specular.m_Value.SpecularTexture.m_Value.MaterialTexture_SetTexture(&s.ready);
             s.material.Specular.m_Value.SpecularLevel.m_Value = 0.5f;
             s.material.Specular.m_Value.SpecularGlossiness.m_Value = 0.75f;
         },
         [](BindScene& s)
         {
             EXPECT_EQ(s.shader.m_Textures.at(T::SPECULAR_MAP), &s.ready);
             ExpectV4(s.shader.At(S::UNIFORM_SPECULAR_LEVEL_GLOSSINESS_TEXTURE_ON_OFF), 0.5f, 0.75f, 1, 0);
             ExpectV4(s.shader.At(S::UNIFORM_SPECULAR_COLOR), 1, 1, 1, 1);
         }},
        {"reflection without an environment map", [](BindScene&) {},
         [](BindScene& s)
         {
             EXPECT_EQ(s.shader.m_Textures.at(T::ENVIRONMENT_MAP), nullptr);
             ExpectV4(s.shader.At(S::UNIFORM_REFLECTIVE_ON_MASK_GLASS), 0, 0, 0, 0);
         }},
        {"reflection as glass with a mask",
         [](BindScene& s)
         {
             s.pass.m_EnvironmentMap = &s.environment;
             s.material.Reflective.m_Value.ReflectiveTexture.m_Value.MaterialTexture_SetTexture(&s.ready);
             s.material.Reflective.m_Value.ReflectiveFlags.m_Value = 1;
             s.material.Reflective.m_Value.ReflectiveAmount.m_Value = 0.5f;
         },
         [](BindScene& s)
         {
             EXPECT_EQ(s.shader.m_Textures.at(T::ENVIRONMENT_MAP), &s.environment);
             EXPECT_EQ(s.shader.m_Textures.at(T::ENVIRONMENT_MASK), &s.ready);
             EXPECT_EQ(s.shader.m_Samplers[S::UNIFORM_SAMPLER_ENVIRONMENT_MAP], std::make_pair(1, 1));
             ExpectV4(s.shader.At(S::UNIFORM_REFLECTIVE_ON_MASK_GLASS), 1, 1, 1, 0);
             ExpectV4(s.shader.At(S::UNIFORM_REFLECTIVE_MUL_ADD_LERP), 1, 0, 1, 0);
             ExpectV4(s.shader.At(S::UNIFORM_REFLECTIVE_COLOR), 1, 1, 1, 0.5f);
         }},
        {"Blinn-Phong: the physically based bindings set nothing",
         [](BindScene& s) { s.pass.m_IrradianceMap = &s.environment; },
         [](BindScene& s)
         {
             EXPECT_FALSE(s.shader.m_Uniforms.count(S::UNIFORM_SAMPLER_ROUGHNESS_AMOUNT));
             EXPECT_FALSE(s.shader.m_Uniforms.count(S::UNIFORM_PBR_FACTORS));
             EXPECT_FALSE(s.shader.m_Textures.count(T::IRRADIANCE_IBL_MAP));
         }},
        {"PBR with roughness and metalness maps switched off",
         [](BindScene& s)
         {
             s.material.Base.m_Value.BaseShaderType.m_Value.m_Value = DRE_MaterialBase::SHADER_TYPE::PBR;
             s.material.Roughness.m_Value.RoughnessTexture.m_Value.MaterialTexture_SetTexture(&s.ready);
             s.material.Metalness.m_Value.MetalnessTexture.m_Value.MaterialTexture_SetTexture(&s.ready);
             s.material.Metalness.m_Value.MetalnessAmount.m_Value = 0.5f;
             s.pass.m_Options =
                 O::OPTION_NO_ROUGHNESS_MAP | O::OPTION_NO_METALNESS_MAP | O::OPTION_NO_IRRADIANCE;
             s.pass.m_IrradianceMap = &s.environment;
             s.pass.m_SpecularMap = &s.environment;
             s.pass.m_BrdfLookup = &s.brdf;
         },
         [](BindScene& s)
         {
             EXPECT_EQ(s.shader.m_Textures.at(T::ROUGHNESS_MAP), nullptr);
             ExpectV4(s.shader.At(S::UNIFORM_SAMPLER_ROUGHNESS_AMOUNT), 0.33f, 0, 0, 0);
             ExpectV4(s.shader.At(S::UNIFORM_SAMPLER_METALNESS_AMOUNT), 0, 0, 0, 0);
             ExpectV4(s.shader.At(S::UNIFORM_SAMPLER_IBL_ON_OFF_GAMMA_EXPOSURE), 0, 1, 2.2f, 0);
             ExpectV4(s.shader.At(S::UNIFORM_PBR_FACTORS), 1, 3, 1, 0);
             EXPECT_EQ(s.shader.m_Textures.at(T::IRRADIANCE_IBL_MAP), nullptr);
             EXPECT_EQ(s.shader.m_Textures.at(T::SPECULAR_IBL_MAP), &s.environment);
             EXPECT_EQ(s.shader.m_Textures.at(T::BRDF_LUT), &s.brdf);
             EXPECT_EQ(s.shader.m_Samplers[S::UNIFORM_SAMPLER_SPECULAR_IBL_MAP], std::make_pair(1, 2));
         }},
        {"PBR asked for by the pass, roughness and metalness mapped",
         [](BindScene& s)
         {
             s.pass.m_Options = O::OPTION_PBR;
             s.material.Roughness.m_Value.RoughnessTexture.m_Value.MaterialTexture_SetTexture(&s.ready);
             s.material.Roughness.m_Value.RoughnessAmount.m_Value = 0.5f;
             s.material.Metalness.m_Value.MetalnessTexture.m_Value.MaterialTexture_SetTexture(&s.ready);
         },
         [](BindScene& s)
         {
             EXPECT_EQ(s.shader.m_Textures.at(T::ROUGHNESS_MAP), &s.ready);
             ExpectV4(s.shader.At(S::UNIFORM_SAMPLER_ROUGHNESS_AMOUNT), 0.5f, 1, 0, 0);
             ExpectV4(s.shader.At(S::UNIFORM_SAMPLER_METALNESS_AMOUNT), 1, 1, 0, 0);
             EXPECT_EQ(s.shader.m_Textures.at(T::SPECULAR_IBL_MAP), nullptr);
             EXPECT_EQ(s.shader.m_Samplers[S::UNIFORM_SAMPLER_BRDF_LUT], std::make_pair(0, 1));
         }},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        BindScene scene;
        c.setup(scene);
        scene.Bind();
        c.check(scene);
    }
}

// Feature bit 4 of the pass switches the normal map off; bit 4 of the draw parameters only makes the
// item unlit.
TEST(MeshBinders, NormalMapAndUnlit)
{
    const struct
    {
        uint32_t options, parameters, materialFlags;
        bool normal, unlit;
    } cases[] = {
        {0, 0, 0, true, false},
        {O::OPTION_NO_NORMAL_MAP, 0, 0, false, false},
        {0, REN_Visual::RenderParameters::FLAG_SELF_ILLUMINATED, 0, true, true},
        {0, 0, 1u << DRE_MaterialBase::MATERIAL_FLAG::SelfIlluminated, true, true},
        {O::OPTION_NO_EMISSIVE, REN_Visual::RenderParameters::FLAG_SELF_ILLUMINATED, 0, true, false},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.options << " " << c.parameters << " " << c.materialFlags);
        BindScene s;
        s.material.Normal.m_Value.NormalTexture.m_Value.MaterialTexture_SetTexture(&s.ready);
        s.material.Normal.m_Value.m_FlipSwap[3] = 1.0f;
        s.pass.m_Options = c.options;
        s.parameters.m_RenderFlags |= c.parameters;
        s.material.Base.m_Value.BaseFlags.m_Value |= c.materialFlags;
        s.Bind();
        EXPECT_EQ(s.shader.m_Textures.at(T::NORMAL_MAP), c.normal ? &s.ready : nullptr);
        ExpectV4(s.shader.At(S::UNIFORM_SAMPLER_NORMAL_MAP_AMOUNT), c.normal ? 1.0f : 0.0f, 0, 0, 0);
        if (c.normal) ExpectV4(s.shader.At(S::UNIFORM_SAMPLER_NORMAL_MAP_FLIP_SWAP), 1, 1, 1, 1);
        EXPECT_EQ(DRE_Mesh::Mesh_IsClassicShading(s.pass, s.item), c.unlit ? 1 : 0);

        // The light upload: an unlit item gets full light and no ambient colour.
        DOB_Illumination set(1, 1, 4);
        DOB_LightAmbient* ambient = set.Illumination_CreateAmbientLight();
        ambient->m_Color = {0.25f, 0.5f, 0.75f};
        ASSERT_EQ(set.Illumination_EnableLight(ambient), 1);
        DOB_Illumination::Handle* handle = set.Illumination_CreateHandle();
        DRE_Mesh(u"m").Mesh_BindTransformation(s.pass, s.item, handle, s.shader);
        if (c.unlit)
            ExpectV4(s.shader.At(S::UNIFORM_ILLUMINATION_VS), 1, 1, 1, 1);
        else
            ExpectV4(s.shader.At(S::UNIFORM_ILLUMINATION_VS), 0.25f, 0.5f, 0.75f, 0);
        set.Illumination_ReleaseHandle(handle);
    }
}

// The lights' upload also switches the spherical lights and passes the parallel light's direction,
// the camera position and the model system.
TEST(MeshBinders, TransformationAndLights)
{
    BindScene s;
    DOB_Illumination set(1, 1, 4);
    DOB_LightParallel* sun = set.Illumination_CreateParallelLight();
    sun->m_WorldDirection = {0.0f, 0.6f, -0.8f};
    ASSERT_EQ(set.Illumination_EnableLight(sun), 1);
    DOB_Illumination::Handle* handle = set.Illumination_CreateHandle();
    MAT_CoordinateSystem camera = MAT_CoordinateSystem::GetStaticIdentity();
    camera.origin = {1, 2, 3};
    s.transformation.Transformation_SetCameraCoordinateSystem(camera);
    MAT_CoordinateSystem model = MAT_CoordinateSystem::GetStaticIdentity();
    model.origin = {4, 5, 6};
    s.transformation.Transformation_SetModelCoordinateSystem(model);
    s.pass.m_Options = O::OPTION_NO_SPHERICAL_LIGHTS;
    DRE_Mesh mesh(u"m");
    mesh.Mesh_BindTransformation(s.pass, s.item, handle, s.shader);
    EXPECT_EQ(set.m_KindsOn & DOB_Illumination::KB_SPHERICAL, 0u);
    ExpectV4(s.shader.At(S::UNIFORM_LIGHT_DIRECTION_PARALLEL_W), 0, 0.6f, -0.8f, 0);
    ExpectV4(s.shader.At(S::UNIFORM_POSITION_CAMERA_W), 1, 2, 3, 0);
    ExpectV4(s.shader.At(S::UNIFORM_TRANSFORMATION_MW, 0), 1, 0, 0, 4);
    ExpectV4(s.shader.At(S::UNIFORM_TRANSFORMATION_MW, 2), 0, 0, 1, 6);
    s.pass.m_Options = 0;
    mesh.Mesh_BindTransformation(s.pass, s.item, handle, s.shader);
    EXPECT_NE(set.m_KindsOn & DOB_Illumination::KB_SPHERICAL, 0u);
    set.Illumination_ReleaseHandle(handle);
}

// (vertex kind, pass kind, shader type, pass feature bit 12, unlit) -> the shader pair.
TEST(MeshBinders, ShaderChoice)
{
    DRE_ResourceManager manager;
    MSH_Mesh file(u"body");
    mesh_parts::AddParts(file, mesh_parts::Part(u"skin", 3, 1));
    DRE_Mesh* mesh = manager.ResourceManager_GetMesh(u"body", 1);
    ASSERT_EQ(mesh->Mesh_Create(file, nullptr), 1);
    DRE_Fragment* fragment = mesh->Mesh_GetFragment(0);
    fragment->m_BoneNames = {u"hip"};

    const char* names[2][2] = {{"mesh_rigid|mesh", "mesh_rigid_shadow|mesh_shadow"},
                               {"mesh_animated|mesh", "mesh_animated_shadow|mesh_shadow"}};
    const char* pbrNames[2] = {"mesh_rigid|mesh_pbr", "mesh_animated|mesh_pbr"};
    std::vector<std::unique_ptr<BindShader>> shaders;
    auto make = [&](const char* name)
    {
        shaders.push_back(std::make_unique<BindShader>(MOS_StringT<24, 1>(name)));
        return shaders.back().get();
    };
    for (int v = 0; v < 2; ++v)
    {
        for (int p = 0; p < 2; ++p) DRE_Mesh::GetStaticShaderTable()[v][p] = make(names[v][p]);
        DRE_Mesh::GetStaticPBRShaderTable()[v] = make(pbrNames[v]);
    }

    KIN_Tree_DataStatic skeleton;
    skeleton.m_Bones.emplace_back();
    skeleton.m_Bones.back().m_Name = u"hip";
    KIN_Tree pose;
    pose.Tree_SetSkeleton(&skeleton);

    const struct
    {
        bool animated;
        int32_t pass, shaderType;
        bool bit12, unlit;
        const char* expected;
    } cases[] = {
        {false, 0, 0, false, false, "mesh_rigid|mesh"},
        {true, 0, 0, false, false, "mesh_animated|mesh"},
        {false, 1, 0, false, false, "mesh_rigid_shadow|mesh_shadow"},
        {true, 1, 1, true, false, "mesh_animated_shadow|mesh_shadow"},
        {false, 0, 1, false, false, "mesh_rigid|mesh_pbr"},
        {true, 0, 1, false, true, "mesh_animated|mesh_pbr"},
        {false, 0, 0, true, false, "mesh_rigid|mesh_pbr"},
        {false, 0, 0, true, true, "mesh_rigid|mesh"},
        {true, 0, 2, true, false, "mesh_animated|mesh_pbr"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.expected);
        BindScene s;
        s.pass.m_Kind = c.pass;
        s.pass.m_Options = c.bit12 ? uint32_t{O::OPTION_PBR} : 0u;
        s.material.Base.m_Value.BaseShaderType.m_Value.m_Value = c.shaderType;
        if (c.unlit) s.parameters.m_RenderFlags |= REN_Visual::RenderParameters::FLAG_SELF_ILLUMINATED;
        if (c.animated) s.parameters.m_Pose = &pose;
        s.parameters.m_Placement.origin = {0, 0, 9};
        s.item.m_Fragment = fragment;
        auto* chosen = static_cast<BindShader*>(mesh->Mesh_GetShader(s.pass, s.item));
        ASSERT_NE(chosen, nullptr);
        EXPECT_EQ(std::string(c.expected).size(),
                  size_t(chosen->Resource_GetName().StringMemory_GetLength()));
        EXPECT_TRUE(
            MOS_StringTemp(chosen->Resource_GetName()).StringTemp_IsEqual(MOS_StringT<24, 1>(c.expected)));
        EXPECT_EQ(s.transformation.Transformation_GetModelCoordinateSystem().origin.z, 9.0f);
        EXPECT_EQ(chosen->m_Uniforms.count(S::UNIFORM_TRANSFORMATION_MC), c.pass == 0 ? 1u : 0u);
        EXPECT_EQ(chosen->m_Uniforms[S::UNIFORM_TRANSFORMATION_SK].size(), c.animated ? 3u : 0u);
        chosen->m_Uniforms.clear();
    }

    // A skeleton without the fragment's bone, and an empty table entry, choose nothing.
    BindScene s;
    s.item.m_Fragment = fragment;
    KIN_Tree_DataStatic other;
    KIN_Tree otherPose;
    otherPose.Tree_SetSkeleton(&other);
    s.parameters.m_Pose = &otherPose;
    EXPECT_EQ(mesh->Mesh_GetShader(s.pass, s.item), nullptr);
    s.parameters.m_Pose = nullptr;
    DRE_Mesh::GetStaticShaderTable()[0][0] = nullptr;
    EXPECT_EQ(mesh->Mesh_GetShader(s.pass, s.item), nullptr);
    for (auto& row : DRE_Mesh::GetStaticShaderTable())
        for (auto& entry : row) entry = nullptr;
    for (int v = 0; v < 2; ++v) DRE_Mesh::GetStaticPBRShaderTable()[v] = nullptr;
}
