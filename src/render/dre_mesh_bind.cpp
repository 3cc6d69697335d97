// The shader choice of a mesh fragment and the bindings of its material blocks. Every binding sets
// a complete state, bound or off, so that fragments can follow each other in any order.
#include "render/dre_mesh.h"

#include "render/dre_fragment.h"
#include "render/dre_render_pass.h"
#include "render/dre_shader.h"
#include "render/dre_texture.h"
#include "render/material/dob_light.h"
#include "render/material/dob_transformation.h"
#include "render/scene/ren_draw_item.h"

namespace
{
using U = DRE_Shader;
using T = DRE_Shader::TEXTURE_RESOURCE_TYPE;
using PF = DRE_MaterialProperty::PROPERTY_FLAG;
using O = DRE_RenderPass;

// Value of a binding that is off. The off paths below send it for amounts, modes and translations,
// so no values of the previous fragment stay in those uniforms.
constexpr MAT_Vector4 kBindZero{0.0f, 0.0f, 0.0f, 0.0f};
// A 2x2 identity matrix in the element order of m_Matrix: (1, 0, 0, 1) leaves texture coordinates
// unturned and unscaled.
constexpr MAT_Vector4 kBindIdentityRotation{1.0f, 0.0f, 0.0f, 1.0f};

// Tests the block's own switch only. A texture slot inside the block has a separate switch, which
// BindReadyTexture checks, so a block can be on while its map is off.
bool BindIsEnabled(const DRE_MaterialProperty& block)
{
    return block.Property_IsFlagSet(PF::IsEnabled) != 0;
}

// The slot's texture when the slot is enabled and the texture has a view.
DRE_Texture* BindReadyTexture(const DRE_MaterialTexture& slot)
{
    // A disabled slot gives null even when a texture is set, so callers have one null test for "no
    // map" instead of three.
    if (slot.Property_IsFlagMissing(PF::IsEnabled)) return nullptr;
    DRE_Texture* texture = slot.MaterialTexture_GetTexture();
    return texture && texture->Texture_HasView() ? texture : nullptr;
}

// Null-tolerant test for textures that do not come straight from a slot, such as the maps of the
// pass or a substituted diffuse texture. No slot switch is involved here.
bool BindIsReady(DRE_Texture* texture)
{
    return texture && texture->Texture_HasView();
}

void BindSet(DRE_Shader& shader, int32_t uniform, const MAT_Vector4& value)
{
    shader.Shader_SetUniform(uniform, &value, 1);
}

// The slot's sampler: clamped or wrapped, the slot's filter.
void BindSamplerFromSlot(DRE_Shader& shader, int32_t sampler, const DRE_MaterialTexture& slot)
{
    // The first value is 1 for a clamped slot and 0 for a wrapped one; the second is the slot's
    // filter, passed on unchanged.
    shader.Shader_SetSamplerState(
        sampler, slot.MaterialTexture_HasFlag(DRE_MaterialTexture::TEXTURE_FLAG::TF_CLAMP) ? 1 : 0,
        slot.TextureFilter.m_Value.m_Value);
}

// Resets the sampler to a fixed state, so the clamp and filter of the last bound slot do not carry
// over to a fragment without this map.
void BindSamplerOff(DRE_Shader& shader, int32_t sampler)
{
    shader.Shader_SetSamplerState(sampler, 0, 1);
}

// Translation and rotation are reset together. The zero translation also puts 0 into its fourth
// element, which selects texture channel set 0.
void BindTransformOff(DRE_Shader& shader, int32_t translation, int32_t rotation)
{
    BindSet(shader, translation, kBindZero);
    BindSet(shader, rotation, kBindIdentityRotation);
}

// The texture channel's set goes into the translation's fourth element.
void BindTransform(DRE_Shader& shader, int32_t translation, int32_t rotation, const DRE_MaterialTexture& slot,
                   const DRE_VertexBuffer::TextureChannelMapper* mapper)
{
    // The material names a channel and the mapper says which set of the vertex buffer holds it.
    // Without a mapper the number is used directly: channel 2 gives 2.0.
    const int32_t channel = slot.TextureChannel.m_Value;
    const float set =
        mapper ? mapper->TextureChannelMapper_GetTargetChannel(channel) : static_cast<float>(channel);
    BindSet(shader, translation, {slot.m_Offset[0], slot.m_Offset[1], slot.m_Offset[2], set});
    // The four matrix elements go up in storage order, the same order in which
    // kBindIdentityRotation is written.
    BindSet(shader, rotation, {slot.m_Matrix[0], slot.m_Matrix[1], slot.m_Matrix[2], slot.m_Matrix[3]});
}

// Gives callers parameters they can read without a null test. An item without its own gets one
// shared default object, which lives until the program ends, so the returned reference stays
// valid.
const REN_Visual::RenderParameters& BindParameters(const REN_DrawItem& item)
{
    static const REN_Visual::RenderParameters s_default;
    return item.m_Parameters ? *item.m_Parameters : s_default;
}
// A physically based map with its amount: bound with (amount, 1, 0, 0), or off with the amount, or
// the pass's value when the pass switches the map off.
struct BindAmountBlock
{
    // The callers fill this struct by position in a braced list, so a change in the member order
    // must be repeated in Mesh_BindRoughness and Mesh_BindMetalness. The two references point into
    // the item's material and are meant to last only for the call.
    const DRE_MaterialProperty& block;
    const DRE_MaterialTexture& slot;
    float amount;
    // Set when the pass turns the map off. It overrides the material completely: neither the map
    // nor the material's amount is used then, and switchedOffAmount takes their place.
    bool switchedOff;
    float switchedOffAmount;
    int32_t texture, sampler, amountUniform, translation, rotation;
};

// Shared by roughness and metalness. With amount 0.5 and a ready map the uniform gets (0.5, 1, 0,
// 0), without a map (0.5, 0, 0, 0). If the pass switches a roughness map off, it gets (0.33, 0, 0,
// 0), whatever the material says.
void BindAmountMap(DRE_Shader& shader, const BindAmountBlock& b,
                   const DRE_VertexBuffer::TextureChannelMapper* mapper)
{
    // An amount of zero or less skips the texture lookup and takes the off path, where the amount
    // itself is still sent.
    DRE_Texture* texture =
        BindIsEnabled(b.block) && !b.switchedOff && b.amount > 0.0f ? BindReadyTexture(b.slot) : nullptr;
    if (texture)
    {
        shader.Shader_SetTexture(b.texture, texture);
        BindSamplerFromSlot(shader, b.sampler, b.slot);
        BindSet(shader, b.amountUniform, {b.amount, 1.0f, 0.0f, 0.0f});
        BindTransform(shader, b.translation, b.rotation, b.slot, mapper);
        return;
    }
    // Texture, sampler, amount and transformation are all rewritten here, matching the four
    // settings of the bound path one for one.
    shader.Shader_ClearTexture(b.texture);
    BindSamplerOff(shader, b.sampler);
    // The second element is the map's on switch. At 0 the first element stands alone, so a
    // material without a map still keeps its plain amount.
    BindSet(shader, b.amountUniform, {b.switchedOff ? b.switchedOffAmount : b.amount, 0.0f, 0.0f, 0.0f});
    BindTransformOff(shader, b.translation, b.rotation);
}
} // namespace

