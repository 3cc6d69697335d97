/*
 * Draws mesh fragments through a small set of shader programs shared by the whole process. The
 * single and the instanced colour draw run the same binding step, which picks the program, loads
 * its uniforms, textures and pipeline states and attaches the shadow map; the caller then draws
 * and detaches the map. The shadow draw takes a shorter path with alpha thresholds, states, the
 * light transformation and the diffuse texture. The programs are loaded on the first draw. Because
 * the shader objects are shared, a uniform that a draw does not write keeps the value of an
 * earlier draw.
 */
#include "render/dx11_mesh.h"

#include "render/dre_device.h"
#include "render/dre_fragment.h"
#include "render/dre_frame_buffer.h"
#include "render/dre_render_pass.h"
#include "render/dre_resource_manager.h"
#include "render/dx11_device.h"
#include "render/dx11_shader.h"
#include "render/dx11_state_objects.h"
#include "render/material/dob_transformation.h"
#include "render/material/dre_material_blocks.h"
#include "render/material/dre_material_properties.h"
#include "render/scene/ren_draw_item.h"

#include <algorithm>
#include <vector>

DRE_DEFINE_RESOURCE_CLASS(DX11_Mesh, "DX11_Mesh", DRE_Mesh)

namespace
{
// Bit 1 of a light set's state: the scene placed the shadow view for this frame.
constexpr uint32_t kMeshDrawShadowPlaced = 0x2;

// The flag items are bit positions, not masks: item 3 gives 0x8. An item must stay below 32 for
// the shift to be defined.
constexpr uint32_t MeshDrawFlagBit(DRE_MaterialBase::MATERIAL_FLAG::ITEM item)
{
    return 1u << uint32_t(item);
}

MOS_StringT<24, 1> MeshDrawName(const char* text)
{
    return MOS_StringT<24, 1>(text);
}

void MeshDrawSet(DRE_Shader& shader, int32_t uniform, const MAT_Vector4& value)
{
    shader.Shader_SetUniform(uniform, &value, 1);
}
} // namespace

// Either side alone is enough to turn culling off. With drawFlags 0xB, bit 3 is set and a
// single-sided material is drawn from both sides; with 0x3 the material's DoubleSided flag
// decides.
DX11_RasterizerState* DX11_Mesh::Mesh_ChooseRasterizer(uint32_t materialFlags, uint32_t drawFlags)
{
    const bool doubleSided =
        (materialFlags & MeshDrawFlagBit(DRE_MaterialBase::MATERIAL_FLAG::DoubleSided)) != 0;
    return doubleSided || (drawFlags & 0x8) ? DX11_RasterizerState::GetStaticNoCulling()
                                            : DX11_RasterizerState::GetStaticCullBack();
}

// Two independent flags select one of four shared states, so a material that reads but does not
// write depth is hidden by nearer surfaces without hiding later ones.
DX11_DepthStencilState* DX11_Mesh::Mesh_ChooseDepthStencil(uint32_t materialFlags)
{
    const bool read = (materialFlags & MeshDrawFlagBit(DRE_MaterialBase::MATERIAL_FLAG::DepthRead)) != 0;
    const bool write = (materialFlags & MeshDrawFlagBit(DRE_MaterialBase::MATERIAL_FLAG::DepthWrite)) != 0;
    if (read)
        return write ? DX11_DepthStencilState::GetStaticTestAndWrite()
                     : DX11_DepthStencilState::GetStaticTestOnly();
    // Without the test nothing is written either.
    return write ? DX11_DepthStencilState::GetStaticNoTest() : DX11_DepthStencilState::GetStaticDisabled();
}

// Blended modes look at bit 1 of drawFlags and solid ones at bit 0. With drawFlags 0x1, mode 0 is
// drawn opaque while modes 1 and 2 get the state without colour writes.
DX11_BlendState* DX11_Mesh::Mesh_ChooseBlend(int32_t blendingMode, uint32_t drawFlags)
{
    // A visual whose parts of this kind write no colour still draws them into the depth buffer.
    switch (blendingMode)
    {
    case 1:
        return drawFlags & 0x2 ? DX11_BlendState::GetStaticPremultiplied()
                               : DX11_BlendState::GetStaticNoColorWrite();
    case 2:
        return drawFlags & 0x2 ? DX11_BlendState::GetStaticAdditive()
                               : DX11_BlendState::GetStaticNoColorWrite();
    // Mode 3 (undefined) and unknown values land here too and are treated as solid.
    default:
        return drawFlags & 0x1 ? DX11_BlendState::GetStaticOpaque()
                               : DX11_BlendState::GetStaticNoColorWrite();
    }
}

