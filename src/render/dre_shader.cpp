/*
 * Packs lights, matrices and bone poses into four-float registers and sends them to a shader
 * program by uniform number. The upload methods compute the values and pass them to
 * Shader_SetUniform and Shader_SetUniformInteger, which here do nothing and answer 0, as does
 * Shader_HasUniform. Pixel lights go through one of two register layouts, chosen by whether the
 * program has a light count uniform. The layouts and the bone palette are static scratch memory
 * shared by all shaders, so a call fills and sends them in one go. The first shader alive also
 * fills the table of uniform names.
 */
#include "render/dre_shader.h"

#include "base/mos_static.h"
#include "render/material/dob_transformation.h"
#include "render/mesh/kin_tree.h"

#include <algorithm>
#include <cmath>
#include <string>

RTTI_DEFINE_CLASS(DRE_Shader, "DRE_Shader", DRE_Resource)

namespace
{
// The position of a text is its uniform number, so the order must follow the uniform enum.
// UNIFORM_COUNT fixes the size: a text left out would shift the later ones and leave a null
// pointer at the end, which the constructor would pass on as a name.
const char* const kShaderUniformTexts[DRE_Shader::UNIFORM_COUNT] = {"TransformationMC",
                                                                    "TransformationMW",
                                                                    "TransformationVW",
                                                                    "TransformationSK",
                                                                    "TransformationCV",
                                                                    "TransformationMV",
                                                                    "TransformationCW",
                                                                    "TransformationWC",
                                                                    "TransformationML",
                                                                    "PositionCameraW",
                                                                    "IlluminationVS",
                                                                    "IlluminationPS",
                                                                    "LightDirectionParallelW",
                                                                    "AmbientColor",
                                                                    "SpecularColor",
                                                                    "SpecularLevelGlossinessTextureOnOff",
                                                                    "ReflectiveOnMaskGlass",
                                                                    "ReflectiveMulAddLerp",
                                                                    "ReflectiveColor",
                                                                    "SamplerDiffuse",
                                                                    "SamplerLightOcclusion",
                                                                    "SamplerLightOcclusionAmount",
                                                                    "SamplerSelfIllumination",
                                                                    "SamplerSelfIlluminationOnOff",
                                                                    "SamplerEnvironmentMask",
                                                                    "SamplerEnvironmentMap",
                                                                    "SamplerNormalMap",
                                                                    "SamplerNormalMapAmount",
                                                                    "SamplerNormalMapRotation",
                                                                    "SamplerNormalMapFlipSwap",
                                                                    "SamplerSpecularMap",
                                                                    "SamplerRoughnessMap",
                                                                    "SamplerRoughnessAmount",
                                                                    "SamplerMetalnessMap",
                                                                    "SamplerMetalnessAmount",
                                                                    "SamplerIrradianceIBLMap",
                                                                    "SamplerSpecularIBLMap",
                                                                    "SamplerIBLOnOffGammaExposure",
                                                                    "PBRFactors",
                                                                    "SamplerDebugGeneric",
                                                                    "SamplerBrdfLUT",
                                                                    "SamplerShadow",
                                                                    "SamplerDiffuseTextureScale",
                                                                    "SamplerDiffuseAlphaThresholdAlphaOffset",
                                                                    "SamplerDiffuseMaterialColor",
                                                                    "SamplerDiffuseTextureMode",
                                                                    "SamplerSkyBox",
                                                                    "PositionOffset",
                                                                    "PositionScale",
                                                                    "TextureFlip",
                                                                    "ETC1AlphaAtlas",
                                                                    "ContrastReferenceAndFactor",
                                                                    "VingetteScaleFallOffContrast",
                                                                    "NumOfPSLights",
                                                                    "TangentSpaceFlips",
                                                                    "UseShadowMap",
                                                                    "ParticleArray",
                                                                    "SamplerDiffuseTextureTranslation",
                                                                    "SamplerDiffuseTextureRotation",
                                                                    "SamplerOcclusionTextureTranslation",
                                                                    "SamplerOcclusionTextureRotation",
                                                                    "SamplerEmissiveTextureTranslation",
                                                                    "SamplerEmissiveTextureRotation",
                                                                    "SamplerReflectionTextureTranslation",
                                                                    "SamplerReflectionTextureRotation",
                                                                    "SamplerNormalTextureTranslation",
                                                                    "SamplerNormalTextureRotation",
                                                                    "SamplerSpecularTextureTranslation",
                                                                    "SamplerSpecularTextureRotation",
                                                                    "SamplerRoughnessTextureTranslation",
                                                                    "SamplerRoughnessTextureRotation",
                                                                    "SamplerMetalnessTextureTranslation",
                                                                    "SamplerMetalnessTextureRotation"};

// The bone palette of the last upload: three registers per bone.
DRE_Shader::Register g_ShaderBoneRegisters[3 * DRE_Shader::kMaxBones];

void ShaderLogError(const char* method, const std::string& text)
{
    DRE_Shader::GetStaticClass()->Class_Error(method, text.c_str());
}

DRE_Shader::Register ShaderColourRegister(const MAT_Vector3& c)
{
    return {c.x, c.y, c.z, 0.0f};
}
} // namespace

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