// Returns exactly 0 or 1, with the pass first, then the draw parameters, then the material. A pass
// without emissive answers 0 even if both the item and its material ask for self-illumination.
// Mesh_UsesPBR and the illumination upload both depend on this result.
int32_t DRE_Mesh::Mesh_IsClassicShading(const DRE_RenderPass& pass, const REN_DrawItem& item)
{
    if (pass.m_Options & O::OPTION_NO_EMISSIVE) return 0;
    // m_RenderFlags is tested with a ready mask, while the material's SelfIlluminated below is a
    // bit position and has to be shifted. The two kinds of flag cannot be swapped.
    if (BindParameters(item).m_RenderFlags & REN_Visual::RenderParameters::FLAG_SELF_ILLUMINATED) return 1;
    return item.m_Material && (item.m_Material->Base.m_Value.BaseFlags.m_Value >>
                               DRE_MaterialBase::MATERIAL_FLAG::SelfIlluminated) &
                                  1u
               ? 1
               : 0;
}

// Decides for the shader choice and for the bindings alike, so both agree on the same item. A
// result of 1 also guarantees a material, and the PBR-only bindings use item.m_Material without a
// further test because of it.
int32_t DRE_Mesh::Mesh_UsesPBR(const DRE_RenderPass& pass, const REN_DrawItem& item)
{
    if (pass.m_Kind != O::KIND_COLOR || !item.m_Material) return 0;
    // A material that asks for PBR gets it regardless of the pass option and of self-illumination.
    if (item.m_Material->Base.m_Value.BaseShaderType.m_Value.m_Value == DRE_MaterialBase::SHADER_TYPE::PBR)
        return 1;
    // For other materials the pass option turns PBR on, except where classic shading applies: a
    // self-illuminated item stays with the classic shader unless the pass has OPTION_NO_EMISSIVE.
    return (pass.m_Options & O::OPTION_PBR) && !Mesh_IsClassicShading(pass, item) ? 1 : 0;
}