// Answers 1 on every path, so the result does not tell whether a program was found. The draws
// learn that from the null check on the shader they pick.
int32_t DX11_Mesh::Mesh_LoadShaders()
{
    // Set before loading: a load that fails is not tried again.
    if (GetStaticShadersLoadedFlag().ThreadSafeFlag_GetAndSet(1) != 0) return 1;
    DRE_ResourceManager* manager = Resource_GetResourceManager();
    // The mesh's own manager comes first; the device's manager serves a mesh that has none.
    if (!manager)
        if (DRE_Device* device = DRE_Device::GetStaticDevice()) manager = device->Device_GetResourceManager();
    if (!manager) return 1;
    // Indexed by vertex kind (0 rigid, 1 animated), then by pass kind (0 colour, 1 shadow), in
    // step with the shader table: kPairs[1][0] is the animated colour program. The prototypes
    // below use the same vertex order, so a new kind has to be added at the same index in each
    // array.
    static const char* const kPairs[2][2] = {{"mesh_rigid|mesh", "mesh_rigid_shadow|mesh_shadow"},
                                             {"mesh_animated|mesh", "mesh_animated_shadow|mesh_shadow"}};
    static const char* const kPbrPairs[2] = {"mesh_rigid|mesh_pbr", "mesh_animated|mesh_pbr"};
    const DRE_Vertex* prototypes[2] = {MeshVertexRigid::GetStaticPrototype(),
                                       MeshVertexAnimated::GetStaticPrototype()};
    ShaderTable& table = GetStaticShaderTable();
    RTTI_Reference<DRE_Shader>* pbr = GetStaticPBRShaderTable();
    for (int32_t vertexKind = 0; vertexKind < 2; ++vertexKind)
    {
        for (int32_t passKind = 0; passKind < 2; ++passKind)
            table[vertexKind][passKind] =
                manager->ResourceManager_GetShader(MeshDrawName(kPairs[vertexKind][passKind]), 2);
        // The PBR table has one program per vertex kind and no shadow entry. These programs are
        // not switched to feature builds below.
        pbr[vertexKind] = manager->ResourceManager_GetShader(MeshDrawName(kPbrPairs[vertexKind]), 2);
        for (DRE_Shader* shader :
             {table[vertexKind][0].Get(), table[vertexKind][1].Get(), pbr[vertexKind].Get()})
            if (shader)
            {
                shader->m_RequiredVertex = prototypes[vertexKind];
                // Reads and reflects the programs now: the draws upload before they draw.
                shader->Resource_Prepare();
            }
        // The colour pass draws each fragment with a build of the pixel program holding only the
        // features its material and lights switch on.
        if (DRE_Shader* colour = table[vertexKind][0].Get();
            colour && RTTI_IsKindOf(colour, DX11_Shader::GetStaticClass()))
            static_cast<DX11_Shader*>(colour)->Shader_UseMeshFeatureBuilds();
    }
    return 1;
}

