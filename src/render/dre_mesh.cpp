#include "render/dre_mesh.h"

#include "base/mos_static.h"
#include "base/os_log.h"
#include "render/dre_device.h"
#include "render/dre_fragment.h"
#include "render/dre_resource_manager.h"
#include "render/dre_shader.h"
#include "render/mesh/msh_mesh.h"

#include <algorithm>

RTTI_DEFINE_CLASS(DRE_Mesh, "DRE_Mesh", DRE_Resource)

namespace
{
constexpr float kMeshOpaqueAlpha = 254.0f / 255.0f;

struct MeshStatics
{
    int32_t count = 0;
    DRE_Mesh::ShaderTable table;
    RTTI_Reference<DRE_Shader> pbr[2];
    OS_ThreadSafeFlag loaded;
};

MeshStatics& MeshGetStatics()
{
    static MOS_Static::Node<MeshStatics> s_node;
    return *s_node.Node_GetInstance();
}

// Lets go of every mesh shader; the loaded flag reads 0 afterwards.
void MeshReleaseShaders()
{
    MeshStatics& s = MeshGetStatics();
    for (auto& row : s.table)
        for (auto& entry : row) entry = nullptr;
    for (auto& entry : s.pbr) entry = nullptr;
    s.loaded.ThreadSafeFlag_GetAndClear();
}

void MeshLogError(const char* text, const MOS_StringT<24, 1>& name)
{
    MOS_StringT<24, 1> line;
    line = text;
    line += name;
    DRE_Mesh::GetStaticClass()->Class_Log(RTTI_Class::LOG_ERROR, "DRE_Mesh::Mesh_CreateMerged", line);
}

bool MeshSameText(const MOS_StringT<24, 1>& a, const MOS_StringTemp& b)
{
    return MOS_StringTemp(a).StringTemp_IsEqual(b);
}
} // namespace

DRE_Mesh::DRE_Mesh(const MOS_StringT<24, 1>& name) : DRE_Resource(name)
{
    GetStaticClass()->Class_IncreaseInstanceCount();
    m_Box.Box_SetEmpty();
    if (OS_ThreadSafeAdd(MeshGetStatics().count, 1) == 0) MeshReleaseShaders();
}

DRE_Mesh::~DRE_Mesh()
{
    if (OS_ThreadSafeAdd(MeshGetStatics().count, -1) == 1) MeshReleaseShaders();
    m_Handler.Handler_DisconnectAll();
    m_Fragments.clear();
    GetStaticClass()->Class_DecreaseInstanceCount();
}

DRE_Mesh::ShaderTable& DRE_Mesh::GetStaticShaderTable()
{
    return MeshGetStatics().table;
}

RTTI_Reference<DRE_Shader>* DRE_Mesh::GetStaticPBRShaderTable()
{
    return MeshGetStatics().pbr;
}

OS_ThreadSafeFlag& DRE_Mesh::GetStaticShadersLoadedFlag()
{
    return MeshGetStatics().loaded;
}

int32_t DRE_Mesh::GetStaticMeshCount()
{
    return OS_ThreadSafeAdd(MeshGetStatics().count, 0);
}

DRE_Fragment* DRE_Mesh::Mesh_GetFragment(int32_t i) const
{
    return static_cast<uint32_t>(i) < m_Fragments.size() ? m_Fragments[static_cast<size_t>(i)].get()
                                                         : nullptr;
}

DRE_Material* DRE_Mesh::Mesh_GetMaterial(int32_t i) const
{
    const DRE_Fragment* fragment = Mesh_GetFragment(i);
    return fragment ? fragment->Fragment_GetMaterial() : nullptr;
}

void DRE_Mesh::Mesh_DeleteFragments()
{
    m_Fragments.clear();
}

void DRE_Mesh::Mesh_ConnectMaterial(DRE_Material* material)
{
    if (material)
        EVS_Connect(material->MaterialModified, material, this, m_Handler,
                    &DRE_Mesh::Mesh_OnMaterialModified);
}

void DRE_Mesh::Mesh_OnMaterialModified(const EVS_RecordT<MOS_StringT<24, 1>*, int>& record)
{
    if (FragmentMaterialModified.Event_GetHandlerCount() == 0) return;
    const RTTI_Node* sender = record.m_Event->Event_GetSender();
    const MOS_StringT<24, 1>* text = record.Arg<0>();
    const int number = record.Arg<1>();
    for (int32_t i = 0; i < Mesh_GetFragmentCount(); ++i)
        if (sender && Mesh_GetMaterial(i) == sender) FragmentMaterialModified.Event_Fire(i, text, number);
}