// Picks the shader and uploads the data that depends on the item's placement and pose. Null means
// that this item has no usable shader in this pass. It sets the model coordinate system of the
// pass, which Mesh_BindTransformation reads later, so it has to run first for the same item.
DRE_Shader* DRE_Mesh::Mesh_GetShader(DRE_RenderPass& pass, REN_DrawItem& item)
{
    if (!item.m_Material || !item.m_Fragment || !pass.m_Transformation) return nullptr;
    // The pass kind is an index into the shader table further down, so other kinds are turned away
    // before the lookup.
    if (pass.m_Kind != O::KIND_COLOR && pass.m_Kind != O::KIND_SHADOW) return nullptr;
    const REN_Visual::RenderParameters& parameters = BindParameters(item);
    KIN_Tree* pose = parameters.m_Pose;
    const std::vector<int32_t>* palette = nullptr;
    if (pose)
    {
        // The palette belongs to one pairing of fragment and skeleton. Without it a posed fragment
        // cannot be given its bones, so it gets no shader at all instead of falling back to the
        // unposed one.
        palette = item.m_Fragment->Fragment_GetBonePalette(pose->m_Skeleton.Get());
        if (!palette) return nullptr;
    }
    // First index of both shader tables: 1 for a posed item, 0 for a rigid one.
    const int32_t vertexKind = pose ? 1 : 0;
    // The PBR table has no index for the pass kind, since Mesh_UsesPBR answers 1 for the colour
    // pass alone.
    DRE_Shader* shader = Mesh_UsesPBR(pass, item) ? GetStaticPBRShaderTable()[vertexKind].Get()
                                                  : GetStaticShaderTable()[vertexKind][pass.m_Kind].Get();
    if (!shader) return nullptr;
    // The palette was checked above whenever there is a pose, so its size and data can be read
    // here.
    if (pose)
        shader->UploadTransformation(pose, parameters.m_SkeletonModification,
                                     static_cast<int32_t>(palette->size()), palette->data());
    // Must come before the model-to-clip matrix is read below. Otherwise the matrix would belong
    // to the placement of the item drawn before.
    pass.m_Transformation->Transformation_SetModelCoordinateSystem(parameters.m_Placement);
    // The clip matrix and the tangent flips are sent for the colour pass alone; a shadow pass gets
    // its shader back without them.
    if (pass.m_Kind == O::KIND_COLOR)
    {
        shader->Shader_SetUniformMatrix(U::UNIFORM_TRANSFORMATION_MC,
                                        pass.m_Transformation->Transformation_GetModelToClipMatrix());
        const float* flips = item.m_Material->Base.m_Value.m_TangentSpaceFlips;
        BindSet(*shader, U::UNIFORM_TANGENT_SPACE_FLIPS, {flips[0], flips[1], flips[2], flips[3]});
    }
    return shader;
}

// Uploads lights, camera position and model placement. The handle may be null, in which case the
// steps that touch the illumination set are skipped and the null handle is passed on. It reads
// pass.m_Transformation without a test and relies on Mesh_GetShader having refused a pass without
// one.
void DRE_Mesh::Mesh_BindTransformation(DRE_RenderPass& pass, REN_DrawItem& item,
                                       DOB_Illumination::Handle* handle, DRE_Shader& shader)
{
    DOB_Illumination* set = handle ? handle->Handle_GetIllumination() : nullptr;
    // The bit is written in both directions because the set outlives this call. If it were only
    // cleared, one pass without spherical lights would leave them off for later passes that use
    // the same set.
    if (set)
    {
        if (pass.m_Options & O::OPTION_NO_SPHERICAL_LIGHTS)
            set->m_KindsOn &= ~uint32_t(DOB_Illumination::KB_SPHERICAL);
        else
            set->m_KindsOn |= DOB_Illumination::KB_SPHERICAL;
    }
    // Comes after the change of m_KindsOn, so the upload works on a set that already carries this
    // pass's choice.
    shader.UploadIllumination(*pass.m_Transformation, handle, Mesh_IsClassicShading(pass, item), 1.0f);
    // Only the first active parallel light supplies the direction. The list is still checked for a
    // first node, so an active kind with an empty list writes nothing.
    if (set && set->Illumination_IsKindActive(DOB_Light::KIND_PARALLEL))
        if (auto* node = set->Illumination_GetList(DOB_Light::KIND_PARALLEL, DOB_Illumination::LIST_ACTIVE)
                             .ListDLL_GetFirst())
        {
            const MAT_Vector3& d = static_cast<DOB_LightParallel*>(node->Node_GetItem())->m_WorldDirection;
            BindSet(shader, U::UNIFORM_LIGHT_DIRECTION_PARALLEL_W, {d.x, d.y, d.z, 0.0f});
        }
    // The camera's origin in world space; its fourth element is 0, as for the light direction.
    const MAT_Vector3& eye = pass.m_Transformation->Transformation_GetCameraCoordinateSystem().origin;
    BindSet(shader, U::UNIFORM_POSITION_CAMERA_W, {eye.x, eye.y, eye.z, 0.0f});
    shader.Shader_SetUniformCoordinateSystem(
        U::UNIFORM_TRANSFORMATION_MW, pass.m_Transformation->Transformation_GetModelCoordinateSystem());
}