// Runs the base binding first and passes its answer through unchanged. Without a material there
// are no flags to choose states from, so the method ends after the base call.
int32_t DX11_Mesh::Mesh_BindLightingParameters(DRE_RenderPass& pass, REN_DrawItem& item, const Mapper* mapper,
                                               DRE_Shader& shader)
{
    const int32_t pbr = DRE_Mesh::Mesh_BindLightingParameters(pass, item, mapper, shader);
    if (!item.m_Material) return pbr;
    const DRE_MaterialBase& base = item.m_Material->Base.m_Value;
    const uint32_t materialFlags = base.BaseFlags.m_Value;
    // An item without parameters counts as 0x3: solid and blended parts both write colour, and
    // culling is left to the material.
    const uint32_t drawFlags = item.m_Parameters ? item.m_Parameters->m_RenderFlags : 3u;
    if (RTTI_IsKindOf(&shader, DX11_Shader::GetStaticClass()))
        static_cast<DX11_Shader&>(shader).Shader_SetStates(Mesh_ChooseRasterizer(materialFlags, drawFlags),
                                                           Mesh_ChooseDepthStencil(materialFlags),
                                                           Mesh_ChooseBlend(item.m_Blending, drawFlags));
    if (Mesh_UsesPBR(pass, item))
        MeshDrawSet(shader, DRE_Shader::UNIFORM_SAMPLER_DEBUG_GENERIC, base.BaseShaderDebugGeneric.m_Value);
    return pbr;
}

// Leaves the shader ready to draw. A non-null result does not promise a geometry: an item without
// a fragment gives null there, and the binders then get a null mapper. The caller must clear the
// depth map texture after drawing.
DX11_Shader* DX11_Mesh::Mesh_BindColorDraw(DRE_RenderPass& pass, DOB_Illumination::Handle* handle,
                                           REN_DrawItem& item, DRE_Geometry*& geometry, bool& placed)
{
    // Both outputs are reset before the first early return, so they are defined even when the
    // result is null.
    geometry = nullptr;
    placed = false;
    // Once the flag is set, this costs one flag test per draw.
    if (GetStaticShadersLoadedFlag().ThreadSafeFlag_IsClear() && !Mesh_LoadShaders()) return nullptr;
    DRE_Shader* chosen = Mesh_GetShader(pass, item);
    if (!chosen || !RTTI_IsKindOf(chosen, DX11_Shader::GetStaticClass())) return nullptr;
    auto& shader = static_cast<DX11_Shader&>(*chosen);
    Mesh_BindTransformation(pass, item, handle, shader);

    geometry = item.m_Fragment ? item.m_Fragment->Fragment_GetGeometry() : nullptr;
    DRE_VertexBuffer* vertices = geometry ? geometry->Geometry_GetVertexBuffer() : nullptr;
    const Mapper* mapper = vertices ? &vertices->VertexBuffer_GetTextureChannels() : nullptr;
    Mesh_BindLightingParameters(pass, item, mapper, shader);
    Mesh_BindDiffuse(pass, item, mapper, shader);
    Mesh_BindOcclusion(pass, item, mapper, shader);
    Mesh_BindEmissive(pass, item, mapper, shader);
    Mesh_BindNormal(pass, item, mapper, shader);
    Mesh_BindSpecular(pass, item, mapper, shader);
    Mesh_BindReflective(pass, item, mapper, shader);
    Mesh_BindRoughness(pass, item, mapper, shader);
    Mesh_BindMetalness(pass, item, mapper, shader);
    Mesh_BindIrradiance(pass, item, mapper, shader);
    Mesh_BindSpecularIBL(pass, item, mapper, shader);

    // The shadow map, where the device has one and the scene placed the shadow view this frame.
    DX11_Device* device = DX11_Device::GetStaticDevice();
    DRE_FrameBuffer* buffer = device ? device->Device_GetShadowBuffer() : nullptr;
    DOB_Illumination* set = handle ? handle->Handle_GetIllumination() : nullptr;
    // The shadow needs a shadow buffer, a light set whose view was placed, and a material to read
    // the receiver flags from. If one is missing, the uniform is still written, as zeros;
    // otherwise the strength of the previous item would stay in the shared shader.
    if (buffer && set && (set->m_State & kMeshDrawShadowPlaced) && item.m_Material)
    {
        const uint32_t flags = item.m_Material->Base.m_Value.BaseFlags.m_Value;
        const int32_t side = buffer->FrameBuffer_GetSize().x;
        // Holds strength, sole-receiver switch and the size of one map texel. For strength 0.7, no
        // receiver flags and a side of 2048 this is (0.7, 0, 0.00048828125, 0). A side of 0 gives
        // 0 instead of a division by zero.
        MeshDrawSet(
            shader, DRE_Shader::UNIFORM_USE_SHADOW_MAP,
            {(flags & MeshDrawFlagBit(DRE_MaterialBase::MATERIAL_FLAG::NoShadowReceiver))
                 ? 0.0f
                 : pass.m_ShadowStrength,
             (flags & MeshDrawFlagBit(DRE_MaterialBase::MATERIAL_FLAG::SoleShadowReceiver)) ? 1.0f : 0.0f,
             side > 0 ? 1.0f / float(side) : 0.0f, 0.0f});
        // Written in this branch alone; without a placed view the constant keeps its former
        // content, which the instanced draw copies for its rows.
        shader.Shader_SetUniformCoordinateSystem(
            DRE_Shader::UNIFORM_TRANSFORMATION_ML,
            pass.m_Transformation->Transformation_GetModelToLightCoordinateSystem());
        placed = true;
    }
    else
        MeshDrawSet(shader, DRE_Shader::UNIFORM_USE_SHADOW_MAP, {0.0f, 0.0f, 0.0f, 0.0f});
    // Called with or without a placed view, which is why both colour draws clear the map
    // unconditionally.
    shader.Shader_SetShadowMap();
    return &shader;
}