int32_t DRE_Mesh::Mesh_Create(const MSH_Mesh& file, const DRE_TextureResources* options)
{
    m_Handler.Handler_DisconnectAll();
    if (!file.Mesh_HasGeometry()) return 0;

    m_Version = file.m_Version;
    Mesh_DeleteFragments();
    // The box describes the new fragments only.
    m_Box.Box_SetEmpty();
    DRE_ResourceManager* manager = Resource_GetResourceManager();
    for (const auto& part : *file.m_Fragments)
    {
        m_Fragments.push_back(std::make_unique<DRE_Fragment>(this));
        DRE_Fragment& fragment = *m_Fragments.back();
        fragment.Fragment_CreateFromMeshPart(manager, *part, file.m_Name, file.m_BoneNames, options);
        const GEO_Box& box = fragment.m_Box;
        if (box.maximum.x >= box.minimum.x && box.maximum.y >= box.minimum.y &&
            box.maximum.z >= box.minimum.z)
        {
            m_Box.Box_ExtendByPoint(box.minimum);
            m_Box.Box_ExtendByPoint(box.maximum);
        }
        Mesh_ConnectMaterial(fragment.Fragment_GetMaterial());
    }
    Mesh_HasMaterialNameDoublets();
    return m_Fragments.empty() ? 0 : 1;
}

int32_t DRE_Mesh::Mesh_CreateMerged(const DRE_Mesh* source, const PIG_Color::RGBA_F32& color,
                                    std::span<const MAT_CoordinateSystem> transforms)
{
    m_Handler.Handler_DisconnectAll();
    Mesh_ClearFragments();
    if (!source || source->m_Fragments.empty() || transforms.empty()) return 0;
    m_Box.Box_SetEmpty();

    DRE_ResourceManager* manager = Resource_GetResourceManager();
    if (!manager) manager = source->Resource_GetResourceManager();
    const int32_t total = static_cast<int32_t>(transforms.size());
    for (const auto& sourceFragment : source->m_Fragments)
    {
        DRE_Geometry* from = sourceFragment->Fragment_GetGeometry();
        DRE_VertexBuffer* fromVertices = from ? from->Geometry_GetVertexBuffer() : nullptr;
        DRE_TriangleBuffer* fromTriangles = from ? from->Geometry_GetTriangleBuffer() : nullptr;
        const int32_t v = fromVertices ? fromVertices->VertexBuffer_GetCount() : 0;
        const int32_t f = fromTriangles ? fromTriangles->TriangleBuffer_GetCount() : 0;
        if (v <= 0 || f <= 0) continue;
        const int32_t perBatch = std::min(kMaxBatchTriangles / f, kMaxBatchVertices / v);
        if (perBatch <= 0)
        {
            // Not even one copy fits a draw call; the fragment is left out of the batch.
            MeshLogError("fragment too large to merge: ", Resource_GetName());
            continue;
        }
        const DRE_Material* material = sourceFragment->Fragment_GetMaterial();
        const bool reverse =
            (material && material->m_Properties.Base.m_Value.BaseBlendingMode.m_Value.m_Value != 0) ||
            color.a < kMeshOpaqueAlpha;

        for (int32_t done = 0; done < total;)
        {
            const int32_t copies = std::min(perBatch, total - done);
            m_Fragments.push_back(std::make_unique<DRE_Fragment>(this));
            DRE_Fragment& fragment = *m_Fragments.back();
            fragment.m_Geometry =
                manager ? manager->ResourceManager_GetGeometry(MOS_StringT<24, 1>(), 0) : nullptr;
            DRE_Geometry* to = fragment.Fragment_GetGeometry();
            if (!to ||
                !to->Geometry_Resize(fromVertices->VertexBuffer_GetPrototype(), v * copies, f * copies))
            {
                MeshLogError("no geometry for a merged batch of ", Resource_GetName());
                m_Fragments.pop_back();
                break;
            }
            to->Geometry_SetModified(1, 1);
            DRE_TriangleBuffer* toTriangles = to->Geometry_GetTriangleBuffer();
            for (int32_t k = 0; k < copies; ++k, ++done)
            {
                const MAT_CoordinateSystem& place =
                    transforms[static_cast<size_t>(reverse ? total - 1 - done : done)];
                const int32_t base = k * v;
                for (int32_t i = 0; i < v; ++i)
                {
                    const DRE_Vertex* in = fromVertices->VertexBuffer_GetVertex(i);
                    DRE_Vertex* out = to->Geometry_GetVertex(base + i);
                    out->Vertex_Assign(*in);
                    *out->Vertex_PositionRef() = place.CoordinateSystem_Transform(in->Vertex_GetPosition());
                }
                for (int32_t t = 0; t < f; ++t)
                {
                    const uint32_t* in = fromTriangles->TriangleBuffer_GetTriangle(t);
                    uint32_t* out = toTriangles->TriangleBuffer_GetTriangle(k * f + t);
                    for (int32_t c = 0; c < 3; ++c) out[c] = in[c] + static_cast<uint32_t>(base);
                }
            }
            fragment.Fragment_CopyFrom(*sourceFragment);
            fragment.Fragment_UpdateFlags();
            Mesh_ConnectMaterial(fragment.Fragment_GetMaterial());
            if (to->Geometry_GetBoundingBox(fragment.m_Box, 1))
            {
                m_Box.Box_ExtendByPoint(fragment.m_Box.minimum);
                m_Box.Box_ExtendByPoint(fragment.m_Box.maximum);
            }
        }
    }
    return 1;
}