// Returns 1 when the parameters were sent and 0 when the item is not drawn with PBR, in which case
// the shader is left untouched.
int32_t DRE_Mesh::Mesh_BindLightingParameters(DRE_RenderPass& pass, REN_DrawItem& item, const Mapper*,
                                              DRE_Shader& shader)
{
    if (!Mesh_UsesPBR(pass, item)) return 0;
    const DRE_MaterialBase& base = item.m_Material->Base.m_Value;
    // The options say "no" while the uniform says "on", so they are inverted: OPTION_NO_IRRADIANCE
    // alone gives (0, 1, gamma, exposure).
    BindSet(shader, U::UNIFORM_SAMPLER_IBL_ON_OFF_GAMMA_EXPOSURE,
            {pass.m_Options & O::OPTION_NO_IRRADIANCE ? 0.0f : 1.0f,
             pass.m_Options & O::OPTION_NO_SPECULAR_IBL ? 0.0f : 1.0f, base.BaseShaderGamma.m_Value,
             base.BaseShaderExposure.m_Value});
    BindSet(shader, U::UNIFORM_PBR_FACTORS,
            {base.BaseShaderAmbientFactor.m_Value, base.BaseShaderLightFactor.m_Value,
             base.BaseShaderGlassFactor.m_Value, 0.0f});
    BindSet(shader, U::UNIFORM_SAMPLER_DEBUG_GENERIC, base.BaseShaderDebugGeneric.m_Value);
    return 1;
}

// Has three outcomes: block disabled, texture ready, or colour without texture. The first element
// of the texture mode tells them apart for the shader: 0 without a texture, 1 for a texture with
// the colour of the draw parameters, 2 for a texture with the colour of the item.
void DRE_Mesh::Mesh_BindDiffuse(DRE_RenderPass& pass, REN_DrawItem& item, const Mapper* mapper,
                                DRE_Shader& shader)
{
    if (!item.m_Material) return;
    const DRE_MaterialDiffuse& diffuse = item.m_Material->Diffuse.m_Value;
    const DRE_MaterialTexture& slot = diffuse.DiffuseTexture.m_Value;
    if (!BindIsEnabled(diffuse))
    {
        shader.Shader_ClearTexture(T::DIFFUSE);
        BindSamplerOff(shader, U::UNIFORM_SAMPLER_DIFFUSE);
        BindSet(shader, U::UNIFORM_SAMPLER_DIFFUSE_TEXTURE_MODE, kBindZero);
        // A disabled block sends white with alpha 0, not the colour of the item.
        BindSet(shader, U::UNIFORM_SAMPLER_DIFFUSE_MATERIAL_COLOR, {1.0f, 1.0f, 1.0f, 0.0f});
        // Also switches the alpha test off, whatever the draw parameters ask for, since this path
        // returns before they are read.
        shader.Shader_SetAlphaThreshold(0, 0, 0);
        BindTransformOff(shader, U::UNIFORM_SAMPLER_DIFFUSE_TEXTURE_TRANSLATION,
                         U::UNIFORM_SAMPLER_DIFFUSE_TEXTURE_ROTATION);
        return;
    }
    const REN_Visual::RenderParameters& parameters = BindParameters(item);
    const bool fromParameters = (pass.m_Options & O::OPTION_DIFFUSE_FROM_PARAMETERS) != 0;
    const int32_t alphaTest =
        (parameters.m_RenderFlags & REN_Visual::RenderParameters::FLAG_ALPHA_TEST) ? 1 : 0;
    // The draw parameters can substitute another texture for the slot's own, so the result is
    // tested with BindIsReady. Sampler state and transformation still come from the slot.
    DRE_Texture* texture = diffuse.Diffuse_GetTexture(parameters.m_Substitution.Get());
    if (BindIsReady(texture))
    {
        shader.Shader_SetTexture(T::DIFFUSE, texture);
        BindSamplerFromSlot(shader, U::UNIFORM_SAMPLER_DIFFUSE, slot);
        // Blended and opaque items have separate threshold and offset pairs in the material, so
        // one material can cut its alpha differently in the two cases.
        if (item.m_Blended)
            shader.Shader_SetAlphaThreshold(diffuse.DiffuseAlphaThresholdTransparent.m_Value,
                                            diffuse.DiffuseAlphaOffsetTransparent.m_Value, alphaTest);
        else
            shader.Shader_SetAlphaThreshold(diffuse.DiffuseAlphaThresholdOpaque.m_Value,
                                            diffuse.DiffuseAlphaOffsetOpaque.m_Value, alphaTest);
        BindSet(shader, U::UNIFORM_SAMPLER_DIFFUSE_TEXTURE_MODE,
                {fromParameters ? 1.0f : 2.0f, 0.0f, 0.0f, 0.0f});
    }
    else
    {
        shader.Shader_ClearTexture(T::DIFFUSE);
        BindSamplerOff(shader, U::UNIFORM_SAMPLER_DIFFUSE);
        // Without a texture there is no threshold or offset to apply, but the alpha test request
        // of the draw parameters is still passed on.
        shader.Shader_SetAlphaThreshold(0, 0, alphaTest);
        BindSet(shader, U::UNIFORM_SAMPLER_DIFFUSE_TEXTURE_MODE, kBindZero);
    }
    // The choice of colour does not depend on the texture, so a material without one is drawn in
    // the same colour source.
    const PIG_Color::RGBA_F32& c = fromParameters ? parameters.m_Color : item.m_Color;
    BindSet(shader, U::UNIFORM_SAMPLER_DIFFUSE_MATERIAL_COLOR, {c.r, c.g, c.b, c.a});
    // Sent for both enabled cases, with and without a texture. Only the disabled block resets the
    // transformation.
    BindTransform(shader, U::UNIFORM_SAMPLER_DIFFUSE_TEXTURE_TRANSLATION,
                  U::UNIFORM_SAMPLER_DIFFUSE_TEXTURE_ROTATION, slot, mapper);
}