// Answers 1 as soon as a shader was bound; the outcome of the geometry draw is not part of the
// result.
int32_t DX11_Mesh::Mesh_Draw(DRE_RenderPass& pass, DOB_Illumination::Handle* handle, REN_DrawItem& item)
{
    DRE_Geometry* geometry = nullptr;
    bool placed = false;
    DX11_Shader* shader = Mesh_BindColorDraw(pass, handle, item, geometry, placed);
    if (!shader) return 0;
    shader->Shader_DrawGeometry(geometry);
    // The map must not stay bound as an input while the next shadow pass writes it.
    shader->Shader_ClearTexture(DRE_Shader::TEXTURE_RESOURCE_TYPE::DEPTH_MAP);
    return 1;
}

// Shader, material, textures, lights and geometry are bound from items[0] alone, so the caller
// must group items that share them. What differs per copy is its placement. The refusals up to the
// pose check come before anything is bound.
int32_t DX11_Mesh::Mesh_DrawInstanced(DRE_RenderPass& pass, DOB_Illumination::Handle* handle,
                                      REN_DrawItem* const* items, int32_t count)
{
    if (!items || count <= 0 || pass.m_Kind != DRE_RenderPass::KIND_COLOR || !pass.m_Transformation) return 0;
    // An instance row has room for transformations but not for a pose, so one posed item refuses
    // the whole group.
    for (int32_t i = 0; i < count; ++i)
        if (!items[i] || (items[i]->m_Parameters && items[i]->m_Parameters->m_Pose)) return 0;
    DRE_Geometry* geometry = nullptr;
    bool placed = false;
    DX11_Shader* shader = Mesh_BindColorDraw(pass, handle, *items[0], geometry, placed);
    if (!shader) return 0;
    // Each copy's transformations as the one-by-one draws set them; the light box's as the
    // constants hold it where the shadow view was not placed.
    const int32_t lightRegister = shader->Shader_GetRegister(0, DRE_Shader::UNIFORM_TRANSFORMATION_ML);
    const std::vector<DRE_Shader::Register>& constants = shader->Shader_GetShadow(0);
    DRE_Shader::Register light[3] = {};
    // Guards against a program without this uniform and against a range past the end: register 12
    // needs at least 15 constants. Otherwise the light rows stay zero.
    if (lightRegister >= 0 && size_t(lightRegister) + 3 <= constants.size())
        std::copy(constants.begin() + lightRegister, constants.begin() + lightRegister + 3, light);
    std::vector<DRE_Shader::Register>& rows = m_InstanceRows;
    // Resizing a kept vector reuses its memory when the new count fits. The rows belong to the
    // mesh, so two instanced draws of one mesh must not overlap.
    rows.resize(size_t(count) * DX11_Shader::kInstanceRegisters);
    DOB_Transformation& t = *pass.m_Transformation;
    for (int32_t i = 0; i < count; ++i)
    {
        // A row uses ten registers: 0 to 3 model to clip, 4 to 6 model, 7 to 9 model to light.
        // kInstanceRegisters must not be smaller than that, and the order has to match what the
        // instanced program reads.
        DRE_Shader::Register* r = rows.data() + size_t(i) * DX11_Shader::kInstanceRegisters;
        const REN_Visual::RenderParameters* parameters = items[i]->m_Parameters;
        // Must precede the reads below, which derive from the current model placement. The pass's
        // transformation is changed for good: after the loop it holds the last item's placement.
        t.Transformation_SetModelCoordinateSystem(parameters ? parameters->m_Placement
                                                             : MAT_CoordinateSystem::GetStaticIdentity());
        DRE_Shader::MatrixToRegisters(t.Transformation_GetModelToClipMatrix(), r);
        DRE_Shader::CoordinateSystemToRegisters(t.Transformation_GetModelCoordinateSystem(), r + 4);
        if (placed)
            DRE_Shader::CoordinateSystemToRegisters(t.Transformation_GetModelToLightCoordinateSystem(), r + 7);
        else
            std::copy(light, light + 3, r + 7);
    }
    // The count is kept so that the map can be detached before returning, whether or not anything
    // was drawn.
    const int32_t drawn = shader->Shader_DrawGeometryInstanced(geometry, rows.data(), count);
    shader->Shader_ClearTexture(DRE_Shader::TEXTURE_RESOURCE_TYPE::DEPTH_MAP);
    return drawn;
}

