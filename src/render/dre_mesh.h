// A mesh resource: one fragment per part of a mesh file, or merged batches of placed copies of
// another mesh; the process-wide mesh shader tables; the duplicate material name report and the
// event that passes material changes on.
#pragma once

#include "base/geo_box.h"
#include "picture/pig_bitmap.h"
#include "platform/os_event.h"
#include "render/dre_resource.h"
#include "render/dre_vertex_buffer.h"
#include "render/material/dob_illumination.h"
#include "render/material/dre_mesh_material_serialize.h"
#include "render/mesh/msh_vertex_format.h"

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

class DRE_Fragment;
class DRE_Material;
class DRE_RenderPass;
class DRE_Shader;
class DRE_TextureResources;
class MSH_Mesh;
struct REN_DrawItem;

namespace EVS_Tag
{
struct FragmentMaterialModified;
}

class DRE_Mesh : public DRE_Resource
{
    RTTI_DECLARE_CLASS(DRE_Mesh)

public:
    // The drawn mesh vertices are the mesh file formats with a tangent and two texture sets.
    using MeshVertexRigid = MSH_VertexFormat<true, 2, false>;
    using MeshVertexAnimated = MSH_VertexFormat<true, 2, true>;

    enum : uint32_t
    {
        MESH_RELEASE_MARK = 0x2, // set by a caller that released the mesh once in a pass over many
    };

    // A merged batch stays within these per draw call.
    static constexpr int32_t kMaxBatchVertices = 16384;
    static constexpr int32_t kMaxBatchTriangles = 16384;

    // The mesh's material list: the properties of fragment i's material.
    class MaterialSerialize : public DRE_MeshMaterialSerialize
    {
    public:
        explicit MaterialSerialize(const DRE_Mesh& mesh) : m_Mesh(mesh) {}
        // Null outside the fragments or for a fragment without a material.
        DRE_MaterialProperties* MeshMaterialSerialize_GetMaterial(int32_t i) override;

    private:
        const DRE_Mesh& m_Mesh;
    };

    explicit DRE_Mesh(const MOS_StringT<24, 1>& name);
    ~DRE_Mesh() override;

    // [vertex kind: 0 rigid, 1 animated][pass kind: 0 colour, 1 shadow].
    using ShaderTable = RTTI_Reference<DRE_Shader>[2][2];
    static ShaderTable& GetStaticShaderTable();
    // By vertex kind.
    static RTTI_Reference<DRE_Shader>* GetStaticPBRShaderTable();
    static OS_ThreadSafeFlag& GetStaticShadersLoadedFlag();
    static int32_t GetStaticMeshCount();

    // One fragment per part of the file, replacing the present ones; 0 (nothing changed) when no
    // part has vertices and triangles.
    virtual int32_t Mesh_Create(const MSH_Mesh& file, const DRE_TextureResources* options);
    // This mesh (new and empty) becomes copies of the source placed by the transforms, packed into
    // fragments of at most 16384 vertices and triangles each. 0 without source, fragments or
    // transforms.
    int32_t Mesh_CreateMerged(const DRE_Mesh* source, const PIG_Color::RGBA_F32& color,
                              std::span<const MAT_CoordinateSystem> transforms);

    // The draws of the device's mesh class; here nothing is loaded or drawn.
    virtual int32_t Mesh_LoadShaders() { return 1; }
    virtual int32_t Mesh_Draw(DRE_RenderPass&, DOB_Illumination::Handle*, REN_DrawItem&) { return 0; }
    virtual int32_t Mesh_DrawShadow(DRE_RenderPass&, REN_DrawItem&) { return 0; }
    // The colour draws of count rigid items of one fragment that differ only in their placements
    // (fragment, material, colour, blending, draw parameters and light selection alike; the handle
    // is the first item's) in few draws, the items' order kept: 1 drawn, 0 when this mesh cannot
    // draw them so (nothing drawn; the caller draws them one by one).
    virtual int32_t Mesh_DrawInstanced(DRE_RenderPass&, DOB_Illumination::Handle*, REN_DrawItem* const*, int32_t)
    {
        return 0;
    }