// Binds the occlusion map or switches it off. There is no separate on flag: the strength is the
// only value sent, and zero stands for off.
void DRE_Mesh::Mesh_BindOcclusion(DRE_RenderPass& pass, REN_DrawItem& item, const Mapper* mapper,
                                  DRE_Shader& shader)
{
    if (!item.m_Material) return;
    const DRE_MaterialOcclusion& occlusion = item.m_Material->Occlusion.m_Value;
    const DRE_MaterialTexture& slot = occlusion.OcclusionTexture.m_Value;
    DRE_Texture* texture = nullptr;
    if (BindIsEnabled(occlusion) && !(pass.m_Options & O::OPTION_NO_OCCLUSION))
        texture = BindReadyTexture(slot);
    if (texture)
    {
        shader.Shader_SetTexture(T::LIGHT_OCCLUSION, texture);
        BindSamplerFromSlot(shader, U::UNIFORM_SAMPLER_LIGHT_OCCLUSION, slot);
        // The material's amount is not sent as it is; Occlusion_GetStrength turns it into the
        // strength the shader gets.
        BindSet(shader, U::UNIFORM_SAMPLER_LIGHT_OCCLUSION_AMOUNT,
                {DRE_MaterialOcclusion::Occlusion_GetStrength(occlusion.OcclusionAmount.m_Value), 0.0f, 0.0f,
                 0.0f});
        BindTransform(shader, U::UNIFORM_SAMPLER_OCCLUSION_TEXTURE_TRANSLATION,
                      U::UNIFORM_SAMPLER_OCCLUSION_TEXTURE_ROTATION, slot, mapper);
        return;
    }
    shader.Shader_ClearTexture(T::LIGHT_OCCLUSION);
    BindSamplerOff(shader, U::UNIFORM_SAMPLER_LIGHT_OCCLUSION);
    BindSet(shader, U::UNIFORM_SAMPLER_LIGHT_OCCLUSION_AMOUNT, kBindZero);
    BindTransformOff(shader, U::UNIFORM_SAMPLER_OCCLUSION_TEXTURE_TRANSLATION,
                     U::UNIFORM_SAMPLER_OCCLUSION_TEXTURE_ROTATION);
}

// Binds the normal map with its amount, flips and rotation. Pass option, block switch, slot switch
// and a positive amount must all allow it; if one fails, the amount is sent as zero.
void DRE_Mesh::Mesh_BindNormal(DRE_RenderPass& pass, REN_DrawItem& item, const Mapper* mapper,
                               DRE_Shader& shader)
{
    if (!item.m_Material) return;
    const DRE_MaterialNormal& normal = item.m_Material->Normal.m_Value;
    const DRE_MaterialTexture& slot = normal.NormalTexture.m_Value;
    DRE_Texture* texture = nullptr;
    // Feature bit 4 of the pass switches normal maps off; the draw parameters' bit 4 does not.
    if (BindIsEnabled(normal) && !(pass.m_Options & O::OPTION_NO_NORMAL_MAP) &&
        normal.NormalAmount.m_Value > 0.0f)
        texture = BindReadyTexture(slot);
    if (texture)
    {
        shader.Shader_SetTexture(T::NORMAL_MAP, texture);
        BindSamplerFromSlot(shader, U::UNIFORM_SAMPLER_NORMAL_MAP, slot);
        BindSet(shader, U::UNIFORM_SAMPLER_NORMAL_MAP_AMOUNT,
                {normal.NormalAmount.m_Value, 0.0f, 0.0f, 0.0f});
        // These act on the normals read from the map, apart from the slot's own matrix, which
        // BindTransform sends for the texture coordinates.
        const float* f = normal.m_FlipSwap;
        const float* r = normal.m_Rotation;
        BindSet(shader, U::UNIFORM_SAMPLER_NORMAL_MAP_FLIP_SWAP, {f[0], f[1], f[2], f[3]});
        BindSet(shader, U::UNIFORM_SAMPLER_NORMAL_MAP_ROTATION, {r[0], r[1], r[2], r[3]});
        BindTransform(shader, U::UNIFORM_SAMPLER_NORMAL_TEXTURE_TRANSLATION,
                      U::UNIFORM_SAMPLER_NORMAL_TEXTURE_ROTATION, slot, mapper);
        return;
    }
    shader.Shader_ClearTexture(T::NORMAL_MAP);
    BindSamplerOff(shader, U::UNIFORM_SAMPLER_NORMAL_MAP);
    BindSet(shader, U::UNIFORM_SAMPLER_NORMAL_MAP_AMOUNT, kBindZero);
    BindTransformOff(shader, U::UNIFORM_SAMPLER_NORMAL_TEXTURE_TRANSLATION,
                     U::UNIFORM_SAMPLER_NORMAL_TEXTURE_ROTATION);
}

