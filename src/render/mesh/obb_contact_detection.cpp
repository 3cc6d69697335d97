// Ray queries and centroids of collision trees.
#include "base/mos_static.h"
#include "render/mesh/obb_tree.h"

#include <algorithm>
#include <cmath>

std::vector<OBB_ContactDetection::Intersection>& OBB_ContactDetection::GetStaticIntersections()
{
    static MOS_Static::Node<std::vector<Intersection>, 1> node;
    return *node.Node_GetInstance();
}

GEO_Ray& OBB_Tree::GetStaticQueryRay()
{
    static MOS_Static::Node<GEO_Ray, 1> node;
    return *node.Node_GetInstance([](GEO_Ray* ray) { new (ray) GEO_Ray{{0, 0, 0}, {0, 0, 0}}; });
}

template <class T>
void OBB_Tree::IntersectLeaves(const std::vector<OBB_TriangleTemplate<T>>& triangles, const GEO_Ray& ray,
                               std::vector<OBB_ContactDetection::Intersection>& out) const
{
    const GEO_Ray& query = ray; // tree space
    struct Item
    {
        int32_t node;
        GEO_Ray ray; // in the frame of the node's parent
    };
    Item stack[128];
    std::vector<Item> overflow;
    int32_t top = 0;
    stack[top++] = {0, query};
    const MAT_Vector3* v = m_Vertices.data();
    while (top > 0 || !overflow.empty())
    {
        Item item;
        if (!overflow.empty())
        {
            item = overflow.back();
            overflow.pop_back();
        }
        else
            item = stack[--top];
        const OBB_Node& node = m_Nodes[item.node];
        const MAT_Vector3 d = item.ray.origin - node.origin;
        const MAT_Matrix3& a = node.axes;
        const GEO_Ray local = {{MAT_Dot(a.row[0], d), MAT_Dot(a.row[1], d), MAT_Dot(a.row[2], d)},
                               {MAT_Dot(a.row[0], item.ray.direction), MAT_Dot(a.row[1], item.ray.direction),
                                MAT_Dot(a.row[2], item.ray.direction)}};
        const GEO_Box box = {-node.halfExtents, node.halfExtents};
        float tIn, tOut;
        if (!local.Ray_IntersectBox(box, &tIn, &tOut)) continue;
        if (node.Node_IsLeaf())
        {
            for (uint32_t i = 0; i < node.count; ++i)
            {
                const OBB_TriangleTemplate<T>& t = triangles[node.first + i];
                GEO_Triangle g;
                g.corner[0] = v[t.m_Index[0]];
                g.corner[1] = v[t.m_Index[1]];
                g.corner[2] = v[t.m_Index[2]];
                const MAT_Vector3 n = MAT_Cross(g.corner[2] - g.corner[0], g.corner[1] - g.corner[0]);
                g.normal = n * (1.0f / std::sqrt(n.Vector3_GetLengthSquared()));
                g.d = -MAT_Dot(g.normal, g.corner[0]);
                GEO_RayHit hit;
                if (query.Ray_IntersectTriangle(g, &hit)) out.push_back({&t, hit.t});
            }
            continue;
        }
        // Left is visited first: pushed last.
        const Item right = {node.right, local}, left = {node.left, local};
        if (top + 2 <= 128 && overflow.empty())
        {
            stack[top++] = right;
            stack[top++] = left;
        }
        else
        {
            overflow.push_back(right);
            overflow.push_back(left);
        }
    }
}

std::vector<OBB_ContactDetection::Intersection>& OBB_Tree::Tree_IntersectRay(const GEO_Ray& ray,
                                                                             int32_t sort) const
{
    std::vector<OBB_ContactDetection::Intersection>& out = OBB_ContactDetection::GetStaticIntersections();
    out.clear();
    if (m_TriangleCount > 0 && !m_Nodes.empty())
    {
        GEO_Ray& query = GetStaticQueryRay();
        query = ray;
        if (!m_Triangles8.empty())
            IntersectLeaves(m_Triangles8, query, out);
        else if (!m_Triangles16.empty())
            IntersectLeaves(m_Triangles16, query, out);
        else
            IntersectLeaves(m_Triangles32, query, out);
    }
    if (sort && out.size() >= 2)
        std::sort(out.begin(), out.end(),
                  [](const auto& a, const auto& b) { return a.distance < b.distance; });
    return out;
}

template <class T>
MAT_Vector3 OBB_Tree::Centroid(const std::vector<OBB_TriangleTemplate<T>>& triangles,
                               int32_t areaWeighted) const
{
    MAT_Vector3 sum = {0.0f, 0.0f, 0.0f};
    float total = 0.0f;
    for (const OBB_TriangleTemplate<T>& t : triangles)
    {
        const MAT_Vector3 &p0 = m_Vertices[t.m_Index[0]], &p1 = m_Vertices[t.m_Index[1]],
                          &p2 = m_Vertices[t.m_Index[2]];
        const float w = areaWeighted ? OBB_TriangleArea(p0, p1, p2) : 1.0f;
        sum = sum + (p0 + p1 + p2) * w;
        total += w;
    }
    if (triangles.empty() || total == 0.0f) return {0.0f, 0.0f, 0.0f};
    return sum * (1.0f / (3.0f * total));
}

MAT_Vector3 OBB_Tree::Tree_GetCentroid(int32_t areaWeighted) const
{
    if (!m_Triangles8.empty()) return Centroid(m_Triangles8, areaWeighted);
    if (!m_Triangles16.empty()) return Centroid(m_Triangles16, areaWeighted);
    return Centroid(m_Triangles32, areaWeighted);
}