    // The uploads and bindings of one draw of a fragment. The colour draw calls, after choosing the
    // shader: transformation and lights, base uniforms, diffuse, occlusion, emissive, normal map,
    // specular, reflective, roughness, metalness, irradiance and specular image-based lighting; the
    // shadow draw only diffuse. Each sets every value it owns, bound or off.
    using Mapper = DRE_VertexBuffer::TextureChannelMapper;
    virtual void Mesh_BindTransformation(DRE_RenderPass& pass, REN_DrawItem& item,
                                         DOB_Illumination::Handle* handle, DRE_Shader& shader);
    // 1 when the physically based values were set.
    virtual int32_t Mesh_BindLightingParameters(DRE_RenderPass& pass, REN_DrawItem& item,
                                                const Mapper* mapper, DRE_Shader& shader);
    virtual void Mesh_BindDiffuse(DRE_RenderPass& pass, REN_DrawItem& item, const Mapper* mapper,
                                  DRE_Shader& shader);
    virtual void Mesh_BindOcclusion(DRE_RenderPass& pass, REN_DrawItem& item, const Mapper* mapper,
                                    DRE_Shader& shader);
    virtual void Mesh_BindNormal(DRE_RenderPass& pass, REN_DrawItem& item, const Mapper* mapper,
                                 DRE_Shader& shader);
    virtual void Mesh_BindEmissive(DRE_RenderPass& pass, REN_DrawItem& item, const Mapper* mapper,
                                   DRE_Shader& shader);
    virtual void Mesh_BindSpecular(DRE_RenderPass& pass, REN_DrawItem& item, const Mapper* mapper,
                                   DRE_Shader& shader);
    virtual void Mesh_BindReflective(DRE_RenderPass& pass, REN_DrawItem& item, const Mapper* mapper,
                                     DRE_Shader& shader);
    virtual void Mesh_BindRoughness(DRE_RenderPass& pass, REN_DrawItem& item, const Mapper* mapper,
                                    DRE_Shader& shader);
    virtual void Mesh_BindMetalness(DRE_RenderPass& pass, REN_DrawItem& item, const Mapper* mapper,
                                    DRE_Shader& shader);
    virtual void Mesh_BindIrradiance(DRE_RenderPass& pass, REN_DrawItem& item, const Mapper* mapper,
                                     DRE_Shader& shader);
    virtual void Mesh_BindSpecularIBL(DRE_RenderPass& pass, REN_DrawItem& item, const Mapper* mapper,
                                      DRE_Shader& shader);

    // The shader of the item's fragment in the pass: the animated form when the item has a pose (then
    // the bones are uploaded; null when the skeleton lacks a bone of the fragment), the physically
    // based pair where the item uses it; null for an empty table entry. Sets the model coordinate
    // system and, in the colour pass, the model-to-clip matrix and the tangent-space flips.
    DRE_Shader* Mesh_GetShader(DRE_RenderPass& pass, REN_DrawItem& item);
    // 1 when the item is drawn without lights: self-illuminated by its draw parameters or its
    // material, unless the pass switches self-illumination off.
    static int32_t Mesh_IsClassicShading(const DRE_RenderPass& pass, const REN_DrawItem& item);
    // 1 when the item is drawn with the physically based pair: colour pass, and a PBR material or a
    // pass that asks for it with a lit item.
    static int32_t Mesh_UsesPBR(const DRE_RenderPass& pass, const REN_DrawItem& item);

    DRE_Material* Mesh_FindMaterialByName(const MOS_StringTemp& name) const;
    DRE_Material* Mesh_FindMaterialByTextureFileName(const MOS_StringTemp& fileName) const;
    // The texture file names of every fragment's material, appended in fragment order; flags as the
    // material's texture export takes them (its clearing bit empties the list once, first).
    void Mesh_CollectTextureNames(std::vector<MOS_StringT<24, 1>>& names, uint32_t flags) const;
    // With a device, the device copies of every fragment's vertices and triangles go; they are made
    // again from the kept data when next drawn. 1 when a device exists.
    virtual int32_t Mesh_Release();
    // With a device, every fragment lets its geometry, material and skeleton go; the fragments stay.
    void Mesh_ClearFragments();
    // Logs and reports (kind 14) every pair of fragments whose materials have the same name.
    void Mesh_HasMaterialNameDoublets();

    int32_t Mesh_GetFragmentCount() const { return static_cast<int32_t>(m_Fragments.size()); }
    DRE_Fragment* Mesh_GetFragment(int32_t i) const;
    // One material place per fragment; null for a fragment without one.
    int32_t Mesh_GetMaterialCount() const { return Mesh_GetFragmentCount(); }
    DRE_Material* Mesh_GetMaterial(int32_t i) const;
    const GEO_Box& Mesh_GetBoundingBox() const { return m_Box; }
    MaterialSerialize& Mesh_GetMaterialSerialize() { return m_MaterialSerialize; }
    int32_t Mesh_GetVersion() const { return m_Version; }

    uint32_t m_MeshFlags = 0;

    // (fragment index, text, number) for every fragment whose material announced a change.
    EVS_Event3<int, const MOS_StringT<24, 1>*, int, DRE_Mesh, EVS_Tag::FragmentMaterialModified>
        FragmentMaterialModified;

private:
    void Mesh_ConnectMaterial(DRE_Material* material);
    void Mesh_OnMaterialModified(const EVS_RecordT<MOS_StringT<24, 1>*, int>& record);
    void Mesh_DeleteFragments();

    EVS_HandlerTemplate<DRE_Mesh> m_Handler;
    GEO_Box m_Box;
    std::vector<std::unique_ptr<DRE_Fragment>> m_Fragments;
    int32_t m_Version = 4;
    MaterialSerialize m_MaterialSerialize{*this};
};