// Sends colour and strength in one vector and uses the sign of the fourth element to tell the
// shader whether a map is bound: positive means colour alone, negative means colour with map, zero
// means off.
void DRE_Mesh::Mesh_BindEmissive(DRE_RenderPass& pass, REN_DrawItem& item, const Mapper* mapper,
                                 DRE_Shader& shader)
{
    if (!item.m_Material) return;
    const DRE_MaterialEmissive& emissive = item.m_Material->Emissive.m_Value;
    const PIG_Color::RGBA_F32& c = emissive.EmissiveColor.m_Value;
    // Alpha times amount is the strength. Alpha 0.5 and amount 0.8 give 0.4, which is sent as 0.4
    // without a map and as -0.4 with one.
    MAT_Vector4 e{c.r, c.g, c.b, c.a * emissive.EmissiveAmount.m_Value};
    const DRE_MaterialTexture& slot = emissive.EmissiveTexture.m_Value;
    // The strength must be above zero before its sign is used as the map switch, because a zero
    // cannot carry a sign that the shader could test.
    if (BindIsEnabled(emissive) && !(pass.m_Options & O::OPTION_NO_EMISSIVE) && e.w > 0.0f)
    {
        if (DRE_Texture* texture = BindReadyTexture(slot))
        {
            shader.Shader_SetTexture(T::SELF_ILLUMINATION, texture);
            BindSamplerFromSlot(shader, U::UNIFORM_SAMPLER_SELF_ILLUMINATION, slot);
            e.w = -e.w;
        }
        else
        {
            shader.Shader_ClearTexture(T::SELF_ILLUMINATION);
            shader.Shader_SetSamplerState(U::UNIFORM_SAMPLER_SELF_ILLUMINATION, 1, 1);
        }
        BindSet(shader, U::UNIFORM_SAMPLER_SELF_ILLUMINATION_ON_OFF, e);
        BindTransform(shader, U::UNIFORM_SAMPLER_EMISSIVE_TEXTURE_TRANSLATION,
                      U::UNIFORM_SAMPLER_EMISSIVE_TEXTURE_ROTATION, slot, mapper);
        return;
    }
    shader.Shader_ClearTexture(T::SELF_ILLUMINATION);
    BindSamplerOff(shader, U::UNIFORM_SAMPLER_SELF_ILLUMINATION);
    BindSet(shader, U::UNIFORM_SAMPLER_SELF_ILLUMINATION_ON_OFF, kBindZero);
    BindTransformOff(shader, U::UNIFORM_SAMPLER_EMISSIVE_TEXTURE_TRANSLATION,
                     U::UNIFORM_SAMPLER_EMISSIVE_TEXTURE_ROTATION);
}

// Sends level, glossiness and a map switch in one vector. Level 0.5 and glossiness 20 give (0.5,
// 20, 0, 0) without a map and (0.5, 20, 1, 0) with one. A missing map does not turn the highlight
// off.
void DRE_Mesh::Mesh_BindSpecular(DRE_RenderPass& pass, REN_DrawItem& item, const Mapper* mapper,
                                 DRE_Shader& shader)
{
    if (!item.m_Material) return;
    const DRE_MaterialSpecular& specular = item.m_Material->Specular.m_Value;
    const DRE_MaterialTexture& slot = specular.SpecularTexture.m_Value;
    // A level of zero or less counts as off, and the zero vector sent below then says the same to
    // the shader.
    if (BindIsEnabled(specular) && !(pass.m_Options & O::OPTION_NO_SPECULAR) &&
        specular.SpecularLevel.m_Value > 0.0f)
    {
        MAT_Vector4 s{specular.SpecularLevel.m_Value, specular.SpecularGlossiness.m_Value, 0.0f, 0.0f};
        if (DRE_Texture* texture = BindReadyTexture(slot))
        {
            shader.Shader_SetTexture(T::SPECULAR_MAP, texture);
            BindSamplerFromSlot(shader, U::UNIFORM_SAMPLER_SPECULAR_MAP, slot);
            s.z = 1.0f;
        }
        else
        {
            shader.Shader_ClearTexture(T::SPECULAR_MAP);
            BindSamplerOff(shader, U::UNIFORM_SAMPLER_SPECULAR_MAP);
        }
        const PIG_Color::RGBA_F32& c = specular.SpecularColor.m_Value;
        BindSet(shader, U::UNIFORM_SPECULAR_COLOR, {c.r, c.g, c.b, c.a});
        BindSet(shader, U::UNIFORM_SPECULAR_LEVEL_GLOSSINESS_TEXTURE_ON_OFF, s);
        BindTransform(shader, U::UNIFORM_SAMPLER_SPECULAR_TEXTURE_TRANSLATION,
                      U::UNIFORM_SAMPLER_SPECULAR_TEXTURE_ROTATION, slot, mapper);
        return;
    }
    shader.Shader_ClearTexture(T::SPECULAR_MAP);
    BindSamplerOff(shader, U::UNIFORM_SAMPLER_SPECULAR_MAP);
    BindSet(shader, U::UNIFORM_SPECULAR_LEVEL_GLOSSINESS_TEXTURE_ON_OFF, kBindZero);
    BindTransformOff(shader, U::UNIFORM_SAMPLER_SPECULAR_TEXTURE_TRANSLATION,
                     U::UNIFORM_SAMPLER_SPECULAR_TEXTURE_ROTATION);
}