// Reads the model placement that the pass's transformation already holds; the body does not set it
// from the item. Unlike the colour draw, it refuses an item without a material.
int32_t DX11_Mesh::Mesh_DrawShadow(DRE_RenderPass& pass, REN_DrawItem& item)
{
    if (GetStaticShadersLoadedFlag().ThreadSafeFlag_IsClear()) Mesh_LoadShaders();
    DRE_Shader* chosen = Mesh_GetShader(pass, item);
    if (!chosen || !RTTI_IsKindOf(chosen, DX11_Shader::GetStaticClass()) || !item.m_Material) return 0;
    auto& shader = static_cast<DX11_Shader&>(*chosen);
    const DRE_MaterialBase& base = item.m_Material->Base.m_Value;
    const DRE_MaterialDiffuse& diffuse = item.m_Material->Diffuse.m_Value;
    const uint32_t materialFlags = base.BaseFlags.m_Value;
    const uint32_t drawFlags = item.m_Parameters ? item.m_Parameters->m_RenderFlags : 3u;
    // Selects which threshold and offset pair of the material applies: modes 1 and 2 take the
    // transparent pair, 0 and 3 the opaque one.
    const bool blended = item.m_Blending == 1 || item.m_Blending == 2;
    shader.Shader_SetAlphaThreshold(blended ? diffuse.DiffuseAlphaThresholdTransparent.m_Value
                                            : diffuse.DiffuseAlphaThresholdOpaque.m_Value,
                                    blended ? diffuse.DiffuseAlphaOffsetTransparent.m_Value
                                            : diffuse.DiffuseAlphaOffsetOpaque.m_Value,
                                    (drawFlags & 0x4) ? 1 : 0);
    // The same choosers as in the colour draw, so a double-sided material is also drawn without
    // culling into the shadow map.
    shader.Shader_SetStates(Mesh_ChooseRasterizer(materialFlags, drawFlags),
                            Mesh_ChooseDepthStencil(materialFlags),
                            Mesh_ChooseBlend(item.m_Blending, drawFlags));
    shader.Shader_SetUniformCoordinateSystem(
        DRE_Shader::UNIFORM_TRANSFORMATION_ML,
        pass.m_Transformation->Transformation_GetModelToLightCoordinateSystem());
    DRE_Geometry* geometry = item.m_Fragment ? item.m_Fragment->Fragment_GetGeometry() : nullptr;
    DRE_VertexBuffer* vertices = geometry ? geometry->Geometry_GetVertexBuffer() : nullptr;
    // The diffuse texture is needed even though no colour is wanted, because its alpha cuts the
    // holes in the shadow.
    Mesh_BindDiffuse(pass, item, vertices ? &vertices->VertexBuffer_GetTextureChannels() : nullptr, shader);
    shader.Shader_DrawGeometry(geometry);
    return 1;
}