// Unlike the texture table above, this one gets no pairs here; the constructor of the first shader
// adds them. A lookup before that finds no uniform.
DRE_Shader::UniformTable* DRE_Shader::GetUniformNames()
{
    static MOS_Static::Node<UniformTable, 1> node;
    return CON_EnumByString_GetStatic(node, "DRE_Shader::SHADER_UNIFORM_NAME", {});
}

// Layout with one array per property: colours from register 0, positions from register 4, then
// offsets, slopes and intensities in registers 8, 9 and 10 with one component per slot. Slot 2
// uses registers 2 and 6 and the z component of 8, 9 and 10. This packing has room for at most
// four slots. Direction and cone values have no place here and are ignored.
template <>
void DRE_Shader::IlluminationInPS_Normal::IlluminationInPS_SetLight(int32_t slot, const MAT_Vector4& colour,
                                                                    const MAT_Vector4& position, float offset,
                                                                    float slope, float intensity,
                                                                    const MAT_Vector3&, float, float)
{
    if (slot < 0 || slot >= kSlots) return;
    m_Registers[slot] = colour;
    m_Registers[4 + slot] = position;
    (&m_Registers[8].x)[slot] = offset;
    (&m_Registers[9].x)[slot] = slope;
    (&m_Registers[10].x)[slot] = intensity;
}

// This layout sends no light count, so the slots from count on are set to zero; otherwise lights
// of an earlier draw would remain in the shared block. With count 1, slot 0 is kept and the rest
// are cleared. A negative count clears every slot.
template <>
void DRE_Shader::IlluminationInPS_Normal::IlluminationInPS_Upload(int32_t count, DRE_Shader* shader)
{
    const MAT_Vector4 zero = {0.0f, 0.0f, 0.0f, 0.0f};
    for (int32_t slot = std::max(count, 0); slot < kSlots; ++slot)
        IlluminationInPS_SetLight(slot, zero, zero, 0.0f, 0.0f, 0.0f, {0.0f, 0.0f, 0.0f}, 0.0f, 0.0f);
    shader->Shader_SetUniform(UNIFORM_ILLUMINATION_PS, m_Registers, kRegisters);
}

// Layout with four registers in a row per light: colour, position, then offset, slope, intensity
// and cone0, then the direction with cone1 in w. Slot 2 takes registers 8 to 11.
template <>
void DRE_Shader::IlluminationInPS_Loop::IlluminationInPS_SetLight(int32_t slot, const MAT_Vector4& colour,
                                                                  const MAT_Vector4& position, float offset,
                                                                  float slope, float intensity,
                                                                  const MAT_Vector3& direction, float cone0,
                                                                  float cone1)
{
    if (slot < 0 || slot >= kSlots) return;
    Register* r = m_Registers + 4 * slot;
    r[0] = colour;
    r[1] = position;
    r[2] = {offset, slope, intensity, cone0};
    r[3] = {direction.x, direction.y, direction.z, cone1};
}

