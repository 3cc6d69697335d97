// The mesh on the GPU device: the colour and shadow draws of one fragment with the process-wide
// mesh programs, and the pipeline states a material and its visual ask for.
#pragma once

#include "render/dre_mesh.h"
#include "render/dre_shader.h"

#include <cstdint>
#include <vector>

class DX11_BlendState;
class DX11_DepthStencilState;
class DX11_RasterizerState;
class DX11_Shader;
class DRE_Geometry;

class DX11_Mesh : public DRE_Mesh
{
    RTTI_DECLARE_CLASS(DX11_Mesh)

public:
    explicit DX11_Mesh(const MOS_StringT<24, 1>& name);
    ~DX11_Mesh() override;

    // Fills the process-wide shader tables on the first call of the process (also when a program
    // is missing: that entry stays empty and its items are skipped); answers 1.
    int32_t Mesh_LoadShaders() override;
    // The colour draw of one item: 1 drawn, 0 when no shader serves it. The handle is the visual's
    // light selection, null when it has none.
    int32_t Mesh_Draw(DRE_RenderPass& pass, DOB_Illumination::Handle* handle, REN_DrawItem& item) override;
    // Through the colour program's instanced build, in draws of up to
    // DX11_Shader::kInstancesPerDraw items.
    int32_t Mesh_DrawInstanced(DRE_RenderPass& pass, DOB_Illumination::Handle* handle, REN_DrawItem* const* items,
                               int32_t count) override;
    // The shadow draw of one item: depth only, alpha-tested holes cut; 1 drawn, 0 when no shader.
    int32_t Mesh_DrawShadow(DRE_RenderPass& pass, REN_DrawItem& item) override;
    // The base uniforms, then the rasterizer, depth and blend states of the item.
    int32_t Mesh_BindLightingParameters(DRE_RenderPass& pass, REN_DrawItem& item, const Mapper* mapper,
                                        DRE_Shader& shader) override;

    // The shared states of a draw. materialFlags: the material's MATERIAL_FLAG bits; drawFlags: the
    // visual's draw parameters (bit 0 solid parts and bit 1 blended parts write colour, bit 3 no
    // back-face culling); blendingMode: the item's BLENDING_MODE (0 solid, 1 alpha, 2 add, 3 undefined).
    static DX11_RasterizerState* Mesh_ChooseRasterizer(uint32_t materialFlags, uint32_t drawFlags);
    static DX11_DepthStencilState* Mesh_ChooseDepthStencil(uint32_t materialFlags);
    static DX11_BlendState* Mesh_ChooseBlend(int32_t blendingMode, uint32_t drawFlags);

private:
    // Everything of the item's colour draw but the draw: its shader (null when none serves it)
    // and geometry; placed says whether the scene placed the shadow view for it.
    DX11_Shader* Mesh_BindColorDraw(DRE_RenderPass& pass, DOB_Illumination::Handle* handle, REN_DrawItem& item,
                                    DRE_Geometry*& geometry, bool& placed);
    // The copies' registers of the last instanced draw, kept from draw to draw.
    std::vector<DRE_Shader::Register> m_InstanceRows;
};