DRE_Material* DRE_Mesh::Mesh_FindMaterialByName(const MOS_StringTemp& name) const
{
    for (int32_t i = 0; i < Mesh_GetFragmentCount(); ++i)
        if (DRE_Material* material = Mesh_GetMaterial(i))
            if (MeshSameText(DRE_Fragment::GetMaterialName(material->m_Properties), name)) return material;
    return nullptr;
}

DRE_Material* DRE_Mesh::Mesh_FindMaterialByTextureFileName(const MOS_StringTemp& fileName) const
{
    if (fileName.m_Length == 0) return nullptr;
    CON_Array1D<DRE_MaterialTexture*> slots;
    for (int32_t i = 0; i < Mesh_GetFragmentCount(); ++i)
    {
        DRE_Material* material = Mesh_GetMaterial(i);
        if (!material) continue;
        material->m_Properties.MaterialProperties_ExportTextures(
            slots, DRE_MaterialProperties::EXPORT_ENABLED_ONLY | DRE_MaterialProperties::EXPORT_CLEAR);
        for (DRE_MaterialTexture* slot : slots)
            if (MeshSameText(slot->TextureFileName.m_Value, fileName)) return material;
    }
    return nullptr;
}

DRE_MaterialProperties* DRE_Mesh::MaterialSerialize::MeshMaterialSerialize_GetMaterial(int32_t i)
{
    DRE_Material* material = m_Mesh.Mesh_GetMaterial(i);
    return material ? &material->m_Properties : nullptr;
}

void DRE_Mesh::Mesh_CollectTextureNames(std::vector<MOS_StringT<24, 1>>& names, uint32_t flags) const
{
    if (flags & DRE_MaterialProperties::EXPORT_CLEAR) names.clear();
    CON_Array1D<DRE_MaterialTexture*> slots;
    for (int32_t i = 0; i < Mesh_GetFragmentCount(); ++i)
        if (DRE_Material* material = Mesh_GetMaterial(i))
        {
            material->m_Properties.MaterialProperties_ExportTextures(
                slots, flags | DRE_MaterialProperties::EXPORT_CLEAR);
            for (const DRE_MaterialTexture* slot : slots) names.push_back(slot->TextureFileName.m_Value);
        }
}

int32_t DRE_Mesh::Mesh_Release()
{
    if (!Resource_ReleaseDeviceObjects()) return 0;
    for (auto& fragment : m_Fragments)
        if (DRE_Geometry* geometry = fragment->Fragment_GetGeometry())
        {
            if (DRE_VertexBuffer* vertices = geometry->Geometry_GetVertexBuffer())
                vertices->Resource_ReleaseDeviceObjects();
            if (DRE_TriangleBuffer* triangles = geometry->Geometry_GetTriangleBuffer())
                triangles->Resource_ReleaseDeviceObjects();
        }
    return 1;
}

void DRE_Mesh::Mesh_ClearFragments()
{
    if (!DRE_Device::GetStaticDevice()) return;
    for (auto& fragment : m_Fragments) fragment->Fragment_Clear();
}

void DRE_Mesh::Mesh_HasMaterialNameDoublets()
{
    const int32_t n = Mesh_GetFragmentCount();
    for (int32_t i = 0; i < n; ++i)
    {
        const DRE_Material* first = Mesh_GetMaterial(i);
        if (!first) continue;
        const MOS_StringT<24, 1> name = DRE_Fragment::GetMaterialName(first->m_Properties);
        for (int32_t k = i + 1; k < n; ++k)
        {
            const DRE_Material* second = Mesh_GetMaterial(k);
            if (!second || !MeshSameText(DRE_Fragment::GetMaterialName(second->m_Properties), name)) continue;
            if (OS_IsLogFileActiveStatic())
            {
                MOS_StringT<24, 1> line;
                line = "[WARN] MSH_Mesh::Mesh_HasMaterialNameDoublets() - duplicate material name (";
                line += name;
                line += ") in mesh: ";
                line += Resource_GetName();
                line += " found.";
                MOS_LogWriteString(line);
            }
            if (DRE_Device* device = DRE_Device::GetStaticDevice())
            {
                MOS_StringT<24, 1> text;
                text = "duplicate material name (";
                text += name;
                text += ") found";
                device->Device_AddReport(14, text,
                                         MOS_StringT<24, 1>("MSH_Mesh::Mesh_HasMaterialNameDoublets()"),
                                         Resource_GetName(), 0);
            }
        }
    }
}