// The count tells how many lights are valid, so old data behind them is not cleared, just left
// out. Three lights send 12 registers; zero lights send the count 0 and an upload of zero
// registers.
template <> void DRE_Shader::IlluminationInPS_Loop::IlluminationInPS_Upload(int32_t count, DRE_Shader* shader)
{
    count = std::clamp(count, 0, kSlots);
    shader->Shader_SetUniformInteger(UNIFORM_NUM_OF_PS_LIGHTS, count);
    shader->Shader_SetUniform(UNIFORM_ILLUMINATION_PS, m_Registers, 4 * count);
}

DRE_Shader::IlluminationInPS_Normal& DRE_Shader::GetStaticIlluminationNormal()
{
    static MOS_Static::Node<IlluminationInPS_Normal, 1> node;
    return *node.Node_GetInstance();
}

DRE_Shader::IlluminationInPS_Loop& DRE_Shader::GetStaticIlluminationLoop()
{
    static MOS_Static::Node<IlluminationInPS_Loop, 1> node;
    return *node.Node_GetInstance();
}

DRE_Shader::DRE_Shader(const MOS_StringT<24, 1>& name) : DRE_Resource(name)
{
    RTTI_Class* cls = GetStaticClass();
    cls->Class_IncreaseInstanceCount();
    // The count was raised just above, so 1 means no other shader is alive. If all shaders are
    // destroyed and a new one is made, the same texts are set again.
    if (cls->Class_GetInstanceCount(0) == 1)
    {
        UniformTable* table = GetUniformNames();
        for (int32_t i = 0; i < UNIFORM_COUNT; ++i)
            table->EnumByString_SetString(uint32_t(i), MOS_StringT<24, 1>(kShaderUniformTexts[i]));
    }
}

DRE_Shader::~DRE_Shader()
{
    GetStaticClass()->Class_DecreaseInstanceCount();
}

// No uniform is present in this class, so with this answer UploadIllumination returns without
// touching a light.
int32_t DRE_Shader::Shader_HasUniform(int32_t)
{
    return 0;
}

int32_t DRE_Shader::Shader_SetUniform(int32_t, const Register*, int32_t)
{
    return 0;
}

int32_t DRE_Shader::Shader_SetUniformInteger(int32_t, int32_t)
{
    return 0;
}

void DRE_Shader::Shader_SetSamplerState(int32_t, int32_t, int32_t) {}

void DRE_Shader::Shader_SetTexture(int32_t, DRE_Texture*) {}

void DRE_Shader::Shader_ClearTexture(int32_t) {}

// Transposes while moving row 0 to the last column: register r holds component r of rows 1, 2, 3
// and then 0. If row 0 is the translation (5, 6, 7, 1), the w components of the four registers
// become 5, 6, 7 and 1, so a dot product of register r with a point (x, y, z, 1) gives component r
// of the result.
void DRE_Shader::MatrixToRegisters(const MAT_Matrix4& m, Register out[4])
{
    const float* t = &m.row[0].x;
    const float* x = &m.row[1].x;
    const float* y = &m.row[2].x;
    const float* z = &m.row[3].x;
    for (int r = 0; r < 4; ++r) out[r] = {x[r], y[r], z[r], t[r]};
}

// The same arrangement with three registers: an origin of (5, 6, 7) ends up in the w components.
// The fourth row would be (0, 0, 0, 1) for any such system and is not stored.
void DRE_Shader::CoordinateSystemToRegisters(const MAT_CoordinateSystem& s, Register out[3])
{
    const MAT_Vector3 &x = s.axes.row[0], &y = s.axes.row[1], &z = s.axes.row[2], &o = s.origin;
    out[0] = {x.x, y.x, z.x, o.x};
    out[1] = {x.y, y.y, z.y, o.y};
    out[2] = {x.z, y.z, z.z, o.z};
}

int32_t DRE_Shader::Shader_SetUniformMatrix(int32_t uniform, const MAT_Matrix4& matrix)
{
    // The registers live on the stack, so the pointer handed to Shader_SetUniform is valid only
    // during the call.
    Register rows[4];
    MatrixToRegisters(matrix, rows);
    return Shader_SetUniform(uniform, rows, 4);
}

