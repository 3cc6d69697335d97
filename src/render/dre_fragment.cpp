#include "render/dre_fragment.h"

#include "render/dre_resource_manager.h"
#include "render/mesh/msh_mesh.h"

#include <algorithm>

namespace
{
// The part's triangles, positions and texture coordinates as the material's measurement reads them.
struct FragmentMeshData
{
    explicit FragmentMeshData(const MSH_Geometry& geometry)
    {
        for (const MSH_Triangle& t : geometry.m_Triangles)
            for (int32_t c = 0; c < 3; ++c) indices.push_back(static_cast<uint32_t>(t.m_Indices[c]));
        size_t sets = 0;
        for (const MSH_Vertex& v : geometry.m_Vertices)
        {
            positions.push_back(v.m_Position);
            sets = std::max(sets, v.m_Texture.m_List.size());
        }
        coords.assign(positions.size() * sets, MAT_Vector2{0.0f, 0.0f});
        for (size_t i = 0; i < geometry.m_Vertices.size(); ++i)
        {
            const std::vector<MAT_Vector2>& list = geometry.m_Vertices[i].m_Texture.m_List;
            std::copy(list.begin(), list.end(), coords.begin() + static_cast<std::ptrdiff_t>(i * sets));
        }
        data.indices = indices.data();
        data.triangleCount = static_cast<int32_t>(geometry.m_Triangles.size());
        data.positions = positions.data();
        data.vertexCount = static_cast<int32_t>(positions.size());
        data.coords = coords.data();
        data.coordSets = static_cast<int32_t>(sets);
    }
    std::vector<uint32_t> indices;
    std::vector<MAT_Vector3> positions;
    std::vector<MAT_Vector2> coords;
    DRE_MaterialDimension::MeshData data;
};
} // namespace

MOS_StringT<24, 1> DRE_Fragment::GetMaterialName(const DRE_MaterialProperties& material)
{
    const MOS_StringT<24, 1>& own = material.Base.m_Value.BaseMaterialName.m_Value;
    if (!own.StringMemory_IsEmpty() || material.m_Base.name.empty()) return own;
    MOS_StringT<24, 1> out;
    out = MOS_StringTemp(material.m_Base.name.data(), static_cast<int32_t>(material.m_Base.name.size()));
    return out;
}

void DRE_Fragment::Fragment_CreateFromMeshPart(DRE_ResourceManager* manager, const MSH_Fragment& part,
                                               const std::u16string& prefix,
                                               const std::vector<std::u16string>& fileBones,
                                               const DRE_TextureResources* options)
{
    if (!manager) return;
    Fragment_Clear();

    // The part is named after its material.
    MOS_StringT<24, 1> name;
    name = MOS_StringTemp(prefix.data(), static_cast<int32_t>(prefix.size()));
    name += u":";
    name += GetMaterialName(part.m_Material.m_Properties);
    m_Geometry = manager->ResourceManager_GetGeometry(name, 2);
    part.m_Geometry.Geometry_FillRenderGeometry(m_Geometry.Get(), fileBones, m_BoneNames);
    if (DRE_Geometry* geometry = m_Geometry.Get())
        if (!geometry->Geometry_GetBoundingBox(m_Box, 1)) m_Box.Box_SetEmpty();

    m_Material = manager->ResourceManager_GetMaterial(name, 2);
    if (DRE_Material* material = m_Material.Get())
    {
        FragmentMeshData mesh(part.m_Geometry);
        material->m_Properties.MaterialProperties_CreateFrom(manager, &part.m_Material.m_Properties,
                                                             &mesh.data, options);
    }
    Fragment_UpdateFlags();
}

void DRE_Fragment::Fragment_CopyFrom(const DRE_Fragment& other)
{
    if (&other != this)
    {
        m_Material = other.m_Material.Get();
        m_BoneNames = other.m_BoneNames;
        m_BoneMapping = other.m_BoneMapping;
        m_Skeleton = other.m_Skeleton.Get();
    }
    DRE_Geometry* mine = m_Geometry.Get();
    DRE_Geometry* theirs = other.m_Geometry.Get();
    if (mine && theirs && mine->Geometry_GetVertexBuffer() && theirs->Geometry_GetVertexBuffer())
        mine->Geometry_GetVertexBuffer()->VertexBuffer_SetTextureChannelMapper(
            theirs->Geometry_GetVertexBuffer()->VertexBuffer_GetTextureChannels());
}

void DRE_Fragment::Fragment_Clear()
{
    m_Material = nullptr;
    m_Geometry = nullptr;
    m_Skeleton = nullptr;
    m_Box.Box_SetEmpty();
    m_BoneNames.clear();
    m_BoneMapping.clear();
}

const std::vector<int32_t>* DRE_Fragment::Fragment_GetBonePalette(KIN_Tree_DataStatic* skeleton)
{
    // A skeleton that lacked a bone keeps answering none.
    if (skeleton && skeleton == m_Skeleton.Get())
        return m_BoneMapping.size() == m_BoneNames.size() ? &m_BoneMapping : nullptr;
    m_Skeleton = skeleton;
    m_BoneMapping.clear();
    if (!m_Skeleton) return nullptr;
    m_BoneMapping.resize(m_BoneNames.size());
    for (size_t i = 0; i < m_BoneNames.size(); ++i)
    {
        const int32_t bone = skeleton->DataStatic_FindBone(m_BoneNames[i], 0);
        if (bone < 0)
        {
            m_BoneMapping.clear();
            return nullptr;
        }
        m_BoneMapping[i] = bone;
    }
    return &m_BoneMapping;
}

void DRE_Fragment::Fragment_UpdateFlags()
{
    m_Flags &= ~(HAS_VERTICES | HAS_TRIANGLES | IS_DRAWABLE);
    const DRE_Geometry* geometry = m_Geometry.Get();
    if (geometry && geometry->Geometry_GetVertexBuffer() &&
        geometry->Geometry_GetVertexBuffer()->VertexBuffer_GetCount() > 0)
        m_Flags |= HAS_VERTICES;
    if (geometry && geometry->Geometry_GetTriangleBuffer() &&
        geometry->Geometry_GetTriangleBuffer()->TriangleBuffer_GetCount() > 0)
        m_Flags |= HAS_TRIANGLES;
    if ((m_Flags & HAS_VERTICES) && (m_Flags & HAS_TRIANGLES)) m_Flags |= IS_DRAWABLE;
}