// Reflects the environment map of the pass. The material's own texture is not the reflected
// picture but a mask for it, so it is optional, while a missing environment map turns the whole
// block off.
void DRE_Mesh::Mesh_BindReflective(DRE_RenderPass& pass, REN_DrawItem& item, const Mapper* mapper,
                                   DRE_Shader& shader)
{
    if (!item.m_Material) return;
    const DRE_MaterialReflective& reflective = item.m_Material->Reflective.m_Value;
    const DRE_MaterialTexture& slot = reflective.ReflectiveTexture.m_Value;
    const PIG_Color::RGBA_F32& c = reflective.ReflectiveColor.m_Value;
    // Colour alpha 0.5 and amount 0.5 give 0.25. This product replaces the plain alpha in the
    // colour sent below, and zero turns the reflection off.
    const float strength = c.a * reflective.ReflectiveAmount.m_Value;
    if (BindIsEnabled(reflective) && !(pass.m_Options & O::OPTION_NO_REFLECTION) &&
        BindIsReady(pass.m_EnvironmentMap) && strength > 0.0f)
    {
        // Switches in the order on, mask, glass. A masked reflection without glass mode is (1, 1,
        // 0, 0), an unmasked one in glass mode (1, 0, 1, 0).
        MAT_Vector4 m{1.0f, 0.0f, 0.0f, 0.0f};
        if (DRE_Texture* mask = BindReadyTexture(slot))
        {
            shader.Shader_SetTexture(T::ENVIRONMENT_MASK, mask);
            BindSamplerFromSlot(shader, U::UNIFORM_SAMPLER_ENVIRONMENT_MASK, slot);
            m.y = 1.0f;
        }
        else
        {
            shader.Shader_ClearTexture(T::ENVIRONMENT_MASK);
            BindSamplerOff(shader, U::UNIFORM_SAMPLER_ENVIRONMENT_MASK);
        }
        shader.Shader_SetTexture(T::ENVIRONMENT_MAP, pass.m_EnvironmentMap);
        // The environment map belongs to the pass and has no slot, so its sampler state is fixed
        // here instead of taken from the material.
        shader.Shader_SetSamplerState(U::UNIFORM_SAMPLER_ENVIRONMENT_MAP, 1, 1);
        // RF_GLASS_MODE is a bit position, hence the shift before the test.
        if (reflective.ReflectiveFlags.m_Value &
            (1u << DRE_MaterialReflective::REFLECTIVE_FLAG::RF_GLASS_MODE))
            m.z = 1.0f;
        BindSet(shader, U::UNIFORM_REFLECTIVE_ON_MASK_GLASS, m);
        BindSet(shader, U::UNIFORM_REFLECTIVE_MUL_ADD_LERP,
                {reflective.ReflectiveMultiplicative.m_Value, reflective.ReflectiveAdditive.m_Value,
                 reflective.ReflectiveLerp.m_Value, 0.0f});
        BindSet(shader, U::UNIFORM_REFLECTIVE_COLOR, {c.r, c.g, c.b, strength});
        BindTransform(shader, U::UNIFORM_SAMPLER_REFLECTION_TEXTURE_TRANSLATION,
                      U::UNIFORM_SAMPLER_REFLECTION_TEXTURE_ROTATION, slot, mapper);
        return;
    }
    // Both textures are released, mask and environment, since the bound path may have set either
    // for the fragment before.
    shader.Shader_ClearTexture(T::ENVIRONMENT_MASK);
    shader.Shader_ClearTexture(T::ENVIRONMENT_MAP);
    BindSamplerOff(shader, U::UNIFORM_SAMPLER_ENVIRONMENT_MASK);
    BindSamplerOff(shader, U::UNIFORM_SAMPLER_ENVIRONMENT_MAP);
    BindSet(shader, U::UNIFORM_REFLECTIVE_ON_MASK_GLASS, kBindZero);
    BindTransformOff(shader, U::UNIFORM_SAMPLER_REFLECTION_TEXTURE_TRANSLATION,
                     U::UNIFORM_SAMPLER_REFLECTION_TEXTURE_ROTATION);
}