int32_t DRE_Shader::Shader_SetUniformCoordinateSystem(int32_t uniform, const MAT_CoordinateSystem& system)
{
    Register rows[3];
    CoordinateSystemToRegisters(system, rows);
    return Shader_SetUniform(uniform, rows, 3);
}

void DRE_Shader::Shader_SetAlphaThreshold(int32_t threshold, int32_t offset, int32_t flag)
{
    // The x component lies between 1/255 and 1: a difference below 1 is raised to 1 and one above
    // 255 is cut. Threshold 200 with offset 50 gives 150/255, about 0.588, and y about 0.196;
    // threshold 50 with offset 50 gives 1/255 instead of 0. The offset itself is not limited.
    const int32_t difference = threshold - offset;
    const Register r = {difference >= 1 ? float(std::min(difference, 255)) / 255.0f : 1.0f / 255.0f,
                        float(offset) / 255.0f, flag ? 1.0f : 0.0f, 0.0f};
    Shader_SetUniform(UNIFORM_SAMPLER_DIFFUSE_ALPHA_THRESHOLD_ALPHA_OFFSET, &r, 1);
}

void DRE_Shader::UploadIllumination(DOB_Transformation& transformation, DOB_Illumination::Handle* handle,
                                    int32_t unlit, float factor)
{
    // Without a handle, or with one that has no light set, the vertex part is treated as unlit and
    // the pixel part gets no lights.
    DOB_Illumination* set = handle ? handle->Handle_GetIllumination() : nullptr;
    // Needs a non-null set, which the lit branch below has checked. Only the first active light of
    // a kind is used.
    auto first = [set](int kind) -> DOB_Light*
    {
        if (!set->Illumination_IsKindActive(kind)) return nullptr;
        auto* node = set->Illumination_GetList(kind, DOB_Illumination::LIST_ACTIVE).ListDLL_GetFirst();
        return node ? node->Node_GetItem() : nullptr;
    };
    if (Shader_HasUniform(UNIFORM_ILLUMINATION_VS))
    {
        // Starts at zero, so a missing ambient or parallel light counts as black.
        Register vs[4] = {};
        // White ambient and a zero parallel light stand for an unlit surface. The w component is 1
        // here, while the lit branch leaves it 0.
        if (unlit || !set)
            vs[0] = {1.0f, 1.0f, 1.0f, 1.0f};
        else
        {
            if (auto* ambient = static_cast<DOB_LightAmbient*>(first(DOB_Light::KIND_AMBIENT)))
                vs[0] = ShaderColourRegister(ambient->m_Color);
            if (auto* parallel = static_cast<DOB_LightParallel*>(first(DOB_Light::KIND_PARALLEL)))
            {
                vs[1] = ShaderColourRegister(parallel->m_Color[0]);
                vs[2] = ShaderColourRegister(parallel->m_Color[1]);
                const MAT_Matrix3& toModel =
                    transformation.Transformation_GetWorldToModelCoordinateSystem().axes;
                MAT_Vector3 d = toModel.Matrix3_Transform(parallel->m_WorldDirection);
                // A scaled model changes the length, so the direction is made a unit vector again:
                // with a model scaled by 2, (0, 0, 1) becomes (0, 0, 0.5) and then (0, 0, 1). A
                // length below about 0.00000095 is left alone, which avoids dividing by zero.
                const float length = std::sqrt(d.Vector3_GetLengthSquared());
                if (length >= 0x1p-20f) d = {d.x / length, d.y / length, d.z / length};
                vs[3] = {d.x, d.y, d.z, 0.0f};
            }
        }
        Shader_SetUniform(UNIFORM_ILLUMINATION_VS, vs, 4);
    }
    if (!Shader_HasUniform(UNIFORM_ILLUMINATION_PS)) return;
    // A program with a light count gets the loop layout; one without it gets the fixed layout with
    // cleared slots.
    IlluminationInPS& layout = Shader_HasUniform(UNIFORM_NUM_OF_PS_LIGHTS)
                                   ? static_cast<IlluminationInPS&>(GetStaticIlluminationLoop())
                                   : static_cast<IlluminationInPS&>(GetStaticIlluminationNormal());
    int32_t count = 0;
    // A non-null set implies a non-null handle, which the reads of m_Selection below depend on.
    // When spherical lights are inactive the selection is ignored and count stays 0.
    if (!unlit && set && set->Illumination_IsKindActive(DOB_Light::KIND_SPHERICAL))
    {
        // A longer selection than the layout holds is cut to its slots.
        count = std::min(handle->m_Selection.Array_GetCount(), layout.IlluminationInPS_GetCapacity());
        for (int32_t i = 0; i < count; ++i)
        {
            const DOB_LightSpherical* light = handle->m_Selection[i];
            const MAT_Vector3& c = light->m_Color;
            const MAT_Vector3& p = light->m_System.origin;
            // The factor scales the intensity alone; the value in the colour's w stays unscaled.
            // With factor 0.5 and m_Bl 2 the intensity is 1 and w is 2. The direction is the first
            // axis of the light's system, and the cone limits are passed as cosines.
            layout.IlluminationInPS_SetLight(i, {c.x, c.y, c.z, light->m_Bl}, {p.x, p.y, p.z, 1.0f},
                                             light->m_Offset, light->m_Slope, factor * light->m_Bl,
                                             light->m_System.axes.row[0], light->m_InnerAngle.cosine,
                                             light->m_OuterAngle.cosine);
        }
    }
    // Runs with count 0 too, so an unlit draw replaces the lights of the draw before it.
    layout.IlluminationInPS_Upload(count, this);
}

