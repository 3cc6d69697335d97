// Collision trees: the triangles of one bone (or of a whole mesh without bones) in a hierarchy of
// oriented bounding boxes, stored breadth first with each frame relative to its parent's. Built
// once (count pass, admission pass, build), then only read by the ray queries.
#pragma once

#include "base/geo_box.h"
#include "render/mesh/obb_moments.h"
#include "runtime/rtti_node.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class OBB_Triangle
{
public:
    const MAT_Vector3& Triangle_GetVertex(int32_t corner, const MAT_Vector3* positions) const
    {
        return positions[Triangle_GetIndex(corner)];
    }
    virtual int32_t Triangle_SetIndex(int32_t corner, uint32_t index) = 0;
    virtual uint32_t Triangle_GetIndex(int32_t corner) const = 0;
    void Triangle_SetMaterial(uint8_t material) { m_Material = material; }
    uint8_t Triangle_GetMaterial() const { return m_Material; }
    void Triangle_SetValue(int32_t value) { m_Value = value; }
    int32_t Triangle_GetValue() const { return m_Value; }
    // (p2 - p0) x (p1 - p0), not normalised.
    MAT_Vector3 Triangle_GetNormal(const MAT_Vector3* positions) const;

protected:
    ~OBB_Triangle() = default;

    int32_t m_Value = 0; // position in the tree's input list
    uint8_t m_Material = 0;
};

template <class T> class OBB_TriangleTemplate final : public OBB_Triangle
{
public:
    int32_t Triangle_SetIndex(int32_t corner, uint32_t index) override
    {
        m_Index[corner] = static_cast<T>(index);
        return corner;
    }
    uint32_t Triangle_GetIndex(int32_t corner) const override { return m_Index[corner]; }

    T m_Index[3] = {0, 0, 0};
};

struct OBB_Node
{
    MAT_Vector3 origin = {0.0f, 0.0f, 0.0f}; // box centre, in the parent's frame
    MAT_Matrix3 axes = {{{1.0f, 0.0f, 0.0f}, {0.0f, 1.0f, 0.0f}, {0.0f, 0.0f, 1.0f}}};
    MAT_Vector3 halfExtents = {0.0f, 0.0f, 0.0f};
    int32_t left = -1;
    int32_t right = -1;
    int32_t first = -1;
    uint32_t count = 0;

    bool Node_IsLeaf() const { return left < 0; }
    static uint32_t GetStaticNoIndex() { return 0xFFFFFFFFu; }
};

struct OBB_ContactDetection
{
    struct Intersection
    {
        const OBB_Triangle* triangle = nullptr;
        float distance = 3.4028235e38f;
    };
    // The one result array of the ray queries; valid until the next query of any tree.
    static std::vector<Intersection>& GetStaticIntersections();
};

class OBB_Tree
{
public:
    struct BuildData;

    OBB_Tree();
    ~OBB_Tree();
    OBB_Tree(const OBB_Tree&) = delete;
    OBB_Tree& operator=(const OBB_Tree&) = delete;

    void Tree_SetName(const std::u16string& name) { m_Name = name; }
    // First pass: counts a non-degenerate triangle and widens the vertex-number range; returns the area.
    float Tree_CountTriangle(const MAT_Vector3& p0, const MAT_Vector3& p1, const MAT_Vector3& p2, uint32_t k0,
                             uint32_t k1, uint32_t k2);
    // Second pass, same triangles in the same order: 1 admitted, 0 skipped (degenerate).
    int32_t Tree_AddTriangle(const MAT_Vector3& p0, const MAT_Vector3& p1, const MAT_Vector3& p2, uint32_t k0,
                             uint32_t k1, uint32_t k2, int32_t material, int32_t value);
    void Tree_Build();

    // Every triangle whose plane the ray (tree space) crosses inside the triangle, t possibly negative.
    std::vector<OBB_ContactDetection::Intersection>& Tree_IntersectRay(const GEO_Ray& ray,
                                                                       int32_t sort) const;
    MAT_Vector3 Tree_GetCentroid(int32_t areaWeighted) const;
    static GEO_Ray& GetStaticQueryRay();

    int32_t Tree_GetTriangleCount() const { return m_TriangleCount; }
    int32_t Tree_GetNodeCount() const { return static_cast<int32_t>(m_Nodes.size()); }
    const OBB_Node& Tree_GetNode(int32_t i) const { return m_Nodes[i]; }
    int32_t Tree_GetVertexCount() const { return static_cast<int32_t>(m_Vertices.size()); }
    const MAT_Vector3* Tree_GetVertices() const { return m_Vertices.data(); }
    // 8, 16 or 32 by the vertex count; 0 for an empty tree.
    int32_t Tree_GetIndexBits() const;
    const OBB_Triangle& Tree_GetTriangle(int32_t i) const;
    const GEO_Box& Tree_GetBounds() const { return m_Bounds; }
    const std::u16string& Tree_GetName() const { return m_Name; }

    RTTI_ReferenceBase m_Skeleton; // filled by the picking of scene visuals
    int32_t m_BoneIndex = -1;

private:
    bool Tree_BuildHierarchy();
    void Node_Split(int32_t root, int32_t n);
    void Node_SetFromTriangle(OBB_Node& node, int32_t t) const;
    void Tree_Finalize();
    template <class T>
    void IntersectLeaves(const std::vector<OBB_TriangleTemplate<T>>& triangles, const GEO_Ray& ray,
                         std::vector<OBB_ContactDetection::Intersection>& out) const;
    template <class T>
    MAT_Vector3 Centroid(const std::vector<OBB_TriangleTemplate<T>>& triangles, int32_t areaWeighted) const;

    std::unique_ptr<BuildData> m_Build;
    GEO_Box m_Bounds = {{0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f}};
    int32_t m_TriangleCount = 0;
    std::vector<OBB_TriangleTemplate<uint8_t>> m_Triangles8;
    std::vector<OBB_TriangleTemplate<uint16_t>> m_Triangles16;
    std::vector<OBB_TriangleTemplate<uint32_t>> m_Triangles32;
    uint32_t m_LowestVertex = 0xFFFFFFFFu;
    uint32_t m_HighestVertex = 0;
    std::vector<OBB_Node> m_Nodes;
    std::vector<MAT_Vector3> m_Vertices;
    std::u16string m_Name;
};

class MSH_Mesh;

// The collision trees of a mesh: one per bone in the mesh's bone order, or one without bones.
class OBB_Mesh : public RTTI_Node
{
    RTTI_DECLARE_CLASS(OBB_Mesh)

public:
    OBB_Mesh();
    ~OBB_Mesh() override;

    // False (nothing built) when no fragment has both triangles and vertices.
    bool Mesh_Build(const MSH_Mesh& mesh);

    int32_t Mesh_GetTreeCount() const { return static_cast<int32_t>(m_Trees.size()); }
    OBB_Tree& Mesh_GetTree(int32_t i) { return *m_Trees[i]; }

private:
    std::vector<std::unique_ptr<OBB_Tree>> m_Trees;
};