// Leaves the shader alone for items without PBR. If the pass switches roughness maps off, 0.33 is
// used for every material, so surfaces can be compared without their own roughness.
void DRE_Mesh::Mesh_BindRoughness(DRE_RenderPass& pass, REN_DrawItem& item, const Mapper* mapper,
                                  DRE_Shader& shader)
{
    if (!Mesh_UsesPBR(pass, item)) return;
    const DRE_MaterialRoughness& roughness = item.m_Material->Roughness.m_Value;
    BindAmountMap(shader,
                  {roughness, roughness.RoughnessTexture.m_Value, roughness.RoughnessAmount.m_Value,
                   (pass.m_Options & O::OPTION_NO_ROUGHNESS_MAP) != 0, 0.33f, T::ROUGHNESS_MAP,
                   U::UNIFORM_SAMPLER_ROUGHNESS_MAP, U::UNIFORM_SAMPLER_ROUGHNESS_AMOUNT,
                   U::UNIFORM_SAMPLER_ROUGHNESS_TEXTURE_TRANSLATION,
                   U::UNIFORM_SAMPLER_ROUGHNESS_TEXTURE_ROTATION},
                  mapper);
}

// Works like Mesh_BindRoughness, but the value for switched-off maps is 0, so all surfaces count
// as non-metallic in such a pass.
void DRE_Mesh::Mesh_BindMetalness(DRE_RenderPass& pass, REN_DrawItem& item, const Mapper* mapper,
                                  DRE_Shader& shader)
{
    if (!Mesh_UsesPBR(pass, item)) return;
    const DRE_MaterialMetalness& metalness = item.m_Material->Metalness.m_Value;
    BindAmountMap(shader,
                  {metalness, metalness.MetalnessTexture.m_Value, metalness.MetalnessAmount.m_Value,
                   (pass.m_Options & O::OPTION_NO_METALNESS_MAP) != 0, 0.0f, T::METALNESS_MAP,
                   U::UNIFORM_SAMPLER_METALNESS_MAP, U::UNIFORM_SAMPLER_METALNESS_AMOUNT,
                   U::UNIFORM_SAMPLER_METALNESS_TEXTURE_TRANSLATION,
                   U::UNIFORM_SAMPLER_METALNESS_TEXTURE_ROTATION},
                  mapper);
}

// Binds the irradiance map of the pass, the same for all PBR items; the material adds nothing
// beyond the shader choice.
void DRE_Mesh::Mesh_BindIrradiance(DRE_RenderPass& pass, REN_DrawItem& item, const Mapper*,
                                   DRE_Shader& shader)
{
    if (!Mesh_UsesPBR(pass, item)) return;
    if (!(pass.m_Options & O::OPTION_NO_IRRADIANCE) && BindIsReady(pass.m_IrradianceMap))
    {
        shader.Shader_SetTexture(T::IRRADIANCE_IBL_MAP, pass.m_IrradianceMap);
        shader.Shader_SetSamplerState(U::UNIFORM_SAMPLER_IRRADIANCE_IBL_MAP, 1, 1);
        return;
    }
    shader.Shader_ClearTexture(T::IRRADIANCE_IBL_MAP);
    BindSamplerOff(shader, U::UNIFORM_SAMPLER_IRRADIANCE_IBL_MAP);
}

// The specular map and the lookup texture are bound together or not at all, because image-based
// specular light needs both factors. If one is not ready, the other is cleared too.
void DRE_Mesh::Mesh_BindSpecularIBL(DRE_RenderPass& pass, REN_DrawItem& item, const Mapper*,
                                    DRE_Shader& shader)
{
    if (!Mesh_UsesPBR(pass, item)) return;
    if (!(pass.m_Options & O::OPTION_NO_SPECULAR_IBL) && BindIsReady(pass.m_SpecularMap) &&
        BindIsReady(pass.m_BrdfLookup))
    {
        shader.Shader_SetTexture(T::SPECULAR_IBL_MAP, pass.m_SpecularMap);
        shader.Shader_SetTexture(T::BRDF_LUT, pass.m_BrdfLookup);
        shader.Shader_SetSamplerState(U::UNIFORM_SAMPLER_SPECULAR_IBL_MAP, 1, 2);
        shader.Shader_SetSamplerState(U::UNIFORM_SAMPLER_BRDF_LUT, 1, 1);
        return;
    }
    shader.Shader_ClearTexture(T::SPECULAR_IBL_MAP);
    shader.Shader_ClearTexture(T::BRDF_LUT);
    BindSamplerOff(shader, U::UNIFORM_SAMPLER_SPECULAR_IBL_MAP);
    BindSamplerOff(shader, U::UNIFORM_SAMPLER_BRDF_LUT);
}