// Builds the bone palette: entry i holds the skinning transform of the skeleton node bones[i], in
// three registers. With bones {7, 2}, registers 0 to 2 come from node 7 and registers 3 to 5 from
// node 2. Problems are logged and the upload goes on with what can be used.
void DRE_Shader::UploadTransformation(KIN_Tree* skeleton, const KIN_Tree_Skeleton_Modification* modification,
                                      int32_t count, const int32_t* bones)
{
    const char* method = "DRE_Shader::UploadTransformation";
    int32_t n = std::max(count, 0);
    // The palette has room for kMaxBones entries, so a larger count is cut to keep the writes
    // inside it. The message spells out the limit as text and has to change along with the
    // constant.
    if (n > kMaxBones)
    {
        ShaderLogError(method, "number of bones too high (only 64 is allowed):" + std::to_string(n));
        n = kMaxBones;
    }
    // Without a skeleton the node count is 0, so every index fails the range test below and each
    // bone gets the identity.
    const int32_t nodes = skeleton ? skeleton->Tree_GetNodeCount() : 0;
    bool outOfRange = false;
    int32_t badIndex = 0;
    for (int32_t i = 0; i < n; ++i)
    {
        // A missing bone list reads as index -1, which ends in the identity as well.
        const int32_t index = bones ? bones[i] : -1;
        const MAT_CoordinateSystem* system = &MAT_CoordinateSystem::GetStaticIdentity();
        // Bone indices come from downloaded files: one outside the skeleton draws that bone unmoved.
        if (index < 0 || index >= nodes)
        {
            if (!outOfRange) badIndex = index;
            outOfRange = true;
        }
        else
        {
            KIN_Node& node = skeleton->Tree_GetNode(index);
            if (modification)
            {
                node.Node_SetSkeletonModification(modification);
                system = &node.m_ScaledSkinning;
            }
            else
                system = &node.m_Skinning;
        }
        CoordinateSystemToRegisters(*system, g_ShaderBoneRegisters + 3 * i);
    }
    // Logged once per call with the first bad index, however many bones were out of range.
    if (outOfRange) ShaderLogError(method, "bone index out of range: " + std::to_string(badIndex));
    // Sends the n filled entries; what earlier calls left behind them in the palette stays out.
    Shader_SetUniform(UNIFORM_TRANSFORMATION_SK, g_ShaderBoneRegisters, 3 * n);
}
