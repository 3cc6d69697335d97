// A shader resource: a named pair of vertex and pixel programs addressed through a fixed table of
// uniform names, with the texture registers its programs bind, and the uploads computed here
// (alpha threshold, lights, bones). Main thread only (the one that renders).
#pragma once

#include "base/mat_coordinate_system.h"
#include "render/dre_resource.h"
#include "render/material/dob_illumination.h"
#include "runtime/con_enum_by_string.h"

#include <cstdint>

class DOB_Transformation;
class DRE_Texture;
class DRE_Vertex;
class KIN_Tree;
class KIN_Tree_Skeleton_Modification;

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

    // The uniforms every program is addressed by; the texts are the programs' names.
    enum SHADER_UNIFORM_NAME : int32_t
    {
        UNIFORM_TRANSFORMATION_MC,
        UNIFORM_TRANSFORMATION_MW,
        UNIFORM_TRANSFORMATION_VW,
        UNIFORM_TRANSFORMATION_SK,
        UNIFORM_TRANSFORMATION_CV,
        UNIFORM_TRANSFORMATION_MV,
        UNIFORM_TRANSFORMATION_CW,
        UNIFORM_TRANSFORMATION_WC,
        UNIFORM_TRANSFORMATION_ML,
        UNIFORM_POSITION_CAMERA_W,
        UNIFORM_ILLUMINATION_VS,
        UNIFORM_ILLUMINATION_PS,
        UNIFORM_LIGHT_DIRECTION_PARALLEL_W,
        UNIFORM_AMBIENT_COLOR,
        UNIFORM_SPECULAR_COLOR,
        UNIFORM_SPECULAR_LEVEL_GLOSSINESS_TEXTURE_ON_OFF,
        UNIFORM_REFLECTIVE_ON_MASK_GLASS,
        UNIFORM_REFLECTIVE_MUL_ADD_LERP,
        UNIFORM_REFLECTIVE_COLOR,
        UNIFORM_SAMPLER_DIFFUSE,
        UNIFORM_SAMPLER_LIGHT_OCCLUSION,
        UNIFORM_SAMPLER_LIGHT_OCCLUSION_AMOUNT,
        UNIFORM_SAMPLER_SELF_ILLUMINATION,
        UNIFORM_SAMPLER_SELF_ILLUMINATION_ON_OFF,
        UNIFORM_SAMPLER_ENVIRONMENT_MASK,
        UNIFORM_SAMPLER_ENVIRONMENT_MAP,
        UNIFORM_SAMPLER_NORMAL_MAP,
        UNIFORM_SAMPLER_NORMAL_MAP_AMOUNT,
        UNIFORM_SAMPLER_NORMAL_MAP_ROTATION,
        UNIFORM_SAMPLER_NORMAL_MAP_FLIP_SWAP,
        UNIFORM_SAMPLER_SPECULAR_MAP,
        UNIFORM_SAMPLER_ROUGHNESS_MAP,
        UNIFORM_SAMPLER_ROUGHNESS_AMOUNT,
        UNIFORM_SAMPLER_METALNESS_MAP,
        UNIFORM_SAMPLER_METALNESS_AMOUNT,
        UNIFORM_SAMPLER_IRRADIANCE_IBL_MAP,
        UNIFORM_SAMPLER_SPECULAR_IBL_MAP,
        UNIFORM_SAMPLER_IBL_ON_OFF_GAMMA_EXPOSURE,
        UNIFORM_PBR_FACTORS,
        UNIFORM_SAMPLER_DEBUG_GENERIC,
        UNIFORM_SAMPLER_BRDF_LUT,
        UNIFORM_SAMPLER_SHADOW,
        UNIFORM_SAMPLER_DIFFUSE_TEXTURE_SCALE,
        UNIFORM_SAMPLER_DIFFUSE_ALPHA_THRESHOLD_ALPHA_OFFSET,
        UNIFORM_SAMPLER_DIFFUSE_MATERIAL_COLOR,
        UNIFORM_SAMPLER_DIFFUSE_TEXTURE_MODE,
        UNIFORM_SAMPLER_SKY_BOX,
        UNIFORM_POSITION_OFFSET,
        UNIFORM_POSITION_SCALE,
        UNIFORM_TEXTURE_FLIP,
        UNIFORM_ETC1_ALPHA_ATLAS,
        UNIFORM_CONTRAST_REFERENCE_AND_FACTOR,
        UNIFORM_VINGETTE_SCALE_FALL_OFF_CONTRAST,
        UNIFORM_NUM_OF_PS_LIGHTS,
        UNIFORM_TANGENT_SPACE_FLIPS,
        UNIFORM_USE_SHADOW_MAP,
        UNIFORM_PARTICLE_ARRAY,
        UNIFORM_SAMPLER_DIFFUSE_TEXTURE_TRANSLATION,
        UNIFORM_SAMPLER_DIFFUSE_TEXTURE_ROTATION,
        UNIFORM_SAMPLER_OCCLUSION_TEXTURE_TRANSLATION,
        UNIFORM_SAMPLER_OCCLUSION_TEXTURE_ROTATION,
        UNIFORM_SAMPLER_EMISSIVE_TEXTURE_TRANSLATION,
        UNIFORM_SAMPLER_EMISSIVE_TEXTURE_ROTATION,
        UNIFORM_SAMPLER_REFLECTION_TEXTURE_TRANSLATION,
        UNIFORM_SAMPLER_REFLECTION_TEXTURE_ROTATION,
        UNIFORM_SAMPLER_NORMAL_TEXTURE_TRANSLATION,
        UNIFORM_SAMPLER_NORMAL_TEXTURE_ROTATION,
        UNIFORM_SAMPLER_SPECULAR_TEXTURE_TRANSLATION,
        UNIFORM_SAMPLER_SPECULAR_TEXTURE_ROTATION,
        UNIFORM_SAMPLER_ROUGHNESS_TEXTURE_TRANSLATION,
        UNIFORM_SAMPLER_ROUGHNESS_TEXTURE_ROTATION,
        UNIFORM_SAMPLER_METALNESS_TEXTURE_TRANSLATION,
        UNIFORM_SAMPLER_METALNESS_TEXTURE_ROTATION,
        UNIFORM_COUNT
    };
    using UniformTable = CON_EnumByString<SHADER_UNIFORM_NAME, 73>;

    // One constant register: four floats.
    using Register = MAT_Vector4;

    // The layouts of the pixel light block.
    class IlluminationInPS
    {
    public:
        virtual ~IlluminationInPS() = default;
        // Uploads the first count slots (cut to the capacity) to the shader.
        virtual void IlluminationInPS_Upload(int32_t count, DRE_Shader* shader) = 0;
        // Slots at or beyond the capacity are ignored.
        virtual void IlluminationInPS_SetLight(int32_t slot, const MAT_Vector4& colour,
                                               const MAT_Vector4& position, float offset, float slope,
                                               float intensity, const MAT_Vector3& direction, float cone0,
                                               float cone1) = 0;
        virtual int32_t IlluminationInPS_GetCapacity() const = 0;
        virtual const Register* IlluminationInPS_GetRegisters() const = 0;
    };
    // A layout of the light block: Slots lights packed into Registers registers. Each layout's
    // packing is its own specialization of the two operations (declared after the class, defined in the source file).
    template <int32_t Slots, int32_t Registers> class IlluminationInPS_Layout : public IlluminationInPS
    {
    public:
        static constexpr int32_t kSlots = Slots;
        static constexpr int32_t kRegisters = Registers;
        void IlluminationInPS_Upload(int32_t count, DRE_Shader* shader) override;
        void IlluminationInPS_SetLight(int32_t slot, const MAT_Vector4& colour, const MAT_Vector4& position,
                                       float offset, float slope, float intensity,
                                       const MAT_Vector3& direction, float cone0, float cone1) override;
        int32_t IlluminationInPS_GetCapacity() const override { return kSlots; }
        const Register* IlluminationInPS_GetRegisters() const override { return m_Registers; }
        Register m_Registers[kRegisters] = {};
    };
    // Four slots as a structure of arrays in 11 registers.
    using IlluminationInPS_Normal = IlluminationInPS_Layout<4, 11>;
    // Up to 32 slots of four registers each.
    using IlluminationInPS_Loop = IlluminationInPS_Layout<32, 4 * 32>;

    static constexpr int32_t kMaxBones = 64;

    explicit DRE_Shader(const MOS_StringT<24, 1>& name);
    ~DRE_Shader() override;

    // The process-wide uniform table; filled by the first live shader.
    static UniformTable* GetUniformNames();
    static IlluminationInPS_Normal& GetStaticIlluminationNormal();
    static IlluminationInPS_Loop& GetStaticIlluminationLoop();

    // 1 when the vertex or the pixel program uses the uniform; none here.
    virtual int32_t Shader_HasUniform(int32_t uniform);
    // Copies n registers under the uniform; 1 when a stage took them. None here.
    virtual int32_t Shader_SetUniform(int32_t uniform, const Register* data, int32_t n);
    // Stores the integer in the first component of the uniform's register; 1 when a stage took it.
    virtual int32_t Shader_SetUniformInteger(int32_t uniform, int32_t value);
    // Address mode 0..2, filter 0..4: the shared sampler 5 * address + filter.
    virtual void Shader_SetSamplerState(int32_t uniform, int32_t address, int32_t filter);
    // type: a TEXTURE_RESOURCE_TYPE value; a null texture binds nothing.
    virtual void Shader_SetTexture(int32_t type, DRE_Texture* texture);
    virtual void Shader_ClearTexture(int32_t type);

    // (threshold - offset) / 255 (at least 1/255), offset / 255, the flag, 0.
    void Shader_SetAlphaThreshold(int32_t threshold, int32_t offset, int32_t flag);
    // The 4x4 matrix as four rows, the coordinate system as three.
    int32_t Shader_SetUniformMatrix(int32_t uniform, const MAT_Matrix4& matrix);
    int32_t Shader_SetUniformCoordinateSystem(int32_t uniform, const MAT_CoordinateSystem& system);
    // Vertex and pixel lights of the handle's light set; the handle may be null. factor scales the
    // spherical lights' intensity.
    void UploadIllumination(DOB_Transformation& transformation, DOB_Illumination::Handle* handle,
                            int32_t unlit, float factor);
    // The skinning matrices of the listed bones of the skeleton's nodes, at most 64.
    void UploadTransformation(KIN_Tree* skeleton, const KIN_Tree_Skeleton_Modification* modification,
                              int32_t count, const int32_t* bones);

    // Row r of the matrix's registers: (X.r, Y.r, Z.r, T.r).
    static void MatrixToRegisters(const MAT_Matrix4& matrix, Register out[4]);
    // (X.x, Y.x, Z.x, O.x), (X.y, Y.y, Z.y, O.y), (X.z, Y.z, Z.z, O.z).
    static void CoordinateSystemToRegisters(const MAT_CoordinateSystem& system, Register out[3]);

    // Drawing converts the vertex buffer to this format first, when set.
    const DRE_Vertex* m_RequiredVertex = nullptr;
};

// The layouts' packings, defined in the source file.
template <>
void DRE_Shader::IlluminationInPS_Normal::IlluminationInPS_Upload(int32_t count, DRE_Shader* shader);
template <>
void DRE_Shader::IlluminationInPS_Normal::IlluminationInPS_SetLight(int32_t slot, const MAT_Vector4& colour,
                                                                    const MAT_Vector4& position, float offset,
                                                                    float slope, float intensity,
                                                                    const MAT_Vector3& direction, float cone0,
                                                                    float cone1);
template <>
void DRE_Shader::IlluminationInPS_Loop::IlluminationInPS_Upload(int32_t count, DRE_Shader* shader);
template <>
void DRE_Shader::IlluminationInPS_Loop::IlluminationInPS_SetLight(int32_t slot, const MAT_Vector4& colour,
                                                                  const MAT_Vector4& position, float offset,
                                                                  float slope, float intensity,
                                                                  const MAT_Vector3& direction, float cone0,
                                                                  float cone1);
