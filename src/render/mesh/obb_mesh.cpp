#include "render/mesh/msh_mesh.h"
#include "render/mesh/obb_tree.h"

#include <cmath>

RTTI_DEFINE_CLASS(OBB_Mesh, "OBB_Mesh", RTTI_Node)

OBB_Mesh::OBB_Mesh()
{
    GetStaticClass()->Class_IncreaseInstanceCount();
}

OBB_Mesh::~OBB_Mesh()
{
    m_Trees.clear();
    GetStaticClass()->Class_DecreaseInstanceCount();
}

namespace
{
struct InputTriangle
{
    const MSH_Vertex* corner[3];
    int32_t material;
};
} // namespace

bool OBB_Mesh::Mesh_Build(const MSH_Mesh& mesh)
{
    if (!mesh.Mesh_HasGeometry()) return false;
    const size_t boneCount = mesh.m_BoneNames.size();
    const size_t treeCount = boneCount ? boneCount : 1;
    std::vector<std::vector<InputTriangle>> inputs(treeCount);
    m_Trees.clear();
    for (size_t i = 0; i < treeCount; ++i)
    {
        m_Trees.push_back(std::make_unique<OBB_Tree>());
        m_Trees.back()->Tree_SetName(boneCount ? mesh.m_BoneNames[i] : std::u16string());
    }
    for (const auto& fragment : *mesh.m_Fragments)
    {
        const std::vector<MSH_Vertex>& vertices = fragment->m_Geometry.m_Vertices;
        for (const MSH_Triangle& t : fragment->m_Geometry.m_Triangles)
        {
            InputTriangle in;
            in.material = t.m_Material;
            bool valid = true;
            for (int c = 0; c < 3; ++c)
            {
                const int32_t index = t.m_Indices[c];
                valid = valid && index >= 0 && static_cast<size_t>(index) < vertices.size();
                in.corner[c] = valid ? &vertices[index] : nullptr;
            }
            if (!valid) continue; // a corner outside the vertex list belongs to no tree
            if (!boneCount)
            {
                inputs[0].push_back(in);
                continue;
            }
            int32_t bones[3 * MSH_Vertex::BoneInfluences::kMaxEntries];
            int32_t found = 0;
            for (int c = 0; c < 3; ++c)
            {
                const MSH_Vertex::BoneInfluences& inf = in.corner[c]->m_Influences;
                for (int32_t e = 0; e < inf.count && e < MSH_Vertex::BoneInfluences::kMaxEntries; ++e)
                {
                    const int32_t bone = inf.entries[e].bone;
                    if (!(std::fabs(inf.entries[e].weight) > MAT_kZero)) continue;
                    // Bones outside the mesh's bone list have no tree.
                    if (bone < 0 || static_cast<size_t>(bone) >= boneCount) continue;
                    bool seen = false;
                    for (int32_t j = 0; j < found && !seen; ++j) seen = bones[j] == bone;
                    if (!seen) bones[found++] = bone;
                }
            }
            for (int32_t j = 0; j < found; ++j) inputs[bones[j]].push_back(in);
        }
    }
    for (size_t i = 0; i < treeCount; ++i)
    {
        OBB_Tree& tree = *m_Trees[i];
        const std::vector<InputTriangle>& list = inputs[i];
        for (const InputTriangle& t : list)
            tree.Tree_CountTriangle(t.corner[0]->m_Position, t.corner[1]->m_Position, t.corner[2]->m_Position,
                                    static_cast<uint32_t>(t.corner[0]->m_SourceIndex),
                                    static_cast<uint32_t>(t.corner[1]->m_SourceIndex),
                                    static_cast<uint32_t>(t.corner[2]->m_SourceIndex));
        for (size_t v = 0; v < list.size(); ++v)
        {
            const InputTriangle& t = list[v];
            tree.Tree_AddTriangle(t.corner[0]->m_Position, t.corner[1]->m_Position, t.corner[2]->m_Position,
                                  static_cast<uint32_t>(t.corner[0]->m_SourceIndex),
                                  static_cast<uint32_t>(t.corner[1]->m_SourceIndex),
                                  static_cast<uint32_t>(t.corner[2]->m_SourceIndex), t.material,
                                  static_cast<int32_t>(v));
        }
        tree.Tree_Build();
    }
    return true;
}
